/*
 * Holds the built-in style keys as compile-time tables and answers questions about them: the
 * default value, the type and the range in which a number can be drawn. The font table and the row
 * table are turned once into a single list of KVStyleDefault, with rangeOf attaching a range to
 * the numeric keys that have one. find puts a hash index over that list, and the drawableValue
 * overloads and isPageTemplate go through find, so a key outside the catalogue passes through them
 * unchanged or is no template. The list and its index are built on first use and not changed
 * afterwards.
 */
#include "renderer/interfaces/kvstylecatalogue.h"

#include <QColor>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// One row expands to four catalogue entries in buildDefaults, so a new role raises FontRoleCount
// by 1 and KeyCount by 4.
struct FontRole
{
    // Becomes the middle part of the four keys, so renaming a role renames its keys and existing
    // style files no longer reach them. It is read as Latin-1, unlike the family name, which is
    // read as UTF-8.
    const char* role;
    const char* name;
    float size;
    bool italic;
    bool bold;
};

// Text fonts by role: family, size, italic, bold. Each role gives the four keys
// Global/Font/<role>/name, /size, /italic and /bold. Copyright2 is kept for style files; nothing
// draws with it.
constexpr FontRole kFontRoles[] = {
    {"Title", "Times New Roman", 48.0f, false, false},
    {"Subtitle", "Times New Roman", 24.0f, false, false},
    {"Artist", "Times New Roman", 14.0f, false, false},
    {"Album", "Times New Roman", 14.0f, false, false},
    {"Words", "Times New Roman", 14.0f, false, false},
    {"Music", "Times New Roman", 14.0f, false, false},
    {"WordsAndMusic", "Times New Roman", 14.0f, false, false},
    {"Tabber", "Times New Roman", 14.0f, false, false},
    {"Copyright", "Times New Roman", 14.0f, false, false},
    {"Copyright2", "Times New Roman", 14.0f, false, false},
    {"PageNumber", "Times New Roman", 14.0f, false, false},
    {"OddHeader", "Times New Roman", 14.0f, false, false},
    {"OddCopyright", "Times New Roman", 14.0f, false, false},
    {"OddFooter", "Times New Roman", 14.0f, false, false},
    {"EvenHeader", "Times New Roman", 14.0f, false, false},
    {"EvenCopyright", "Times New Roman", 14.0f, false, false},
    {"EvenFooter", "Times New Roman", 14.0f, false, false},
    {"Tiny", "Arial", 8.0f, false, false},
    {"Small", "Arial", 9.0f, false, false},
    {"Normal", "Arial", 10.0f, false, false},
    {"Big", "Arial", 11.0f, false, false},
    {"BigBold", "Arial", 12.0f, false, true},
    {"Huge", "Arial", 13.0f, false, false},
    {"Tuning", "Arial", 10.0f, false, false},
    {"Chord", "Arial", 10.0f, false, false},
    {"SmallFret", "Arial", 9.0f, false, false},
    {"Fret", "Arial", 10.0f, false, false},
    {"BarIndex", "Arial", 10.0f, false, false},
    {"Barre", "Arial", 10.0f, false, false},
    {"Capo", "Arial", 10.0f, false, false},
    {"Timer", "Arial", 10.0f, false, false},
    {"FreeText", "Arial", 10.0f, false, false},
    {"Tempo", "Arial", 10.0f, false, false},
    {"Section", "Arial", 10.0f, false, true},
    {"Lyric", "Arial", 10.0f, false, false},
    {"HorizontalTrackName", "Arial", 11.0f, false, false},
    {"VerticalTrackName", "Arial", 11.0f, false, false},
};

// A default of one of several types, made of plain members so that the whole table can be
// constexpr. The builder functions below fill it by position, so the order of the members must not
// change without changing them as well.
struct Row
{
    const char* key;
    // Tells rowValue which one of the following members holds the default; the others keep their
    // neutral initial values.
    StyleValueType type;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    const char* s = nullptr;
    std::array<int, 4> rgba = {};
};

// One row per key: B bool, I int, F float, S string, C colour (red, green, blue, alpha).
constexpr Row B(const char* key, bool v)
{
    return {key, StyleBool, v};
}
// The members in front of the used one must be spelled out. For example,
// I("Global/spaceSizePixel", 6) gives {key, StyleInt, false, 6}, and leaving out the false would
// put the 6 into b.
constexpr Row I(const char* key, int v)
{
    return {key, StyleInt, false, v};
}
constexpr Row F(const char* key, float v)
{
    return {key, StyleFloat, false, 0, v};
}
constexpr Row S(const char* key, const char* v)
{
    return {key, StyleString, false, 0, 0.0f, v};
}
constexpr Row C(const char* key, int r, int g, int b, int a)
{
    return {key, StyleColor, false, 0, 0.0f, nullptr, {r, g, b, a}};
}

// The order of the rows is the order in which a default-built stylesheet lists them, after the
// font keys. A new row needs a matching KeyCount, and a numeric one also needs an entry in kRanges
// if it must be limited and rangeOf does not cover it by its group. Nothing here clamps a default,
// so it has to lie within its own range.
constexpr Row kRows[] = {
    // Global keys: spacing, colours, chord and tuning blocks, timings.
    S("Global/SVGFont", ":/renderer/resources/notes.svg"),
    B("Global/debugger", false),
    B("Global/hideGlobalTempo", false),
    I("Global/spaceSizePixel", 6),
    // The spacing defaults (this stretch, "System/insertSize" and the margins before the first
    // note) are tighter than the classic values (1.3, 2, 1.5 and 3), which spread a score over
    // more pages than a standard engraving of it: these set it about as densely, as the page
    // density tests check (tests/renderer/pagedensity_test.cpp).
    F("Global/stretchFactor", 0.8f),
    F("Global/rhythmPower", 0.5f),
    I("Global/chordMode", 0),
    B("Global/showClefAtEachSystemStart", true),
    I("Global/chordNameStyle", 2),
    B("Global/forceBarCountBySystem", false),
    I("Global/barCountBySystem", 4),
    C("Global/backgroundColor", 97, 99, 98, 255),
    C("Global/shadowColorBegin", 255, 0, 0, 255),
    C("Global/shadowColorEnd", 90, 90, 90, 10),
    I("Global/mouseClickMaxTime", 200),
    I("Global/textTransitionTime", 500),
    I("Global/widgetTransitionTime", 500),
    I("Global/widgetWaitTime", 750),
    F("Global/alphaSuggested", 0.5f),
    F("Global/ChordMarginMillimeter", 25.0f),
    F("Global/ChordSizeMillimeter", 13.0f),
    F("Global/ChordSpacingMillimeter", 3.0f),
    B("Global/DrawChords", true),
    I("Global/TuningMode", 2),
    F("Global/TuningSpaceInFrontOfStaff", 2.0f),
    I("Global/TuningColumnCount", 2),
    F("Global/TuningSpacingMillimeter", 30.0f),
    F("Global/TuningMarginMillimeter", 10.0f),
    F("Global/GrayedOpacity", 0.2f),
    // -1: the first system is indented as far as the track names it writes need
    // (KVScoreSystem::firstSystemNamesIndent); 0 or more: that many millimetres.
    I("Global/firstSystemMarginMillimeter", -1),
    F("Global/graceNoteScaleFactor", 0.65f),
    B("Global/drawArpeggioArrow", true),
    B("Global/allowMultirests", true),
    I("Global/cursorInsertSize", 2),
    C("Global/cursorMultipleSelectionBorderColor", 169, 179, 141,
      255), // kept for style files; nothing draws with it
    C("Global/cursorMultipleSelectionInnerColor", 116, 117, 112,
      50), // kept for style files; nothing draws with it
    F("Global/fontSizeAdjustment", 0.16f),
    I("Global/renderingStyleMode", 0),
    // Room in pixels a system keeps free beyond its bars' natural widths: 0 fills it with every
    // bar that fits.
    I("Global/placementMargin", 0),
    I("Global/miniBrowserPosition", 0),
    B("Global/translateTunings", false),
    B("Global/useSystemSignSeparator", false),

    // Header and footer of the first page: texts (templates with %NAME% placeholders), draw
    // flags and alignments (0 left, 1 centred, 2 right).
    S("Header/Title", "%TITLE%"),
    S("Header/Subtitle", "%SUBTITLE%"),
    S("Header/Artist", "%ARTIST%"),
    S("Header/Album", "%ALBUM%"),
    S("Header/Words", "Words by %WORDS%"),
    S("Header/Music", "Music by %MUSIC%"),
    S("Header/WordsAndMusic", "Words & Music by %MUSIC%"),
    S("Header/Tabber", "Tabbed by %TABBER%"),
    S("Footer/Copyright", "Copyright %COPYRIGHT%"),
    S("Footer/Copyright2", "All Rights Reserved - International Copyright Secured"),
    S("Footer/PageNumber", "%PAGE%/%PAGES%"),
    B("Header/drawTitle", true),
    B("Header/drawSubtitle", true),
    B("Header/drawArtist", true),
    B("Header/drawAlbum", true),
    B("Header/drawWords", true),
    B("Header/drawMusic", true),
    B("Header/drawWordsAndMusic", true),
    B("Header/drawTabber", false),
    B("Footer/drawCopyright", true),
    B("Footer/drawCopyright2", false),
    B("Footer/drawPageNumber", true),
    I("Header/TitleAlignment", 1),
    I("Header/SubtitleAlignment", 1),
    I("Header/ArtistAlignment", 1),
    I("Header/AlbumAlignment", 1),
    I("Header/WordsAlignment", 0),
    I("Header/MusicAlignment", 2),
    I("Header/WordsAndMusicAlignment", 2),
    I("Header/TabberAlignment", 2),
    I("Footer/CopyrightAlignment", 1),
    I("Footer/PageNumberAlignment", 2),

    // Running header, copyright and footer of the later pages: the Odd keys, or the Even keys on
    // even pages when Even/enable is set.
    B("Odd/drawOddHeader", false),
    B("Odd/drawOddCopyright", true),
    B("Odd/drawOddCopyright2", false),
    B("Odd/drawOddFooter", true),
    S("Odd/OddHeader", "%TITLE% by %ARTIST%"),
    S("Odd/OddCopyright", "Copyright %COPYRIGHT%"),
    S("Odd/OddCopyright2", "All Rights Reserved - International Copyright Secured"),
    S("Odd/OddFooter", "%PAGE%/%PAGES%"),
    I("Odd/OddHeaderAlignment", 0),
    I("Odd/OddCopyrightAlignment", 1),
    I("Odd/OddFooterAlignment", 2),
    B("Even/enable", false),
    B("Even/drawEvenHeader", false),
    B("Even/drawEvenCopyright", true),
    B("Even/drawEvenCopyright2", false),
    B("Even/drawEvenFooter", true),
    S("Even/EvenHeader", "%TITLE% by %ARTIST%"),
    S("Even/EvenCopyright", "Copyright %COPYRIGHT%"),
    S("Even/EvenCopyright2", "All Rights Reserved - International Copyright Secured"),
    S("Even/EvenFooter", "%PAGE%/%PAGES%"),
    I("Even/EvenHeaderAlignment", 0),
    I("Even/EvenCopyrightAlignment", 1),
    I("Even/EvenFooterAlignment", 2),

    // System layout.
    B("System/sameSizeForAllBars", false),
    I("System/insertSize", 1),
    I("System/insertSizeSameTrack", 1),
    F("System/bracketWidth", 0.5f),
    F("System/bracketCurveWidth", 2.2f),
    F("System/bracketCurveHeight", 0.8f),
    I("System/bracketExtendMode", 1),
    B("System/bracketBetweenNSAndTab", true), // kept for style files; nothing draws with it
    B("System/codaSplit", true),
    F("System/codaSplitWidth", 2.0f),
    B("System/showTrackNameSingle", true),
    B("System/showTrackNameMulti", true),
    I("System/trackNameModeSingle", 0),
    I("System/trackNameModeMulti", 2),
    B("System/horizontalTrackNameOnFirstSystem", true),
    B("System/horizontalTrackNameOnOtherSystems", true),
    B("System/shortTrackNameOnFirstSystem", false),
    B("System/shortTrackNameOnOtherSystems", true),
    F("System/bendMinimalWidth", 0.1f),
    B("System/strictOrDirectedIsSystemWide", false),
    F("System/marginMinimalBeforeFirstNote", 1.0f),
    F("System/marginBeforeFirstNote", 1.5f),
    F("System/marginAfterLastNote", 0.0f),
    B("System/drawChordInScore", true),
    F("System/inScoreChordSize", 7.0f),
    I("System/barIndexDrawType", 0),
    B("System/hideLyrics", false),
    B("System/drawLyricsUpside", false),

    // Staves.
    F("Staff/repeatWidth", 0.5f),
    F("Staff/repeatSpace", 0.5f),
    C("Staff/staffLinesColor", 180, 180, 180, 255),
    C("Staff/barLinesColor", 100, 100, 100, 255),
    B("Staff/showTupletDenominator", false),
    I("Staff/tupletMode", 0),
    B("Staff/hideMultipleTiedNotes", false),
    I("Staff/fingeringMode", 0),
    I("Staff/leftFingeringMode", 0),
    I("Staff/hopoMode", 0),
    B("Staff/drawSlOnSlides", false),
    B("Staff/drawTimeSignatureC", false),

    // Standard notation.
    B("StandardNotation/forceHorizontalBeamForDrums", true),
    B("StandardNotation/forceHorizontalBeam", false),
    F("StandardNotation/beamLineWidth", 0.4f),
    F("StandardNotation/stemLineWidth", 1.0f),
    F("StandardNotation/stemLineSizeMinimum", 1.0f),
    F("StandardNotation/stemLineSizeMaximum", 3.5f),
    F("StandardNotation/stemLineSize", 3.5f),
    F("StandardNotation/stemMinYDeviation", 0.7f),
    F("StandardNotation/stemMaxYDeviation", 1.0f),
    F("StandardNotation/stemSecondariesSpace", 1.0f),
    F("StandardNotation/stemPartialSecondarySize", 0.7f),
    F("StandardNotation/flagsSpacing", 0.8f),
    F("StandardNotation/ledgerLineSize", 0.5f),
    F("StandardNotation/accidentalSpaceBefore", 0.3f),
    F("StandardNotation/accidentalSpaceAfter", 0.4f),
    F("StandardNotation/accidentalIntersSpacing", 0.02f),
    F("StandardNotation/tieMinHeight", 0.5f),
    F("StandardNotation/tieMaxHeight", 2.5f),
    F("StandardNotation/tieHeightExpansion", 0.25f),
    F("StandardNotation/tieWeight", 0.35f),
    F("StandardNotation/tieCurve", 0.25f),
    F("StandardNotation/tieOffsetX", 0.08f),
    F("StandardNotation/tieOffsetY", 0.25f),
    F("StandardNotation/augmentationDotRadius", 0.25f),
    B("StandardNotation/alignNotes", true),
    B("StandardNotation/drawBends", false),
    F("StandardNotation/bendHeight", 2.0f),
    I("StandardNotation/rightFingeringPositionSN", 1),
    I("StandardNotation/leftFingeringPositionSN", 1),
    B("StandardNotation/translatedTuningImpactNotation", false),
    B("StandardNotation/drawWholeRestOnEmptyBars", false),
    B("StandardNotation/hideUselessRests", false),
    B("StandardNotation/hideDynamics", false),

    // Tablature.
    F("TablatureNotation/maxBendExpansionFactor", 0.75f),
    F("TablatureNotation/unselectedVoiceOpacity",
      0.2f), // kept for style files; nothing draws with it
    B("TablatureNotation/forceRhythmicBand", false),
    B("TablatureNotation/extendRhythmicInTablature", true),
    B("TablatureNotation/showTiedNotesLikeGhostNotes", false),
    B("TablatureNotation/showCapoRelative", false),
    I("TablatureNotation/deadNoteLetter", 88),
    B("TablatureNotation/slashStemDown", false),
    B("TablatureNotation/circleAroundHalfAndWhole", false),
    B("TablatureNotation/noBarLineForSlashs", false),
    B("TablatureNotation/minimalInformationForHarmonic", false),
    B("TablatureNotation/colorizeFretNumberInTablature", false),
    I("TablatureNotation/rightFingeringPositionTAB", 0),
    I("TablatureNotation/leftFingeringPositionTAB", 1),
    B("TablatureNotation/drawSecondNoteTrill", true),
    I("TablatureNotation/tabRhythmPlacementVoice1", 1),
    I("TablatureNotation/tabRhythmPlacementVoice2", 0),
    I("TablatureNotation/tabRhythmPlacementVoice3", 2),
    I("TablatureNotation/tabRhythmPlacementVoice4", 2),
};

// Links a key to its inclusive limits. The key must match the one in kRows exactly, including
// case, since rangeOf compares the whole text.
struct RangeRow
{
    const char* key;
    // Both limits are doubles so that one table serves int and float keys: a double holds every
    // 32-bit int exactly.
    double min;
    double max;
};

// Drawable ranges of the numeric keys that size, space, scale or time the drawing. Lengths in
// millimetres stay within a page; counts, factors and times within what a page or a person can
// use. The float keys of the system, staff and notation groups are lengths in staff spaces and
// share StaffSpaceRange unless listed here.
constexpr RangeRow kRanges[] = {
    {"Global/spaceSizePixel", 1, 30},
    {"Global/stretchFactor", 0.05, 20},
    {"Global/rhythmPower", 0, 2},
    {"Global/barCountBySystem", 1, 100},
    {"Global/mouseClickMaxTime", 0, 60000},
    {"Global/textTransitionTime", 0, 60000},
    {"Global/widgetTransitionTime", 0, 60000},
    {"Global/widgetWaitTime", 0, 60000},
    {"Global/alphaSuggested", 0, 1},
    {"Global/ChordMarginMillimeter", 0, 300},
    {"Global/ChordSizeMillimeter", 1, 300},
    {"Global/ChordSpacingMillimeter", 0, 300},
    {"Global/TuningSpaceInFrontOfStaff", 0, 50},
    {"Global/TuningColumnCount", 1, 64},
    {"Global/TuningSpacingMillimeter", 0, 300},
    {"Global/TuningMarginMillimeter", 0, 300},
    {"Global/GrayedOpacity", 0, 1},
    {"Global/firstSystemMarginMillimeter", -1, 300},
    {"Global/graceNoteScaleFactor", 0.1, 2},
    {"Global/cursorInsertSize", 0, 100},
    {"Global/fontSizeAdjustment", 0.01, 2},
    {"Global/placementMargin", 0, 200},
    {"System/insertSize", 0, 100},
    {"System/insertSizeSameTrack", 0, 100},
    {"System/inScoreChordSize", 1, 200},
    {"TablatureNotation/maxBendExpansionFactor", 0, 10},
    {"TablatureNotation/unselectedVoiceOpacity", 0, 1},
};
// Text font sizes (in points at the default staff space; a text never shrinks below a pixel).
constexpr KVStyleRange FontSizeRange = {0, 200};
// The range reaches below zero, so a negative length or offset in these groups is kept, down to
// -50. A key that must stay positive needs its own row in kRanges, as System/inScoreChordSize has.
constexpr KVStyleRange StaffSpaceRange = {-50, 50};
// The trailing slash makes each entry match a complete group name and not just the beginning of a
// longer one.
constexpr const char* StaffSpaceGroups[] = {"System/", "Staff/", "StandardNotation/",
                                            "TablatureNotation/"};

// Finds the range of a key in two steps: its own row first, then the shared range of its group.
// System/bracketWidth has no row, but is a float under "System/" and gets -50 to 50.
// Global/chordMode has no row and is an int, so it gets no range and is never clamped.
std::optional<KVStyleRange> rangeOf(const char* key, StyleValueType type)
{
    // The explicit rows have to be searched first. Otherwise System/inScoreChordSize, a float in a
    // staff-space group, would get -50 to 50 instead of its own 1 to 200.
    for (const RangeRow& row : kRanges) {
        if (std::strcmp(row.key, key) == 0)
            return KVStyleRange{row.min, row.max};
    }
    // Ints in the notation groups are mostly modes and positions rather than lengths, so the
    // shared range is kept away from them; bools, strings and colours stop here too.
    if (type != StyleFloat)
        return std::nullopt;
    for (const char* group : StaffSpaceGroups) {
        if (std::strncmp(key, group, std::strlen(group)) == 0)
            return StaffSpaceRange;
    }
    return std::nullopt;
}

// Ties the table to the constant in the header, so that adding or removing a role without
// adjusting FontRoleCount fails to compile.
static_assert(std::size(kFontRoles) == KVStyleCatalogue::FontRoleCount);
// Four keys per role plus one per row: the 37 roles give 148 keys, and kRows supplies the rest.
// KeyCount must follow every added or removed row. The check counts entries only and does not
// notice a key that appears twice.
static_assert(std::size(kFontRoles) * 4 + std::size(kRows) == KVStyleCatalogue::KeyCount);

// Wraps the member selected by the row's type in a QVariant of that same type, which the
// stylesheet's constructor later unpacks by the same type code.
QVariant rowValue(const Row& row)
{
    switch (row.type) {
    case StyleBool:
        return row.b;
    case StyleInt:
        return row.i;
    case StyleFloat:
        return row.f;
    case StyleString:
        return QString::fromUtf8(row.s);
    case StyleColor:
        return QColor(row.rgba[0], row.rgba[1], row.rgba[2], row.rgba[3]);
    // Reached only for types that have no builder function above, such as points, sizes and
    // rectangles. A new kind of row needs a member in Row, a builder and a case here, or its
    // default would be an invalid QVariant.
    default:
        return {};
    }
}

// Flattens both tables into one list, fonts first. The role Title yields the first four entries,
// Global/Font/Title/name, size, italic and bold, and the rows of kRows follow in table order. Only
// the size of a font gets a range, given directly because rangeOf knows nothing of font keys.
QList<KVStyleDefault> buildDefaults()
{
    QList<KVStyleDefault> list;
    // KeyCount is the exact final length, as the static_assert above proves, so the list does not
    // grow while it is filled.
    list.reserve(KVStyleCatalogue::KeyCount);
    for (const FontRole& font : kFontRoles) {
        const QString role = QString::fromLatin1(font.role);
        list.append({KVStyleCatalogue::fontKey(role, QStringLiteral("name")), StyleString,
                     QString::fromUtf8(font.name), std::nullopt});
        list.append({KVStyleCatalogue::fontKey(role, QStringLiteral("size")), StyleFloat, font.size,
                     FontSizeRange});
        list.append({KVStyleCatalogue::fontKey(role, QStringLiteral("italic")), StyleBool,
                     font.italic, std::nullopt});
        list.append({KVStyleCatalogue::fontKey(role, QStringLiteral("bold")), StyleBool, font.bold,
                     std::nullopt});
    }
    for (const Row& row : kRows)
        list.append(
            {QString::fromLatin1(row.key), row.type, rowValue(row), rangeOf(row.key, row.type)});
    return list;
}

} // namespace

// The list is a function-local static, so it is built at the first call and does not depend on the
// initialisation order of other files' statics. It is const and lives until the program ends its
// statics, which is why find can hand out pointers into it.
const QList<KVStyleDefault>& KVStyleCatalogue::defaults()
{
    static const QList<KVStyleDefault> list = buildDefaults();
    return list;
}

// Looks the key up by its exact, case-sensitive text and returns null when the catalogue does not
// have it. The pointer refers to the shared list and must not be deleted.
const KVStyleDefault* KVStyleCatalogue::find(const QString& key)
{
    // The index stores positions in defaults() rather than copies of the entries. If a key stood
    // in the list twice, the later entry would win, because inserting into a QHash replaces the
    // earlier position.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> map;
        const QList<KVStyleDefault>& list = defaults();
        for (qsizetype i = 0; i < list.size(); ++i)
            map.insert(list[i].key, i);
        return map;
    }();
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &defaults()[*it];
}

// Brings a float into the range of its key; an unknown key or one without a range gets its value
// back untouched, NaN included. For Global/stretchFactor, whose range is 0.05 to 20, a value of 0
// becomes 0.05, 50 becomes 20 and 1.3 stays as it is.
float KVStyleCatalogue::drawableValue(const QString& key, float value)
{
    const KVStyleDefault* entry = find(key);
    if (!entry || !entry->drawable)
        return value;
    // NaN has to be caught before the clamp: it compares false with both limits, so clamping could
    // not bring it into range. Infinities need no such case, as they end at the nearer limit.
    if (std::isnan(value))
        return entry->value.toFloat();
    return float(std::clamp(double(value), entry->drawable->min, entry->drawable->max));
}

// The int counterpart, with the same pass-through for unknown and unlimited keys.
// Global/spaceSizePixel set to 50 gives 30, and Global/firstSystemMarginMillimeter set to -5 gives
// -1, its automatic setting.
int KVStyleCatalogue::drawableValue(const QString& key, int value)
{
    const KVStyleDefault* entry = find(key);
    if (!entry || !entry->drawable)
        return value;
    // The int keys in kRanges have whole-number limits, so converting the clamped double back to
    // int cuts nothing off. Keep the limits whole when adding an int key.
    return int(std::clamp(double(value), entry->drawable->min, entry->drawable->max));
}

// Decides by type and group together. Header/Title qualifies, Header/TitleAlignment does not
// because it is an int, and Global/Font/OddHeader/name does not because its group is Global. A key
// that only looks like a template, such as an unlisted one under "Header/", is refused by the
// lookup.
bool KVStyleCatalogue::isPageTemplate(const QString& key)
{
    const KVStyleDefault* entry = find(key);
    if (!entry || entry->type != StyleString)
        return false;
    for (const char* group : {"Header/", "Footer/", "Odd/", "Even/"}) {
        if (key.startsWith(QLatin1String(group)))
            return true;
    }
    return false;
}

// Strings have no numeric range; the only limit applied is the length of page templates. Other
// strings, such as font families and the path in Global/SVGFont, come back whole.
QString KVStyleCatalogue::drawableValue(const QString& key, const QString& value)
{
    return isPageTemplate(key) ? drawableTemplateText(value) : value;
}

// Cuts a text to at most MaxTemplateLength UTF-16 units, the unit in which QString counts. A text
// of exactly that length is returned unchanged.
QString KVStyleCatalogue::drawableTemplateText(const QString& text)
{
    if (text.size() <= MaxTemplateLength)
        return text;
    // A character outside the basic plane takes two units, a high and a low surrogate. If the last
    // unit to be kept is a high one, the cut would split the pair, so it moves one unit forward
    // and the result is one shorter than the limit. The index is valid because the text is longer
    // than the limit here.
    const qsizetype length =
        text[MaxTemplateLength - 1].isHighSurrogate() ? MaxTemplateLength - 1 : MaxTemplateLength;
    return text.left(length);
}

// The one place in this code where font keys are put together: fontKey("Title", "size") gives
// "Global/Font/Title/size". Neither part is checked, so an unknown role yields a key that find
// does not know.
QString KVStyleCatalogue::fontKey(const QString& role, const QString& attribute)
{
    return QStringLiteral("Global/Font/") + role + QLatin1Char('/') + attribute;
}
