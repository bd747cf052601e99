#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;
class QPixmap;

// Which anchor point of a glyph is put on the position given to the glyph drawing operations.
// Any other value means no anchor offset.
enum GlyphAnchor : int
{
    LeftAnchor = 0,
    RightAnchor = 1,
    TopLeftAnchor = 2,
    TopRightAnchor = 3,
};

// What KVPainter needs of the music-font glyph cache: glyph geometry, the cached pixmap and the
// drawing used when the painter draws no pixmap (none made, or black-and-white output). Where a
// glyph goes on the device is decided by KVPainter alone. The renderer implements it; geometry is
// in scene units at the given staff scale, glyph ids run 0 to 192. Called on the GUI thread only.
class KVGlyphSource
{
public:
    virtual ~KVGlyphSource() = default;

    // The glyph's logical box, relative to the top-left corner of its ink.
    virtual const QRectF& glyphBox(float scale, unsigned id) = 0;
    // Anchor points relative to the top-left corner of the glyph box; (0, 0) when absent.
    virtual const QPointF& glyphLeftAnchor(float scale, unsigned id) = 0;
    virtual const QPointF& glyphRightAnchor(float scale, unsigned id) = 0;
    virtual const QPointF& glyphTopLeftAnchor(float scale, unsigned id) = 0;
    virtual const QPointF& glyphTopRightAnchor(float scale, unsigned id) = 0;
    // The glyph rendered at the current zoom; null when none was made and while glyphs are drawn
    // as vectors.
    virtual const QPixmap* glyphPixmap(float scale, int id, bool grayed) = 0;
    // Draws the glyph without the painter's pixmap, with the top-left corner of its ink at the
    // DEVICE point given (already placed and snapped by KVPainter): the font's outline when glyphs
    // are drawn as vectors, otherwise whatever stands in for the missing pixmap. An invalid id
    // draws nothing.
    virtual void drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                                 const QPointF& device) = 0;
};
