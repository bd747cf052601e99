// The hidden animation. Without OpenGL (the offscreen platform) everything must be skipped
// cleanly; the drawing and the renderer's hooks run under an X server with Mesa's software
// OpenGL (test renderer.glwidget_xvfb).
#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/glwidget.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// Exercises the hidden animation in two ways: through its free functions with a plain host widget,
// and through key presses and clicks sent to a KVRenderer showing a small score. The functions
// share one current animation, returned by eggAnimationWidget(), so both fixtures close theirs in
// TearDown before another test starts. Frame tests pin the animation's time, read back its
// framebuffer and measure the mean distance to a reference picture built with QPainter. Widgets
// may be deleted later rather than at once, so checks for their disappearance come after settle().
constexpr Qt::KeyboardModifiers eggModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

// Finds the key by its distance from A: 'g' gives Key_A + 6, which is Key_G. A digit works too,
// because Qt's codes for these keys equal their Latin-1 values: '1' lies 16 below 'A' and lands on
// Key_1, which the "e1gg" case relies on.
void typeWithEggModifiers(QWidget* widget, const QString& letters)
{
    for (const QChar letter : letters)
        QTest::keyClick(widget, Qt::Key(Qt::Key_A + (letter.toUpper().unicode() - 'A')),
                        eggModifiers);
}

// Lets deferred deletions and posted paints run.
void settle()
{
    // Several rounds, because handling one event can post another. Deferred deletions are sent
    // explicitly since processEvents() alone does not deliver them here, outside a running event
    // loop.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// A picture whose orientation and colours show in every corner: four coloured quadrants with a
// white diagonal band.
QPixmap testSnapshot(const QSize& size)
{
    // The image starts with undefined pixels, so the four rectangles have to cover it completely.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(200, 40, 40));
    // The right and lower quadrants take the remainder instead of w and h, which leaves no gap for
    // odd sizes: a width of 321 splits into 160 and 161.
    painter.fillRect(w, 0, size.width() - w, h, QColor(40, 200, 40));
    painter.fillRect(0, h, w, size.height() - h, QColor(40, 40, 200));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(230, 200, 40));
    painter.setPen(QPen(Qt::white, 12));
    // The band marks the top left corner alone, running a third of the way in.
    painter.drawLine(0, 0, size.width() / 3, size.height() / 3);
    return QPixmap::fromImage(image);
}

// The egg as the last frame shows it: half the window's width, its own aspect ratio, centred,
// over black.
QImage expectedEgg(const QSize& size, float brightness)
{
    const QImage egg(QStringLiteral(":/renderer/egg.png"));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // For a 320 by 240 window the egg is 160 wide and starts at x = 80; its height follows from
    // the picture's own proportions and is centred vertically.
    const double width = size.width() / 2.0;
    const double height = width * egg.height() / egg.width();
    painter.drawImage(QRectF(size.width() / 4.0, (size.height() - height) / 2.0, width, height),
                      egg);
    // The painter has to be finished before scanLine() hands out the pixels for direct writing.
    painter.end();
    // Dimming multiplies each channel and cuts off the fraction, so 201 at brightness 0.5 becomes
    // 100. At full brightness the picture stays exactly as painted.
    if (brightness < 1.0f) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(int(qRed(line[x]) * brightness), int(qGreen(line[x]) * brightness),
                               int(qBlue(line[x]) * brightness));
        }
    }
    return image;
}

// The mean is what the tests hold against their limits: it tolerates a few differing edge pixels
// but grows quickly when whole areas are wrong.
struct Difference
{
    double mean = 0; // mean absolute channel difference, 0 to 255
    int largest = 0;
};

Difference compare(const QImage& actual, const QImage& expected)
{
    Difference d;
    // Pictures of different sizes get the worst possible result, so they exceed every limit used
    // here, and the loops below can read both images with the same coordinates.
    if (actual.size() != expected.size())
        return {255, 255};
    // A common format makes the comparison independent of how each picture was stored.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int channel : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))}) {
                sum += channel;
                d.largest = std::max(d.largest, channel);
            }
        }
    }
    // Averaged over three channels per pixel: if red alone is off by 30 everywhere, the mean is
    // 10.
    d.mean = sum / (3.0 * a.width() * a.height());
    return d;
}

// Writes both pictures of a failing comparison into the working directory.
std::string keepForReview(const QString& name, const QImage& actual, const QImage& expected)
{
    // Meant to be streamed into an assertion. GoogleTest evaluates the streamed part when the
    // assertion fails, so passing comparisons write no files. The name becomes part of the file
    // name, as in glwidget-curlEnd-actual.png.
    const QString base = QDir::current().filePath(QStringLiteral("glwidget-") + name);
    actual.save(base + QStringLiteral("-actual.png"));
    expected.save(base + QStringLiteral("-expected.png"));
    return ("pictures kept as " + base + "-{actual,expected}.png").toStdString();
}

// A small score shown by a renderer, the view the animation is started from.
class EggRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        score = testsupport::ScoreBuilder()
                    .bars(4)
                    .track("e-gtr6", "Lead")
                    .fill(0, 3, "4@1:3 4@2:5 4@3:0 4")
                    .build();
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        view->insertAccordingToTrackIndex(0, 3);
        renderer = std::make_unique<KVRenderer>(nullptr, &stylesheet);
        renderer->resize(400, 300);
        renderer->setScoreView(view.get());
        renderer->show();
        impl = RendererProbe::core(*renderer);
    }

    // The renderer goes first, while the view, score and stylesheet it was given still exist. Its
    // destruction also closes an animation it started, and settle() then lets the widget really
    // disappear.
    void TearDown() override
    {
        renderer.reset();
        settle();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // renderer never outlives the stylesheet, score or view it was given.
    KVRendererStylesheet stylesheet;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<KVRenderer> renderer;
    // Borrowed from the renderer, so it must not be used after renderer.reset().
    KVRendererImpl* impl = nullptr;
};

bool openGLAvailable()
{
    return GLWidget::isSupported();
}

} // namespace

TEST(EggAnimation, FunctionsWithoutAnAnimationDoNothing)
{
    // An animation left over from an earlier test would make the checks below meaningless, so the
    // test stops here in that case.
    ASSERT_EQ(eggAnimationWidget(), nullptr);
    EXPECT_FALSE(eggAnimationClicked());
    destroyEggAnimation();
    QWidget host;
    placeEggAnimation(&host);
    EXPECT_EQ(eggAnimationWidget(), nullptr);
    EXPECT_TRUE(host.findChildren<GLWidget*>().isEmpty());
}

TEST(EggAnimation, OpenGLIsAvailableWhereTheTestsRequireIt)
{
    // Set where the tests run under an X server: the OpenGL tests must not all skip there.
    if (!qEnvironmentVariableIsSet("PLENORA_REQUIRE_OPENGL"))
        GTEST_SKIP() << "OpenGL not required here";
    EXPECT_TRUE(openGLAvailable()) << "platform " << QGuiApplication::platformName().toStdString();
}

// Covers the refusal both without a host and with one: the return value is false, no widget
// becomes current and the host gains no child.
TEST(EggAnimationWithoutOpenGL, ShowingCreatesNothing)
{
    if (openGLAvailable())
        GTEST_SKIP() << "this platform has OpenGL";
    EXPECT_FALSE(showEggAnimation(testSnapshot(QSize(64, 48))));
    QWidget host;
    EXPECT_FALSE(showEggAnimation(testSnapshot(QSize(64, 48)), &host));
    EXPECT_EQ(eggAnimationWidget(), nullptr);
    EXPECT_TRUE(host.findChildren<GLWidget*>().isEmpty());
    EXPECT_FALSE(eggAnimationClicked());
}

TEST_F(EggRendererTest, WithoutOpenGLTheKeySequenceLeavesTheViewAsItWas)
{
    if (openGLAvailable())
        GTEST_SKIP() << "this platform has OpenGL";
    // Grabbed before the keys are typed and compared exactly afterwards, so even one changed pixel
    // in the view fails the test.
    const QImage before = renderer->grab().toImage();
    typeWithEggModifiers(renderer.get(), QStringLiteral("egg"));
    EXPECT_FALSE(impl->isAnimationShown());
    EXPECT_EQ(eggAnimationWidget(), nullptr);
    // The view still paints its score.
    EXPECT_EQ(renderer->grab().toImage(), before);
}

// Frames drawn at fixed times into the widget's framebuffer.
class EggFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp() also skips the test body, but GoogleTest still runs TearDown(). That
        // is harmless because destroyEggAnimation() accepts that there is no animation.
        if (!openGLAvailable())
            GTEST_SKIP() << "no OpenGL on this platform";
        // The host gets its size before the animation is created, so that host, snapshot and
        // frames all measure 320 by 240 and can be compared pixel by pixel.
        host.resize(size);
        snapshot = testSnapshot(size);
        ASSERT_TRUE(showEggAnimation(snapshot, &host));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        widget = eggAnimationWidget();
        ASSERT_NE(widget, nullptr);
    }

    // The host is still alive here, so the animation is closed and its deletion carried out before
    // the host, its parent, is destroyed.
    void TearDown() override
    {
        destroyEggAnimation();
        settle();
    }

    // Pinning the time makes the frame depend on t and not on how fast the test runs. The
    // framebuffer grab renders the widget afresh for that time.
    QImage frameAt(qint64 t)
    {
        widget->setFrameTime(t);
        return widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }

    const QSize size{320, 240};
    QWidget host;
    QPixmap snapshot;
    // Not owned: it dangles once the animation has been destroyed and the deletion has run, hence
    // the QPointer in the click test.
    GLWidget* widget = nullptr;
};

TEST_F(EggFramesTest, CoversItsHostAndFollowsItsClock)
{
    EXPECT_EQ(widget->parentWidget(), &host);
    EXPECT_EQ(widget->geometry(), QRect(QPoint(0, 0), size));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_FALSE(eggAnimationClicked());
    host.resize(400, 300);
    // Called after the host's resize to fit the animation to the new size. The snapshot keeps the
    // 320 by 240 it was taken with and is not captured again.
    placeEggAnimation(&host);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(widget->snapshotSize(), size);
    const qint64 before = widget->animationTime();
    QTest::qWait(30);
    EXPECT_GT(widget->animationTime(), before);
    // A time set by hand replaces the running clock, so the value read back is exact although the
    // clock was moving a moment ago.
    widget->setFrameTime(1234);
    EXPECT_EQ(widget->animationTime(), 1234);
}

// Pins the timeline: the snapshot is still unmoved at 249, all is black at 2000, the egg is half
// bright at 3000 and fully bright at 4000, and it stays that way at 9000. The limit of 0.0 at 2000
// demands pure black in every pixel.
TEST_F(EggFramesTest, FramesOverTime)
{
    const QImage black = [this] {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    }();
    struct Case
    {
        const char* name;
        qint64 t;
        QImage expected;
        double meanAtMost;
    };
    // Texture filtering and the smooth scaling of the reference differ a little at the egg's
    // edges; a wrong orientation, size or brightness differs by far more.
    const Case cases[] = {
        {"start", 0, snapshot.toImage(), 1.0},
        {"still", 249, snapshot.toImage(), 1.0},
        {"curlEnd", 2000, black, 0.0},
        {"eggHalf", 3000, expectedEgg(size, 0.5f), 3.0},
        {"eggFull", 4000, expectedEgg(size, 1.0f), 3.0},
        {"eggLater", 9000, expectedEgg(size, 1.0f), 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage frame = frameAt(c.t);
        const Difference d = compare(frame, c.expected);
        EXPECT_LE(d.mean, c.meanAtMost) << keepForReview(c.name, frame, c.expected);
    }
    // Between the still start and black the sheet moves away and darkens.
    const QImage moving = frameAt(1000);
    EXPECT_GT(compare(moving, snapshot.toImage()).mean, 20.0);
    EXPECT_GT(compare(moving, black).mean, 1.0);
}

// A Qt message handler is a plain function without user data, so the list to fill has to be
// reachable through a global. It is null while no test collects.
QStringList* warningsSeen = nullptr;

// Keeps warnings and anything more severe; debug and info messages are dropped.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && warningsSeen)
        warningsSeen->append(text);
}

TEST_F(EggFramesTest, AMovedAnimationDrawsInItsNewWindowWithoutComplaint)
{
    // Another window means another OpenGL context: the textures follow without warnings.
    QStringList warnings;
    warningsSeen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QWidget other;
    other.resize(size);
    // Giving a widget a new parent hides it, so it has to be placed and shown again.
    widget->setParent(&other);
    widget->setGeometry(QRect(QPoint(0, 0), size));
    widget->show();
    other.show();
    const bool exposed = QTest::qWaitForWindowExposed(&other);
    const QImage frame = frameAt(0);
    // The animation returns to the fixture's host before the other window goes out of scope, since
    // a widget deletes its children.
    widget->setParent(&host);
    settle();
    // The handler and the pointer are put back before the first assertion that can leave the test;
    // otherwise later messages would be appended to a list that no longer exists.
    qInstallMessageHandler(previous);
    warningsSeen = nullptr;
    ASSERT_TRUE(exposed);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_LE(compare(frame, snapshot.toImage()).mean, 1.0)
        << keepForReview(QStringLiteral("movedAnimation"), frame, snapshot.toImage());
}

// A right click counts as well as a left one. Destroying the animation clears both the click and
// the current widget at once, while the QPointer is checked after settle() because the deletion
// may be deferred.
TEST_F(EggFramesTest, AClickIsReportedUntilTheAnimationIsDestroyed)
{
    QPointer<GLWidget> guard(widget);
    QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(eggAnimationClicked());
    destroyEggAnimation();
    EXPECT_FALSE(eggAnimationClicked());
    EXPECT_EQ(eggAnimationWidget(), nullptr);
    settle();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(EggRendererTest, KeySequencesToggleTheAnimation)
{
    if (!openGLAvailable())
        GTEST_SKIP() << "no OpenGL on this platform";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(renderer.get()));
    // Worked cases: in "eegg" the second e starts the sequence anew, so the animation opens. In
    // "eggegg" the first three letters open it and the next three close it. In "egxg" and "e1gg" a
    // foreign key in the middle breaks the sequence.
    struct Case
    {
        const char* typed;
        bool shown;
    };
    // From a closed animation; the counter starts at 0 for every case (a completed sequence
    // resets it, and the cases that leave it part-way end with a letter that resets it).
    const Case cases[] = {
        {"egg", true},     {"eg", false}, {"egxg", false}, {"eegg", true},
        {"eggegg", false}, {"ge", false}, {"gegg", true},  {"e1gg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeWithEggModifiers(renderer.get(), QString::fromLatin1(c.typed) + QStringLiteral("x"));
        EXPECT_EQ(impl->isAnimationShown(), c.shown);
        EXPECT_EQ(eggAnimationWidget() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(eggAnimationWidget()->parentWidget(), renderer.get());
            EXPECT_EQ(eggAnimationWidget()->snapshotSize(), renderer->size());
        }
        // The same sequence closes an open animation, which brings every case back to the closed
        // state the next one starts from.
        if (impl->isAnimationShown())
            typeWithEggModifiers(renderer.get(), QStringLiteral("egg"));
        EXPECT_FALSE(impl->isAnimationShown());
        settle();
    }
    // Without all three modifiers the letters are ordinary keys.
    QTest::keyClicks(renderer.get(), QStringLiteral("egg"), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(impl->isAnimationShown());
}

TEST_F(EggRendererTest, TheSnapshotIsTheViewAsItWasPainted)
{
    if (!openGLAvailable())
        GTEST_SKIP() << "no OpenGL on this platform";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(renderer.get()));
    // The reference has to be grabbed before the animation opens, because the widget then covers
    // the view. At time 0 the animation shows its snapshot unmoved, so both pictures should match.
    const QImage before = renderer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    typeWithEggModifiers(renderer.get(), QStringLiteral("egg"));
    ASSERT_TRUE(impl->isAnimationShown());
    GLWidget* widget = eggAnimationWidget();
    widget->setFrameTime(0);
    const QImage frame = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const Difference d = compare(frame, before);
    EXPECT_LE(d.mean, 1.0) << keepForReview(QStringLiteral("viewSnapshot"), frame, before);
}

TEST_F(EggRendererTest, ClicksAndDestructionCloseTheAnimation)
{
    if (!openGLAvailable())
        GTEST_SKIP() << "no OpenGL on this platform";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(renderer.get()));
    // Returns a guarded pointer, so that callers can see when the widget has really been deleted.
    const auto open = [this] {
        typeWithEggModifiers(renderer.get(), QStringLiteral("egg"));
        EXPECT_TRUE(impl->isAnimationShown());
        return QPointer<GLWidget>(eggAnimationWidget());
    };

    // A click into the animation closes it at the view's next paint.
    QPointer<GLWidget> widget = open();
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(10, 10));
    // The click is merely noted by the animation; the view acts on it while painting. repaint()
    // paints immediately instead of waiting for the event loop.
    renderer->repaint();
    EXPECT_FALSE(impl->isAnimationShown());
    settle();
    EXPECT_TRUE(widget.isNull());

    // Presses and double clicks on the view close it at once.
    const auto press = [](QWidget* target) {
        // A lone press without a release, sent straight to the target, so it reaches the view
        // although the animation lies on top of it.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(20, 20),
                          target->mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    const auto doubleClick = [](QWidget* target) {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(20, 20),
                          target->mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // The two lambdas have different types; wrapping them in std::function lets one list hold
    // both.
    for (const auto& gesture :
         {std::function<void(QWidget*)>(press), std::function<void(QWidget*)>(doubleClick)}) {
        widget = open();
        gesture(renderer.get());
        EXPECT_FALSE(impl->isAnimationShown());
        EXPECT_EQ(eggAnimationWidget(), nullptr);
        settle();
        EXPECT_TRUE(widget.isNull());
    }

    // A disabled view ignores presses.
    widget = open();
    renderer->setEnabled(false);
    press(renderer.get());
    // The animation stays open on purpose: the destruction below needs one that is still running.
    EXPECT_TRUE(impl->isAnimationShown());
    renderer->setEnabled(true);

    // Destroying the view takes the animation with it.
    renderer.reset();
    // The current animation is gone as soon as the view is; the widget itself follows with the
    // deferred deletions. impl is invalid from here on.
    EXPECT_EQ(eggAnimationWidget(), nullptr);
    settle();
    EXPECT_TRUE(widget.isNull());
}

TEST_F(EggRendererTest, AViewWhoseAnimationWasTakenOverPaintsAgain)
{
    if (!openGLAvailable())
        GTEST_SKIP() << "no OpenGL on this platform";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(renderer.get()));
    typeWithEggModifiers(renderer.get(), QStringLiteral("egg"));
    ASSERT_TRUE(impl->isAnimationShown());
    QWidget other;
    other.resize(100, 100);
    // There is one animation at a time, so starting it for another host takes it away from the
    // view.
    ASSERT_TRUE(showEggAnimation(testSnapshot(QSize(100, 100)), &other));
    QPointer<GLWidget> theirs(eggAnimationWidget());
    // The view discovers the loss while painting, so a paint is forced before its state is
    // checked.
    renderer->repaint();
    EXPECT_FALSE(impl->isAnimationShown());
    // Closing this view's (gone) animation leaves the other one running.
    renderer.reset();
    EXPECT_EQ(eggAnimationWidget(), theirs.data());
    // The renderer is already gone and TearDown() would not close this animation, so it is closed
    // here while its host still exists.
    destroyEggAnimation();
}
