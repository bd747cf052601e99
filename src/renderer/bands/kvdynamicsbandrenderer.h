#pragma once

#include "renderer/bands/kvfontelementbandrenderer.h"

#include <QFont>

#include <utility>

// Dynamics under the staff: a level (ppp .. fff) is its music-font glyph, a level beyond them
// (pppp, ffffff ...) the single-letter glyph written several times; an accented dynamic
// ("sfz", "fp" ...) and a dynamic in the score's own letters are written out in bold italic
// letters of the glyphs' height, since the music font has no glyph for them. The data of such
// an element is DynamicMarkElement::make(mark) with a Beat::DynamicMark, or
// DynamicMarkElement::makeText(band text index).
class KVDynamicsBandRenderer : public KVFontElementBandRenderer
{
public:
    explicit KVDynamicsBandRenderer(SystemContext* system);

    void renderBeatElement(BandElement element) override;
    int elementInkTop(int data) override;
    int elementInkBottom(int data) override;
    // Left and right of an element's ink (its box for a glyph) relative to its beat's x.
    std::pair<int, int> elementSpan(int data) override;
    // How far under the top of the row the middle of the letters' x-height stands: where a
    // hairpin beside the dynamics points.
    double letterMiddle();

    // The letters' font at zoom 1 for a family: its pixel size makes a "p" as tall as the
    // music font's p glyph of inkHeight.
    static QFont letterFont(const QString& family, double inkHeight);

private:
    // Where the ink of an element begins and ends under the top of its row.
    std::pair<int, int> elementInk(int data);

    // The written letters of an accented dynamic or of a dynamic in the score's own letters.
    QString elementLetters(int data) const;
    // The step from one letter of a repeated-letter level to the next, and the whole width.
    double letterStep(int letter);
    double repeatedWidth(int letter, int count);
    // The base line of an accented dynamic's letters under the top of its row.
    double markBaseLine();
    // The letters' font at zoom 1.
    QFont markFont();
};
