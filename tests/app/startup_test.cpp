// The whole start-up sequence, run in the helper process with a fresh home and XDG folders: the
// timed steps, the property register, the user folders, the core library's logs and the library
// links given on the command line or by a later instance.
#include "isolatedenvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

const QString Helper = qEnvironmentVariable("PLENORA_APP_HELPER");

struct StartRun
{
    int exitCode = -1000;
    QStringList out;
    QString err;
};

// The debugging lines that a run writes only when asked to (the timed steps among them).
const QString TraceRule = QStringLiteral("plenora.trace.debug=true");

// The private copies of the settings a run made: in its runtime folder, or its temporary folder.
QStringList settingsCopies(const IsolatedEnvironment& env)
{
    QStringList found;
    for (const QString& place :
         {env.path("run") + QStringLiteral("/plenora-player"), env.path("tmp"),
          env.path("tmp") + QStringLiteral("/plenora-player-") + QString::number(::geteuid())})
        found += QDir(place).entryList({QStringLiteral("plenora-settings-*")},
                                       QDir::AllEntries | QDir::Hidden);
    return found;
}

QProcessEnvironment quietEnvironment(const IsolatedEnvironment& env, bool traced = true)
{
    // No jingle and no splash: a test makes no sound and shows nothing.
    QSettings stored(env.settingsFile(), QSettings::IniFormat);
    stored.setValue(QStringLiteral("Dialogs/Preferences/JingleActivated"), false);
    stored.setValue(QStringLiteral("Dialogs/Preferences/SplashVisibility"), false);
    QProcessEnvironment vars = env.environment();
    vars.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (traced)
        vars.insert(QStringLiteral("QT_LOGGING_RULES"), TraceRule);
    return vars;
}

// With `waitForLinks`, the helper runs until that many library links have been handed on.
void startHelper(QProcess& process, const IsolatedEnvironment& env, const QStringList& link,
                 int waitForLinks = 0, bool traced = true)
{
    QProcessEnvironment vars = quietEnvironment(env, traced);
    if (waitForLinks > 0)
        vars.insert(QStringLiteral("PLENORA_TEST_WAIT_FOR_LINK"), QString::number(waitForLinks));
    process.setProcessEnvironment(vars);
    process.start(Helper, QStringList{QStringLiteral("start")} + link);
}

StartRun finish(QProcess& process)
{
    StartRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput())
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

StartRun runStart(const IsolatedEnvironment& env, const QStringList& link = {}, bool traced = true)
{
    QProcess process;
    startHelper(process, env, link, 0, traced);
    return finish(process);
}

// The one file below `root` called `name`; empty when there is none or more than one.
QString findFile(const QString& root, const QString& name)
{
    QStringList found;
    QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found.size() == 1 ? found.first() : QString();
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The register's stored line of `key`: type, key and value separated by tabs.
QString registerLine(const QString& registerText, const QString& key)
{
    for (const QString& line : registerText.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 3 && fields.at(1) == key)
            return line;
    }
    return {};
}

TEST(StartupTest, RunsTheTimedStepsInOrderAndWritesTheRegisterDefaults)
{
    IsolatedEnvironment env;
    StartRun run = runStart(env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("started")));

    // The ten traced steps, in this order, each once.
    const QStringList steps = {"Initializing Register",      "Initializing File System",
                               "Initializing WYN Core",      "Initializing Audio Layer",
                               "Initializing Console",       "Initializing KV6 Core",
                               "Initializing Fonts",         "Initializing Styles",
                               "Initializing User Settings", "Initializing User Interface"};
    static const QRegularExpression trace(
        QStringLiteral("^(?:plenora\\.trace: )?Korvalin: Time for \"([^\"]+)\": (\\d+)ms\\.$"),
        QRegularExpression::MultilineOption);
    QStringList traced;
    for (auto it = trace.globalMatch(run.err); it.hasNext();)
        traced << it.next().captured(1);
    EXPECT_EQ(traced, steps) << run.err.toStdString();

    // The register: every default is there, with its type.
    const QString registerFile = findFile(env.path("data"), QStringLiteral("properties.txt"));
    ASSERT_FALSE(registerFile.isEmpty());
    const QString userFolder = QFileInfo(registerFile).absolutePath();
    QString stored = readText(registerFile);
    const QStringList defaults = {
        "string\t/audio/drivers/default\tDriverDirectSound.dll",
        "bool\t/ui/dialogs/opengl\ttrue",
        "bool\t/ui/dialogs/widget/keyboard/show\ttrue",
        "string\t/ui/dialogs/widget/keyboard/position\tright",
        "string\t/filesystem/data/configuration\t././Data",
        "string\t/filesystem/data/soundbanks\t././Data/Soundbanks",
        "string\t/filesystem/data/templates\t././Data/Templates",
        "string\t/filesystem/data/myTemplates\t" + userFolder + "/My Templates",
        "string\t/filesystem/data/fonts\t././Data/Fonts",
        "string\t/filesystem/dsp/bin\t././DSPs/Binaries",
        "int\t/ui/widgets/tabbar/max_opened_files\t10",
        "bool\t/ui/widgets/globalview/default_colors_enabled\ttrue",
    };
    for (const QString& line : defaults)
        EXPECT_EQ(registerLine(stored, line.section(QLatin1Char('\t'), 1, 1)), line);
    for (const char* folder : {"My Templates", "My Styles", "My Presets"})
        EXPECT_TRUE(QFileInfo(userFolder + QLatin1Char('/') + QLatin1String(folder)).isDir())
            << folder;

    // The command-stack log: the working folder first, then the 24 features in registry order.
    const QString commandLog = userFolder + QStringLiteral("/logs/commandstack.log");
    QStringList logLines = readText(commandLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(logLines.size(), 25) << logLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logLines.at(0),
              QStringLiteral("[WORKING DIR %1]").arg(QFileInfo(Helper).absolutePath()));
    EXPECT_EQ(logLines.at(1), QStringLiteral("[INSERTING FEATURE AntiStripFeature]"));
    for (int i = 1; i < logLines.size(); ++i)
        EXPECT_TRUE(logLines.at(i).startsWith(QStringLiteral("[INSERTING FEATURE "))) << i;
    const QString coreLog = readText(userFolder + QStringLiteral("/logs/core.log"));
    EXPECT_TRUE(coreLog.trimmed().endsWith(QStringLiteral("=== QUIT ==="))) << "a clean exit";

    // A user's value of a default key stays; the keys written at every start are set back, and
    // the user folders come back when deleted.
    stored.replace(registerLine(stored, "/ui/widgets/tabbar/max_opened_files"),
                   QStringLiteral("int\t/ui/widgets/tabbar/max_opened_files\t3"));
    stored.replace(registerLine(stored, "/filesystem/data/soundbanks"),
                   QStringLiteral("string\t/filesystem/data/soundbanks\t/elsewhere/banks"));
    stored.replace(registerLine(stored, "/filesystem/data/myTemplates"),
                   QStringLiteral("string\t/filesystem/data/myTemplates\t/moved"));
    writeText(registerFile, stored);
    QDir(userFolder + QStringLiteral("/My Styles")).removeRecursively();

    run = runStart(env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    stored = readText(registerFile);
    EXPECT_EQ(registerLine(stored, "/ui/widgets/tabbar/max_opened_files"),
              QStringLiteral("int\t/ui/widgets/tabbar/max_opened_files\t10"));
    EXPECT_EQ(registerLine(stored, "/filesystem/data/soundbanks"),
              QStringLiteral("string\t/filesystem/data/soundbanks\t/elsewhere/banks"));
    EXPECT_EQ(registerLine(stored, "/filesystem/data/myTemplates"),
              "string\t/filesystem/data/myTemplates\t" + userFolder + "/My Templates");
    EXPECT_TRUE(QFileInfo(userFolder + QStringLiteral("/My Styles")).isDir());
    logLines = readText(commandLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(logLines.size(), 50) << "the second run appends its own lines";
}

// Without the trace rule a start writes its timings and traces nowhere: the standard error is
// for warnings and errors.
TEST(StartupTest, ANormalStartWritesNoDebuggingLines)
{
    IsolatedEnvironment env;
    const StartRun run = runStart(env, {}, false);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("started")));
    static const QRegularExpression debugging(
        QStringLiteral("Time for|^current: |^app dir path|PreferencesFeature::setEnabled|"
                       "UpdateAll|^\\d+ ms$|^loading "),
        QRegularExpression::MultilineOption);
    const QString output = run.err + QLatin1Char('\n') + run.out.join(QLatin1Char('\n'));
    const QRegularExpressionMatch found = debugging.match(output);
    EXPECT_FALSE(found.hasMatch()) << found.captured().toStdString() << "\n"
                                   << output.toStdString();
}

TEST(StartupTest, LogsTheInstalledPackagesOfTheProgramFolder)
{
    // The program folder is the helper's: a second name of the helper, in a folder of its own
    // beside it (a hard link on the same file system, else a copy), gets an "updater" folder.
    QTemporaryDir programFolder(QFileInfo(Helper).absolutePath() + QStringLiteral("/pkg-XXXXXX"));
    ASSERT_TRUE(programFolder.isValid());
    const QString program = programFolder.filePath(QStringLiteral("app_test_helper"));
    if (::link(QFile::encodeName(Helper).constData(), QFile::encodeName(program).constData()) !=
        0) {
        ASSERT_TRUE(QFile::copy(Helper, program));
    }
    const QString updater = programFolder.filePath(QStringLiteral("updater"));
    ASSERT_TRUE(QDir().mkpath(updater));
    const auto package = [&](const QString& file, const QString& children) {
        writeText(updater + QLatin1Char('/') + file,
                  QStringLiteral("<?xml version=\"1.0\"?>\n<Package>%1</Package>\n").arg(children));
    };
    package(QStringLiteral("sounds.kvpack"),
            QStringLiteral("<Id>sounds</Id><Footprint>0aff</Footprint><Version>2.1</Version>"
                           "<Name>Sounds</Name><Revision>7</Revision>"));
    package(QStringLiteral("fonts.kvpack"), QStringLiteral("<Id>fonts</Id><Footprint/>"
                                                           "<Version>1</Version><Name>F</Name>"));
    package(QStringLiteral("other.kvpack"),
            QStringLiteral("<Id>renamed</Id><Footprint>01</Footprint>"
                           "<Version>1</Version><Name>R</Name>"));

    IsolatedEnvironment env;
    QProcess process;
    process.setProcessEnvironment(quietEnvironment(env));
    process.start(program, {QStringLiteral("start")});
    const StartRun run = finish(process);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString commandLog = findFile(env.path("data"), QStringLiteral("commandstack.log"));
    const QStringList lines = readText(commandLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 27) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("[WORKING DIR %1]").arg(programFolder.path()));
    // One line per package, in the table's own order; a file named after another id is not one.
    QStringList packages = lines.mid(1, 2);
    packages.sort();
    EXPECT_EQ(
        packages,
        (QStringList{"[INSTALLED PACKAGE \"fonts\" id=fonts ver=1 rev=0 footprint=]",
                     "[INSTALLED PACKAGE \"sounds\" id=sounds ver=2.1 rev=7 footprint=0AFF]"}));
    EXPECT_EQ(lines.at(3), QStringLiteral("[INSERTING FEATURE AntiStripFeature]"));
}

TEST(StartupTest, OffersAKnownUpdateOnlyWhenAnUpdaterIsConfigured)
{
    struct Case
    {
        const char* name;
        bool firstRun;
        bool configured;
        QByteArray answers;
        bool offered;
        bool launched;
        // What the last check stored: a damaged value is no update found.
        QVariant found = true;
    };
    const Case cases[] = {
        {"first run", true, true, "yes,yes", false, false},
        {"no updater configured", false, false, "yes,yes", false, false},
        {"offer refused", false, true, "abort", true, false},
        {"offer accepted", false, true, "yes,yes", true, true},
        {"found: weekly", false, true, "yes,yes", false, false, QStringLiteral("weekly")},
        {"found: -2", false, true, "yes,yes", false, false, -2},
        {"found: a long text", false, true, "yes,yes", false, false,
         QString(5000, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        const QString marker = env.path("data") + QStringLiteral("/updater-ran");
        {
            QSettings stored(env.settingsFile(), QSettings::IniFormat);
            stored.setValue(QStringLiteral("updater/updatesFound"), c.found);
            stored.setValue(QStringLiteral("updater/checkfreq"), 0);
            if (!c.firstRun)
                stored.setValue(QStringLiteral("MainWindow/Position"), QPoint(10, 10));
            if (c.configured) {
                // The program folder arrives as the last argument ($0 of the script).
                stored.setValue(QStringLiteral("updater/command"), QStringLiteral("/bin/sh"));
                stored.setValue(QStringLiteral("updater/arguments"),
                                QStringList{QStringLiteral("-c"),
                                            QStringLiteral("echo \"$0\" > '%1'").arg(marker)});
            }
        }
        QProcessEnvironment vars = quietEnvironment(env);
        vars.insert(QStringLiteral("PLENORA_TEST_ANSWERS"), QString::fromLatin1(c.answers));
        QProcess process;
        process.setProcessEnvironment(vars);
        process.start(Helper, {QStringLiteral("start")});
        const StartRun run = finish(process);

        const bool offered = run.out.contains(QStringLiteral(
            "box:Updates availables ...|There's updates availables for Plenora Player. Would you "
            "like to update your software ?"));
        EXPECT_EQ(offered, c.offered) << run.out.join(QLatin1Char('\n')).toStdString();
        // An accepted offer ends the start, whatever the launch did.
        EXPECT_EQ(run.out.contains(QStringLiteral("failed")), c.offered && c.launched);
        EXPECT_EQ(run.exitCode, c.offered && c.launched ? 255 : 0) << run.err.toStdString();
        if (c.launched) {
            // The updater is started detached: wait for it, long enough for a busy machine.
            for (int i = 0; i < 600 && readText(marker).isEmpty(); ++i)
                QThread::msleep(50);
            EXPECT_EQ(readText(marker).trimmed(), QFileInfo(Helper).absolutePath().replace(
                                                      QLatin1Char('/'), QDir::separator()));
        } else {
            EXPECT_FALSE(QFile::exists(marker));
        }
    }
}

TEST(StartupTest, APreviousCrashDoesNotStopTheStart)
{
    IsolatedEnvironment env;
    ASSERT_EQ(runStart(env).exitCode, 0);
    const QString coreLog = findFile(env.path("data"), QStringLiteral("core.log"));
    ASSERT_FALSE(coreLog.isEmpty());
    // A run that ended without closing its log.
    QString text = readText(coreLog);
    text.truncate(text.lastIndexOf(QStringLiteral("=== QUIT ===")));
    writeText(coreLog, text);

    const StartRun run = runStart(env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("started")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Time for \"Initializing User Interface\"")));
    EXPECT_TRUE(readText(coreLog).contains(QStringLiteral("PREVIOUS RUN DID NOT QUIT CLEANLY")));
}

// The main window closed while the start still runs events, by its close button (as a window
// manager asks) or by File > Quit: the program ends by itself with status 0, its core log closed
// as at a normal end, and lets the next start have the single instance.
TEST(StartupTest, TheWindowClosedDuringTheStartEndsTheProgram)
{
    for (const char* how : {"close", "quit"}) {
        SCOPED_TRACE(how);
        IsolatedEnvironment env;
        QProcessEnvironment vars = quietEnvironment(env, false);
        vars.insert(QStringLiteral("PLENORA_TEST_CLOSE_ON_SHOW"), QString::fromLatin1(how));
        QProcess process;
        process.setProcessEnvironment(vars);
        process.start(Helper, {QStringLiteral("start")});
        // A program left running with its window closed never ends by itself.
        const bool ended = process.waitForFinished(30000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_TRUE(ended) << "still running 30 s after its window was closed";
        if (!ended)
            continue;
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const QStringList out = QString::fromUtf8(process.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(out, (QStringList{QStringLiteral("closing"), QStringLiteral("started")}));
        const QString coreLog = findFile(env.path("data"), QStringLiteral("core.log"));
        EXPECT_TRUE(readText(coreLog).trimmed().endsWith(QStringLiteral("=== QUIT ===")));

        const StartRun next = runStart(env);
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_TRUE(next.out.contains(QStringLiteral("started"))) << "the next start runs itself";
    }
}

TEST(StartupTest, OpensALibraryLinkFromTheCommandLine)
{
    struct Case
    {
        const char* link;
        const char* expected; // helper output line; null: nothing is opened or reported
    };
    // The link's own forms are tested with the application object; here the kept link goes
    // through the start-up sequence.
    const Case cases[] = {
        {"PLENORA:SCORE:42", "opened:42"},
        {"Plenora:Score:12x", "box:Open document from link|Malformed link Plenora:Score:12x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        IsolatedEnvironment env;
        const StartRun run = runStart(env, {QString::fromUtf8(c.link)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList reported;
        for (const QString& line : run.out) {
            if (line.startsWith(QStringLiteral("opened:")) ||
                line.startsWith(QStringLiteral("box:")))
                reported << line;
        }
        EXPECT_EQ(reported,
                  c.expected ? QStringList{QString::fromUtf8(c.expected)} : QStringList{});
    }
}

// The lines of a run that tell what its asks to open gave: tabs and boxes.
QStringList tabsAndBoxes(const StartRun& run)
{
    QStringList told;
    for (const QString& line : run.out) {
        if (line.startsWith(QStringLiteral("tab:")) || line.startsWith(QStringLiteral("box:")))
            told << line;
    }
    return told;
}

// A relative name with a colon is a file when one is there, whether the player is started with
// it or a later start hands it over from the file's folder; a name that is neither a file nor a
// library link gets the open command's reason, an address of another scheme too.
TEST(StartupTest, ARelativeNameWithAColonIsAFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeText(folder.filePath(QStringLiteral("Live:Take1.musicxml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise "
                             "version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>"
                             "Guitar</part-name></score-part></part-list><part id=\"P1\">"
                             "<measure number=\"1\"><attributes><divisions>1</divisions>"
                             "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>"
                             "<note><pitch><step>E</step><octave>4</octave></pitch><duration>4"
                             "</duration><type>whole</type></note></measure></part>"
                             "</score-partwise>\n"));
    const QString notFound = QStringLiteral("box:Open document|The file %1 cannot be found.");
    const struct
    {
        const char* argument;
        QString told;
    } cases[] = {
        {"Live:Take1.musicxml", QStringLiteral("tab:Live:Take1.musicxml")},
        {"Live:Take2.musicxml",
         notFound.arg(folder.filePath(QStringLiteral("Live:Take2.musicxml")))},
        {"http://example.org/", notFound.arg(folder.filePath(QStringLiteral("http:/example.org")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const QString argument = QString::fromUtf8(c.argument);
        {
            SCOPED_TRACE("started with it");
            IsolatedEnvironment env;
            QProcess alone;
            QProcessEnvironment vars = quietEnvironment(env);
            vars.insert(QStringLiteral("PLENORA_TEST_WAIT_FOR_OPENS"), QStringLiteral("1"));
            alone.setProcessEnvironment(vars);
            alone.setWorkingDirectory(folder.path());
            alone.start(Helper, {QStringLiteral("start"), argument});
            const StartRun run = finish(alone);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(tabsAndBoxes(run), QStringList{c.told});
        }
        {
            SCOPED_TRACE("handed over");
            IsolatedEnvironment env;
            QProcess first;
            QProcessEnvironment vars = quietEnvironment(env);
            vars.insert(QStringLiteral("PLENORA_TEST_WAIT_FOR_OPENS"), QStringLiteral("1"));
            first.setProcessEnvironment(vars);
            first.start(Helper, {QStringLiteral("start")});
            QByteArray out;
            while (!out.contains("started\n") && first.waitForReadyRead(60000))
                out += first.readAllStandardOutput();
            ASSERT_TRUE(out.contains("started\n")) << first.readAllStandardError().toStdString();
            QProcess later;
            later.setProcessEnvironment(quietEnvironment(env));
            later.setWorkingDirectory(folder.path());
            later.start(Helper, {QStringLiteral("start"), argument});
            const StartRun handing = finish(later);
            EXPECT_EQ(handing.exitCode, 0) << handing.err.toStdString();
            EXPECT_FALSE(handing.out.contains(QStringLiteral("started"))) << "it only hands on";
            StartRun run = finish(first);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            run.out = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) + run.out;
            EXPECT_EQ(tabsAndBoxes(run), QStringList{c.told});
        }
    }
}

TEST(StartupTest, ALaterInstanceHandsItsLinkToTheRunningOne)
{
    IsolatedEnvironment env;
    QProcess first;
    startHelper(first, env, {}, 1);
    ASSERT_TRUE(first.waitForStarted());
    QByteArray out;
    while (!out.contains("started\n") && first.waitForReadyRead(60000))
        out += first.readAllStandardOutput();
    ASSERT_TRUE(out.contains("started\n")) << first.readAllStandardError().toStdString();

    const StartRun second = runStart(env, {QStringLiteral("Plenora:Score:99")});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_FALSE(second.out.contains(QStringLiteral("started"))) << "the second one only hands on";

    const StartRun run = finish(first);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE((QString::fromUtf8(out).split(QLatin1Char('\n')) + run.out)
                    .contains(QStringLiteral("opened:99")));
}

// Later instances started together with the first one (as a file manager starts one per file)
// hand their links over while its window is still being made: each waits for its answer, and
// every link is opened after the first one's own.
TEST(StartupTest, LinksHandedOverWhileTheWindowStartsAreAllOpened)
{
    IsolatedEnvironment env;
    QProcess first;
    startHelper(first, env, {QStringLiteral("Plenora:Score:1")}, 3);
    ASSERT_TRUE(first.waitForStarted());
    const QString socket = env.path("run") + QStringLiteral("/plenora-player/instance");
    for (int i = 0; i < 2000 && !QFile::exists(socket); ++i)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(socket));

    std::vector<std::unique_ptr<QProcess>> later;
    for (const char* link : {"Plenora:Score:2", "Plenora:Score:3"}) {
        later.push_back(std::make_unique<QProcess>());
        later.back()->setProcessEnvironment(env.environment());
        // Told that their links are held, they wait for the start however slow it is.
        later.back()->start(
            Helper, {QStringLiteral("send"), QString::fromLatin1(QByteArray(link).toHex())});
    }
    for (auto& process : later) {
        ASSERT_TRUE(process->waitForFinished(70000));
        EXPECT_EQ(process->exitCode(), 0) << "the running instance took the link";
    }
    const StartRun run = finish(first);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList opened;
    for (const QString& line : run.out) {
        if (line.startsWith(QStringLiteral("opened:")))
            opened << line;
    }
    ASSERT_EQ(opened.size(), 3) << run.out.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(opened.at(0), QStringLiteral("opened:1")) << "the command line's own link first";
    EXPECT_TRUE(opened.contains(QStringLiteral("opened:2")));
    EXPECT_TRUE(opened.contains(QStringLiteral("opened:3")));
}

// Another writer's lock on the settings, or one that a crash left a moment ago, does not hold up
// the window: the start writes its settings once the lock is free, and nothing written is lost,
// also when the player ends before that. The locks the start cannot remove are kept fresh until
// the window shows, so a start that waits for them never shows it; a running process's lock is
// kept until that process ends.
TEST(StartupTest, TheWindowShowsWhileTheSettingsAreLocked)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        int ageMs;
        bool held;               // refreshed until the window shows
        bool writerEnds = false; // its process ends once the window shows
    };
    QProcess sleeper;
    sleeper.start(Helper, {QStringLiteral("sleep"), QStringLiteral("120000")});
    ASSERT_TRUE(sleeper.waitForStarted());
    QProcess ended;
    ended.start(Helper, {QStringLiteral("sleep"), QStringLiteral("0")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QByteArray helperName = QFile::encodeName(QFileInfo(Helper).fileName());
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const auto named = [&](qint64 pid, const QByteArray& on) {
        return QByteArray::number(pid) + '\n' + helperName + '\n' + on + '\n';
    };
    const Case cases[] = {
        {"empty, just made", {}, 0, true},
        {"empty, 4.9 s old", {}, 4900, false},
        {"another host's, fresh", named(4242, "far-away-host"), 0, true},
        {"a process here that ended", named(endedPid, host), 0, false},
        {"a process here that runs", named(sleeper.processId(), host), 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        QProcessEnvironment vars = quietEnvironment(env, false);
        {
            QSettings stored(env.settingsFile(), QSettings::IniFormat);
            stored.setValue(QStringLiteral("Kept"), QStringLiteral("as it was"));
        }
        const QString lock = env.settingsFile() + QStringLiteral(".lock");
        const auto touch = [&lock](int ageMs) {
            QFile file(lock);
            return file.open(QIODevice::ReadWrite) &&
                   file.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs),
                                    QFileDevice::FileModificationTime);
        };
        {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        ASSERT_TRUE(touch(c.ageMs));

        QProcess process;
        process.setProcessEnvironment(vars);
        QElapsedTimer clock;
        clock.start();
        process.start(Helper, {QStringLiteral("start")});
        // Generous for a loaded machine; a start that waits for a held lock never gets there.
        constexpr qint64 WindowBoundMs = 15000;
        QByteArray out;
        while (!out.contains("started\n") && !clock.hasExpired(WindowBoundMs) &&
               process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            if (c.held)
                touch(0);
        }
        const qint64 windowMs = clock.elapsed();
        EXPECT_TRUE(out.contains("started\n")) << "after " << windowMs << " ms";
        EXPECT_LT(windowMs, WindowBoundMs);
        std::printf("[ lock: %s ] window after %lld ms\n", c.name, qlonglong(windowMs));
        // Released now: it is removed once it is old, or once its process has ended.
        if (c.writerEnds) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
        StartRun run = finish(process);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QSettings stored(env.settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value(QStringLiteral("Kept")).toString(), QStringLiteral("as it was"));
        EXPECT_EQ(stored.value(QStringLiteral("WYN/MultiThreading")).toString(),
                  QStringLiteral("true"))
            << "written as the window was made";
        EXPECT_EQ(stored.value(QStringLiteral("Default style")).toString(),
                  QStringLiteral(":/styles/Classic Style.kvs"))
            << "written at the end";
        EXPECT_EQ(stored.value(QStringLiteral("Dialogs/Preferences/JingleActivated")).toString(),
                  QStringLiteral("false"));
        EXPECT_FALSE(QFileInfo::exists(lock));
        EXPECT_EQ(settingsCopies(env), QStringList()) << "the copy is gone";
    }
    sleeper.kill();
    sleeper.waitForFinished();
}

// A run killed while its settings are on the private copy (another writer's lock stood) leaves
// the copy in the temporary folder: the next start removes it.
TEST(StartupTest, AStartRemovesTheSettingsCopyOfARunThatWasKilled)
{
    IsolatedEnvironment env;
    // Kept running until a link is handed on, which none is.
    QProcessEnvironment vars = quietEnvironment(env, false);
    vars.insert(QStringLiteral("PLENORA_TEST_WAIT_FOR_LINK"), QStringLiteral("1"));
    QProcess writer;
    writer.start(Helper, {QStringLiteral("sleep"), QStringLiteral("120000")});
    ASSERT_TRUE(writer.waitForStarted());
    const QString lock = env.settingsFile() + QStringLiteral(".lock");
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(lock).path()));
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(writer.processId()) + '\n' +
                   QFile::encodeName(QFileInfo(Helper).fileName()) + '\n' +
                   QSysInfo::machineHostName().toUtf8() + '\n');
    }
    const auto copies = [&env] { return settingsCopies(env); };

    QProcess killed;
    killed.setProcessEnvironment(vars);
    killed.start(Helper, {QStringLiteral("start")});
    QByteArray out;
    while (!out.contains("started\n") && killed.waitForReadyRead(60000))
        out += killed.readAllStandardOutput();
    ASSERT_TRUE(out.contains("started\n")) << killed.readAllStandardError().toStdString();
    EXPECT_EQ(copies().size(), 1) << "the settings are on a copy";
    killed.kill();
    killed.waitForFinished();
    writer.kill();
    writer.waitForFinished();
    ASSERT_EQ(copies().size(), 1) << "a crash leaves it";
    QFile::remove(lock);

    const StartRun run = runStart(env, {}, false);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(copies(), QStringList());
}

} // namespace
