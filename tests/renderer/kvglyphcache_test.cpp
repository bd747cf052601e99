/*
 * Tests the cache that turns the elements of an SVG music font into measured boxes, anchors,
 * pixmaps and vector drawings. The fixture feeds it a small font held in this file, whose shapes
 * have sizes that can be scaled by hand; the tests at the end load the built-in fonts or fonts
 * that cannot be used. Zoom and grayed opacity come from a shared context and are changed before
 * clearCaches, since a loaded glyph keeps the pixmap it was made with. Drawing goes through
 * KVPainter to an image or a recording device, whose ink or calls are then compared. One test
 * covers the rewriting of recorded pictures to black.
 */
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvpicturerecolour.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/testrendercontext.h"

#include <QDir>
#include <QImage>
#include <QPicture>
#include <QPixmap>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A music font with known geometry. Its reference height ("quarter") is 10 units, so at the
// default staff space of 6 a plain glyph is scaled by 0.6 and a note head by 0.7.
const char kFont[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"
     viewBox="0 0 200 100">
  <rect id="quarter" x="0" y="0" width="10" height="10"/>
  <rect id="cross" x="0" y="20" width="10" height="10"/>
  <g transform="translate(10,0)"><rect id="GClef" x="10" y="30" width="10" height="20"/></g>
  <rect id="GClefBBox" x="18" y="32" width="14" height="16" fill="none"/>
  <rect id="GClefLeftAnchor" x="19" y="39" width="2" height="2"/>
  <rect id="GClefRightAnchor" x="29" y="34" width="2" height="2"/>
  <path id="flag" d="M50,0 L54,0 L50,20 Z"/>
  <rect id="flagBBox" x="50" y="2" width="6" height="16" fill="none"/>
  <rect id="flagLeftAnchor" x="49" y="1" width="2" height="2"/>
  <rect id="sharp_2_" x="70" y="0" width="5" height="10"/>
  <rect id="sharp_1_" x="80" y="0" width="6" height="10"/>
  <rect id="flat" x="90" y="0" width="3" height="10"/>
  <rect id="flat_1_" x="95" y="0" width="5" height="10"/>
  <rect id="natural_3_" x="100" y="0" width="4" height="10"/>
  <rect id="_x31_6thRest" x="110" y="0" width="5" height="10"/>
  <rect id="augmentationDot" x="120" y="0" width="0.5" height="0.5"/>
  <rect id="Coda" x="130" y="0" width="10" height="10" fill="red" stroke="blue" stroke-width="2"/>
  <rect id="Segno" x="150" y="0" width="10" height="10" fill="none" stroke="rgb(0,200,0)"
        stroke-width="2"/>
</svg>)svg";

// Well-formed SVG with a usable clef but without "quarter", the element whose height sets the
// scale. The cache must refuse it as a font.
const char kNoQuarterFont[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">
  <rect id="GClef" x="0" y="0" width="10" height="20"/>
</svg>)svg";

// These two paths are just keys for readTestFont; no such files are needed.
const QString kFontPath = QStringLiteral(":/test/font.svg");
const QString kNoQuarterPath = QStringLiteral(":/test/noquarter.svg");
// The font the cache falls back to. The fallback test compares this path with the one the cache
// reports, so the two must stay equal.
const QString kDefaultFont = QStringLiteral(":/renderer/resources/notes.svg");

QByteArray readTestFont(const QString& path)
{
    if (path == kFontPath)
        return kFont;
    if (path == kNoQuarterPath)
        return kNoQuarterFont;
    // Other paths go to the real reader, so that the fallback to the default font still works
    // while this reader is installed.
    return KVGlyphCache::readBuiltInFont(path);
}

// Global because a Qt message handler is a plain function and cannot capture a local list.
// Messages of other types are dropped while the handler is installed.
QStringList g_warnings;
void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

QImage transparentImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without the fill the ink counts would include garbage.
    image.fill(Qt::transparent);
    return image;
}

// Counts partly covered edge pixels too, as any alpha above zero is ink here.
int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

class GlyphCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reader has to be in place before the load, or the test path would go to the built-in
        // reader. The assertion is fatal, so a test body does not run on a cache without a font.
        cache.setFontFileReader(readTestFont);
        cache.reloadSVGFont(kFontPath);
        ASSERT_TRUE(cache.isFontLoaded());
    }

    // Declared before the cache, which is given its address: members are built in this order and
    // destroyed in reverse, so the context outlives the cache.
    TestRenderContext context;
    KVGlyphCache cache{&context};
};

// The tolerance absorbs float rounding, since scales such as 0.6 have no exact binary value.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-4) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-4) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-4) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-4) << what;
}

void expectPoint(const QPointF& actual, const QPointF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-4) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-4) << what;
}

TEST_F(GlyphCacheTest, MeasuresInkBoxAndAnchorsThroughElementTransforms)
{
    // GClef: ink 10 x 20 at (20, 30) after its group's translation, box (18, 32) 14 x 16.
    expectRect(cache.glyphInkRect(1.0f, 2), QRectF(0, 0, 6, 12), "ink");
    // Relative to the ink corner (20, 30): (18 - 20) x 0.6 = -1.2 and (32 - 30) x 0.6 = 1.2, with
    // the size 14 x 16 scaled to 8.4 x 9.6.
    expectRect(cache.glyphBox(1.0f, 2), QRectF(-1.2, 1.2, 8.4, 9.6), "box");
    // Anchors from the box's corner; all but the right anchor one unit higher.
    expectPoint(cache.glyphLeftAnchor(1.0f, 2), QPointF(1.2, 3.8), "left");
    // The marker's centre is (30, 35), which is (12, 3) from the box corner and (7.2, 1.8) when
    // scaled. The left marker's centre (20, 40) gives (1.2, 4.8), and one unit less makes the 3.8
    // above.
    expectPoint(cache.glyphRightAnchor(1.0f, 2), QPointF(7.2, 1.8), "right");
    expectPoint(cache.glyphTopLeftAnchor(1.0f, 2), QPointF(1.2, 3.8), "top-left copies left");
    expectPoint(cache.glyphTopRightAnchor(1.0f, 2), QPointF(7.2, 1.8), "top-right copies right");
    // Twice the staff scale, twice the geometry.
    expectRect(cache.glyphBox(2.0f, 2), QRectF(-2.4, 2.4, 16.8, 19.2), "box at scale 2");
    EXPECT_EQ(cache.glyphName(2), QStringLiteral("GClef"));
}

TEST_F(GlyphCacheTest, GlyphWithoutBoxOrAnchorsUsesItsInk)
{
    // Glyph 33 is the "quarter" element, which has no box or anchor elements beside it. Its
    // anchors are then exactly (0, 0), without the one-unit shift that measured anchors get.
    expectRect(cache.glyphBox(1.0f, 33), cache.glyphInkRect(1.0f, 33), "box");
    for (const QPointF& anchor :
         {cache.glyphLeftAnchor(1.0f, 33), cache.glyphRightAnchor(1.0f, 33),
          cache.glyphTopLeftAnchor(1.0f, 33), cache.glyphTopRightAnchor(1.0f, 33)})
        expectPoint(anchor, QPointF(0, 0), "anchor");
}

TEST_F(GlyphCacheTest, InkWidthFollowsNameResolutionKindAndFactor)
{
    // Widths are the element's width times 0.6, or 0.7 for heads. The rival elements differ in
    // width so that a wrong choice shows: "sharp_1_" gives 6 x 0.6 = 3.6 where "sharp_2_" would
    // give 3.0, and "flat" gives 1.8 where "flat_1_" would give 3.0.
    const struct
    {
        int id;
        double width;
        const char* why;
    } cases[] = {
        {5, 3.6, "\"_1_\" wins over \"_2_\""},
        {7, 1.8, "the plain name wins over \"_1_\""},
        {9, 2.4, "a \"_3_\" suffix is found"},
        {51, 3.0, "a name led by a digit is found escaped"},
        {74, 1.0, "a scaled ink below 1 becomes exactly 1"},
        {33, 7.0, "note heads get one unit more than the staff space"},
        {37, 7.0 * 0.65, "grace heads of the same element are scaled by the grace factor"},
        {13, 7.0, "drum heads are note heads"},
        {56, 6.0 * 0.65, "grace drum heads use the plain staff space"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cache.glyphInkRect(1.0f, unsigned(c.id)).width(), c.width, 1e-4)
            << c.id << ": " << c.why;
    EXPECT_EQ(cache.glyphName(5), QStringLiteral("sharp_1_"));
    // An XML id cannot begin with a digit, so the "1" is written as its character code, 31 in
    // hexadecimal.
    EXPECT_EQ(cache.glyphName(51), QStringLiteral("_x31_6thRest"));
}

TEST_F(GlyphCacheTest, InvalidIdsHaveNoGeometryAndDrawNothing)
{
    // 193 is the first id past the last glyph, 192. The negative ids wrap to huge values in the
    // getters that take unsigned but reach glyphPixmap and the painter as negative, so both ends
    // of the range are tried.
    for (int id : {193, 500, -1, -200}) {
        EXPECT_TRUE(cache.glyphBox(1.0f, unsigned(id)).isNull()) << id;
        EXPECT_TRUE(cache.glyphInkRect(1.0f, unsigned(id)).isNull()) << id;
        EXPECT_EQ(cache.glyphLeftAnchor(1.0f, unsigned(id)), QPointF()) << id;
        EXPECT_EQ(cache.glyphPixmap(1.0f, id, false), nullptr) << id;
        RecordingPaintDevice device;
        QPainter qp(&device);
        KVPainter painter(&qp, 1.0f, 96, true, false);
        painter.drawGlyphAt(&cache, 1.0f, id, 10, 10, false);
        qp.end();
        // Not even the "FontMissing" text appears, which a valid glyph without a pixmap does
        // produce.
        EXPECT_TRUE(device.calls().empty()) << id;
    }
}

TEST_F(GlyphCacheTest, MirroredGlyphFlipsWithinTheInkHeightOnWholeUnits)
{
    // flag (54): ink 2.4 x 12, box (0, 1.2) 3.6 x 9.6, left anchor (0, -1).
    expectRect(cache.glyphBox(1.0f, 54), QRectF(0, 1.2, 3.6, 9.6), "base box");
    expectRect(cache.glyphInkRect(1.0f, 55), cache.glyphInkRect(1.0f, 54), "ink");
    // Flipping within the ink height of 12 puts the box's top at 12 - (1.2 + 9.6) = 1.2; the
    // fractions are then cut, so 1.2, 3.6 and 9.6 become 1, 3 and 9.
    expectRect(cache.glyphBox(1.0f, 55), QRectF(0, 1, 3, 9), "box");
    // The anchor's height is also counted from the other end of the ink: 12 - (-1) = 13. The flag
    // has no right anchor element, so that one starts from 0 and becomes 12.
    expectPoint(cache.glyphLeftAnchor(1.0f, 55), QPointF(0, 13), "left anchor");
    expectPoint(cache.glyphRightAnchor(1.0f, 55), QPointF(0, 12), "right anchor");

    const QImage base = cache.glyphPixmap(1.0f, 54, false)->toImage();
    const QImage mirror = cache.glyphPixmap(1.0f, 55, false)->toImage();
    // Compared pixel for pixel with a vertical flip, so the mirror cannot be a separately rendered
    // shape with other edge pixels.
    EXPECT_EQ(mirror, base.mirrored(false, true));
    EXPECT_EQ(cache.glyphPixmap(1.0f, 55, true)->toImage(),
              cache.glyphPixmap(1.0f, 54, true)->toImage().mirrored(false, true));
}

TEST_F(GlyphCacheTest, PixmapsAreRenderedAtTheZoomWithTheGrayedOpacity)
{
    context.zoomValue = 2.0f;
    context.grayed = 0.5f;
    // SetUp has already loaded the font, so whatever was made with the earlier zoom and opacity
    // has to go before the glyphs are asked for.
    cache.clearCaches();
    // Ink 7 x 7 at zoom 2: 14 x 14 pixels plus one.
    const QPixmap* pixmap = cache.glyphPixmap(1.0f, 33, false);
    const QPixmap* grayed = cache.glyphPixmap(1.0f, 33, true);
    ASSERT_NE(pixmap, nullptr);
    ASSERT_NE(grayed, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(15, 15));
    EXPECT_EQ(grayed->size(), QSize(15, 15));
    // The middle pixel is clear of smoothed edges, so it shows the full opacity: 255 plain, and
    // half of it, about 128, grayed.
    EXPECT_EQ(qAlpha(pixmap->toImage().pixel(7, 7)), 255);
    EXPECT_NEAR(qAlpha(grayed->toImage().pixel(7, 7)), 128, 2);
    // Loaded once: the same pixmap comes back until the cache is cleared.
    EXPECT_EQ(cache.glyphPixmap(1.0f, 33, false), pixmap);
}

TEST_F(GlyphCacheTest, GlyphLoadedOffTheOwnerThreadHasGeometryButNoPixmaps)
{
    // A QPixmap belongs to the GUI thread, so a glyph loaded by a worker gets its measurements
    // alone. Joining before the checks keeps the two threads from using the cache at once.
    std::thread worker([this] { cache.ensureGlyph(1.0f, 2); });
    worker.join();
    expectRect(cache.glyphBox(1.0f, 2), QRectF(-1.2, 1.2, 8.4, 9.6), "box");
    // Asking again from the owner thread does not make up for it: the glyph counts as loaded and
    // stays without pixmaps.
    EXPECT_EQ(cache.glyphPixmap(1.0f, 2, false), nullptr);
    EXPECT_EQ(cache.glyphPixmap(1.0f, 2, true), nullptr);
}

TEST_F(GlyphCacheTest, DrawsTheCachedPixmapAtTheBoxCornerOrFontMissing)
{
    context.zoomValue = 2.0f;
    cache.clearCaches();
    RecordingPaintDevice device;
    // Lets the recorder trace a pixmap back to its glyph, so that the log can name ids instead of
    // anonymous images.
    device.nameGlyphPixmaps(&cache);
    {
        QPainter qp(&device);
        KVPainter painter(&qp, 2.0f, 96, true, false);
        // GClef's box starts 1.2 left of and 1.2 below its ink origin.
        painter.drawGlyphAt(&cache, 1.0f, 2, 10, 20, false);
        painter.drawGlyphAt(&cache, 1.0f, 33, 10, 20, true);
    }
    // The box offset is taken off before zooming: (10 + 1.2) x 2 = 22.4 and (20 - 1.2) x 2 = 37.6.
    // The head's box starts at its ink, so its point is simply doubled.
    EXPECT_EQ(device.log(), QStringList({"glyph 2 at (22.4,37.6)", "grayed glyph 33 at (20,40)"}));

    // Loaded while in vector mode: no pixmap after switching back without clearing.
    cache.clearCaches();
    cache.setVectorMode(true);
    // Loading in vector mode makes no pixmap, and leaving the mode does not load the glyph again.
    // Code that goes back to pixmaps has to clear the cache if glyphs were loaded meanwhile.
    cache.ensureGlyph(1.0f, 33);
    cache.setVectorMode(false);
    device.clear();
    {
        QPainter qp(&device);
        KVPainter painter(&qp, 2.0f, 96, true, false);
        painter.drawGlyphAt(&cache, 1.0f, 33, 10, 20, false);
    }
    EXPECT_EQ(device.log(), QStringList({"text \"FontMissing\" at (20,40)"}));
}

// A glyph is drawn as a vector while vector mode is on, even when a pixmap made before is still
// cached (a rotated glyph switches vector mode on for one call); pixmaps come back after.
TEST_F(GlyphCacheTest, VectorModeHidesCachedPixmapsFromThePainter)
{
    const QPixmap* pixmap = cache.glyphPixmap(1.0f, 33, false);
    ASSERT_NE(pixmap, nullptr);
    cache.setVectorMode(true);
    // A null pixmap here, although one is cached, is what keeps the painter from using it.
    EXPECT_EQ(cache.glyphPixmap(1.0f, 33, false), nullptr);
    RecordingPaintDevice device;
    {
        QPainter qp(&device);
        KVPainter painter(&qp, 1.0f, 96, true, false);
        painter.drawGlyphAt(&cache, 1.0f, 33, 10, 20, false);
    }
    EXPECT_TRUE(device.calls(RecordedCall::Pixmap).empty());
    // The outline may arrive as several paths, so their bounds are united before the comparison.
    QRectF bounds;
    for (const RecordedCall& call : device.calls(RecordedCall::Path))
        bounds |= call.path.boundingRect();
    // The quarter's 7 x 7 ink at its box corner (the box starts at the ink).
    expectRect(bounds, QRectF(10, 20, 7, 7), "outline");
    cache.setVectorMode(false);
    // The very same pointer returns, which shows that the mode hides the pixmap and does not
    // discard it.
    EXPECT_EQ(cache.glyphPixmap(1.0f, 33, false), pixmap);
}

TEST_F(GlyphCacheTest, PainterPlacesGlyphsByTheirAnchors)
{
    RecordingPaintDevice device;
    device.nameGlyphPixmaps(&cache);
    {
        QPainter qp(&device);
        KVPainter painter(&qp, 1.0f, 96, true, false);
        painter.drawGlyph(&cache, 2, LeftAnchor, 100, 50);
        painter.drawGlyph(&cache, 2, RightAnchor, 100, 50);
    }
    // Fatal on a wrong count, since the lines below index the calls.
    ASSERT_EQ(device.calls().size(), 2u);
    // The anchor lands on the point: the pixmap goes to the point minus the anchor, snapped to
    // a pixel centre.
    EXPECT_EQ(device.calls()[0].glyph, 2);
    // The clef's left anchor (1.2, 3.8) puts the pixmap near (98.8, 46.2), and its right anchor
    // (7.2, 1.8) near (92.8, 48.2). One pixel of tolerance leaves room for the snapping.
    EXPECT_NEAR(device.calls()[0].rect.x(), 100 - 1.2, 1.0);
    EXPECT_NEAR(device.calls()[0].rect.y(), 50 - 3.8, 1.0);
    EXPECT_NEAR(device.calls()[1].rect.x(), 100 - 7.2, 1.0);
    EXPECT_NEAR(device.calls()[1].rect.y(), 50 - 1.8, 1.0);
}

// Rows of the image that hold ink, top and bottom halves.
std::pair<int, int> inkInHalves(const QImage& image, const QRect& area)
{
    // Each inked pixel adds one, so a wide row weighs more than a narrow one. The centre row
    // counts as bottom.
    int top = 0;
    int bottom = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                (y < area.center().y() ? top : bottom) += 1;
    return {top, bottom};
}

TEST_F(GlyphCacheTest, VectorModeRecordsTheElementAndMirrorsFlippedInTheSameRectangle)
{
    // A large zoom gives the narrow flag enough pixels for its two halves to be compared.
    context.zoomValue = 4.0f;
    cache.clearCaches();
    cache.setVectorMode(true);
    EXPECT_EQ(cache.glyphPixmap(1.0f, 54, false), nullptr);
    QImage flag = transparentImage(60, 60);
    QImage mirrored = transparentImage(60, 60);
    for (auto [image, id] : {std::pair{&flag, 54}, std::pair{&mirrored, 55}}) {
        QPainter qp(image);
        KVPainter painter(&qp, 4.0f, 96, true, false);
        painter.drawGlyphAt(&cache, 1.0f, id, 2, 2, false);
    }
    // The flag's ink (9.6 x 48 at zoom 4) starts at (2, 2) - box offset (0, 1.2): device (8, 3.2).
    const QRect area(7, 2, 12, 51);
    const auto [flagTop, flagBottom] = inkInHalves(flag, area);
    const auto [mirrorTop, mirrorBottom] = inkInHalves(mirrored, area);
    // The flag is a triangle that tapers to a point at the bottom, so its top half holds three
    // quarters of the area, three times the bottom half. Asking for more than twice leaves room
    // for edge pixels, and the mirror must show the reverse.
    EXPECT_GT(flagTop, 2 * flagBottom);
    EXPECT_GT(mirrorBottom, 2 * mirrorTop);
    // Equal counts for the whole image and for the cut-out mean that no ink lies outside the area.
    EXPECT_EQ(inkedPixels(flag), inkedPixels(flag.copy(area)));
    EXPECT_EQ(inkedPixels(mirrored), inkedPixels(mirrored.copy(area)));
}

TEST_F(GlyphCacheTest, VectorGlyphKeepsItsSizeOnHighResolutionDevices)
{
    cache.setVectorMode(true);
    // A drawing that followed the resolution would come out 600 / 96 = 6.25 times as large on the
    // second device.
    for (int dpi : {96, 600}) {
        RecordingPaintDevice device(QSize(400, 300), dpi);
        {
            QPainter qp(&device);
            KVPainter painter(&qp, 1.0f, dpi, true, false);
            painter.drawGlyphAt(&cache, 1.0f, 33, 10, 20, false);
        }
        QRectF bounds;
        // The same element may be recorded as a path or as a plain rectangle, so both kinds are
        // gathered.
        for (const RecordedCall& call : device.calls())
            if (call.kind == RecordedCall::Path || call.kind == RecordedCall::Rects)
                bounds |= call.kind == RecordedCall::Path ? call.path.boundingRect() : call.rect;
        // The quarter's ink, 7 x 7 at (10, 20), whatever the device's resolution.
        expectRect(bounds, QRectF(10, 20, 7, 7), dpi == 96 ? "96 dpi" : "600 dpi");
    }
}

TEST_F(GlyphCacheTest, PrintedVectorGlyphsAreBlackOnly)
{
    cache.setVectorMode(true);
    for (bool printing : {false, true}) {
        // The flag changes between two draws without clearCaches, so the colours have to follow
        // the context as it is when drawing.
        context.printing = printing;
        QImage image = transparentImage(80, 40);
        {
            QPainter qp(&image);
            KVPainter painter(&qp, 1.0f, 96, true, false);
            painter.drawGlyphAt(&cache, 4.0f, 96, 2, 2, false);  // red fill, blue stroke
            painter.drawGlyphAt(&cache, 4.0f, 97, 40, 2, false); // green stroke, no fill
        }
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Smoothed edges of black shapes on a transparent image stay black with a lower
                // alpha, so they do not count as coloured. On a white background they would turn
                // gray and be counted.
                coloured += qAlpha(p) > 0 && (qRed(p) | qGreen(p) | qBlue(p)) != 0 ? 1 : 0;
            }
        // Without this check an empty image would pass the printing case, having no coloured
        // pixels either.
        EXPECT_GT(inkedPixels(image), 400) << printing;
        if (printing)
            EXPECT_EQ(coloured, 0);
        else
            EXPECT_GT(coloured, 400);
    }
}

TEST(PictureRecolour, RewritesPensAndBrushesWithShortAndLongLengths)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        // Width, dashes and cap differ from a default pen, so losing one of them in the rewriting
        // would show below.
        QPen pen(QColor(200, 10, 10), 3.5, Qt::DashLine, Qt::RoundCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(QBrush(QColor(0, 0, 255), Qt::Dense4Pattern));
        painter.drawRect(QRectF(1, 1, 10, 10));
    }
    ASSERT_TRUE(KVPictureRecolour::recolourPicture(&picture));
    ASSERT_FALSE(picture.isNull());
    RecordingPaintDevice device;
    {
        QPainter painter(&device);
        // The picture is replayed into a recorder, because its pens and brushes can be read from
        // the resulting calls.
        painter.drawPicture(0, 0, picture);
    }
    ASSERT_FALSE(device.calls().empty());
    const RecordedCall& call = device.calls().back();
    EXPECT_EQ(call.pen.color(), QColor(0, 0, 0));
    EXPECT_DOUBLE_EQ(call.pen.widthF(), 3.5);
    EXPECT_EQ(call.pen.style(), Qt::DashLine);
    EXPECT_EQ(call.pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(call.brush.color(), QColor(0, 0, 0));
    // The brush loses its pattern as well as its colour and becomes solid black, while the pen
    // keeps its style.
    EXPECT_EQ(call.brush.style(), Qt::SolidPattern);

    // A rewritten record of 255 bytes or more takes the long length form.
    for (int size : {254, 255, 300}) {
        QByteArray body;
        body.append(char(12)); // a command left as it is
        // A record is a command byte, a length byte and the body. The length byte 255 announces
        // four more bytes, highest first, so 254 is the largest short length and 255 itself needs
        // the long form: 300 is written as 255, 0, 0, 1, 44.
        body.append(size >= 255 ? char(255) : char(size));
        if (size >= 255) {
            body.append(char(0)).append(char(0)).append(char(size >> 8)).append(char(size));
        }
        body.append(QByteArray(size, 'x'));
        QByteArray out;
        ASSERT_TRUE(
            KVPictureRecolour::recolourRecords(body, &out, QDataStream::Qt_DefaultCompiledVersion));
        // A command that sets no colour must come out byte for byte, with the same form of length.
        EXPECT_EQ(out, body) << size;
    }
    // A record running past the end is refused.
    QByteArray truncated("\x0c\x10"
                         "abc",
                         5);
    // The truncated record announces 16 bytes (0x10) and just three follow.
    QByteArray out;
    EXPECT_FALSE(KVPictureRecolour::recolourRecords(truncated, &out, 20));
}

TEST(GlyphCacheFont, BuiltInFontsLoadEveryGlyph)
{
    TestRenderContext context;
    KVGlyphCache cache(&context);
    for (const QString& path :
         {kDefaultFont, QStringLiteral(":/renderer/resources/notes_jazz.svg")}) {
        cache.reloadSVGFont(path);
        ASSERT_TRUE(cache.isFontLoaded()) << path.toStdString();
        // An unusable font would be replaced by the default one, so the path shows that the
        // requested font was really taken.
        EXPECT_EQ(cache.svgFontPath(), path);
        EXPECT_TRUE(cache.svgFontData().startsWith(QLatin1String("<"))) << path.toStdString();
        // The whole range of valid ids. A glyph without geometry would have a null rectangle of
        // width 0, while a loaded one is at least 1 wide.
        for (int id = 0; id <= 192; ++id) {
            const QRectF ink = cache.glyphInkRect(1.0f, unsigned(id));
            EXPECT_GE(ink.width(), 1.0) << id;
            EXPECT_NE(cache.glyphPixmap(1.0f, id, false), nullptr) << id;
        }
        // Digit-led names exist only escaped and load all the same.
        for (int id : {51, 52, 53, 90, 91, 92, 93})
            EXPECT_TRUE(cache.glyphName(id).startsWith(QLatin1String("_x3"))) << id;
    }
}

// The ink's bounding box inside area, in image pixels.
QRect inkBounds(const QImage& image, const QRect& area)
{
    // Starts as a null rectangle, which uniting ignores, so an area without ink returns it empty.
    // The threshold of 64 leaves out faint edge pixels that could shift the bounds.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// On screen glyphs come from pixmaps, in print from vector pictures: both must land in the same
// place. The two images are written next to the test for a person to compare.
TEST(GlyphCacheFont, PixmapsAndVectorPicturesPutGlyphsInTheSamePlace)
{
    TestRenderContext context;
    context.zoomValue = 2.0f;
    KVGlyphCache cache(&context);
    cache.reloadSVGFont(kDefaultFont);
    const int ids[] = {2, 1, 33, 31, 5, 7, 49, 50, 54, 55, 76, 85, 96, 139, 142, 153, 129};
    // 30 units are 60 pixels at zoom 2, the width of the strip searched for each glyph below.
    constexpr int step = 30;
    auto draw = [&](bool vector) {
        // The second pass must not find glyphs loaded in the first pass's mode.
        cache.clearCaches();
        cache.setVectorMode(vector);
        QImage image = transparentImage(int(std::size(ids)) * step * 2 + 40, 200);
        image.fill(Qt::white);
        QPainter qp(&image);
        KVPainter painter(&qp, 2.0f, 96, true, false);
        for (size_t i = 0; i < std::size(ids); ++i)
            painter.drawGlyphAt(&cache, 1.0f, ids[i], 10 + double(i) * step, 30, false);
        return image;
    };
    const QImage pixmaps = draw(false);
    const QImage vectors = draw(true);
    pixmaps.save(QStringLiteral("glyphs-pixmaps.png"));
    vectors.save(QStringLiteral("glyphs-vectors.png"));
    // The images are opaque, so darkness is turned into alpha before the bounds are taken: white
    // gives 0 and black 255.
    auto ink = [](const QImage& image, const QRect& area) {
        QImage alpha(image.size(), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha.setPixel(x, y, qRgba(0, 0, 0, 255 - qGray(image.pixel(x, y))));
        return inkBounds(alpha, area);
    };
    for (size_t i = 0; i < std::size(ids); ++i) {
        // Strips start 10 pixels left of the glyph's point and do not overlap: the first covers
        // pixels 10 to 69, the second 70 to 129.
        const QRect area(int(10 + double(i) * step) * 2 - 10, 0, step * 2, 200);
        const QRect a = ink(pixmaps, area);
        const QRect b = ink(vectors, area);
        // Two blank strips would agree with each other, so an undrawn glyph has to fail here.
        ASSERT_FALSE(a.isEmpty()) << ids[i];
        EXPECT_NEAR(a.left(), b.left(), 2) << ids[i];
        EXPECT_NEAR(a.top(), b.top(), 2) << ids[i];
        EXPECT_NEAR(a.right(), b.right(), 2) << ids[i];
        EXPECT_NEAR(a.bottom(), b.bottom(), 2) << ids[i];
    }
}

TEST(GlyphCacheFont, UnusableFontFallsBackToTheDefaultWithAWarning)
{
    TestRenderContext context;
    KVGlyphCache cache(&context);
    cache.setFontFileReader(readTestFont);
    // Three ways to be unusable: a document without the reference element, a file that does not
    // exist, and a path that climbs out of the temporary directory.
    for (const QString& path : {kNoQuarterPath, QStringLiteral("/nonexistent/font.svg"),
                                QDir::tempPath() + QStringLiteral("/../etc/passwd")}) {
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
        // The result is true although the requested font was refused, so callers learn which font
        // is in use from svgFontPath. The check is not fatal, so the previous message handler is
        // put back even when it fails.
        EXPECT_TRUE(cache.reloadSVGFont(path));
        qInstallMessageHandler(previous);
        EXPECT_TRUE(cache.isFontLoaded()) << path.toStdString();
        EXPECT_EQ(cache.svgFontPath(), kDefaultFont);
        EXPECT_FALSE(g_warnings.isEmpty()) << path.toStdString();
        EXPECT_GT(cache.glyphInkRect(1.0f, 33).width(), 1.0);
    }
}

TEST(GlyphCacheFont, WithoutAUsableFontGlyphsAreEmptyAndInvisible)
{
    TestRenderContext context;
    KVGlyphCache cache(&context);
    // Every path, the default font's included, gives the document without "quarter".
    cache.setFontFileReader([](const QString&) { return QByteArray(kNoQuarterFont); });
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    // True even with no font at all, so isFontLoaded is the one to ask whether glyphs can be
    // drawn.
    EXPECT_TRUE(cache.reloadSVGFont(kNoQuarterPath));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(cache.isFontLoaded());
    EXPECT_TRUE(cache.glyphInkRect(1.0f, 2).isNull());
    EXPECT_TRUE(cache.glyphBox(1.0f, 2).isNull());
    EXPECT_EQ(cache.glyphRightAnchor(1.0f, 2), QPointF());
    // A valid id still gets a pixmap of one pixel, unlike an id out of range, which gets null. The
    // painter therefore has something to draw and does not write "FontMissing" on the page.
    const QPixmap* pixmap = cache.glyphPixmap(1.0f, 2, false);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(1, 1));

    // Both drawing modes must leave the image blank, the mirrored flag, 55, included.
    for (bool vector : {false, true}) {
        cache.clearCaches();
        cache.setVectorMode(vector);
        QImage image = transparentImage(40, 40);
        {
            QPainter qp(&image);
            KVPainter painter(&qp, 1.0f, 96, true, false);
            for (int id : {2, 33, 55, 144})
                painter.drawGlyph(&cache, id, LeftAnchor, 20, 20);
        }
        EXPECT_EQ(inkedPixels(image), 0) << vector;
    }
}

} // namespace
