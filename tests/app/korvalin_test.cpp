/*
 * Exercises one application object, built in main, through its recent files, settings,
 * translations, window tracking, links, messages from other processes and file associations. The
 * tests share that object and its settings file, so state carries over from one to the next and
 * some of them depend on it. They read and edit the settings file directly to check what the
 * application saved or to prepare what it loads. Message boxes go to a scripted presenter, which
 * records them and gives queued answers. Tests that register local windows or callbacks unregister
 * them before returning, because the application outlives them.
 */
#include "app/appmessages.h"
#include "app/korvalin.h"
#include "app/kvtranslator.h"
#include "isolatedenvironment.h"
#include "os/datafolders.h"
#include "os/privatefolders.h"
#include "support/webenginesandbox.h"
#include "widgets/scriptedmessagepresenter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>

#include <memory>

namespace {

// Points to a local of main and is null until main assigns it, so the helpers below work only
// while the tests run. It is not owned here.
IsolatedEnvironment* environment = nullptr;

// Builds a new QSettings on the settings file at each call. QSettings cannot be copied; returning
// it by value works because the object is constructed directly in the caller.
QSettings stored()
{
    return QSettings(environment->settingsFile(), QSettings::IniFormat);
}

// Creates an empty file in the test's home folder, or empties the one already there, and returns
// its path. The temporary QFile closes at the end of its statement, so no handle stays open.
QString existingFile(const QString& name)
{
    const QString path = environment->path("home") + QLatin1Char('/') + name;
    QFile(path).open(QIODevice::WriteOnly);
    return path;
}

// Dereferences the single instance, so it needs the Korvalin object from main to be alive.
Korvalin& app()
{
    return *Korvalin::instance();
}

TEST(KorvalinTest, RecentFilesMoveToTheFrontAndKeepTen)
{
    QSignalSpy pushed(&app(), &Korvalin::recentFilePushed);
    for (int i = 1; i <= 10; ++i)
        app().pushRecentFile(QStringLiteral("/scores/%1.kvx").arg(i));
    // The list must have been empty at the start: ten pushes then leave 10, 9 and so on down to 1.
    ASSERT_EQ(app().recentFiles().size(), 10);
    EXPECT_EQ(app().recentFiles().first(), QStringLiteral("/scores/10.kvx"));

    // Path 8 stands at index 2, behind 10 and 9. Pushing it again moves it instead of adding a
    // copy, and the others keep their order: 8, 10, 9, 7 down to 1.
    app().pushRecentFile(QStringLiteral("/scores/8.kvx")); // third in the list
    EXPECT_EQ(app().recentFiles().size(), 10);
    EXPECT_EQ(app().recentFiles().mid(0, 3),
              (QStringList{"/scores/8.kvx", "/scores/10.kvx", "/scores/9.kvx"}));

    // The list is full and ends in 2, 1, so the new path at the front pushes 1 out and 2 becomes
    // the last entry.
    app().pushRecentFile(QStringLiteral("/scores/11.kvx")); // an eleventh distinct path
    EXPECT_EQ(app().recentFiles().size(), 10);
    EXPECT_EQ(app().recentFiles().first(), QStringLiteral("/scores/11.kvx"));
    EXPECT_FALSE(app().recentFiles().contains(QStringLiteral("/scores/1.kvx")));
    EXPECT_TRUE(app().recentFiles().contains(QStringLiteral("/scores/2.kvx")));

    app().pushRecentFile(QStringLiteral("/SCORES/2.kvx")); // letter case counts
    EXPECT_TRUE(app().recentFiles().contains(QStringLiteral("/scores/3.kvx")));
    EXPECT_FALSE(app().recentFiles().contains(QStringLiteral("/scores/2.kvx")));
    // Each push emits the signal, even for a path already listed: 10 + 1 + 1 + 1 = 13.
    EXPECT_EQ(pushed.count(), 13);
}

TEST(KorvalinTest, RecentFilesAreSavedInOrderAndLoadedWhenTheyExist)
{
    // Saves the ten entries left by the previous test, which therefore has to run first on the
    // same application object.
    app().saveRecentFiles();
    QSettings settings = stored();
    const int count = settings.beginReadArray(QStringLiteral("Recent files"));
    ASSERT_EQ(count, 10);
    settings.setArrayIndex(0);
    EXPECT_EQ(settings.value(QStringLiteral("Filename")).toString(), app().recentFiles().first());
    // Leaves the array's key prefix. Without this, the remove below would look for "Recent files"
    // inside the array.
    settings.endArray();

    // Written by hand: one missing file among existing ones.
    const QString a = existingFile(QStringLiteral("a.kvx"));
    const QString b = existingFile(QStringLiteral("b.kvx"));
    // Drops the ten saved entries together with the array size, so nothing from them mixes with
    // the three written next.
    settings.remove(QStringLiteral("Recent files"));
    settings.beginWriteArray(QStringLiteral("Recent files"));
    const QStringList files{a, QStringLiteral("/missing.kvx"), b};
    for (int i = 0; i < files.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Filename"), files.at(i));
    }
    settings.endArray();
    // Writes the pending changes to disk before the application is asked to load them.
    settings.sync();

    // Loading appends to the list in memory rather than replacing it, so the old length marks
    // where the loaded paths begin. Of the three stored paths the missing one is skipped, which
    // leaves a and b in their order.
    const qsizetype before = app().recentFiles().size();
    ASSERT_TRUE(app().loadUserSettings());
    EXPECT_EQ(app().recentFiles().mid(before), (QStringList{a, b}));

    // A damaged size is not the number of entries to read: no more than the list keeps.
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << existingFile(QStringLiteral("%1.kvx").arg(i));
    settings.remove(QStringLiteral("Recent files"));
    settings.beginWriteArray(QStringLiteral("Recent files"));
    for (int i = 0; i < many.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Filename"), many.at(i));
    }
    settings.endArray();
    // Set after endArray, which writes the true size of 12 and would overwrite this one. The value
    // is the largest 32-bit signed integer, so a loader that trusted it would go on far past the
    // real entries.
    settings.setValue(QStringLiteral("Recent files/size"), 2147483647);
    settings.sync();
    const qsizetype loaded = app().recentFiles().size();
    ASSERT_TRUE(app().loadUserSettings());
    // All twelve files exist, so it is the limit that cuts the list here and not the check for
    // missing files.
    EXPECT_EQ(app().recentFiles().mid(loaded), many.mid(0, Korvalin::MaxRecentFiles));
}

TEST(KorvalinTest, DefaultStyleFallsBackToTheClassicStyle)
{
    const QString classic = QStringLiteral(":/styles/Classic Style.kvs");
    const QString mine = existingFile(QStringLiteral("mine.kvs"));
    // One stored value with the style the application must end up using and the value the settings
    // must hold afterwards. An invalid storedAfter means the key must still be absent: the
    // fallback is not written when nothing was stored, whereas an unusable path is replaced by the
    // classic one.
    struct Case
    {
        const char* name;
        QVariant storedStyle; // invalid: no key
        QString expected;
        QVariant storedAfter;
    };
    const Case cases[] = {
        {"no key", QVariant(), classic, QVariant()},
        {"existing file", mine, mine, mine},
        {"missing file", QStringLiteral("/gone.kvs"), classic, classic},
        // Read whole when a score opens: a device would never end, a folder cannot be read.
        {"device", QStringLiteral("/dev/zero"), classic, classic},
        {"folder", QStringLiteral("/"), classic, classic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block destroys this object before the application loads, which writes its
            // changes to the file.
            QSettings settings = stored();
            settings.remove(QStringLiteral("Default style"));
            if (c.storedStyle.isValid())
                settings.setValue(QStringLiteral("Default style"), c.storedStyle);
        }
        app().loadUserSettings();
        EXPECT_EQ(app().defaultStyle(), c.expected);
        EXPECT_EQ(stored().value(QStringLiteral("Default style")), c.storedAfter);
    }
}

TEST(KorvalinTest, LanguagesAndTranslators)
{
    const char* source = "%1 is running";
    // The three steps build on each other: French is installed and stored, an unknown language
    // must change neither, and "C" then takes the French texts away.
    EXPECT_TRUE(app().loadTranslators(QStringLiteral("fr_FR")));
    EXPECT_EQ(app().language(), QStringLiteral("fr_FR"));
    EXPECT_EQ(stored().value(QStringLiteral("lang")).toString(), QStringLiteral("fr_FR"));
    EXPECT_EQ(QObject::tr(source), QStringLiteral("%1 est en cours d'exécution"));
    EXPECT_EQ(QLocale().toString(0.5, 'f', 1), QStringLiteral("0,5")) << "numbers as in French";

    EXPECT_FALSE(app().loadTranslators(QStringLiteral("xx")));
    EXPECT_EQ(QObject::tr(source), QStringLiteral("%1 est en cours d'exécution"))
        << "a missing catalogue keeps the installed translators";
    EXPECT_EQ(stored().value(QStringLiteral("lang")).toString(), QStringLiteral("fr_FR"));

    EXPECT_TRUE(app().loadTranslators(QStringLiteral("C")));
    EXPECT_EQ(QObject::tr(source), QString::fromLatin1(source)) << "C installs no translator";
    EXPECT_EQ(QLocale().toString(0.5, 'f', 1), QStringLiteral("0.5"));
    // Switching to "C" succeeds but is not stored, so the saved language is still the French one.
    EXPECT_EQ(stored().value(QStringLiteral("lang")).toString(), QStringLiteral("fr_FR"));
}

TEST(KorvalinTest, MenuBarAboutEntriesUseTheWindowTexts)
{
    KVTranslator translator;
    // The catalogue's path comes from the environment; if the variable is unset or the file does
    // not load, the test stops here.
    ASSERT_TRUE(translator.load(qEnvironmentVariable("PLENORA_TEST_QM")));
    struct Case
    {
        const char* context;
        const char* source;
        QString expected;
    };
    // Both the context and the exact text matter. "Quit" gives "Quitter" in QMenuBar but "Quitter
    // (fenêtre)" in KorvalinWindow, while a lower-case "about" or an unknown context yields an
    // empty string.
    const Case cases[] = {
        {"QMenuBar", "About Plenora Player", QStringLiteral("À propos de Plenora Player")},
        {"QMenuBar", "Quit", QStringLiteral("Quitter")},
        {"QMenuBar", "about Plenora Player", QString()},
        {"Other", "About Plenora Player", QString()},
        {"KorvalinWindow", "Quit", QStringLiteral("Quitter (fenêtre)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translator.translate(c.context, c.source), c.expected) << c.context << c.source;
}

TEST(KorvalinTest, KeyPressesRefreshTheFeaturesExceptNavigation)
{
    QMainWindow window;
    int refreshes = 0;
    // The callback refers to a local counter, so it has to be removed before the test returns.
    app().setMainWindow(&window, [&] { ++refreshes; });
    struct Case
    {
        int key;
        int refreshes;
    };
    // The second number is the refreshes expected for a press and release together. A result of 1
    // for Space therefore also shows that just one of the two events refreshes.
    for (const Case& c : {Case{Qt::Key_Left, 0}, Case{Qt::Key_PageDown, 0}, Case{Qt::Key_Tab, 0},
                          Case{Qt::Key_Space, 1}, Case{Qt::Key_A, 1}, Case{Qt::Key_F5, 1}}) {
        refreshes = 0;
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // sendEvent delivers synchronously, so the counter is up to date as soon as it returns.
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &release);
        EXPECT_EQ(refreshes, c.refreshes) << c.key;
    }
    app().setMainWindow(nullptr);
}

TEST(KorvalinTest, WindowStateChangesAreReportedAndMaximisedGeometryStored)
{
    QMainWindow window;
    window.resize(640, 480);
    window.show();
    app().setMainWindow(&window);
    QSignalSpy minimised(&app(), &Korvalin::windowShowMinimizedTriggered);
    QSignalSpy restored(&app(), &Korvalin::windowShowNormalTriggered);
    // Without the stored window group the application counts as run for the first time; the
    // maximised geometry saved further down ends that.
    stored().remove(QStringLiteral("MainWindow"));
    EXPECT_TRUE(app().isFirstRun());

    window.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(minimised.count(), 1);
    window.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(restored.count(), 1);
    // Neither minimising nor restoring may store a geometry.
    EXPECT_FALSE(stored().contains(QStringLiteral("MainWindow/Position")));

    window.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(stored().value(QStringLiteral("MainWindow/Size")).toSize(), window.size());
    EXPECT_EQ(stored().value(QStringLiteral("MainWindow/Position")).toPoint(), window.pos());
    EXPECT_FALSE(app().isFirstRun());
    // Maximising adds to neither signal: one minimise and one restore still make 2.
    EXPECT_EQ(minimised.count() + restored.count(), 2);
    app().setMainWindow(nullptr);
}

// Once its own destructor has run the window is no longer a main window: events and questions
// reaching the application while its children go away must not treat it as one.
TEST(KorvalinTest, TheMainWindowIsNullWhileItIsDestroyed)
{
    // A child widget whose destructor notes which main window the application reports. QWidget
    // deletes its children after the QMainWindow destructor has finished, and that is the moment
    // to be observed. The pointer leads to a variable of the test, which must outlive the window.
    struct Probe : QWidget
    {
        Probe(QWidget* parent, QMainWindow** seen) : QWidget(parent), seen(seen) {}
        ~Probe() override { *seen = app().mainWindow(); }
        QMainWindow** seen;
    };
    QMainWindow* seen = nullptr;
    auto* window = new QMainWindow;
    // The window owns the probe as its parent and deletes it, so no delete is needed here.
    new Probe(window, &seen);
    app().setMainWindow(window);
    ASSERT_EQ(app().mainWindow(), window);
    // Starts from a non-null value; otherwise the check after the delete would pass even if the
    // probe had never written anything.
    seen = window;
    delete window;
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(app().mainWindow(), nullptr);
}

TEST(KorvalinTest, MalformedLibraryLinksAreRefused)
{
    // Opening a link in the library page is tested with the main window; without one a
    // well-formed link is not handed on and nothing is shown.
    ScriptedMessagePresenter& boxes = freshAppMessages();
    // Ids the library cannot have name no score: 0, or more than nine digits.
    for (const char* link : {"Plenora:Score:", "Plenora:Score:12x", "Plenora:Score:12\n",
                             "Plenora:Score:0", "Plenora:Score:1234567890"}) {
        SCOPED_TRACE(link);
        // Forgets the box of the previous link, so that exactly one is expected for each.
        boxes.clear();
        EXPECT_FALSE(app().openLink(QString::fromUtf8(link)));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("Open document from link"));
        EXPECT_EQ(boxes.shown().at(0).text, "Malformed link " + QString::fromUtf8(link));
        EXPECT_EQ(boxes.shown().at(0).icon, MessagePresenter::Icon::Critical);
    }
    // A long link is cut in the message, not echoed whole.
    boxes.clear();
    const QString longLink = QStringLiteral("Plenora:Score:") + QString(120000, QLatin1Char('9'));
    EXPECT_FALSE(app().openLink(longLink));
    ASSERT_EQ(boxes.shown().size(), 1);
    // The limit applies to the link alone, not to the words before it, and one ellipsis character
    // marks the cut.
    EXPECT_EQ(boxes.shown().at(0).text,
              "Malformed link " + longLink.left(Korvalin::MaxEchoedLinkLength) + QChar(0x2026));
    boxes.clear();
    EXPECT_FALSE(app().openLink(QStringLiteral("Plenora:Score:42")));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Only a link is kept from the command line, whatever its letter case.
    app().setLinkToOpen(QStringLiteral("plenora:SCORE:3"));
    app().setLinkToOpen(QStringLiteral("/home/me/score.kvx"));
    // The file path given second neither replaces nor clears the link.
    EXPECT_EQ(app().linkToOpen(), QStringLiteral("plenora:SCORE:3"));
}

TEST(KorvalinTest, LaterInstanceMessageReachesReceiversThenRaisesTheWindow)
{
    QMainWindow window;
    window.show();
    // Starts minimised so that raising the window makes a visible difference.
    window.setWindowState(Qt::WindowMinimized);
    app().setActivationWindow(&window, true);
    QStringList seen;
    bool minimisedWhenSeen = false;
    const auto connection =
        QObject::connect(&app(), &SingleApplication::messageReceived, [&](const QString& message) {
            seen.append(message);
            // Records the window's state at the moment of delivery. Still minimised here and no
            // longer so at the end proves that receivers run before the window is raised.
            minimisedWhenSeen = window.isMinimized();
        });
    QProcess later;
    // Gives the helper the same private home, runtime and temporary folders as this process.
    later.setProcessEnvironment(environment->environment());
    // The text travels hex-encoded on the command line, yet the receiver must see it in plain
    // form.
    later.start(
        qEnvironmentVariable("PLENORA_APP_HELPER"),
        {QStringLiteral("send"), QString::fromLatin1(QByteArray("Plenora:Score:5").toHex())});
    QElapsedTimer timer;
    timer.start();
    // Keeps processing events while the helper runs, because the message has to be received in
    // this very process. The wait ends after ten seconds at the latest.
    while (later.state() != QProcess::NotRunning && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The lambda refers to locals, so it must be disconnected before they go out of scope.
    QObject::disconnect(connection);
    app().setActivationWindow(nullptr);

    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(seen, QStringList{QStringLiteral("Plenora:Score:5")});
    EXPECT_TRUE(minimisedWhenSeen);
    EXPECT_FALSE(window.isMinimized());
}

// A message that no window will open (the taker refuses it, as a closing window does) is not
// answered, so that its sender opens it itself; it reaches no receiver and shows no window.
TEST(KorvalinTest, AMessageNotTakenIsNotAnsweredAndShowsNoWindow)
{
    QMainWindow window;
    window.show();
    // Shown once and then hidden, so a window brought up by the message would be noticed at the
    // end.
    window.hide();
    app().setActivationWindow(&window, true);
    QStringList offered;
    // Returning false refuses the message. The text is noted first, which proves that the taker
    // was asked.
    app().setMessageTaker([&](const QString& message) {
        offered << message;
        return false;
    });
    QStringList seen;
    const auto connection = QObject::connect(&app(), &SingleApplication::messageReceived,
                                             [&](const QString& message) { seen.append(message); });
    QProcess later;
    later.setProcessEnvironment(environment->environment());
    later.start(
        qEnvironmentVariable("PLENORA_APP_HELPER"),
        {QStringLiteral("send"), QString::fromLatin1(QByteArray("Plenora:Score:6").toHex())});
    QElapsedTimer timer;
    timer.start();
    while (later.state() != QProcess::NotRunning && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(connection);
    // An empty function removes the taker, which refers to a local list.
    app().setMessageTaker({});
    app().setActivationWindow(nullptr);

    // The exit code says something only if the helper ended normally instead of crashing. Here 1
    // stands for no answer, where the accepted message above gave 0.
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 1) << "the sender was not answered";
    EXPECT_EQ(offered, QStringList{QStringLiteral("Plenora:Score:6")});
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(window.isVisible());
}

TEST(KorvalinTest, LinkHandlerCommandPassesTheProgramAsOneArgument)
{
    // Two layers of escaping meet in a desktop entry: quoting inside Exec puts a backslash before
    // $, backtick, quote and backslash, and the entry's string format then doubles each backslash.
    // So $ becomes \\$ and one backslash becomes four. A percent sign is doubled because a single
    // one begins a field code such as %u, which stands for the link.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/plenora/player", R"("/opt/plenora/player" %u)"},
        {"/opt/My Player/player", R"("/opt/My Player/player" %u)"},
        {"/opt/a$b`c\"d/player", R"("/opt/a\\$b\\`c\\"d/player" %u)"},
        {"/opt/back\\slash/player", R"("/opt/back\\\\slash/player" %u)"},
        {"/opt/100%/player", R"("/opt/100%%/player" %u)"},
    };
    for (const auto& [program, exec] : cases)
        EXPECT_EQ(Korvalin::desktopExecLine(QString::fromUtf8(program)), QString::fromUtf8(exec))
            << program;
}

TEST(KorvalinTest, FileTypesAreGivenToTheProgramOnlyWhenTheUserAgrees)
{
    const QString data = environment->path("data");
    const QString package = data + QStringLiteral("/mime/packages/plenora-player.xml");
    const QString entry = data + QStringLiteral("/applications/plenora-player.desktop");
    // Reads the file anew at each call, so it shows the answer as it is after the latest step.
    const auto answer = [] { return stored().value(QStringLiteral("AskForAssociation")); };
    ScriptedMessagePresenter& boxes = freshAppMessages();

    // Nothing associated and never asked: the silent call asks; No is remembered.
    boxes.enqueue(QMessageBox::No);
    app().restoreFileAssociations(false);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("File Association"));
    EXPECT_EQ(answer(), QStringLiteral("No"));
    EXPECT_FALSE(QFile::exists(package));
    EXPECT_FALSE(QFile::exists(entry));
    app().restoreFileAssociations(false);
    EXPECT_EQ(boxes.shown().size(), 1) << "a refusal is not asked again";

    // The explicit command asks anyway; Yes declares the types and makes this program theirs.
    boxes.clear();
    boxes.enqueue(QMessageBox::Yes);
    app().restoreFileAssociations(true);
    // Registration needs both desktop tools. Where either is absent, a second box reporting the
    // failure follows the question, hence 2 instead of 1.
    const bool tools =
        !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty();
    ASSERT_EQ(boxes.shown().size(), tools ? 1 : 2);
    QFile xml(package);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString types = QString::fromUtf8(xml.readAll());
    QFile desktop(entry);
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entryText = QString::fromUtf8(desktop.readAll());
    // The line breaks on both sides make this match the whole Exec line. It uses %f, for a file,
    // in place of the %u used for links.
    EXPECT_TRUE(entryText.contains(
        "\nExec=" +
        Korvalin::desktopExecLine(QCoreApplication::applicationFilePath(), QStringLiteral("%f")) +
        "\n"));
    // For kvx the type is application/x-plenora-kvx with the pattern *.kvx, and the desktop entry
    // must list that type followed by a semicolon.
    for (const char* extension : {"kvx", "kv3", "kv4", "kv5", "kvt", "kvbank"}) {
        SCOPED_TRACE(extension);
        const QString type = QStringLiteral("application/x-plenora-") + QLatin1String(extension);
        EXPECT_TRUE(types.contains(QStringLiteral("<mime-type type=\"%1\">").arg(type)));
        EXPECT_TRUE(types.contains(QStringLiteral("<glob pattern=\"*.%1\"/>").arg(extension)));
        EXPECT_TRUE(entryText.contains(type + QLatin1Char(';')));
    }
    // Without the tools the files above are still written, but the stored answer remains the
    // earlier "No". What follows relies on the tools, so the test ends here.
    if (!tools) {
        EXPECT_EQ(boxes.shown().at(1).text, QStringLiteral("Restoring file association failed."));
        EXPECT_EQ(answer(), QStringLiteral("No"));
        return;
    }
    EXPECT_EQ(answer(), QStringLiteral("Yes"));
    // The user's MIME database knows the types now, and the user's default is this program.
    QFile database(data + QStringLiteral("/mime/globs2"));
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    EXPECT_TRUE(database.readAll().contains("application/x-plenora-kvbank:*.kvbank"));
    // The query inherits this process's environment, so it looks up the default in the private
    // folders and not in those of the real user.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("application/x-plenora-kvt")});
    ASSERT_TRUE(query.waitForFinished(10000));
    EXPECT_EQ(query.readAllStandardOutput().trimmed(), QByteArray("plenora-player.desktop"));

    // Everything associated: the silent call does nothing, even when the answer is forgotten;
    // the explicit command still asks.
    stored().remove(QStringLiteral("AskForAssociation"));
    boxes.clear();
    app().restoreFileAssociations(false);
    EXPECT_TRUE(boxes.shown().isEmpty());
    boxes.enqueue(QMessageBox::No);
    app().restoreFileAssociations(true);
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST(KorvalinTest, OnlyTheFirstErrorAlertIsShown)
{
    ScriptedMessagePresenter& boxes = freshAppMessages();
    app().alertErrorMessage(QStringLiteral("T1"), QStringLiteral("first"));
    // A different title and text do not help: the second alert leaves no box at all.
    app().alertErrorMessage(QStringLiteral("T2"), QStringLiteral("second"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).text, QStringLiteral("first"));
}

TEST(KorvalinTest, FoldersOfTheUser)
{
    const QString data = environment->path("data") + QStringLiteral("/Plenora Player");
    EXPECT_EQ(Korvalin::userDataPath(), data);
    // The folder must exist on disk, not merely be named.
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_EQ(app().logsPath(), data + QStringLiteral("/logs"));
    EXPECT_EQ(app().userStylesPath(), data + QStringLiteral("/My Styles"));
    EXPECT_EQ(app().userPresetsPath(), data + QStringLiteral("/My Presets"));
    EXPECT_EQ(app().tempPath(), privateTempRoot() + QStringLiteral("/Plenora Player"));
    // The private root must lie in this run's own temporary folder, not in the system's.
    EXPECT_TRUE(app().tempPath().startsWith(environment->path("tmp")));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Velmora Music"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Plenora Player"));
    EXPECT_EQ(app().objectName(), QStringLiteral("Korvalin"));
}

} // namespace

int main(int argc, char** argv)
{
    disableWebEngineSandboxForRoot();
    // Declared first and so destroyed last: the folders are removed after the application object
    // is gone.
    IsolatedEnvironment env;
    // Has to come before the application is constructed, so that the paths it reads from the
    // environment already lead to the private folders.
    env.apply();
    environment = &env;
    // The program starts in the system's language; the tests switch languages themselves.
    qputenv("LANG", "C");
    // LC_ALL overrides LANG and the other locale variables, so setting LANG alone would not be
    // enough.
    qputenv("LC_ALL", "C");
    // Passed to the application by name and declared before it, so it is still alive while the
    // application is being destroyed.
    ScriptedMessagePresenter messages;
    Korvalin korvalin(argc, argv, messages);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
