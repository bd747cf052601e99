#pragma once

#include <QPixmap>
#include <QRect>

// Stretches a skin picture to the target's size while keeping its corners: the c × c corners
// are copied unscaled, the edges stretched along their length and the centre both ways. Colour
// and alpha replace the target. A target smaller than two corners lets the corners overlap.
QPixmap buildNineSlicePixmap(const QPixmap& source, int corner, const QRect& target);
