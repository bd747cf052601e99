/*
 * Keeps a restored window within reach by rectangle arithmetic alone: a stored position stands if
 * one screen shows enough of the window's top strip, and a frame is shrunk before it is moved.
 */
#include "app/windowplacement.h"

#include <algorithm>

namespace {
// Height of the strip that must be reachable, and the part of its width.
constexpr int StripHeight = 30;
constexpr int GrabWidth = 100;
} // namespace

QPoint placeOnScreens(QPoint position, QSize size, const QList<QRect>& screens, QRect primary)
{
    const int width = std::max(size.width(), 1);
    const QRect strip(position, QSize(width, std::clamp(size.height(), 1, StripHeight)));
    // A window narrower than GrabWidth must show its whole width. Each screen is tested alone, so
    // 60 pixels on each of two screens do not add up to 100.
    const int needed = std::min(width, GrabWidth);
    for (const QRect& screen : screens) {
        const QRect shared = screen.intersected(strip);
        if (shared.width() >= needed && shared.height() >= strip.height())
            return position;
    }
    if (primary.isEmpty())
        return position;
    // QRect::right() is left + width - 1, hence the + 1: on a primary 1920 wide from 0, a window
    // 800 wide gets x up to 1120. One wider than the screen would put the upper bound below the
    // lower, which std::clamp forbids, so std::max raises it and the left edge is used.
    const int x = std::clamp(position.x(), primary.left(),
                             std::max(primary.left(), primary.right() + 1 - size.width()));
    const int y = std::clamp(position.y(), primary.top(),
                             std::max(primary.top(), primary.bottom() + 1 - size.height()));
    return {x, y};
}

QRect fitFrameIntoArea(QRect frame, QRect area)
{
    if (area.isEmpty())
        return frame;
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    // Clamping after the shrinking keeps each upper bound at or above its lower one.
    frame.moveTo(std::clamp(frame.x(), area.left(), area.right() + 1 - frame.width()),
                 std::clamp(frame.y(), area.top(), area.bottom() + 1 - frame.height()));
    return frame;
}
