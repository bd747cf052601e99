#pragma once

#include "events/rational.h"
#include "renderer/interfaces/kvglyphsource.h"
#include "renderer/interfaces/kvrendercontext.h"
#include "renderer/interfaces/textfontrole.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class DynamicsInForce;
class KVPainter;
class NearestNoteBeats;
class QBrush;
class QFont;
class QPixmap;

// What staves, bands and systems ask of the renderer core: the view values (KVRenderContext),
// the music-font glyphs (KVGlyphSource), text measured and drawn in the view's fonts, and the
// few view-wide states their drawing reads. KVRendererImpl implements it; tests hand a fake.
// Geometry is in scene units; scale is the staff scale (1 for notation, 1.5 for tablature).
// GUI thread only.
class RenderContext : public KVRenderContext, public KVGlyphSource
{
public:
    ~RenderContext() override = default;

    // Glyphs. The ink rectangle is relative to the glyph's origin.
    virtual const QRectF& glyphInkRect(float scale, unsigned id) = 0;
    // Vector mode draws glyphs as outlines instead of cached pixmaps; clear empties the caches.
    virtual bool isVectorMode() const = 0;
    virtual void setVectorMode(bool on, bool clear) = 0;

    // Text in the view's fonts. font is sized for drawing at the current zoom, layoutFont for
    // measuring at zoom 1, so that layout does not depend on the zoom.
    virtual QFont& font(TextFontRole role, float scale) = 0;
    virtual QFont& layoutFont(TextFontRole role, float scale) = 0;
    virtual QRectF textRect(TextFontRole role, float scale, const QString& text) = 0;
    virtual QRectF numberRect(TextFontRole role, float scale, int number) = 0;
    // Selects a font on the painter; drawText draws in the painter's current font at a base-line
    // origin.
    virtual void applyFont(TextFontRole role, KVPainter* painter, float scale) = 0;
    virtual void drawText(KVPainter* painter, const QPointF& point, const QString& text) = 0;
    // Fills the crescent of a tie or slur in the pen's colour.
    virtual void drawCurve(KVPainter* painter, const QPointF& start, const QPointF& end,
                           const QPointF& control1, const QPointF& control2, int weight) = 0;
    // Chord names in the chord-name style.
    virtual QRectF chordNameRect(const QFont& chordFont, const QFont& smallChordFont,
                                 const QString& name) = 0;
    // The box of a chord name at zoom 1, for layout: the same at every zoom.
    virtual QRectF chordNameLayoutRect(const QString& name)
    {
        return chordNameRect(font(Chord, 1.0f), font(Chord, 0.9f), name);
    }
    virtual void drawChordName(KVPainter* painter, const QFont& chordFont,
                               const QFont& smallChordFont, const QPointF& position,
                               const QString& name) = 0;

    // View-wide state.
    virtual QSize millimetersToPixels(double width, double height) const = 0;
    // Solid white while printing, else the paper colour.
    virtual const QBrush& pageBrush() const = 0;
    // The edit-mode handle drawn on a bar's resize handle.
    virtual const QPixmap& pullPixmap() const = 0;
    // The staff line the edit cursor stands on.
    virtual int cursorLine() const = 0;
    // The voice being edited; -1 when every voice is.
    virtual int activeVoiceIndex() const = 0;
    virtual bool drawArpeggioArrow() const = 0;
    virtual bool hideEditingMarks() const = 0;
    // The view has the keyboard focus (the cursor is drawn in its colour only then).
    virtual bool hasFocus() const = 0;
    virtual int barCount() const = 0;
    // x relative to the viewport of a position in a bar of a staff entry.
    virtual int xAtPosition(int staffEntry, int bar, const utils::rational& offset) = 0;
    // The dynamic in force at each bar start of each staff.
    virtual DynamicsInForce& dynamicsInForce() = 0;
    // The nearest beats with notes around each bar of each staff.
    virtual NearestNoteBeats& nearestNoteBeats() = 0;
};
