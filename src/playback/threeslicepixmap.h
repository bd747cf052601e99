#pragma once

#include <QPixmap>
#include <QSize>

// A strip of `size` made of three pictures: the left and right ones whole at the ends, the middle
// one stretched between them (the panel's footer and master row backgrounds).
QPixmap threeSlicePixmap(QSize size, const QPixmap& left, const QPixmap& middle,
                         const QPixmap& right);
