/*
 * Paints one system of a score, a run of consecutive bars shown on several staves, from records
 * that the layout has already computed. draw() stores the position, fills the background and goes
 * through the staff entries; each entry walks its bars, skips what lies outside the clip, and
 * hands notes to the staff renderer and bands to a KVBandDrawing. Coordinates come from barRect,
 * which is relative to the system, and from offsetX, which already contains m_position, so the
 * position must be set before anything is placed. Incomplete records stop the painting after the
 * background and debug frame; repairRecords is the step that recomputes them.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/bands/kvbanddrawing.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvstaffrenderer.h"

#include <QLineF>

#include <iostream>

namespace {

QPen dottedPen(const QColor& color)
{
    return QPen(QBrush(color), 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
}

const QColor& voiceDebugColor(int voice)
{
    static const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    // The mask keeps the index within the four colours, so voice 5 takes the colour of voice 1.
    return colors[voice & 3];
}

} // namespace

// Uses only the last two arguments; the first four are ignored. barX and offsetX add this position
// to their results.
void KVScoreSystem::setDrawPosition(int, int, int, int, int x, int y)
{
    m_position = QPoint(x, y);
}

// True when the per-staff and per-bar records match the staves and bar range, so that drawing may
// index them without further checks. Bars 4 to 7 need four bar records, since 4 + 4 == 7 + 1.
bool KVScoreSystem::recordsComplete() const
{
    return m_host && m_firstBar < m_host->barCount() && m_lastBar < m_host->barCount() &&
           m_staffLayouts.size() == size_t(m_staves.size()) &&
           m_firstBar + int(m_bars.size()) == m_lastBar + 1;
}

// Brings the records back in line with the score and returns whether they can now be drawn. It
// gives up without a host or when the first bar is past the end of the score, since no shorter
// range could help.
bool KVScoreSystem::repairRecords()
{
    if (!m_host)
        return false;
    const int barCount = m_host->barCount();
    if (m_firstBar >= barCount)
        return false;
    // The score may have become shorter than the system: with 10 bars left, a system of bars 8 to
    // 12 becomes 8 to 9 and is computed again before the sizes are compared below.
    if (m_lastBar >= barCount) {
        m_lastBar = barCount - 1;
        compute();
    }
    if (m_staffLayouts.size() != size_t(m_staves.size()) ||
        m_firstBar + int(m_bars.size()) != m_lastBar + 1) {
        std::cout << __FILE__ << ":" << 276
                  << ": warning, should not have to recompute all, but need it !" << std::endl;
        compute();
    }
    return recordsComplete();
}

void KVScoreSystem::draw(KVPainter* painter, int clipX, int clipY, int clipW, int clipH, int x,
                         int y)
{
    if (!painter || !m_host)
        return;
    // Records are repaired when the layout is made (the core's ensureLayout); drawing
    // never lays out.
    const bool drawable = !m_staves.isEmpty() && recordsComplete();
    const int hdr = headerStartX();
    const QSize scaled = scaledSize(m_naturalWidth, m_naturalHeight);
    // The fill starts m_backgroundTop pixels below the system's top. The clamp keeps its height
    // from going negative: a scaled height of 100 and a background top of 120 give 100, hence an
    // empty fill.
    const int shared = std::clamp(m_backgroundTop, 0, scaled.height());
    // Nothing is filled when printing, so the paper stays as it is.
    if (!m_host->isPrinting())
        painter->fillRect(QRect(x, y + shared, hdr + scaled.width(), scaled.height() - shared),
                          m_host->pageBrush());
    // Must precede the debug frame and the staff entries, which read the position directly or
    // through barX and offsetX.
    m_position = QPoint(x, y);
    const QRect clip(clipX, clipY, clipW, clipH);
    if (m_host->isDebugging())
        drawDebugFrame(painter, clip);
    // Cleared before the early return, so zones from an earlier draw do not survive when this one
    // paints no staves.
    m_hitZones.clear();
    if (!drawable)
        return;
    for (int entry = 0; entry < m_staves.size(); ++entry)
        drawStaffEntry(painter, clip, entry);
    drawDecorations(painter);
    if (m_host->isDebugging()) {
        painter->setPen(QPen(Qt::blue));
        painter->setBrush(Qt::NoBrush);
        // Zones are kept relative to the system and moved to the painter's coordinates only here.
        for (const HitZone& zone : m_hitZones) {
            const QRect r = zone.rect.translated(m_position);
            painter->drawRect(r);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Rect"));
        }
    }
}

// Runs before the completeness test in draw(), so it goes through m_staffLayouts itself and does
// not index it by staff entry. The painter's state is saved and restored around it.
void KVScoreSystem::drawDebugFrame(KVPainter* painter, const QRect& clip)
{
    const int x = m_position.x();
    const int y = m_position.y();
    const int hdr = headerStartX();
    const QSize scaled = scaledSize(m_naturalWidth, m_naturalHeight);
    painter->save();
    const QRect frame(x + hdr, y, scaled.width(), scaled.height());
    painter->setPen(QPen(QBrush(Qt::red), 2.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);
    painter->drawText(frame, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("System"));
    // Every mark is measured from the staff's originY; top and contentTop are offsets from that
    // origin, and the last mark is the bottom edge, top plus height.
    for (const StaffLayout& s : m_staffLayouts) {
        const struct
        {
            int y;
            QColor color;
        } marks[] = {
            {y + s.originY, Qt::magenta},
            {y + s.originY + s.top, Qt::blue},
            {y + s.originY + s.contentTop, Qt::lightGray},
            {y + s.originY + s.top + s.height, Qt::green},
        };
        for (const auto& mark : marks) {
            painter->setPen(dottedPen(mark.color));
            painter->drawLine(QPointF(x + hdr, mark.y), QPointF(x + hdr + clip.width(), mark.y));
        }
    }
    painter->restore();
}

// Draws one staff across all bars of the system. The order matters: the arc list is emptied first,
// the bars are drawn, the bands are closed, and the arcs are painted last over the finished bars.
// An entry that is hidden or has no track or renderer is left out.
void KVScoreSystem::drawStaffEntry(KVPainter* painter, const QRect& clip, int entry)
{
    setCurrentStaff(entry);
    const StaffViewEntry& e = m_staves[entry];
    const kv::Track* t = track(e.trackIndex);
    KVStaffRenderer* r = t ? staffRendererFor(t->type(), e.trackViewType) : nullptr;
    if (!r || isEntryHidden(entry))
        return;
    const int staff = m_firstStaff + entry;
    const StaffLayout& layout = m_staffLayouts[size_t(entry)];
    const int x = m_position.x();
    const int y = m_position.y();
    const QRect firstRect = barRect(m_firstBar, staff);
    const int firstLeft = x + firstRect.left();
    // barRect gives the top of the staff's whole area, and layout.top is that top measured from
    // the line origin. Subtracting it returns the origin: a top of 80 with layout.top -20 gives
    // 100.
    const int firstTop = y + firstRect.top() - layout.top;

    KVBandDrawing bands(this, painter, entry, bandRenderers());
    bands.beginStaff();
    r->clearArcs();
    r->prepareDrawing(painter, t, firstLeft, firstTop);
    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    // The cursor's track view index counts the renderer's staff list.
    const bool isCursorStaff = cursor && cursor->trackViewIndex() == staff;
    const KVRendererStylesheet* style = m_host->stylesheet();
    const bool clefAtStart =
        style && style->boolValue(QStringLiteral("Global/showClefAtEachSystemStart"));

    for (int b = m_firstBar; b <= m_lastBar; ++b) {
        // Collapsed bars have no drawing of their own; multiRestCount adds them to the number
        // shown in the bar that opens the run.
        if (isBarCollapsed(b))
            continue;
        const kv::Bar* bar = t->bar(b, e.staffIndex);
        if (!bar)
            continue;
        const kv::MasterBar* master = bar->masterBar();
        const kv::MasterBar* previous = master ? master->previousMasterBar() : nullptr;
        // Looked up in the track and not in the system, so the first bar of a system is still
        // compared with the last bar of the system before.
        const kv::Bar* before = b > 0 ? t->bar(b - 1, e.staffIndex) : nullptr;
        // The comparison uses the clef in force at the end of the previous bar, so a change inside
        // that bar is not announced a second time here. These conditions must agree with
        // layoutBar, which reserves the room.
        const bool clefChanged =
            before && (bar->clef() != before->lastClef() || bar->ottavia() != before->ottavia());
        const bool showClef = (clefAtStart && b == m_firstBar) || b == 0 || clefChanged;
        // A clef brings the key signature with it; otherwise the key appears only where the number
        // of accidentals changes.
        const bool showKey = showClef || (previous && master &&
                                          previous->keySignature().getNbAccidentals() !=
                                              master->keySignature().getNbAccidentals());
        const bool showTime = b == 0 || (previous && master &&
                                         (previous->hasFreeTime() != master->hasFreeTime() ||
                                          !(previous->timeSignature() == master->timeSignature())));
        const int signature = barLayout(b).signatureSpacing;
        setCurrentBar(b, signature);
        bands.beginBar();

        const QRect rect = barRect(b, staff);
        const int barLeft = x + rect.left();
        const int lineTop = y + rect.top() - layout.top;
        const int w = rect.width();
        const int h = rect.height();
        BarLayout& record = m_bars[size_t(barSlot(b))];
        // A bar outside the clip is only marked as not drawn. Later bars are unaffected, because
        // their positions come from barRect and not from what was painted before.
        if (!QRect(barLeft, y + rect.top(), w, h).intersects(clip)) {
            record.drawnFlag = false;
            continue;
        }
        record.drawnFlag = true;

        r->drawBar(painter, bar, barLeft, lineTop, w,
                   {.staffLines = true,
                    .clef = showClef,
                    .keySignature = showKey,
                    .timeSignature = showTime,
                    .timeColumn = record.timeSignatureColumn});
        // The buttons and the bar number belong to the system, so only the topmost shown staff
        // draws them; otherwise they would repeat on each staff.
        if (entry == firstShownEntry()) {
            drawEditButtons(painter, b);
            drawBarNumber(painter, b, barLeft + barNumberX(b), lineTop + record.numberBaseline);
        }

        KVBandDrawing::Lanes lanes;
        // Bands above are stacked from the staff's top edge upwards, those below start at its
        // bottom edge. With lineTop 100, layout.top -20, height 80 and bandsAbove 30, the lanes
        // start at 50 and 160.
        lanes.aboveTop = lineTop + layout.top - layout.bandsAbove;
        lanes.belowTop = lineTop + layout.top + layout.height;
        if (m_host->isDebugging())
            drawBandLaneBoxes(painter, entry, b, barLeft, w, lanes.aboveTop, lanes.belowTop);
        bands.drawBarElements(b, barLeft, w, lanes);

        const int restCount = multiRestCount(b, bar);
        const bool special = bar->isSimileBar() || restCount > 0;
        // Greyed content goes first so that the normal content lies over it. Simile signs,
        // multi-rests and beat bands are drawn in the second pass only, which keeps them from
        // being painted twice.
        for (int pass = 0; pass < 2; ++pass) {
            const bool greyedPass = pass == 0;
            if (special) {
                // When notation is shown, the multi-rest appears only on entries of view type 1;
                // without notation, every entry draws it.
                if (!greyedPass && bar->isSimileBar())
                    drawSimileBar(painter, r, bar, barLeft, lineTop, w);
                else if (!greyedPass && (!m_showsNotation || e.trackViewType == 1))
                    drawMultiRest(painter, r, bar, barLeft, lineTop, w, restCount);
            } else {
                // The offsets are gathered per bar for all staves together, so this staff may have
                // no beat at some of them.
                for (const utils::rational& offset : m_offsetSets[size_t(barSlot(b))]) {
                    if (bar->findBeatAtDrawingOffset(offset).empty())
                        continue;
                    const int xo = offsetX(b, offset);
                    r->drawBeat(painter, cursor, isCursorStaff, offset, bar, xo, lineTop,
                                greyedPass);
                    if (m_host->isDebugging())
                        drawVoiceBoxes(painter, r, bar, offset, xo, lineTop);
                    if (!greyedPass) {
                        const OffsetSpacing& spacing = offsetSpacing(b, offset);
                        bands.drawBeatElements(b, offset, xo, spacing.width, spacing.left, lanes);
                    }
                }
            }
            r->drawBarMarks(painter, bar, barLeft, lineTop, greyedPass);
        }
    }

    painter->setPen(QPen(Qt::black));
    bands.endStaff();
    // Ties, slurs, hammer-on arcs and bends of the staff, then its whole arc list.
    r->drawBendsAndArcs(painter, t, firstLeft, firstTop);
    r->drawArcs(painter);
}

void KVScoreSystem::drawEditButtons(KVPainter* painter, int bar)
{
    if (!isEditMode() || bar != m_firstBar)
        return;
    // At their natural pixel size, not zoomed, by the first staff shown.
    const int staff = m_firstStaff + firstShownEntry();
    painter->drawPixmap(moreBarsButtonRect(staff).topLeft(), m_host->morePixmap());
    painter->drawPixmap(fewerBarsButtonRect(staff).topLeft(), m_host->lessPixmap());
    painter->drawPixmap(resetWidthsButtonRect(staff).topLeft(), m_host->zeroPixmap());
}

// Type 2 hides the numbers and type 1 shows them on the system's first bar only, which printing
// also enforces. Other types number each bar on screen. In edit mode the number is left out.
void KVScoreSystem::drawBarNumber(KVPainter* painter, int bar, int x, int y)
{
    const bool printing = m_host->isPrinting();
    const int type = m_style.barIndexDrawType;
    if (isEditMode() || type == 2 || ((printing || type == 1) && bar != m_firstBar))
        return;
    const QString text = barNumberText(bar);
    if (text.isEmpty())
        return;
    m_host->applyFont(BarIndex, painter, 1.0f);
    painter->setPen(QPen(printing ? Qt::black : Qt::darkGray));
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_host->drawText(painter, QPointF(x, y), text);
    painter->setPen(QPen(Qt::black));
}

// Width kept free before a coda, or 0 when splitting is off or the bar has no coda. The millimetre
// setting is cut to a whole number, as in layoutBar; the two must stay the same or signs will be
// centred wrongly.
int KVScoreSystem::codaRoom(int bar) const
{
    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    const kv::MasterTrack* t = score ? score->masterTrack() : nullptr;
    if (!m_style.codaSplit || !t || !(t->barHasCoda(bar) || t->barHasDoubleCoda(bar)))
        return 0;
    return m_host->millimetersToPixels(double(int(m_style.codaSplitWidth)), 0.0).width();
}

// Number of bars covered by the rest that starts here, or 0 when the next bar is not collapsed or
// this bar has notes. If bars 6 to 8 are collapsed and 9 is not, bar 5 gives 4. The run stops at
// the system's last bar.
int KVScoreSystem::multiRestCount(int bar, const kv::Bar* modelBar) const
{
    if (bar >= m_lastBar || !isBarCollapsed(bar + 1) || !modelBar->isEmptyOrFullOfRests())
        return 0;
    int count = 1;
    while (bar + count <= m_lastBar && isBarCollapsed(bar + count))
        ++count;
    return count;
}

void KVScoreSystem::drawSimileBar(KVPainter* painter, KVStaffRenderer* r, const kv::Bar* bar,
                                  int barLeft, int lineTop, int width)
{
    const VerticalExtent lines = r->linesExtent(bar);
    const int lt = lines.top;
    const int lb = lines.bottom;
    const int cw = codaRoom(bar->index());
    int glyph = 0;
    int x = 0;
    if (bar->simileMark() == kv::Bar::Simile) {
        glyph = Glyph::simileMark;
        // Centres the sign in what remains after the coda room: for width 200 and room 40, x is
        // 120 from the bar's left edge, the middle of 40 to 200.
        x = barLeft + (width + cw) / 2;
    } else if (bar->simileMark() == kv::Bar::DoubleSimileSecond) {
        glyph = Glyph::simileMarkDouble;
        // The double sign spans two bars, so it sits on the left edge of the second one, and the
        // first one draws nothing.
        x = barLeft + cw;
    } else {
        return;
    }
    // Subtracting the glyph's anchor puts the anchor itself, not the glyph's origin, on the chosen
    // point.
    const QPointF anchor = m_host->glyphLeftAnchor(1.0f, unsigned(glyph));
    painter->drawGlyphAt(m_host, 1.0f, glyph, x - anchor.x(), lineTop + (lt + lb) / 2 - anchor.y(),
                         false);
}

void KVScoreSystem::drawMultiRest(KVPainter* painter, KVStaffRenderer* r, const kv::Bar* bar,
                                  int barLeft, int lineTop, int width, int count)
{
    const VerticalExtent lines = r->linesExtent(bar);
    const int lt = lines.top;
    const int lb = lines.bottom;
    const int d = m_host->spaceSize();
    const int cw = codaRoom(bar->index());
    // The rest begins two spaces after the signatures and the coda room and ends two spaces before
    // the bar's end, so it touches neither.
    const int left = barLeft + barLayout(bar->index()).signatureSpacing + cw + 2 * d;
    const int right = barLeft + width - 2 * d;
    const int centre = lineTop + (lt + lb) / 2;
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_host->applyFont(BigBold, painter, 1.0f);
    painter->setPen(QPen(Qt::black));
    const QString text = QStringLiteral("%1").arg(count, 0, 10, QLatin1Char(' '));
    const QRectF box = m_host->textRect(BigBold, 1.0f, text);
    m_host->drawText(painter, QPointF((left + right) / 2 - box.width() / 2, lineTop + lt - d / 2),
                     text);
    const QBrush black(Qt::black);
    // Thickness of the horizontal beam. With a space of 12, the beam is 9 high and each end stroke
    // is 4 wide and 24 high, centred on the staff lines.
    const int c = 3 * d / 4;
    painter->fillRect(QRect(left, centre - c / 2, right - left, c), black);
    painter->fillRect(QRect(left, centre - d, d / 3, 2 * d), black);
    painter->fillRect(QRect(right - d / 3, centre - d, d / 3, 2 * d), black);
    painter->restore();
}

void KVScoreSystem::drawBandLaneBoxes(KVPainter* painter, int entry, int bar, int barLeft,
                                      int width, int aboveTop, int belowTop)
{
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setBrush(Qt::NoBrush);
    for (const int group : {int(BandsAbove), int(BandsBelow)}) {
        const int top = group == BandsAbove ? aboveTop : belowTop;
        for (const auto& [kind, band] : bandEntries(entry, group)) {
            // Only bands that work on whole bars and have something in this bar get a box.
            if (!band.barLevel || !band.offsetsIn(bar))
                continue;
            const QRect lane(barLeft, top + band.y, width, band.height);
            painter->setPen(dottedPen(Qt::blue));
            painter->drawRect(lane);
            painter->setPen(QPen(Qt::blue));
            painter->drawText(lane, Qt::AlignCenter, bandKindName(kind));
        }
    }
    painter->restore();
}

// Outlines what each voice occupies at one offset: a solid box for the first vertical range, a
// dotted one for the second, and a hatched box for the lead room to the left.
void KVScoreSystem::drawVoiceBoxes(KVPainter* painter, KVStaffRenderer* r, const kv::Bar* bar,
                                   const utils::rational& offset, int x, int y)
{
    painter->save();
    for (int v = 0; v < 4; ++v) {
        int left = 0;
        int right = 0;
        int lead = 0;
        utils::rational length;
        r->beatHorizontalExtent(offset, bar, v, &left, &right, &lead, &length);
        // A voice with no width at this offset has nothing to outline.
        if (right - left == 0)
            continue;
        int a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
        r->beatVerticalExtent(offset, bar, v, &a, &b, &c, &d);
        const QColor& color = voiceDebugColor(v);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(color));
        painter->drawRect(QRect(x + left, y + a, right - left, b - a));
        painter->setPen(dottedPen(color));
        painter->drawRect(QRect(x + left, y + c, right - left, d - c));
        painter->setPen(QPen(color));
        painter->setBrush(QBrush(color, Qt::BDiagPattern));
        painter->drawRect(QRect(x + left - lead, y + a, lead, b - a));
    }
    painter->restore();
}
