// The online-library feature in a started window: the page follows the contexts, the library's
// tab and its close button, the remembered document tab, the hidden Ctrl+F12 cycle of the three
// controls, and the tab's progress line.

#include "app/korvalinwindow.h"
#include "document/documentview.h"
#include "featurekit/featurecontext.h"
#include "features/plenorafeature.h"
#include "online/librarypane.h"
#include "widgets/customstatusbar.h"
#include "widgets/myprogressbar.h"
#include "widgets/plenorahomebutton.h"
#include "widgets/plenorahomebuttonprivate.h"
#include "widgets/plenorasearchwidget.h"
#include "widgets/tabwidget.h"
#include "windowtesthelper.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a started window through context changes, clicks and key presses, then checks which page,
// tab parts and controls are visible. Each fixture test works on a window of its own: SetUp clears
// the settings, makes the window and looks the feature up in it. Contexts are set on the window,
// and the effect is read back from both the window and the feature, so the two have to agree. The
// last test needs no window; it builds a home button alone and counts the pixels its progress bar
// paints.
class LibraryFeatureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing comes before the window is made, or start-up could read values left by an
        // earlier test.
        QSettings().clear();
        window = makeStartedWindow();
        library = window->feature<PlenoraFeature>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // pointer without checking it again.
        ASSERT_NE(library, nullptr);
    }

    bool libraryShown() const { return window->currentPage() == library->libraryPage(); }
    PlenoraHomeButtonPrivate* tab() const { return library->homeButton()->inner(); }

    std::unique_ptr<KorvalinWindow> window;
    PlenoraFeature* library = nullptr;
};

TEST_F(LibraryFeatureTest, ThePageFollowsTheContexts)
{
    // After start-up the library is shown: opened tab, no close button (no document), no status
    // bar.
    EXPECT_TRUE(libraryShown());
    // isVisibleTo() tells whether a widget would show if the given ancestor did, so these checks
    // hold without the window being on screen.
    EXPECT_TRUE(tab()->openedTab()->isVisibleTo(tab()));
    EXPECT_FALSE(tab()->closedTab()->isVisibleTo(tab()));
    EXPECT_FALSE(tab()->closeButton()->isVisibleTo(tab()));
    EXPECT_TRUE(tab()->reloadButton()->isVisibleTo(tab()));
    EXPECT_FALSE(window->customStatusBar()->isVisibleTo(window.get()));

    const struct
    {
        const char* name;
        // The contexts are set in this order on the same window, and nothing is reset between
        // rows. Loading alone does not decide the page: after LibraryShown the library stays,
        // after DocumentActive the documents stay.
        std::vector<int> contexts;
        bool shown;
    } cases[] = {
        {"library", {DocumentActive, LibraryShown}, true},
        {"a load from the library keeps it", {LibraryShown, Loading}, true},
        {"the loaded score replaces it", {LibraryShown, Loading, DocumentActive}, false},
        {"a load from a document", {DocumentActive, Loading}, false},
        {"playing", {LibraryShown, Playing}, false},
        {"a search from a playing score", {Playing, LibraryShown}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int context : c.contexts)
            window->setContext(context);
        EXPECT_EQ(library->isPageShown(), c.shown);
        EXPECT_EQ(libraryShown(), c.shown);
        EXPECT_EQ(window->currentPage() == window->documentsPage(), !c.shown);
        // A score asked for from the page while another loads waits its turn: the page takes
        // the click.
        EXPECT_TRUE(library->libraryPage()->isEnabled());
        EXPECT_EQ(tab()->openedTab()->isVisibleTo(tab()), c.shown);
        EXPECT_EQ(tab()->closedTab()->isVisibleTo(tab()), !c.shown);
        EXPECT_FALSE(tab()->closeButton()->isVisibleTo(tab())) << "no document is open";
    }

    // With a document open the close button comes with the opened tab.
    window->addDocumentView(makeDocument("a.kvx"), nullptr);
    // The context is set explicitly after the document is added, so the check does not depend on
    // what adding a view does to it.
    window->setContext(LibraryShown);
    EXPECT_TRUE(libraryShown());
    EXPECT_TRUE(tab()->closeButton()->isVisibleTo(tab()));
    window->setContext(DocumentActive);
    EXPECT_FALSE(tab()->closeButton()->isVisibleTo(tab()));
    EXPECT_TRUE(window->customStatusBar()->isVisibleTo(window.get()));
}

TEST_F(LibraryFeatureTest, TheLibraryTabRemembersTheDocumentTab)
{
    // No tab was current: leaving the library only goes back to the documents.
    QTest::mouseClick(tab()->closeButton(), Qt::LeftButton);
    // The close button was hidden at this click, as no document is open, but QTest delivers the
    // event straight to the widget.
    EXPECT_EQ(library->context(), DocumentActive);
    EXPECT_EQ(window->currentPage(), window->documentsPage());

    window->addDocumentView(makeDocument("a.kvx"), nullptr);
    window->addDocumentView(makeDocument("b.kvx"), nullptr);
    // The first of two tabs is chosen so that the return can be told apart from simply landing on
    // the tab added last.
    window->tabWidget()->setCurrentIndex(0);
    ASSERT_EQ(window->tabWidget()->currentIndex(), 0);
    EXPECT_FALSE(libraryShown());
    EXPECT_TRUE(tab()->closedTab()->isVisibleTo(tab()));

    QTest::mouseClick(tab()->closedTab(), Qt::LeftButton);
    EXPECT_EQ(library->context(), LibraryShown);
    EXPECT_TRUE(libraryShown());
    // While the library is shown no document tab is current, so the remembered index is what leads
    // back: the current index goes 0, -1, then 0 again after the close button.
    EXPECT_EQ(window->tabWidget()->currentIndex(), -1);
    EXPECT_EQ(library->rememberedTab(), 0);
    ASSERT_TRUE(tab()->closeButton()->isVisibleTo(tab()));

    QTest::mouseClick(tab()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(libraryShown());
    EXPECT_EQ(window->tabWidget()->currentIndex(), 0);
    EXPECT_EQ(static_cast<QWidget*>(window->activeDocumentView()), window->tabWidget()->widget(0));

    // A search shows the library; Return in an empty field searches for nothing.
    QSignalSpy searches(library->searchField(), &PlenoraSearchWidget::goSearch);
    QTest::keyClick(library->searchField(), Qt::Key_Return);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0][0].toString(), QString());
    EXPECT_TRUE(libraryShown());
}

TEST_F(LibraryFeatureTest, TheLibrarysLoadsDriveTheProgressLine)
{
    LibraryPane* view = library->libraryView();
    if (!view)
        GTEST_SKIP() << "no web engine in this process";
    MyProgressBar* bar = tab()->progressBar();
    // The pane's signals are emitted by hand, so no page has to load. The bar is read right after
    // each one, without an event loop turn between, so the value must arrive synchronously.
    emit view->loadStarted();
    emit view->loadProgress(50);
    EXPECT_EQ(bar->value(), 50);
    emit view->loadFinished(true);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(LibraryFeatureTest, CtrlF12SixTimesRestoresTheControls)
{
    QAction* action = window->findChild<QAction*>(QStringLiteral("actionLibraryControlsMode"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F12));
    EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);

    window->show();
    QApplication::setActiveWindow(window.get());
    // Qt matches shortcuts against the active window; without one the key presses below would not
    // trigger the action.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto press = [&] { QTest::keyClick(window.get(), Qt::Key_F12, Qt::ControlModifier); };
    auto state = [&] {
        return std::vector<bool>{library->tabButton()->isVisibleTo(window.get()),
                                 library->homeButton()->isVisibleTo(window.get()),
                                 library->searchField()->isVisibleTo(window.get())};
    };
    using S = std::vector<bool>;
    const S initial = state();
    EXPECT_EQ(initial, S({false, true, false}));
    // Tab button, home button, search field after each press.
    const S expected[] = {
        {false, true, false}, {false, true, true}, {true, true, true},
        {true, false, false}, {true, false, true}, {false, true, false},
    };
    // Each press continues from the state the last one left, so the rows must stay in order. The
    // first press changes nothing visible, the second adds the search field, the third the tab
    // button, and the sixth is back at the start.
    for (const S& after : expected) {
        press();
        EXPECT_EQ(state(), after);
    }
    EXPECT_EQ(state(), initial);
}

TEST(LibraryTabTest, TheProgressLineFillsItsShareOfTheWidth)
{
    PlenoraHomeButton button;
    MyProgressBar* bar = button.inner()->progressBar();
    // The pixel counts below rest on this width: half of 178 is 89. They also need one image pixel
    // per widget unit.
    ASSERT_EQ(bar->size(), QSize(178, 3));
    auto redPixels = [&](int percent) {
        button.setProgressBarValue(percent);
        const QImage image = bar->grab().toImage();
        int red = 0;
        int grey = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Row 1 is the middle of the bar's three rows.
            const QColor pixel = image.pixelColor(x, 1);
            // Only exact colours count, so a blended pixel would be in neither sum. At 50 the two
            // sums cover all 178 pixels; at 0 both are 0, as the grey remainder is not painted
            // either.
            red += pixel == QColor(252, 23, 17);
            grey += pixel == QColor(115, 115, 117);
        }
        return std::pair{red, grey};
    };
    EXPECT_EQ(redPixels(50), std::pair(89, 89));
    EXPECT_EQ(redPixels(100), std::pair(178, 0));
    EXPECT_EQ(redPixels(0), std::pair(0, 0));
    button.setProgressBarValue(40);
    // The bar is set to 40 before both the start and the finish, so that each reset to 0 is seen
    // on its own.
    button.startLoading();
    EXPECT_EQ(bar->value(), 0);
    button.setProgressBarValue(40);
    button.finishLoading(true);
    EXPECT_EQ(bar->value(), 0);

    // The reload button asks for a reload; the opened tab itself does nothing.
    QSignalSpy reloads(&button, &PlenoraHomeButton::reloadPlnPageRequested);
    QSignalSpy clicks(&button, &QPushButton::clicked);
    // setChecked() does not emit clicked(), so the spy counts mouse clicks only.
    button.setChecked(true);
    button.show();
    QTest::mouseClick(button.inner()->reloadButton(), Qt::LeftButton);
    QTest::mouseClick(button.inner()->openedTab(), Qt::LeftButton, {}, QPoint(90, 10));
    EXPECT_EQ(reloads.size(), 1);
    // Qt passes a mouse press that a child ignores on to its parent, so a count of 0 shows that
    // neither click reached the button itself.
    EXPECT_EQ(clicks.size(), 0);
}

} // namespace
