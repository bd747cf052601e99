/*
 * Loads each built-in music font document into a QSvgRenderer and checks that the glyph table of
 * MusicFontGlyphs can be drawn and placed from it. SetUp parses the document, records what Qt logs
 * meanwhile and measures the quarter head, whose height is the unit of the proportion checks. The
 * tests then go from a table id or a glyph name through resolve() to an element, and from there to
 * rectangles and anchor points in document coordinates. Y grows downwards, so a point below
 * another has the larger y.
 */
#include "resources/renderer/musicfontglyphs.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = MusicFontGlyphs::Kind;

// A Qt message handler is a plain function without user data, so what it collects has to live in a
// global.
QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

// A music font document as the glyph cache sees it: element bounds mapped to the document.
class MusicFontTest : public ::testing::TestWithParam<const char*>
{
protected:
    // Runs before each test, so each one parses the document afresh and sees only the messages of
    // its own parse.
    void SetUp() override
    {
        g_messages.clear();
        // The parser reports problems through Qt's logging, so the handler is swapped for just the
        // parse. It is restored before the first ASSERT, which would leave SetUp early and keep it
        // installed.
        const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
        svg = std::make_unique<QSvgRenderer>(QString::fromUtf8(GetParam()));
        qInstallMessageHandler(previous);
        ASSERT_TRUE(svg->isValid()) << GetParam();
        quarterHeight = svg->boundsOnElement("quarter").height();
        // inQuarters() divides by this height. A failed ASSERT in SetUp also keeps the test body
        // from running.
        ASSERT_GT(quarterHeight, 0);
    }

    // The bounds of an element leave out the transforms of the groups around it. Mapping them here
    // makes rectangles from different groups comparable.
    QRectF rect(const QString& id) const
    {
        return svg->transformForElement(id).mapRect(svg->boundsOnElement(id));
    }
    QString resolve(const QString& name) const
    {
        return MusicFontGlyphs::resolveElement(*svg, name);
    }
    QRectF ink(const QString& name) const { return rect(resolve(name)); }
    // The box is a separate element, such as FineBBox for Fine. resolve() gives the name back when
    // nothing matches, so the existence check decides whether to fall back to the ink.
    QRectF box(const QString& name) const
    {
        const QString boxId = resolve(name + "BBox");
        return svg->elementExists(boxId) ? rect(boxId) : ink(name);
    }
    bool hasAnchor(const QString& name, const QString& kind) const
    {
        return svg->elementExists(resolve(name + kind));
    }
    // An anchor is a small marker element whose centre is the point. Its existence is not checked
    // here; ask hasAnchor() first where it may be missing.
    QPointF anchor(const QString& name, const QString& kind) const
    {
        return rect(resolve(name + kind)).center();
    }
    // Height or width in quarter-note-head heights, the unit the glyph cache scales by.
    double inQuarters(double length) const { return length / quarterHeight; }

    std::unique_ptr<QSvgRenderer> svg;
    double quarterHeight = 0;
};

// The parse has already happened in SetUp, so the body only looks at what was collected there.
TEST_P(MusicFontTest, LoadsWithoutWarnings)
{
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('\n').toStdString();
}

TEST_P(MusicFontTest, EveryGlyphNameResolvesToAnElementThatDrawsInk)
{
    for (int id = 0; id < MusicFontGlyphs::count; ++id) {
        // Mirrored ids have no element name of their own; they refer to a base id instead.
        if (MusicFontGlyphs::kind(id) == Kind::Mirrored)
            continue;
        const QString name = MusicFontGlyphs::elementName(id);
        const QString element = resolve(name);
        ASSERT_TRUE(svg->elementExists(element)) << id << " " << name.toStdString();

        // The element is stretched to fill the image whatever its size in the document, so one
        // pixel threshold serves large and small glyphs alike.
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg->render(&painter, element, QRectF(0, 0, 48, 48));
        // Painting must be finished before the pixels are read.
        painter.end();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        // Only pixels more than half opaque count, so an empty group or a faint edge does not pass
        // as a drawn glyph.
        EXPECT_GT(inked, 4) << id << " " << name.toStdString() << " draws nothing";
    }
}

// An XML id cannot start with a digit, so the digit is written as its character code: 8va becomes
// _x38_va.
TEST_P(MusicFontTest, DigitLedGlyphsExistOnlyEscaped)
{
    for (int id : {51, 52, 53, 90, 91, 92, 93}) {
        const QString name = MusicFontGlyphs::elementName(id);
        const QString escaped = MusicFontGlyphs::escapedElementId(name);
        EXPECT_NE(escaped, name);
        // The lookup tries the name as given first, so an element with the raw name would hide the
        // escaped one.
        EXPECT_FALSE(svg->elementExists(name)) << name.toStdString();
        EXPECT_TRUE(svg->elementExists(escaped)) << escaped.toStdString();
        EXPECT_EQ(resolve(name), escaped);
    }
}

TEST_P(MusicFontTest, PlacedGlyphsCarryAnchorsInsideTheirBoxes)
{
    struct Group
    {
        // Both ends are inclusive: 0 to 4 covers five ids, and 54 to 54 covers one.
        int first;
        int last;
        QStringList anchors;
    };
    const QStringList stemAnchors = {"LeftAnchor", "RightAnchor", "TopRightAnchor"};
    const Group groups[] = {
        {0, 4, {"LeftAnchor"}},                  // clefs, on their reference line
        {5, 9, {"LeftAnchor"}},                  // accidentals, on their pitch
        {10, 36, stemAnchors},                   // note heads, at the stem attachment points
        {47, 53, {"LeftAnchor"}},                // rests
        {54, 54, {"LeftAnchor"}},                // the flag, at the stem join
        {75, 84, {"LeftAnchor", "RightAnchor"}}, // digits
        {150, 152, stemAnchors},                 // slash heads
    };
    // In document units. Anchors may sit right on the edge of a box, so it grows by this much on
    // each side: one from 10 to 20 accepts points from 9.5 to 20.5.
    const double tolerance = 0.5;
    for (const Group& group : groups) {
        for (int id = group.first; id <= group.last; ++id) {
            const QString name = MusicFontGlyphs::elementName(id);
            const QRectF b = box(name).adjusted(-tolerance, -tolerance, tolerance, tolerance);
            for (const QString& kind : group.anchors) {
                // Stops the test at the first missing marker, because the point computed from it
                // would mean nothing.
                ASSERT_TRUE(hasAnchor(name, kind)) << name.toStdString() << kind.toStdString();
                const QPointF a = anchor(name, kind);
                EXPECT_TRUE(b.contains(a)) << name.toStdString() << kind.toStdString();
            }
        }
    }
}

// A stem down starts at the left anchor and a stem up at the top right one. Both are compared with
// the centre of the ink, so the check holds for heads of different shape and size.
TEST_P(MusicFontTest, HeadsAttachStemsOnOppositeSides)
{
    for (const char* name : {"quarter", "half", "cross", "slashHead"}) {
        const QRectF i = ink(name);
        const QPointF left = anchor(name, "LeftAnchor");
        const QPointF upStem = anchor(name, "TopRightAnchor");
        EXPECT_LT(left.x(), i.center().x()) << name;
        EXPECT_GT(upStem.x(), i.center().x()) << name;
        // a stem down leaves the lower half of the head, a stem up the upper half
        EXPECT_GT(left.y(), i.center().y()) << name;
        EXPECT_LT(upStem.y(), i.center().y()) << name;
    }
}

// Sizes in quarter-head heights and the side of each reference point catch a wrong scale
// between heads and other symbols and an outline that was not flipped.
TEST_P(MusicFontTest, GlyphsHaveEngravingProportionsAndStandUpright)
{
    // With a quarter head 10 units high, the G clef must be between 62 and 82 units high.
    EXPECT_NEAR(inQuarters(ink("GClef").height()), 7.2, 1.0);
    EXPECT_NEAR(inQuarters(ink("FClef").height()), 3.3, 0.6);
    EXPECT_NEAR(inQuarters(ink("sharp").height()), 2.8, 0.5);
    EXPECT_NEAR(inQuarters(ink("flag").height()), 3.0, 0.5);
    EXPECT_NEAR(inQuarters(ink("digit_4").height()), 2.0, 0.3);
    // Here the head is measured against its own height, so this is its width to height ratio.
    EXPECT_NEAR(inQuarters(ink("quarter").width()), 1.3, 0.25);

    const QRectF g = ink("GClef");
    EXPECT_GT(anchor("GClef", "LeftAnchor").y(), g.center().y()) << "G line below the middle";
    const QRectF f = ink("FClef");
    EXPECT_LT(anchor("FClef", "LeftAnchor").y(), f.center().y()) << "F line above the middle";
    const QRectF flag = ink("flag");
    // The join must lie in the top tenth: for a flag 30 units high, less than 3 units below its
    // top edge.
    EXPECT_LT(anchor("flag", "LeftAnchor").y(), flag.top() + flag.height() * 0.1) << "join on top";
    const QRectF flat = ink("flat");
    EXPECT_GT(anchor("flat", "LeftAnchor").y(), flat.center().y()) << "flat bowl at the bottom";
    const QRectF fermata = ink("FermataMedium");
    EXPECT_GT(anchor("FermataMedium", "LeftAnchor").y(), fermata.center().y()) << "arc above";
}

// box() uses the BBox element where there is one. The ink alone would vary in height with the
// letters of each text.
TEST_P(MusicFontTest, TextGlyphsShareABaseLineBox)
{
    // Glyphs with and without descenders or capitals get boxes of one height.
    const double height = box("Fine").height();
    for (const char* name : {"DaCapo", "DSalCoda", "DSSalDoubleCoda"})
        EXPECT_NEAR(box(name).height(), height, 0.01 * height) << name;
    // Dynamics are compared among themselves, since their boxes need not be as high as those of
    // the words above.
    const double dynamics = box("p").height();
    for (const char* name : {"ppp", "mf", "fff"})
        EXPECT_NEAR(box(name).height(), dynamics, 0.01 * dynamics) << name;
}

INSTANTIATE_TEST_SUITE_P(BuiltInFonts, MusicFontTest,
                         ::testing::Values(":/renderer/resources/notes.svg",
                                           ":/renderer/resources/notes_jazz.svg"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // resource path cannot serve as one. Names must also be unique: a
                             // third font needs its own case here, as each index but 0 yields
                             // jazz.
                             return std::string(info.index == 0 ? "plain" : "jazz");
                         });

} // namespace
