/*
 * Turns two static tables into the two override lists that StyleFileWriter later merges with the
 * catalogue. Each table row holds the Classic and the Jazz value side by side, so build() fills
 * both styles in one walk and they end up with the same keys in the same order. A font row expands
 * into four keys through addFont(), while a row of keyRows() stands for one full key. The type of
 * each value matters as much as the value itself, since the writer compares it with the catalogue
 * type and does not convert.
 */
#include "stylegen/builtinstyles.h"

#include "renderer/interfaces/kvstylecatalogue.h"

#include <QColor>

namespace {

// One font of one style. It becomes four separate style keys in addFont(), not one font value.
struct Font
{
    const char* name;
    // Kept as float because the variant built from it takes its type from this field. A double
    // would match none of the types the writer accepts.
    float size;
    bool bold;
};

// One text role with its font in each style. Both fonts must be filled in, since build() writes
// both without asking whether they differ from the catalogue.
struct FontRow
{
    // Only the role part of the key. KVStyleCatalogue::fontKey() joins it with the attribute name,
    // so the result has to be a key the catalogue knows, or writing the style fails.
    const char* role;
    Font classic;
    Font jazz;
};

// Every text font of both styles; none of them is italic.
const FontRow kFonts[] = {
    {"Title", {"Times New Roman", 36.0f, false}, {"Korvalin 6 Jazz", 48.0f, false}},
    {"Subtitle", {"Times New Roman", 18.0f, false}, {"Korvalin 6 Jazz", 22.0f, false}},
    {"Artist", {"Times New Roman", 18.0f, true}, {"Korvalin 6 Jazz", 18.0f, false}},
    {"Album", {"Times New Roman", 18.0f, false}, {"Korvalin 6 Jazz", 18.0f, false}},
    {"Words", {"Times New Roman", 14.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"Music", {"Times New Roman", 14.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"WordsAndMusic", {"Times New Roman", 14.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"Tabber", {"Times New Roman", 14.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"Copyright", {"Times New Roman", 10.0f, false}, {"Korvalin 6 Jazz", 10.0f, false}},
    {"Copyright2", {"Times New Roman", 14.0f, false}, {"Times New Roman", 14.0f, false}},
    {"PageNumber", {"Times New Roman", 11.0f, false}, {"Korvalin 6 Jazz", 11.0f, false}},
    {"OddHeader", {"Times New Roman", 14.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"OddCopyright", {"Times New Roman", 10.0f, false}, {"Korvalin 6 Jazz", 10.0f, false}},
    {"OddFooter", {"Times New Roman", 11.0f, false}, {"Korvalin 6 Jazz", 11.0f, false}},
    {"EvenHeader", {"Times New Roman", 14.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"EvenCopyright", {"Times New Roman", 10.0f, false}, {"Korvalin 6 Jazz", 10.0f, false}},
    {"EvenFooter", {"Times New Roman", 11.0f, false}, {"Korvalin 6 Jazz", 11.0f, false}},
    {"Tiny", {"Arial", 8.0f, false}, {"Korvalin 6 Jazz", 9.6f, false}},
    {"Small", {"Arial", 9.0f, false}, {"Korvalin 6 Jazz", 10.8f, false}},
    {"Normal", {"Arial", 10.0f, false}, {"Korvalin 6 Jazz", 12.0f, false}},
    {"Big", {"Arial", 11.0f, false}, {"Korvalin 6 Jazz", 13.2f, false}},
    {"BigBold", {"Arial", 12.0f, true}, {"Korvalin 6 Jazz", 14.4f, true}},
    {"Huge", {"Arial", 13.0f, false}, {"Korvalin 6 Jazz", 15.6f, false}},
    {"Tuning", {"Times New Roman", 12.0f, false}, {"Korvalin 6 Jazz", 16.0f, false}},
    {"Chord", {"Times New Roman", 12.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"SmallFret", {"Arial", 9.0f, false}, {"Korvalin 6 Jazz", 10.0f, false}},
    {"Fret", {"Arial", 11.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"BarIndex", {"Times New Roman", 9.0f, false}, {"Korvalin 6 Jazz", 9.0f, false}},
    {"Barre", {"Times New Roman", 12.0f, true}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"Capo", {"Times New Roman", 12.0f, false}, {"Korvalin 6 Jazz", 14.0f, false}},
    {"Timer", {"Arial", 11.0f, false}, {"Korvalin 6 Jazz", 12.0f, false}},
    {"FreeText", {"Arial", 10.0f, false}, {"Korvalin 6 Jazz", 12.0f, false}},
    {"Tempo", {"Times New Roman", 14.0f, true}, {"Korvalin 6 Jazz", 16.0f, false}},
    {"Section", {"Times New Roman", 14.0f, true}, {"Korvalin 6 Jazz", 18.0f, false}},
    {"Lyric", {"Times New Roman", 11.0f, false}, {"Korvalin 6 Jazz", 12.0f, false}},
    {"HorizontalTrackName", {"Times New Roman", 14.0f, true}, {"Korvalin 6 Jazz", 16.0f, false}},
    {"VerticalTrackName", {"Times New Roman", 11.0f, false}, {"Korvalin 6 Jazz", 16.0f, false}},
};

// One complete key with its value in each style. QVariant remembers the type of the literal it is
// given: 13.8f is stored as a float, 20 as an int and true as a bool.
struct KeyRow
{
    const char* key;
    QVariant classic;
    QVariant jazz;
};

// The other keys in which either style differs from the catalogue. The spacing keys are not among
// them: a score without a stylesheet of its own (an import, a new score) is shown with a built-in
// style, and is set as densely as the catalogue sets it.
QList<KeyRow> keyRows()
{
    // Literals must keep the exact type of their key. Writing 6.0 in place of 6.0f would store a
    // double, and the writer would then reject the whole style rather than round or convert it.
    // Rows whose two values are equal still need both columns, because each style takes its value
    // only from its own column.
    return {
        {"Global/SVGFont", QStringLiteral(":/renderer/resources/notes.svg"),
         QStringLiteral(":/renderer/resources/notes_jazz.svg")},
        {"Odd/drawOddCopyright", false, false},
        {"Odd/drawOddCopyright2", true, true},
        {"Odd/OddHeaderAlignment", 2, 2},
        {"Even/drawEvenHeader", true, true},
        {"Even/drawEvenCopyright2", true, true},
        {"Even/EvenFooterAlignment", 0, 0},
        {"Footer/drawCopyright2", true, true},
        {"Global/showClefAtEachSystemStart", true, false},
        {"Global/backgroundColor", QColor(99, 104, 101, 255), QColor(99, 104, 101, 255)},
        {"Global/shadowColorBegin", QColor(0, 0, 0, 255), QColor(0, 0, 0, 255)},
        {"Global/ChordSizeMillimeter", 13.8f, 13.3f},
        {"Global/TuningMode", 4, 4},
        {"Global/firstSystemMarginMillimeter", 20, 20},
        {"Global/drawArpeggioArrow", false, false},
        {"System/bracketExtendMode", 2, 0},
        {"System/codaSplitWidth", 6.0f, 6.0f},
        {"System/trackNameModeMulti", 1, 1},
        {"System/shortTrackNameOnFirstSystem", true, true},
        {"System/drawChordInScore", false, false},
        {"System/inScoreChordSize", 13.2f, 13.0f},
        {"TablatureNotation/minimalInformationForHarmonic", true, true},
    };
}

// Appends the name, size, italic and bold keys of one role. For the Classic "Title" row this gives
// "Times New Roman", 36, false and false, in that order.
void addFont(QList<QPair<QString, QVariant>>& list, const char* role, const Font& font)
{
    const QString r = QString::fromLatin1(role);
    list.append(
        {KVStyleCatalogue::fontKey(r, QStringLiteral("name")), QString::fromUtf8(font.name)});
    list.append({KVStyleCatalogue::fontKey(r, QStringLiteral("size")), font.size});
    // A constant, since Font has no italic field. The key is still written, so the result does not
    // depend on the catalogue default.
    list.append({KVStyleCatalogue::fontKey(r, QStringLiteral("italic")), false});
    list.append({KVStyleCatalogue::fontKey(r, QStringLiteral("bold")), font.bold});
}

// Builds both styles from scratch. Nothing is checked here: an unknown key or a wrong type shows
// up only when StyleFileWriter::write() runs.
QList<BuiltinStyle> build()
{
    // The name is also the file name that the tool joins to the target folder.
    BuiltinStyle classic{QStringLiteral("Classic Style.kvs"), {}};
    BuiltinStyle jazz{QStringLiteral("Jazz Style.kvs"), {}};
    for (const FontRow& row : kFonts) {
        addFont(classic.overrides, row.role, row.classic);
        addFont(jazz.overrides, row.role, row.jazz);
    }
    // These rows come after the fonts. If a key appeared in both tables, the value from here would
    // win, because the writer keeps the last value given for a key.
    for (const KeyRow& row : keyRows()) {
        classic.overrides.append({QString::fromLatin1(row.key), row.classic});
        jazz.overrides.append({QString::fromLatin1(row.key), row.jazz});
    }
    return {classic, jazz};
}

} // namespace

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference. Initialising a local static is thread-safe in C++.
const QList<BuiltinStyle>& BuiltinStyles::all()
{
    static const QList<BuiltinStyle> styles = build();
    return styles;
}

// The writer skips these keys even when a style overrides them, so an override added for one of
// them would pass the checks and still not reach the file.
const QStringList& BuiltinStyles::omittedKeys()
{
    static const QStringList keys = {
        QStringLiteral("StandardNotation/forceHorizontalBeamForDrums"),
        QStringLiteral("StandardNotation/hideDynamics"),
        QStringLiteral("TablatureNotation/tabRhythmPlacementVoice1"),
        QStringLiteral("TablatureNotation/tabRhythmPlacementVoice2"),
        QStringLiteral("TablatureNotation/tabRhythmPlacementVoice3"),
        QStringLiteral("TablatureNotation/tabRhythmPlacementVoice4"),
    };
    return keys;
}
