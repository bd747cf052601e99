/*
 * Checks how registering an action with the handler sets its shortcut, context and tooltip and
 * adds it to the window, and how unregistering undoes this. The tooltip from before the latest
 * registration is kept in the action's "NormalTooltip" property, from which it is restored.
 */
#include "app/shortcutshandler.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>

namespace {

class ShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override { handler.setWindow(&window); }
    // Declared before the handler and so destroyed after it.
    QMainWindow window;
    ShortcutsHandler handler;
};

TEST_F(ShortcutsTest, TooltipGetsTheKeyInParentheses)
{
    const QKeySequence ctrlUp(Qt::CTRL | Qt::Key_Up);
    const QString keyText = ctrlUp.toString(QKeySequence::NativeText);
    struct Case
    {
        const char* name;
        QString text;
        QString tooltip;
        QString expected;
    };
    // QAction falls back to its text when the tooltip is empty; with both empty only the suffix
    // remains, " (Ctrl+Up)".
    const Case cases[] = {
        {"with tooltip", QStringLiteral("Up"), QStringLiteral("Previous track"),
         QStringLiteral("Previous track (%1)").arg(keyText)},
        {"empty tooltip and text", QString(), QString(), QStringLiteral(" (%1)").arg(keyText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction action(c.text);
        action.setToolTip(c.tooltip);
        handler.registerAction(&action, ctrlUp, Qt::WindowShortcut);
        EXPECT_EQ(action.toolTip(), c.expected);
        EXPECT_EQ(action.property("NormalTooltip").toString(), c.tooltip);
        EXPECT_EQ(action.shortcuts(), QList<QKeySequence>{ctrlUp});
        EXPECT_EQ(action.shortcutContext(), Qt::WindowShortcut);
        EXPECT_TRUE(window.actions().contains(&action));
        handler.unregisterAction(&action);
    }
    EXPECT_EQ(keyText, QStringLiteral("Ctrl+Up"));
}

// The second registration takes "Play (Space)" as the normal tooltip and overwrites "Play", so
// unregistering goes back one step only. The shortcut, by contrast, is replaced: P alone remains.
TEST_F(ShortcutsTest, RegisteringTwiceStacksSuffixesAndUnregisteringRestoresOneStep)
{
    QAction action(QStringLiteral("Play"));
    action.setToolTip(QStringLiteral("Play"));
    handler.registerAction(&action, QKeySequence(Qt::Key_Space), Qt::WindowShortcut);
    handler.registerAction(&action, QKeySequence(Qt::Key_P), Qt::ApplicationShortcut);
    EXPECT_EQ(action.toolTip(), QStringLiteral("Play (Space) (P)"));
    EXPECT_EQ(action.property("NormalTooltip").toString(), QStringLiteral("Play (Space)"));
    EXPECT_EQ(action.shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_P)});
    EXPECT_EQ(action.shortcutContext(), Qt::ApplicationShortcut);

    handler.unregisterAction(&action);
    EXPECT_TRUE(action.shortcuts().isEmpty() || action.shortcut().isEmpty());
    EXPECT_EQ(action.toolTip(), QStringLiteral("Play (Space)"));
    EXPECT_FALSE(window.actions().contains(&action));
}

TEST_F(ShortcutsTest, UnregisteringAnUnknownActionKeepsItsTooltip)
{
    QAction action(QStringLiteral("Stop"));
    action.setToolTip(QStringLiteral("Stop playing"));
    action.setShortcut(QKeySequence(Qt::Key_S));
    window.addAction(&action);
    // Never registered, the action has no kept tooltip to restore, yet it still loses its shortcut
    // and its place in the window. A null action is accepted and changes nothing here.
    handler.unregisterAction(&action);
    handler.unregisterAction(nullptr);
    EXPECT_TRUE(action.shortcut().isEmpty());
    EXPECT_EQ(action.toolTip(), QStringLiteral("Stop playing"));
    EXPECT_FALSE(window.actions().contains(&action));
}

} // namespace
