/*
 * Checks the fonts and shapes that the renderer draws with: the font of each text role, the
 * families that font names resolve to, the scaling of sizes in HTML text, and the filled crescent
 * of a curve. Font sizes come from the style and from the zoom held by the render context, and
 * KVTextFonts caches its results, so a test that changes the zoom clears the caches before asking
 * again. Drawing goes through a KVPainter onto a recording device, whose logged calls are then
 * compared. Tests that need the shipped font families register them first.
 */
#include "renderer/interfaces/kvcurvedrawing.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvfontfamilies.h"
#include "renderer/kvtextfonts.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/testrendercontext.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The context points at the style and the fonts at the context, so the order of the members
// matters: the fonts are destroyed first and the style last. The fonts are also built before SetUp
// sets the style, so their constructor cannot count on having one.
class TextFontsTest : public ::testing::Test
{
protected:
    void SetUp() override { context.style = &style; }

    KVRendererStylesheet style;
    TestRenderContext context;
    KVTextFonts fonts{&context};
};

TEST_F(TextFontsTest, RolePixelSizesFollowStaffSpaceAdjustmentZoomAndScale)
{
    // Sizes are cut to whole pixels, not rounded: 7.68 gives 7 and 9.6 gives 9. Rounding up would
    // make texts wider than these tests expect.
    const struct
    {
        TextFontRole role;
        int pixels;
        const char* family;
        bool bold;
    } cases[] = {
        {Tiny, 7, "Liberation Sans", false},    // 6 x 0.16 x 8 = 7.68
        {Normal, 9, "Liberation Sans", false},  // 9.6
        {BigBold, 11, "Liberation Sans", true}, // 11.52
        {Section, 9, "Liberation Sans", true},  //
        {Title, 46, "Liberation Serif", false}, // 46.08
        {EvenFooter, 13, "Liberation Serif", false},
    };
    // Zoom 2 at staff scale 0.5 gives the sizes of zoom 1 at scale 1.
    for (auto [zoom, scale] : {std::pair{1.0f, 1.0f}, std::pair{2.0f, 0.5f}}) {
        context.zoomValue = zoom;
        // The pixel size depends on the zoom, so fonts cached in the previous round must not
        // answer for this one.
        fonts.clearCaches();
        for (const auto& c : cases) {
            const QFont& font = fonts.font(c.role, scale);
            EXPECT_EQ(font.pixelSize(), c.pixels) << KVTextFonts::roleName(c.role).toStdString();
            EXPECT_EQ(font.bold(), c.bold) << KVTextFonts::roleName(c.role).toStdString();
            EXPECT_FALSE(font.italic());
            // QFontInfo tells which family is really used, while QFont::family would only repeat
            // the name asked for.
            EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.family))
                << KVTextFonts::roleName(c.role).toStdString();
        }
    }
}

TEST_F(TextFontsTest, FontsFollowTheStyleAndNeverShrinkBelowOnePixel)
{
    // By the same formula 0.5 x 0.16 x 8 is 0.64, which cuts to 0. QFont does not accept a pixel
    // size of 0, hence the floor of 1.
    style.setFloatValue("Global/Font/Fret/size", 0.5f);
    style.setBoolValue("Global/Font/Fret/italic", true);
    style.setStringValue("Global/Font/Chord/name", "Korvalin 6 Jazz");
    // Must come before the Chord font is asked for, since its family is known to Qt only once the
    // shipped fonts are registered.
    ASSERT_TRUE(KVFontFamilies::registerShippedFonts());
    EXPECT_EQ(fonts.font(Fret, 1.0f).pixelSize(), 1);
    EXPECT_TRUE(fonts.font(Fret, 1.0f).italic());
    EXPECT_EQ(QFontInfo(fonts.font(Chord, 1.0f)).family(), QStringLiteral("Korvalin 6 Jazz"));
    // A role outside the table gives a default font.
    EXPECT_EQ(fonts.font(TextFontRole(40), 1.0f), QFont());
}

TEST_F(TextFontsTest, TextAndNumberRectsAreMeasuredInSceneUnits)
{
    // A number is measured as its decimal text, with the minus sign adding to the width.
    EXPECT_EQ(fonts.numberRect(Fret, 1.0f, 7), fonts.textRect(Fret, 1.0f, "7"));
    EXPECT_EQ(fonts.numberRect(Fret, 1.0f, -3), fonts.textRect(Fret, 1.0f, "-3"));
    EXPECT_GT(fonts.numberRect(Fret, 1.0f, -3).width(), fonts.numberRect(Fret, 1.0f, 3).width());
    const QRectF rect = fonts.textRect(Title, 1.0f, "Title");
    EXPECT_LT(rect.top(), 0); // above the base line
    EXPECT_GT(rect.width(), 40);

    // At zoom 2 the font has twice the pixels and the rectangle the same scene size.
    context.zoomValue = 2.0f;
    fonts.clearCaches();
    const QRectF zoomed = fonts.textRect(Title, 1.0f, "Title");
    // Whole pixels make the two sizes differ a little: Title has 46 pixels at zoom 1 and 92 at
    // zoom 2, where exact values would be 46.08 and 92.16, and glyph measures are rounded too.
    // Hence the tolerance.
    EXPECT_NEAR(zoomed.width(), rect.width(), 1.5);
    EXPECT_NEAR(zoomed.height(), rect.height(), 1.5);
}

TEST_F(TextFontsTest, DrawsTextAndNumbersAtTheBaseLinePointInTheAppliedFont)
{
    RecordingPaintDevice device;
    {
        // The block ends the painter before the device's log is read.
        QPainter qp(&device);
        KVPainter painter(&qp, 2.0f, 96, true, false);
        fonts.applyFont(Fret, &painter, 1.0f);
        KVTextFonts::drawNumber(&painter, QPointF(10, 20), -3);
        KVTextFonts::drawText(&painter, QPointF(30, 20), "let ring");
    }
    // The painter's factor of 2 is applied to the position: (10,20) arrives as (20,40) and (30,20)
    // as (60,40).
    EXPECT_EQ(device.log(),
              QStringList({"text \"-3\" at (20,40)", "text \"let ring\" at (60,40)"}));
    // The factor does not touch the font, which keeps the pixel size it was made with.
    EXPECT_EQ(device.calls().front().font.pixelSize(), 9);
}

TEST(ScaleHtmlFontSizes, RewritesTheFirstSizeOfEachStyleAttribute)
{
    // Sizes grow by dpi / 96 and points come out as pixels, so 12pt at 600 dpi becomes 12 x 600 /
    // 96 = 75px. Within one attribute only the first size changes: 6pt doubles to 12px at 192 dpi
    // while the 7pt after it stays. An attribute without its closing quote is left alone.
    const struct
    {
        int dpi;
        const char* in;
        const char* out;
    } cases[] = {
        {96, R"(<p style="font-size: 12 pt">)", R"(<p style="font-size: 12px">)"},
        {600, R"(<p style="font-size:12pt">)", R"(<p style="font-size:75px">)"},
        {192, R"(<p style="font-size:12px">)", R"(<p style="font-size:24px">)"},
        {192, R"(<p style="font-size:10.5pt">)", R"(<p style="font-size:20.5pt">)"},
        {96, R"(<p style="font-size:large">)", R"(<p style="font-size:0large">)"},
        {192, R"(<p style="color:red">x</p>)", R"(<p style="color:red">x</p>)"},
        {192, R"(<a style="font-size:5pt"><b style="font-size:6pt; font-size:7pt">)",
         R"(<a style="font-size:10px"><b style="font-size:12px; font-size:7pt">)"},
        {192, "no styles at all", "no styles at all"},
        {192, R"(<p style="font-size:5pt)", R"(<p style="font-size:5pt)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KVTextFonts::scaleHtmlFontSizes(QString::fromUtf8(c.in), c.dpi),
                  QString::fromUtf8(c.out))
            << c.in << " at " << c.dpi;
}

TEST(FontFamilies, WindowsFamiliesResolveToTheInstalledMetricCompatibleFonts)
{
    // Names match in any letter case, and a family that needs no substitute resolves to itself.
    // Metric-compatible fonts have the same character widths, so replacing one by the other does
    // not move the text.
    const struct
    {
        const char* requested;
        const char* expected;
    } cases[] = {{"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
                 {"times new roman", "Liberation Serif"}, {"Arial", "Liberation Sans"},
                 {"Helvetica", "Liberation Sans"},        {"Courier New", "Liberation Mono"},
                 {"Korvalin 6 Jazz", "Korvalin 6 Jazz"}};
    ASSERT_TRUE(KVFontFamilies::registerShippedFonts());
    for (const auto& c : cases) {
        const QString family = KVFontFamilies::resolve(QString::fromUtf8(c.requested));
        EXPECT_EQ(QFontInfo(QFont(family, 12)).family(), QString::fromUtf8(c.expected))
            << c.requested;
    }
}

// Run by CTest a second time under a font configuration that, like the URW fonts, claims
// Times and Arial for other families: the renderer's families must not move.
TEST(FontFamilies, ResolutionIgnoresTheSystemsPreferredSubstitutes)
{
    // Names the family that the test configuration prefers. Without it there is nothing to prove,
    // so an ordinary run skips the test.
    const QByteArray preferred = qgetenv("PLENORA_FONTCONFIG_PREFERS");
    if (preferred.isEmpty())
        GTEST_SKIP() << "runs under the test font configuration only";
    if (!QFontDatabase::hasFamily(QString::fromUtf8(preferred)))
        GTEST_SKIP() << preferred.constData() << " is not installed";
    // The configuration is in effect: a family it claims goes to its preference.
    EXPECT_EQ(QFontInfo(QFont("Plenora Probe Serif", 12)).family(), QString::fromUtf8(preferred));
    // The resolved name has to hold its ground against the configuration that the check above has
    // just shown to be active.
    EXPECT_EQ(QFontInfo(QFont(KVFontFamilies::resolve("Times"), 12)).family(),
              QStringLiteral("Liberation Serif"));
    EXPECT_EQ(QFontInfo(QFont(KVFontFamilies::resolve("Arial"), 12)).family(),
              QStringLiteral("Liberation Sans"));
    TestRenderContext context;
    KVRendererStylesheet style;
    context.style = &style;
    KVTextFonts fonts(&context);
    EXPECT_EQ(QFontInfo(fonts.font(Title, 1.0f)).family(), QStringLiteral("Liberation Serif"));
    // Once registered, code asking for the Windows families by name gets the same fonts.
    ASSERT_TRUE(KVFontFamilies::registerShippedFonts());
    EXPECT_EQ(QFontInfo(QFont("Times", 12)).family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(QFontInfo(QFont("Arial", 12)).family(), QStringLiteral("Liberation Sans"));
}

TEST(CurveDrawing, FillsTheCrescentBetweenTheCurveAndItsShiftedCopy)
{
    RecordingPaintDevice device;
    const QPointF start(0, 0);
    const QPointF end(30, 0);
    const QPointF c1(10, -10);
    const QPointF c2(20, -10);
    {
        QPainter qp(&device);
        KVPainter painter(&qp, 1.0f, 192, true, false);
        painter.setPen(QColor(10, 20, 30));
        KVCurveDrawing::drawCurve(&painter, start, end, c1, c2, 2, 192);   // cubic
        // A second control point equal to the end point selects the quadratic form, with c1 as its
        // only control point.
        KVCurveDrawing::drawCurve(&painter, start, end, c1, end, 2, 192);  // quadratic
        // Start and end coincide, so there is no chord to take a right angle from, and no call may
        // reach the device.
        KVCurveDrawing::drawCurve(&painter, start, start, c1, c2, 2, 192); // nothing
    }
    ASSERT_EQ(device.calls().size(), 2u);
    // Weight 2 at 192 dpi pushes the copy 4 units sideways, at right angles to the chord.
    const QPainterPath& cubic = device.calls()[0].path;
    // One move and two cubic curves of three points each make 7 elements: out over 1 and 2 to the
    // end at 3, back over 4 and 5 to the start at 6. The way back runs in reverse, so 1 pairs with
    // 5 and 2 with 4. Only the control points are shifted; both curves share their end points,
    // which gives the crescent its tips.
    ASSERT_EQ(cubic.elementCount(), 7);
    EXPECT_EQ(QPointF(cubic.elementAt(3)), end);
    EXPECT_EQ(QPointF(cubic.elementAt(6)), start);
    EXPECT_EQ(QPointF(cubic.elementAt(1)) - QPointF(cubic.elementAt(5)), QPointF(0, -4));
    EXPECT_EQ(QPointF(cubic.elementAt(2)) - QPointF(cubic.elementAt(4)), QPointF(0, -4));
    // The shape is filled with the colour of the pen, not with the painter's brush.
    EXPECT_EQ(device.calls()[0].brush.color(), QColor(10, 20, 30));
    EXPECT_EQ(device.calls()[0].brush.style(), Qt::SolidPattern);
    // Quadratic arcs, stored as cubics: their control points are two thirds of the way.
    const QPainterPath& quadratic = device.calls()[1].path;
    ASSERT_EQ(quadratic.elementCount(), 7);
    // A cubic control point lies two thirds of the way from the end point to the quadratic one, so
    // a shift of 4 shows up as 8/3. Thirds are not exact in binary, hence the small tolerance.
    const QPointF shift = QPointF(quadratic.elementAt(1)) - QPointF(quadratic.elementAt(5));
    EXPECT_NEAR(shift.x(), 0, 1e-9);
    EXPECT_NEAR(shift.y(), -4.0 * 2 / 3, 1e-9);
}

TEST(CurveDrawing, PageBrushIsWhiteWhilePrinting)
{
    const QBrush paper(QColor(245, 245, 245));
    // Comparing addresses shows that the caller's own brush comes back and not a copy, so it must
    // live as long as the returned reference is used.
    EXPECT_EQ(&KVCurveDrawing::pageBrush(false, paper), &paper);
    EXPECT_EQ(KVCurveDrawing::pageBrush(true, paper), QBrush(Qt::white, Qt::SolidPattern));
}

} // namespace
