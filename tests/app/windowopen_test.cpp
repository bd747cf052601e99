// Opening scores in the main window: the open-file command, drops, the limit of open documents,
// sound-bank installation, and what playback leaves behind in the view.
#include "app/appmessages.h"
#include "app/globalaccessors.h"
#include "app/korvalin.h"
#include "app/realmain.h"
#include "audio/audiolayer.h"
#include "audio/audiolayerprivatertaudiobackend.h"
#include "audio/fakeaudiodevice.h"
#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/korvalinwindowform.h"
#include "features/configdialog.h"
#include "features/openfilefeature.h"
#include "features/plenorafeature.h"
#include "features/scorepropertiesfeature.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreio.h"
#include "playback/transportfeature.h"
#include "renderer/kvrendererimpl.h"
#include "support/rendererprobe.h"
#include "utils/properties/register.h"
#include "widgets/scriptedmessagepresenter.h"
#include "widgets/tabwidget.h"
#include "windowtesthelper.h"
#include "wyn/conductor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <zip.h>

#include <sys/stat.h>

namespace {

// Joins the source tree named by PLENORA_SOURCE_DIR with the examples folder. The tests need that
// variable to hold an absolute path: openLocalFile refuses relative ones, and an unset variable
// would give a path that starts at /src.
QString examplePath(const char* name)
{
    return qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name;
}

// Sets the register's limit of open documents for one test; -1 removes it.
class OpenDocumentLimit
{
public:
    // Remembers the value found before it writes the new one, so that the destructor can put it
    // back. The limit holds for as long as the object lives, which lets a test or a single pass of
    // a loop have its own.
    explicit OpenDocumentLimit(int limit)
    {
        auto& reg = utils::properties::_Register::getInstance();
        m_had = reg.readInt(Key, m_previous);
        reg.addGroup("/ui/widgets/tabbar", utils::properties::_Register::UserScope);
        reg.writeInt(nullptr, Key, limit, utils::properties::_Register::UserScope);
    }
    // Writes back what the constructor found. If there was no value, -1 goes in: after
    // OpenDocumentLimit(3) on a register without the key, the key holds -1 and not 3, so the next
    // test is not held to three documents.
    ~OpenDocumentLimit()
    {
        utils::properties::_Register::getInstance().writeInt(
            nullptr, Key, m_had ? m_previous : -1, utils::properties::_Register::UserScope);
    }

private:
    static constexpr const char* Key = "/ui/widgets/tabbar/max_opened_files";
    bool m_had = false;
    int m_previous = -1;
};

// Gives each test a started window of its own on cleared settings. The tests drive it through its
// actions, features and drops, and read the outcome from its tabs and from the scripted presenter,
// which stands in for dialogs and message boxes.
class WindowOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the window is made: a window built first could take up what an
        // earlier test in the same process had stored.
        QSettings().clear();
        kv::registerScoreImporters();
        window = makeStartedWindow();
    }
    // Valid from the end of SetUp on, since it dereferences the window made there.
    Ui::KorvalinWindow& ui() { return *window->ui(); }
    QString tabText(int index) { return window->tabWidget()->tabText(index); }

    // Owned by the fixture, so it outlives the locals of a test body: signal spies, limits and
    // scope guards are gone before the window is destroyed.
    std::unique_ptr<KorvalinWindow> window;
};

TEST_F(WindowOpenTest, OpenIsTheFirstFileCommandOnTheStandardKey)
{
    // The next check takes the first action, which an empty menu does not have.
    ASSERT_FALSE(ui().menuFile->actions().isEmpty());
    EXPECT_EQ(ui().menuFile->actions().first(), ui().actionFileOpen);
    EXPECT_EQ(ui().actionFileOpen->shortcut(), QKeySequence(QKeySequence::Open));
    // The standard key is looked up from the platform, so the check above would accept whatever
    // the platform says. This one pins it to Ctrl+O.
    EXPECT_EQ(ui().actionFileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_TRUE(ui().actionFileOpen->isEnabled());
}

TEST_F(WindowOpenTest, TheOpenCommandOpensTheChosenScore)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    // Answers one file dialog. The second trigger further down finds the queue empty, which counts
    // as a cancelled dialog.
    presenter.enqueueFileName(examplePath("harbour-lights.musicxml"));
    ui().actionFileOpen->trigger();
    ASSERT_EQ(presenter.fileDialogs().size(), 1);
    EXPECT_EQ(presenter.fileDialogs()[0].caption, QStringLiteral("Open File"));
    // The start and the end of the filter are compared and the list of formats between them is
    // not, so a new score format does not break the test.
    EXPECT_TRUE(presenter.fileDialogs()[0].filter.startsWith("All supported files ("));
    EXPECT_TRUE(presenter.fileDialogs()[0].filter.endsWith(";;Sound Bank files (*.kvbank)"));
    ASSERT_EQ(window->documentViewCount(), 1);
    EXPECT_EQ(tabText(0), QStringLiteral("harbour-lights.musicxml"));
    EXPECT_EQ(window->activeDocumentView(), window->documentView(0));
    // Compared with the canonical path, because the remembered folder has its symbolic links
    // resolved; a source tree reached through a link would differ from examplePath().
    EXPECT_EQ(KorvalinWindow::openSaveDirectory(),
              QFileInfo(examplePath("harbour-lights.musicxml")).canonicalPath());
    EXPECT_TRUE(presenter.shown().isEmpty());

    // The next dialog starts in that folder; a cancelled one opens nothing.
    ui().actionFileOpen->trigger();
    ASSERT_EQ(presenter.fileDialogs().size(), 2);
    EXPECT_EQ(presenter.fileDialogs()[1].directory, KorvalinWindow::openSaveDirectory());
    EXPECT_EQ(window->documentViewCount(), 1);
}

// The upper-case suffix shows that a sound bank is recognised whatever the case of its ending. The
// file need not exist, as the answer No comes before anything would read it.
TEST_F(WindowOpenTest, AChosenSoundBankIsOfferedForInstallationNotOpened)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    // Connected before the command runs, because a spy records just the signals sent after it was
    // made.
    QSignalSpy requested(openFile, &OpenFileFeature::soundBankInstallRequested);
    presenter.enqueueFileName("/somewhere/Strings.KVBANK");
    presenter.enqueue(QMessageBox::No);
    ui().actionFileOpen->trigger();
    EXPECT_EQ(window->documentViewCount(), 0);
    // The signal arrives although the answer is No: it tells of a request, not of an installation.
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].toStringList(), QStringList{"/somewhere/Strings.KVBANK"});
    // The user is asked first and said no.
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].icon, MessagePresenter::Icon::Question);
}

// A file named on the command line (as the file managers start us) or handed on by a later
// instance: only an absolute path of a regular file is opened.
TEST_F(WindowOpenTest, FilesNamedOnTheCommandLineOpenInATab)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    Korvalin* app = Korvalin::instance();
    struct Case
    {
        QString path;
        bool opens;
    };
    // Each refused path breaks one condition: the second is not absolute, the third does not
    // exist, and the fourth is absolute and exists but is a folder.
    const Case cases[] = {
        {examplePath("ember-road.kvx"), true},
        {QStringLiteral("ember-road.kvx"), false},           // relative
        {examplePath("no-such-score.kvx"), false},           // missing
        {qEnvironmentVariable("PLENORA_SOURCE_DIR"), false}, // a folder
    };
    // The number of tabs expected so far. The first case makes it 1 and the three refusals leave
    // it there, so a refused path that opened a tab after all would show at its own case.
    int views = 0;
    for (const Case& c : cases) {
        presenter.clear();
        EXPECT_EQ(app->openLocalFile(c.path), c.opens) << qPrintable(c.path);
        views += c.opens ? 1 : 0;
        EXPECT_EQ(window->documentViewCount(), views) << qPrintable(c.path);
        // A refusal shows exactly one box and a success none. The presenter is cleared at the
        // start of each pass, so the count belongs to this case alone.
        EXPECT_EQ(presenter.shown().size(), c.opens ? 0 : 1) << qPrintable(c.path);
    }
    EXPECT_EQ(tabText(0), QStringLiteral("ember-road.kvx"));

    // A later instance hands the path on as its message; library links still go their own way.
    presenter.clear();
    // No load is running, so the file opens within the call and the count can be checked on the
    // next line without waiting.
    app->onMessageFromNewInstance(examplePath("backbeat-groove.kvx"));
    EXPECT_EQ(window->documentViewCount(), 2);
    app->onMessageFromNewInstance(QStringLiteral("relative/file.kvx"));
    EXPECT_EQ(window->documentViewCount(), 2);
    // A relative path in a message is passed over without a box, whereas openLocalFile shows one
    // for the same kind of name.
    EXPECT_TRUE(presenter.shown().isEmpty());
}

// Files handed over by later instances while a score loads (the load runs the event loop), and a
// file handed over while the window loads one of its own accord, wait their turn: every one of
// them opens, in the order it came.
TEST_F(WindowOpenTest, FilesHandedOverDuringALoadAllOpenInTurn)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    Korvalin* app = Korvalin::instance();
    const QString files[] = {examplePath("ember-road.kvx"), examplePath("backbeat-groove.kvx"),
                             examplePath("study-in-a-minor.musicxml"),
                             examplePath("harbour-lights.musicxml")};
    // The timers are set before the first load begins and fire once its event loop runs, so both
    // files arrive in the middle of that load. The path is copied into the lambda, which runs
    // after the loop has ended.
    for (int i = 1; i < 3; ++i)
        QTimer::singleShot(0, app, [app, path = files[i]] { app->onMessageFromNewInstance(path); });
    app->onMessageFromNewInstance(files[0]);
    // The call above may return before the waiting files are open, so the count is polled: one
    // file opened directly and two from the queue make 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->documentViewCount() == 3; }, 20000))
        << window->documentViewCount() << " open";

    OpenFileFeature* loader = window->feature<OpenFileFeature>();
    // Capturing by reference works here because openScoreFile below runs the event loop, so the
    // timer fires while the test's locals are still alive. The isLoading check confirms that it
    // fired during the load.
    QTimer::singleShot(0, app, [&] {
        EXPECT_TRUE(loader->isLoading());
        app->onMessageFromNewInstance(files[3]);
    });
    // A direct call to the loader, with no hand-off behind it: this is the load of the window's
    // own accord. A file handed over meanwhile has to wait for it just the same.
    ASSERT_NE(loader->openScoreFile(examplePath("ember-road.kvx")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->documentViewCount() == 5; }, 20000))
        << window->documentViewCount() << " open";

    // The first three are the hand-offs of the first round. The fourth is the direct load, and the
    // fifth the file handed over during it, which therefore comes after it.
    const QStringList expected{"ember-road.kvx", "backbeat-groove.kvx", "study-in-a-minor.musicxml",
                               "ember-road.kvx", "harbour-lights.musicxml"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(tabText(i), expected.at(i)) << i;
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_TRUE(app->pendingOpenRequests().isEmpty());
}

// One line for every way of asking: a file handed over, a dropped file, a score fetched from the
// library and another hand-off, all asked while a score loads, open after it in the order asked.
TEST_F(WindowOpenTest, WhatIsAskedDuringALoadOpensInTheOrderAsked)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    Korvalin* app = Korvalin::instance();
    OpenFileFeature* loader = window->feature<OpenFileFeature>();
    PlenoraFeature* library = window->feature<PlenoraFeature>();
    ASSERT_NE(library, nullptr);
    QFile kvx(examplePath("harbour-lights.kvx"));
    ASSERT_TRUE(kvx.open(QIODevice::ReadOnly));
    const QByteArray fetched = kvx.readAll();
    // Filled in by the callback when the library score's turn comes, which is after the timer's
    // lambda has returned. It has to live in the test body for that reason.
    Document* fromLibrary = nullptr;
    // Four requests of three kinds are made in one go, without returning to the event loop between
    // them, so their order in the queue is the order of these calls.
    QTimer::singleShot(0, app, [&] {
        EXPECT_TRUE(loader->isLoading());
        app->onMessageFromNewInstance(examplePath("backbeat-groove.kvx"));
        window->handleDroppedUrls({QUrl::fromLocalFile(examplePath("study-in-a-minor.musicxml"))});
        library->loadLibraryScore(fetched, 8, [&](Document* document) { fromLibrary = document; });
        app->onMessageFromNewInstance(examplePath("harbour-lights.musicxml"));
        // The score being loaded is not part of the queue: four requests wait, and with the
        // running load that makes the five tabs expected below.
        EXPECT_EQ(app->pendingOpenRequests().size(), 4);
    });
    ASSERT_NE(loader->openScoreFile(examplePath("ember-road.kvx")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->documentViewCount() == 5; }, 30000))
        << window->documentViewCount() << " open";
    // The empty string marks the library score, whose tab text is not compared. It is recognised
    // by its document instead, at index 3: the direct load is 0, the two files are 1 and 2, and
    // the library score was asked for third.
    const QStringList expected{"ember-road.kvx", "backbeat-groove.kvx", "study-in-a-minor.musicxml",
                               QString(), "harbour-lights.musicxml"};
    for (int i = 0; i < expected.size(); ++i) {
        if (!expected.at(i).isEmpty()) {
            EXPECT_EQ(tabText(i), expected.at(i)) << i;
        }
    }
    ASSERT_NE(fromLibrary, nullptr);
    EXPECT_EQ(window->documentView(3)->document(), fromLibrary);
    EXPECT_TRUE(fromLibrary->isLibraryScore());
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_TRUE(app->pendingOpenRequests().isEmpty());
}

// A later instance's file is taken only by a window that will open it: once the window closes
// during a load, nothing more is taken (the sender then opens it itself), and what was taken
// before is dropped with the load.
TEST_F(WindowOpenTest, AClosingWindowTakesNoMoreHandOffs)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    Korvalin* app = Korvalin::instance();
    OpenFileFeature* loader = window->feature<OpenFileFeature>();
    // Each flag starts as the opposite of what is expected, so the test fails if the timer or a
    // call in it did not run.
    bool takenBefore = false;
    bool takenWhileClosing = true;
    bool takenAfter = true;
    // The whole sequence runs inside the load: one file is taken, the window is closed, and the
    // next file is refused although the load has not returned yet.
    QTimer::singleShot(0, app, [&] {
        EXPECT_TRUE(loader->isLoading());
        takenBefore = app->onMessageFromNewInstance(examplePath("backbeat-groove.kvx"));
        EXPECT_TRUE(window->close());
        takenWhileClosing = app->onMessageFromNewInstance(examplePath("harbour-lights.musicxml"));
    });
    // A load whose window was closed under it gives no document, so callers of openScoreFile have
    // to expect null even for a good file.
    EXPECT_EQ(loader->openScoreFile(examplePath("ember-road.kvx")), nullptr);
    takenAfter = app->onMessageFromNewInstance(examplePath("study-in-a-minor.musicxml"));
    // Gives the event loop time to run whatever is still posted. If the file taken before the
    // close were to open late, it would do so here, ahead of the count below.
    QTest::qWait(50);
    EXPECT_TRUE(takenBefore);
    EXPECT_FALSE(takenWhileClosing);
    EXPECT_FALSE(takenAfter);
    EXPECT_EQ(window->documentViewCount(), 0);
    EXPECT_TRUE(app->pendingOpenRequests().isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

// Ctrl+Q pressed while a score loads and another waits its turn closes the window: the quit is
// not lost behind the waiting open, and neither score gets a tab.
TEST_F(WindowOpenTest, CtrlQDuringALoadWithAnOpenWaitingClosesTheWindow)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    Korvalin* app = Korvalin::instance();
    OpenFileFeature* loader = window->feature<OpenFileFeature>();
    // A key press reaches a window's shortcuts when the window is shown and active, so both are
    // set up before the key is sent.
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy closed(window.get(), &KorvalinWindow::closed);
    // Noted inside the timer, because the queue is empty again by the end of the test. Without it
    // the test could pass with no open waiting when the key was pressed.
    int waiting = 0;
    QTimer::singleShot(0, app, [&] {
        EXPECT_TRUE(loader->isLoading());
        EXPECT_TRUE(app->onMessageFromNewInstance(examplePath("backbeat-groove.kvx")));
        waiting = int(app->pendingOpenRequests().size());
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(loader->openScoreFile(examplePath("ember-road.kvx")), nullptr);
    QTest::qWait(50);
    EXPECT_EQ(waiting, 1) << "an open waited when Ctrl+Q was pressed";
    // Exactly one signal: the close asked for by the key is not repeated when the interrupted load
    // returns.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->documentViewCount(), 0);
    EXPECT_TRUE(app->pendingOpenRequests().isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

// What the user is told when something asked to open cannot be, whichever way it was asked:
// the same reason for a dropped file and a handed-over one, also when the file changed while it
// waited for a load; a relative name said as what it is; one notice for everything refused at
// the limit of open documents; and a drop of an empty folder.
TEST_F(WindowOpenTest, WhyWhatWasAskedCannotBeOpened)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    Korvalin* app = Korvalin::instance();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    // Puts a good score at the given path. QFile::copy does not overwrite, so it fails if the name
    // is taken; the cases use a letter each for that reason.
    const auto write = [](const QString& file) {
        QFile score(examplePath("ember-road.kvx"));
        return score.copy(file);
    };
    // Makes a named pipe. mkfifo fails on a name that exists, so a score in its place has to be
    // removed first.
    const auto pipe = [](const QString& file) {
        return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
    };
    const QString notFound = QStringLiteral("The file %1 cannot be found.");
    const QString notRegular = QStringLiteral("%1 is not a regular file: it cannot be opened.");
    const QString limit = QStringLiteral("The maximum number of opened documents is reached");
    enum class Asked
    {
        Dropped,
        HandedOver
    };
    // Asks for a file in one of the two ways, so that the cases differ in the way of asking and
    // not in how it is done.
    const auto ask = [&](Asked how, const QString& file) {
        if (how == Asked::Dropped)
            window->handleDroppedUrls({QUrl::fromLocalFile(file)});
        else
            app->onMessageFromNewInstance(file);
    };
    // One situation. `meanwhile` runs from a timer during a load and `texts` are the boxes
    // expected afterwards, in order, so the texts also say how many boxes there may be.
    struct Case
    {
        const char* name;
        // Done while a score loads.
        std::function<void()> meanwhile;
        QStringList texts;
        // Scores allowed open beyond those open before: -1 no limit.
        int allowed = -1;
    };
    const Case cases[] = {
        {"dropped, then deleted",
         [&] {
             // The score is whole when it is dropped. What finds it gone is the look taken when
             // its turn comes, after the running load.
             ASSERT_TRUE(write(path("a.kvx")));
             ask(Asked::Dropped, path("a.kvx"));
             QFile::remove(path("a.kvx"));
         },
         {notFound.arg(path("a.kvx"))}},
        {"dropped, then a pipe",
         [&] {
             ASSERT_TRUE(write(path("b.kvx")));
             ask(Asked::Dropped, path("b.kvx"));
             QFile::remove(path("b.kvx"));
             // Opening a pipe for reading blocks while it has no writer, so the kind of file has
             // to be known before it is opened; otherwise this case would hang.
             ASSERT_TRUE(pipe(path("b.kvx")));
         },
         {notRegular.arg(path("b.kvx"))}},
        {"dropped, then a folder",
         [&] {
             ASSERT_TRUE(write(path("c.kvx")));
             ask(Asked::Dropped, path("c.kvx"));
             QFile::remove(path("c.kvx"));
             // A folder that is dropped is searched for scores, but this name was a file when it
             // was dropped. It is therefore refused as a file and not looked into.
             ASSERT_TRUE(dir.mkdir("c.kvx"));
         },
         {notRegular.arg(path("c.kvx"))}},
        {"dropped, then a device",
         [&] {
             ASSERT_TRUE(write(path("d.kvx")));
             ask(Asked::Dropped, path("d.kvx"));
             QFile::remove(path("d.kvx"));
             // The name is a symbolic link and the device is its target: the kind is judged
             // through the link, while the notice names the link's own path.
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path("d.kvx")));
         },
         {notRegular.arg(path("d.kvx"))}},
        {"handed over, then a pipe",
         [&] {
             ASSERT_TRUE(write(path("e.kvx")));
             ask(Asked::HandedOver, path("e.kvx"));
             QFile::remove(path("e.kvx"));
             ASSERT_TRUE(pipe(path("e.kvx")));
         },
         {notRegular.arg(path("e.kvx"))}},
        {"relative names handed over: missing, a pipe, a folder",
         [&] {
             ASSERT_TRUE(pipe(path("f.kvx")));
             ASSERT_TRUE(dir.mkdir("g.kvx"));
             // handedOverArgument combines the relative name with the folder it was given in, so
             // the notices can show the full path. The three refusals are gathered in one box with
             // a line each.
             for (const char* name : {"missing.kvx", "f.kvx", "g.kvx"})
                 ask(Asked::HandedOver, handedOverArgument(QString::fromLatin1(name), dir));
         },
         {notFound.arg(path("missing.kvx")) + '\n' + notRegular.arg(path("f.kvx")) + '\n' +
          notRegular.arg(path("g.kvx"))}},
        {"a hundred missing files handed over at once: one box",
         [&] {
             // More refusals than a box can usefully list: the first ten, gone0 to gone9, are
             // named and the other 100 - 10 = 90 are counted.
             for (int i = 0; i < 100; ++i)
                 ask(Asked::HandedOver, path("gone") + QString::number(i) + ".kvx");
         },
         {[&] {
             QStringList listed;
             for (int i = 0; i < 10; ++i)
                 listed << notFound.arg(path("gone") + QString::number(i) + ".kvx");
             return listed.join('\n') + QStringLiteral("\n\n90 more files were not opened.");
         }()}},
        {"thirty handed over past the limit",
         [&] {
             // The allowance of 1 is used up by the score that is loading. This is the eighth case
             // and each earlier one left one tab, so 7 are open, the limit is 8, the load fills
             // it, and all thirty are refused although their files are good.
             for (int i = 0; i < 30; ++i)
                 ask(Asked::HandedOver,
                     examplePath(i % 2 ? "backbeat-groove.kvx" : "ember-road.kvx"));
         },
         {limit + QStringLiteral("\n\n30 scores were not opened.")},
         1},
        {"an empty folder dropped",
         [&] {
             ASSERT_TRUE(dir.mkdir("empty"));
             ask(Asked::Dropped, path("empty"));
         },
         {QStringLiteral("The dropped folder is empty.")}},
    };
    OpenFileFeature* loader = window->feature<OpenFileFeature>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.reset();
        // Tabs pile up from case to case, as the window is shared by the loop, so counts and
        // limits are taken relative to this number.
        const int open = window->documentViewCount();
        // Made anew in each pass and undone at its end, so the limit of one case does not reach
        // the next. A negative allowance is passed on as -1 and not added to the open count.
        const OpenDocumentLimit allowed(c.allowed < 0 ? -1 : open + c.allowed);
        QTimer::singleShot(0, app, [&] { c.meanwhile(); });
        ASSERT_NE(loader->openScoreFile(examplePath("study-in-a-minor.musicxml")), nullptr);
        // Waits for the queue to be idle and not for a number of tabs, because refused requests
        // add no tab and the boxes may appear after the load has returned.
        ASSERT_TRUE(QTest::qWaitFor([&] { return loader->openRequests().isIdle(); }, 30000));
        QStringList shown;
        for (const auto& box : presenter.shown())
            shown << box.text;
        // Compares the whole list, so an extra box, a missing one or a different order fails as
        // well as a wrong text.
        EXPECT_EQ(shown, c.texts);
        // The one new tab is the score loaded by the test itself; nothing asked for meanwhile may
        // add another.
        EXPECT_EQ(window->documentViewCount(), open + 1);
    }
}

// A score name that is there but is no regular file (a named pipe, a device, a folder) is not
// reported as missing: the notice says what it is, whether it was handed over or dropped.
TEST_F(WindowOpenTest, ANameThatIsNoRegularFileIsToldApartFromAMissingOne)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pipe = folder.filePath(QStringLiteral("pipe.kvx"));
    // A pipe nobody writes to: if it were opened for reading, the test would block here instead of
    // failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = folder.filePath(QStringLiteral("device.kvx"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    const QString subfolder = folder.filePath(QStringLiteral("folder.kvx"));
    ASSERT_TRUE(QDir().mkpath(subfolder));
    const QString missing = folder.filePath(QStringLiteral("missing.kvx"));
    const QString notRegular = QStringLiteral("%1 is not a regular file: it cannot be opened.");
    const QString notFound = QStringLiteral("The file %1 cannot be found.");
    // A dropped folder is looked into for scores instead.
    const struct
    {
        // `dropped` says whether the path is also tried as a drop. It is false for the folder
        // alone, since a drop of that takes another way.
        QString path;
        QString text;
        bool dropped;
    } cases[] = {
        {pipe, notRegular.arg(pipe), true},
        {device, notRegular.arg(device), true},
        {subfolder, notRegular.arg(subfolder), false},
        {missing, notFound.arg(missing), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        presenter.clear();
        EXPECT_FALSE(Korvalin::instance()->openLocalFile(c.path));
        // The user closes the box: the drop gets one of its own.
        presenter.closeNotices();
        if (c.dropped)
            window->handleDroppedUrls({QUrl::fromLocalFile(c.path)});
        // One box comes from openLocalFile and one from the drop, so there are two where the path
        // is also dropped and one for the folder.
        ASSERT_EQ(presenter.shown().size(), c.dropped ? 2 : 1);
        EXPECT_EQ(presenter.shown().at(0).text, c.text) << "handed over";
        if (c.dropped) {
            EXPECT_EQ(presenter.shown().at(1).text, c.text) << "dropped";
        }
        EXPECT_EQ(window->documentViewCount(), 0);
    }
}

TEST_F(WindowOpenTest, DroppedScoresOpenInTabsUpToTheLimit)
{
    ScriptedMessagePresenter& presenter = freshAppMessages();
    window->handleDroppedUrls({QUrl::fromLocalFile(examplePath("ember-road.kvx")),
                               QUrl::fromLocalFile(examplePath("study-in-a-minor.musicxml"))});
    ASSERT_EQ(window->documentViewCount(), 2);
    EXPECT_EQ(tabText(0), QStringLiteral("ember-road.kvx"));
    EXPECT_EQ(tabText(1), QStringLiteral("study-in-a-minor.musicxml"));
    // The last score opened is the one in front.
    EXPECT_EQ(window->activeDocumentView(), window->documentView(1));
    EXPECT_TRUE(presenter.shown().isEmpty());

    // With three allowed, the third of three more drops opens and the rest is refused with one
    // notice, which counts them.
    const OpenDocumentLimit limit(3);
    window->handleDroppedUrls({QUrl::fromLocalFile(examplePath("backbeat-groove.kvx")),
                               QUrl::fromLocalFile(examplePath("harbour-lights.kvx")),
                               QUrl::fromLocalFile(examplePath("harbour-lights.musicxml"))});
    EXPECT_EQ(window->documentViewCount(), 3);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Open document"));
    EXPECT_EQ(presenter.shown()[0].text,
              QStringLiteral("The maximum number of opened documents is reached\n\n"
                             "2 scores were not opened."));

    // The open command refuses as well, before its dialog.
    presenter.clear();
    // The limit object is still alive and three tabs are open, so the command is refused at once
    // and the user does not choose a file in vain.
    ui().actionFileOpen->trigger();
    EXPECT_TRUE(presenter.fileDialogs().isEmpty());
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].icon, MessagePresenter::Icon::Warning);
}

TEST_F(WindowOpenTest, DroppedFilesOfNoScoreFormatAreLeftOut)
{
    QTemporaryDir dir;
    // The unnamed QFile is closed at the end of the statement and leaves an empty notes.txt
    // behind. The folder thus has a file in it but no score, which is not the same case as an
    // empty folder.
    QFile(dir.path() + "/notes.txt").open(QIODevice::WriteOnly);
    ScriptedMessagePresenter& presenter = freshAppMessages();
    window->handleDroppedUrls({QUrl::fromLocalFile(dir.path())});
    EXPECT_EQ(window->documentViewCount(), 0);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Open document"));
}

TEST_F(WindowOpenTest, ActiveCursorIsTheActiveScoresCursor)
{
    freshAppMessages();
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    Document* document = openFile->openScoreFile(examplePath("ember-road.kvx"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(activeCursor(), document->score()->cursor());
    window->closeCurrentDocumentView();
    // With no tab left there is still a cursor, but one without a valid bar. Code that uses
    // activeCursor() has to ask isBarValid() and cannot tell from the pointer that no score is
    // open.
    ASSERT_NE(activeCursor(), nullptr);
    EXPECT_FALSE(activeCursor()->isBarValid());
}

// The view after playback: no playing bar, no playing marks, mouse editing back on.
void expectStoppedView(DocumentView* view)
{
    // The probe gives access to the renderer's inner state, where the playing marks can be read
    // directly without comparing pictures.
    const KVRendererImpl* impl = RendererProbe::core(*view->renderer());
    EXPECT_EQ(impl->playingBar(), -1);
    EXPECT_TRUE(impl->playingMarkRects().isEmpty());
    EXPECT_TRUE(impl->playingBarRects().isEmpty());
    // A static setting, shared by the renderers of every view: left off after one play, it would
    // block mouse editing in other tabs too.
    EXPECT_TRUE(KVRendererImpl::mouseEditingEnabled());
}

TEST_F(WindowOpenTest, PlaybackLeavesNoMarksAfterStopAndAfterTheEnd)
{
    freshAppMessages();
    window->resize(1000, 700);
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    Document* document = openFile->openScoreFile(examplePath("ember-road.kvx"));
    ASSERT_NE(document, nullptr);
    DocumentView* view = window->activeDocumentView();
    ASSERT_NE(view, nullptr);
    // Puts the view in the state of a play without any sound: it enters playback mode and sets the
    // playing bar and position by hand.
    const auto play = [&] {
        document->enterPlaybackMode();
        EXPECT_FALSE(KVRendererImpl::mouseEditingEnabled());
        view->renderer()->setPlayingBar(1);
        view->renderer()->setPlayingPosition(0, 1, utils::rational(1, 4), MarkAtPosition, 1);
        // Makes sure there is something to clear. Otherwise expectStoppedView could pass because
        // no bar had been marked in the first place.
        ASSERT_EQ(view->renderer()->playingBar(), 1);
    };

    play();
    document->stop();
    expectStoppedView(view);

    // The end of the score, as the audio output reports it to the transport: only the end of the
    // feeder the output is playing counts.
    TransportFeature* transport = window->feature<TransportFeature>();
    ASSERT_NE(transport, nullptr);
    Korvalin* app = Korvalin::instance();
    // The audio layer has to be set up before audioLayer() is used below.
    ASSERT_TRUE(app->initAudioLayer());
    play();
    // Makes the document's conductor the feeder the output is playing. Without this the
    // notification on the next line would be for a feeder that does not count, and the marks would
    // stay.
    app->audioLayer()->setFeeder(nullptr, document->conductor());
    transport->feederNotifyTerminate(document->conductor());
    expectStoppedView(view);
    // Nobody called stop() this time: the end of the feeder alone brings the document to the
    // stopped state.
    EXPECT_TRUE(document->isStopped());
}

TEST_F(WindowOpenTest, ClosingATabStopsWhateverTheOutputPlays)
{
    Korvalin* app = Korvalin::instance();
    ASSERT_TRUE(app->initAudioLayer());
    AudioLayer* audio = app->audioLayer();
    ASSERT_NE(audio, nullptr);
    freshAppMessages();
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    Document* document = openFile->openScoreFile(examplePath("ember-road.kvx"));
    ASSERT_NE(document, nullptr);
    // The output is given the conductor directly and no play is started, so closing the tab has to
    // look at what the output holds and not at the state of the play command.
    audio->setFeeder(nullptr, document->conductor());
    window->closeCurrentDocumentView();
    // After the close the output no longer points at the conductor of the closed document.
    EXPECT_EQ(audio->currentFeeder(), nullptr);
    EXPECT_FALSE(audio->isPlaying());
}

// Ctrl+W, F3 and F5 pressed during a play do what they do when stopped, the play stopping first
// where it must: the multitrack view switches, the information dialog opens, the tab closes.
TEST_F(WindowOpenTest, CloseMultitrackAndInformationKeysWorkDuringAPlay)
{
    freshAppMessages();
    // No sound card here: a device that plays only when pulled.
    Korvalin* app = Korvalin::instance();
    auto device = std::make_unique<FakeAudioDevice>();
    // One device with one sample rate, 44100, is enough for the output to open. It has to be
    // described before the device is moved into the backend, as the pointer is empty afterwards.
    device->devices = {FakeAudioDevice::device("fake", {44100})};
    ASSERT_TRUE(
        app->initAudioLayer(std::make_unique<AudioLayerPrivateRtAudioBackend>(std::move(device))));
    // Puts the ordinary output back on every way out, including a failed ASSERT, which returns
    // from the test early. Later tests in the process would otherwise keep the fake device.
    const auto plainOutput = qScopeGuard([app] { app->initAudioLayer(); });
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    ASSERT_NE(openFile->openScoreFile(examplePath("ember-road.kvx")), nullptr);
    // Two scores, so that closing one by Ctrl+W leaves a tab and the result is 1.
    ASSERT_NE(openFile->openScoreFile(examplePath("backbeat-groove.kvx")), nullptr);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const TransportFeature* transport = window->feature<TransportFeature>();
    ASSERT_NE(transport, nullptr);
    // Brings the active score into play from either state. It looks up the conductor on each call
    // and waits until it is ready, because a score just opened may not be playable yet.
    const auto play = [&] {
        const wyn::Conductor* conductor = window->activeDocumentView()->document()->conductor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return conductor->ready() != 0; }, 10000));
        // The play key plays, or stops a play.
        if (transport->context() != Playing)
            ui().actionSoundPlay->trigger();
        // The play starts with a delay, so the state is polled for up to two seconds. The output
        // is then asked too, as the transport's state alone would not show that sound is being
        // fed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return transport->context() == Playing; }, 2000))
            << transport->context();
        ASSERT_TRUE(app->audioLayer()->isPlaying());
    };
    const auto shownView = [&] { return window->activeDocumentView()->displayedViewIndex(); };

    // F3 stopped, then playing: the view switches each time.
    const int first = shownView();
    QTest::keyClick(window.get(), Qt::Key_F3);
    const int switched = shownView();
    // Without a real switch here, the check during the play would prove nothing, because the view
    // would be the first one either way.
    ASSERT_NE(switched, first) << "F3 switches the view when stopped";
    play();
    QTest::keyClick(window.get(), Qt::Key_F3);
    // A second F3 leads back to the first view, so the expected value is the index from before the
    // first press.
    EXPECT_EQ(shownView(), first) << "F3 during a play";

    play();
    QTest::keyClick(window.get(), Qt::Key_F5);
    const ScorePropertiesFeature* information = window->feature<ScorePropertiesFeature>();
    ASSERT_NE(information, nullptr);
    // The dialog pointer is tested before it is used, since there may be no dialog if the key did
    // nothing.
    EXPECT_TRUE(information->dialog() && information->dialog()->isVisible()) << "F5 during a play";
    EXPECT_NE(transport->context(), int(Playing));
    if (information->dialog())
        information->dialog()->close();

    // The information dialog took the activation. The main window needs it back, or Ctrl+W would
    // not reach its shortcut.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    play();
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(window->documentViewCount(), 1) << "Ctrl+W during a play";
    EXPECT_NE(transport->context(), int(Playing));
}

// ---- Sound banks -------------------------------------------------------------------------------

// A ".kvbank" package with one SoundFont; `damage` changes the SoundFont after its checksum was
// taken.
QString writeBank(const QString& folder, const QString& id, bool damage)
{
    const QByteArray font = QByteArray("RIFF") + QByteArray(60, 'x') + id.toUtf8();
    // Size and checksum are taken from the undamaged bytes, so the manifest describes the good
    // SoundFont in both variants.
    QJsonObject file{
        {"path", "bank.sf2"},
        {"size", font.size()},
        {"sha256",
         QString::fromLatin1(QCryptographicHash::hash(font, QCryptographicHash::Sha256).toHex())}};
    const QByteArray manifest = QJsonDocument(QJsonObject{{"format", 1},
                                                          {"id", id},
                                                          {"name", id},
                                                          {"soundfont", "bank.sf2"},
                                                          {"files", QJsonArray{file}}})
                                    .toJson();
    // Swapping one letter for another keeps the length, 75 bytes for broken-keys, so the size in
    // the manifest still fits and the checksum alone gives the damage away.
    const QByteArray stored = damage ? QByteArray(font).replace('x', 'y') : font;
    const QString path = folder + "/" + id + ".kvbank";
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Holds the bytes until the archive is closed. libzip does not copy a source buffer, and it
    // reads the data in zip_close, so these arrays must not go out of scope before that.
    const std::pair<const char*, QByteArray> entries[] = {{"manifest.json", manifest},
                                                          {"bank.sf2", stored}};
    for (const auto& [name, bytes] : entries) {
        // The final 0 tells libzip not to free the buffer, which belongs to the QByteArray.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), bytes.size(), 0);
        // On success the archive takes over the source, so it is not freed here.
        zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    }
    // The package is written to disk at this point; until then the entries are just noted.
    zip_close(archive);
    return path;
}

TEST_F(WindowOpenTest, SoundBanksAreInstalledPerUserAfterTheUserAgrees)
{
    QTemporaryDir dir;
    const QString good = writeBank(dir.path(), "warm-strings", false);
    const QString bad = writeBank(dir.path(), "broken-keys", true);
    OpenFileFeature* openFile = window->feature<OpenFileFeature>();
    // Counts over the whole test and keeps the earlier signals, so the first installation is at
    // index 0 and the second at index 1.
    QSignalSpy finished(openFile, &OpenFileFeature::soundBankInstallFinished);
    const QString banks = Korvalin::userDataPath() + "/Soundbanks";

    ScriptedMessagePresenter& presenter = freshAppMessages();
    presenter.enqueue(QMessageBox::Yes);
    openFile->installSoundBankFile({good});
    // The installation goes on after the call has returned and reports by signal, so its result
    // can be checked once that has arrived.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(QFileInfo(banks + "/warm-strings/bank.sf2").isFile());
    // The question comes first and the outcome second, which is why the texts below are read from
    // index 1.
    ASSERT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(presenter.shown()[0].icon, MessagePresenter::Icon::Question);
    EXPECT_EQ(presenter.shown()[1].text,
              QStringLiteral("Korvalin needs to be restarted\nto be able to use newly installed "
                             "banks."));

    // A package whose file does not match its manifest: no restart notice, the reason instead.
    presenter.clear();
    presenter.enqueue(QMessageBox::Yes);
    openFile->installSoundBankFile({bad});
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished[1][0].toBool());
    // A bank that fails its check leaves no folder behind, so a half-installed bank cannot be
    // picked up later.
    EXPECT_FALSE(QFileInfo::exists(banks + "/broken-keys"));
    ASSERT_EQ(presenter.shown().size(), 2);
    EXPECT_EQ(presenter.shown()[1].title, QStringLiteral("Korvalin Bank Installer"));
    EXPECT_TRUE(presenter.shown()[1].text.contains("checksum"))
        << presenter.shown()[1].text.toStdString();

    // Declined: nothing runs.
    presenter.clear();
    // No answer is queued this time: the two Yes were used up above, and a question without an
    // answer counts as declined.
    openFile->installSoundBankFile({good});
    // Still the two signals from before, so a declined installation does not report an end either.
    // The one box is the question itself.
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(presenter.shown().size(), 1);
}

} // namespace
