/*
 * Drives real main windows through their actions, public methods and Qt events, then checks the
 * resulting widgets, settings, signals and message boxes. The fixture clears QSettings and starts
 * a window for each of its tests; a test that needs different settings at start-up stores them and
 * makes a second window. Questions to the user go to a scripted presenter: answers are queued
 * before the action that asks, and the recorded boxes are compared afterwards. One application
 * object, created in main once the environment is prepared, serves the whole run, so the tab limit
 * and the current folder are put back after use. The last tests cover an unstarted window,
 * document names and help addresses.
 */
#include "app/appmessages.h"
#include "app/globalaccessors.h"
#include "app/korvalinmainframeform.h"
#include "browserrecorder.h"
#include "document/documentnaming.h"
#include "document/documentview.h"
#include "featurekit/korvalinwindowform.h"
#include "features/openfilefeature.h"
#include "isolatedenvironment.h"
#include "kv/core.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "playback/trackscontroler.h"
#include "utils/properties/register.h"
#include "widgets/customscrollbar.h"
#include "widgets/customstatusbar.h"
#include "widgets/scriptedmessagepresenter.h"
#include "widgets/tabbar.h"
#include "widgets/tabwidget.h"
#include "widgets/topbarwidget.h"
#include "widgets/transportbar.h"
#include "widgets/waitingwidget.h"
#include "windowtesthelper.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Turns a menu into a list of object names in menu order, with "---" for each separator, so that
// one comparison covers presence, order and grouping. An action without an object name appears as
// an empty string.
QStringList entries(const QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions())
        names << (action->isSeparator() ? QStringLiteral("---") : action->objectName());
    return names;
}

// GoogleTest builds a new fixture object for every TEST_F, so no window is carried from one test
// to the next. Settings are cleared, but the register and the application object live on between
// tests.
class KorvalinWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing has to come before the window is made, because stored values shape its initial
        // state: a leftover "View/SmoothScrolling" would start actionSmooth checked and break
        // InitialActionStates.
        QSettings().clear();
        window = makeStartedWindow();
    }

    Ui::KorvalinWindow& ui() { return *window->ui(); }
    Ui::KorvalinMainFrame& frame() { return *window->mainFrameUi(); }

    // Destroyed after the test body has ended, so spies and references declared in a test are gone
    // before the window they refer to.
    std::unique_ptr<KorvalinWindow> window;
};

TEST_F(KorvalinWindowTest, MenusAfterInitialisation)
{
    QStringList bar;
    for (const QAction* action : window->menuBar()->actions())
        bar << action->text();
    // Texts are compared here, unlike the object names below, so this line also depends on the run
    // using the untranslated "C" language.
    EXPECT_EQ(bar, (QStringList{"File", "Section", "Sound", "View", "Window", "Help"}));
    EXPECT_EQ(entries(ui().menuHelp),
              (QStringList{"actionHelp", "---", "actionLaunchUpdater", "---", "---",
                           "actionLicenceAgreement", "actionHelpAbout"}));
    // With nothing open the menu ends in its separator. Open views add their own entries, which
    // are checkable, and TabsNameTheWindowAndCloseTowardsTheRight reads them by that property.
    EXPECT_EQ(entries(ui().menuWindow),
              (QStringList{"actionWindowNextTab", "actionWindowPreviousTab", "---"}));
    // Only the last entry is pinned, so other File entries can be added without changing this
    // test.
    EXPECT_EQ(entries(ui().menuFile).last(), QStringLiteral("actionFileQuit"));

    // The central area: tab bar and full-screen button in the top bar, the tracks panel below.
    EXPECT_EQ(window->centralWidget(), frame().widget_topBar->parentWidget());
    // The form's own tab bar pointer has to be null; the bar in use belongs to the tab widget and
    // has been placed in the top bar.
    EXPECT_EQ(frame().tabBar_documents, nullptr);
    EXPECT_EQ(window->tabWidget()->tabBar()->parentWidget(), frame().widget_topBar);
    // The lookup goes by object name, so renaming the button makes this fail.
    EXPECT_NE(window->findChild<QWidget*>("FullscreenButton"), nullptr);
    EXPECT_EQ(window->tracksControler()->mainWidget()->parentWidget(), window->centralWidget());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plenora Player"));
    EXPECT_TRUE(window->acceptDrops());
}

TEST_F(KorvalinWindowTest, InitialActionStates)
{
    // One row per action, holding the state expected right after start-up with no document and
    // empty settings.
    struct Case
    {
        QAction* action;
        bool checkable;
        bool checked;
        bool enabled;
    };
    // Actions that work on a document or on tabs, such as closing a file or going to the next tab,
    // start disabled. Being checked is separate from being enabled: actionViewModePage is checked
    // although it cannot be used yet.
    const Case cases[] = {
        {ui().actionFileClose, false, false, false},
        {ui().actionWindowNextTab, false, false, false},
        {ui().actionWindowPreviousTab, false, false, false},
        {ui().actionTrackInstrument, false, false, false},
        {ui().actionMidiInputActive, false, false, false},
        {ui().actionReduceTracksView, true, false, false},
        {ui().actionSmooth, true, false, true},
        {ui().actionViewModePage, true, true, false},
        {ui().actionSoundWYN, true, true, true},
        {ui().actionWYNLoadInStatusBar, true, true, true},
        {ui().actionFull_Screen, true, false, true},
        {ui().actionFileQuit, false, false, true},
        {ui().actionHelp, false, false, true},
    };
    for (const Case& c : cases) {
        // All rows share the same three expectations, so the trace is what tells which action
        // failed.
        SCOPED_TRACE(c.action->objectName().toStdString());
        EXPECT_EQ(c.action->isCheckable(), c.checkable);
        EXPECT_EQ(c.action->isChecked(), c.checked);
        EXPECT_EQ(c.action->isEnabled(), c.enabled);
    }
    // isHidden() reads the widget's own hidden flag, whereas isVisible() would also be false for a
    // shown child of a window that is not on screen.
    EXPECT_TRUE(frame().widget_documentToolbar->isHidden());
    EXPECT_FALSE(window->tracksControler()->isVisible());
    EXPECT_EQ(activeDocument(), nullptr);
    // Without a document the cursor is an empty one that points nowhere.
    ASSERT_NE(activeCursor(), nullptr);
    EXPECT_FALSE(activeCursor()->isBarValid());
    EXPECT_FALSE(activeCursor()->isTrackValid());
}

TEST_F(KorvalinWindowTest, SmoothScrollingFollowsTheStoredSettingAndIsStored)
{
    // The fixture's window has already started with empty settings, so the stored value can only
    // be seen at start-up by a second window.
    QSettings().setValue("View/SmoothScrolling", true);
    auto other = makeStartedWindow();
    EXPECT_TRUE(other->ui()->actionSmooth->isChecked());
    // The flag is static and therefore shared by all document views; the action and the flag have
    // to agree.
    EXPECT_TRUE(DocumentView::smoothScrolling());

    // trigger() behaves like a click: it flips the check mark and emits triggered(). One click has
    // to change the action, the static flag and the stored setting from true to false.
    other->ui()->actionSmooth->trigger(); // unchecks
    EXPECT_FALSE(DocumentView::smoothScrolling());
    EXPECT_FALSE(QSettings().value("View/SmoothScrolling").toBool());
}

// Uses no fixture because the translation folder must exist before the window starts. The menu is
// filled during start-up from Data/Translations, looked up relative to the current folder.
TEST(KorvalinWindowLanguageTest, LanguageMenuListsTheTranslationFiles)
{
    QTemporaryDir programFolder;
    QDir(programFolder.path()).mkpath("Data/Translations");
    // Only two of the four names qualify: readme.qm lacks the KorvalinTR_ prefix and the it_IT
    // file has the wrong extension. French is created before German while the menu is expected to
    // list German first, so the order is tested as well.
    for (const char* name :
         {"KorvalinTR_fr_FR.qm", "KorvalinTR_de_DE.qm", "readme.qm", "KorvalinTR_it_IT.txt"})
        QFile(programFolder.path() + "/Data/Translations/" + name).open(QIODevice::WriteOnly);
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is changed only around the start of
    // the window. It is put back at once, since the temporary folder is deleted when the test
    // ends.
    QDir::setCurrent(programFolder.path());
    auto window = makeStartedWindow();
    QDir::setCurrent(previous);

    const QList<QAction*> actions = window->ui()->menuLanguage->actions();
    // An assertion that stops the test, because the next lines index both entries.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("actionLang_de_DE"));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("German (Germany)"));
    EXPECT_EQ(actions[1]->objectName(), QStringLiteral("actionLang_fr_FR"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("French (France)"));
    for (QAction* action : actions) {
        EXPECT_TRUE(action->isCheckable());
        EXPECT_FALSE(action->isChecked()); // the tests run in the "C" language
    }

    ScriptedMessagePresenter& presenter = freshAppMessages();
    // Choosing a language only stores its code and shows one message; the texts do not change
    // until the next start.
    actions[1]->trigger();
    EXPECT_EQ(QSettings().value("lang").toString(), QStringLiteral("fr_FR"));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(presenter.shown()[0].text,
              QStringLiteral("Please restart Korvalin to use this translation."));
    // Removed so that the window made below, and later tests that do not clear the settings, start
    // without a chosen language.
    QSettings().remove("lang");

    // Without the folder the menu stays empty.
    auto bare = makeStartedWindow();
    EXPECT_TRUE(bare->ui()->menuLanguage->actions().isEmpty());
}

TEST_F(KorvalinWindowTest, FullScreenToggledTwiceRestoresTheBars)
{
    // A document is needed because the scroll bars checked below belong to its view.
    window->addDocumentView(makeDocument("a.kvx"), nullptr);
    window->show();
    window->move(120, 80);
    window->resize(700, 500);
    DocumentView* view = window->activeDocumentView();
    // The actual position and size are read back instead of reusing 120, 80 and 700, 500, since a
    // window system may adjust what was asked for. They have to be taken before the first toggle.
    const QPoint position = window->pos();
    const QSize size = window->size();

    window->toggleFullScreen();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->menuBar()->isHidden());
    EXPECT_TRUE(window->customStatusBar()->isHidden());
    EXPECT_FALSE(window->tracksControler()->isVisible());
    EXPECT_TRUE(view->verticalScrollBar()->isHidden());
    EXPECT_TRUE(view->horizontalScrollBar()->isHidden());
    // The application-wide accessor has to report the same state as the window itself.
    EXPECT_TRUE(isMainWindowFullScreen());

    window->toggleFullScreen();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(window->menuBar()->isHidden());
    EXPECT_FALSE(window->customStatusBar()->isHidden());
    EXPECT_TRUE(window->tracksControler()->isVisible());
    EXPECT_FALSE(view->verticalScrollBar()->isHidden());
    EXPECT_FALSE(view->horizontalScrollBar()->isHidden());
    // Leaving full screen has to restore the earlier normal geometry, not merely show the bars
    // again.
    EXPECT_EQ(window->pos(), position);
    EXPECT_EQ(window->size(), size);
}

TEST_F(KorvalinWindowTest, GeometryIsSavedAndRestored)
{
    window->move(130, 90);
    window->resize(640, 420);
    // Position and size go to QSettings, while the maximised state goes to the register, which is
    // why two stores are read below.
    window->saveWindowGeometry();
    QSettings settings;
    EXPECT_EQ(settings.value("MainWindow/Position").toPoint(), QPoint(130, 90));
    EXPECT_EQ(settings.value("MainWindow/Size").toSize(), QSize(640, 420));
    // Starts as the opposite of the expected value, so the check below passes only if readBool
    // really wrote to it.
    bool maximized = true;
    EXPECT_TRUE(
        utils::properties::_Register::getInstance().readBool("/ui/window//maximized", maximized));
    EXPECT_FALSE(maximized);

    // A new window is used because the first one already has this geometry and would pass without
    // restoring anything.
    auto restored = makeStartedWindow();
    restored->loadWindowProperties();
    EXPECT_EQ(restored->pos(), QPoint(130, 90));
    EXPECT_EQ(restored->size(), QSize(640, 420));
    EXPECT_FALSE(restored->isMaximized());
}

TEST_F(KorvalinWindowTest, StoredGeometryIsFittedToTheScreensPresent)
{
    // The free area, without panels or task bars. Each case below changes the stored values and
    // then restores them into a window of its own, so the order matters: a key that is not
    // rewritten keeps the value of the case before.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QSettings settings;

    // A monitor that is gone: the window comes back onto the primary screen.
    settings.setValue("MainWindow/Position", QPoint(available.right() + 3000, -4000));
    // The size fits the screen, so only the position is wrong, and on both axes. On a free area of
    // 800 by 600 at the origin, right() is 799, which puts the stored x at 3799.
    settings.setValue("MainWindow/Size", QSize(300, 200));
    auto lost = makeStartedWindow();
    lost->restoreWindowGeometry();
    // The complete rectangle has to be on the screen, not just its top left corner.
    EXPECT_TRUE(available.contains(QRect(lost->pos(), lost->size())));

    // Not a size at all: the default size.
    settings.setValue("MainWindow/Position", QPoint(10, 10));
    settings.setValue("MainWindow/Size", QStringLiteral("large"));
    auto damaged = makeStartedWindow();
    damaged->restoreWindowGeometry();
    // The text "large" converts to an invalid QSize, which has to be replaced by 800 by 600 and
    // not be applied.
    EXPECT_EQ(damaged->size(), QSize(800, 600));

    // Larger than the screen: maximised instead.
    settings.setValue("MainWindow/Size", available.size() + QSize(1, 0));
    // One pixel too wide is enough, even though the height still fits exactly.
    auto large = makeStartedWindow();
    large->restoreWindowGeometry();
    // windowState() is a set of flags, so the maximised bit is tested and other bits may be set.
    EXPECT_TRUE(large->windowState() & Qt::WindowMaximized);

    // The first start, with nothing stored: the window takes the screen's free area.
    settings.remove("MainWindow");
    // Removing the group dropped both the position and the size in one go.
    auto first = makeStartedWindow();
    first->restoreWindowGeometry();
    EXPECT_EQ(first->geometry(), available);
}

TEST_F(KorvalinWindowTest, NewDocumentsOpenInNumberedTabs)
{
    window->newDocument();
    window->newDocument();
    ASSERT_EQ(window->tabWidget()->count(), 2);
    DocumentView* second = window->activeDocumentView();
    ASSERT_NE(second, nullptr);
    const QString first = window->tabWidget()->tabText(0);
    // The first number is not fixed, because the numbering may have advanced in earlier tests.
    // This check also protects the parsing below.
    ASSERT_TRUE(first.startsWith("No Name ")) << first.toStdString();
    // "No Name " has eight characters, so mid(8) yields the number: if the first tab is "No Name
    // 3", the second has to be "No Name 4".
    EXPECT_EQ(window->tabWidget()->tabText(1),
              QStringLiteral("No Name %1").arg(first.mid(8).toInt() + 1));
    EXPECT_EQ(second->document()->origin(), Document::NewEmpty);
    EXPECT_FALSE(second->document()->isModified());
    EXPECT_EQ(second->displayedViewIndex(), 0);
}

TEST_F(KorvalinWindowTest, TabsNameTheWindowAndCloseTowardsTheRight)
{
    // QSignalSpy can record an argument only if its type is known to the meta-type system, so this
    // comes before the spy.
    qRegisterMetaType<DocumentView*>();
    QSignalSpy opened(window.get(), &KorvalinWindow::documentViewOpened);
    // The tab of this document carries a star although isModified() is false, so the star stands
    // for something other than the modified flag.
    DocumentView* a = window->addDocumentView(makeDocument("a.kvx", true), nullptr);
    DocumentView* b = window->addDocumentView(makeDocument("b.kvx"), nullptr);
    DocumentView* c = window->addDocumentView(makeDocument("c.kvx"), nullptr);
    EXPECT_EQ(opened.count(), 3);
    EXPECT_EQ(window->tabWidget()->tabText(0), QStringLiteral("a.kvx*"));
    EXPECT_FALSE(a->document()->isModified());
    EXPECT_EQ(window->activeDocumentView(), c);
    EXPECT_EQ(activeDocument(), c->document());
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it unresolved; on
    // screen it becomes a star or nothing, depending on the window's modified state.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plenora Player - c.kvx[*]"));
    EXPECT_TRUE(ui().actionFileClose->isEnabled());
    EXPECT_FALSE(frame().widget_documentToolbar->isHidden());
    EXPECT_EQ(window->currentPage(), window->documentsPage());

    // The Window menu lists the views with the active one checked.
    QStringList listed;
    // The fixed entries for changing tabs are not checkable, which separates them from the view
    // entries. A "+" marks the active one, so the active c.kvx is listed as "c.kvx+".
    for (QAction* action : ui().menuWindow->actions())
        if (action->isCheckable())
            listed << action->text() + (action->isChecked() ? "+" : "");
    EXPECT_EQ(listed, (QStringList{"a.kvx*", "b.kvx", "c.kvx+"}));

    // From here the tabs go from a, b, c with a active, to b, c and then b alone. Adding d makes
    // it active at the right end, and closing it falls back to b.
    window->tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(window->activeDocumentView(), a);
    window->closeViewDocument(a); // active: its right neighbour takes over
    EXPECT_EQ(window->activeDocumentView(), b);
    window->closeViewDocument(c); // not active: the active one stays
    EXPECT_EQ(window->activeDocumentView(), b);
    window->addDocumentView(makeDocument("d.kvx"), nullptr);
    window->closeCurrentDocumentView(); // rightmost: its left neighbour takes over
    EXPECT_EQ(window->activeDocumentView(), b);

    window->closeCurrentDocumentView(); // the last one: the library page
    EXPECT_EQ(window->activeDocumentView(), nullptr);
    EXPECT_EQ(window->documentViewCount(), 0);
    // Closing the last tab has to switch the page, the feature context, the title and the
    // document-dependent widgets together.
    EXPECT_EQ(window->currentPage(), window->feature<PlenoraFeature>()->libraryPage());
    EXPECT_EQ(window->feature<OpenFileFeature>()->context(), int(LibraryShown));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plenora Player"));
    EXPECT_FALSE(ui().actionFileClose->isEnabled());
    EXPECT_TRUE(frame().widget_documentToolbar->isHidden());
}

TEST_F(KorvalinWindowTest, TheTitleNamesNoScoreWhileTheLibraryPageIsShown)
{
    window->addDocumentView(makeDocument("a.kvx"), nullptr);
    PlenoraFeature* library = window->feature<PlenoraFeature>();
    // The document stays open and only the page changes, so the title has to follow the visible
    // page as well as the active view.
    library->setPlnViewVisible(true);
    // The page change is a precondition: without it the title check would say nothing about the
    // library page.
    ASSERT_EQ(window->currentPage(), library->libraryPage());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plenora Player"));
    library->setPlnViewVisible(false);
    ASSERT_EQ(window->currentPage(), window->documentsPage());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plenora Player - a.kvx[*]"));
}

TEST_F(KorvalinWindowTest, CloseButtonClosesItsOwnTabAfterTabsWereMoved)
{
    DocumentView* a = window->addDocumentView(makeDocument("a.kvx"), nullptr);
    DocumentView* b = window->addDocumentView(makeDocument("b.kvx"), nullptr);
    // The order is now b, a. A close request carries a tab index, so index 0 must mean b; a view
    // list still in opening order would close a.
    window->tabWidget()->tabBar()->moveTab(0, 1); // the user drags a.kvx to the right
    ASSERT_EQ(window->tabWidget()->tabText(0), QStringLiteral("b.kvx"));
    // Emits what the bar sends when a tab's close button is pressed.
    emit window->tabWidget()->tabBar()->tabCloseRequested(0);
    ASSERT_EQ(window->documentViewCount(), 1);
    EXPECT_EQ(window->documentView(0), a);
    EXPECT_EQ(window->tabWidget()->widget(0), a);
    // The view may already be destroyed, so the pointer serves only as a value to look up and must
    // not be dereferenced here.
    EXPECT_FALSE(window->hasOpenView(b));
}

TEST_F(KorvalinWindowTest, NextAndPreviousTabWrapAround)
{
    for (const char* name : {"a.kvx", "b.kvx", "c.kvx"})
        window->addDocumentView(makeDocument(name), nullptr);
    // The third tab, index 2, is active after opening. Next wraps from 2 to 0, previous wraps from
    // 0 back to 2, and a second previous goes to 1.
    ui().actionWindowNextTab->trigger();
    EXPECT_EQ(window->tabWidget()->currentIndex(), 0);
    ui().actionWindowPreviousTab->trigger();
    EXPECT_EQ(window->tabWidget()->currentIndex(), 2);
    ui().actionWindowPreviousTab->trigger();
    EXPECT_EQ(window->activeDocumentView(), window->documentView(1));
}

TEST_F(KorvalinWindowTest, ClosingAsksAboutEachModifiedDocument)
{
    // a and c are modified and b is not, so a complete run asks exactly two questions, in tab
    // order.
    window->addDocumentView(makeDocument("a.kvx"), nullptr)->document()->setModified(true);
    window->addDocumentView(makeDocument("b.kvx"), nullptr);
    window->addDocumentView(makeDocument("c.kvx"), nullptr)->document()->setModified(true);
    const QString question =
        "Document \"%1\" has been modified.\nDo you want to save modifications?";

    {
        ScriptedMessagePresenter& presenter = freshAppMessages();
        // Answers are used up in the order they were queued. Cancel at the first question ends the
        // closing at once: c is not asked about and all three views stay.
        presenter.enqueue(QMessageBox::Cancel);
        EXPECT_FALSE(window->close());
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Korvalin"));
        EXPECT_EQ(presenter.shown()[0].text, question.arg("a.kvx"));
        EXPECT_EQ(presenter.shown()[0].buttons,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_EQ(window->documentViewCount(), 3);
    }
    {
        // Save cannot succeed: the user is told so and the window stays open.
        ScriptedMessagePresenter& presenter = freshAppMessages();
        // One answer is enough: the second recorded box only informs the user. A failed save has
        // to stop the closing just as Cancel does, or the changes would be lost.
        presenter.enqueue(QMessageBox::Save);
        EXPECT_FALSE(window->close());
        ASSERT_EQ(presenter.shown().size(), 2);
        EXPECT_EQ(presenter.shown()[1].icon, MessagePresenter::Icon::Information);
        EXPECT_TRUE(presenter.shown()[1].text.contains("Saving is not available"));
        EXPECT_EQ(window->documentViewCount(), 3);
    }
    {
        ScriptedMessagePresenter& presenter = freshAppMessages();
        QSignalSpy closed(window.get(), &KorvalinWindow::closed);
        // One answer each for a and c. The second recorded question names c, which shows that the
        // unmodified b was passed over.
        presenter.enqueue(QMessageBox::Discard);
        presenter.enqueue(QMessageBox::Discard);
        EXPECT_TRUE(window->close());
        ASSERT_EQ(presenter.shown().size(), 2);
        EXPECT_EQ(presenter.shown()[1].text, question.arg("c.kvx"));
        // The views go only after all questions have been answered, which is why the two refused
        // attempts above still had three.
        EXPECT_EQ(window->documentViewCount(), 0);
        EXPECT_EQ(closed.count(), 1);
        // The registry is emptied: lookups fail from now on.
        EXPECT_EQ(window->feature<PlenoraFeature>(), nullptr);
    }
}

TEST_F(KorvalinWindowTest, ClosingATabAsksWhenItsDocumentIsModified)
{
    DocumentView* view = window->addDocumentView(makeDocument("a.kvx"), nullptr);
    view->document()->setModified(true);
    ScriptedMessagePresenter& presenter = freshAppMessages();
    // The same presenter is kept for both attempts, so its record grows: the question and the
    // notice give two boxes, and the view stays.
    presenter.enqueue(QMessageBox::Save);
    window->closeCurrentDocumentView();
    EXPECT_EQ(window->documentViewCount(), 1); // saving is not available
    ASSERT_EQ(presenter.shown().size(), 2);
    // Closing one tab asks about "changes", while closing the window asks about "modifications".
    // The two texts are separate and are both compared literally.
    EXPECT_EQ(
        presenter.shown()[0].text,
        QStringLiteral("Document \"a.kvx\" has been modified.\nDo you want to save changes?"));
    presenter.enqueue(QMessageBox::Discard);
    window->closeCurrentDocumentView();
    EXPECT_EQ(window->documentViewCount(), 0);

    // A library score has no file name: both questions name its title.
    auto* library = new Document(Korvalin::instance());
    // Built by hand so that it has an original path but no file name. For this origin the original
    // path holds the title to be shown.
    library->setOrigin(Document::LibraryScore);
    library->setOriginalPath(QStringLiteral("Ember Road"));
    library->setState(Document::Loaded);
    window->addDocumentView(library, nullptr)->document()->setModified(true);
    // Empties the record so that the indexes below start at 0 again: first the question for the
    // whole window, then the one for the tab.
    presenter.clear();
    presenter.enqueue(QMessageBox::Cancel);
    // False means that the caller must not go on closing. Cancel leaves the document open and
    // modified, so the next call asks again.
    EXPECT_FALSE(window->askToSaveModifiedDocuments());
    presenter.enqueue(QMessageBox::Discard);
    window->closeCurrentDocumentView();
    ASSERT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(presenter.shown()[0].text,
              QStringLiteral("Document \"Ember Road\" has been modified.\nDo you want to save "
                             "modifications?"));
    EXPECT_EQ(
        presenter.shown()[1].text,
        QStringLiteral("Document \"Ember Road\" has been modified.\nDo you want to save changes?"));
    EXPECT_EQ(window->documentViewCount(), 0);
}

TEST_F(KorvalinWindowTest, DropsInstallBanksOnlyWhenNothingElseIsDropped)
{
    QTemporaryDir dir;
    // Creates an empty file and returns its URL. Empty is enough for the banks, because the test
    // looks only at the install request and its paths.
    auto make = [&](const char* name) {
        const QString path = dir.path() + "/" + name;
        QFile(path).open(QIODevice::WriteOnly);
        return QUrl::fromLocalFile(path);
    };
    const QUrl bankA = make("a.kvbank");
    // The upper-case extension checks that banks are recognised regardless of case.
    const QUrl bankB = make("b.KVBANK");
    const QUrl score = QUrl::fromLocalFile(dir.path() + "/song.kvx");
    // The score has to be a real one because dropping it opens it. The copy fails, and stops the
    // test, if PLENORA_SOURCE_DIR does not point to the source tree.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                                "/src/resources/examples/ember-road.kvx",
                            score.toLocalFile()));
    // The importers have to be in place before the first score is dropped, as the drop reads the
    // file.
    kv::registerScoreImporters();
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    QSignalSpy install(openFile, &OpenFileFeature::soundBankInstallRequested);

    auto drop = [&](const QList<QUrl>& urls) { window->handleDroppedUrls(urls); };

    ScriptedMessagePresenter& presenter = freshAppMessages();
    drop({bankA, bankB});
    // Two banks dropped together give a single request with both paths in one list, in the order
    // they were dropped.
    ASSERT_EQ(install.count(), 1);
    EXPECT_EQ(install[0][0].toStringList(),
              (QStringList{bankA.toLocalFile(), bankB.toLocalFile()}));

    presenter.clear();
    drop({score, bankA});
    // The count is still 1: in a mixed drop the score is opened, and the bank is left out with a
    // notice.
    EXPECT_EQ(install.count(), 1);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Notification"));
    EXPECT_TRUE(presenter.shown()[0].text.startsWith("It seems you have dropped some soundbank"));
    EXPECT_EQ(window->documentViewCount(), 1);

    presenter.clear();
    drop({score});
    EXPECT_EQ(install.count(), 1);
    EXPECT_TRUE(presenter.shown().isEmpty());
    // The same score is already open from the mixed drop, yet dropping it again adds a second
    // view.
    EXPECT_EQ(window->documentViewCount(), 2);
}

// After a move the source of a drag may delete its original, so accepting one could cost the user
// the file.
TEST_F(KorvalinWindowTest, DroppedFilesAreTakenAsACopyNeverAsAMove)
{
    QTemporaryDir dir;
    const QString bank = dir.path() + "/a.kvbank";
    QFile(bank).open(QIODevice::WriteOnly);
    // Drag and drop events keep only a pointer to this object, so it has to outlive the events
    // created in the loop.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(bank)});
    QSignalSpy install(window->feature<OpenFileFeature>(),
                       &OpenFileFeature::soundBankInstallRequested);
    freshAppMessages();

    // The file manager proposes a move; the window answers with a copy, or else a link.
    struct Case
    {
        // What the source of the drag allows, and what the window has to choose from it.
        // IgnoreAction stands for a refusal.
        Qt::DropActions possible;
        Qt::DropAction answered;
    };
    // Copy wins wherever it is offered, link comes next, and an offer of nothing but a move is
    // refused.
    const Case cases[] = {
        {Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
        {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction},
        {Qt::LinkAction | Qt::MoveAction, Qt::LinkAction},
        {Qt::MoveAction, Qt::IgnoreAction},
    };
    int installs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.possible));
        const bool taken = c.answered != Qt::IgnoreAction;
        QDragEnterEvent enter(QPoint(10, 10), c.possible, &data, Qt::LeftButton, {});
        // Sets the proposal to a move in every row, so that a copy or link found afterwards must
        // have been chosen by the window.
        enter.setDropAction(Qt::MoveAction);
        // sendEvent() delivers synchronously, so the answer can be read from the event object
        // right afterwards.
        QCoreApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), taken);
        // A refused event has no agreed action, so the action is compared only when the event was
        // taken.
        if (taken) {
            EXPECT_EQ(enter.dropAction(), c.answered);
        }

        // Sent even if the enter event was refused, so the drop handler has to make the same
        // decision by itself.
        QDropEvent drop(QPointF(10, 10), c.possible, &data, Qt::LeftButton, {});
        drop.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(window.get(), &drop);
        EXPECT_EQ(drop.isAccepted(), taken);
        if (taken) {
            EXPECT_EQ(drop.dropAction(), c.answered);
        }
        // A running total because the spy is not cleared between rows: it has to read 1, 2, 3 and
        // then still 3 after the refused move.
        installs += taken ? 1 : 0;
        EXPECT_EQ(install.count(), installs);
    }
}

TEST_F(KorvalinWindowTest, TransportShortcutsAreSwallowedWithoutADocument)
{
    // sendEvent() returns true when the event has been consumed. Without a document the key has to
    // stop at the action; with one it has to pass through, and as a QAction does not handle key
    // presses itself, the result is then false.
    QKeyEvent probe(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(ui().actionSoundRewind, &probe));
    window->addDocumentView(makeDocument("a.kvx"), nullptr);
    EXPECT_FALSE(QCoreApplication::sendEvent(ui().actionSoundRewind, &probe));
}

TEST_F(KorvalinWindowTest, WaitingWidgetRunsUnderTheLoadingContext)
{
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    window->showWaitingWidget(QStringLiteral("Loading"));
    EXPECT_TRUE(window->waitingWidget()->isSpinning());
    EXPECT_EQ(openFile->context(), int(Loading));
    // Hiding sets the context to DocumentActive even though no document is open in this test.
    window->hideWaitingWidget();
    EXPECT_FALSE(window->waitingWidget()->isSpinning());
    EXPECT_EQ(openFile->context(), int(DocumentActive));
}

TEST_F(KorvalinWindowTest, AnswersTheRequestsOfItsWidgets)
{
    // A spinning waiting widget is the core's, for repaints during long work.
    window->showWaitingWidget(QStringLiteral("Loading"));
    EXPECT_EQ(kv::Core::instance().waitingWidget(), window->waitingWidget());
    window->hideWaitingWidget();
    // The core must not keep a pointer to a widget that is no longer spinning.
    EXPECT_EQ(kv::Core::instance().waitingWidget(), nullptr);

    // A pressed document tab brings the documents page back over the library.
    window->feature<PlenoraFeature>()->setPlnViewVisible(true);
    // Makes sure the library is in front first, since the last check would otherwise pass without
    // any page change.
    ASSERT_NE(window->currentPage(), window->documentsPage());
    emit window->tabWidget()->tabBar()->documentsPageRequested();
    EXPECT_EQ(window->currentPage(), window->documentsPage());
}

TEST_F(KorvalinWindowTest, WindowMenuEntrySelectsItsTabAndRemembersTheFile)
{
    Document* first = makeDocument("a.kvx");
    // The original path differs from the document's own file, which shows that the recent files
    // list takes the original.
    first->setOriginalPath(QStringLiteral("/originals/a.gp5"));
    window->addDocumentView(first, nullptr);
    window->addDocumentView(makeDocument("b.kvx"), nullptr);
    QAction* entry = nullptr;
    // View entries are made at run time, so this one is searched for by its text. b was opened
    // last and is active, so triggering the entry for a has a visible effect.
    for (QAction* action : ui().menuWindow->actions())
        if (action->text() == QLatin1String("a.kvx"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(window->activeDocument(), first);
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(Korvalin::instance()->recentFiles().value(0), QStringLiteral("/originals/a.gp5"));
}

TEST_F(KorvalinWindowTest, OpenedFilesAreListedInTheSettings)
{
    window->addDocumentView(makeDocument("a.kvx"), nullptr);
    Document* library = makeDocument("b.kvx");
    library->setOrigin(Document::LibraryScore);
    window->addDocumentView(library, nullptr);
    window->addDocumentView(makeDocument("template.KVT"), nullptr);

    // QSettings objects for the same store share their data within a process, so this one sees
    // what the window has written at once.
    QSettings settings;
    // Three documents are open but one is listed: the library score is left out by its origin and
    // template.KVT by its extension, in either case of letters.
    ASSERT_EQ(settings.beginReadArray("Opened files"), 1);
    settings.setArrayIndex(0);
    EXPECT_EQ(settings.value("Filename").toString(), QStringLiteral("/scores/a.kvx"));
    settings.endArray();

    // Closing the window keeps the list of what was open for the next start.
    freshAppMessages();
    // No document is modified, so closing asks nothing and needs no queued answer.
    ASSERT_TRUE(window->close());
    EXPECT_EQ(settings.beginReadArray("Opened files"), 1);
    settings.endArray();
    EXPECT_TRUE(settings.contains("Dialogs/InstrumentPanel/Position"));
}

TEST_F(KorvalinWindowTest, WeblinkCommandAsksBeforeWritingTheLinkHandler)
{
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/applications/plenora-player-weblinks.desktop");
    ScriptedMessagePresenter& presenter = freshAppMessages();
    presenter.enqueue(QMessageBox::No);
    ui().actionAssociate_to_Plenora_weblinks->trigger();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Plenora weblinks association"));
    EXPECT_FALSE(QFile::exists(entry)) << "No changes nothing";

    presenter.enqueue(QMessageBox::Yes);
    ui().actionAssociate_to_Plenora_weblinks->trigger();
    // The record also holds the refused question from above: one box from the first run and two
    // from the second, which puts the outcome at index 2.
    ASSERT_EQ(presenter.shown().size(), 3) << "the question, then the outcome";
    EXPECT_EQ(presenter.shown()[2].title, QStringLiteral("Plenora weblink association"));
    // Without xdg-mime the entry is written but the default cannot be set: that is a failure.
    const bool xdgMime = !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty();
    EXPECT_EQ(presenter.shown()[2].text,
              xdgMime ? QStringLiteral("Weblink association succeeded.")
                      : QStringLiteral("Weblink association failed. Please try "
                                       "again with the administrator rights."));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The line breaks on both sides make sure that a complete line matches, not part of a longer
    // one.
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/plenora;\n")));
    EXPECT_TRUE(text.contains(
        "\nExec=" + Korvalin::desktopExecLine(QCoreApplication::applicationFilePath()) + "\n"));
    // Expected with or without xdg-mime, so this query depends on the entry and not on the default
    // having been set. Removing the file below turns it false again.
    EXPECT_TRUE(Korvalin::instance()->isWeblinkProtocolRegistered());
    QFile::remove(entry);
    EXPECT_FALSE(Korvalin::instance()->isWeblinkProtocolRegistered());
}

TEST_F(KorvalinWindowTest, LibraryLinksOpenInTheLibraryPageUpToTheDocumentLimit)
{
    auto* library = window->feature<PlenoraFeature>();
    ASSERT_NE(library, nullptr);
    QSignalSpy opened(library, &PlenoraFeature::weblinkOpened);
    ScriptedMessagePresenter& boxes = freshAppMessages();
    struct Case
    {
        const char* link;
        const char* id; // null: refused as malformed
    };
    // The scheme and the word "score" are matched regardless of case. The id has to consist of
    // digits, so an empty one and "12x" are refused.
    const Case cases[] = {
        {"Plenora:Score:42", "42"},
        {"PLENORA:SCORE:7", "7"},
        {"Plenora:Score:", nullptr},
        {"Plenora:Score:12x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        boxes.clear();
        // Starts every row from the documents page, so that finding the library page afterwards
        // proves a switch.
        window->setCurrentPage(window->documentsPage());
        EXPECT_EQ(Korvalin::instance()->openLink(QString::fromUtf8(c.link)), c.id != nullptr);
        if (c.id) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.at(0).at(0).toString(), QString::fromUtf8(c.id));
            EXPECT_EQ(window->currentPage(), library->libraryPage()) << "the library is shown";
            EXPECT_TRUE(boxes.shown().isEmpty());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("Open document from link"));
        }
    }

    // Later instances' messages: only library links are acted on.
    opened.clear();
    // The first message has to be ignored and the second followed, so exactly one signal is
    // recorded, with the id 9.
    Korvalin::instance()->onMessageFromNewInstance(QStringLiteral("hello"));
    Korvalin::instance()->onMessageFromNewInstance(QStringLiteral("plenora:score:9"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("9"));

    // With as many documents open as the register allows, a link is refused before it is read.
    auto& reg = utils::properties::_Register::getInstance();
    const std::string limitKey = "/ui/widgets/tabbar/max_opened_files";
    ASSERT_TRUE(reg.writeInt(this, limitKey, 2, utils::properties::_Register::UserScope));
    // The register is shared by the whole process. The guard restores -1 even when a failing
    // assertion leaves the test early, so later tests are not held to two tabs.
    const auto noLimitAfterwards = qScopeGuard(
        [&] { reg.writeInt(this, limitKey, -1, utils::properties::_Register::UserScope); });
    const auto* files = window->feature<OpenFileFeature>();
    window->addDocumentView(makeDocument("a.kvx"), nullptr);
    // With a limit of 2, one open document is below it and the second reaches it: the limit is the
    // number allowed, not the first number refused.
    EXPECT_FALSE(files->isMaxOpenedDocumentsReached());
    window->addDocumentView(makeDocument("b.kvx"), nullptr);
    EXPECT_TRUE(files->isMaxOpenedDocumentsReached());
    opened.clear();
    boxes.clear();
    // The link is well formed. The box is titled "Open document" and not "Open document from
    // link", which tells this refusal from that of a malformed link.
    EXPECT_FALSE(Korvalin::instance()->openLink(QStringLiteral("Plenora:Score:5")));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("Open document"));
    EXPECT_EQ(boxes.shown().at(0).text,
              QStringLiteral("The maximum number of opened files has been reached."));
    EXPECT_EQ(boxes.shown().at(0).icon, MessagePresenter::Icon::Warning);
    // A limit of -1 means none.
    ASSERT_TRUE(reg.writeInt(this, limitKey, -1, utils::properties::_Register::UserScope));
    EXPECT_FALSE(files->isMaxOpenedDocumentsReached());
}

TEST_F(KorvalinWindowTest, FileTypeCommandAsksEvenAfterARefusal)
{
    // An earlier refusal is stored here, but a command the user gives has to ask all the same.
    // Answering No again leaves the stored value as it was.
    QSettings().setValue("AskForAssociation", "No");
    ScriptedMessagePresenter& presenter = freshAppMessages();
    presenter.enqueue(QMessageBox::No);
    window->restoreFileAssociations();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("File Association"));
    EXPECT_EQ(QSettings().value("AskForAssociation").toString(), QStringLiteral("No"));
}

TEST_F(KorvalinWindowTest, StoredFullScreenChecksTheFullScreenAction)
{
    window->writeWindowBoolProperty("isFullscreen", true);
    window->loadWindowProperties();
    EXPECT_TRUE(ui().actionFull_Screen->isChecked());
    // Put back so that a later window loading its properties does not come up in full screen.
    window->writeWindowBoolProperty("isFullscreen", false);
}

TEST_F(KorvalinWindowTest, HelpAndSupportPagesOpenOnlyWebAddresses)
{
    struct Case
    {
        const char* site;      // "Help/WebSite", null: unset
        const char* fretlight; // "Help/FretlightContactPage", null: unset
        // Each row sets either this or the slot, never both; the loop calls whichever is there.
        QAction* action;       // or null for the support slots below
        void (KorvalinWindow::*slot)();
        const char* expected; // null: refused with a message
    };
    // A stored site is only the base: language and page are appended, a slash at its end is not
    // doubled, and "HTTPS" becomes "https". The Fretlight setting is a complete address and is
    // opened as it stands. Other schemes, or none as in "help.example", are refused.
    const Case cases[] = {
        {nullptr, nullptr, ui().actionHelp, nullptr,
         "https://www.plenora.example/en/index.php?pg=manuel-plenora-player"},
        {nullptr, nullptr, nullptr, &KorvalinWindow::contactTechnicalSupport,
         "https://www.plenora.example/en/index.php?pg=support"},
        {"http://help.example/site/", nullptr, ui().actionHelp, nullptr,
         "http://help.example/site/en/index.php?pg=manuel-plenora-player"},
        {"HTTPS://help.example", nullptr, nullptr, &KorvalinWindow::contactTechnicalSupport,
         "https://help.example/en/index.php?pg=support"},
        {"file:///etc", nullptr, ui().actionHelp, nullptr, nullptr},
        {"ftp://help.example", nullptr, ui().actionHelp, nullptr, nullptr},
        {"help.example", nullptr, nullptr, &KorvalinWindow::contactTechnicalSupport, nullptr},
        {nullptr, nullptr, nullptr, &KorvalinWindow::contactFretlightTechnicalSupport,
         "https://www.fretlight.example/contact"},
        {nullptr, "https://maker.example/contact?x=1", nullptr,
         &KorvalinWindow::contactFretlightTechnicalSupport, "https://maker.example/contact?x=1"},
        {nullptr, "javascript:alert(1)", nullptr, &KorvalinWindow::contactFretlightTechnicalSupport,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "refused");
        // Both keys are set or removed in every row, so nothing is left from the row before.
        QSettings settings;
        if (c.site)
            settings.setValue("Help/WebSite", c.site);
        else
            settings.remove("Help/WebSite");
        if (c.fretlight)
            settings.setValue("Help/FretlightContactPage", c.fretlight);
        else
            settings.remove("Help/FretlightContactPage");
        // A new recorder for each row starts with an empty list, and the addresses end up in it
        // for comparison.
        BrowserRecorder browser;
        ScriptedMessagePresenter& presenter = freshAppMessages();
        if (c.action)
            c.action->trigger();
        else
            (window.get()->*c.slot)();
        if (c.expected) {
            ASSERT_EQ(browser.opened.size(), 1);
            EXPECT_EQ(browser.opened[0].toString(), QString::fromLatin1(c.expected));
            EXPECT_TRUE(presenter.shown().isEmpty());
        } else {
            EXPECT_TRUE(browser.opened.isEmpty());
            ASSERT_EQ(presenter.shown().size(), 1);
            EXPECT_TRUE(presenter.shown()[0].text.endsWith("is not a web address."));
        }
    }
}

TEST_F(KorvalinWindowTest, HelpAssistantThatDoesNotStartSaysSo)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    // The path does not exist, so the process cannot start. The caller gets false and the user
    // sees exactly one message.
    EXPECT_FALSE(window->startAssistant(QStringLiteral("/nonexistent/assistant")));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Help"));
    EXPECT_EQ(presenter.shown()[0].text, QStringLiteral("Unable to open help"));
}

// The window is constructed but never started. The calls below have to return without effect,
// although much of what they work on has not been set up.
TEST(KorvalinWindowUninitialisedTest, ViewAndGeometryOperationsWaitForInitialisation)
{
    KorvalinWindow window;
    auto* document = new Document;
    EXPECT_EQ(window.addDocumentView(document, nullptr), nullptr);
    // A null result means the window did not take the document, so it still belongs to the caller.
    delete document;
    window.toggleFullScreen();
    window.loadWindowProperties();
    window.activateNextDocumentView();
    window.closeDocumentView(0);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(window.activeDocument(), nullptr);
}

TEST(DocumentNamingTest, DisplayNameFollowsOriginAndState)
{
    // Origin and state are plain numbers because some rows use values that are not named here.
    struct Case
    {
        int origin;
        int state;
        const char* fileName;
        const char* originalPath;
        const char* expected;
    };
    // Origin 8 shows how the state decides: for the same two paths, state 1 gives "orig.kvx",
    // state 2 gives "x.kvx" and state 5 gives an empty name. Template names lose folder and
    // extension in either case of letters. For origin 9, "import_song.tef" becomes "song", with
    // both the prefix and the extension removed.
    const Case cases[] = {
        {Document::OpenedFile, 2, "song.kvx", "Title", "song.kvx"},
        {Document::LibraryScore, 2, "1234.kvx", "Library Title", "Library Title"},
        {Document::FromTemplate, 2, "x.kvt", "/t/Rock Band.kvt", "Rock Band"},
        {7, 2, "x.kvx", "/t/Blues.KVT", "Blues"},
        {8, 1, "x.kvx", "/t/orig.kvx", "orig.kvx"},
        {8, 2, "x.kvx", "/t/orig.kvx", "x.kvx"},
        {8, 5, "x.kvx", "/t/orig.kvx", ""},
        {9, 0, "import_song.tef", "", "song"},
        {9, 2, "song.tef", "", "song"},
        {9, 1, "ab", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Document document;
        document.setFullFileName(QStringLiteral("/scores/") + c.fileName);
        document.setOrigin(c.origin);
        document.setState(c.state);
        document.setOriginalPath(c.originalPath);
        EXPECT_EQ(documentDisplayName(document), QString::fromUtf8(c.expected));
    }
}

TEST(WindowCommandsTest, HelpLanguage)
{
    // The built-in address is expected below, and a stored site would replace it.
    QSettings().remove("Help/WebSite");
    // de, fr and en are kept from the part before the underscore; anything else falls back to en,
    // including pt_BR, an empty code and "C". So de_DE leads to /de/index.php?pg=support.
    const std::pair<const char*, const char*> cases[] = {{"pt_BR", "en"}, {"de_DE", "de"},
                                                         {"fr_FR", "fr"}, {"en_US", "en"},
                                                         {"", "en"},      {"C", "en"}};
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(KorvalinWindow::helpLanguage(code), QString::fromLatin1(expected)) << code;
        EXPECT_EQ(KorvalinWindow::helpPage(code, "pg=support").toString(),
                  QStringLiteral("https://www.plenora.example/%1/index.php?pg=support")
                      .arg(QString::fromLatin1(expected)))
            << code;
    }
}

} // namespace

#include "support/webenginesandbox.h"

int main(int argc, char** argv)
{
    // This and the environment settings below come before the application object, because Qt and
    // its web engine read them while starting.
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    env.apply();
    // The expected texts and help addresses are the untranslated English ones, so the locale of
    // the machine must not take effect.
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    // Declared before the application, which receives it by reference, so that it is destroyed
    // after it.
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    // The tests close their windows over and over; by default Qt would ask the application to quit
    // after the last one.
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
