/*
 * Drives a started application window through its display-mode, multitrack, zoom, full-screen and
 * layout features and checks what views, buttons and menus then show. A fixture builds the window
 * on cleared settings, and its open() puts a small generated score in a tab and refreshes the
 * features by hand, so the checks need not wait for a timer. Tests act through the window's
 * actions, through a view's own slots or through a feature object, then read the state back from
 * the other side: renderer, document, button text or check marks. Where a test compares before and
 * after, it takes the old values before the trigger. main() prepares the environment and the
 * single application object that the windows and documents rely on.
 */
#include "app/isolatedenvironment.h"
#include "app/korvalinmainframeform.h"
#include "document/documentview.h"
#include "document/loadeddocument.h"
#include "featurekit/featurecontext.h"
#include "featurekit/korvalinwindowform.h"
#include "features/displaymodefeature.h"
#include "features/fullscreenfeature.h"
#include "features/layoutfeature.h"
#include "features/preferencesfeature.h"
#include "features/reducetracksviewfeature.h"
#include "features/zoomfeature.h"
#include "features/zoomfeatureprivate.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/trackviewgroup.h"
#include "playback/trackscontroler.h"
#include "renderer/kvrenderer.h"
#include "support/scorebuilder.h"
#include "widgets/customstatusbar.h"
#include "widgets/scriptedmessagepresenter.h"
#include "widgets/tabwidget.h"
#include "widgets/transportbar.h"

#include "app/windowtesthelper.h"
#include "support/webenginesandbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A loaded document of the application with one track per short name (none: a score without
// tracks), each track two bars of quarter notes.
Document* makeTrackDocument(const std::vector<std::string>& shortNames, bool modified = false)
{
    kv::registerScoreImporters();
    testsupport::ScoreBuilder builder;
    builder.bars(2);
    // The full name is the short name plus " guitar", so "Keys" gives "Keys guitar"; the
    // change-track button test counts on it once the short name is emptied. The filled range 0 to
    // 1 covers both bars.
    for (const std::string& name : shortNames)
        builder.track("e-gtr6", name + " guitar").fill(0, 1, "4@1:0 4@2:3 4@3:2 4@1:5");
    std::unique_ptr<kv::Score> score = builder.build();
    // Short names go onto the finished score by zero-based index, in the order the tracks were
    // added. With an empty list both loops do nothing and the score keeps two bars and no track.
    for (int i = 0; i < int(shortNames.size()); ++i)
        score->setTrackShortName(i, shortNames[size_t(i)]);
    auto document = testsupport::loadedDocument(*score, Korvalin::instance());
    if (!document)
        return nullptr;
    document->setFullFileName(QStringLiteral("/scores/display.kvx"));
    document->setOrigin(Document::OpenedFile);
    document->setState(Document::Loaded);
    // The flag is set last, so the value the caller asked for stands whatever the setters above do
    // to it.
    document->setModified(modified);
    // Ownership leaves the smart pointer here: the caller gets a raw pointer, which open() passes
    // on to the window.
    return document.release();
}

// Gives each test its own window and short ways to reach the actions and features. The accessors
// dereference what the window returns without a check, so they need a window whose features have
// been started.
class DisplayFeaturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the window is built, so that values stored by an earlier test, such as
        // MiniBrowserEnabled, cannot shape this one.
        QSettings().clear();
        window = makeStartedWindow();
        window->move(40, 40);
        // A fixed starting size: the fit-width test later widens the window from 1000 to 1400 and
        // expects another zoom.
        window->resize(1000, 700);
    }

    // Opens a document in a tab and refreshes the features as the window's timer would.
    DocumentView* open(const std::vector<std::string>& shortNames = {"Lead", "Bass", "Keys"})
    {
        Document* document = makeTrackDocument(shortNames);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function has to return a pointer.
        EXPECT_NE(document, nullptr);
        DocumentView* view = window->addDocumentView(document, nullptr);
        refresh();
        return view;
    }
    // Tests that call a view's slot or the renderer directly need this before they read check
    // marks or button texts.
    void refresh() { window->updateUi(true); }

    Ui::KorvalinWindow& ui() { return *window->ui(); }
    DisplayModeFeature& display() { return *window->feature<DisplayModeFeature>(); }
    // Reaches into the feature's private part, where the tests find the button, the menu, the
    // checked index and the subscribed score.
    ZoomFeaturePrivate& zoom() { return *window->feature<ZoomFeature>()->d(); }
    QList<QAction*> modeActions()
    {
        // The order carries no meaning: the tests compare these actions by pointer, not by
        // position.
        return {ui().actionViewModePage, ui().actionViewModePageTwoByCol,
                ui().actionViewModeParchment, ui().actionViewModeVerticalScreen,
                ui().actionViewModeHorizontalScreen};
    }
    QStringList menuTexts(const QMenu& menu)
    {
        QStringList texts;
        for (const QAction* entry : menu.actions())
            texts << entry->text();
        return texts;
    }

    std::unique_ptr<KorvalinWindow> window;
};

// ---- Display modes ----------------------------------------------------------------------------

TEST_F(DisplayFeaturesTest, ButtonsStandInTheTransportBar)
{
    TransportBar* bar = window->mainFrameUi()->widget_documentToolbar;
    for (const char* name : {"displaymode", "multitrack", "changetrack", "zoom"}) {
        // Only direct children count, so a button nested in some inner container of the bar would
        // fail. ASSERT stops the test before the null pointer would be used.
        auto* button = bar->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
    }
    EXPECT_EQ(display().displayModeButton()->size(), QSize(38, 20));
    // The width of 100 comes back in the full-screen test, which works out from it how much room
    // the track name has.
    EXPECT_EQ(display().changeTrackButton()->size(), QSize(100, 25));
    EXPECT_EQ(zoom().button()->size(), QSize(57, 19));
    EXPECT_EQ(menuTexts(*display().displayModeMenu()).size(), 5);
    EXPECT_EQ(ui().actionMultitrack->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(ui().actionEnableBrowser->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(ui().actionDesignMode->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    // Before any document: the two switches are off.
    EXPECT_FALSE(ui().actionMultitrack->isEnabled());
    EXPECT_FALSE(ui().actionDesignMode->isEnabled());
}

TEST_F(DisplayFeaturesTest, CheckMarksFollowTheRendererWithoutTriggering)
{
    DocumentView* view = open();
    for (QAction* mode : modeActions())
        EXPECT_TRUE(mode->isEnabled()) << mode->objectName().toStdString();

    struct Case
    {
        // The view's slot is called directly, bypassing the action, so the action has to catch up
        // from the view's state.
        void (DocumentView::*slot)();
        QAction* expected;
    };
    // A new view starts in page mode, so that mode comes last: put first, it would ask for the
    // mode already set and prove nothing.
    const Case cases[] = {
        {&DocumentView::setPageModeTwoByColumn, ui().actionViewModePageTwoByCol},
        {&DocumentView::setParchmentMode, ui().actionViewModeParchment},
        {&DocumentView::setVerticalScreenMode, ui().actionViewModeVerticalScreen},
        {&DocumentView::setHorizontalScreenMode, ui().actionViewModeHorizontalScreen},
        {&DocumentView::setPageMode, ui().actionViewModePage},
    };
    // A QSignalSpy cannot be copied, hence the pointers. QAction emits triggered on activation but
    // not on setChecked(), so a count of 0 after all the mode changes shows that the marks were
    // only set and no command ran again.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* mode : modeActions())
        spies.push_back(std::make_unique<QSignalSpy>(mode, &QAction::triggered));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected->objectName().toStdString());
        (view->*c.slot)();
        refresh();
        // Checks every action and not just the expected one, so a mark left over from the previous
        // mode fails too.
        for (QAction* mode : modeActions())
            EXPECT_EQ(mode->isChecked(), mode == c.expected) << mode->objectName().toStdString();
        // Equal cache keys mean that both icons share the same data, so the button shows the
        // action's own icon without any pixels being compared.
        EXPECT_EQ(display().displayModeButton()->icon().cacheKey(), c.expected->icon().cacheKey());
    }
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);
}

// The display modes and the whole-score switch (F3) only change how the score is looked at: no
// modified mark on the tab or the window, and nothing to save when the window closes.
TEST_F(DisplayFeaturesTest, SwitchingTheDisplayModeOrTheMultitrackViewIsNoEdit)
{
    DocumentView* view = open();
    Document* document = view->document();
    ASSERT_FALSE(document->isModified());
    // Kept from the unmodified state, so a modified mark added to the tab later shows up as a
    // different text.
    const QString tabName = window->tabWidget()->tabText(0);
    QAction* multitrack = ui().actionMultitrack;
    ASSERT_TRUE(multitrack->isEnabled());
    // The order matters. Page and two pages both report PageDisplay, so side by side they would
    // leave the mode number unchanged and could fail the change check below. The two multitrack
    // rows stand together because the first leaves the full score and the second returns to it.
    const struct
    {
        QAction* action;
        const char* name;
    } cases[] = {
        {ui().actionViewModeParchment, "parchment"},
        {ui().actionViewModePageTwoByCol, "two pages"},
        {ui().actionViewModeHorizontalScreen, "horizontal screen"},
        {multitrack, "the cursor's track alone"},
        {multitrack, "the whole score"},
        {ui().actionViewModeVerticalScreen, "vertical screen"},
        {ui().actionViewModePage, "page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int mode = view->displayMode();
        const int shown = view->displayedViewIndex();
        c.action->trigger();
        refresh();
        // Makes sure the trigger had an effect; an action that did nothing would pass the no-edit
        // checks for the wrong reason.
        EXPECT_TRUE(view->displayMode() != mode || view->displayedViewIndex() != shown);
        EXPECT_FALSE(document->isModified());
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_EQ(window->tabWidget()->tabText(0), tabName);
    }
    EXPECT_TRUE(window->askToSaveModifiedDocuments());
}

TEST_F(DisplayFeaturesTest, ActionsDriveTheAttachedViewOnly)
{
    DocumentView* first = open();
    ui().actionViewModeParchment->trigger();
    EXPECT_EQ(first->displayMode(), ParchmentDisplay);

    // The check mark tells whether the full score shows; on shows it, off the cursor's track
    // alone.
    EXPECT_TRUE(ui().actionMultitrack->isEnabled());
    // View 0 is the full score and the track with index i has view i + 1. The cursor goes to track
    // 2 below, so switching the full score off has to show view 3.
    EXPECT_EQ(ui().actionMultitrack->isChecked(), first->displayedViewIndex() == 0);
    first->document()->moveCursorToTrack(2, false);
    // Brings the switch to a known state, so that the next trigger is certain to turn it off and
    // the one after it on.
    ui().actionMultitrack->setChecked(true);
    EXPECT_EQ(first->displayedViewIndex(), 0);
    ui().actionMultitrack->trigger();
    EXPECT_EQ(first->displayedViewIndex(), 3);
    ui().actionMultitrack->trigger();
    EXPECT_EQ(first->displayedViewIndex(), 0);

    EXPECT_TRUE(ui().actionDesignMode->isEnabled());
    ui().actionDesignMode->trigger();
    // The flag is tested as a bit in the renderer's flags, so the other flags may have any value.
    EXPECT_NE(first->renderer()->renderFlags() & RenderDesignMode, 0);
    ui().actionDesignMode->trigger();
    EXPECT_EQ(first->renderer()->renderFlags() & RenderDesignMode, 0);

    // A second tab takes the actions; the first one no longer follows them.
    DocumentView* second = open();
    ASSERT_EQ(window->activeDocumentView(), second);
    // The first view is still in parchment mode, so a checked page action proves that the marks
    // now come from the second view.
    EXPECT_TRUE(ui().actionViewModePage->isChecked());
    ui().actionViewModeHorizontalScreen->trigger();
    EXPECT_EQ(second->displayMode(), HorizontalScreenDisplay);
    EXPECT_EQ(first->displayMode(), ParchmentDisplay);

    // The library page: everything off.
    window->setContext(LibraryShown);
    for (QAction* action :
         modeActions() + QList<QAction*>{ui().actionMultitrack, ui().actionDesignMode,
                                         ui().actionEnableBrowser})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

TEST_F(DisplayFeaturesTest, DisplayModesSwitchBetweenTheCursorsTrackAndTheFullScore)
{
    // One row is a preference, a slot to call, the view shown before the call and the view
    // expected after it.
    struct Case
    {
        bool preference;
        void (DocumentView::*slot)();
        int shownBefore;
        int expected;
    };
    // The cursor stands on the second track; its own view is view 2.
    const Case cases[] = {
        {true, &DocumentView::setPageMode, 0, 2},
        {true, &DocumentView::setPageModeTwoByColumn, 0, 2},
        {true, &DocumentView::setParchmentMode, 0, 2},
        {true, &DocumentView::setVerticalScreenMode, 0, 2},
        {true, &DocumentView::setHorizontalScreenMode, 2, 0},
        {false, &DocumentView::setPageMode, 0, 0},
        {false, &DocumentView::setHorizontalScreenMode, 2, 2},
    };
    PreferencesFeature& preferences = *window->feature<PreferencesFeature>();
    // Each row opens a document of its own, so neither the cursor nor the shown view carries over.
    // The preference belongs to the window and does carry over, which is why each row sets it
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preference << " " << c.shownBefore);
        DocumentView* view = open();
        // Track numbers start at 0, so 1 is the second track, and its view is 1 + 1 = 2.
        view->document()->moveCursorToTrack(1, false);
        view->setDisplayedView(c.shownBefore);
        // Has to be set before the slot runs. With it on, horizontal mode goes from view 2 to 0
        // and the other modes from 0 to 2; with it off, the shown view stays as it was.
        preferences.setForceMultiTrackOnHorizontalView(c.preference);
        (view->*c.slot)();
        EXPECT_EQ(view->displayedViewIndex(), c.expected);
    }

    // The horizontal screen keeps the track's view when the full score hides that track.
    preferences.setForceMultiTrackOnHorizontalView(true);
    DocumentView* view = open();
    view->document()->moveCursorToTrack(1, false);
    view->setDisplayedView(2);
    // The one difference from the horizontal row with the preference on, which went from view 2 to
    // 0: here the full score would not show the cursor's track, so view 2 has to stay.
    view->document()->score()->views().view(0)->trackViewGroupOfTrack(1)->setVisible(false);
    view->setHorizontalScreenMode();
    EXPECT_EQ(view->displayedViewIndex(), 2);
}

TEST_F(DisplayFeaturesTest, MiniBrowserSettingIsAppliedOnAttach)
{
    // Stored after SetUp() built the window but before a view exists, so the value can only take
    // effect if it is read again when the view is attached.
    QSettings().setValue("MiniBrowserEnabled", false);
    DocumentView* view = open();
    EXPECT_TRUE(ui().actionEnableBrowser->isEnabled());
    EXPECT_FALSE(ui().actionEnableBrowser->isChecked());
    EXPECT_FALSE(view->renderer()->miniBrowserEnabled());

    ui().actionEnableBrowser->trigger();
    EXPECT_TRUE(view->renderer()->miniBrowserEnabled());
    // The action also writes its new state back to the settings, replacing the false stored above.
    EXPECT_TRUE(QSettings().value("MiniBrowserEnabled").toBool());
}

TEST_F(DisplayFeaturesTest, ChangeTrackMenuListsTheTracks)
{
    struct Case
    {
        std::vector<std::string> names;
        int cursorTrack;
        QStringList texts;
    };
    // Several tracks are numbered from 1, as in "2. Bass" for index 1; a single track stands
    // without a number.
    const Case cases[] = {
        {{"Lead", "Bass", "Keys"}, 1, {"1. Lead", "2. Bass", "3. Keys"}},
        {{"Solo"}, 0, {"Solo"}},
    };
    for (const Case& c : cases) {
        DocumentView* view = open(c.names);
        view->document()->moveCursorToTrack(c.cursorTrack, false);
        // The menu is built afresh for each document and belongs to the test, which deletes it at
        // the end of the round.
        std::unique_ptr<QMenu> menu = display().makeChangeTrackMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menuTexts(*menu), c.texts);
        const QList<QAction*> entries = menu->actions();
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]->isChecked(), i == c.cursorTrack) << i;
            // The data holds the zero-based track index although the text counts from 1, so "3.
            // Keys" carries 2.
            EXPECT_EQ(entries[i]->data().toInt(), i);
        }
    }
}

TEST_F(DisplayFeaturesTest, ChangeTrackButtonOnlyInFullScreen)
{
    // Without this, isVisible() would be false for any child of the window and the checks on the
    // hidden button would mean nothing.
    window->show();
    DocumentView* view = open();
    QPushButton* button = display().changeTrackButton();
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Lead"));

    ui().actionFull_Screen->trigger();
    ASSERT_TRUE(window->isFullScreen());
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());

    // Any track's new short name shows.
    view->document()->score()->setTrackShortName(2, "Organ");
    // No refresh() comes before this: the text has to change while the short name is being set.
    EXPECT_EQ(button->text(), QStringLiteral("Organ"));
    // A track without a short name shows its name.
    view->document()->score()->setTrackShortName(2, "");
    EXPECT_EQ(button->text(), QStringLiteral("Keys guitar"));
    // A name longer than the room left of the arrow is shortened; the tool tip gives it whole.
    view->document()->score()->setTrackShortName(2, "Classical Guitar and Strings");
    EXPECT_TRUE(button->text().endsWith(QChar(0x2026))) << button->text().toStdString();
    // Leaves 100 - 6 - 14 = 80 pixels for the text, measured in the button's own font with the
    // ellipsis included.
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), 100 - 6 - 14);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Classical Guitar and Strings"));

    ui().actionFull_Screen->trigger();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(button->isVisible());

    // A score without tracks: shown in full screen, but disabled and blank.
    open({});
    ui().actionFull_Screen->trigger();
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().isEmpty());
}

// ---- Zoom -------------------------------------------------------------------------------------

TEST_F(DisplayFeaturesTest, ZoomMenuEntries)
{
    // The order is binding, since positions serve as indices elsewhere: 4 is 100%, 6 is 125%, 8 is
    // 200% and 10 is 800%, with the fit entries after them.
    EXPECT_EQ(menuTexts(*zoom().menu()),
              (QStringList{"25%", "50%", "75%", "90%", "100%", "110%", "125%", "150%", "200%",
                           "400%", "800%", "Fit width", "Fit height", "Fit page"}));
    // No document: 100%.
    EXPECT_EQ(zoom().button()->text(), QStringLiteral("100%"));
    EXPECT_EQ(zoom().checkedIndex(), 4);
}

TEST_F(DisplayFeaturesTest, ZoomButtonTextAndCheckedEntry)
{
    DocumentView* view = open();
    struct Case
    {
        float zoom;
        const char* text;
        int checked; // -1: none
    };
    // The text has up to six significant digits without trailing zeros: a third gives 33.3333%,
    // and 1.3f, slightly off as a float, still gives 130%. Only a factor in the list has a checked
    // entry, so 130% gives -1.
    const Case cases[] = {
        {1.0f, "100%", 4},  {1.3f, "130%", -1}, {1.25f, "125%", 6}, {1.0f / 3.0f, "33.3333%", -1},
        {0.87f, "87%", -1}, {8.0f, "800%", 10},
    };
    for (const Case& c : cases) {
        // Returns to the 100% entry before each case. The zoom is then set on the renderer, behind
        // the feature's back, so the button learns of it only through refresh().
        view->zoomFactorIndexChanged(4);
        view->renderer()->setZoom(c.zoom);
        refresh();
        EXPECT_EQ(zoom().button()->text(), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(zoom().checkedIndex(), c.checked) << c.text;
    }

    // A fit mode stays checked whatever zoom it computes.
    view->zoomFactorIndexChanged(DocumentView::FitPage);
    refresh();
    EXPECT_EQ(zoom().checkedIndex(), DocumentView::FitPage);
    // The fitted factor depends on the window's layout, so the expected text is computed from the
    // renderer's zoom in the same six-digit format.
    EXPECT_EQ(zoom().button()->text(),
              QStringLiteral("%1%").arg(double(view->renderer()->zoom()) * 100.0, 0, 'g', 6));
}

TEST_F(DisplayFeaturesTest, ChoosingAnotherZoomIsNoEdit)
{
    DocumentView* view = open();
    Document* document = view->document();
    ASSERT_FALSE(document->isModified());

    // Index 8 is the 200% entry, so the renderer's factor has to become 2.0.
    zoom().zoomFactorIndexChanged(8);
    EXPECT_FLOAT_EQ(view->renderer()->zoom(), 2.0f);
    EXPECT_FALSE(document->isModified());
}

TEST_F(DisplayFeaturesTest, ResizingInAFitModeUpdatesTheZoomText)
{
    window->show();
    // The fit modes work from the view's real size, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    DocumentView* view = open();
    zoom().zoomFactorIndexChanged(DocumentView::FitWidth);
    refresh();
    const QString before = zoom().button()->text();

    window->resize(1400, 900);
    // Delivers the pending resize. No refresh() follows, so handling the events has to be enough
    // to bring the new text.
    QCoreApplication::processEvents();
    const QString after = zoom().button()->text();
    EXPECT_NE(after, before);
    EXPECT_EQ(after,
              QStringLiteral("%1%").arg(double(view->renderer()->zoom()) * 100.0, 0, 'g', 6));
}

TEST_F(DisplayFeaturesTest, ReducingTheTracksViewRefitsThePageAndTheZoomTextFollows)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    DocumentView* view = open();
    zoom().zoomFactorIndexChanged(DocumentView::FitPage);
    refresh();
    // Taken after the page has been fitted with the tracks panel still shown; hiding the panel
    // then leaves the page more height.
    const float before = view->renderer()->zoom();

    ui().actionReduceTracksView->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(view->renderer()->zoom(), before) << "the view grew: the page fits anew";
    EXPECT_EQ(zoom().button()->text(),
              QStringLiteral("%1%").arg(double(view->renderer()->zoom()) * 100.0, 0, 'g', 6));
    ui().actionReduceTracksView->trigger();
}

TEST_F(DisplayFeaturesTest, ZoomMenuNeedsADocument)
{
    // Without a subscribed score the menu never opens (it would block here).
    ASSERT_EQ(zoom().subscribedScore(), nullptr);
    zoom().openZoomMenu();
    open();
    EXPECT_NE(zoom().subscribedScore(), nullptr);
    // Leaving the score page has to drop the subscription although the document's tab is still
    // open.
    window->setContext(LibraryShown);
    EXPECT_EQ(zoom().subscribedScore(), nullptr);
}

// ---- Full screen, tracks view, layout ---------------------------------------------------------

TEST_F(DisplayFeaturesTest, EscapeLeavesFullScreenOnlyWhenInIt)
{
    window->show();
    open();
    auto* feature = window->feature<FullScreenFeature>();
    QAction* escape = feature->escapeAction();
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(escape->text(), QStringLiteral("KeyEscapeAction"));
    EXPECT_EQ(escape->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(ui().actionFull_Screen->shortcut(), QKeySequence(Qt::Key_F11));
    // Taken before full screen, to check at the end that the window returns to the same place and
    // size.
    const QRect normal = window->geometry();

    // Escape outside full screen must not flip the F11 action; a toggle would show here even if
    // the window ended up unchanged.
    QSignalSpy toggles(ui().actionFull_Screen, &QAction::toggled);
    escape->trigger();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(toggles.count(), 0);

    ui().actionFull_Screen->trigger();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->menuBar()->isHidden());
    escape->trigger();
    EXPECT_FALSE(window->isFullScreen());
    // The mark has to be cleared along with the state: if it stayed set, the next F11 would only
    // clear it instead of entering full screen.
    EXPECT_FALSE(ui().actionFull_Screen->isChecked());
    EXPECT_FALSE(window->menuBar()->isHidden());
    EXPECT_EQ(window->geometry(), normal);
}

// F11 and Escape give every page back as it was: the library page keeps neither the status bar
// nor the tracks panel below it, a score keeps both.
TEST_F(DisplayFeaturesTest, FullScreenAndBackLeavesEachPageAsItWas)
{
    window->show();
    QAction* escape = window->feature<FullScreenFeature>()->escapeAction();
    // The rows build on each other in one window: the last shows the library while the score
    // opened by the second is still there.
    const struct
    {
        const char* name;
        std::function<void()> show;
        bool library;
    } cases[] = {
        {"the library page", [this] { window->setContext(LibraryShown); }, true},
        {"a score", [this] { open(); }, false},
        {"the library page over a score", [this] { window->setContext(LibraryShown); }, true},
    };
    // The tracks panel is asked for isVisible() because that is also false when a parent is
    // hidden, whereas isHidden() tells only whether the widget itself was hidden.
    const auto hidden = [this] {
        return std::vector<bool>{
            window->menuBar()->isHidden(), window->customStatusBar()->isHidden(),
            !window->tracksControler()->isVisible(), window->transportBar()->isHidden()};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        refresh();
        QWidget* const page = window->currentPage();
        const std::vector<bool> before = hidden();
        // Fixes the starting state too: the library page shows just the menu bar of these four, a
        // score shows them all. Otherwise, wrong but unchanged states would pass the comparison at
        // the end.
        EXPECT_EQ(before, (std::vector<bool>{false, c.library, c.library, c.library}));

        ui().actionFull_Screen->trigger();
        refresh();
        ASSERT_TRUE(window->isFullScreen());
        escape->trigger();
        refresh();
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_EQ(window->currentPage(), page);
        EXPECT_EQ(hidden(), before);
    }
}

TEST_F(DisplayFeaturesTest, TopBarButtonSwitchesFullScreen)
{
    window->show();
    open();
    auto* button = window->findChild<QToolButton*>(QStringLiteral("FullscreenButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(window->isFullScreen());
    // The button and the F11 action have to stay in step, or the next use of either would go the
    // wrong way.
    EXPECT_TRUE(ui().actionFull_Screen->isChecked());
    button->click();
    EXPECT_FALSE(window->isFullScreen());
}

TEST_F(DisplayFeaturesTest, FullScreenLeftBehindTheActionsBackOnlyCatchesUp)
{
    window->show();
    open();
    ui().actionFull_Screen->trigger();
    ASSERT_TRUE(window->isFullScreen());
    // The window manager takes the window out of full screen.
    window->toggleFullScreen();
    ASSERT_FALSE(window->isFullScreen());
    // The next F11 only clears the check mark instead of entering full screen again.
    ui().actionFull_Screen->trigger();
    // The action was still checked, so this trigger unchecks it, and unchecking must not switch a
    // window that has already left full screen.
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(ui().actionFull_Screen->isChecked());
}

TEST_F(DisplayFeaturesTest, ReducedTracksViewHidesThePanel)
{
    window->show();
    open();
    TracksControler* panel = window->tracksControler();
    ASSERT_TRUE(panel->isVisible());
    ui().actionReduceTracksView->trigger();
    EXPECT_FALSE(panel->isVisible());
    ui().actionReduceTracksView->trigger();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(DisplayFeaturesTest, LayoutModeLeavesTheAvailability)
{
    LayoutFeature* layout = window->feature<LayoutFeature>();
    EXPECT_EQ(layout->mode(), 5);
    const int availability = layout->availability();
    // The call goes through the base type on purpose: it still has to set mode(), here from 5 to
    // 2, while availability() keeps the value read before.
    KillerFeature* base = layout;
    base->setAvailableContexts(2);
    EXPECT_EQ(layout->mode(), 2);
    EXPECT_EQ(layout->availability(), availability);
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    // Applied before the application object exists, so that it starts in the prepared environment.
    env.apply();
    // The tests compare menu texts literally, so the locale is fixed before the application starts
    // and picks it up. LC_ALL overrides LANG and the single LC_ variables.
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    // Declared before the application, so it is destroyed after it and stays valid for as long as
    // the application may use it.
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    // Each test destroys its window; without this, closing the last one would ask the application
    // to quit while more tests are waiting.
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
