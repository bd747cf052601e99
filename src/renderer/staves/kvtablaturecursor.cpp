/*
 * Draws the cursor on a tablature or slash staff and builds the HTML text that describes the beats
 * near a mouse position. The cursor is either one rectangle over the beat or, on a staff where it
 * is not active, a set of small frames around the notes with the cursor note's pitch. The debug
 * text looks up the bar through the system's staff entries, picks the drawing offset closest to
 * the position and reports each beat there.
 */
#include "renderer/staves/kvstringedtablaturerenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QVector>

#include <cmath>
#include <set>

namespace {

// An alpha of 64 out of 255 keeps the fret numbers readable under the fill.
const QColor unfocusedColor(128, 128, 128, 64);
const QColor typingColor(255, 255, 255, 64);
const QColor activeColor(255, 255, 0, 64);
const QColor inactiveColor(100, 100, 100, 64);

// Indexed by the whammy type, 0 to 5, so the order of the names must follow those values.
const char* const whammyTypeNames[] = {"NoWhammyBar", "Dive",    "Dip",
                                       "Hold",        "PreDive", "PreDiveNDive"};

} // namespace

void KVStringedTablatureRenderer::drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor,
                                             int active, const utils::rational& offset,
                                             const kv::Bar* bar, int x, int y)
{
    RenderContext* impl = context();
    if (!painter || !impl || !bar)
        return;
    painter->setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const kv::BeatsAtOffset beats = bar->findBeatAtDrawingOffset(offset);
    const bool grace = !beats.empty() && beats.front()->graceType() != 0;
    // A slash staff takes this path even when it is not active, and then gets the inactive colour.
    // Without focus the rectangle is filled but has no outline, and typing takes precedence over
    // active.
    if (active || isSlashStaff()) {
        const QRectF rect = beatRect(cursor, active, offset, bar, x, y);
        if (!impl->hasFocus()) {
            painter->fillRect(rect, QBrush(unfocusedColor));
            return;
        }
        const QColor fill = cursor && cursor->isTyping() ? typingColor
                            : active                     ? activeColor
                                                         : inactiveColor;
        painter->fillRect(rect, QBrush(fill));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
        return;
    }
    if (bar->isSimileBar() || !cursor || !m_system)
        return;
    // The frames appear only while the cursor is on a note and the staff under it is itself of the
    // stringed kind.
    const KVStaffRenderer* atCursor = m_system->staffRendererAtCursor(cursor);
    const kv::Note* cursorNote = cursor->note();
    if (!atCursor || atCursor->staffKind() != StringedNotationStaff || !cursorNote)
        return;
    const int s = lineSpacing();
    const int n = lineCount(bar);
    const double w = 1.5 * s;
    // The frame is higher than a line spacing, so frames on neighbouring lines overlap: with a
    // spacing of 10 they are about 13.3 high and 10 apart.
    const double h = double(1.33f) * s;
    QVector<QRectF> marks;
    for (const kv::Beat* beat : beats) {
        for (const kv::Note* note : beat->notes()) {
            if (note->pitch() != cursorNote->pitch())
                continue;
            const int line = n - 1 - note->string();
            const QRectF rect(x - w / 2 - 1, y + line * s - h / 2, w, h);
            bool merged = false;
            // Overlapping frames become one, since filling both would darken the shared part of
            // the translucent colour.
            for (QRectF& mark : marks) {
                if (mark.intersects(rect)) {
                    mark = mark.united(rect);
                    merged = true;
                    break;
                }
            }
            if (!merged)
                marks.append(rect);
        }
    }
    for (QRectF mark : marks) {
        if (grace)
            mark.adjust(2, 2, -2, -2);
        painter->fillRect(mark, QBrush(inactiveColor));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(mark);
    }
}

QString KVStringedTablatureRenderer::debugHtml(const QPoint& position, int barIndex, int staff)
{
    QString html = QStringLiteral("<p><b>Tablature/Slash</b><br/></p>");
    if (!m_system || !m_system->scoreView())
        return html;
    const QVector<StaffViewEntry>& entries = m_system->staves();
    // The staff number is first taken as counted from the system's first staff; if that is out of
    // range, it is tried as a direct index into the entries.
    int entry = staff - m_system->firstStaff();
    if (entry < 0 || entry >= entries.size())
        entry = staff;
    if (entry < 0 || entry >= entries.size())
        return html;
    const kv::Score* score = m_system->scoreView()->parentScore();
    const kv::Track* track = score ? score->track(entries[entry].trackIndex) : nullptr;
    const kv::Bar* bar = track ? track->bar(barIndex, entries[entry].staffIndex) : nullptr;
    if (!bar || barIndex < m_system->firstBar() || barIndex > m_system->lastBar())
        return html;
    const std::set<utils::rational> offsets = bar->beatDrawingOffsets();
    if (offsets.empty())
        return html;
    utils::rational nearest = *offsets.begin();
    int best = -1;
    // Offsets come in ascending order and only a smaller distance replaces the best one, so at
    // equal distance the earlier beat wins. A best of -1 means that nothing has been measured yet.
    for (const utils::rational& offset : offsets) {
        const int distance = std::abs(m_system->offsetX(barIndex, offset) - position.x());
        if (best < 0 || distance < best) {
            best = distance;
            nearest = offset;
        }
    }
    html += QStringLiteral("<b>Offset</b>: %1/%2<br/>")
                .arg(nearest.numerator())
                .arg(nearest.denominator());
    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(nearest)) {
        html += QStringLiteral("<hr/>");
        if (!track->isStringed()) {
            html += QStringLiteral("<i>non stringed beat 0x%1</i>").arg(quintptr(beat), 0, 16);
            continue;
        }
        const kv::Beat::WhammyBar& whammy = beat->whammyBar();
        html += QStringLiteral("<b>Whammy</b>:");
        if (!beat->hasWhammyBar()) {
            html += QStringLiteral("false");
        } else {
            // An unknown type is shown under the first name, which keeps the index inside the
            // table.
            const int type = whammy.type >= 0 && whammy.type <= 5 ? whammy.type : 0;
            html += QStringLiteral("true <i>(type <b>%1</b> origin %2, middle %3, destination "
                                   "%4)</i>")
                        .arg(QLatin1String(whammyTypeNames[type]))
                        .arg(double(whammy.origin))
                        .arg(double(whammy.middle))
                        .arg(double(whammy.destination));
        }
        html += QStringLiteral("<br/><b>Whammy extend</b>: %1<br/>")
                    .arg(whammy.extend ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return html;
}
