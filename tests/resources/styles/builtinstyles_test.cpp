/*
 * Checks the built-in style sheets at three levels: the bytes compiled in as resources, the key
 * and value lines inside them, and the sheet obtained by loading them. The parameterised tests
 * receive only a file name, from which the helpers find the generator's table entry and the
 * resource path, so both styles pass through the same checks. The remaining tests pin chosen
 * values of each style and the text format and error reports of StyleFileWriter. The fixed line
 * and entry counts have to be adjusted whenever the catalogue or the set of omitted keys changes
 * size.
 */
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "stylegen/builtinstyles.h"
#include "stylegen/stylefilewriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>

#include <stdexcept>
#include <string>

namespace {

// The file name is used unchanged, including its space, so "Jazz Style.kvs" is looked up as
// ":/styles/Jazz Style.kvs".
QString resourcePath(const BuiltinStyle& style)
{
    return QStringLiteral(":/styles/") + style.fileName;
}

// Finds a style by its exact file name. The reference returned points into the list that all()
// hands out, so that list has to outlive this call.
const BuiltinStyle& styleNamed(const char* fileName)
{
    for (const BuiltinStyle& style : BuiltinStyles::all()) {
        if (style.fileName == fileName)
            return style;
    }
    // A name that matches nothing throws, which GoogleTest reports as a failed test. A misspelt
    // parameter therefore cannot pass unnoticed.
    throw std::runtime_error(std::string("no built-in style ") + fileName);
}

// Compares one entry of a loaded sheet with an expected value, reading both as the type the
// catalogue states for that key.
bool holds(const KVRendererStylesheet& sheet, const KVStyleDefault& entry, const QVariant& value)
{
    switch (entry.type) {
    case StyleBool:
        return sheet.boolValue(entry.key) == value.toBool();
    case StyleInt:
        return sheet.intValue(entry.key) == value.toInt();
    // An exact comparison on purpose: a decimal written to the file must read back as the very
    // same float, so a writer that dropped digits would fail here.
    case StyleFloat:
        return sheet.floatValue(entry.key) == value.toFloat();
    case StyleString:
        return sheet.stringValue(entry.key) == value.toString();
    case StyleColor:
        return sheet.colorValue(entry.key) == value.value<QColor>();
    // A type without a case above counts as a mismatch. If the catalogue gains an entry of another
    // type, such as a point, the loading test fails until a case is added.
    default:
        return false;
    }
}

class BuiltinStyleTest : public ::testing::TestWithParam<const char*>
{
};

// The compiled-in files are the committed ones; they must be exactly what the generator writes
// today, so a change of the catalogue or the style tables cannot leave them behind.
TEST_P(BuiltinStyleTest, CompiledInFileIsWhatTheGeneratorWrites)
{
    const BuiltinStyle& style = styleNamed(GetParam());
    QString error;
    // An empty result is the writer's sign of failure. It is tested before the comparison so that
    // the reason in the error text is shown, not just a difference in bytes.
    const QByteArray generated = StyleFileWriter::write(style, &error);
    ASSERT_FALSE(generated.isEmpty()) << error.toStdString();

    QFile file(resourcePath(style));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "resource missing: " << resourcePath(style).toStdString();
    // The whole file is compared byte for byte, so key order, number format and line endings count
    // as well as the values.
    EXPECT_EQ(file.readAll(), generated)
        << "out of date: build the update-styles target and commit the files";
}

TEST_P(BuiltinStyleTest, FileHoldsEveryWrittenKeyOnce)
{
    QFile file(resourcePath(styleNamed(GetParam())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The final line break matters to the split below: "a\nb\n" yields "a", "b" and an empty last
    // piece, and that piece is what removeLast() drops. Without the break, a real line would be
    // lost.
    ASSERT_TRUE(text.endsWith('\n'));
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    // One heading line plus 331 key lines. The heading is taken off next, so the loop sees only
    // keys and values.
    ASSERT_EQ(lines.size(), 332);
    EXPECT_EQ(lines.takeFirst(), "Korvalin StyleSheet");

    QHash<QString, QString> values;
    for (const QByteArray& line : lines) {
        // Exactly two parts means one "=" in the line. A value containing that sign would split
        // into three and fail here.
        const QList<QByteArray> parts = line.split('=');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        // Has to be asked before inserting, because QHash replaces an existing value silently and
        // a repeated key would otherwise only show up as a wrong total.
        EXPECT_FALSE(values.contains(parts[0])) << line.toStdString();
        values.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
    }
    EXPECT_EQ(values.size(), 331);
    for (const QString& key : BuiltinStyles::omittedKeys())
        EXPECT_FALSE(values.contains(key)) << key.toStdString();
    for (const KVStyleDefault& entry : KVStyleCatalogue::defaults()) {
        if (entry.type == StyleBool && values.contains(entry.key)) {
            const QString value = values.value(entry.key);
            EXPECT_TRUE(value == "True" || value == "False") << entry.key.toStdString();
        }
    }
}

TEST_P(BuiltinStyleTest, LoadsAsCatalogueWithItsOverrides)
{
    const BuiltinStyle& style = styleNamed(GetParam());
    QString error;
    const auto sheet = KVRendererStylesheet::load(resourcePath(style), &error);
    ASSERT_NE(sheet, nullptr) << error.toStdString();
    // The file carries 331 keys, so six of these 337 entries are not in it and come from the
    // catalogue's defaults.
    ASSERT_EQ(sheet->count(), 337);

    QHash<QString, QVariant> overrides;
    for (const auto& [key, value] : style.overrides)
        overrides.insert(key, value);
    for (const KVStyleDefault& entry : KVStyleCatalogue::defaults()) {
        EXPECT_EQ(sheet->type(entry.key), entry.type) << entry.key.toStdString();
        // The style's override is expected where there is one, otherwise the catalogue's default.
        // This covers the keys left out of the file too.
        EXPECT_TRUE(holds(*sheet, entry, overrides.value(entry.key, entry.value)))
            << entry.key.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Both, BuiltinStyleTest,
                         ::testing::Values("Classic Style.kvs", "Jazz Style.kvs"),
                         [](const auto& info) {
                             // GoogleTest allows no spaces or dots in a parameter's name, so only
                             // the first word is used and "Classic Style.kvs" becomes "Classic".
                             // Two styles sharing a first word would clash.
                             return QString(info.param).section(' ', 0, 0).toStdString();
                         });

TEST(BuiltinStylesTest, ClassicSetsScoresAsDenselyAsTheCatalogueInItsOwnLook)
{
    const auto classic = KVRendererStylesheet::load(":/styles/Classic Style.kvs");
    ASSERT_NE(classic, nullptr);
    // The spacing: a score the player shows in its default style takes no more room than the
    // catalogue gives it.
    EXPECT_EQ(classic->floatValue("Global/stretchFactor"), 0.8f);
    EXPECT_EQ(classic->intValue("System/insertSize"), 1);
    EXPECT_EQ(classic->intValue("System/insertSizeSameTrack"), 1);
    EXPECT_EQ(classic->floatValue("System/marginMinimalBeforeFirstNote"), 1.0f);
    EXPECT_EQ(classic->floatValue("System/marginBeforeFirstNote"), 1.5f);
    EXPECT_EQ(classic->floatValue("System/marginAfterLastNote"), 0.0f);
    EXPECT_EQ(classic->intValue("Global/spaceSizePixel"), 6);
    EXPECT_EQ(classic->floatValue("Global/rhythmPower"), 0.5f);
    // Its own look.
    EXPECT_EQ(classic->intValue("Global/firstSystemMarginMillimeter"), 20);
    EXPECT_TRUE(classic->boolValue("Global/Font/Artist/bold"));
    EXPECT_EQ(classic->floatValue("Global/Font/Title/size"), 36.0f);
    EXPECT_EQ(classic->svgFont(), ":/renderer/resources/notes.svg");
}

TEST(BuiltinStylesTest, JazzSamples)
{
    const auto jazz = KVRendererStylesheet::load(":/styles/Jazz Style.kvs");
    ASSERT_NE(jazz, nullptr);
    EXPECT_EQ(jazz->svgFont(), ":/renderer/resources/notes_jazz.svg");
    EXPECT_EQ(jazz->stringValue("Global/Font/Title/name"), "Korvalin 6 Jazz");
    EXPECT_EQ(jazz->stringValue("Global/Font/Copyright2/name"), "Times New Roman");
    EXPECT_EQ(jazz->floatValue("Global/Font/Tiny/size"), 9.6f);
    EXPECT_FALSE(jazz->boolValue("Global/showClefAtEachSystemStart", true));
    EXPECT_EQ(jazz->intValue("System/bracketExtendMode"), 0);
    EXPECT_EQ(jazz->colorValue("Global/backgroundColor"), QColor(99, 104, 101, 255));
    // Left out of the file, so still the catalogue's.
    EXPECT_TRUE(jazz->boolValue("StandardNotation/forceHorizontalBeamForDrums"));
    EXPECT_EQ(jazz->intValue("TablatureNotation/tabRhythmPlacementVoice1"), 1);
}

// Formats one value at a time without a style around it. A value whose type does not match the
// stated one gives an empty text and is not converted.
TEST(StyleFileWriterTest, FormatsValues)
{
    const struct
    {
        StyleValueType type;
        QVariant value;
        const char* text;
    } cases[] = {
        {StyleBool, true, "True"},
        {StyleBool, false, "False"},
        {StyleInt, -12, "-12"},
        {StyleFloat, 1.0f, "1"},
        {StyleFloat, 13.2f, "13.2"},
        {StyleFloat, 0.65f, "0.65"},
        {StyleFloat, 0.02f, "0.02"},
        {StyleFloat, 1234567.0f, "1234567"},
        {StyleString, QStringLiteral("Words & Music by %MUSIC%"), "Words & Music by %MUSIC%"},
        {StylePoint, QPoint(-1, 2), "-1,2"},
        {StyleSize, QSize(3, 4), "3,4"},
        {StyleRect, QRect(10, 20, 30, 40), "10,20,30,40"},
        {StyleColor, QColor(90, 90, 90, 10), "90,90,90,10"},
        {StyleFloat, 1, ""}, // an int is not a float value
        {StyleUnknown, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StyleFileWriter::formatValue(c.type, c.value), c.text) << c.text;
}

// Each case builds a style with a single bad override. The writer must return nothing at all and
// name both the reason and the style's file in its error, so that a wrong table can be found from
// the message.
TEST(StyleFileWriterTest, RejectsTablesTheFormatCannotCarry)
{
    const struct
    {
        const char* key;
        QVariant value;
        const char* errorPart;
    } cases[] = {
        {"Global/noSuchKey", 1, "unknown key"},
        {"Global/stretchFactor", 1, "wrong type"},
        {"Global/spaceSizePixel", 6.5f, "wrong type"},
        {"Header/Title", QStringLiteral("a=b"), "cannot be written"},
        {"Header/Title", QStringLiteral("two\nlines"), "cannot be written"},
    };
    for (const auto& c : cases) {
        const BuiltinStyle style{QStringLiteral("Broken.kvs"), {{c.key, c.value}}};
        QString error;
        EXPECT_TRUE(StyleFileWriter::write(style, &error).isEmpty()) << c.key;
        EXPECT_TRUE(error.contains(c.errorPart)) << error.toStdString();
        EXPECT_TRUE(error.contains("Broken.kvs")) << error.toStdString();
    }
}

} // namespace
