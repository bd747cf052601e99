// Cursor marks and note lookups of KVStandardNotationRenderer: the edit cursor's box and
// ledger lines on a notation staff, the tablature cursor's note marked here, the note under a
// staff line and the line of a note's head.

#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/scorecursor.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <algorithm>

// Hands out a mutable reference to one shared colour, so an assignment through it changes the
// cursor box in later draws. It starts as yellow at a quarter opacity (alpha 64 of 255), which
// keeps the notes under the box readable.
QColor& cursorColor()
{
    static QColor color(255, 255, 0, 64);
    return color;
}

namespace {

// The rectangle grown by 2 pixels left and right, 3 up and 2 down.
QRectF grown(const QRectF& r)
{
    return QRectF(r.left() - 2.0, r.top() - 3.0, r.width() + 4.0, r.height() + 5.0);
}

} // namespace

// Looks up frontNotes alone, by exact line. The result is null both when the voice has no record
// at this offset and when the record has no note on that line.
kv::Note* KVStandardNotationRenderer::noteAt(const utils::rational& offset, const kv::Bar* bar,
                                             int voice, int line)
{
    const NotationBeatLayout* record = findLayout(bar, voice, offset);
    return record ? record->frontNotes.value(line) : nullptr;
}

int KVStandardNotationRenderer::noteHeadLine(const kv::Note* note, bool* second) const
{
    const NotationBeatLayout& r = layoutOfNote(note);
    if (!note || &r == &emptyLayout())
        return 0;
    for (auto it = r.frontNotes.begin(); it != r.frontNotes.end(); ++it) {
        if (it.value() == note) {
            if (second)
                *second = false;
            return it.key();
        }
    }
    for (auto it = r.backNotes.begin(); it != r.backNotes.end(); ++it) {
        if (it.value() == note) {
            if (second)
                *second = true;
            return it.key();
        }
    }
    // The same pitch on the highest such line, so the answer does not depend on hash order.
    bool found = false;
    int line = 0;
    for (auto it = r.frontNotes.begin(); it != r.frontNotes.end(); ++it) {
        if (it.value() && it.value()->pitch() == note->pitch() && (!found || it.key() < line)) {
            line = it.key();
            found = true;
        }
    }
    if (found && second)
        *second = false;
    return found ? line : 0;
}

// Gives the box in painter coordinates: the head's own rectangle when the cursor line carries a
// head, else a box centred on x0 and the cursor line. That box has a default size, or the glyph's
// size when the beat holds a chord on other lines.
QRectF KVStandardNotationRenderer::beatRect(const kv::ScoreCursor*, int onThisView,
                                            const utils::rational& offset, const kv::Bar* bar,
                                            int x0, int y0)
{
    if (!onThisView)
        return QRectF();
    RenderContext* impl = context();
    const int ls = lineSpacing();
    const int c = impl ? impl->cursorLine() : 0;
    int w = int(1.5 * ls);
    int h = int(1.33 * ls);
    const bool simile = bar && bar->isSimileBar();
    if (bar && !simile && !bar->findBeatAtDrawingOffset(offset).empty()) {
        const NotationBeatLayout& r = anyLayoutAtOffset(offset, bar);
        if (&r != &startupEmptyLayout() && !r.isRest()) {
            const QRectF ink = glyphInkRect(layoutGlyph(r));
            w = int(ink.width());
            h = int(ink.height());
            // Head rectangles are kept relative to the system, so the system's position is added
            // before the box is used for painting.
            if (r.lines.count(c) && r.frontHeadRects.contains(c)) {
                const QPoint origin = m_system ? m_system->position() : QPoint();
                return grown(r.frontHeadRects.value(c).translated(origin));
            }
        }
    }
    const int left = x0 - w / 2;
    const int top = y0 + (simile ? 0 : c * ls) / 2 - h / 2 + lineZeroOffset();
    return grown(QRectF(left, top, w, h));
}

void KVStandardNotationRenderer::drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor,
                                            int onThisView, const utils::rational& offset,
                                            const kv::Bar* bar, int x0, int y0)
{
    RenderContext* impl = context();
    if (!painter || !impl || !bar)
        return;
    const bool simile = bar->isSimileBar();
    if (!onThisView) {
        // Without a system atCursor stays null and the method returns below, so the later use of
        // m_system->position() relies on this test.
        KVStaffRenderer* atCursor = m_system ? m_system->staffRendererAtCursor(cursor) : nullptr;
        const kv::Note* note = cursor ? cursor->note() : nullptr;
        if (simile || !atCursor || atCursor->staffKind() != TablatureStaff || !note)
            return;
        bool second = false;
        const int line = noteHeadLine(note, &second);
        const NotationBeatLayout& r = layoutOfNote(note);
        const QRectF head = (second ? r.backHeadRects : r.frontHeadRects).value(line);
        const QRectF mark = grown(head.translated(m_system->position()));
        painter->setPen(QPen(Qt::black, 1.0));
        painter->fillRect(mark, QBrush(QColor(100, 100, 100, 64)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(mark);
        return;
    }

    const QRectF r = beatRect(cursor, onThisView, offset, bar, x0, y0);
    const int ls = lineSpacing();
    const int c = impl->cursorLine();
    if (!simile && (c <= -2 || c >= 10)) {
        const NotationBeatLayout& first = anyLayoutAtOffset(offset, bar);
        const bool chord =
            &first != &startupEmptyLayout() && !first.isRest() && !first.lines.empty();
        painter->setPen(staffLinePen());
        painter->setRenderHint(QPainter::Antialiasing, true);
        const int half = int(int(m_style.ledgerLineSize * float(ls)) + r.width()) / 2;
        if (c <= -2) {
            const int t = chord ? *first.lines.begin() : 0;
            const int present = t <= -2 ? -t / 2 : 0;
            for (int k = present + 1; k <= -c / 2; ++k) {
                const double y = y0 - k * ls + 0.5;
                painter->drawLine(QPointF(x0 - half, y), QPointF(x0 + half, y));
            }
        } else {
            const int b = chord ? *first.lines.rbegin() : 0;
            const int present = b >= 10 ? b / 2 - 4 : 0;
            for (int k = present + 1; k <= (c - 8) / 2; ++k) {
                const double y = y0 + (4 + k) * ls + 0.5;
                painter->drawLine(QPointF(x0 - half, y), QPointF(x0 + half, y));
            }
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::black, 1.0));
    // Without keyboard focus the box is a plain grey fill; the outline and the typing colour
    // belong to the focused state.
    if (!impl->hasFocus()) {
        painter->fillRect(r, QBrush(QColor(128, 128, 128, 64)));
        return;
    }
    const bool typing = cursor && cursor->isTyping();
    painter->fillRect(r, QBrush(typing ? QColor(255, 255, 255, 64) : cursorColor()));
    // drawRect also fills with the current brush, so the brush is cleared to leave the translucent
    // fill as painted.
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
}
