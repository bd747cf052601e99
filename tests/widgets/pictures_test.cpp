/*
 * Checks the picture code from the shared cache up to the widgets that draw. A rotator acquires
 * its film strip from the cache by path, works out the frame size and count from the picture's
 * shape and turns a position into a frame; the rotary slider maps its value to such a position and
 * takes mouse drags. Strips with one colour per frame let a single pixel tell which frame was
 * drawn. The nine-slice builder and the splash window are tested on their own.
 */
#include "widgets/imagecache.h"
#include "widgets/imagerotator.h"
#include "widgets/nineslicepixmap.h"
#include "widgets/rotaryslider.h"
#include "widgets/splash.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The pan strip has 60 frames of 16 pixels and the disabled one 63 of 19, so size and frame number
// both show which strip a knob is using.
const QString kPan = QStringLiteral(":/icons/kv6/tracks/potard_pan.png");
const QString kPanDisabled = QStringLiteral(":/icons/kv6/tracks/potard_disabled.png");
const QString kFallback = QStringLiteral(":/knobs/icons/kv6/wyn/knobs/knob_27.png");

// The colour of frame i of a test strip.
QColor frameColour(int i)
{
    // Stays a valid colour up to frame 42, where red is 252 and green 3; the longest strip written
    // here has 40 frames.
    return QColor(6 * i, 255 - 6 * i, 100);
}

// A film strip of `count` square frames of `side` pixels, each frame one solid colour.
QString writeStrip(const QTemporaryDir& dir, const QString& name, int side, int count,
                   Qt::Orientation orientation)
{
    const bool across = orientation == Qt::Horizontal;
    QImage strip(across ? side * count : side, across ? side : side * count, QImage::Format_RGB32);
    QPainter painter(&strip);
    for (int i = 0; i < count; ++i)
        painter.fillRect(across ? QRect(i * side, 0, side, side) : QRect(0, i * side, side, side),
                         frameColour(i));
    // The painter has to let go of the image before it is saved. PNG is lossless, so the colours
    // can be compared exactly later.
    painter.end();
    const QString path = dir.filePath(name);
    EXPECT_TRUE(strip.save(path));
    return path;
}

TEST(ImageCache, SharesPicturesAndKeepsThemLoaded)
{
    QTemporaryDir dir;
    const QString path = writeStrip(dir, QStringLiteral("shared.png"), 10, 4, Qt::Horizontal);
    const QPixmap* first;
    {
        // Leaving the block destroys both rotators, which takes the count from 2 to 0 but leaves
        // the picture cached.
        ImageRotator a(path);
        ImageRotator b(path);
        first = a.picture();
        EXPECT_EQ(b.picture(), first);
        EXPECT_EQ(ImageCache::useCount(path), 2);
    }
    EXPECT_EQ(ImageCache::useCount(path), 0);
    QFile::remove(path); // loaded once: the file is not read again
    ImageRotator third(path);
    EXPECT_EQ(third.picture(), first);
    EXPECT_EQ(third.frameCount(), 4);
    EXPECT_EQ(ImageCache::useCount(path), 1);

    ImageCache::release(QStringLiteral("never acquired")); // nothing happens
    EXPECT_EQ(ImageCache::useCount(QStringLiteral("never acquired")), -1);
}

TEST(ImageCache, MissingFileGivesTheFallbackKnob)
{
    ImageRotator missing(QStringLiteral(":/no/such/knob.png"));
    const QImage expected(kFallback);
    ASSERT_FALSE(expected.isNull());
    // QImage equality also compares the format, so the expected picture is first converted to the
    // one the pixmap gives back.
    EXPECT_EQ(missing.picture()->toImage(),
              expected.convertToFormat(missing.picture()->toImage().format()));
    EXPECT_EQ(ImageCache().fallbackPath(), kFallback);
    // Two missing paths share the one fall-back picture.
    ImageRotator other(QStringLiteral("/no/such/file.png"));
    EXPECT_EQ(other.picture(), missing.picture());
}

TEST(ImageRotator, StripGeometry)
{
    QTemporaryDir dir;
    struct Case
    {
        QString path;
        ImageRotator::Orientation orientation;
        int frameSize;
        int frameCount;
    };
    // A file that exists but holds no picture is a case apart from a missing path: it yields zero
    // frames and not the fall-back knob.
    QFile empty(dir.filePath(QStringLiteral("empty.png")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The shorter side is the frame size, and the longer one divided by it the count: 270 x 27
    // gives 10 frames of 27, running across.
    const Case cases[] = {
        {writeStrip(dir, "across.png", 27, 10, Qt::Horizontal), ImageRotator::Horizontal, 27, 10},
        {writeStrip(dir, "down.png", 27, 10, Qt::Vertical), ImageRotator::Vertical, 27, 10},
        {kPan, ImageRotator::Vertical, 16, 60},
        {kPanDisabled, ImageRotator::Vertical, 19, 63},
        // A file without pixels: no frames, nothing is drawn.
        {empty.fileName(), ImageRotator::Vertical, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ImageRotator rotator(c.path);
        EXPECT_EQ(rotator.orientation(), c.orientation);
        EXPECT_EQ(rotator.frameSize(), c.frameSize);
        EXPECT_EQ(rotator.frameCount(), c.frameCount);
    }
    ImageRotator none(empty.fileName());
    EXPECT_EQ(none.frameIndex(0.3f, false), -1);
    QImage target(4, 4, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    none.draw(painter, 0.5f, true);
    painter.end();
    EXPECT_EQ(target.pixelColor(1, 1).alpha(), 0);
}

TEST(ImageRotator, FrameIndex)
{
    QTemporaryDir dir;
    ImageRotator rotator(writeStrip(dir, "ten.png", 5, 10, Qt::Horizontal));
    struct Case
    {
        float position;
        bool centred;
        int frame;
    };
    // The plain index is trunc(position x 10), held at the last frame: 0.55 gives 5 and 1.0 gives
    // 9, not 10. Centred adds half a turn and wraps: 0.25 becomes 0.75, frame 7, and 0.75 becomes
    // 1.25, that is 0.25, frame 2.
    const Case cases[] = {
        {0.0f, false, 0}, {0.55f, false, 5}, {0.99f, false, 9}, {1.0f, false, 9}, {0.5f, true, 0},
        {0.0f, true, 5},  {0.25f, true, 7},  {0.75f, true, 2},  {1.0f, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << (c.centred ? " centred" : ""));
        EXPECT_EQ(rotator.frameIndex(c.position, c.centred), c.frame);
    }
}

QColor paintedKnob(RotarySlider& knob)
{
    QImage image(knob.sizeHint(), QImage::Format_RGB32);
    image.fill(Qt::black);
    knob.render(&image);
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The knob sweeps three quarters of a turn; the strip's first frame is its centre.
TEST(RotarySlider, FrameForValue)
{
    QTemporaryDir dir;
    const QString strip = writeStrip(dir, "knob.png", 12, 40, Qt::Vertical);
    RotarySlider knob(strip, strip);
    knob.setRange(0, 140);
    struct Case
    {
        int value;
        int frame;
    };
    // The value maps to 0.125 to 0.875 of a turn, and the centred half turn is added: 0 gives
    // 0.125 + 0.5 = 0.625, 140 gives 1.375, wrapped to 0.375, and 70 gives 1.0, wrapped to 0.
    const Case cases[] = {
        {70, 0},  // centre
        {0, 25},  // minimum: trunc(0.625 x 40)
        {140, 15} // maximum: trunc(0.375 x 40)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        knob.setValue(c.value);
        EXPECT_EQ(knob.currentFrame(), c.frame);
        EXPECT_EQ(paintedKnob(knob), frameColour(c.frame));
    }

    RotarySlider pan(QString(), kPanDisabled);
    pan.setRange(0, 100);
    EXPECT_EQ(pan.sizeHint(), QSize(16, 16));
    pan.setValue(0);
    EXPECT_EQ(pan.currentFrame(), 37); // trunc(0.625 x 60)
    pan.setValue(100);
    EXPECT_EQ(pan.currentFrame(), 22); // trunc(0.375 x 60)
    // Disabling switches to the other strip, so the size hint and the frame change while the value
    // stays at 100.
    pan.setEnabled(false);
    EXPECT_EQ(pan.sizeHint(), QSize(19, 19));
    EXPECT_EQ(pan.currentFrame(), 23); // trunc(0.375 x 63)

    // Braces are needed: with parentheses this would declare a function taking two functions that
    // return QString.
    RotarySlider flat{QString(), QString()};
    flat.setRange(0, 0); // nothing to turn: shows the minimum
    EXPECT_EQ(flat.currentFrame(), 37);
}

void sendMouse(QWidget& widget, QEvent::Type type, int y)
{
    const QPointF at(5, y);
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(RotarySlider, DraggingAndDoubleClick)
{
    RotarySlider knob(kPan, kPanDisabled);
    knob.setRange(0, 140);
    knob.setValue(30);
    sendMouse(knob, QEvent::MouseButtonPress, 50);
    sendMouse(knob, QEvent::MouseMove, 49); // under two pixels: ignored
    EXPECT_EQ(knob.value(), 30);
    // Each move is measured from the press at y 50 with value 30, not from the previous move: 45
    // gives 30 + 5 and 47 gives 30 + 3. At -500 the sum would be 580, so the maximum holds.
    sendMouse(knob, QEvent::MouseMove, 45); // five up from the press
    EXPECT_EQ(knob.value(), 35);
    sendMouse(knob, QEvent::MouseMove, 47); // two down
    EXPECT_EQ(knob.value(), 33);
    sendMouse(knob, QEvent::MouseMove, -500); // clamped
    EXPECT_EQ(knob.value(), 140);
    sendMouse(knob, QEvent::MouseButtonRelease, -500);
    sendMouse(knob, QEvent::MouseButtonDblClick, 0);
    EXPECT_EQ(knob.value(), 70);
}

TEST(NineSlicePixmap, KeepsCornersAndStretchesTheRest)
{
    // 8 x 8: 2-pixel corners in four colours, grey edges, a white centre.
    QImage source(8, 8, QImage::Format_ARGB32);
    source.fill(Qt::gray);
    QPainter painter(&source);
    // Source mode writes the translucent yellow as it stands; the default mode would blend it with
    // the opaque grey.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(2, 2, 4, 4, Qt::white);
    painter.fillRect(0, 0, 2, 2, Qt::red);
    painter.fillRect(6, 0, 2, 2, Qt::green);
    painter.fillRect(6, 6, 2, 2, Qt::blue);
    painter.fillRect(0, 6, 2, 2, QColor(255, 255, 0, 100)); // translucent: copied as it is
    painter.end();

    const QImage result =
        buildNineSlicePixmap(QPixmap::fromImage(source), 2, QRect(40, 40, 30, 20)).toImage();
    ASSERT_EQ(result.size(), QSize(30, 20));
    struct Probe
    {
        QPoint at;
        QColor colour;
    };
    // With 2-pixel corners the right ones start at x 28 and the lower ones at y 18, so (27, 19) is
    // the last grey pixel before the blue corner.
    const Probe probes[] = {
        {{0, 0}, Qt::red},
        {{1, 1}, Qt::red},
        {{2, 0}, Qt::gray},
        {{28, 0}, Qt::green},
        {{29, 19}, Qt::blue},
        {{27, 19}, Qt::gray},
        {{0, 18}, QColor(255, 255, 0, 100)},
        {{15, 10}, Qt::white},
        {{15, 0}, Qt::gray},
        {{0, 10}, Qt::gray},
        {{29, 10}, Qt::gray},
        {{15, 19}, Qt::gray},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.at.x() << "," << p.at.y());
        const QColor got = result.pixelColor(p.at);
        EXPECT_EQ(got.alpha(), p.colour.alpha());
        // Premultiplied storage rounds the colours of translucent pixels, hence the tolerance of
        // 2.
        EXPECT_NEAR(got.red(), p.colour.red(), 2);
        EXPECT_NEAR(got.green(), p.colour.green(), 2);
        EXPECT_NEAR(got.blue(), p.colour.blue(), 2);
    }

    // No corners: the whole picture is stretched.
    const QImage stretched =
        buildNineSlicePixmap(QPixmap::fromImage(source), 0, QRect(0, 0, 16, 16)).toImage();
    EXPECT_EQ(stretched.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(stretched.pixelColor(8, 8), QColor(Qt::white));
}

TEST(Splash, FadesInWhileShowing)
{
    QPixmap picture(40, 30);
    picture.fill(Qt::darkBlue);
    Splash splash(picture);
    EXPECT_EQ(splash.size(), QSize(40, 30));
    EXPECT_EQ(splash.opacity(), 0);
    EXPECT_DOUBLE_EQ(splash.windowOpacity(), 0.0);
    splash.show(); // returns after the fade-in
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.opacity(), 255);
    EXPECT_DOUBLE_EQ(splash.windowOpacity(), 1.0);
    splash.hide();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.opacity(), 255);
}

} // namespace
