/*
 * Checks the glyph table and the name lookup of MusicFontGlyphs without the real fonts. The lookup
 * runs against tiny SVG documents built from a list of element ids, so each case controls exactly
 * which names exist. The table checks pin ids, kinds and bases to fixed numbers, so inserting or
 * moving an entry shows up here.
 */
#include "resources/renderer/musicfontglyphs.h"

#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

using Kind = MusicFontGlyphs::Kind;

// Each id becomes a 5 x 5 square, 10 units from the next. The ids go into the markup unescaped, so
// they must not contain quotes or angle brackets.
QByteArray documentWith(const QStringList& ids)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">";
    int x = 0;
    for (const QString& id : ids) {
        svg += QStringLiteral("<rect id=\"%1\" x=\"%2\" y=\"0\" width=\"5\" height=\"5\"/>")
                   .arg(id)
                   .arg(x)
                   .toUtf8();
        x += 10;
    }
    return svg + "</svg>";
}

TEST(MusicFontGlyphs, ResolvesNamesByTheLookupOrder)
{
    // The exact name wins over a suffixed one, and a lower suffix over a higher one wherever they
    // stand in the document: with sharp_2_ before sharp_1_, the result is sharp_1_.
    const struct
    {
        QStringList documentIds;
        QString name;
        QString expected;
    } cases[] = {
        {{"sharp", "sharp_1_"}, "sharp", "sharp"},
        {{"sharp_3_"}, "sharp", "sharp_3_"},
        {{"sharp_2_", "sharp_1_"}, "sharp", "sharp_1_"},
        {{"_x38_va"}, "8va", "_x38_va"},
        {{"_x31_6thRest"}, "16thRest", "_x31_6thRest"},
        {{"_x31_6thRest_1_"}, "16thRest", "16thRest"}, // suffixes apply to the name as given
        {{"flat"}, "sharp", "sharp"},                  // nothing found: unchanged
        {{"sharp"}, "", ""},
        {{"quarterLeftAnchor_2_"}, "quarterLeftAnchor", "quarterLeftAnchor_2_"},
    };
    for (const auto& c : cases) {
        QSvgRenderer document(documentWith(c.documentIds));
        // In a document that failed to load no element would be found, and the cases that expect
        // the name unchanged would pass for the wrong reason.
        ASSERT_TRUE(document.isValid());
        EXPECT_EQ(MusicFontGlyphs::resolveElement(document, c.name), c.expected)
            << c.name.toStdString() << " in " << c.documentIds.join(',').toStdString();
    }
}

TEST(MusicFontGlyphs, EscapesOnlyDigitLedNames)
{
    EXPECT_EQ(MusicFontGlyphs::escapedElementId("8vb"), "_x38_vb");
    // Only the first character is escaped: 1 has the code 0x31, and the 5 after it stays as it is.
    EXPECT_EQ(MusicFontGlyphs::escapedElementId("15ma"), "_x31_5ma");
    EXPECT_EQ(MusicFontGlyphs::escapedElementId("64thRest"), "_x36_4thRest");
    EXPECT_EQ(MusicFontGlyphs::escapedElementId("digit_8"), "digit_8");
    EXPECT_EQ(MusicFontGlyphs::escapedElementId(""), "");
}

TEST(MusicFontGlyphs, TableHasTheThreeKindsWithTheirBases)
{
    int plain = 0;
    int grace = 0;
    int mirrored = 0;
    for (int id = 0; id < MusicFontGlyphs::count; ++id) {
        switch (MusicFontGlyphs::kind(id)) {
        case Kind::Plain:
            ++plain;
            EXPECT_FALSE(MusicFontGlyphs::elementName(id).isEmpty()) << id;
            break;
        case Kind::Grace:
            ++grace;
            break;
        case Kind::Mirrored:
            ++mirrored;
            EXPECT_TRUE(MusicFontGlyphs::elementName(id).isEmpty()) << id;
            break;
        }
    }
    // The three counts add up to 193, so valid ids run from 0 to 192.
    EXPECT_EQ(plain, 161);
    EXPECT_EQ(grace, 27);
    EXPECT_EQ(mirrored, 5);

    // Pairs of a mirrored id and its base. 55 leads to 54 directly, while 41 leads to 40, which
    // shares its element with 54, as checked below.
    const std::pair<int, int> mirrors[] = {{41, 40}, {55, 54}, {142, 139}, {143, 140}, {144, 141}};
    for (auto [id, base] : mirrors) {
        EXPECT_EQ(MusicFontGlyphs::kind(id), Kind::Mirrored) << id;
        EXPECT_EQ(MusicFontGlyphs::baseId(id), base) << id;
    }
    // Grace ids scale the element of a plain id.
    EXPECT_EQ(MusicFontGlyphs::elementName(37), MusicFontGlyphs::elementName(33));
    EXPECT_EQ(MusicFontGlyphs::elementName(40), MusicFontGlyphs::elementName(54));
    EXPECT_EQ(MusicFontGlyphs::elementName(73), MusicFontGlyphs::elementName(30));
    EXPECT_EQ(MusicFontGlyphs::elementName(190), "noTriplet");
    EXPECT_EQ(MusicFontGlyphs::elementName(191), "blackSquare");
    EXPECT_EQ(MusicFontGlyphs::elementName(192), "whiteSquare");
}

TEST(MusicFontGlyphs, OutOfRangeIdsAreInvalid)
{
    // 193 is the first id past the end. The negative ids make sure that the lower bound is checked
    // too.
    for (int id : {-1, -191, 193, 1000}) {
        EXPECT_FALSE(MusicFontGlyphs::isValid(id)) << id;
        EXPECT_TRUE(MusicFontGlyphs::elementName(id).isEmpty()) << id;
        // -1 is never a valid id, so it can stand for no base.
        EXPECT_EQ(MusicFontGlyphs::baseId(id), -1) << id;
    }
}

} // namespace
