/*
 * Sets up two form classes on plain Qt widgets and compares the outcome with fixed names, counts,
 * flags and sizes. Each test creates a bare host, passes it to setupUi and then reads the form's
 * members or searches the host's children. Menus are flattened into name lists, so a single
 * comparison covers both content and order. Both forms are also applied to a host that already has
 * a name, which must survive.
 */
#include "app/korvalinmainframeform.h"
#include "featurekit/korvalinwindowform.h"
#include "widgets/customstatusbar.h"
#include "widgets/topbarwidget.h"
#include "widgets/transportbar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Gives one string per action in menu order. A submenu is listed under the name of its QMenu, not
// of the action that opens it, so the File menu ends in "menuLanguage", "---", "actionFileQuit".
QStringList entries(QMenu* menu)
{
    QStringList names;
    for (QAction* a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("---")
                  : a->menu()      ? a->menu()->objectName()
                                   : a->objectName());
    return names;
}

TEST(WindowForm, ActionsMenusAndInitialStates)
{
    QMainWindow window;
    Ui::KorvalinWindow ui;
    ui.setupUi(&window);

    EXPECT_EQ(window.objectName(), QStringLiteral("KorvalinWindow"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Plenora"));
    const QList<QAction*> actions = ui.actions();
    ASSERT_EQ(actions.size(), 154);
    QSet<QString> names;
    for (QAction* a : actions) {
        // A fatal check, because the next lines dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->parent(), &window);
        names.insert(a->objectName());
    }
    // The set drops duplicates: two actions sharing a name, or both left unnamed, would leave 153
    // entries.
    EXPECT_EQ(names.size(), 154);

    struct State
    {
        QAction* action;
        bool checkable, checked, enabled;
    };
    // The three flags are independent: actionSmooth is checked although disabled, and
    // actionToolBar is enabled but not checkable.
    const State states[] = {
        {ui.actionViewModePage, true, true, false},
        {ui.actionSoundWYN, true, true, true},
        {ui.actionSmooth, true, true, false},
        {ui.actionWYNLoadInStatusBar, true, true, true},
        {ui.actionFileClose, false, false, false},
        {ui.actionFull_Screen, true, false, true},
        {ui.actionToolBar, false, false, true},
        {ui.actionWYNInfo, true, false, true},
        {ui.actionNoteInsertBeat, false, false, false},
        {ui.actionFileLyrics, false, false, true},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.action->objectName().toStdString());
        EXPECT_EQ(s.action->isCheckable(), s.checkable);
        EXPECT_EQ(s.action->isChecked(), s.checked);
        EXPECT_EQ(s.action->isEnabled(), s.enabled);
    }
    EXPECT_EQ(ui.actionFileQuit->menuRole(), QAction::QuitRole);
    EXPECT_EQ(ui.actionPreferences->menuRole(), QAction::PreferencesRole);
    EXPECT_EQ(ui.actionHelpAbout->menuRole(), QAction::ApplicationSpecificRole);
    EXPECT_EQ(ui.actionFileQuit->toolTip(), QStringLiteral("Quit Korvalin 6.0"));
    EXPECT_EQ(ui.actionFileQuit->whatsThis(), QStringLiteral("Quit Korvalin 6.0"));
    EXPECT_EQ(ui.actionSoundGoToLast->toolTip(), QStringLiteral("Last Bar"));
    // Qt treats a null and an empty QString as equal, so this asks just for no text.
    EXPECT_EQ(ui.actionToolsScales->whatsThis(), QString());

    QStringList bar;
    for (QAction* a : ui.menubar->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"File", "Section", "Sound", "View", "Window", "Help",
                                "[BUG / FEEDBACK]"}));
    EXPECT_EQ(entries(ui.menuFile),
              (QStringList{"actionFileOpen", "actionFileClose", "actionFileScoreInfo",
                           "actionTrackProperties", "actionFilePrint", "actionFilePrintPreview",
                           "actionPreferences", "actionAssociate_to_Plenora_weblinks",
                           "menuLanguage", "---", "actionFileQuit"}));
    EXPECT_EQ(ui.menuLanguage->parent(), ui.menuFile);
    EXPECT_TRUE(ui.menuHelp->actions().isEmpty());
    EXPECT_TRUE(ui.menuLanguage->actions().isEmpty());
    // Separators and submenus count here too, since the helper adds a string for each action.
    EXPECT_EQ(entries(ui.menuView).size(), 17);
    EXPECT_EQ(entries(ui.menuSound).size(), 12);
    EXPECT_EQ(entries(ui.menu_BUG_REPORT), (QStringList{"actionReportBug", "actionSendFeedback"}));
}

TEST(WindowForm, KeepsAnExistingObjectName)
{
    QMainWindow window;
    // The name must be set before setupUi; an unnamed window would come out as "KorvalinWindow".
    window.setObjectName(QStringLiteral("Mine"));
    Ui::KorvalinWindow ui;
    ui.setupUi(&window);
    EXPECT_EQ(window.objectName(), QStringLiteral("Mine"));
}

TEST(MainFrameForm, LayoutAndNames)
{
    QWidget frame;
    Ui::KorvalinMainFrame ui;
    ui.setupUi(&frame);
    EXPECT_EQ(frame.objectName(), QStringLiteral("KorvalinMainFrame"));
    // Equal minimum and maximum pin the bar's height at 33, while the document toolbar below is
    // checked for its upper limit alone.
    EXPECT_EQ(ui.widget_topBar->maximumHeight(), 33);
    EXPECT_EQ(ui.widget_topBar->minimumHeight(), 33);
    EXPECT_EQ(ui.widget_documentToolbar->maximumHeight(), 29);
    EXPECT_EQ(ui.customStatusBar->objectName(), QStringLiteral("customStatusBar"));
    EXPECT_EQ(ui.tabBar_documents->count(), 3);
    EXPECT_EQ(ui.tabBar_documents->currentIndex(), 0);
    // findChild searches the whole tree below the frame, so this proves both the object name and
    // the place under the frame.
    for (const char* name : {"widget_topBar", "widgetDocument", "widget_documentToolbar"})
        EXPECT_NE(frame.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // The status bar is the last item of the frame's column.
    EXPECT_EQ(ui.verticalLayout_3->itemAt(ui.verticalLayout_3->count() - 1)->widget(),
              ui.customStatusBar);

    QWidget named;
    named.setObjectName(QStringLiteral("Kept"));
    Ui::KorvalinMainFrame other;
    other.setupUi(&named);
    EXPECT_EQ(named.objectName(), QStringLiteral("Kept"));
}

} // namespace
