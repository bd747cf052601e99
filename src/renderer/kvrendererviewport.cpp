/*
 * Keeps the visible part of the scene within bounds, scrolls it in timer ticks and decides where
 * to scroll so that a cursor, bar or selection can be seen. Methods that want a scroll hand a
 * relative offset to setScrollTarget(), and timerEvent() then works it off through scrollTick().
 * Offsets describe the movement of the content, so a positive y moves the viewport up.
 * m_viewportPos is the viewport's top left corner in scene units, and viewportMovedBy() announces
 * its changes.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/trackview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"

#include <QScopeGuard>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Corrects position in place and returns whether it had to change. Each axis is handled alone:
// content larger than the view is limited to the scene's edges, smaller content is centred through
// a negative coordinate. With w = 1000 and sw = 600, x becomes -200, leaving 200 units free on
// both sides.
bool KVRendererImpl::clampViewport(QPoint& position) const
{
    const QPoint before = position;
    const QSize visible = visibleSceneSize();
    const int w = visible.width();
    const int h = visible.height();
    const int sw = m_sceneRect.right() - m_sceneRect.left() + 1;
    const int sh = m_sceneRect.bottom() - m_sceneRect.top() + 1;
    // In this mode x ignores the requested position: it is either the centring value or 0, so
    // there is no sideways scrolling.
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
    // The comparison uses the requested point before clamping. force lets a caller get the
    // clamping, repaint and signal even for an unchanged position.
    if (!force && QPoint(x, y) == m_viewportPos)
        return;
    const QPoint old = m_viewportPos;
    m_viewportPos = QPoint(x, y);
    if (clamp)
        clampViewport(m_viewportPos);
    // The shift is old minus new because the content moves against the viewport. It is taken after
    // clamping, so the marks follow the real movement.
    viewportMovedBy(old - m_viewportPos);
}

void KVRendererImpl::viewportMovedBy(const QPoint& shift)
{
    // Playing marks are widget rectangles: they follow the content.
    for (QRect& rect : m_playingMarkRects)
        rect.translate(shift);
    for (QRect& rect : m_playingBarRects)
        rect.translate(shift);
    // A negative level means that no fade is running, so a movement ends any fade at once.
    // timerEvent() also gets this effect when it passes a zero shift.
    m_fadeLevel = -1.0f;
    m_viewportMovedFlag = true;
    scheduleRepaint();
    emit viewportMoved();
}

// Replaces whatever was left of an earlier scroll. Resetting m_scrollDone makes the offset count
// from the current position; an offset of (0, 0) therefore stops a running scroll.
void KVRendererImpl::setScrollTarget(const QPoint& offset)
{
    m_scrollDone = QPoint();
    m_scrollTarget = offset;
}

void KVRendererImpl::timerEvent(QTimerEvent*)
{
    // While the animation is shown, fading, messages and scrolling all stand still, and a pending
    // scroll target is kept for later.
    if (m_animationShown) {
        scheduleRepaint();
        return;
    }
    // A fade in stops at 1 after about 34 steps of 0.03 and stays there, while a fade out drops to
    // -1 once it passes zero.
    if (m_fadeLevel >= 0.0f) {
        if (m_fadingIn) {
            m_fadeLevel = std::min(m_fadeLevel + 0.03f, 1.0f);
        } else {
            m_fadeLevel -= 0.03f;
            if (m_fadeLevel < 0.0f)
                m_fadeLevel = -1.0f;
        }
        scheduleRepaint();
    }
    const bool messagesChanged = advanceMessages(int(m_clock.elapsed()));
    // Must be read before scrollTick() overwrites the flag, or the extra repaint after the last
    // movement would be lost.
    const bool clampedBefore = m_viewportClamped;
    scrollTick(smoothScrolling());
    if (m_viewportClamped || clampedBefore) {
        // The tick after the last movement repaints once more.
        viewportMovedBy(QPoint());
    } else if (messagesChanged && m_widget) {
        repaintSceneRect(mapToScene(m_widget->rect()));
    }
}

// Performs one step of the remaining distance, or all of it when smooth is false. A smooth
// vertical distance of 100 goes in steps of 30, 21, 15, 10, 7, 6, 4, 4 and 3.
void KVRendererImpl::scrollTick(bool smooth)
{
    m_viewportClamped = clampViewport(m_viewportPos);
    QPoint step = m_scrollTarget - m_scrollDone;
    if (smooth) {
        // Long distances go in a few ticks, the last few pixels at once.
        const int m = step.manhattanLength();
        float factor = 1.0f;
        if (m > 20)
            factor = 0.3f;
        else if (m > 10)
            factor = 0.35f;
        else if (m > 4)
            factor = 0.55f;
        step = QPoint(int(std::lround(float(step.x()) * factor)),
                      int(std::lround(float(step.y()) * factor)));
    }
    // The step counts as done even if clamping shortens the movement below. Otherwise a target
    // beyond the scene's edge would stay pending for good.
    m_scrollDone += step;
    QPoint target = m_viewportPos - step;
    clampViewport(target);
    bool moved = false;
    if (target != m_viewportPos) {
        const QPoint old = m_viewportPos;
        m_viewportPos = target;
        viewportMovedBy(old - target);
        moved = true;
    }
    if (clampViewport(m_viewportPos))
        moved = true;
    // The flag covers movement as well as clamping, which is how timerEvent() learns that it has
    // to repaint.
    if (moved)
        m_viewportClamped = true;
}

// Only records the request and its kind; the viewport does not move here.
void KVRendererImpl::ensureCursorVisible(bool immediate)
{
    m_cursorFollowRequested = true;
    m_cursorFollowJump = immediate;
    scheduleRepaint();
}

// Returns an unclamped position, or the current one when nothing needs to move or the bar cannot
// be placed. The bar's rectangles on all staves of the same track are united, so a track with
// several staves is centred as a whole.
QPoint KVRendererImpl::viewportCenteredOn(int bar, int staffEntry)
{
    if (!m_scoreView || staffEntry < 0 || staffEntry >= m_staffEntries.size())
        return m_viewportPos;
    // Before the view is shown its size is not yet the window's: centring on it would open
    // the document scrolled into its first system. The first paint follows the cursor.
    if (!m_widget || !m_widget->isVisible())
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
    // Widget pixels become scene units through the zoom: 800 pixels at zoom 2 give a half width of
    // 200.
    return centre - QPoint(int(widget.width() / 2 / m_zoom), int(widget.height() / 2 / m_zoom));
}

QPoint KVRendererImpl::cursorCenteredViewport()
{
    processEvents();
    int bar = -1;
    int entry = -1;
    if (!cursorLocation(bar, entry))
        return m_viewportPos;
    // A hidden view is not centred (viewportCenteredOn): its cursor's bar need not be laid out.
    if (m_widget && m_widget->isVisible())
        layOutThrough(bar);
    return viewportCenteredOn(bar, entry);
}

namespace {

// Keeps followCursor from running inside itself, in any renderer.
bool g_followingCursor = false;

// The centre of a rectangle as integer halves of its edges.
QPoint centreOf(const QRect& r)
{
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

} // namespace

void KVRendererImpl::followCursor()
{
    if (g_followingCursor || (m_autoScrollTimer && m_autoScrollTimer->isActive()) || !m_widget ||
        !m_widget->isVisible() || m_systems.empty())
        return;
    // Set before processEvents(), so that a nested call from there returns at once. The guard
    // clears it on every return path.
    g_followingCursor = true;
    const auto guard = qScopeGuard([] { g_followingCursor = false; });
    processEvents();

    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    if (!cursor)
        return;
    const QSize visible = visibleSceneSize();
    const int w = visible.width();
    const int h = visible.height();
    int bar = -1;
    int entry = -1;
    const bool located = cursor->isBarValid() && cursorLocation(bar, entry);

    if (located && cursor->isBeatValid()) {
        const QRect rect = barRect(bar, entry);
        KVScoreSystem* system = systemOfBar(bar, entry);
        const int systemHeight = system ? system->size().height() : 0;
        if (system && rect.width() <= w && systemHeight > 0 && systemHeight < h) {
            // Whole bars and systems: align the bar and the system with the nearer border.
            const int top = systemRect(systemIndex(system)).top();
            // An axis that already fits keeps its value. For a view 1000 wide at x = 200, a bar
            // from 1100 to 1299 gives 1300 - 1000 = 300, just enough to show its right edge.
            QPoint next = m_viewportPos;
            if (rect.left() < m_viewportPos.x())
                next.setX(rect.left());
            else if (rect.right() + 1 > m_viewportPos.x() + w)
                next.setX(rect.right() + 1 - w);
            if (top < m_viewportPos.y())
                next.setY(top);
            else if (top > m_viewportPos.y() + h - systemHeight)
                next.setY(top - h + systemHeight);
            setScrollTarget(m_viewportPos - next);
            return;
        }
    }
    if (cursor->isMultiSelection()) {
        const kv::ScoreCursor::SelectionEnd first = cursor->selectionFirstIndex();
        const kv::TrackView* view = cursor->trackView();
        ensurePositionVisible(first.barIndex, view ? view->computeIndex() : -1,
                              first.drawingOffset);
        return;
    }
    if (!located)
        return;
    if (!cursor->isBeatValid()) {
        scrollToBar(bar, entry);
        return;
    }
    KVScoreSystem* system = systemOfBar(bar, entry);
    if (!system)
        return;
    const QRectF rect = system->cursorRect(cursor);
    if (rect.isEmpty())
        return;
    const QPointF c = rect.center();
    // The cursor's centre may come within 10 units of the border before a scroll starts. Inside
    // that, a scroll already under way is left alone.
    const QRectF inner = QRectF(0, 0, w, h).adjusted(10, 10, -10, -10);
    if (inner.contains(c))
        return;
    // Centre the cursor.
    const QPointF shift = QPointF(m_viewportPos) + c - QRectF(0, 0, w, h).center();
    // The subtraction leaves the view's centre minus c. In a 1000 by 800 view, c = (1200, 400)
    // gives (-700, 0).
    setScrollTarget(m_viewportPos - QPoint(int(shift.x()), int(shift.y())));
}

// Tries to show the bar's system together with the next one, and settles for smaller areas on an
// axis where that does not fit.
void KVRendererImpl::ensurePositionVisible(int bar, int staffEntry, const utils::rational& offset)
{
    KVScoreSystem* system = systemOfBar(bar, staffEntry);
    if (!system)
        return;
    const QSize visible = visibleSceneSize();
    const QRect v(0, 0, visible.width(), visible.height());
    const int index = systemIndex(system);
    QRect u = systemRect(index);
    if (index + 1 < int(m_systems.size()))
        u |= systemRect(index + 1);
    u.translate(-m_viewportPos);
    const QRect barArea = barRect(bar, staffEntry).translated(-m_viewportPos);
    if (u.width() > v.width()) {
        u.setLeft(barArea.left());
        // Twice the bar's width, starting at its left edge: a bar from 100 to 299 gives 100 to
        // 499. If that is still too wide, the single x of the offset is used.
        u.setRight(barArea.left() + 2 * (barArea.right() - barArea.left()) + 1);
        if (u.width() > v.width()) {
            const int x = xAtPosition(staffEntry, bar, offset);
            u.setLeft(x);
            u.setRight(x);
        }
    }
    if (u.height() > v.height()) {
        u.setTop(barArea.top());
        u.setBottom(barArea.bottom());
        if (u.height() > v.height()) {
            const int y = (barArea.top() + barArea.bottom()) / 2;
            u.setTop(y);
            u.setBottom(y);
        }
    }
    // An axis that is already in view keeps 0. In a view 600 high, an area from 500 to 899 gives
    // 299 - 699 = -400 and ends up at 100 to 499.
    QPoint target;
    if (u.left() < v.left() || u.right() > v.right())
        target.setX(centreOf(v).x() - centreOf(u).x());
    if (u.top() < v.top() || u.bottom() > v.bottom())
        target.setY(centreOf(v).y() - centreOf(u).y());
    setScrollTarget(target);
}

void KVRendererImpl::scrollToBar(int bar, int staffEntry)
{
    if (!m_scoreView || !systemOfBar(bar, staffEntry) || isStaffBarFullyVisible(bar, staffEntry))
        return;
    // For a hidden widget viewportCenteredOn() returns the current position, so the target becomes
    // zero and nothing scrolls.
    setScrollTarget(m_viewportPos - viewportCenteredOn(bar, staffEntry));
}
