// Every menu entry and every shortcut of the window, once, with a score open; and the controls
// outside the menus that only look at, mix or play the score.
#include "app/appmessages.h"
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "browserrecorder.h"
#include "document/document.h"
#include "document/documentview.h"
#include "features/openfilefeature.h"
#include "features/zoomfeature.h"
#include "features/zoomfeatureprivate.h"
#include "isolatedenvironment.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "playback/mastertrack.h"
#include "playback/tracksbag.h"
#include "playback/trackscontroler.h"
#include "playback/trackview.h"
#include "playback/transportfeature.h"
#include "playback/volumeslider.h"
#include "support/webenginesandbox.h"
#include "widgets/checkboxcombobox.h"
#include "widgets/rotaryslider.h"
#include "widgets/scriptedmessagepresenter.h"
#include "widgets/tabwidget.h"
#include "windowtesthelper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// Needs PLENORA_SOURCE_DIR in the environment; without it the path starts at "/src" and the
// fixture's check of the opened document is what reports it.
QString examplePath(const char* name)
{
    return qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name;
}

// Menus rebuilt by an earlier entry (sections, windows) drop their old actions: hence QPointer.
void collect(QMenu* menu, const QString& path, QList<QPair<QString, QPointer<QAction>>>& out)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The path names the entry in failure messages, for example "File > Recent > name".
        const QString name = path + " > " + action->text();
        if (action->menu()) {
            // The submenu is never really opened here, so the signal is raised by hand to let a
            // menu that fills itself on opening do so before its entries are read.
            QMetaObject::invokeMethod(action->menu(), "aboutToShow");
            collect(action->menu(), name, out);
        } else {
            out.append({name, action});
        }
    }
}

// Closes whatever modal window or popup an action opens and records it, so that every action
// can run in one pass.
class ModalCloser : public QObject
{
public:
    // A modal dialog's exec() blocks the action that opened it, but its nested event loop still
    // delivers this timer. That is how the closer gets to run while the test itself is stuck
    // inside trigger().
    ModalCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &ModalCloser::closeOpen);
        m_timer.start();
    }
    // Hands over the class names recorded so far and empties the list, so the next action starts
    // with none.
    QStringList take() { return std::exchange(m_closed, {}); }

private:
    void closeOpen()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            m_closed << QString::fromLatin1(popup->metaObject()->className());
            popup->close();
        }
        // Dialogs shown without a modal loop as well.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            // Modal dialogs are left to the branch below, so that one dialog is not recorded and
            // rejected twice in a tick.
            if (dialog && dialog->isVisible() && !dialog->isModal()) {
                m_closed << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        }
        // Closes one modal window per tick; when several are nested, the one beneath becomes
        // active and is met by a later tick.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            m_closed << QString::fromLatin1(modal->metaObject()->className());
            // reject() ends the dialog's exec() with the Rejected result, as Cancel would.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }
    QTimer m_timer;
    QStringList m_closed;
};

// Opens one score in a fresh window for each test and lists the leaf entries of its menus. The
// members are public because the checks in the Effect table reach them through an AllActions
// reference, which protected access would not allow from a derived test class.
class AllActions : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Settings stored by an earlier test would otherwise decide how this window starts.
        QSettings().clear();
        kv::registerScoreImporters();
        window = makeStartedWindow();
        window->resize(1000, 700);
        window->show();
        document =
            window->feature<OpenFileFeature>()->openScoreFile(examplePath("harbour-lights.kvx"));
        // A failure here skips the test body but not TearDown, which therefore has to cope with a
        // null document.
        ASSERT_NE(document, nullptr);
        for (QAction* top : window->menuBar()->actions())
            if (top->menu())
                collect(top->menu(), top->text(), menuActions);
    }
    void TearDown() override
    {
        // Playback ends before the window is destroyed. A test that closes its score sets document
        // to null, since this would otherwise use a pointer to a closed document.
        if (document && !document->isStopped())
            document->stop();
    }
    QAction* action(const char* name) { return window->findChild<QAction*>(name); }
    int cursorBar() const { return document->score()->cursor()->barIndex(); }
    // Lets what an action started settle, and stops playback it started.
    void settle()
    {
        // Several passes, because handling one event may post others. The wait after them gives up
        // after 200 rounds of 10 ms, about 2 seconds, so a window that stays open cannot hang the
        // test.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A dialog the action opened is gone before the next key goes to the window.
        for (int i = 0;
             i < 200 && (QApplication::activeModalWidget() || QApplication::activePopupWidget());
             ++i)
            QTest::qWait(10);
        // The play entry is a toggle: triggering it while checked stops playback, and triggering
        // it unchecked would start it.
        if (!document->isStopped() && action("actionSoundPlay")->isChecked())
            action("actionSoundPlay")->trigger();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<KorvalinWindow> window;
    Document* document = nullptr;
    QList<QPair<QString, QPointer<QAction>>> menuActions;
    // The state before the action under test.
    bool checkedBefore = false;
    int barBefore = 0;
    bool fullScreenBefore = false;
    int modeBefore = 0;
};

// What the menu entries that show something do, as one sees it; the rest only have to run.
struct Effect
{
    // The object name of the entry, compared with each menu action's name.
    const char* action;
    // Returns true when the effect is seen. It gets the class names of the windows closed since
    // the trigger, the messages shown and the addresses opened, and compares with the fixture's
    // "before" fields.
    std::function<bool(AllActions&, const QStringList& closed, ScriptedMessagePresenter&,
                       const BrowserRecorder&)>
        check;
};

TEST_F(AllActions, EveryMenuEntryRunsWithAScoreOpenAndShowsItsEffect)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    // Has to exist before the first trigger, or a modal dialog would never return.
    ModalCloser closer;
    BrowserRecorder urls;
    const auto dialog = [](const char* cls) {
        return [cls](AllActions&, const QStringList& closed, ScriptedMessagePresenter&,
                     const BrowserRecorder&) { return closed.contains(QString::fromLatin1(cls)); };
    };
    // Satisfied by a window that the closer shut or by a message that went to the presenter, for
    // entries where either may appear.
    const auto anyDialog = [](AllActions&, const QStringList& closed, ScriptedMessagePresenter& p,
                              const BrowserRecorder&) {
        return !closed.isEmpty() || !p.shown().isEmpty();
    };
    // Compares with checkedBefore instead of a fixed state, so it holds whichever way the entry
    // stood.
    const auto toggles = [](const char* name) {
        return [name](AllActions& t, const QStringList&, ScriptedMessagePresenter&,
                      const BrowserRecorder&) {
            QAction* a = t.action(name);
            return a && a->isCheckable() && a->isChecked() != t.checkedBefore;
        };
    };
    // Bars count from 0: a score of 40 bars ends at bar 39.
    const int lastBar = int(document->score()->barCount()) - 1;
    // Entries with no line in this table only have to run and leave the score open. The cursor
    // checks are relative to barBefore: rewinding from bar 5 must give 4, and from bar 0 must stay
    // at 0.
    const std::vector<Effect> effects = {
        {"actionFileScoreInfo", anyDialog},
        {"actionFilePrint", anyDialog},
        {"actionFilePrintPreview", anyDialog},
        {"actionAssociate_to_Plenora_weblinks", anyDialog},
        {"actionGoto", dialog("GotoDialog")},
        {"actionSoundGoToLast",
         [lastBar](AllActions& t, auto&, auto&, auto&) { return t.cursorBar() == lastBar; }},
        {"actionSoundGoToFirst",
         [](AllActions& t, auto&, auto&, auto&) { return t.cursorBar() == 0; }},
        {"actionSoundFastForward",
         [](AllActions& t, auto&, auto&, auto&) { return t.cursorBar() == t.barBefore + 1; }},
        {"actionSoundRewind", [](AllActions& t, auto&, auto&,
                                 auto&) { return t.cursorBar() == std::max(t.barBefore - 1, 0); }},
        {"actionNextSection",
         [](AllActions& t, auto&, auto&, auto&) { return t.cursorBar() > t.barBefore; }},
        {"actionSoundMetronome", toggles("actionSoundMetronome")},
        {"actionSoundCountDown", toggles("actionSoundCountDown")},
        {"actionAudioSettings", anyDialog},
        {"actionMultitrack", toggles("actionMultitrack")},
        {"actionEnableBrowser", toggles("actionEnableBrowser")},
        {"actionSmooth", toggles("actionSmooth")},
        {"actionInstrumentPanel", toggles("actionInstrumentPanel")},
        {"actionReduceTracksView", toggles("actionReduceTracksView")},
        {"actionFull_Screen", [](AllActions& t, auto&, auto&,
                                 auto&) { return t.window->isFullScreen() != t.fullScreenBefore; }},
        {"actionViewModeParchment",
         [](AllActions& t, auto&, auto&, auto&) {
             return t.window->activeDocumentView()->displayMode() != t.modeBefore;
         }},
        {"actionHelp",
         [](AllActions&, auto&, ScriptedMessagePresenter& p, const BrowserRecorder& u) {
             return !u.opened.isEmpty() || !p.shown().isEmpty();
         }},
        {"actionLicenceAgreement", anyDialog},
        {"actionHelpAbout", anyDialog},
    };

    // Gathers the names instead of failing at once, so one run reports every entry without its
    // effect.
    QStringList missingEffects;
    for (const auto& [name, entry] : std::as_const(menuActions)) {
        if (!entry)
            continue;
        const QString objectName = entry->objectName();
        // Quitting or closing would take the score from the entries still to come; closing is
        // tried by itself after the loop.
        if (objectName == QLatin1String("actionFileQuit") ||
            objectName == QLatin1String("actionFileClose"))
            continue;
        SCOPED_TRACE(qPrintable(name));
        // The three recorders are emptied so that what they hold afterwards belongs to this entry
        // alone.
        presenter.clear();
        closer.take();
        urls.opened.clear();
        // The state has to be read before the trigger, since the checks look for a difference from
        // it.
        checkedBefore = entry->isChecked();
        barBefore = cursorBar();
        fullScreenBefore = window->isFullScreen();
        modeBefore = window->activeDocumentView()->displayMode();
        if (!entry->isEnabled())
            continue;
        // For an entry that runs a modal dialog this returns only once the closer has rejected it.
        entry->trigger();
        QTest::qWait(60); // the closer looks every 20 ms
        const QStringList closed = closer.take();
        for (const Effect& effect : effects) {
            if (objectName == QLatin1String(effect.action) &&
                !effect.check(*this, closed, presenter, urls))
                missingEffects << name;
        }
        // Comes after the checks, which have to see the state the entry left and not the one after
        // playback is stopped.
        settle();
        // Fatal, because the entries that follow need the open score.
        ASSERT_EQ(window->documentViewCount(), 1) << "the score stays open";
    }
    EXPECT_TRUE(missingEffects.isEmpty()) << qPrintable(missingEffects.join("\n"));

    // None of them edits the score (the player edits nothing): closing asks no question.
    EXPECT_FALSE(document->isModified());
    presenter.clear();
    // No answer is queued for the presenter, and the check below that nothing was shown proves
    // that no question came.
    action("actionFileClose")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->documentViewCount(), 0);
    EXPECT_TRUE(presenter.shown().isEmpty());
    document = nullptr;
}

// Looking, mixing and playing change no score: the zoom box, the tracks panel and the speed box
// leave the document unmodified, with no "*" on its tab and nothing to ask at close.
TEST_F(AllActions, ZoomMixerAndSpeedControlsEditNothing)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    // A score of three tracks beside the first one.
    Document* const first = document;
    // From here the fixture's document is the second score, so TearDown looks after this one; the
    // first is kept only to show that it stays unmodified too.
    document = window->feature<OpenFileFeature>()->openScoreFile(examplePath("ember-road.kvx"));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(window->activeDocumentView()->document(), document);
    TracksControler* tracks = window->tracksControler();
    ASSERT_NE(tracks, nullptr);
    // The cases below use rows 0 and 1.
    ASSERT_GE(tracks->tracksBag()->rows().size(), 2);
    // Looks the row up at each call, so that no case keeps a row pointer taken before an earlier
    // case changed the panel.
    const auto row = [tracks](int i) {
        return qobject_cast<TrackView*>(tracks->tracksBag()->rows().at(i));
    };
    ASSERT_NE(row(0), nullptr);
    MasterTrack* master = tracks->tracksBag()->masterTrack();
    ZoomFeaturePrivate& zoom = *window->feature<ZoomFeature>()->d();
    // Tab 1 is the second score's. Its text is the baseline for every case, so it must not end in
    // "*" already.
    const QString tabName = window->tabWidget()->tabText(1);
    ASSERT_FALSE(tabName.endsWith(QLatin1Char('*')));
    ASSERT_FALSE(document->isModified());

    struct Case
    {
        QString name;
        std::function<void()> act;
    };
    std::vector<Case> cases;
    // The entry number is captured by value because each action runs long after the loop variable
    // is gone.
    for (int entry = 0; entry < zoom.menu()->actions().size(); ++entry)
        cases.push_back({QStringLiteral("zoom entry %1").arg(entry),
                         [&zoom, entry] { zoom.zoomFactorIndexChanged(entry); }});
    // The order matters: clicking solo or the view button a second time undoes the first click,
    // and the row count is reduced only after the cases that use row 1.
    const std::vector<Case> panel = {
        {"solo", [&] { row(0)->soloButton()->click(); }},
        {"solo off", [&] { row(0)->soloButton()->click(); }},
        {"mute", [&] { row(1)->muteButton()->click(); }},
        {"hide a track", [&] { row(1)->viewButton()->click(); }},
        {"show it again", [&] { row(1)->viewButton()->click(); }},
        {"track volume", [&] { row(0)->volumeSlider()->setValue(10); }},
        {"track pan", [&] { row(0)->panKnob()->setValue(row(0)->panKnob()->minimum()); }},
        {"master volume", [&] { master->volumeSlider()->setValue(20); }},
        {"master pan", [&] { master->panKnob()->setValue(master->panKnob()->maximum()); }},
        {"detune", [&] { master->detuneKnob()->setValue(90); }},
        {"fewer rows", [&] { tracks->setVisibleTrackCount(1); }},
        {"speed",
         [&] { emit window->feature<TransportFeature>()->tempoBox()->tempoCoeffChosen(0.5f); }},
    };
    cases.insert(cases.end(), panel.begin(), panel.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        // Clears the mark a failing case may have left, so that it does not fail the ones after
        // it.
        document->setModified(false); // each case on its own
        c.act();
        // Lets queued updates of the title and the tab arrive before they are compared.
        QCoreApplication::processEvents();
        EXPECT_FALSE(document->isModified());
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_EQ(window->tabWidget()->tabText(1).toStdString(), tabName.toStdString());
    }
    EXPECT_FALSE(first->isModified());

    // Neither score asks a question when the window closes.
    EXPECT_TRUE(window->askToSaveModifiedDocuments());
    EXPECT_TRUE(presenter.shown().isEmpty()) << "no question at close";
    // The number of rounds is fixed at the start and view 0 is closed each time, as the rest move
    // down; a close that is refused cannot make the loop endless.
    for (int tab = window->documentViewCount(); tab > 0; --tab) {
        presenter.enqueue(QMessageBox::Discard); // should a question come all the same
        window->closeViewDocument(window->documentView(0));
    }
    EXPECT_EQ(window->documentViewCount(), 0);
    document = nullptr;
}

TEST_F(AllActions, EveryShortcutReachesItsAction)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    ModalCloser closer;
    BrowserRecorder urls;
    // Shortcuts fire only in the active window, so nothing is worth trying until activation is
    // confirmed.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QStringList unreached;
    QAction* close = nullptr;
    // Holds guarded pointers, because a shortcut may rebuild a menu and delete actions later in
    // the list.
    QList<QPointer<QAction>> all;
    for (QAction* entry : window->findChildren<QAction*>())
        all << entry;
    for (const QPointer<QAction>& entry : std::as_const(all)) {
        if (!entry || entry->shortcuts().isEmpty() || !entry->isEnabled() ||
            entry->objectName() == QLatin1String("actionFileQuit"))
            continue;
        if (entry->objectName() == QLatin1String("actionFileClose")) {
            // Set aside for the end, since it closes the score the other shortcuts need.
            close = entry;
            continue;
        }
        for (const QKeySequence& sequence : entry->shortcuts()) {
            SCOPED_TRACE(qPrintable(sequence.toString()));
            // A new spy for each sequence, so that an action with two shortcuts must answer to
            // both.
            QSignalSpy triggered(entry, &QAction::triggered);
            // A dialog opened by the previous shortcut may have taken the activation.
            QApplication::setActiveWindow(window.get());
            QTest::keySequence(window.get(), sequence);
            // Three times the closer's 20 ms interval, time for it to close what the shortcut
            // opened.
            QTest::qWait(60);
            if (triggered.isEmpty())
                unreached << entry->objectName() + " " + sequence.toString();
            closer.take();
            presenter.clear();
            settle();
            // Escape leaves full screen.
            if (entry->objectName() == QLatin1String("actionFull_Screen")) {
                // settle() has already run, so the window has had time to change its state.
                EXPECT_TRUE(window->isFullScreen());
                QTest::keyClick(window.get(), Qt::Key_Escape);
                QCoreApplication::processEvents();
                EXPECT_FALSE(window->isFullScreen());
            }
            ASSERT_EQ(window->documentViewCount(), 1) << "the score stays open";
        }
    }
    EXPECT_TRUE(unreached.isEmpty()) << qPrintable(unreached.join("\n"));
    ASSERT_NE(close, nullptr);
    // Answers a question about saving, should one appear, so that the close goes through.
    presenter.enqueue(QMessageBox::Discard);
    QTest::keySequence(window.get(), close->shortcut());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->documentViewCount(), 0);
    document = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    IsolatedEnvironment env;
    // The environment and the locale variables are set before the application object is built,
    // because Qt takes its locale from them at start. LC_ALL overrides the other locale variables.
    env.apply();
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    // Declared before korvalin, which receives it, and so destroyed after it.
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    // Each test destroys its window; with the default setting, closing the last one would ask the
    // application to quit while more tests are to run.
    korvalin.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
