/*
 * Covers the tab widget with no host attached, and the waiting indicator. The tab widget keeps a
 * bar and a page stack in step: pages are addressed by tab index, so moving and removing tabs
 * change which page an index gives. The indicator is centred in its parent when started and hidden
 * once stopped.
 */
#include "widgets/tabbar.h"
#include "widgets/tabwidget.h"
#include "widgets/waitingwidget.h"

#include <QSignalSpy>
#include <QStackedLayout>

#include <gtest/gtest.h>

namespace {

TEST(TabWidget, TabsPagesAndCurrentIndex)
{
    TabWidget tabs;
    QSignalSpy changed(&tabs, &TabWidget::currentChanged);
    EXPECT_EQ(tabs.currentIndex(), -1);
    EXPECT_EQ(tabs.widget(0), nullptr);

    // Declared after the tab widget, so the pages are destroyed first and it never tries to delete
    // objects on the stack.
    QWidget a, b, c;
    EXPECT_EQ(tabs.addTab(&a, QStringLiteral("A")), 0);
    EXPECT_EQ(tabs.addTab(&b, QStringLiteral("B")), 1);
    EXPECT_EQ(tabs.addTab(&c, QStringLiteral("C")), 2);
    EXPECT_EQ(changed.count(), 0); // adding does not change the current tab
    EXPECT_EQ(tabs.widget(1), &b);
    EXPECT_EQ(tabs.widget(3), nullptr);
    EXPECT_EQ(tabs.widget(-1), nullptr);

    tabs.setCurrentIndex(1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 1);
    EXPECT_EQ(tabs.pageStack()->currentWidget(), &b);

    // Moving a tab moves its page with it; the current tab follows the move.
    tabs.tabBar()->moveTab(1, 2);
    EXPECT_EQ(tabs.widget(2), &b);
    EXPECT_EQ(tabs.widget(1), &c);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_EQ(tabs.pageStack()->currentWidget(), &b);
    // Taken as a baseline, so the check after the blocked change does not depend on whether the
    // move itself emitted.
    const auto afterMove = changed.count();

    tabs.setTabText(0, QStringLiteral("First"));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("First"));

    {
        const QSignalBlocker block(&tabs);
        tabs.setCurrentIndex(0);
    }
    EXPECT_EQ(changed.count(), afterMove);
    EXPECT_EQ(tabs.currentIndex(), 0);

    tabs.setCurrentIndex(-1);
    EXPECT_EQ(tabs.currentIndex(), -1);
    EXPECT_NE(tabs.pageStack()->currentWidget(), &a);

    tabs.removeTab(0);
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.widget(0), &c);
    EXPECT_EQ(tabs.indexOf(&a), -1);
    tabs.removeTab(7); // out of range: nothing
    EXPECT_EQ(tabs.count(), 2);
    // The remaining tabs shift down, so removing index 0 twice empties the widget.
    tabs.removeTab(0);
    tabs.removeTab(0);
}

TEST(MinimalWidgets, WaitingWidget)
{
    QWidget parent;
    parent.resize(400, 300);
    WaitingWidget waiting(&parent);
    waiting.start(QStringLiteral("Loading"));
    EXPECT_TRUE(waiting.isSpinning());
    EXPECT_EQ(waiting.geometry().center(), parent.rect().center());
    waiting.stop();
    EXPECT_FALSE(waiting.isSpinning());
    EXPECT_TRUE(waiting.isHidden());
}

} // namespace
