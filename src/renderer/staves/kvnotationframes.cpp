/*
 * Paints the frame of one bar on one staff and measures the room its signatures take. drawBar
 * first condenses the neighbouring bars into a BarContext, then draws lines and signatures from
 * left to right, handing a running advance from clefAdvance to drawKeySignatureAt and on to
 * drawTimeSignatureAt. timeSignatureColumn walks the same path without painting, so that staves
 * can line up their time signatures, and timeSignatureHalfWidth repeats the rounding of the drawn
 * digits. A change to a gap, scale or rounding therefore has to be made in both the drawing and
 * the measuring code. The current staff entry and view type come from m_system and must be set for
 * the staff being drawn.
 */
#include "renderer/staves/kvstaffrenderer.h"

#include "kv/bar.h"
#include "kv/instrument.h"
#include "kv/keysignature.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/music.h"
#include "kv/timesignature.h"
#include "kv/track.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The bar frame: staff lines, bar lines, coda gap, width handle, clef, key and time signatures
// and repeat signs of one bar on one staff.

namespace {

// A width of 0 is a cosmetic pen in Qt: one pixel wide whatever the painter's scale.
QPen framePen(const QColor& color, double width = 0.0, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// What the frame of one bar needs to know of its neighbours.
struct BarContext
{
    // When this is null the remaining fields keep their defaults.
    const kv::MasterBar* master = nullptr;
    const kv::MasterBar* prev = nullptr;
    // The bar after the whole run when this bar opens a multi-rest, null at the end of the score.
    const kv::MasterBar* next = nullptr;
    // Taken from the last bar of a multi-rest, not from the bar that opens it.
    bool hasRepeatEnd = false;
    bool lastInSystem = false;
    bool lastOfScore = false;
    // Stays false for the first bar of a system, whose predecessor is drawn on another system and
    // leaves no repeat sign at this bar's left edge.
    bool prevRepeatEnd = false;
    bool prevFreeTime = false;
    bool nextFreeTime = false;
};

// Looks past collapsed bars, so that the right edge of a multi-rest is judged by its last bar and
// the left edge by the bar itself.
BarContext barContext(const kv::Bar* bar, const SystemContext* system)
{
    BarContext c;
    c.master = bar->masterBar();
    if (!c.master)
        return c;
    c.prev = c.master->previousMasterBar();
    c.next = c.master->nextMasterBar();
    c.hasRepeatEnd = c.master->hasRepeatEnd();
    const int index = bar->index();
    // A multi-rest ends where its run of collapsed bars ends.
    if (system && index >= system->firstBar() && index < system->lastBar() &&
        size_t(index + 1 - system->firstBar()) < system->bars().size() &&
        system->isBarCollapsed(index + 1)) {
        // The range checks above come before isBarCollapsed, which is thus asked about bars within
        // the system. If bar 5 is followed by collapsed bars 6 and 7 and an open bar 8, last stops
        // at 7: the repeat end is read from bar 7 and next becomes bar 8.
        int last = index + 1;
        while (last < system->lastBar() && system->isBarCollapsed(last + 1))
            ++last;
        const kv::MasterTrack* masterTrack = c.master->parentMasterTrack();
        if (const kv::MasterBar* end = masterTrack ? masterTrack->masterBar(last) : nullptr) {
            c.hasRepeatEnd = end->hasRepeatEnd();
            c.next = end->nextMasterBar();
        }
    }
    c.lastOfScore = !c.next;
    // A next bar with an index beyond the system's last bar starts a new system. Without a system,
    // the end of the score is the one case that counts.
    c.lastInSystem = !c.next || (system && c.next->index() > system->lastBar());
    c.prevRepeatEnd = c.prev && c.prev->hasRepeatEnd() && (!system || index != system->firstBar());
    c.prevFreeTime = c.prev && c.prev->hasFreeTime();
    c.nextFreeTime = c.next && c.next->hasFreeTime();
    return c;
}

// A jump direction at the bar ends the part before it with a double bar.
bool hasJumpDirection(const kv::MasterTrack* t, int b)
{
    return t->barHasDaCapo(b) || t->barHasDaCapoAlCoda(b) || t->barHasDaCapoAlDoubleCoda(b) ||
           t->barHasDaCapoAlFine(b) || t->barHasDaCoda(b) || t->barHasDaDoubleCoda(b) ||
           t->barHasDaSegno(b) || t->barHasDaSegnoAlCoda(b) || t->barHasDaSegnoAlDoubleCoda(b) ||
           t->barHasDaSegnoAlFine(b) || t->barHasDaSegnoSegno(b) ||
           t->barHasDaSegnoSegnoAlCoda(b) || t->barHasDaSegnoSegnoAlDoubleCoda(b) ||
           t->barHasDaSegnoSegnoAlFine(b);
}

// Needs a non-null c.master, which drawBar checks beforehand. Changes of key, time or section are
// judged against c.next, so behind a multi-rest they are found at the bar following the run.
bool hasDoubleBar(const kv::Bar* bar, const BarContext& c)
{
    const kv::MasterTrack* t = c.master->parentMasterTrack();
    if (c.master->hasDoubleBar())
        return true;
    // nextFreeTime is also false without a next bar, so a free-time passage that runs to the end
    // of the score is closed as well.
    if (c.master->hasFreeTime() && !c.nextFreeTime)
        return true;
    if (t && hasJumpDirection(t, bar->index()))
        return true;
    return c.next &&
           (!(c.next->keySignature() == c.master->keySignature()) ||
            !(c.next->timeSignature() == c.master->timeSignature()) || c.next->hasSection());
}

// The highest alternate ending set on a master bar, 0 when none.
int highestEnding(const kv::MasterBar* master)
{
    for (int n = 8; n >= 1; --n) {
        if (master->isAlternateEndingSet(n))
            return n;
    }
    return 0;
}

} // namespace

// Works in a fixed order, because the coda gap moves x and width before anything else uses them
// and the clef, key and time signature each start where the one before ended. On return the
// painter has a black pen of width 1, not the pen it came with.
void KVStaffRenderer::drawBar(KVPainter* painter, const kv::Bar* bar, int x, int y, int width,
                              BarFrameParts parts)
{
    const bool drawStaffLines = parts.staffLines;
    const bool drawClef = parts.clef;
    const bool drawKeySignature = parts.keySignature;
    const bool drawTimeSignature = parts.timeSignature;
    RenderContext* impl = context();
    if (!painter || !bar || !impl || !m_system || !bar->masterBar())
        return;
    SystemContext* system = m_system;
    const BarContext ctx = barContext(bar, system);
    const kv::MasterBar* master = ctx.master;
    const kv::MasterTrack* masterTrack = master->parentMasterTrack();
    const kv::Track* track = bar->parentTrack();
    const int index = bar->index();
    const int ls = lineSpacing();
    const int n = lineCount(bar);
    const int repeatWidthPx = int(m_repeatWidth * float(ls));
    const int repeatSpacePx = int(float(ls) * m_repeatSpace);
    const bool firstStaff = bar->staffIndex() == 0;
    const bool multiStaff = track && track->staffCount() >= 2;
    const int viewType = system->currentViewType();
    const bool printing = impl->isPrinting();
    const QColor black(Qt::black);
    // Printing ignores the configured colours, and an invalid QColor means that none was set; both
    // give black.
    const QColor staffColor = printing || !m_staffLinesColor.isValid() ? black : m_staffLinesColor;
    const QColor barColor = printing || !m_barLinesColor.isValid() ? black : m_barLinesColor;

    painter->setPen(framePen(black));

    // Coda gap: a line closes the part before the coda and the bar starts further right.
    bool codaGap = false;
    const SystemContext::Style& style = system->style();
    if (index != system->firstBar() && style.codaSplit && masterTrack &&
        (masterTrack->barHasCoda(index) || masterTrack->barHasDoubleCoda(index))) {
        const int w = impl->millimetersToPixels(double(int(style.codaSplitWidth)), 0.0).width();
        painter->drawLine(QPointF(x, y + 0.5), QPointF(x, y + (n - 1) * ls + 0.5));
        // Moving the start and shrinking the width by the same amount keeps the right edge in
        // place: x = 100, width = 200 and a gap of 30 give 130 and 170, still ending at 300.
        x += w;
        width -= w;
        codaGap = true;
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(framePen(staffColor));
    // Read after antialiasing was turned off, so putting these hints back later gives bar lines
    // without antialiasing rather than the caller's setting.
    const QPainter::RenderHints savedHints = painter->renderHints();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // View type 1 places the staff lines by lineZeroOffset(), while the bar lines below still
    // start at y.
    const int top = viewType == 1 ? y + lineZeroOffset() : y;

    drawResizeHandle(painter, bar);

    if (drawStaffLines) {
        // Behind a repeat end the staff lines move right by half of its thick line, 2 pixels for a
        // width of 5. A coda gap separates the two bars, so no shift is needed there.
        const int shift = ctx.prevRepeatEnd && !codaGap ? (repeatWidthPx - 1) / 2 : 0;
        for (int i = 0; i < n; ++i) {
            const double ly = top + i * ls + 0.5;
            painter->drawLine(QPointF(x + shift + 0.5, ly), QPointF(x + width + shift - 0.5, ly));
        }
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    // In view type 1 the bar lines keep the height of at least five lines: with a spacing of 10, a
    // one-line staff gets 40 pixels and a six-line staff 50.
    const int bottom = viewType == 1 ? y + ls * (std::max(n, 5) - 1) : y + ls * (n - 1);
    int lineBottom = bottom;
    // Just the first staff of a track draws the connecting bar lines; the others draw their own
    // height.
    if (multiStaff && firstStaff) {
        // The bar lines run down to the top line of the track's last staff of this view type.
        const QVector<StaffViewEntry>& entries = system->staves();
        const int entry = system->currentStaffEntry();
        int count = 0;
        // Counts neighbouring entries of the same track and view type, starting at the current
        // one. From entry 2 with three such entries, last is firstStaff() + 4. An entry outside
        // the list ends the loop before it is used as an index, and max() then makes the count 1.
        for (int e = entry; e >= 0 && e < entries.size(); ++e) {
            if (entries[e].trackIndex != entries[entry].trackIndex ||
                entries[e].trackViewType != entries[entry].trackViewType)
                break;
            ++count;
        }
        const int last = system->firstStaff() + entry + std::max(count, 1) - 1;
        lineBottom =
            system->position().y() + system->staffRect(last).y() - system->staffLayout(last).top;
    }
    // setRenderHints changes just the hints it is given, so an exact restore takes two calls: one
    // switches the saved hints on, the other switches the rest off.
    painter->setRenderHints(savedHints, true);
    painter->setRenderHints(~savedHints, false);
    painter->setPen(framePen(barColor));

    // The previous bar's repeat end already marks this edge, unless the coda gap has moved this
    // bar's start away from it. The line is dashed between two free-time bars.
    if (!(ctx.prevRepeatEnd && !codaGap)) {
        const bool dashed = ctx.prevFreeTime && master->hasFreeTime();
        if (dashed)
            painter->setPen(QPen(Qt::DashLine));
        painter->drawLine(QPointF(x, y + 0.5), QPointF(x, lineBottom + 0.5));
        if (dashed)
            painter->setPen(framePen(black, 1.0));
    }

    const int xe = x + width;
    // This adds the left one of the two lines. The right one is the next bar's own left line, or
    // the closing line below when the system ends here.
    if (hasDoubleBar(bar, ctx)) {
        const int xd = xe - repeatSpacePx;
        painter->drawLine(QPointF(xd, y + 0.5), QPointF(xd, lineBottom + 0.5));
    }
    if (ctx.lastInSystem)
        painter->drawLine(QPointF(xe, y + 0.5), QPointF(xe, lineBottom + 0.5));

    // A drum staff has no key signature, and a tablature staff leaves key and time to the notation
    // staff when its track shows one.
    bool key = drawKeySignature && staffKind() != DrumStaff;
    bool time = drawTimeSignature;
    if (staffKind() == TablatureStaff && system->currentTrackShowsNotation()) {
        key = false;
        time = false;
    }
    // The running advance from x in pixels. It stays 0 without a clef, and each signature below
    // takes it and returns the next start.
    int c = 0;

    if (drawClef) {
        // Tablature with fewer than six lines shrinks its clef in proportion, so four lines give
        // 4/6 of the scale. clefAdvance computes the same size and has to stay in step.
        float size = m_scale;
        if (staffKind() == TablatureStaff && n < 6)
            size = m_scale * float(n) / 6.0f;
        const int g = clefGlyph(bar);
        const int p = clefLine(bar);
        const QPointF anchor = impl->glyphLeftAnchor(size, unsigned(g));
        const QRectF ink = impl->glyphInkRect(size, unsigned(g));
        // clefLine counts half spaces. Subtracting the anchor's y puts the glyph's reference
        // point, not its top edge, on that line.
        const QPointF at(x + ls / 2, p * ls / 2 + y - anchor.y());
        // A staff the score writes without a clef keeps the clef's room empty.
        if (bar->clef() != kv::Bar::NoClef)
            painter->drawGlyphAt(impl, size, g, at.x(), at.y(), false);
        // Registered whether or not a clef was painted, and relative to the system's position
        // rather than to the painter's origin.
        system->addHitZone(ClefZone,
                           QRect((at - QPointF(system->position())).toPoint(), ink.size().toSize()),
                           system->currentStaffEntry(), 0);
        c = clefAdvance(bar, key);

        // The bar's ottava, else the clef's own octave, is marked by an 8 or 15 at the clef. An
        // instrument written an octave above its sound (a guitar) writes that octave itself:
        // its treble clef carries the 8 below.
        const int ottava = clefOctaveMark(bar);
        // The sign picks the side and the size picks the figure: -1 is an 8 above the clef, 1 an 8
        // below, and 2 a 15 below, set as two digits a third of a space to either side of the
        // middle.
        if (viewType != 2 && ottava != 0 && std::abs(ottava) <= 2) {
            const float small = ClefOctaveMarkScale;
            const double above = at.y() + (-3 * ls) / 2;
            const double below = at.y() + int(ls / 2 + ink.height());
            const double oy = ottava < 0 ? above : below;
            if (std::abs(ottava) == 1) {
                painter->drawGlyphAt(impl, small, Glyph::digit_8, at.x() + int(ink.width() * 0.5),
                                     oy, false);
            } else {
                painter->drawGlyphAt(impl, small, Glyph::digit_1,
                                     at.x() + int(ink.width() * 0.5 - ls / 3), oy, false);
                painter->drawGlyphAt(impl, small, Glyph::digit_5,
                                     at.x() + int(ls / 3 + ink.width() * 0.5), oy, false);
            }
        }
    }

    if (key)
        c = drawKeySignatureAt(painter, bar, x, y, c, time);

    // Without a clef or key before it, the time signature adds its own leading gap.
    // signatureSpacing is the reserved room it must not pass, and timeColumn the column shared
    // with other staves.
    if (time)
        c = drawTimeSignatureAt(painter, bar, x, y, c, drawClef || key,
                                system->signatureSpacing(index), parts.timeColumn);

    const int barHeight = lineBottom - y;
    const int dotWidth = int(glyphInkRect(Glyph::augmentationDot).width());
    const int upper = n < 5 ? 1 : 3;
    const int lower = n < 5 ? 2 * n - 3 : 2 * n - 5;
    const QBrush solid(Qt::black);

    if (master->hasRepeatStart()) {
        int a = system->signatureSpacing(index);
        bool thick = true;
        // Two repeat signs back to back share the thick line the previous bar has drawn. Stepping
        // back by its width puts the thin line at x + repeatSpacePx. When signatures stand between
        // them, a is above 0 and this bar draws a thick line of its own after them.
        if (ctx.prevRepeatEnd && a == 0) {
            thick = false;
            a -= repeatWidthPx;
        }
        const int tx = x + a;
        if (thick)
            painter->fillRect(QRectF(tx + 1, y, repeatWidthPx, barHeight + 1), solid);
        const QPainter::RenderHints hints = painter->renderHints();
        painter->setRenderHint(QPainter::Antialiasing, false);
        const int xt = tx + repeatWidthPx + repeatSpacePx;
        painter->drawLine(QPointF(xt, y + 0.5), QPointF(xt, lineBottom + 0.5));
        painter->setRenderHints(hints, true);
        painter->setRenderHints(~hints, false);
        const int dx = tx + 2 * repeatSpacePx + repeatWidthPx - dotWidth / 2;
        drawGlyph(painter, dx, y + upper * ls / 2 - 1, Glyph::augmentationDot, false);
        drawGlyph(painter, dx, y + lower * ls / 2 - 1, Glyph::augmentationDot, false);
    }

    // The end of the score gets the same thin and thick line, but no dots. With the right edge at
    // 300, a width of 5 and a space of 4, the thick line covers 296 to 301 and the thin one stands
    // at 292.
    if (ctx.hasRepeatEnd || ctx.lastOfScore) {
        const int xr = x + width + 1;
        painter->fillRect(QRectF(xr - repeatWidthPx, y, repeatWidthPx, barHeight), solid);
        const QPainter::RenderHints hints = painter->renderHints();
        painter->setRenderHint(QPainter::Antialiasing, false);
        const int xt = xr - repeatSpacePx - repeatWidthPx;
        painter->drawLine(xt, y, xt, lineBottom);
        painter->setRenderHints(hints, true);
        painter->setRenderHints(~hints, false);
        if (ctx.hasRepeatEnd) {
            const int dx = xr - 2 * repeatSpacePx - dotWidth / 2 - repeatWidthPx;
            drawGlyph(painter, dx, y + upper * ls / 2 - 1, Glyph::augmentationDot, false);
            drawGlyph(painter, dx, y + lower * ls / 2 - 1, Glyph::augmentationDot, false);
            // The count is the bar's own, also at the end of a multi-rest.
            const int r = master->repeatCount();
            const int e = highestEnding(master);
            const kv::MasterBar* after = master->nextMasterBar();
            const bool nextEnding =
                index != impl->barCount() - 1 && after && after->isAlternateEndingSet(r);
            // The count is written from three passes on, once per track on its first staff. It is
            // left out when the next bar carries the ending of that number or when this bar's own
            // highest ending equals it: a count of 4 without endings prints "4x", with ending 4
            // set here nothing.
            if (r >= 3 && !nextEnding && r != e && !(multiStaff && !firstStaff)) {
                impl->applyFont(BigBold, painter, 1.0f);
                painter->setRenderHint(QPainter::TextAntialiasing, true);
                painter->setPen(QPen(Qt::black));
                const QString t = QStringLiteral("%1x").arg(r, 0, 10, QLatin1Char(' '));
                const QRectF rect = impl->textRect(BigBold, 1.0f, t);
                impl->drawText(painter,
                               QPointF(xr + rect.x() - rect.width() * 0.5, y + (-3 * ls) / 2), t);
            }
        }
    }

    painter->setPen(framePen(black, 1.0));
}

// The result's sign tells the side of the mark: positive goes below the clef, negative above, and
// 0 means no mark. An ottava on the bar overrides whatever the clef says.
int KVStaffRenderer::clefOctaveMark(const kv::Bar* bar)
{
    if (!bar)
        return 0;
    if (bar->ottavia() != 0)
        return bar->ottavia();
    const int clef = bar->clef();
    const kv::Track* track = bar->parentTrack();
    const kv::Instrument* instrument = track ? track->instrument() : nullptr;
    // A transposition of 12 semitones is one octave. It matters for the plain treble clef alone,
    // and a missing track or instrument counts as no transposition.
    if (clef == kv::Bar::TrebleOctaveDown || clef == kv::Bar::BassOctaveDown ||
        (clef == kv::Bar::Treble && instrument && instrument->notationTransposition() == 12))
        return 1;
    if (clef == kv::Bar::TrebleOctaveUp || clef == kv::Bar::BassOctaveUp)
        return -1;
    return 0;
}

// Returns the advance from the bar's start to the key, or to the centre of the time signature when
// no key follows. With a spacing of 10 and a clef 25 wide these are 35 and 60; if clefWidth
// reserves 32, the key starts at 32.
int KVStaffRenderer::clefAdvance(const kv::Bar* bar, bool keyFollows)
{
    RenderContext* impl = context();
    if (!impl || !bar)
        return 0;
    const int ls = lineSpacing();
    const int n = lineCount(bar);
    float size = m_scale;
    if (staffKind() == TablatureStaff && n < 6)
        size = m_scale * float(n) / 6.0f;
    const QRectF ink = impl->glyphInkRect(size, unsigned(clefGlyph(bar)));
    const int c = int(ink.width()) + (keyFollows ? ls : 7 * ls / 2);
    // The key starts where the clef's reserved room ends, not after it.
    return keyFollows ? std::min(c, clefWidth(bar).right) : c;
}

// Returns the time signature's column before any shift to fit the reserved room. INT_MIN stands
// for a staff without a time signature: it loses every std::max, including the one in
// drawTimeSignatureAt.
int KVStaffRenderer::timeSignatureColumn(const kv::Bar* bar, BarFrameParts parts)
{
    RenderContext* impl = context();
    if (!impl || !bar || !m_system || !bar->masterBar() || !parts.timeSignature ||
        (staffKind() == TablatureStaff && m_system->currentTrackShowsNotation()))
        return INT_MIN;
    // As drawBar advances: past the clef and the key, or two spaces into a bar without them.
    const bool key = parts.keySignature && staffKind() != DrumStaff;
    int c = parts.clef ? clefAdvance(bar, key) : 0;
    // The null painter makes this a pure measurement, with true passed because a time signature
    // follows.
    if (key)
        c = drawKeySignatureAt(nullptr, bar, 0, 0, c, true);
    if (!parts.clef && !key)
        c += 2 * impl->spaceSize();
    return c;
}

// Relies on the caller for a non-null m_system, which drawBar has checked. Nothing is drawn
// outside edit mode or while printing.
void KVStaffRenderer::drawResizeHandle(KVPainter* painter, const kv::Bar* bar)
{
    SystemContext* system = m_system;
    RenderContext* impl = context();
    if (!system->isEditMode() || impl->isPrinting())
        return;
    const QVector<StaffViewEntry>& entries = system->staves();
    int k = 0;
    // The first entry with this track and staff index wins, so further views of the same staff
    // place their handle at that same entry.
    while (k < entries.size() && !(entries[k].trackIndex == bar->parentTrack()->index() &&
                                   entries[k].staffIndex == bar->staffIndex()))
        ++k;
    if (k == entries.size())
        return;
    // Bars beyond the last resizable one show a handle just when the system holds the end of the
    // score, that is, when barCount() equals lastBar() + 1.
    if (bar->index() > system->lastResizableBar() && impl->barCount() != system->lastBar() + 1)
        return;
    painter->drawPixmap(system->resizeHandleRect(bar->index(), system->firstStaff() + k).topLeft(),
                        impl->pullPixmap());
}

// Draws naturals that cancel the previous key, then the new accidentals, and returns the advance
// behind them. A null painter or a tablature staff goes through the same arithmetic without
// painting, so the measured and drawn columns agree.
int KVStaffRenderer::drawKeySignatureAt(KVPainter* painter, const kv::Bar* bar, int x, int y, int c,
                                        bool timeFollows)
{
    RenderContext* impl = context();
    const int ls = lineSpacing();
    const int spaceSize = impl->spaceSize();
    const bool drawn = staffKind() != TablatureStaff;
    const kv::KeySignature keySig = kv::Music::keySignatureForBar(bar);
    const int k = std::abs(keySig.getNbAccidentals());
    const bool sharps = keySig.getNbAccidentals() >= 0;
    const bool firstOfScore = bar->index() == 0 || !bar->previousBar();
    kv::KeySignature prevSig;
    if (!firstOfScore)
        prevSig = kv::Music::keySignatureForBar(bar->previousBar());
    // The first bar of the score has nothing to cancel, so its previous count is taken as 0.
    const int kp = firstOfScore ? 0 : std::abs(prevSig.getNbAccidentals());
    const bool sharpsP = prevSig.getNbAccidentals() >= 0;
    const int clef = bar->clef();

    // Accidental i of a key at column `column` (in line spacings from c).
    auto draw = [&](const kv::KeySignature& of, int i, int column, int glyph) {
        if (!drawn || !painter)
            return;
        const QPointF anchor = impl->glyphLeftAnchor(1.0f, unsigned(glyph));
        const int line = of.getStaffLineForAccidental(i, clef);
        const QPointF at(x + c + column * ls - anchor.x(), y + line * ls / 2 - anchor.y());
        drawGlyph(painter, int(qRound(at.x())), int(qRound(at.y())), glyph, false);
    };
    auto inkWidth = [&](int glyph) { return impl->glyphInkRect(1.0f, unsigned(glyph)).width(); };

    if (k < kp || k > 0)
        c += ls;
    if (!firstOfScore && sharps != sharpsP) {
        // On a change between sharps and flats the old key is cancelled, but naturals and new
        // accidentals together stay within seven: from three flats to five sharps, min(3, 7 - 5)
        // gives two naturals.
        const int q = std::min(kp, 7 - k);
        for (int i = 0; i < q; ++i)
            draw(prevSig, i, i, Glyph::natural);
        c += int(spaceSize * q + inkWidth(Glyph::natural));
    } else if (k < kp) {
        // With the same kind of accidental, just the surplus is cancelled. Going from four sharps
        // to two draws naturals for accidentals 2 and 3 in columns 0 and 1.
        for (int i = k; i < kp; ++i)
            draw(prevSig, i, i - k, Glyph::natural);
        c += int(spaceSize * (kp - k - 1) + inkWidth(Glyph::natural));
    }
    if (k > 0) {
        const int glyph = sharps ? Glyph::sharp : Glyph::flat;
        for (int i = 0; i < k; ++i)
            draw(keySig, i, i, glyph);
        c += int(spaceSize * (k - 1) + inkWidth(glyph));
    }
    if (timeFollows)
        c += 2 * ls;
    return c;
}

namespace {

// The size of the time signature's digits: full size on five lines, or on one or two (too few
// to shrink the digits to); otherwise as tall as half the staff.
float timeDigitScale(float scale, int lines, int lineSpacing, double digitHeight)
{
    if (lines >= 5 || lines <= 2 || digitHeight <= 0.0)
        return scale;
    // Four lines with a spacing of 10 have a half height of 15, so digits 20 high at scale 1 are
    // drawn at 0.75. The early return above also keeps a missing digit height from becoming a
    // divisor.
    return float((lines - 1) * lineSpacing * 0.5 / digitHeight * scale);
}

} // namespace

int KVStaffRenderer::timeSignatureSymbol(const kv::TimeSignature& ts) const
{
    // The score writes the symbol, or the style draws every 4/4 and 2/2 with it.
    const bool common = ts.numerator() == 4 && ts.denominator() == 4;
    const bool cut = ts.numerator() == 2 && ts.denominator() == 2;
    if (ts.isCommon() || (m_drawTimeSignatureC && common))
        return Glyph::timeSignatureC;
    if (ts.isCut() || (m_drawTimeSignatureC && cut))
        return Glyph::timeSignatureCBarre;
    // 0 tells the callers to build the signature from digits instead.
    return 0;
}

// Measures how far the signature reaches to the right of its centre. drawTimeSignatureAt uses it
// to keep within the reserved room, so it must follow the rounding used there.
int KVStaffRenderer::timeSignatureHalfWidth(const kv::Bar* bar)
{
    RenderContext* impl = context();
    const kv::MasterBar* master = bar ? bar->masterBar() : nullptr;
    if (!impl || !master)
        return 0;
    const float z = timeDigitScale(m_scale, lineCount(bar), lineSpacing(),
                                   glyphInkRect(Glyph::digit_0).height());
    auto width = [&](int glyph) { return impl->glyphInkRect(z, unsigned(glyph)).width(); };
    const kv::TimeSignature& ts = master->timeSignature();
    const int num = ts.numerator();
    const int den = ts.denominator();
    if (const int glyph = timeSignatureSymbol(ts))
        return int(std::ceil(width(glyph) / 2.0));
    // As drawn: a digit left of the centre by its truncated half width, two digits by the
    // truncated half of their truncated widths.
    auto reach = [&](int value) {
        // A digit 9.6 wide starts 4 left of the centre and reaches 5.6 right of it, which rounds
        // up to 6. Digits of 9.6 and 5.5 start 7 left and reach 8.1, rounded up to 9.
        if (value < 10) {
            const double w = width(Glyph::digit_0 + value);
            return w - int(w) / 2;
        }
        const double w1 = width(Glyph::digit_0 + value / 10 % 10);
        const double w2 = width(Glyph::digit_0 + value % 10);
        return w1 + w2 - (int(w1) + int(w2)) / 2;
    };
    return int(std::ceil(std::max(reach(num), reach(den))));
}

// Here c is the centre of the digits, not their left edge. Unlike drawKeySignatureAt this needs a
// real painter, and the bar must have a master bar.
int KVStaffRenderer::drawTimeSignatureAt(KVPainter* painter, const kv::Bar* bar, int x, int y,
                                         int c, bool afterSignature, int reservedEnd, int column)
{
    RenderContext* impl = context();
    const kv::MasterBar* master = bar->masterBar();
    const int ls = lineSpacing();
    const int n = lineCount(bar);
    if (!afterSignature)
        c += 2 * impl->spaceSize();
    // In line with the time signatures of the other staves, after the widest clef and key.
    c = std::max(c, column);
    const kv::TimeSignature& ts = master->timeSignature();
    const int num = ts.numerator();
    const int den = ts.denominator();
    const bool fullSize = n >= 5 || n <= 2;
    const float z = timeDigitScale(m_scale, n, ls, glyphInkRect(Glyph::digit_0).height());
    // Centres a number block four spaces high on the staff. With a spacing of 10 the shift is 0
    // for five lines, 5 for six lines and -20 for a single line, where the block stands half above
    // it.
    const int v = fullSize ? (ls * (n - 1)) / 2 - 2 * ls : 0;
    auto ink = [&](int glyph) { return impl->glyphInkRect(z, unsigned(glyph)); };
    auto glyphAt = [&](int glyph, double gx, double gy) {
        painter->drawGlyphAt(impl, z, glyph, gx, gy, false);
    };

    const bool freeTime = master->hasFreeTime();
    // What would pass the end of the reserved room moves left by as much.
    {
        const int open =
            freeTime ? int(impl->glyphBox(z, Glyph::OpenParenthesisFreeTime).width()) : 0;
        const double right = freeTime ? c + open + ls + ink(Glyph::CloseParenthesisFreeTime).width()
                                      : c + timeSignatureHalfWidth(bar);
        // Fitting the room takes priority over the shared column. With c = 50, a half width of 13
        // and a reserved end of 60, the right edge would be 63, so c becomes 47.
        if (right > reservedEnd)
            c -= int(std::ceil(right - reservedEnd));
    }
    if (freeTime) {
        // The opening parenthesis starts one space left of the centre, then the centre moves on by
        // the parenthesis's box width. The fit test above adds up the same widths.
        glyphAt(Glyph::OpenParenthesisFreeTime, x + c - ls, y + v);
        c += int(impl->glyphBox(z, Glyph::OpenParenthesisFreeTime).width());
    }
    if (const int glyph = timeSignatureSymbol(ts)) {
        const QRectF r = ink(glyph);
        // On five or more lines the symbol is centred vertically: a spacing of 10 and a glyph 18
        // high give 20 - 9 = 11. Smaller staves place it at y.
        const int gy = n >= 5 ? int((n - 1) * ls / 2 - r.height() * 0.5) : 0;
        glyphAt(glyph, x + c - r.width() / 2, y + gy);
    } else {
        auto number = [&](int value, int rowY) {
            if (value < 10) {
                // Widths are truncated before halving, exactly as timeSignatureHalfWidth assumes.
                const int w = int(ink(Glyph::digit_0 + value).width());
                glyphAt(Glyph::digit_0 + value, x + c - w / 2, rowY);
                return;
            }
            const int tens = Glyph::digit_0 + value / 10 % 10;
            const int units = Glyph::digit_0 + value % 10;
            const int w1 = int(ink(tens).width());
            const int w2 = int(ink(units).width());
            const int h = (w1 + w2) / 2;
            glyphAt(tens, x + c - h, rowY);
            glyphAt(units, x + c - h + w1, rowY);
        };
        number(num, y + v);
        // The denominator sits two spaces below the numerator at full size, else half the staff
        // lower, which is 15 pixels for four lines with a spacing of 10.
        number(den, fullSize ? y + v + 2 * ls : y + v + (n - 1) * ls / 2);
    }
    c += ls;
    if (freeTime)
        glyphAt(Glyph::CloseParenthesisFreeTime, x + c, y + v);
    return c;
}
