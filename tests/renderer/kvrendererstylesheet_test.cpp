/*
 * Checks a stylesheet that starts out holding the catalogue's defaults and is then read and
 * written by string key through typed getters and setters. The getters take a fallback, and many
 * checks pass one that differs from the expected value, so a missing entry cannot pass as a
 * correct one. Change signals are counted with a spy attached only after the sheet is prepared,
 * because earlier writes would otherwise be counted too. Each test builds its own sheets, so no
 * state passes from one test to another. The copying tests share one comparison helper, which also
 * sees entries left behind under a key's former type.
 */
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

#include <functional>

namespace {

// Compares key set, types and the entries of all eight value tables, stale ones included.
void expectSameStylesheet(const KVRendererStylesheet& a, const KVRendererStylesheet& b)
{
    // Equal counts matter for the loop below: it walks only the keys of a, so an extra key in b
    // would go unnoticed without this check. A key missing from b shows up as a type mismatch. The
    // order of the keys is not compared.
    ASSERT_EQ(a.count(), b.count());
    const QColor noColor(1, 2, 3, 4);
    for (int i = 0; i < a.count(); ++i) {
        const QString key = a.keyAt(i);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(a.type(key), b.type(key));
        // Every getter is called whatever the key's type is. A table without an entry returns the
        // fallback, so a false entry held by just one sheet reads as false against true. The other
        // fallbacks are unusual values for the same reason.
        EXPECT_EQ(a.boolValue(key, true), b.boolValue(key, true));
        EXPECT_EQ(a.intValue(key, -7), b.intValue(key, -7));
        EXPECT_EQ(a.floatValue(key, -7.5f), b.floatValue(key, -7.5f));
        EXPECT_EQ(a.stringValue(key, "?"), b.stringValue(key, "?"));
        EXPECT_EQ(a.pointValue(key, {-7, 7}), b.pointValue(key, {-7, 7}));
        EXPECT_EQ(a.sizeValue(key, {-7, 7}), b.sizeValue(key, {-7, 7}));
        EXPECT_EQ(a.rectValue(key, {-7, 7, 1, 1}), b.rectValue(key, {-7, 7, 1, 1}));
        EXPECT_EQ(a.colorValue(key, noColor), b.colorValue(key, noColor));
    }
}

TEST(KVRendererStylesheetTest, DefaultHoldsEveryCatalogueKeyOnce)
{
    const KVRendererStylesheet sheet;
    ASSERT_EQ(sheet.count(), 337);
    ASSERT_EQ(KVStyleCatalogue::defaults().size(), 337);

    QSet<QString> listed;
    for (int i = 0; i < sheet.count(); ++i)
        listed.insert(sheet.keyAt(i));
    // 337 positions giving 337 distinct keys means that no key is listed twice.
    EXPECT_EQ(listed.size(), 337);
    for (const KVStyleDefault& entry : KVStyleCatalogue::defaults()) {
        EXPECT_TRUE(listed.contains(entry.key)) << entry.key.toStdString();
        EXPECT_EQ(sheet.type(entry.key), entry.type) << entry.key.toStdString();
    }
    // Valid indexes run from 0 to 336, so 337 is the first one past the end. Indexes outside the
    // range, negative ones included, give an empty string.
    for (int index : {337, 338, 100000, -1})
        EXPECT_EQ(sheet.keyAt(index), QString()) << index;
}

TEST(KVRendererStylesheetTest, SampleDefaults)
{
    struct Case
    {
        const char* key;
        StyleValueType type;
        // Float cases are stored as float, not double, so toFloat() gives back the identical value
        // and the exact comparison below holds.
        QVariant value;
    };
    const Case cases[] = {
        {"Global/spaceSizePixel", StyleInt, 6},
        {"Global/stretchFactor", StyleFloat, 0.8f},
        {"Global/graceNoteScaleFactor", StyleFloat, 0.65f},
        {"Global/fontSizeAdjustment", StyleFloat, 0.16f},
        {"Global/backgroundColor", StyleColor, QColor(97, 99, 98, 255)},
        {"Global/shadowColorBegin", StyleColor, QColor(255, 0, 0, 255)},
        {"Global/shadowColorEnd", StyleColor, QColor(90, 90, 90, 10)},
        {"Global/showClefAtEachSystemStart", StyleBool, true},
        {"Global/firstSystemMarginMillimeter", StyleInt, -1},
        {"Header/Title", StyleString, QStringLiteral("%TITLE%")},
        {"Header/WordsAndMusic", StyleString, QStringLiteral("Words & Music by %MUSIC%")},
        {"Footer/Copyright2", StyleString,
         QStringLiteral("All Rights Reserved - International Copyright Secured")},
        {"Even/EvenFooterAlignment", StyleInt, 2},
        {"System/bracketCurveWidth", StyleFloat, 2.2f},
        {"Staff/staffLinesColor", StyleColor, QColor(180, 180, 180, 255)},
        {"StandardNotation/accidentalIntersSpacing", StyleFloat, 0.02f},
        {"TablatureNotation/deadNoteLetter", StyleInt, 88},
        {"TablatureNotation/tabRhythmPlacementVoice3", StyleInt, 2},
        {"Global/Font/Title/name", StyleString, QStringLiteral("Times New Roman")},
        {"Global/Font/Title/size", StyleFloat, 48.0f},
        {"Global/Font/VerticalTrackName/name", StyleString, QStringLiteral("Arial")},
        {"Global/Font/VerticalTrackName/size", StyleFloat, 11.0f},
    };
    const KVRendererStylesheet sheet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Fatal on purpose: the type selects the getter used below, so a wrong type would make the
        // value check meaningless.
        ASSERT_EQ(sheet.type(c.key), c.type);
        // The caller's default never wins over a catalogue key.
        switch (c.type) {
        case StyleBool:
            // The fallback is the opposite of the expected value, since with only two values a
            // fixed fallback would match some of the cases.
            EXPECT_EQ(sheet.boolValue(c.key, !c.value.toBool()), c.value.toBool());
            break;
        case StyleInt:
            EXPECT_EQ(sheet.intValue(c.key, 42), c.value.toInt());
            break;
        case StyleFloat:
            EXPECT_EQ(sheet.floatValue(c.key, 42.0f), c.value.toFloat());
            break;
        case StyleString:
            EXPECT_EQ(sheet.stringValue(c.key, "x"), c.value.toString());
            break;
        case StyleColor:
            EXPECT_EQ(sheet.colorValue(c.key, Qt::blue), c.value.value<QColor>());
            break;
        // Reached only if a case of another type, such as a point or a rectangle, is added to the
        // table without a branch here.
        default:
            FAIL();
        }
    }
    EXPECT_EQ(sheet.svgFont(), ":/renderer/resources/notes.svg");
    EXPECT_FALSE(sheet.translatedTuningImpactNotation());
}

TEST(KVRendererStylesheetTest, FontKeys)
{
    const KVRendererStylesheet sheet;
    QStringList bold;
    int roles = 0;
    for (int i = 0; i < sheet.count(); ++i) {
        const QString key = sheet.keyAt(i);
        if (!key.startsWith("Global/Font/"))
            continue;
        const QStringList parts = key.split('/');
        // "Global/Font/Title/size" splits into four parts, with the role at index 2 and the
        // attribute at index 3. The check is fatal because parts[3] is read next.
        ASSERT_EQ(parts.size(), 4) << key.toStdString();
        const QString attribute = parts[3];
        // Any attribute other than name and size is expected to be a bool.
        const StyleValueType expected = attribute == "name"   ? StyleString
                                        : attribute == "size" ? StyleFloat
                                                              : StyleBool;
        EXPECT_EQ(sheet.type(key), expected) << key.toStdString();
        // Each role is counted through its name key, so the total is the number of fonts and not
        // of font keys.
        if (attribute == "name")
            ++roles;
        if (attribute == "italic") {
            EXPECT_FALSE(sheet.boolValue(key, true)) << key.toStdString();
        }
        if (attribute == "bold" && sheet.boolValue(key))
            bold.append(parts[2]);
    }
    EXPECT_EQ(roles, 37);
    // Sorted so that the result does not depend on the order of the key list.
    bold.sort();
    EXPECT_EQ(bold, QStringList({"BigBold", "Section"}));
}

TEST(KVRendererStylesheetTest, UnknownKeyReadsCallersDefaultWithoutAddingIt)
{
    const KVRendererStylesheet sheet;
    EXPECT_EQ(sheet.type("Global/noSuchKey"), StyleUnknown);
    EXPECT_EQ(sheet.intValue("Global/noSuchKey", 42), 42);
    EXPECT_EQ(sheet.stringValue("global/spaceSizePixel", "d"), "d"); // keys are case-sensitive
    EXPECT_EQ(sheet.count(), 337);
}

// One setter exercised with a value equal to the current one and with a different one.
struct SetterCase
{
    // Becomes the suffix of the generated test's name, so it must be unique and made of letters
    // and digits.
    const char* name;
    std::function<void(KVRendererStylesheet&)> setSame;
    std::function<void(KVRendererStylesheet&)> setOther;
    std::function<bool(const KVRendererStylesheet&)> holdsOther;
};

// Adds nothing to the base class but the parameter type. The sheet is created in the test body, so
// each case starts from the defaults.
class SetterSignalTest : public ::testing::TestWithParam<SetterCase>
{
};

TEST_P(SetterSignalTest, EmitsOnlyForEffectiveChanges)
{
    const SetterCase& c = GetParam();
    KVRendererStylesheet sheet;
    c.setSame(sheet); // creates the keys outside the catalogue
    // Attached after the first setSame, which may itself be a change: the Float case moves
    // stretchFactor from its default 0.8 to 1.3.
    QSignalSpy spy(&sheet, &KVRendererStylesheet::styleChanged);

    c.setSame(sheet);
    EXPECT_EQ(spy.count(), 0);
    c.setOther(sheet);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(c.holdsOther(sheet));
    // Repeating the new value must stay silent too, which shows that the comparison is with the
    // current value and not with the default.
    c.setOther(sheet);
    EXPECT_EQ(spy.count(), 1);
}

// The pairs differ as little as possible. 1.3 and 1.30001 are about 0.00001 apart, which
// qFuzzyCompare would accept as equal for floats, so the Float case demands an exact comparison.
// The strings differ only in letter case.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, SetterSignalTest,
    ::testing::Values(
        SetterCase{"Bool", [](auto& s) { s.setBoolValue("Global/debugger", false); },
                   [](auto& s) { s.setBoolValue("Global/debugger", true); },
                   [](const auto& s) { return s.boolValue("Global/debugger"); }},
        SetterCase{"Int", [](auto& s) { s.setIntValue("Global/spaceSizePixel", 6); },
                   [](auto& s) { s.setIntValue("Global/spaceSizePixel", 7); },
                   [](const auto& s) { return s.intValue("Global/spaceSizePixel") == 7; }},
        SetterCase{"Float", [](auto& s) { s.setFloatValue("Global/stretchFactor", 1.3f); },
                   [](auto& s) { s.setFloatValue("Global/stretchFactor", 1.30001f); },
                   [](const auto& s) { return s.floatValue("Global/stretchFactor") == 1.30001f; }},
        SetterCase{"String", [](auto& s) { s.setStringValue("Header/Title", QString("%TITLE%")); },
                   [](auto& s) { s.setStringValue("Header/Title", "%title%"); },
                   [](const auto& s) { return s.stringValue("Header/Title") == "%title%"; }},
        SetterCase{"Point",
                   [](auto& s) {
                       s.setPointValue("Test/point", {1, 2});
                   },
                   [](auto& s) {
                       // The same two numbers swapped, so x and y have to be compared separately.
                       s.setPointValue("Test/point", {2, 1});
                   },
                   [](const auto& s) { return s.pointValue("Test/point") == QPoint(2, 1); }},
        SetterCase{"Size",
                   [](auto& s) {
                       s.setSizeValue("Test/size", {3, 4});
                   },
                   [](auto& s) {
                       // Only the height differs.
                       s.setSizeValue("Test/size", {3, 5});
                   },
                   [](const auto& s) { return s.sizeValue("Test/size") == QSize(3, 5); }},
        SetterCase{"Rect",
                   [](auto& s) {
                       s.setRectValue("Test/rect", {1, 2, 3, 4});
                   },
                   [](auto& s) {
                       // Only the last component, the height, differs.
                       s.setRectValue("Test/rect", {1, 2, 3, 5});
                   },
                   [](const auto& s) { return s.rectValue("Test/rect") == QRect(1, 2, 3, 5); }},
        SetterCase{
            "ColorAlpha",
            [](auto& s) {
                s.setColorValue("Global/shadowColorEnd", {90, 90, 90, 10});
            },
            [](auto& s) {
                // Only alpha differs, 11 against the catalogue's 10, so a comparison of red, green
                // and blue alone would miss the change.
                s.setColorValue("Global/shadowColorEnd", {90, 90, 90, 11});
            },
            [](const auto& s) { return s.colorValue("Global/shadowColorEnd").alpha() == 11; }},
        // Same red, green, blue and alpha in another colour model is a different colour.
        SetterCase{
            "ColorSpec",
            [](auto& s) { s.setColorValue("Global/shadowColorBegin", QColor(Qt::red)); },
            [](auto& s) { s.setColorValue("Global/shadowColorBegin", QColor(Qt::red).toHsv()); },
            [](const auto& s) {
                // QColor equality includes the colour model.
                return s.colorValue("Global/shadowColorBegin") == QColor(Qt::red).toHsv();
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KVRendererStylesheetTest, SetterOnAnotherTypeRetypesButKeepsOldEntry)
{
    KVRendererStylesheet sheet;
    QSignalSpy spy(&sheet, &KVRendererStylesheet::styleChanged);
    sheet.setIntValue("Global/debugger", 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(sheet.type("Global/debugger"), StyleInt);
    EXPECT_EQ(sheet.intValue("Global/debugger", 0), 1);
    // The bool table still holds the catalogue's false. Without that entry the fallback true would
    // come back.
    EXPECT_FALSE(sheet.boolValue("Global/debugger", true));
    // Retyping reuses the existing key, so the list does not grow.
    EXPECT_EQ(sheet.count(), 337);

    // Back to bool with the old value: the type changes, so it is a change.
    sheet.setBoolValue("Global/debugger", false);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(sheet.type("Global/debugger"), StyleBool);
}

TEST(KVRendererStylesheetTest, NewKeyIsAppendedToTheKeyList)
{
    KVRendererStylesheet sheet;
    sheet.setRectValue("Test/area", {10, 20, 30, 40});
    ASSERT_EQ(sheet.count(), 338);
    EXPECT_EQ(sheet.type("Test/area"), StyleRect);
    // The catalogue keys fill indexes 0 to 336, so the first added key lands at 337.
    EXPECT_EQ(sheet.keyAt(337), "Test/area");
    // QRect counts the bottom edge as inside: 20 + 40 - 1 = 59.
    EXPECT_EQ(sheet.rectValue("Test/area").bottom(), 59);
}

TEST(KVRendererStylesheetTest, AssignmentCopiesEverythingAndSignalsOnce)
{
    KVRendererStylesheet source;
    source.setIntValue("Global/debugger", 1); // leaves a stale bool entry behind
    source.setSizeValue("Test/size", {5, 6});
    source.setStringValue("Header/Title", "T");

    KVRendererStylesheet target;
    // A key the source lacks. Assignment has to drop it, not merge the two key sets.
    target.setPointValue("Test/onlyInTarget", {1, 1});
    QSignalSpy spy(&target, &KVRendererStylesheet::styleChanged);
    target = source;
    // Several keys differ between the sheets, yet the whole assignment counts as one change.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(target.type("Test/onlyInTarget"), StyleUnknown);
    expectSameStylesheet(target, source);

    target = source; // nothing differs, still one signal
    EXPECT_EQ(spy.count(), 2);

    const KVRendererStylesheet& self = target;
    // Self-assignment signals like any other assignment and must leave the contents intact.
    // Clearing the target before copying would lose them.
    target = self;
    EXPECT_EQ(spy.count(), 3);
    expectSameStylesheet(target, source);
}

TEST(KVRendererStylesheetTest, CopyIsIndependentOfItsSource)
{
    KVRendererStylesheet source;
    source.setColorValue("Global/backgroundColor", QColor(1, 2, 3, 4));
    KVRendererStylesheet copy(source);
    expectSameStylesheet(copy, source);

    // One existing key is changed and one is added, so both the values and the key list of the
    // source are checked for sharing with the copy.
    copy.setColorValue("Global/backgroundColor", QColor(9, 9, 9));
    copy.setIntValue("Test/new", 1);
    EXPECT_EQ(source.colorValue("Global/backgroundColor"), QColor(1, 2, 3, 4));
    EXPECT_EQ(source.count(), 337);
}

TEST(KVRendererStylesheetTest, NamedShorthands)
{
    KVRendererStylesheet sheet;
    sheet.setStringValue("Global/SVGFont", ":/fonts/other.svg");
    sheet.setBoolValue("StandardNotation/translatedTuningImpactNotation", true);
    // The values were written through their full keys, so the shorthands have to read the current
    // entries and not something fixed at construction.
    EXPECT_EQ(sheet.svgFont(), ":/fonts/other.svg");
    EXPECT_TRUE(sheet.translatedTuningImpactNotation());
}

} // namespace
