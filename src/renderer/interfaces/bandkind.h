#pragma once

#include <QString>

// The annotation lanes above and below a staff. The number orders the bands: rows are filled in
// ascending kind order and a group's rows stand in descending order of their lowest kind, so
// the numbering is part of the layout. 57 to 61 have no renderer and are never registered.
enum BandKind : int
{
    SlideBand = 0,
    FingeringRight1Band = 1, // to 10
    HopoString0Band = 11,    // to 18, string index kind - 11
    PickStrokeBand = 19,
    PalmMuteBand = 20,
    LetRingBand = 21,
    AutoLetRingBand = 22,
    FadeInBand = 23,
    VibratoBand = 24,
    WideVibratoBand = 25,
    RightHandVibratoBand = 26,
    RightHandWideVibratoBand = 27,
    Ottava8vaBand = 28,
    Ottava8vbBand = 29,
    Ottava15maBand = 30,
    Ottava15mbBand = 31,
    TrillBand = 32,
    TapSlapPopBand = 33,
    RasgueadoBand = 34,
    ArtificialHarmonicBand = 35,
    BarreBand = 36,
    CapoBand = 37,
    WahWahBand = 38,
    OrnamentBand = 39,
    WholeWhammyBarBand = 40,
    ChordDiagramBand = 41,
    ChordNameBand = 42,
    AlternateEndingsBand = 43,
    DirectionBand = 44,
    VariationBand = 45,
    PickupBand = 46,
    FermataBand = 47,
    FreeTimeBand = 48,
    MarkerBand = 49,
    LyricsLine4Band = 50, // to LyricsLine0Band = 54
    LyricsLine0Band = 54,
    TempoAutomationBand = 55,
    VolumeAutomationBand = 56,
    AutomationFxBand = 57, // 57 to 61: no renderer
    AutomationPlayingStyleBand = 61,
    TimerBand = 62,
    FreeTextBand = 63,
    FingeringLeft1Band = 64, // to 73
    DynamicsBand = 74,
    CrescendoBand = 75,
    TripletFeelBand = 76,
    BankChangeBand = 77,
    BandKindCount = 78,
};

// Where a band stands relative to its staff. Group 1 is never registered nor drawn.
enum BandGroup : int
{
    BandsAbove = 0,
    BandsBelow = 2,
};

// The debug name of a kind 0 to 76; "<UNKNOW BAND TYPE>" for any other value (77 included).
QString bandKindName(int kind);

// True for the kinds that have a renderer (0 to 77 without 57 to 61).
bool isDrawnBandKind(int kind);

// Lyrics lines and free texts always get a row of their own.
bool bandKindTakesOwnRow(int kind);

// The data word of a text element: bits 0-15 a band text index, bits 16-23 a text font role
// plus one (0: the renderer's own role), bit 31 a frame around the text.
namespace BandTextWord {
constexpr int FramedBit = int(0x80000000u);
constexpr int make(int textIndex, int roleOrMinusOne = -1, bool framed = false)
{
    return (textIndex & 0xffff) | (((roleOrMinusOne + 1) & 0xff) << 16) | (framed ? FramedBit : 0);
}
constexpr int textIndex(int word)
{
    return word & 0xffff;
}
// The role of the word, or -1 when it keeps the renderer's own.
constexpr int role(int word)
{
    return ((word >> 16) & 0xff) - 1;
}
constexpr bool framed(int word)
{
    return (word & FramedBit) != 0;
}
} // namespace BandTextWord

// The data word of a fingering lane: a finger's glyph, or two fingers' glyphs joined as a
// substitution (the second takes over the held note) or an alternative (the second in
// parentheses). A word without a joint is the glyph id itself.
namespace FingeringWord {
enum Joint : int
{
    Single = 0,
    Substitution = 1,
    Alternate = 2,
};
constexpr int make(int glyph, int secondGlyph = 0, int joint = Single)
{
    return (glyph & 0x3ff) | ((secondGlyph & 0x3ff) << 10) | ((joint & 0x3) << 20);
}
constexpr int glyph(int word)
{
    return word & 0x3ff;
}
constexpr int secondGlyph(int word)
{
    return (word >> 10) & 0x3ff;
}
constexpr int joint(int word)
{
    return (word >> 20) & 0x3;
}
} // namespace FingeringWord

// Glyph elements placed between their beat and the next one carry this in their top bits.
constexpr int BandBetweenBeatsMode = 0x10000000;

// The data word of an accented dynamic ("sfz", "fp" ...) in the dynamics band: its
// kv::Beat::DynamicMark under a bit that no glyph id reaches.
namespace DynamicMarkElement {
constexpr int MarkBit = 0x01000000;
constexpr int make(int mark)
{
    return MarkBit | (mark & 0xff);
}
constexpr bool isMark(int word)
{
    return (word & MarkBit) != 0;
}
constexpr int mark(int word)
{
    return word & 0xff;
}
// A dynamic written as the score's own letters (an interned band text).
constexpr int TextBit = 0x02000000;
constexpr int makeText(int textIndex)
{
    return TextBit | (textIndex & 0xffff);
}
constexpr bool isText(int word)
{
    return (word & TextBit) != 0;
}
constexpr int textIndex(int word)
{
    return word & 0xffff;
}
} // namespace DynamicMarkElement

// The data word of a bar's fermata lane: which signs it draws (0 those written above, 1 every
// sign mirrored below for two voices, 2 those written below), and whether the staff's bar holds
// a bar rest, over which a sign at the bar's start stands centred.
namespace FermataElement {
constexpr int OverBarRest = 0x10;
constexpr int make(int signs, bool overBarRest)
{
    return (signs & 0xf) | (overBarRest ? OverBarRest : 0);
}
constexpr int signs(int word)
{
    return word & 0xf;
}
constexpr bool overBarRest(int word)
{
    return (word & OverBarRest) != 0;
}
} // namespace FermataElement
