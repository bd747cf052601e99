#pragma once

#include <QChar>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class KVGlyphSource;
class KVPainter;

// One typeset piece of a chord name: a character of the chord font or a music-font symbol set
// smaller and raised.
struct ChordNameRun
{
    // Extent relative to the run's drawing origin, in scene units.
    QRectF box;
    // Displacement from the pen position; y grows downwards.
    QPointF offset;
    bool isText = true;
    QChar character;
    // Size factor and id of a glyph run.
    float scale = 1.0f;
    int glyph = -1;

    bool operator==(const ChordNameRun&) const = default;
};

// Typesets chord names given in their compact text form ("Cm7/5-", "F#5+", "C7M"): the root,
// then pieces written as symbols (style 1), words (style 2) or kept compact (any other style).
// A name that begins with an apostrophe is drawn as literal text. Sharps and flats ("#", "b",
// "-", "+" and their Unicode signs) are always the music font's glyphs, so that a name never
// mixes two forms of one sign. The renderer builds one per request with its glyphs, zoom,
// "Global/chordNameStyle" and whether its chord font is the jazz one; runs are rebuilt for every
// query. GUI thread only.
class KVChordNameTypesetter
{
public:
    enum Style
    {
        Compact = 0,
        Symbols = 1,
        Words = 2,
    };

    KVChordNameTypesetter(KVGlyphSource& glyphs, float zoom, int style, bool jazz);

    // The runs of a name in drawing order; none for an empty name.
    QList<ChordNameRun> layout(const QFont& chordFont, const QString& name) const;
    // The rectangle the name covers when drawn at the origin, as draw places its runs.
    QRectF rect(const QFont& chordFont, const QString& name) const;
    // Draws the name with the first run's base line origin at position. Glyphs grow with the
    // chord font's pixel size (layout size at 11 pixels).
    void draw(KVPainter* painter, const QFont& chordFont, const QPointF& position,
              const QString& name) const;

    // The word style's rewrite of what follows the root: a sign after a number moves in front
    // of it ("7/9-" gives "7/-9"), bracketed when nothing stands before it ("5+" gives "(+5)");
    // with the jazz font, whose letters are all capitals, the minor "m" becomes its minus sign
    // (U+2013), so that "Gm" does not read as "GM".
    static QString rewriteForWords(const QString& rest, bool jazz, bool accidentalAfterRoot);

private:
    ChordNameRun characterRun(const QFont& font, QChar character) const;
    ChordNameRun glyphRun(int glyph) const;
    // The size factor of glyph runs drawn with a chord font (layout size at 11 pixels).
    double glyphSize(const QFont& chordFont) const;

    KVGlyphSource& m_glyphs;
    float m_zoom;
    int m_style;
    bool m_jazz;
};
