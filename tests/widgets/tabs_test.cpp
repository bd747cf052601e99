/*
 * Exercises the tab bar, the tab widget built on it and the frame whose top line opens at the
 * current tab. The tests use a fake host, which supplies the transport state and logs what the
 * widgets ask for, in order; it is attached before tabs are added. Gestures are written as steps,
 * which play turns into Qt mouse events with the matching held buttons. Pixel positions in the
 * bar's mouse tests rest on the layout of three tabs in 500 pixels.
 */
#include "fakewidgetshost.h"
#include "widgets/tabbar.h"
#include "widgets/tabbarframe.h"
#include "widgets/tabwidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStackedLayout>

#include <gtest/gtest.h>

namespace {

using State = WidgetsHost::TransportState;

// A shown strip of `count` tabs named T0, T1, ... in a bar `width` pixels wide.
void fill(TabBar& bar, int count, int width)
{
    // The size is set first because tab widths depend on it. Afterwards the last tab added is both
    // current and hovered, which later tests rely on.
    bar.resize(width, 33);
    bar.show();
    for (int i = 0; i < count; ++i)
        bar.addTab(QStringLiteral("T%1").arg(i), QFont(), Qt::white);
}

TEST(TabBar, TabsShrinkTogetherAndShareAColumn)
{
    struct Case
    {
        int count;
        int width;
        QList<int> widths;
    };
    // Neighbours overlap by one pixel, so a full-width tab of 180 adds 179 to the row. Once they
    // shrink, the row comes out one pixel longer than the bar: 168 + 168 + 167 - 2 = 501 for 500,
    // and 180 + 180 + 180 + 179 - 3 = 716 for 715.
    const Case cases[] = {
        {2, 400, {180, 180}},           // 2 x 179 <= 400
        {3, 500, {168, 168, 167}},      // base (499 + 3) / 3 = 167, two tabs one wider
        {4, 716, {180, 180, 180, 180}}, // exactly 4 x 179
        {4, 715, {180, 180, 180, 179}}, // base 179
        {1, 100, {101}},                // one tab in a narrow bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " tabs in " << c.width);
        FakeWidgetsHost host;
        TabBar bar;
        host.listen(bar);
        fill(bar, c.count, c.width);
        QList<int> widths;
        int x = 0;
        for (int i = 0; i < bar.count(); ++i) {
            widths << bar.tabWidth(i);
            EXPECT_EQ(bar.tabX(i), x);
            // The next tab starts on the last column of this one, so x ends one short of the row's
            // width and the size hint check adds it back.
            x += bar.tabWidth(i) - 1;
        }
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(bar.sizeHint(), QSize(x + 1, 33));
    }

    // Removing a tab lays the others out again.
    FakeWidgetsHost host;
    TabBar bar;
    host.listen(bar);
    fill(bar, 3, 500);
    bar.removeTab(0);
    EXPECT_EQ(bar.tabWidth(0), 180);
    EXPECT_EQ(bar.tabWidth(1), 180);
}

TEST(TabBar, HitTest)
{
    FakeWidgetsHost host;
    TabBar bar;
    host.listen(bar);
    fill(bar, 3, 500); // x 0, 167, 334; widths 168, 168, 167
    struct Case
    {
        int current;
        QPoint point;
        TabBar::Hit hit;
    };
    // By the close box formula below, tab 0 gives columns 147 to 158, tab 1 gives 167 + 168 - 21 =
    // 314 to 325 and tab 2 gives 334 + 167 - 21 = 480 to 491, ends included. The last tab's final
    // column is 334 + 167 - 1 = 500, which hits although the bar itself ends at 499.
    const Case cases[] = {
        {0, {5, 20}, {0, false}},
        {0, {5, 9}, {-1, false}},   // above the tabs
        {0, {5, 33}, {-1, false}},  // below
        {0, {167, 20}, {0, false}}, // shared column: the left neighbour
        {0, {168, 20}, {1, false}},
        {0, {334, 20}, {1, false}},
        {1, {167, 20}, {1, false}}, // the current tab keeps its shared column
        {2, {334, 20}, {2, false}},
        {0, {500, 20}, {2, false}},
        {0, {501, 20}, {-1, false}}, // right of the last tab
        // Close boxes: (x + w - 21, 16) to (x + w - 10, 27).
        {0, {147, 16}, {0, true}},
        {0, {158, 27}, {0, true}},
        {0, {146, 20}, {0, false}},
        {0, {159, 20}, {0, false}},
        {0, {150, 15}, {0, false}},
        {0, {150, 28}, {0, false}},
        {0, {320, 20}, {1, true}},
        {2, {490, 20}, {2, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "current " << c.current << " at " << c.point.x() << "," << c.point.y());
        bar.setCurrentIndex(c.current);
        const TabBar::Hit hit = bar.hitTest(c.point);
        EXPECT_EQ(hit.index, c.hit.index);
        EXPECT_EQ(hit.onCloseBox, c.hit.onCloseBox);
    }
}

// One mouse event of a gesture. The button is the one that changes state, so a move carries none;
// the buttons held are worked out in play.
struct Step
{
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint at;
};

void send(QWidget& widget, const Step& step, Qt::MouseButtons held)
{
    QMouseEvent event(step.type, step.at, widget.mapToGlobal(step.at), step.button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// Sends press, moves and release with the buttons held in between.
void play(QWidget& widget, const QList<Step>& steps)
{
    Qt::MouseButtons held;
    for (const Step& step : steps) {
        // Qt's buttons() already includes the button on its press and no longer on its release, so
        // the mask changes before the event is sent. Each call starts with nothing held: a gesture
        // split over two calls loses its held button.
        if (step.type == QEvent::MouseButtonPress)
            held |= step.button;
        if (step.type == QEvent::MouseButtonRelease)
            held &= ~Qt::MouseButtons(step.button);
        send(widget, step, held);
    }
}

Step press(QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    return {QEvent::MouseButtonPress, button, at};
}
Step move(QPoint at)
{
    return {QEvent::MouseMove, Qt::NoButton, at};
}
Step release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    return {QEvent::MouseButtonRelease, button, at};
}

QList<int> ints(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& call : spy)
        values << call.at(0).toInt();
    return values;
}

TEST(TabBar, MouseSequences)
{
    const QPoint body0(50, 20), close0(150, 20), body1(220, 20), close1(320, 20), body2(400, 20);
    struct Case
    {
        const char* name;
        QList<Step> steps;
        QList<int> closeRequests;
        QList<int> currentChanges;
        int current; // the last tab is current before each sequence
    };
    // A left press on a body changes the current tab at once. A press on a close box leaves it
    // alone but still emits currentChanged with the old index, hence {2} there. Releasing asks to
    // close only over the box of the tab that was pressed, even if the press began on its body:
    // body1 to close1 gives {1}, body1 to close0 gives nothing. A middle click must start and end
    // on the same tab and leaves the current one alone.
    const Case cases[] = {
        {"click another tab", {press(body0), release(body0)}, {}, {0}, 0},
        {"click the current tab", {press(body2), release(body2)}, {}, {}, 2},
        {"middle click closes",
         {press(body1, Qt::MiddleButton), release(body1, Qt::MiddleButton)},
         {1},
         {},
         2},
        {"middle press and release on different tabs",
         {press(body0, Qt::MiddleButton), release(body1, Qt::MiddleButton)},
         {},
         {},
         2},
        {"close box click", {press(close0), release(close0)}, {0}, {2}, 2},
        {"close box pressed, dragged off",
         {press(close0), move(body0), release(body0)},
         {},
         {2},
         2},
        {"close box pressed, dragged off and back",
         {press(close0), move(body0), move(close0), release(close0)},
         {0},
         {2},
         2},
        {"body pressed, dragged onto its close box",
         {press(body1), move(close1), release(close1)},
         {1},
         {1},
         1},
        {"body pressed, dragged onto another close box",
         {press(body1), move(close0), release(close0)},
         {},
         {1},
         1},
        {"right button",
         {press(body0, Qt::RightButton), release(body0, Qt::RightButton)},
         {},
         {},
         2},
        {"outside the tabs", {press({50, 3}), release({50, 3})}, {}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWidgetsHost host;
        TabBar bar;
        host.listen(bar);
        fill(bar, 3, 500);
        QSignalSpy closeRequested(&bar, &TabBar::tabCloseRequested);
        QSignalSpy currentChanged(&bar, &TabBar::currentChanged);
        play(bar, c.steps);
        EXPECT_EQ(ints(closeRequested), c.closeRequests);
        EXPECT_EQ(ints(currentChanged), c.currentChanges);
        EXPECT_EQ(bar.currentIndex(), c.current);
        EXPECT_EQ(bar.count(), 3); // closing is only requested
        EXPECT_EQ(bar.pressedIndex(), -1);
        EXPECT_FALSE(bar.closePressed());
    }
}

TEST(TabBar, PointerOverTabsAndCloseBoxes)
{
    FakeWidgetsHost host;
    TabBar bar;
    host.listen(bar);
    fill(bar, 3, 500);
    play(bar, {move({320, 20})});
    EXPECT_EQ(bar.hoveredIndex(), 1);
    EXPECT_TRUE(bar.closeHovered());
    play(bar, {move({220, 20})});
    EXPECT_EQ(bar.hoveredIndex(), 1);
    EXPECT_FALSE(bar.closeHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(bar.hoveredIndex(), -1);

    // A left press on a tab shows the documents page.
    play(bar, {press({50, 20}), release({50, 20})});
    EXPECT_EQ(host.calls, QStringList{"documents"});
}

TEST(TabBar, FollowsTheTransport)
{
    const QPoint body0(50, 20);
    // While loading, or without a transport, the strip ignores the mouse and keeps its tabs.
    for (State state : {State::Loading, State::Missing}) {
        SCOPED_TRACE(int(state));
        FakeWidgetsHost host;
        TabBar bar;
        host.listen(bar);
        fill(bar, 3, 500);
        host.state = state;
        QSignalSpy closeRequested(&bar, &TabBar::tabCloseRequested);
        QSignalSpy currentChanged(&bar, &TabBar::currentChanged);
        play(bar, {move(body0), press(body0), release(body0)});
        play(bar, {press(body0, Qt::MiddleButton), release(body0, Qt::MiddleButton)});
        EXPECT_EQ(closeRequested.count() + currentChanged.count(), 0);
        EXPECT_EQ(bar.hoveredIndex(), 2); // the added tab, untouched by the move
        bar.removeTab(0);
        EXPECT_EQ(bar.count(), 3);
        EXPECT_TRUE(host.calls.isEmpty());
    }

    // While playing, a press stops playback before the tab changes.
    FakeWidgetsHost host;
    TabBar bar;
    host.listen(bar);
    fill(bar, 3, 500);
    host.state = State::Playing;
    // The signal is written into the host's log so that its place after the stop can be checked;
    // the press alone, with no release, is enough to cause all three entries.
    QObject::connect(&bar, &TabBar::currentChanged,
                     [&](int index) { host.calls << QStringLiteral("current %1").arg(index); });
    play(bar, {press(body0)});
    EXPECT_EQ(host.calls, (QStringList{"stop", "documents", "current 0"}));

    // Removing the active view's tab while playing stops playback first; another tab does not.
    host.calls.clear();
    host.state = State::Playing;
    // The stop depends on the host's active index, not on the bar's current tab, which is 0 since
    // the press. Tabs 2 and 1 lie to the right of the current one, so it keeps its index.
    host.activeIndex = 1;
    bar.removeTab(2);
    EXPECT_TRUE(host.calls.isEmpty());
    bar.removeTab(1);
    EXPECT_EQ(host.calls, QStringList{"stop"});
    EXPECT_EQ(bar.count(), 1);
    EXPECT_EQ(bar.currentIndex(), 0);
}

TEST(TabBar, RemovingTheCurrentTabLeavesNoneCurrent)
{
    FakeWidgetsHost host;
    TabBar bar;
    host.listen(bar);
    fill(bar, 3, 500);
    // A press without release keeps tab 1 marked as pressed while tabs are taken away; the mark
    // survives the removal of a tab to its right and goes with its own tab.
    play(bar, {press({220, 20}, Qt::MiddleButton)});
    EXPECT_EQ(bar.pressedIndex(), 1);
    bar.removeTab(2); // current and hovered
    EXPECT_EQ(bar.currentIndex(), -1);
    EXPECT_EQ(bar.hoveredIndex(), -1);
    EXPECT_EQ(bar.pressedIndex(), 1);
    bar.removeTab(1); // pressed
    EXPECT_EQ(bar.pressedIndex(), -1);
    bar.removeTab(5); // no such tab
    EXPECT_EQ(bar.count(), 1);
}

TEST(TabBar, ShortenedTextKeepsItsModifiedStar)
{
    FakeWidgetsHost host;
    TabBar bar;
    host.listen(bar);
    bar.resize(400, 33);
    const QString longName = QStringLiteral("A rather long name for a score that does not fit");
    bar.addTab(longName + QLatin1Char('*'), QFont(), Qt::white);
    bar.addTab(QStringLiteral("short.kvx*"), QFont(), Qt::white);
    bar.addTab(longName, QFont(), Qt::white);
    // Narrowed after the tabs are in, so the texts must be fitted to the new width: three tabs in
    // 300 pixels have a base of (299 + 3) / 3 = 100 each.
    bar.resize(300, 33);
    bar.show();

    const QString shown = bar.displayedText(0);
    // How many letters fit depends on the font, so only the start, the ellipsis and the star are
    // checked. The shortening affects the displayed text alone; tabText keeps the full name.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026*"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("A "))) << shown.toStdString();
    EXPECT_EQ(bar.displayedText(1), QStringLiteral("short.kvx*"));
    EXPECT_TRUE(bar.displayedText(2).endsWith(QChar(0x2026)));
    EXPECT_EQ(bar.tabText(0), longName + QLatin1Char('*'));
}

TEST(TabWidget, PagesFollowTheirTabs)
{
    FakeWidgetsHost host;
    TabWidget tabs;
    host.listen(tabs);
    QSignalSpy changed(&tabs, &TabWidget::currentChanged);
    EXPECT_EQ(tabs.currentIndex(), -1);
    EXPECT_EQ(tabs.widget(0), nullptr);

    tabs.tabBar()->resize(600, 33);
    QWidget a, b, c;
    tabs.addTab(&a, QStringLiteral("A"));
    tabs.addTab(&b, QStringLiteral("B"));
    tabs.addTab(&c, QStringLiteral("C"));
    EXPECT_EQ(changed.count(), 0); // adding emits nothing
    // The tab added last becomes current without a signal, so a listener has to ask for the index
    // after adding.
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_EQ(tabs.widget(1), &b);
    EXPECT_EQ(tabs.widget(3), nullptr);
    EXPECT_EQ(tabs.widget(-1), nullptr);
    // Keys come from one counter for the whole process.
    const int firstKey = tabs.tabBar()->tabData(0).toInt();
    EXPECT_EQ(tabs.tabBar()->tabData(2).toInt(), firstKey + 2);
    {
        TabWidget other;
        QWidget page;
        other.addTab(&page, QStringLiteral("X"));
        EXPECT_EQ(other.tabBar()->tabData(0).toInt(), firstKey + 3);
    }

    tabs.setCurrentIndex(1);
    EXPECT_EQ(ints(changed), QList<int>{1});
    EXPECT_EQ(tabs.pageStack()->currentWidget(), &b);

    // A click on the strip goes the same way.
    play(*tabs.tabBar(), {press({50, 20}), release({50, 20})});
    EXPECT_EQ(ints(changed), (QList<int>{1, 0}));
    EXPECT_EQ(tabs.pageStack()->currentWidget(), &a);

    // Moving a tab moves its page with it.
    tabs.tabBar()->moveTab(1, 2);
    EXPECT_EQ(tabs.widget(2), &b);
    EXPECT_EQ(tabs.indexOf(&b), 2);

    tabs.setTabText(0, QStringLiteral("First"));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("First"));
    {
        // The blocker silences the widget's own signal, not the change: the index still moves. The
        // count staying at 2 also shows that moving a tab that is not current emits nothing.
        const QSignalBlocker block(&tabs);
        tabs.setCurrentIndex(2);
    }
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(tabs.currentIndex(), 2);

    tabs.setCurrentIndex(-1);
    EXPECT_EQ(tabs.currentIndex(), -1);
    EXPECT_EQ(changed.last().at(0).toInt(), -1);

    // While playing, changing the tab stops playback first.
    host.state = State::Playing;
    tabs.setCurrentIndex(0);
    EXPECT_EQ(host.calls.last(), QStringLiteral("stop"));
    host.state = State::Stopped;

    // The order is A, C, B since the move, so this removal brings C to index 0; the removed page
    // has to leave the stack as well.
    tabs.removeTab(0);
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.widget(0), &c);
    EXPECT_EQ(tabs.indexOf(&a), -1);
    EXPECT_EQ(tabs.pageStack()->indexOf(&a), -1);

    // While a document loads nothing is removed.
    host.state = State::Loading;
    // Refused as a whole: tab and page both stay, since dropping only one would break their
    // pairing.
    tabs.removeTab(0);
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.widget(0), &c);
    EXPECT_GE(tabs.pageStack()->indexOf(&c), 0);
}

TEST(TabWidget, PageDeletedBehindItsTabIsNoLongerHandedOut)
{
    FakeWidgetsHost host;
    TabWidget tabs;
    host.listen(tabs);
    auto* page = new QWidget;
    tabs.addTab(page, QStringLiteral("A"));
    delete page;
    // The tab widget has to notice the deletion; a plain stored pointer would dangle here.
    EXPECT_EQ(tabs.widget(0), nullptr);
}

TEST(TabBarFrame, TopLineOpensUnderTheCurrentTab)
{
    FakeWidgetsHost host;
    TabBar bar;
    host.listen(bar);
    fill(bar, 3, 500);
    host.tabBar = &bar;
    TabBarFrame frame;
    frame.setHost(&host);
    frame.resize(800, 400);

    bar.setCurrentIndex(1); // x 167, width 168: open from 17 + 167 to 17 + 167 + 168 - 5
    // The gap covers 184 to 347, so the left piece ends at 183 and the right one begins at 348.
    // For tab 0 it covers 17 to 17 + 168 - 5 = 180.
    EXPECT_EQ(frame.topLine(), (QList<QLine>{QLine(0, 0, 183, 0), QLine(348, 0, 799, 0)}));
    bar.setCurrentIndex(0);
    EXPECT_EQ(frame.topLine(), (QList<QLine>{QLine(0, 0, 16, 0), QLine(181, 0, 799, 0)}));
    bar.setCurrentIndex(-1);
    EXPECT_EQ(frame.topLine(), QList<QLine>{QLine(0, 0, 799, 0)});
    // The frame reaches the bar through its host, so without one the line is whole even though the
    // bar has a current tab.
    host.tabBar = nullptr;
    bar.setCurrentIndex(1);
    EXPECT_EQ(frame.topLine(), QList<QLine>{QLine(0, 0, 799, 0)});
}

} // namespace
