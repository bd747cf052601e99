#pragma once

// Type code of a renderer style key. The binary stylesheet of a score container stores the
// code minus 1, so keep these numbers stable.
enum StyleValueType : int
{
    StyleUnknown = 0, // no such key
    StyleBool = 1,
    StyleInt = 2,    // 32-bit signed
    StyleFloat = 3,  // 32-bit float
    StyleString = 4, // QString
    StylePoint = 5,  // QPoint (x, y)
    StyleSize = 6,   // QSize (width, height)
    StyleRect = 7,   // QRect (x, y, width, height)
    StyleColor = 8,  // QColor (red, green, blue, alpha)
};
