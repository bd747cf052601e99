#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/kvpainter.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "renderer/staves/kvstandardnotationrenderer.h"

#include <QFont>
#include <QLineF>

#include <algorithm>

void KVScoreSystem::setDrawPosition(int, int, int, int, int x, int y)
{
    m_position = QPoint(x, y);
}

void KVScoreSystem::draw(KVPainter* painter, int clipX, int clipY, int clipW, int clipH, int x,
                         int y)
{
    m_position = QPoint(x, y);
    m_hitZones.clear();
    if (!painter || !m_renderer || m_staves.isEmpty() ||
        m_staffLayouts.size() != size_t(m_staves.size()) || m_bars.empty())
        return;
    const QRect clip(clipX, clipY, clipW, clipH);
    const int space = m_renderer->spaceSize();
    for (BarLayout& record : m_bars)
        record.drawnFlag = false;
    for (int s = 0; s < m_staves.size(); ++s) {
        const int staff = m_firstStaff + s;
        const QRect area = staffRectWithExtents(staff).translated(m_position);
        if (clip.isValid() && !clip.intersects(area))
            continue;
        setCurrentStaff(s);
        KVStaffRenderer* r = staffRendererOfEntry(staff);
        if (!r)
            continue;
        const int top = m_position.y() + staffLinesRect(staff).top();
        r->clearArcs();
        r->prepareDrawing(painter, track(m_staves[s].trackIndex), barX(m_firstBar), top);
        for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
            if (isBarCollapsed(bar))
                continue;
            const int bx = barX(bar);
            const int width = barWidth(bar);
            if (clip.isValid() && (bx > clip.right() || bx + width < clip.left()))
                continue;
            m_bars[size_t(barSlot(bar))].drawnFlag = true;
            setCurrentBar(bar, signatureSpacing(bar));
            const kv::Bar* b = barOf(staff, bar);
            r->drawBar(painter, b, bx, top, width, 0, true, bar == m_firstBar, false, false);
            drawBeats(painter, staff, bar, top);
        }
        // Ties, slurs, hammer-on arcs and bends of the staff, then its whole arc list.
        r->drawBendsAndArcs(painter, track(m_staves[s].trackIndex), barX(m_firstBar), top);
        r->drawArcs(painter);
    }
    // The system's opening line joins every staff.
    const int first = m_position.y() + staffLinesRect(m_firstStaff).top();
    const QRect last = staffLinesRect(m_lastStaff);
    const int left = barX(m_firstBar);
    painter->setPen(QPen(Qt::black, 1.0));
    painter->drawVerticalStroke(
        QLineF(left, first, left, m_position.y() + last.top() + last.height()), float(space));
}

void KVScoreSystem::drawBeats(KVPainter* painter, int staff, int bar, int top)
{
    // Plain beats until the staff renderers draw their own: note heads with ledger lines on
    // notation, fret numbers on tablature, a bar for rests and for a multi-rest.
    const kv::Bar* b = barOf(staff, bar);
    KVStaffRenderer* r = staffRendererOfEntry(staff);
    if (!b || !r)
        return;
    const int space = m_renderer->spaceSize();
    const int ls = r->lineSpacing();
    const bool tablature = r->staffKind() == 4;
    int linesTop = 0;
    int linesBottom = 0;
    r->linesExtent(b, &linesTop, &linesBottom);
    const double middle = top + (linesTop + linesBottom) / 2.0;
    const int multiRest = m_renderer->multiRestLength(bar);
    painter->setPen(QPen(Qt::black, 1.0));
    painter->setBrush(QBrush(Qt::black));
    if (multiRest > 1) {
        const int bx = barX(bar);
        const double l = bx + signatureSpacing(bar) + 2 * space;
        const double e = bx + barWidth(bar) - 2 * space;
        painter->fillRect(QRectF(l, middle - space / 2.0, e - l, space), QBrush(Qt::black));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(std::max(1, space * 3 / 2));
        painter->setFont(font);
        painter->drawText(QRectF(l, top - 3 * space, e - l, 2 * space), Qt::AlignCenter,
                          QString::number(multiRest));
        return;
    }
    // Notation staves draw the bars they prepared themselves.
    if (auto* notation = dynamic_cast<KVStandardNotationRenderer*>(r);
        notation && notation->drawBarBeats(painter, b, bar, top))
        return;
    if (isBarEmpty(bar))
        return;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max(1, space * 3 / 2));
    painter->setFont(font);
    for (int v = 0; v < b->voiceCount(); ++v) {
        const kv::Voice* voice = b->voice(v);
        for (int i = 0; voice && i < voice->beatCount(); ++i) {
            const kv::Beat* beat = voice->beat(i);
            const utils::rational offset = beat->drawingOffset();
            if (!hasDrawingOffset(bar, offset))
                continue;
            const double bx = offsetX(bar, offset);
            if (beat->isRest()) {
                if (v == 0)
                    painter->fillRect(
                        QRectF(bx - space / 2.0, middle - space / 2.0, space, space / 2.0),
                        QBrush(Qt::black));
                continue;
            }
            for (const kv::Note* note : beat->notes()) {
                const int line = r->lineOfNote(note);
                const double ny = top + r->lineZeroOffset(0) + r->yOfLine(line);
                if (tablature) {
                    const QRectF box(bx - space, ny - space * 0.8, 2 * space, space * 1.6);
                    painter->fillRect(box, m_renderer->isPrinting()
                                               ? QBrush(Qt::white)
                                               : QBrush(QColor(245, 245, 245)));
                    painter->drawText(box, Qt::AlignCenter, QString::number(note->fret()));
                    continue;
                }
                painter->drawEllipse(QPointF(bx, ny), ls * 0.65, ls * 0.5);
                for (int l = -2; l >= line; l -= 2) {
                    const double ly = top + r->yOfLine(l);
                    painter->drawLine(QPointF(bx - ls, ly), QPointF(bx + ls, ly));
                }
                for (int l = 10; l <= line; l += 2) {
                    const double ly = top + r->yOfLine(l);
                    painter->drawLine(QPointF(bx - ls, ly), QPointF(bx + ls, ly));
                }
            }
        }
    }
}
