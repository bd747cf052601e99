#include "renderer/kvrendererimpl.h"

#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"

#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool KVRendererImpl::clampViewport(QPoint& position) const
{
    const QPoint before = position;
    const QSize visible = visibleSceneSize();
    const int w = visible.width();
    const int h = visible.height();
    const int sw = m_sceneRect.right() - m_sceneRect.left() + 1;
    const int sh = m_sceneRect.bottom() - m_sceneRect.top() + 1;
    if (m_displayMode == VerticalScreenDisplay) {
        position.setX(sw <= w ? -((w - sw) / 2) : 0);
    } else if (sw > w) {
        position.setX(
            std::max(m_sceneRect.left(), std::min(position.x(), m_sceneRect.right() - w)));
    } else {
        position.setX(-((w - sw) / 2));
    }
    if (sh > h)
        position.setY(
            std::max(m_sceneRect.top(), std::min(position.y(), m_sceneRect.bottom() - h)));
    else
        position.setY(-((h - sh) / 2));
    return position != before;
}

void KVRendererImpl::moveViewport(int x, int y, bool clamp, bool force)
{
    if (!force && QPoint(x, y) == m_viewportPos)
        return;
    const QPoint old = m_viewportPos;
    m_viewportPos = QPoint(x, y);
    if (clamp)
        clampViewport(m_viewportPos);
    const QPoint shift = old - m_viewportPos;
    for (QRect& rect : m_playingMarkRects)
        rect.translate(shift);
    for (QRect& rect : m_playingBarRects)
        rect.translate(shift);
    scheduleRepaint();
    emit viewportMoved();
}

void KVRendererImpl::timerEvent(QTimerEvent*)
{
    if (m_animationShown) {
        scheduleRepaint();
        return;
    }
    scrollTick(smoothScrolling());
    if (advanceMessages(int(m_clock.elapsed())) && m_widget)
        repaintSceneRect(mapToScene(m_widget->rect()));
}

void KVRendererImpl::scrollTick(bool smooth)
{
    QPoint position = m_viewportPos;
    bool moved = clampViewport(position);
    m_viewportPos = position;
    QPoint step = m_scrollTarget - m_scrollDone;
    if (smooth) {
        const int m = step.manhattanLength();
        float factor = 1.0f;
        if (m > 20)
            factor = 0.3f;
        else if (m > 10)
            factor = 0.35f;
        else if (m > 4)
            factor = 0.55f;
        step = QPoint(int(std::lround(step.x() * factor)), int(std::lround(step.y() * factor)));
    }
    m_scrollDone += step;
    QPoint target = m_viewportPos - step;
    clampViewport(target);
    if (target != m_viewportPos) {
        moveViewport(target.x(), target.y(), true, true);
        moved = true;
    } else if (moved) {
        moveViewport(m_viewportPos.x(), m_viewportPos.y(), false, true);
    }
}

void KVRendererImpl::ensureCursorVisible(bool immediate)
{
    m_cursorFollowRequested = true;
    m_cursorFollowJump = immediate;
    scheduleRepaint();
}

QPoint KVRendererImpl::viewportCenteredOn(int bar, int staffEntry)
{
    if (!m_scoreView || staffEntry < 0 || staffEntry >= m_staffEntries.size())
        return m_viewportPos;
    const int track = m_staffEntries[staffEntry].trackIndex;
    QRect united;
    for (int s = 0; s < m_staffEntries.size(); ++s) {
        if (m_staffEntries[s].trackIndex != track)
            continue;
        KVScoreSystem* system = systemOfBar(bar, s);
        if (!system)
            continue;
        const QRect origin = systemRect(systemIndex(system));
        united |= system->barRect(bar, s).translated(origin.topLeft());
    }
    if (united.isNull())
        return m_viewportPos;
    const QRect visible(m_viewportPos, visibleSceneSize());
    if (visible.contains(united))
        return m_viewportPos;
    const QPoint centre((united.left() + united.right()) / 2, (united.top() + united.bottom()) / 2);
    const QSize widget = m_widget ? m_widget->size() : QSize();
    return centre - QPoint(int(widget.width() / 2 / m_zoom), int(widget.height() / 2 / m_zoom));
}

QPoint KVRendererImpl::cursorCenteredViewport()
{
    processEvents();
    int bar = -1;
    int entry = -1;
    if (cursorLocation(bar, entry))
        return viewportCenteredOn(bar, entry);
    return m_viewportPos;
}
