#pragma once

#include "renderer/bands/kvfontelementbandrenderer.h"

#include <QFont>

// Dynamics under the staff: a level (ppp .. fff) is its music-font glyph; an accented dynamic
// ("sfz", "fp" ...) is written out in bold italic letters of the glyphs' height, since the
// music font has no glyph for it. The data of such an element is
// DynamicMarkElement::make(mark) with a Beat::DynamicMark.
class KVDynamicsBandRenderer : public KVFontElementBandRenderer
{
public:
    explicit KVDynamicsBandRenderer(SystemContext* system);

    void renderBeatElement(BandElement element) override;
    int elementInkTop(int data) override;

    // The letters' font at zoom 1 for a family: its pixel size makes a "p" as tall as the
    // music font's p glyph of inkHeight.
    static QFont letterFont(const QString& family, double inkHeight);

private:
    // The base line of an accented dynamic's letters under the top of its row.
    double markBaseLine();
    // The letters' font at zoom 1.
    QFont markFont();
};
