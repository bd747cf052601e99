// Document tabs whose views show real scores through their renderers.
#include "document/documentview.h"
#include "featurekit/killerfeature.h"
#include "featurekit/korvalinwindowform.h"
#include "features/openfilefeature.h"
#include "features/preferencesfeature.h"
#include "features/statusbarfeature.h"
#include "kv/commandstack.h"
#include "kv/core.h"
#include "kv/track.h"
#include "playback/keyboardcontroller.h"
#include "playback/trackscontroler.h"
#include "renderer/kvrenderer.h"
#include "scoredocumenthelper.h"
#include "widgets/customstatusbar.h"
#include "widgets/tabwidget.h"
#include "windowtesthelper.h"
#include "wyn/conductor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Each test gets a freshly started window on empty settings. Tests that run through a table of
// cases replace the window themselves where a case needs a clean one.
class WindowTabsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        window = makeStartedWindow();
    }

    // Returns null when no document could be made, so callers check the view before they use it. A
    // new view also becomes the active one.
    DocumentView* open(const QString& fileName, bool modified = false)
    {
        Document* document = makeScoreDocument(fileName, modified);
        return document ? window->addDocumentView(document, nullptr) : nullptr;
    }

    std::unique_ptr<KorvalinWindow> window;
};

// The transport's keys reach its actions wherever the focus is in the window, once a playable
// score is open.
TEST_F(WindowTabsTest, TransportKeysReachTheSoundActions)
{
    DocumentView* view = open(QStringLiteral("song.kvx"));
    ASSERT_NE(view, nullptr);
    window->show();
    window->activateWindow();
    // Qt delivers shortcuts only to the active window, so the keys below would go nowhere before
    // this wait succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Ui::KorvalinWindow& ui = *window->ui();
    const std::pair<QAction*, QKeySequence> cases[] = {
        {ui.actionSoundPlay, QKeySequence(Qt::Key_Space)},
        {ui.actionPlayFromTheBeginning, QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {ui.actionSoundRewind, QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {ui.actionSoundFastForward, QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {ui.actionSoundGoToFirst, QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {ui.actionSoundGoToLast, QKeySequence(Qt::CTRL | Qt::Key_End)},
    };
    for (const auto& [action, key] : cases) {
        SCOPED_TRACE(key.toString().toStdString());
        // A disabled action ignores its shortcut, so this check separates a disabled action from a
        // wrong key.
        EXPECT_TRUE(action->isEnabled());
        // The spy is made anew for each row and so counts this key's signals only.
        QSignalSpy triggered(action, &QAction::triggered);
        // The key goes to the renderer, not to the action, so it has to find the action through
        // Qt's shortcut handling.
        QTest::keySequence(view->renderer(), key);
        // Exactly one is expected. If two actions shared the key, Qt would treat the shortcut as
        // ambiguous and trigger neither, giving 0.
        EXPECT_EQ(triggered.count(), 1);
    }
}

TEST_F(WindowTabsTest, ClosingATabActivatesItsNeighbour)
{
    // The indexes active and closed are tab positions before the close. expected names one of the
    // views as they were opened, so it does not shift when a tab goes away. In {3, 2, 0, 2} the
    // active view moves from tab 2 to tab 1 but is still views[2].
    struct Case
    {
        int tabs;
        int active;
        int closed;
        int expected; // index among the opened views, -1 none
    };
    const Case cases[] = {
        {3, 0, 0, 1},                // the active one: its right neighbour
        {3, 1, 1, 2}, {3, 2, 2, 1},  // the rightmost active one: its left neighbour
        {3, 2, 0, 2},                // not the active one: the active one stays
        {3, 0, 2, 0}, {1, 0, 0, -1}, // the only one: the library page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tabs << " tabs, active " << c.active << ", closed " << c.closed);
        window = makeStartedWindow();
        QVector<DocumentView*> views;
        for (int i = 0; i < c.tabs; ++i)
            views << open(QStringLiteral("%1.kvx").arg(i));
        // This comes before the indexing below, so a view that failed to open ends the test here.
        ASSERT_FALSE(views.contains(nullptr));
        window->tabWidget()->setCurrentIndex(c.active);
        // Makes sure the starting point is the one the row describes; otherwise a wrong result
        // could not be blamed on the close.
        ASSERT_EQ(window->activeDocumentView(), views[c.active]);

        window->closeDocumentView(c.closed);
        EXPECT_EQ(window->documentViewCount(), c.tabs - 1);
        // The closed view is deleted, as the teardown test below shows with its QPointers, so its
        // entry in views may serve as a value to look up but must not be dereferenced from here
        // on.
        EXPECT_EQ(window->indexOfDocumentView(views[c.closed]), -1);
        // With the last tab gone there is no view left. The page, the context seen by the features
        // and the active renderer all have to follow, not just the tab bar.
        if (c.expected < 0) {
            EXPECT_EQ(window->activeDocumentView(), nullptr);
            EXPECT_EQ(window->currentPage(), window->feature<PlenoraFeature>()->libraryPage());
            EXPECT_EQ(window->feature<OpenFileFeature>()->context(), int(LibraryShown));
            EXPECT_EQ(window->activeRenderer(), nullptr);
            // The checks below index views with expected, which is -1 here.
            continue;
        }
        DocumentView* active = views[c.expected];
        EXPECT_EQ(window->activeDocumentView(), active);
        // The view the window calls active and the one the tab bar shows are found in different
        // ways, so both are compared.
        EXPECT_EQ(window->tabWidget()->widget(window->tabWidget()->currentIndex()), active);
        EXPECT_EQ(window->activeRenderer(), active->renderer());
        EXPECT_EQ(window->currentPage(), window->documentsPage());
        // A page count above 0 shows that the view now in front has been laid out.
        EXPECT_GT(active->renderer()->pageCount(), 0);
    }
}

TEST_F(WindowTabsTest, OpeningAViewClearsItsHistoryAndLegacyTrackInformation)
{
    Document* document = makeScoreDocument(QStringLiteral("song.kvx"), true);
    ASSERT_NE(document, nullptr);
    kv::Score* score = document->score();
    // Both tracks get information so that clearing only the first would be noticed.
    score->track(0)->setKV5TrackInfo({1, 2, 3});
    score->track(1)->setKV5TrackInfo({4, 5, 6});
    ASSERT_TRUE(score->setTrackName(0, "Renamed"));
    // The rename has to leave one command behind, or the empty history after opening would prove
    // nothing.
    ASSERT_EQ(score->commandStack().count(), 1);

    window->addDocumentView(document, nullptr);
    // Opening empties the history, so the rename made before it can no longer be undone.
    EXPECT_EQ(score->commandStack().count(), 0);
    EXPECT_FALSE(score->commandStack().canUndo());
    EXPECT_EQ(score->track(0)->kv5TrackInfo(), nullptr);
    EXPECT_EQ(score->track(1)->kv5TrackInfo(), nullptr);
    EXPECT_FALSE(document->isModified());
    // The document was made as modified, and its tab carries the star although isModified() reads
    // false after opening. The two need not agree at this point.
    EXPECT_EQ(window->tabWidget()->tabText(0), QStringLiteral("song.kvx*"));
}

TEST_F(WindowTabsTest, LegacyFilesOpenWithTheStoredZoomAndDisplayMode)
{
    // An invalid QVariant means the key is not written at all, which differs from a stored value
    // that cannot be used.
    struct Case
    {
        const char* fileName;
        QVariant zoom; // "KV5Zoom", invalid: unset
        QVariant mode; // "KV5DisplayMode"
        int expectedZoom;
        DisplayMode expectedMode;
        int expectedColumns;
    };
    // Legacy files are those ending in kv3, kv4, kv5 or kvo in any mix of case; kvx and kv55 are
    // not among them. Mode 1 is page display with two columns, 2 parchment, 3 vertical and 4
    // horizontal screen. Zoom and mode are judged separately: with 9 and 7 the zoom is taken and
    // the mode ignored. A stored zoom of 0 is a real index, not a sign for unset.
    const Case cases[] = {
        {"song.kv5", {}, {}, 4, PageDisplay, 1},
        {"SONG.KV4", 7, 2, 7, ParchmentDisplay, 1},
        {"song.Kv3", 0, 1, 0, PageDisplay, 2},
        {"song.kvo", 5, 3, 5, VerticalScreenDisplay, 1},
        {"song.kv5", 8, 4, 8, HorizontalScreenDisplay, 1},
        {"song.kv5", 9, 7, 9, PageDisplay, 1},    // an unknown mode leaves the view's own
        {"song.kv5", 99, "x", 4, PageDisplay, 1}, // damaged settings leave the view's own
        {"song.kv5", "x", "x", 4, PageDisplay, 1},
        {"song.kvx", 7, 2, 4, PageDisplay, 1}, // not a legacy file
        {"song.kv55", 7, 2, 4, PageDisplay, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileName << " " << c.zoom.toString().toStdString()
                                        << " " << c.mode.toString().toStdString());
        QSettings settings;
        // The rows share one window, so what the row before stored has to be removed. The settings
        // only need to be in place when the view opens.
        settings.clear();
        if (c.zoom.isValid())
            settings.setValue("KV5Zoom", c.zoom);
        if (c.mode.isValid())
            settings.setValue("KV5DisplayMode", c.mode);
        DocumentView* view = open(QString::fromLatin1(c.fileName));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->zoomFactorIndex(), c.expectedZoom);
        // The index and the factor are both checked, so an index that is stored without being
        // applied would be noticed.
        EXPECT_FLOAT_EQ(view->zoomFactor(), DocumentView::ZoomTable[size_t(c.expectedZoom)]);
        EXPECT_EQ(view->renderer()->displayMode(), c.expectedMode);
        EXPECT_EQ(view->pageColumnCount(), c.expectedColumns);
        // The display change does not count as a change of the document.
        EXPECT_FALSE(view->document()->isModified());
        // Views from earlier rows are still open, so the tab is found through its view and not by
        // a fixed position.
        EXPECT_FALSE(window->tabWidget()->tabText(window->indexOfDocumentView(view)).endsWith('*'));
    }
}

// A settings file edited by hand or damaged: a value of another type, or out of the key's range,
// is read as the key's default by the window, its transport and its instrument panel.
TEST_F(WindowTabsTest, AStoredValueOfAnotherTypeOrOutOfRangeReadsAsTheDefault)
{
    using Shown = std::function<QVariant(KorvalinWindow&, DocumentView&)>;
    // The result is dereferenced, so the loop below has to make sure the conductor is not null
    // before it calls one of the readers.
    const auto conductor = [](DocumentView& view) -> wyn::Conductor& {
        return *view.document()->conductor();
    };
    const Shown metronome = [&](KorvalinWindow&, DocumentView& v) {
        return conductor(v).isMetronomeEnabled();
    };
    // The metronome key is seen in two places, the conductor and the menu action. Each has its own
    // reader, as one could fall back to the default while the other did not.
    const Shown metronomeAction = [](KorvalinWindow& w, DocumentView&) {
        return w.ui()->actionSoundMetronome->isChecked();
    };
    const Shown countIn = [&](KorvalinWindow&, DocumentView& v) {
        return conductor(v).countDown();
    };
    const Shown loop = [&](KorvalinWindow&, DocumentView& v) {
        return conductor(v).isLoopEnabled();
    };
    const Shown trainer = [&](KorvalinWindow&, DocumentView& v) {
        return conductor(v).isSpeedTrainerEnabled();
    };
    const Shown trainerSpeed = [&](KorvalinWindow&, DocumentView& v) {
        return conductor(v).speedTrainerCurrentFactor();
    };
    const Shown engine = [](KorvalinWindow& w, DocumentView&) {
        return w.ui()->actionSoundWYN->isChecked();
    };
    const Shown panelShown = [](KorvalinWindow& w, DocumentView&) {
        return w.ui()->actionInstrumentPanel->isChecked();
    };
    // Without a panel or a check box the result is an invalid QVariant, which keeps that case
    // apart from a box that is there but not checked.
    const Shown leftHanded = [](KorvalinWindow& w, DocumentView&) {
        const auto* panel = w.findChild<KeyboardController*>();
        const auto* check = panel ? panel->findChild<QCheckBox*>() : nullptr;
        return check ? QVariant(check->isChecked()) : QVariant();
    };
    const Shown smooth = [](KorvalinWindow& w, DocumentView&) {
        return w.ui()->actionSmooth->isChecked();
    };
    const Shown browser = [](KorvalinWindow& w, DocumentView&) {
        return w.ui()->actionEnableBrowser->isChecked();
    };
    // 5000 digits: it looks like a number but does not fit any integer type.
    const QString longText(5000, QLatin1Char('7'));
    struct Case
    {
        const char* key;
        QVariant stored;
        // Refers to one of the named readers above, which live until the end of the test.
        const Shown& shown;
        QVariant expected;
        // Another key the row needs, stored as a valid value.
        const char* otherKey = nullptr;
        QVariant otherValue = {};
    };
    // Each switch row stores a text that plain QVariant::toBool() would turn into the opposite of
    // the default. "yes", "weekly" and "-2" would read as true where false is expected, and an
    // empty string would read as false where true is expected. The trainer speed is tried with a
    // number far out of range and with a text that is no number; both have to give 0.5.
    const Case cases[] = {
        {"TransportBar/MetronomeEnabled", QStringLiteral("yes"), metronome, false},
        {"TransportBar/MetronomeEnabled", QStringLiteral("-2"), metronomeAction, false},
        {"TransportBar/CountDownEnabled", QStringLiteral("on"), countIn, false},
        {"TransportBar/LoopActivated", QString(), loop, true},
        {"TransportBar/SpeedTrainerActivated", QStringLiteral("weekly"), trainer, false},
        {"TransportBar/SpeedTrainerFrom", QStringLiteral("1e9"), trainerSpeed, 0.5f,
         "TransportBar/SpeedTrainerActivated", true},
        {"TransportBar/SpeedTrainerFrom", QStringLiteral("fast"), trainerSpeed, 0.5f,
         "TransportBar/SpeedTrainerActivated", true},
        {"WYN/enabled", QString(), engine, true},
        {"Dialogs/InstrumentPanel/Visibility", QStringLiteral("weekly"), panelShown, false},
        {"Dialogs/InstrumentPanel/Visibility", QStringLiteral("-2"), panelShown, false},
        {"Dialogs/InstrumentPanel/Visibility", longText, panelShown, false},
        {"InstrumentPanel/leftHanded", QStringLiteral("yes"), leftHanded, false},
        {"View/SmoothScrolling", QStringLiteral("yes"), smooth, false},
        {"MiniBrowserEnabled", QString(), browser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.key << " = " << c.stored.toString().left(20).toStdString());
        // The old window goes before the settings are rewritten, so nothing it does while closing
        // can touch the values of this row.
        window.reset();
        QSettings settings;
        settings.clear();
        settings.setValue(QString::fromLatin1(c.key), c.stored);
        if (c.otherKey)
            settings.setValue(QString::fromLatin1(c.otherKey), c.otherValue);
        // The window has to start after the values are stored, as it reads some of them while
        // starting. The conductor's values are looked at once a score is open.
        window = makeStartedWindow();
        DocumentView* view = open(QStringLiteral("song.kvx"));
        ASSERT_NE(view, nullptr);
        // The conductor readers dereference this pointer, so a null one has to stop the test here.
        ASSERT_NE(view->document()->conductor(), nullptr);
        EXPECT_EQ(c.shown(*window, *view), c.expected);
    }

    // The panel's place: a stored place that is no point puts it where it goes with none.
    const auto panelPlace = [&](const QVariant& stored) {
        window.reset();
        QSettings settings;
        settings.clear();
        // The panel has to be shown for its position to mean anything.
        settings.setValue(QStringLiteral("Dialogs/InstrumentPanel/Visibility"), true);
        if (stored.isValid())
            settings.setValue(QStringLiteral("Dialogs/InstrumentPanel/Position"), stored);
        window = makeShownWindow();
        open(QStringLiteral("song.kvx"));
        const auto* panel = window ? window->findChild<KeyboardController*>() : nullptr;
        return panel && panel->isVisible() ? panel->pos() : QPoint(-1, -1);
    };
    // The place with nothing stored is measured rather than written down, so the test does not
    // depend on the size of the screen or the window.
    const QPoint unset = panelPlace({});
    ASSERT_NE(unset, QPoint(-1, -1));
    // The screen's margin is where a point (0, 0) would be placed.
    ASSERT_NE(unset, QPoint(20, 20));
    // QVariant::toPoint() turns a text into (0, 0). That would put the panel at the margin, which
    // the check above has made sure differs from the unset place.
    EXPECT_EQ(panelPlace(QStringLiteral("here")), unset);
    // A proper point is used as stored. Without this check, code that never reads the key would
    // pass as well.
    EXPECT_EQ(panelPlace(QPoint(300, 200)), QPoint(300, 200));
}

TEST_F(WindowTabsTest, ActivatingAViewLogsItsScoreAndRestoresItsMultiVoiceFlag)
{
    QTemporaryDir logs;
    // The log has to be open before the first view is, or that view's activation would not be in
    // it.
    kv::Core::instance().initLogFiles(logs.path());
    // The flag is global. A view takes on its value when it is opened, so it is set to a different
    // value before each of the two.
    kv::Core::setMultiVoiceEdition(false);
    DocumentView* single = open(QStringLiteral("a.kvx"));
    kv::Core::setMultiVoiceEdition(true);
    DocumentView* multi = open(QStringLiteral("b.kvx"));
    ASSERT_TRUE(single && multi);
    EXPECT_FALSE(single->isMultiVoiceEdition());
    EXPECT_TRUE(multi->isMultiVoiceEdition());

    window->changeActiveDocumentView(single);
    // Switching views writes the view's own flag back to the global one, which was true until now.
    EXPECT_FALSE(kv::Core::isMultiVoiceEdition());
    window->changeActiveDocumentView(multi);
    EXPECT_TRUE(kv::Core::isMultiVoiceEdition());
    window->changeActiveDocumentView(nullptr); // no view: nothing logged, the flag stays
    EXPECT_TRUE(kv::Core::isMultiVoiceEdition());
    // The log is closed before it is read, so that its lines have reached the file.
    kv::Core::instance().closeLogFilesWithQuitTag();
    // The flag belongs to the process, not to the window, and would carry over into later tests.
    kv::Core::setMultiVoiceEdition(false);

    QFile log(logs.filePath(kv::Core::CommandStackLogName));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList lines;
    // The log may hold other lines too, so only those about activation are kept, in their order.
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.startsWith("ACTIVE DOCUMENT"))
            lines << QString::fromLatin1(line);
    // The log names a score by its address, written as a signed decimal number. The expected lines
    // can therefore only be built while both views are still open.
    const auto identity = [](DocumentView* view) {
        return QStringLiteral("ACTIVE DOCUMENT SET TO : %1")
            .arg(qint64(reinterpret_cast<qintptr>(view->document()->score())));
    };
    // Opening activates each view once, then the two switches.
    EXPECT_EQ(lines,
              (QStringList{identity(single), identity(multi), identity(single), identity(multi)}));
}

TEST_F(WindowTabsTest, TheTracksPanelFollowsTheViewsPlayingBar)
{
    DocumentView* view = open(QStringLiteral("a.kvx"));
    ASSERT_TRUE(view);
    ASSERT_NE(window->tracksControler(), nullptr);
    // The bar is reported through the application object, not the panel, so the call has to find
    // its way to the panel by itself.
    Korvalin::instance()->showPlayingBar(3);
    EXPECT_EQ(window->tracksControler()->currentBar(), 3);
}

TEST_F(WindowTabsTest, TheSmoothCursorPreferencePicksTheViewsMarkerStyle)
{
    DocumentView* view = open(QStringLiteral("a.kvx"));
    ASSERT_TRUE(view);
    PreferencesFeature* preferences = window->feature<PreferencesFeature>();
    ASSERT_TRUE(preferences);
    // The settings are empty here, so this is the default: smooth unless the user turns it off.
    EXPECT_TRUE(preferences->smoothCursor());
    EXPECT_EQ(view->playingMarkerStyle(), MarkAtPosition);

    preferences->setSmoothCursor(false);
    // The view was open before the change, so the preference has to reach existing views and not
    // only new ones.
    EXPECT_EQ(view->playingMarkerStyle(), MarkAtBeat);
    // The setting is kept for the next run.
    PreferencesFeature next{FeatureServices{}};
    // This second object shares nothing with the first but the stored settings, so the value has
    // to have been written there.
    EXPECT_FALSE(next.smoothCursor());

    preferences->setSmoothCursor(true);
    EXPECT_EQ(view->playingMarkerStyle(), MarkAtPosition);
}

TEST_F(WindowTabsTest, TheStatusBarDescribesTheActiveScore)
{
    StatusBarFeature* status = window->feature<StatusBarFeature>();
    ASSERT_TRUE(status);
    // The feature has to be the very object the application sends its playback status to.
    EXPECT_EQ(Korvalin::instance()->playbackStatusDisplay(), status);
    StatusBarItem* page = status->item(StatusBarFeature::Page);
    EXPECT_TRUE(window->customStatusBar()->isAncestorOf(page));

    // Qt reports a widget as visible only when its window is shown too, so the visibility checks
    // below need this.
    window->show();
    DocumentView* view = open(QStringLiteral("a.kvx"));
    ASSERT_TRUE(view);
    // The texts are read after an explicit update, so the test does not wait for a timer or an
    // event.
    window->updateUi(true);
    EXPECT_TRUE(window->customStatusBar()->isVisible());
    EXPECT_EQ(status->item(StatusBarFeature::BarNumber)->text(), "Bar 001 : 002");
    EXPECT_EQ(status->item(StatusBarFeature::TrackName)->text(),
              QString::fromStdString(view->document()->score()->track(0)->shortName()));
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->text(), "Page 1/1");

    // The page cell is for page mode only.
    view->setHorizontalScreenMode();
    // The switch of mode is followed by another update before the cell is checked.
    window->updateUi(true);
    EXPECT_FALSE(page->isVisible());
    // Only the page cell goes away; the rest of the status bar stays in use.
    EXPECT_TRUE(status->item(StatusBarFeature::BarNumber)->isVisible());
}

TEST_F(WindowTabsTest, MovedTabsReorderTheViews)
{
    struct Case
    {
        int from;
        int to;
        const char* order;
    };
    // Starting from "abcd", 0 -> 2 takes c from position 2 and puts it at 0, giving "cabd". 3 -> 0
    // takes a and puts it at 3, giving "bcda". Between neighbours both directions give the same
    // swap. An index below 0 or equal to the number of views, here 4, changes nothing.
    const Case cases[] = {
        // The view at `to` goes back to `from`.
        {0, 2, "cabd"}, {3, 0, "bcda"},  {1, 2, "acbd"}, {2, 1, "acbd"},
        {1, 1, "abcd"}, {-1, 2, "abcd"}, {0, 4, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        window = makeStartedWindow();
        // One-letter names let the order be read as a single word when they are joined below.
        for (const char* name : {"a", "b", "c", "d"})
            window->addDocumentView(makeDocument(QString::fromLatin1(name)), nullptr);
        // The handler is called directly instead of dragging a tab, so what is checked is the
        // window's list of views.
        window->tabMoved(c.from, c.to);
        QString order;
        for (int i = 0; i < window->documentViewCount(); ++i)
            order += window->documentView(i)->document()->fileName();
        EXPECT_EQ(order, QString::fromLatin1(c.order));
    }
}

TEST_F(WindowTabsTest, NewDocumentTakesTheActiveViewsDisplay)
{
    DocumentView* first = open(QStringLiteral("a.kvx"));
    ASSERT_NE(first, nullptr);
    // Two columns is not what a view starts with, so finding it in the new view shows that it was
    // taken over.
    first->setPageModeTwoByColumn();
    window->newDocument();
    DocumentView* created = window->activeDocumentView();
    // If the first view were still active, the checks below would look at it and pass for the
    // wrong reason.
    ASSERT_NE(created, first);
    EXPECT_EQ(created->renderer()->displayMode(), PageDisplay);
    EXPECT_EQ(created->pageColumnCount(), 2);

    // The new view is now the active one. Its mode has to decide for the next document, not that
    // of the first view.
    created->setHorizontalScreenMode();
    window->newDocument();
    EXPECT_EQ(window->activeDocumentView()->renderer()->displayMode(), HorizontalScreenDisplay);
}

} // namespace

// Every feature and the tracks panel let go of a view and its score when the view goes, in
// each order the window and its tabs can be torn down. A follower that keeps a deleted view
// touches freed memory later: the sanitizer run reports it, and here the kept pointer shows.
TEST_F(WindowTabsTest, FollowersLetGoOfViewsInEveryTeardownOrder)
{
    // The names say what goes first. In each case the window is destroyed at the end, if that is
    // not already the case's whole point.
    enum class Order
    {
        TabsClosedFirst,
        TabClosedWhilePlaying,
        WindowClosedFirst,
        WindowDestroyed
    };
    const struct
    {
        Order order;
        const char* name;
    } cases[] = {
        {Order::TabsClosedFirst, "tabs closed, then the window destroyed"},
        {Order::TabClosedWhilePlaying, "tab closed while playing"},
        {Order::WindowClosedFirst, "window closed with tabs open, then destroyed"},
        {Order::WindowDestroyed, "window destroyed with tabs open, never closed"},
    };
    // Followers whose view is not one of the window's open views.
    const auto strayFollowers = [this] {
        QStringList stray;
        QList<const DocumentView*> open;
        for (int i = 0; i < window->documentViewCount(); ++i)
            open << window->documentView(i);
        for (const KillerFeature* feature : window->featureRegistry().features())
            if (feature->documentView() && !open.contains(feature->documentView()))
                stray << QString::fromLatin1(feature->metaObject()->className());
        const DocumentView* panelView = window->tracksControler()->documentView();
        if (panelView && !open.contains(panelView))
            stray << QStringLiteral("TracksControler");
        return stray;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = makeStartedWindow();
        // A QPointer turns null when its object is destroyed, so a false value below means the
        // view has really been deleted and not just taken out of the tabs.
        const QPointer<DocumentView> first = open(QStringLiteral("a.kvx"));
        const QPointer<DocumentView> second = open(QStringLiteral("b.kvx"));
        ASSERT_TRUE(first && second);
        ASSERT_EQ(window->activeDocumentView(), second);
        // The panel has to follow the view to begin with, or finding it without one later would
        // prove nothing.
        ASSERT_EQ(window->tracksControler()->documentView(), second);

        switch (c.order) {
        case Order::TabClosedWhilePlaying:
            // The features are in the playing context when the view goes, a state in which they
            // may hold on to it for longer.
            window->setContext(Playing);
            window->closeCurrentDocumentView();
            // The check follows the call directly, so the view has to be deleted by the time
            // closing returns.
            EXPECT_FALSE(second);
            EXPECT_EQ(strayFollowers(), QStringList());
            break;
        case Order::TabsClosedFirst:
            // The view closed first is not the active one. The followers have to stay with the
            // second view, and only the next close leaves them with none.
            window->closeDocumentView(window->indexOfDocumentView(first));
            EXPECT_FALSE(first);
            EXPECT_EQ(window->activeDocumentView(), second);
            EXPECT_EQ(strayFollowers(), QStringList());
            window->closeCurrentDocumentView();
            EXPECT_FALSE(second);
            EXPECT_EQ(window->tracksControler()->documentView(), nullptr);
            EXPECT_EQ(strayFollowers(), QStringList());
            break;
        case Order::WindowClosedFirst:
            // Closing empties the window but does not destroy the window object, so its followers
            // can still be asked. With no view open, any pointer they still hold counts as stray.
            window->closeWindow(true);
            EXPECT_FALSE(first);
            EXPECT_FALSE(second);
            EXPECT_EQ(strayFollowers(), QStringList());
            break;
        case Order::WindowDestroyed:
            // Nothing is closed here, so the destructor below meets two open views and has to cope
            // without the steps of a normal close.
            break;
        }
        // The followers may be destroyed before or after the views at this point, so one that
        // still reaches for its view would touch freed memory here.
        window.reset();
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
    }
}
