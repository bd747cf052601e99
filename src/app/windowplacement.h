#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where to put a window restored at a stored position, given the available geometries of the
// screens present now. The position is kept when enough of the window's top strip (where the
// title bar is) lies on one screen to grab it; otherwise the window is moved inside `primary`
// (for example after the monitor it was on was removed).
QPoint placeOnScreens(QPoint position, QSize size, const QList<QRect>& screens, QRect primary);

// The frame rectangle `frame` (a window with its title bar and borders) made to fit inside
// `area`: shrunk to the area's size where it is larger, then moved in. An empty area leaves the
// frame as it is.
QRect fitFrameIntoArea(QRect frame, QRect area);
