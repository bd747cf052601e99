#pragma once

#include <QSize>

class KVRendererStylesheet;

// The view values that the glyph cache and the text fonts read while they build glyphs and
// fonts. KVRendererImpl provides them from its members; tests provide fixed values. Reading
// them never clears a cache: whoever changes one of them clears the caches itself.
// GUI thread only.
class KVRenderContext
{
public:
    virtual ~KVRenderContext() = default;

    // Device pixels per scene unit.
    virtual float zoom() const = 0;
    // Output resolution in dots per inch, horizontal and vertical.
    virtual QSize dpi() const = 0;
    // The staff space in scene units.
    virtual int spaceSize() const = 0;
    virtual float graceNoteScaleFactor() const = 0;
    // Opacity of the glyphs of voices that are not the active one.
    virtual float grayedOpacity() const = 0;
    // Global factor of every text font size.
    virtual float fontSizeAdjustment() const = 0;
    // Glyph pixmaps show their boxes and anchors.
    virtual bool isDebugging() const = 0;
    virtual bool isPrinting() const = 0;
    // The style the text fonts read their families, sizes and styles from; may be null.
    virtual const KVRendererStylesheet* stylesheet() const = 0;
};
