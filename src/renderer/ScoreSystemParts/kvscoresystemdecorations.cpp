/*
 * Draws what stands to the left of the staves and works out how much room it takes.
 * drawDecorations needs m_position to be set, since it derives the painter coordinates of all
 * staff lines from it; it then draws the system line, the bracket runs and one name per run of a
 * track's staves. trackNameText decides wording and visibility both for drawing and for
 * firstSystemNamesIndent, and both use the same insets, so a margin fitted to the names matches
 * where they are written. Drawing also stores each name's rectangle in the staff layouts.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/guitartuning.h"
#include "kv/music.h"
#include "kv/noteaccidental.h"
#include "kv/notename.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/standardtuning.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvstaffrenderer.h"

#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// What a system draws in front of its staves: the system line, brackets and braces, track
// names and the tuning letters of the first system.

namespace {

// Width 0 is Qt's cosmetic pen: one pixel wide at any painter scale.
QPen blackPen()
{
    return QPen(QBrush(Qt::black), 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The note name of an open string: the letter, then "#" or "##" for sharps.
QString stringLetter(int pitch)
{
    int accidental = kv::Natural;
    kv::NoteName name = kv::Music::noteNameFromPitch(pitch, true, &accidental);
    // The sign is appended below from the separate accidental, so the name itself is made natural
    // first. Only sharps and double sharps get one.
    name.accidental = kv::Natural;
    QString text = QString::fromStdString(kv::Music::noteNameToString(name));
    if (accidental == kv::Sharp)
        text += QStringLiteral("#");
    else if (accidental == kv::DoubleSharp)
        text += QStringLiteral("##");
    return text;
}

} // namespace

// Takes an index within this system, while the renderer and bar lookups want the index across all
// staves, hence m_firstStaff. The entry is made the current staff and stays so afterwards. Without
// a renderer the result is 0, which puts the bottom line on the top line.
int KVScoreSystem::staffLinesBottom(int entry)
{
    int lb = 0;
    if (KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff + entry)) {
        setCurrentStaff(entry);
        lb = r->linesExtent(barOf(m_firstStaff + entry, m_firstBar)).bottom;
    }
    return lb;
}

void KVScoreSystem::drawDecorations(KVPainter* painter)
{
    const int count = int(m_staves.size());
    if (count == 0 || !m_host)
        return;
    const int sp = m_host->spaceSize();
    const int x0 = m_position.x() + headerStartX();
    // The staves' top lines in the painter's coordinates.
    auto topLine = [&](int entry) {
        return m_position.y() + staffLinesRect(m_firstStaff + entry).top();
    };
    auto bottomLine = [&](int entry) { return topLine(entry) + staffLinesBottom(entry); };

    const int firstShown = firstShownEntry();
    const int lastShown = lastShownEntry();
    // A single visible staff gets no system line. Hidden staves at either end do not lengthen it.
    if (lastShown > firstShown) {
        painter->setPen(blackPen());
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->drawLine(QPointF(x0, topLine(firstShown) + 0.5),
                          QPointF(x0, bottomLine(lastShown) + 0.5));
    }

    // Brackets and braces.
    painter->setPen(blackPen());
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    for (const auto& [first, last] : bracketRuns()) {
        // A run of one staff needs no bracket; the others stand one space left of the system line.
        if (last > first)
            drawBracket(painter, first, last, topLine(first), bottomLine(last), x0 - sp);
    }

    // Track names and tuning letters, per run of one track's entries.
    for (int first = 0; first < count;) {
        // Runs are formed from neighbouring entries of the same track. The name is then centred on
        // the visible part of the run only, and a run with nothing visible is passed over.
        int last = first;
        while (last + 1 < count && m_staves[last + 1].trackIndex == m_staves[first].trackIndex)
            ++last;
        if (const auto shown = shownEntriesOf(first, last))
            drawTrackName(painter, shown->first, shown->second, topLine(shown->first),
                          bottomLine(shown->second), x0);
        first = last + 1;
    }
}

// Draws a brace when the run is one track's staves counted from its first, that is staff indices
// 0, 1, 2 in step with the entries. Anything else gets a square bracket: two tracks of one staff
// each have indices 0, 0 and fail at the second. Either shape reaches one and a half spaces beyond
// the outer staff lines.
void KVScoreSystem::drawBracket(KVPainter* painter, int first, int last, int top, int bottom, int h)
{
    const int sp = m_host->spaceSize();
    const int o = 3 * sp / 2;
    top -= o;
    bottom += o;
    bool brace = true;
    for (int e = first; e <= last; ++e)
        brace = brace && m_staves[e].staffIndex == e - first;
    const QBrush black(Qt::black);
    if (brace) {
        h += sp / 2;
        const int t = sp;
        // With a space of 10, k is 11 and f is 2: the tip lies 11 to the left of the ends on the
        // inner outline and 13 on the outer one, so the brace is 2 thick at its middle and pointed
        // at both ends.
        const int k = 8 * t / 7;
        const int f = t / 5;
        const int mid = (top + bottom) / 2;
        const QPoint a(-3 * t / 2, t);
        const QPoint b(-2 * t, t);
        const QPoint c(3 * (-3 * t / 2) / 2, 3 * t / 2);
        const QPoint d(-2 * t, 2 * t);
        QPainterPath path;
        // Down along the inner curve, back up along the outer one, which closes the shape for
        // filling.
        path.moveTo(h, top);
        path.cubicTo(h + a.x(), top + a.y(), h - k - b.x(), mid - b.y(), h - k, mid);
        path.cubicTo(h - k - b.x(), mid + b.y(), h + a.x(), bottom - a.y(), h, bottom);
        path.cubicTo(h + c.x(), bottom - c.y(), h - k - d.x(), mid + d.y(), h - f - k, mid);
        path.cubicTo(h - k - d.x(), mid - d.y(), h + c.x(), top + c.y(), h, top);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->fillPath(path, black);
        painter->setRenderHint(QPainter::Antialiasing, false);
        return;
    }
    const int bw = int(m_style.bracketWidth * float(sp));
    const int cw = int(m_style.bracketCurveWidth * float(sp));
    const int ch = int(m_style.bracketCurveHeight * float(sp));
    painter->fillRect(QRect(h, top, bw, bottom - top), black);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // One hook drawn twice: the sign mirrors it, so the top one curls upwards and the bottom one
    // downwards. Filling closes the path back to its start.
    for (const int sign : {1, -1}) {
        const int end = sign > 0 ? top : bottom;
        QPainterPath hook;
        hook.moveTo(h, end);
        hook.cubicTo(h + 3 * cw / 5, end, h + 3 * cw / 5, end, h + cw, end - sign * ch);
        hook.cubicTo(h + 3 * cw / 4, end, h + 3 * cw / 4, end, h + bw, end + sign * bw);
        painter->fillPath(hook, black);
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
}

// Gives the wording and visibility of the name for the track at entry first. The name is filled in
// even when it is not to be shown, so callers must test shown as well; without a track both stay
// at their defaults.
KVScoreSystem::TrackNameText KVScoreSystem::trackNameText(int first, bool firstSystem,
                                                          bool firstOnPage) const
{
    const kv::Track* t = track(m_staves[first].trackIndex);
    if (!t)
        return {};
    const bool multi = m_scoreView && m_scoreView->isMultiTrack();
    const int mode = multi ? m_style.trackNameModeMulti : m_style.trackNameModeSingle;
    // A system cut between its staves names them on every piece: a piece on a page of its own
    // would leave its staves unnamed.
    const bool piece =
        m_host && (m_firstStaff > 0 || m_lastStaff < int(m_host->staffEntries().size()) - 1);
    // Mode 1 takes the first system of a page as the place for the name, the other modes the first
    // system. This also chooses between the two short-name settings.
    const bool placed = (mode == 1 ? firstOnPage : firstSystem) || piece;
    const bool shortName =
        placed ? m_style.shortTrackNameOnFirstSystem : m_style.shortTrackNameOnOtherSystems;
    TrackNameText text;
    // A track without a short name is named in full rather than left unnamed.
    text.name =
        QString::fromStdString(shortName && !t->shortName().empty() ? t->shortName() : t->name());
    // Mode 2 shows the name on every system, 0 and 1 only where it is placed, and any other value
    // not at all.
    text.shown = !t->isNameHidden() &&
                 (multi ? m_style.showTrackNameMulti : m_style.showTrackNameSingle) &&
                 (mode == 2 || ((mode == 0 || mode == 1) && placed));
    return text;
}

// -1 means that there is no stylesheet or that it holds no value.
int KVScoreSystem::tuningMode() const
{
    const KVRendererStylesheet* style = m_host ? m_host->stylesheet() : nullptr;
    return style ? style->intValue(QStringLiteral("Global/TuningMode"), -1) : -1;
}

int KVScoreSystem::tuningLettersOffset() const
{
    const int mode = tuningMode();
    // -1 has all bits set and would pass the test for bit 1, so it is ruled out separately. Past
    // this point the host and its stylesheet are known to exist.
    if (mode == -1 || (mode & 1) == 0)
        return 0;
    return int(float(m_host->spaceSize()) * m_host->stylesheet()->floatValue(QStringLiteral(
                                                "Global/TuningSpaceInFrontOfStaff")));
}

// Distance left of the header start: to the right end of a horizontal name, but to the centre line
// of a vertical one. A space of 8 gives 40 and 18.
int KVScoreSystem::trackNameInset(bool horizontal) const
{
    const int sp = m_host->spaceSize();
    return horizontal ? 5 * sp : 9 * sp / 4;
}

int KVScoreSystem::firstSystemMaximumIndent() const
{
    if (!m_host)
        return 0;
    const QMargins margins = m_host->margins();
    // A third of the width between the margins: paper 900 wide with margins of 60 gives 260.
    // Margins wider than the paper give 0.
    return std::max(0, m_host->paperSizePixels().width() - margins.left() - margins.right()) / 3;
}

int KVScoreSystem::firstSystemNamesIndent() const
{
    if (!m_host)
        return 0;
    const int sp = m_host->spaceSize();
    const int minimum = MinimumIndentSpaces * sp;
    // Raised to the minimum on narrow paper, as std::clamp requires its lower bound not to exceed
    // the upper.
    const int maximum = std::max(minimum, firstSystemMaximumIndent());
    // Where drawTrackName writes them; the tuning letters move them further left.
    const bool horizontal = m_style.horizontalTrackNameOnFirstSystem;
    const TextFontRole role = horizontal ? HorizontalTrackName : VerticalTrackName;
    int reach = 0;
    for (int first = 0; first < int(m_staves.size());) {
        int last = first;
        while (last + 1 < int(m_staves.size()) &&
               m_staves[last + 1].trackIndex == m_staves[first].trackIndex)
            ++last;
        // Asked as for the first system at the top of a page, whatever system this is.
        const TrackNameText text = trackNameText(first, true, true);
        if (text.shown && !text.name.isEmpty()) {
            const QRectF r = m_host->textRect(role, 1.0f, text.name);
            // A vertical name is centred on its inset, so only half its height reaches further
            // left; a horizontal one adds its full width.
            reach = std::max(reach, trackNameInset(horizontal) +
                                        int(std::ceil(horizontal ? r.width() : r.height() / 2)));
        }
        first = last + 1;
    }
    // The reach is measured leftwards from the header start, so that start is taken off: 80 for
    // the name, 10 for the letters and a header at 5 need 85. Without names the minimum applies.
    const int need = reach > 0 ? reach + tuningLettersOffset() - headerStartX() : 0;
    return std::clamp(need, minimum, maximum);
}

void KVScoreSystem::drawTrackName(KVPainter* painter, int first, int last, int top, int bottom,
                                  int headerX)
{
    const kv::Track* t = track(m_staves[first].trackIndex);
    if (!t)
        return;
    const int sp = m_host->spaceSize();
    // The bracket's line, a space before the header.
    const int x = headerX - sp;
    const bool firstSystem = m_firstBar == 0;
    const int page = m_host->pageOfSystem(this);
    const int index = m_host->systemIndex(this);
    // A page of -1, or one past the list, counts as not being first.
    const bool firstOnPage = page >= 0 && size_t(page) < m_host->pages().size() &&
                             m_host->pages()[size_t(page)].firstSystem == index;
    const TrackNameText text = trackNameText(first, firstSystem, firstOnPage);
    QString name = text.name;
    const bool shown = text.shown;
    const int marginMM = m_host->firstSystemMarginMM();
    // A negative margin is fitted to the names (firstSystemNamesIndent): it is their own.
    const bool fitted = marginMM < 0;
    // A stored margin below 5 mm is not used: the name is then written upwards as on later
    // systems, without tuning letters.
    const bool ownMargin = firstSystem && (fitted || marginMM >= 5);
    const bool horizontal = ownMargin && m_style.horizontalTrackNameOnFirstSystem;
    const TextFontRole role = horizontal ? HorizontalTrackName : VerticalTrackName;
    const QPointF origin(m_position);
    const int mid = (top + bottom) / 2;
    QRectF nameRect;

    // A name written upwards, centred on (cx, mid).
    auto drawVertical = [&](int cx) {
        const QRectF r = m_host->textRect(role, 1.0f, name);
        // The painter stays moved and rotated afterwards, so each caller encloses this in save and
        // restore.
        painter->translate(QPointF(cx, mid));
        painter->rotate(-90.0);
        painter->drawText(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()),
                          Qt::AlignCenter, name);
        // A strip three spaces wide along the staves, not the bounds of the text. Taking off the
        // origin keeps it relative to the system.
        nameRect = QRectF(x - 3 * sp, top, 3 * sp, bottom - top).translated(-origin);
    };

    if (ownMargin) {
        painter->save();
        painter->setClipping(false);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        m_host->applyFont(role, painter, 1.0f);
        const int mode = tuningMode();
        const bool letters = mode != -1 && (mode & 1) != 0;
        const int tuningOffset = tuningLettersOffset();
        // A fitted margin holds the whole name with its dots, from the page margin to where a
        // horizontal name ends; a stored one is as wide as the name may be.
        const int room = fitted ? firstSystemMarginPixels() + headerStartX() -
                                      trackNameInset(true) - tuningOffset
                                : m_host->millimetersToPixels(marginMM, 0.0).width();
        const QString dots = QStringLiteral("...");
        bool cut = false;
        // Drops one character at a time until the name fits. If nothing fits, only the dots are
        // left.
        while (!name.isEmpty() &&
               m_host->textRect(role, 1.0f, fitted && cut ? name + dots : name).width() > room) {
            name.chop(1);
            cut = true;
        }
        if (cut)
            name += dots;
        if (shown) {
            if (horizontal) {
                const QRectF r = m_host->textRect(role, 1.0f, name);
                // Subtracting the right edge makes the text end at the inset, whatever its length.
                const QPointF at(headerX - trackNameInset(true) - tuningOffset - r.right(),
                                 mid + r.height() / 2);
                m_host->drawText(painter, at, name);
                nameRect = r.translated(at).translated(-origin);
            } else {
                drawVertical(headerX - trackNameInset(false) - tuningOffset);
            }
        }
        // Restored before the letters are drawn, since they are placed in unrotated coordinates.
        painter->restore();
        // The letters do not depend on the name being shown. Bit 4 limits them to strings that
        // differ from standard tuning.
        if (letters)
            drawTuningLetters(painter, first, last, x - tuningOffset, (mode & 4) != 0);
    } else if (shown) {
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        m_host->applyFont(role, painter, 1.0f);
        drawVertical(headerX - trackNameInset(false));
        painter->restore();
    }
    // Every visible staff of the run shares the rectangle. When no name was drawn it is empty and
    // replaces an older one.
    for (int e = first; e <= last; ++e)
        m_staffLayouts[size_t(e)].nameRect = nameRect;
}

// Writes one letter per string in front of each entry of view type 2 in the run, and passes over
// the others.
void KVScoreSystem::drawTuningLetters(KVPainter* painter, int first, int last, int x,
                                      bool differentOnly)
{
    const kv::Track* t = track(m_staves[first].trackIndex);
    if (!t)
        return;
    const kv::GuitarTuning& tuning = t->tuning();
    const int strings = tuning.stringCount();
    for (int e = first; e <= last; ++e) {
        if (m_staves[e].trackViewType != 2)
            continue;
        KVStaffRenderer* r = staffRendererOfEntry(m_firstStaff + e);
        if (!r)
            continue;
        const int w = r->lineSpacing();
        const int top = m_position.y() + staffLinesRect(m_firstStaff + e).top();
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setPen(blackPen());
        m_host->applyFont(Tuning, painter, 1.0f);
        for (int s = 0; s < strings; ++s) {
            const int pitch = tuning.tuning(s);
            // A negative pitch is raised to 0 first, because the conversion to unsigned would turn
            // it into a huge number.
            if (differentOnly &&
                isStandardTuning(unsigned(strings), unsigned(s), unsigned(std::max(0, pitch))))
                continue;
            // String 0 belongs to the lowest line: with six strings and a spacing of 10 it is
            // written at top + 55 and string 5 at top + 5.
            m_host->drawText(painter, QPointF(x, top + w * (strings - 1 - s) + w / 2),
                             stringLetter(pitch));
        }
    }
}
