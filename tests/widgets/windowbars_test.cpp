/*
 * Checks the layout and painting of two window bars and the life cycle of a spinner widget. The
 * transport bar finds its children by object name, so a fixture gives it plain widgets with those
 * names and compares their positions with a table. The painting tests render a bar into an image
 * and compare pixels with the icon resources. The spinner tests share the kv::Core singleton: a
 * signal handler registers the spinner there while it runs, and the fixture clears the entry after
 * each test.
 */
#include "kv/core.h"
#include "widgets/topbarwidget.h"
#include "widgets/transportbar.h"
#include "widgets/waitingwidget.h"

#include <QImage>
#include <QMap>

#include <gtest/gtest.h>

namespace {

// The bar's named children: the transport 200 pixels wide, the track switcher 60, the others 20.
struct TransportFixture
{
    // Owns the bar, which in turn owns the named children, so the raw pointers below are valid as
    // long as the fixture lives.
    QWidget window;
    TransportBar* bar;
    QMap<QString, QWidget*> children;

    TransportFixture()
    {
        bar = new TransportBar(&window);
        for (const char* name : {"zoom", "displaymode", "multitrack", "metronome", "countdown",
                                 "relativeTempo", "transport", "changetrack", "other"}) {
            auto* child = new QWidget(bar);
            child->setObjectName(QLatin1String(name));
            child->resize(20, 20);
            // An unusual starting point: a child still at (3, 3) after placement was not moved,
            // which is what the table expects of "other".
            child->move(3, 3);
            children.insert(QLatin1String(name), child);
        }
        // Replaces the 20 by 20 size from the loop, because the positions of the right-hand
        // controls depend on these two widths.
        children["transport"]->resize(200, 27);
        children["changetrack"]->resize(60, 27);
    }
};

TEST(TransportBar, PlacesItsControlsByName)
{
    struct Case
    {
        const char* name;
        int width;
        bool fullScreen;
        QMap<QString, QPoint> positions;
        bool trackSwitcherShown;
    };
    const QMap<QString, QPoint> left{
        {"zoom", {10, 4}}, {"displaymode", {69, 4}}, {"multitrack", {109, 4}}, {"other", {3, 3}}};
    // Takes the map by value and adds the left-hand positions, which are the same at every tested
    // width.
    auto with = [&](QMap<QString, QPoint> more) {
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            more.insert(it.key(), it.value());
        return more;
    };
    // Wide: the right-hand controls follow the right edge, the transport is centred.
    const auto wide = with({{"metronome", {874, 4}},
                            {"countdown", {900, 4}},
                            {"relativeTempo", {930, 5}},
                            {"transport", {400, 1}},
                            {"changetrack", {604, 1}}});
    // Narrow: the minimum offsets after the transport win; nothing is hidden.
    const auto narrow = with({{"metronome", {495, 4}},
                              {"countdown", {521, 4}},
                              {"relativeTempo", {551, 5}},
                              {"transport", {295, 1}},
                              {"changetrack", {499, 1}}});
    // At width 1000 the transport sits at (1000 - 200) / 2 = 400 and the switcher at 400 + 200 + 4
    // = 604. At 600 centring would give 200, so the minimum of 295 applies and the metronome goes
    // to 295 + 200 = 495 rather than 600 - 126 = 474. In full screen the switcher adds 60 + 4,
    // which makes 559.
    const Case cases[] = {
        {"normal", 1000, false, wide, false},
        {"full screen", 1000, true, wide, true},
        {"narrow", 600, false, narrow, false},
        // Narrow in full screen: the track switcher pushes them right by its width plus 4.
        {"narrow full screen", 600, true,
         with({{"metronome", {559, 4}},
               {"countdown", {585, 4}},
               {"relativeTempo", {615, 5}},
               {"transport", {295, 1}},
               {"changetrack", {499, 1}}}),
         true},
        {"very narrow", 300, false, narrow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransportFixture f;
        f.window.setWindowState(c.fullScreen ? Qt::WindowFullScreen : Qt::WindowNoState);
        f.bar->resize(c.width, 29);
        // Called directly because the window is not shown, and Qt holds back the resize event of a
        // hidden widget until it is shown.
        f.bar->placeChildren();
        for (auto it = c.positions.cbegin(); it != c.positions.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(f.children[it.key()]->pos(), it.value());
        }
        // isHidden() reports the child's own flag; isVisible() would be false for all children of
        // a window that is not shown.
        EXPECT_EQ(f.children["changetrack"]->isHidden(), !c.trackSwitcherShown);
        EXPECT_FALSE(f.children["relativeTempo"]->isHidden());
    }
}

TEST(TransportBar, PlacesOnShowAndResize)
{
    TransportFixture f;
    f.window.resize(1000, 100);
    f.bar->resize(1000, 29);
    f.window.show();
    EXPECT_EQ(f.children["transport"]->pos(), QPoint(400, 1));
    // The bar is visible now, so resize() delivers its event at once and the new position can be
    // checked on the next line.
    f.bar->resize(600, 29);
    EXPECT_EQ(f.children["transport"]->pos(), QPoint(295, 1));
}

TEST(TransportBar, PaintsItsBackgroundAndThreeEdges)
{
    TransportBar bar;
    bar.resize(300, 29);
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    bar.render(&image);
    const QColor edge(185, 185, 185);
    // The edges are the first column, the last column (299) and the last row (28); the samples
    // keep away from the corners, where two edges meet.
    EXPECT_EQ(image.pixelColor(0, 10), edge);
    EXPECT_EQ(image.pixelColor(299, 10), edge);
    EXPECT_EQ(image.pixelColor(150, 28), edge);
    const QImage background(QStringLiteral(":/barre_bas/icons/kv6/barre_bas/bg_barre.png"));
    ASSERT_FALSE(background.isNull());
    // The top row is the background's (stretched) top row, not an edge.
    bool fromBackground = false;
    // Stretching decides which source column lands at x = 150, so a match with any column of the
    // top row is accepted.
    for (int x = 0; x < background.width(); ++x)
        fromBackground |= image.pixel(150, 0) == background.pixel(x, 0);
    EXPECT_TRUE(fromBackground);
}

TEST(TopBarWidget, PaintsCapsAndStretchedMiddle)
{
    TopBarWidget bar;
    bar.resize(300, 33);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar.render(&image);
    const QString folder = QStringLiteral(":/top/icons/kv6/top/");
    // The icons are converted to the format of the rendered image so that pixels can be compared
    // bit for bit.
    const QImage left =
        QImage(folder + "bg_top_left.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right =
        QImage(folder + "bg_top_right.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(left.size(), QSize(5, 33));
    for (int y = 0; y < 33; ++y) {
        for (int x = 0; x < 5; ++x) {
            // ASSERT stops at the first wrong pixel; EXPECT could report up to 5 * 33 * 2 = 330
            // failures.
            ASSERT_EQ(image.pixel(x, y), left.pixel(x, y));
            ASSERT_EQ(image.pixel(295 + x, y), right.pixel(x, y));
        }
    }
    EXPECT_NE(qAlpha(image.pixel(150, 16)), 0);
}

class WaitingWidgetTest : public ::testing::Test
{
protected:
    // The core outlives each test, so a pointer to a test's local widget must not stay registered.
    void TearDown() override { kv::Core::instance().setWaitingWidget(nullptr); }
    // The window makes a running spinner the core's waiting widget.
    static void registerWithCore(WaitingWidget& waiting)
    {
        // The handler captures the spinner by reference, which holds because the connection ends
        // with the sender. When the spinner is destroyed while running, the handler just passes a
        // null pointer on.
        QObject::connect(&waiting, &WaitingWidget::runningChanged, [&waiting](bool running) {
            kv::Core::instance().setWaitingWidget(running ? &waiting : nullptr);
        });
    }
};

TEST_F(WaitingWidgetTest, RegistersWithTheCoreWhileRunning)
{
    QWidget parent;
    parent.setGeometry(30, 40, 400, 300);
    WaitingWidget waiting(&parent);
    registerWithCore(waiting);
    EXPECT_TRUE(waiting.isHidden());
    EXPECT_TRUE(waiting.windowFlags() & Qt::FramelessWindowHint);

    waiting.start(QStringLiteral("Loading score"));
    EXPECT_TRUE(waiting.isSpinning());
    EXPECT_FALSE(waiting.isHidden());
    EXPECT_EQ(kv::Core::instance().waitingWidget(), &waiting);
    // Centred: (30 + 429) / 2 - 30 - 25 and (40 + 339) / 2 - 40 - 25.
    EXPECT_EQ(waiting.geometry(), QRect(174, 124, 50, 50));

    // Restarting re-centres on the parent.
    parent.resize(200, 100);
    waiting.start(QString());
    EXPECT_TRUE(waiting.isSpinning());
    // The same sum with the smaller parent: (30 + 229) / 2 - 30 - 25 = 74 and (40 + 139) / 2 - 40
    // - 25 = 24.
    EXPECT_EQ(waiting.pos(), QPoint(74, 24));
    EXPECT_EQ(kv::Core::instance().waitingWidget(), &waiting);

    waiting.stop();
    EXPECT_FALSE(waiting.isSpinning());
    EXPECT_TRUE(waiting.isHidden());
    EXPECT_EQ(kv::Core::instance().waitingWidget(), nullptr);
}

TEST_F(WaitingWidgetTest, StopWithoutStartLeavesTheCoreAlone)
{
    QWidget parent;
    QWidget other;
    kv::Core::instance().setWaitingWidget(&other);
    {
        WaitingWidget waiting(&parent);
        registerWithCore(waiting);
        // If stop() signalled a change here, the handler would replace the other widget with null.
        waiting.stop();
        EXPECT_EQ(kv::Core::instance().waitingWidget(), &other);
    }
    EXPECT_EQ(kv::Core::instance().waitingWidget(), &other);

    // Destroyed while running, it reports that it stopped.
    {
        WaitingWidget waiting(&parent);
        registerWithCore(waiting);
        waiting.start(QString());
    }
    // The earlier entry is not restored: starting replaced the other widget, and stopping leaves
    // null.
    EXPECT_EQ(kv::Core::instance().waitingWidget(), nullptr);
}

TEST_F(WaitingWidgetTest, SpinnerTurnsOnEveryPaint)
{
    QWidget parent;
    parent.resize(100, 100);
    WaitingWidget waiting(&parent);
    waiting.start(QString());
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The angle is static and shared by all spinners, so the test compares with the value before
    // painting rather than with a fixed number.
    const int before = WaitingWidget::rotation();
    waiting.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(WaitingWidget::rotation(), before + 150);

    // A dark rounded square with light and dark arcs; the corners stay clear.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(image.pixel(25, 5)), 150);
    int light = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            light += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
    // The arcs turn with the angle, so light pixels are counted over the whole image instead of
    // being sampled at fixed places.
    EXPECT_GT(light, 5);
}

} // namespace
