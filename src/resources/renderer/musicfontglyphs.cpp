/*
 * Translates glyph ids into the SVG elements that draw them. A constant table, indexed by id,
 * gives the element name, the kind and the base id, and the lookups check the id before they read
 * it. Because a document may spell an element's id differently from the table, resolveElement then
 * tries several spellings against the loaded document.
 */
#include "resources/renderer/musicfontglyphs.h"

#include <QSvgRenderer>

#include <array>

namespace {

// A row's position in the table is its glyph id, so inserting or moving a row renumbers the ones
// after it.
struct Entry
{
    // Empty for mirrored glyphs, which have no element of their own and are reached through base.
    const char* element;
    // Tells apart rows that share an element: "sharp" is plain at id 5 and grace at id 42.
    MusicFontGlyphs::Kind kind;
    // The row's own id, except in mirrored rows, where it is the id of the glyph to mirror: row 41
    // has base 40.
    int base;
};

constexpr auto P = MusicFontGlyphs::Kind::Plain;
constexpr auto G = MusicFontGlyphs::Kind::Grace;
constexpr auto M = MusicFontGlyphs::Kind::Mirrored;

// clang-format off
constexpr std::array<Entry, MusicFontGlyphs::count> table{{
    {"CClef", P, 0}, {"FClef", P, 1}, {"GClef", P, 2}, {"tabClef", P, 3}, {"neutral", P, 4},
    {"sharp", P, 5}, {"doubleSharp", P, 6}, {"flat", P, 7}, {"doubleFlat", P, 8}, {"natural", P, 9},
    {"DeadNote", P, 10}, {"harmonic", P, 11}, {"emptyHarmonic", P, 12}, {"cross", P, 13},
    {"strongCross", P, 14}, {"chinaCross", P, 15}, {"halfCross", P, 16}, {"circleCross", P, 17},
    {"edgeCross", P, 18}, {"whiteDiamond", P, 19}, {"whiteTriangle", P, 20}, {"blackTriangle", P, 21},
    {"quarterHit", P, 22}, {"halfHit", P, 23}, {"wholeHit", P, 24}, {"quarterReturn", P, 25},
    {"halfReturn", P, 26}, {"wholeReturn", P, 27}, {"quarterMute", P, 28}, {"halfMute", P, 29},
    {"wholeMute", P, 30}, {"whole", P, 31}, {"half", P, 32}, {"quarter", P, 33},
    {"invalidWhole", P, 34}, {"invalidHalf", P, 35}, {"invalidQuarter", P, 36},
    {"quarter", G, 37}, {"half", G, 38}, {"whole", G, 39}, {"flag", G, 40}, {"", M, 40},
    {"sharp", G, 42}, {"doubleSharp", G, 43}, {"flat", G, 44}, {"doubleFlat", G, 45}, {"natural", G, 46},
    {"wholeRest", P, 47}, {"halfRest", P, 48}, {"quarterRest", P, 49}, {"eighthRest", P, 50},
    {"16thRest", P, 51}, {"32thRest", P, 52}, {"64thRest", P, 53}, {"flag", P, 54}, {"", M, 54},
    {"cross", G, 56}, {"strongCross", G, 57}, {"chinaCross", G, 58}, {"halfCross", G, 59},
    {"circleCross", G, 60}, {"edgeCross", G, 61}, {"whiteDiamond", G, 62}, {"whiteTriangle", G, 63},
    {"blackTriangle", G, 64}, {"quarterHit", G, 65}, {"halfHit", G, 66}, {"wholeHit", G, 67},
    {"quarterReturn", G, 68}, {"halfReturn", G, 69}, {"wholeReturn", G, 70}, {"quarterMute", G, 71},
    {"halfMute", G, 72}, {"wholeMute", G, 73},
    {"augmentationDot", P, 74}, {"digit_0", P, 75}, {"digit_1", P, 76}, {"digit_2", P, 77},
    {"digit_3", P, 78}, {"digit_4", P, 79}, {"digit_5", P, 80}, {"digit_6", P, 81}, {"digit_7", P, 82},
    {"digit_8", P, 83}, {"digit_9", P, 84}, {"timeSignatureC", P, 85}, {"timeSignatureCBarre", P, 86},
    {"PM", P, 87}, {"LetRing", P, 88}, {"letRingThroughout", P, 89}, {"8va", P, 90}, {"8vb", P, 91},
    {"15ma", P, 92}, {"15mb", P, 93}, {"accel", P, 94}, {"rall", P, 95},
    {"Coda", P, 96}, {"Segno", P, 97}, {"Fine", P, 98}, {"DaCapo", P, 99}, {"DCalCoda", P, 100},
    {"DCalDoubleCoda", P, 101}, {"DCalFine", P, 102}, {"DaSegno", P, 103}, {"DaSegnoSegno", P, 104},
    {"DSalCoda", P, 105}, {"DSalDoubleCoda", P, 106}, {"DSSalCoda", P, 107}, {"DSSalDoubleCoda", P, 108},
    {"DSalFine", P, 109}, {"DSSalFine", P, 110}, {"DaCoda", P, 111}, {"DaDoubleCoda", P, 112},
    {"tremoloPicking", P, 113}, {"tremoloPickingDouble", P, 114}, {"tremoloPickingQuad", P, 115},
    {"trill", P, 116}, {"missing", P, 117}, {"ForceBreakLine", P, 118}, {"PreventBreakLine", P, 119},
    {"OpenParenthesis", P, 120}, {"CloseParenthesis", P, 121}, {"OpenParenthesisGhost", P, 122},
    {"CloseParenthesisGhost", P, 123},
    {"ppp", P, 124}, {"pp", P, 125}, {"p", P, 126}, {"mp", P, 127}, {"mf", P, 128}, {"f", P, 129},
    {"ff", P, 130}, {"fff", P, 131}, {"simileMark", P, 132}, {"simileMarkDouble", P, 133},
    {"invalidSimileMark", P, 134}, {"invalidSimileMarkDouble", P, 135},
    {"OpenParenthesisFreeTime", P, 136}, {"CloseParenthesisFreeTime", P, 137}, {"Freetime", P, 138},
    {"FermataShort", P, 139}, {"FermataMedium", P, 140}, {"FermataLong", P, 141},
    {"", M, 139}, {"", M, 140}, {"", M, 141},
    {"Grupetto", P, 145}, {"GrupettoInverted", P, 146}, {"Mordent", P, 147}, {"MordentUpper", P, 148},
    {"arpeggio", P, 149}, {"slashHead", P, 150}, {"slashWholeHead", P, 151}, {"SlashDeadNote", P, 152},
    {"pickStrokeUp", P, 153}, {"pickStrokeDown", P, 154},
    {"Fingering_p", P, 155}, {"Fingering_i", P, 156}, {"Fingering_m", P, 157}, {"Fingering_a", P, 158},
    {"Fingering_c", P, 159}, {"Fingering_t", P, 160}, {"Fingering_x", P, 161}, {"Fingering_e", P, 162},
    {"Fingering_o", P, 163}, {"Fingering_1", P, 164}, {"Fingering_2", P, 165}, {"Fingering_3", P, 166},
    {"Fingering_4", P, 167}, {"Fingering_5", P, 168}, {"Fingering_0", P, 169},
    {"staccato", P, 170}, {"staccatissimo", P, 171}, {"tenuto", P, 172}, {"strongAccent", P, 173},
    {"accentuated", P, 174}, {"glissando", P, 175}, {"portamento", P, 176}, {"degree", P, 177},
    {"oSlash", P, 178}, {"triangle", P, 179}, {"rasgueado", P, 180}, {"slide", P, 181},
    {"systemSeparator", P, 182}, {"BarMute", P, 183},
    {"tripletFeel8th", P, 184}, {"tripletFeel16th", P, 185}, {"tripletDotted8th", P, 186},
    {"tripletDotted16th", P, 187}, {"tripletScottish8th", P, 188}, {"tripletScottish16th", P, 189},
    {"noTriplet", P, 190}, {"blackSquare", P, 191}, {"whiteSquare", P, 192},
}};
// clang-format on

} // namespace

// The lookups below depend on this test, because the table's index operator does no range check
// and a negative id would turn into a huge index.
bool MusicFontGlyphs::isValid(int id)
{
    return id >= 0 && id < count;
}

// An unknown id also answers Plain, so the kind alone does not show that an id exists.
MusicFontGlyphs::Kind MusicFontGlyphs::kind(int id)
{
    return isValid(id) ? table[size_t(id)].kind : Kind::Plain;
}

// An empty name has two causes: an id outside the table, or a mirrored glyph, whose name has to be
// asked for with its base id.
QString MusicFontGlyphs::elementName(int id)
{
    return isValid(id) ? QString::fromLatin1(table[size_t(id)].element) : QString();
}

// Gives -1 for an unknown id, which no row uses as its base.
int MusicFontGlyphs::baseId(int id)
{
    return isValid(id) ? table[size_t(id)].base : -1;
}

// An XML id may not begin with a digit, so the first one is written as its hexadecimal character
// code: '1' is 0x31, and "16thRest" becomes "_x31_6thRest". Other names come back unchanged.
QString MusicFontGlyphs::escapedElementId(const QString& name)
{
    if (name.isEmpty() || !name.front().isDigit())
        return name;
    return QStringLiteral("_x3") + name.front() + QLatin1Char('_') + name.mid(1);
}

// The exact name wins, then the escaped form, then the numbered ones. When nothing matches, the
// name comes back as it was, so a caller cannot tell from the result that the element is absent.
QString MusicFontGlyphs::resolveElement(const QSvgRenderer& document, const QString& name)
{
    // The empty test also protects the later call to front(), which needs at least one character.
    if (name.isEmpty() || document.elementExists(name))
        return name;
    if (name.front().isDigit()) {
        const QString escaped = escapedElementId(name);
        if (document.elementExists(escaped))
            return escaped;
    }
    // Tries "flag_1_" up to "flag_9_" for "flag" and takes the lowest number present.
    for (int i = 1; i <= 9; ++i) {
        const QString numbered = name + QLatin1Char('_') + QString::number(i) + QLatin1Char('_');
        if (document.elementExists(numbered))
            return numbered;
    }
    return name;
}
