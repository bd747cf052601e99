#include "renderer/kvrendererimpl.h"

#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvpainter.h"
#include "renderer/kvrenderer.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

void KVRendererImpl::scheduleRepaint()
{
    if (m_updatesBlocked)
        return;
    m_repaintPending = true;
    if (m_widget)
        m_widget->update();
}

void KVRendererImpl::refresh()
{
    processEvents();
    clearSystemCache();
    scheduleRepaint();
}

void KVRendererImpl::clearSystemCache(KVScoreSystem*)
{
    // Systems are drawn directly; there are no cached system images to drop yet.
    m_backBufferValid = false;
}

void KVRendererImpl::paintEvent(QPaintEvent*)
{
    if (m_updatesBlocked || !m_widget)
        return;
    if (!m_eventQueue.isEmpty())
        processEvents();
    if (paintEggAnimation())
        return;
    if (m_cursorFollowRequested) {
        m_cursorFollowRequested = false;
        if (m_cursorFollowJump) {
            m_cursorFollowJump = false;
            m_viewportPos = cursorCenteredViewport();
        }
    }
    if (m_scrollTarget != m_scrollDone && !smoothScrolling())
        scrollTick(false);
    clampViewport(m_viewportPos);

    QPainter painter(m_widget);
    painter.drawPixmap(0, 0, m_backgroundPixmap);
    m_repaintPending = false;
    if (!m_scoreView)
        return;
    KVPainter kvPainter(&painter, m_zoom, m_dpi.width(), true, m_printing);
    if (!m_widget->isEnabled())
        kvPainter.setOpacity(0.25f);
    paintPageContent(&kvPainter, mapToScene(m_widget->rect()));
    for (const QRect& rect : m_playingBarRects)
        painter.fillRect(rect, QColor(255, 255, 0, 64));
    for (const QRect& rect : m_playingMarkRects)
        painter.fillRect(rect, QColor(64, 64, 255, 255));
}

void KVRendererImpl::paintPageContent(KVPainter* painter, const QRect& clip)
{
    painter->save();
    painter->setClipRect(clip);
    const int count = int(m_systems.size());
    if (count == 0) {
        const QRect page = pageRect(0).translated(-m_viewportPos);
        if (page.intersects(clip))
            drawPageBackground(painter, page, clip);
    }
    int p = 0;
    QRect page;
    for (int i = 0; i < count && p < int(m_pages.size()); ++i) {
        while (p < int(m_pages.size()) && i > m_pages[size_t(p)].lastSystem)
            ++p;
        if (p >= int(m_pages.size()))
            break;
        page = pageRect(p).translated(-m_viewportPos);
        if (i == m_pages[size_t(p)].firstSystem && page.intersects(clip))
            drawPageBackground(painter, page, clip);
        const QRect r = systemRect(i).translated(-m_viewportPos);
        KVScoreSystem* system = m_systems[size_t(i)];
        if (r.intersects(clip)) {
            painter->save();
            painter->setClipRect(page.adjusted(1, 1, -1, -1) & clip);
            system->draw(painter, clip.x(), clip.y(), clip.width(), clip.height(), r.left(),
                         r.top());
            painter->restore();
        } else {
            system->setDrawPosition(clip.x(), clip.y(), clip.width(), clip.height(), r.left(),
                                    r.top());
        }
    }
    painter->restore();
    m_backBufferValid = true;
}

void KVRendererImpl::drawPageBackground(KVPainter* painter, const QRect& page, const QRect& clip)
{
    if (m_printing)
        return;
    const QRect visible = QRect(QPoint(0, 0), visibleSceneSize()) & clip;
    painter->fillRect(page, m_paperBrush);
    if (!drawShadow()) {
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(page.adjusted(-1, -1, 1, 1));
        return;
    }
    const int s = m_pageSpacing / 2;
    const int t = s / 2;
    QColor begin = m_shadowColorBegin;
    begin.setRed(0);
    const QColor end = m_shadowColorEnd;
    auto fill = [&](const QRect& area, const QPointF& from, const QPointF& to, const QColor& a,
                    const QColor& b) {
        if (!visible.isEmpty() && !area.intersects(visible))
            return;
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, a);
        gradient.setColorAt(1, b);
        painter->fillRect(area, QBrush(gradient));
    };
    const QColor middle(end.red() - end.red() * t / s,
                        end.green() + (begin.green() - end.green()) * t / s,
                        end.blue() + (begin.blue() - end.blue()) * t / s,
                        end.alpha() + (begin.alpha() - end.alpha()) * t / s);
    const int left = page.left();
    const int top = page.top();
    const int right = page.right();
    const int bottom = page.bottom();
    fill(QRect(QPoint(left + t, bottom + 1), QPoint(right - t, bottom + s)),
         QPointF(left + t, bottom + 1), QPointF(left + t, bottom + s), begin, end);
    fill(QRect(QPoint(left - t, top + t), QPoint(left - 1, bottom)), QPointF(left - t, top + t),
         QPointF(left - 1, top + t), end, middle);
    fill(QRect(QPoint(right + 1, top + t), QPoint(right + t, bottom)), QPointF(right + 1, top + t),
         QPointF(right + t, top + t), middle, end);
}

void KVRendererImpl::setPlayingBar(int bar)
{
    if (bar == m_playingBar)
        return;
    m_playingBar = bar;
    m_playingBarRects.clear();
    if (bar >= 0 && m_scoreView) {
        for (int s = 0; s < m_staffEntries.size(); ++s) {
            KVScoreSystem* system = systemOfBar(bar, s);
            if (!system)
                continue;
            const int index = systemIndex(system);
            const QRect origin = systemRect(index);
            const QRect rect = system->barRect(bar, s).translated(origin.topLeft());
            const QRect page = pageRect(pageIndexOfSystemIndex(index));
            const QRect clipped = rect & page;
            if (!clipped.isEmpty())
                m_playingBarRects.append(mapFromScene(clipped.translated(-m_viewportPos)));
        }
    }
    scheduleRepaint();
}

void KVRendererImpl::setPlayingPosition(int trackFilter, int bar, const utils::rational& offset,
                                        PlayingMarkerStyle, int markWidth)
{
    m_playingMarkRects.clear();
    const kv::ScoreModel* model = m_scoreView && m_scoreView->parentScore()
                                      ? m_scoreView->parentScore()->modelPrivate()
                                      : nullptr;
    const kv::MasterBar* master = model ? model->masterTrack()->masterBar(bar) : nullptr;
    if (bar >= 0 && offset.toDouble() >= 0.0 && master) {
        const double length = master->theoricDuration().toDouble();
        const double fraction = length > 0.0 ? std::min(1.0, offset.toDouble() / length) : 0.0;
        const int width = std::max(markWidth, m_zoom > 0.0f ? int(1.0f / m_zoom) : 0);
        for (int s = 0; s < m_staffEntries.size(); ++s) {
            if (trackFilter > 0 && m_staffEntries[s].trackIndex != trackFilter)
                continue;
            KVScoreSystem* system = systemOfBar(bar, s);
            if (!system)
                continue;
            const QRect origin = systemRect(systemIndex(system));
            const QRect b = system->barRect(bar, s).translated(origin.topLeft());
            const int start = b.left() + system->signatureSpacing(bar);
            const int x = start + int((b.right() - start) * fraction) - width / 2;
            const QRect mark(QPoint(x, b.top()), QPoint(x + width - 1, b.bottom()));
            m_playingMarkRects.append(mapFromScene(mark.translated(-m_viewportPos)));
        }
    }
    scheduleRepaint();
}

void KVRendererImpl::clearPlayingPosition()
{
    m_playingMarkRects.clear();
    scheduleRepaint();
}
