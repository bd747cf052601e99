// The update check: when it is due, what it sends, how its answer is compared with the installed
// packages (the check state and the remembered "updater/updatesFound"), and the updater launch.
#include "libraryserver.h"
#include "online/launchupdaterfeature.h"
#include "online/libraryendpoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tests store a value under this key before a check and read it back through updatesFound(), so a
// change of the stored name must be made here as well.
const QString updatesFoundKey = QStringLiteral("updater/updatesFound");

// Wraps the given text as it stands, without escaping, so callers can pass raw nested elements or
// comments. An empty argument still gives a well-formed document, which the "no packages" case
// needs.
QByteArray answerXml(const QByteArray& packages)
{
    return "<?xml version=\"1.0\"?>\n<Updates><Packages>" + packages + "</Packages></Updates>";
}

// Builds one package entry of the answer. `extra` lands inside the package element, after the
// revision, which is where the dependency cases need their <Depends> block. package("extra", "ff")
// is 114 bytes long.
QByteArray package(const QByteArray& id, const QByteArray& footprint,
                   const QByteArray& extra = QByteArray())
{
    return "<Package><Id>" + id + "</Id><Footprint>" + footprint +
           "</Footprint><Name>n</Name><Version>1</Version><Revision>2</Revision>" + extra +
           "</Package>";
}

// The revision is the lowest one that satisfies the dependency: with "core" installed at 5, a
// demand for 5 is met and a demand for 6 is not.
QByteArray dependsOn(const QByteArray& id, const QByteArray& revision)
{
    return "<Depends><Pack id=\"" + id + "\" rev=\"" + revision + "\"/></Depends>";
}

// One row for the two tests that feed answers into finishCheck(). The test of failed checks
// expects CheckFailed in all its rows, so it leaves `state` at 0 and does not read it.
struct AnswerCase
{
    const char* label;
    QByteArray answer;
    // Handed to finishCheck() beside the answer. When it is true the check fails even if the
    // answer is a good one.
    bool networkError;
    int state;
};

// Passes answers straight to finishCheck(), so no server and no event loop take part. The outcome
// depends on the answer, the one installed package and the error flag.
class UpdateAnswerTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture object exists. The frequency must be stored by then,
    // because m_feature is a member and its constructor already reads the settings.
    static void SetUpTestSuite()
    {
        // The organization and application names decide which settings a default-constructed
        // QSettings opens, so they come before the first QSettings() below.
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora Music"));
        QCoreApplication::setApplicationName(QStringLiteral("Plenora Player"));
        // No automatic check for the feature of these tests.
        QSettings().setValue(QStringLiteral("updater/checkfreq"), 0);
    }

    // m_feature was constructed over a still empty folder by the time this runs, so the package
    // file is written first and then scanned explicitly.
    void SetUp() override
    {
        // "core" is installed at revision 5 with the footprint 0a1b.
        QFile file(m_dir.filePath(QStringLiteral("core.kvpack")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The footprint is written in upper case on purpose. The cases below show that the
        // installed one is compared in lower case, while the one in the answer is taken as it is
        // spelled.
        file.write("<Package><Id>core</Id><Footprint>0A1B</Footprint><Version>1</Version>"
                   "<Name>Core</Name><Revision>5</Revision></Package>");
        // Writes are buffered in the QFile. Without the close, the scan could open a file that is
        // still empty.
        file.close();
        m_feature.installedPackages().scan(QDir(m_dir.path()));
        // Stops the test here if the scan found nothing, as cases such as "package not installed
        // counts" would pass without any installed package.
        ASSERT_TRUE(m_feature.installedPackages().records().contains(QStringLiteral("core")));
    }

    // Must stay declared before m_feature, whose initializer calls m_dir.path(). Members are built
    // in declaration order and destroyed in reverse, so the folder also outlives the feature.
    QTemporaryDir m_dir;
    LaunchUpdaterFeature m_feature{FeatureServices{}, QDir(m_dir.path())};
};

// Runs well-formed answers through finishCheck() and checks both results it leaves behind: the
// state in the object and the flag in the settings.
TEST_F(UpdateAnswerTest, StateAndRememberedResultFollowTheAnswer)
{
    // A package counts when its footprint differs from the installed one and its dependencies are
    // met. "extra" needing core 6 is held back, as 5 is installed; needing core 5 it counts.
    // Needing "other" at revision 0 also holds it back, so a missing package is not taken as
    // revision 0. A package as the document element is ignored but does not make the check fail.
    const AnswerCase cases[] = {
        {"same footprint in lower case is installed", answerXml(package("core", "0a1b")), false,
         LaunchUpdaterFeature::UpToDate},
        {"same footprint in upper case counts", answerXml(package("core", "0A1B")), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"other footprint counts", answerXml(package("core", "0a1c")), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"package not installed counts", answerXml(package("extra", "ff")), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"dependency above the installed revision",
         answerXml(package("extra", "ff", dependsOn("core", "6"))), false,
         LaunchUpdaterFeature::UpToDate},
        {"dependency at the installed revision",
         answerXml(package("extra", "ff", dependsOn("core", "5"))), false,
         LaunchUpdaterFeature::UpdatesAvailable},
        {"dependency not installed", answerXml(package("extra", "ff", dependsOn("other", "0"))),
         false, LaunchUpdaterFeature::UpToDate},
        {"one installed, one new", answerXml(package("core", "0a1b") + package("extra", "ff")),
         false, LaunchUpdaterFeature::UpdatesAvailable},
        {"no packages", answerXml(""), false, LaunchUpdaterFeature::UpToDate},
        {"the document element is not a package", package("extra", "ff"), false,
         LaunchUpdaterFeature::UpToDate},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The opposite of the expected result first, so that the write is seen.
        QSettings().setValue(updatesFoundKey, c.state != LaunchUpdaterFeature::UpdatesAvailable);
        m_feature.finishCheck(c.answer, c.networkError);
        // The enumerators convert to int, which is why the table can hold the expected state as a
        // plain int.
        EXPECT_EQ(m_feature.checkState(), c.state);
        // The flag is true for UpdatesAvailable and false for UpToDate, so a successful check
        // without findings also clears an older true.
        EXPECT_EQ(LaunchUpdaterFeature::updatesFound(),
                  c.state == LaunchUpdaterFeature::UpdatesAvailable);
    }
}

// Calls the counting function directly, because finishCheck() shows only that a check failed. The
// result -1 marks a refused answer and stays apart from 0, which means nothing to install.
TEST_F(UpdateAnswerTest, RefusedAnswerSaysWhy)
{
    // The first answer opens 50,000 elements and closes none, so it is reported as not
    // well-formed. The second closes them all, which leaves the depth as the only complaint. The
    // third is one byte over the cap; it is blank and so no XML either, yet the size is the reason
    // given.
    const struct
    {
        QByteArray answer;
        const char* reason;
    } cases[] = {
        {QByteArray("<a>").repeated(50000), "not well-formed"},
        {QByteArray("<a>").repeated(50000) + QByteArray("</a>").repeated(50000), "nested deeper"},
        {QByteArray(LaunchUpdaterFeature::MaxAnswerSize + 1, ' '), "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Declared inside the loop so that a text left by the case before cannot satisfy the check
        // of this one.
        QString why;
        EXPECT_EQ(LaunchUpdaterFeature::countPackagesToInstall(c.answer,
                                                               m_feature.installedPackages(), &why),
                  -1);
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << qPrintable(why);
    }
}

// A check that gives no usable answer must say nothing about updates: the state becomes
// CheckFailed and the remembered flag stays as the last good check left it.
TEST_F(UpdateAnswerTest, FailedCheckKeepsTheRememberedResult)
{
    // Several rows hold the package "extra", which is not installed, so ignoring the error would
    // show up as a found update. In the last row the comment "<!---->" is 7 bytes and well-formed,
    // and MaxAnswerSize / 7 + 1 copies exceed the cap by themselves: for a cap of 100 that would
    // be 15 copies, 105 bytes. Size is then the only ground for refusal.
    const AnswerCase cases[] = {
        {"malformed XML", "<Updates><Package><Id>extra</Id></Updates>", false, 0},
        {"empty answer", "", false, 0},
        {"not XML", "Internal Server Error", false, 0},
        {"network error with a good answer", answerXml(package("extra", "ff")), true, 0},
        {"nested 50,000 deep",
         answerXml(QByteArray("<a>").repeated(50000) + package("x", "1") +
                   QByteArray("</a>").repeated(50000)),
         false, 0},
        {"dependencies nested 50,000 deep",
         answerXml(package("extra", "ff",
                           "<Depends>" + QByteArray("<a>").repeated(50000) +
                               QByteArray("</a>").repeated(50000) + "</Depends>")),
         false, 0},
        {"larger than the cap",
         answerXml(package("extra", "ff") +
                   QByteArray("<!---->").repeated(LaunchUpdaterFeature::MaxAnswerSize / 7 + 1)),
         false, 0},
    };
    for (const AnswerCase& c : cases) {
        // Both starting values are needed. With false alone, a failed check that wrongly cleared
        // the flag would go unnoticed; with true alone, one that wrongly set it would.
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (before ? " after found" : " after none"));
            QSettings().setValue(updatesFoundKey, before);
            m_feature.finishCheck(c.answer, c.networkError);
            EXPECT_EQ(m_feature.checkState(), LaunchUpdaterFeature::CheckFailed);
            EXPECT_EQ(LaunchUpdaterFeature::updatesFound(), before);
        }
    }
}

// Writes an installed package "core" at revision 5, footprint 0a1b, below `programFolder`.
void installCore(const QString& programFolder)
{
    // The feature is given the program folder and looks for installed packages in its "updater"
    // subfolder. mkpath() also succeeds when the folder exists already.
    QDir(programFolder).mkpath(QStringLiteral("updater"));
    QFile file(programFolder + QStringLiteral("/updater/core.kvpack"));
    // A failed ASSERT in a helper leaves the helper, not the calling test, though the failure is
    // still recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // There is no explicit close: the QFile closes and flushes when the function returns, which is
    // before any test builds its feature.
    file.write("<Package><Id>core</Id><Footprint>0a1b</Footprint><Version>1</Version>"
               "<Name>Core</Name><Revision>5</Revision></Package>");
}

// Runs the check over real HTTP against a local server. The feature is not a member here, because
// its constructor reads the settings and may start a check at once; tests therefore store their
// settings first and construct it afterwards.
class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora Music"));
        QCoreApplication::setApplicationName(QStringLiteral("Plenora Player"));
        // The server has to listen before baseUrl() is read below, since the port is part of that
        // address.
        ASSERT_TRUE(m_server.listen());
        // Points the update service at the local server. It has to be in place before a test
        // constructs a feature, as the constructor can send the first request.
        qputenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::UpdateService),
                m_server.baseUrl().toString().toUtf8());
        QSettings settings;
        // Removing the group drops all keys below "updater/", including the frequency, next date
        // and flag that an earlier test stored.
        settings.remove(QStringLiteral("updater"));
        installCore(m_dir.path());
    }
    // Takes back the address and the settings, so that a later test does not ask a server that is
    // gone or inherit a due date.
    void TearDown() override
    {
        qunsetenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::UpdateService));
        QSettings().remove(QStringLiteral("updater"));
    }

    QTemporaryDir m_dir;
    LibraryServer m_server;
};

// Checks the date rules as plain functions with a given `now`, without settings, network or the
// real clock.
TEST(UpdateSchedule, DueRuleAndNextCheck)
{
    // The last day of January makes the monthly step visible: one month on there is no 31st, so
    // QDateTime settles on 28 February.
    const QDateTime now(QDate(2026, 1, 31), QTime(10, 0));
    const struct
    {
        // The rows show 1 as daily, 2 as weekly and 3 as monthly, and 0 as not due whatever the
        // date. These functions treat -1 as monthly; a stored -1 becomes weekly before it gets
        // here, as a later test shows.
        int frequency;
        QDateTime next;
        bool due;
        QDateTime following;
    } cases[] = {
        {0, now.addDays(-10), false, now.addMonths(1)},
        {1, now, true, now.addDays(1)},
        {1, now.addSecs(1), false, now.addDays(1)},
        {2, now.addDays(-1), true, now.addDays(7)},
        {3, now.addYears(-1), true, QDateTime(QDate(2026, 2, 28), QTime(10, 0))},
        {-1, now.addSecs(-1), true, now.addMonths(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        // The limit is inclusive: a next date equal to `now` is due, one a second later is not.
        EXPECT_EQ(LaunchUpdaterFeature::isCheckDue(c.frequency, c.next, now), c.due);
        // The next date counts from `now`, not from the missed one. The monthly row is a year
        // overdue and still moves on to 28 February 2026 in one step, not through twelve missed
        // dates.
        EXPECT_EQ(LaunchUpdaterFeature::nextCheckAfter(c.frequency, now), c.following);
    }
}

// Follows one feature through three checks in a row: one that finds a package, one that finds
// nothing new and one whose connection is refused. Each later check starts from the state and flag
// the one before left.
TEST_F(UpdateCheckTest, DueCheckPostsTheFormAndTakesTheServersAnswer)
{
    // There is no <Packages> element around the package here and no name or version in it, and it
    // must count all the same.
    m_server.setUpdateAnswer("<Updates><Package><Id>extra</Id><Footprint>ff</Footprint>"
                             "</Package></Updates>");
    QSettings settings;
    // The characters cover the encoding of the form: the space becomes %20, the slash %2F, the
    // umlaut its two UTF-8 bytes %C3%A4, and the tilde stays as it is.
    settings.setValue(QStringLiteral("updater/userid"), QStringLiteral("Jo Doe/\u00e4~"));
    settings.setValue(QStringLiteral("updater/checkfreq"), 1);
    settings.setValue(QStringLiteral("updater/nextcheck"),
                      QDateTime::currentDateTime().addDays(-3));
    settings.setValue(QStringLiteral("updater/updatesFound"), false);
    settings.sync();

    // Taken before the constructor runs, so that the stored date can be bracketed: not earlier
    // than `before` plus a day, not later than the present moment plus a day.
    const QDateTime before = QDateTime::currentDateTime();
    LaunchUpdaterFeature feature{FeatureServices{}, QDir(m_dir.path())};
    // The constructor has sent the request, but the answer can arrive only once the event loop
    // runs, so the state is still Checking.
    EXPECT_EQ(feature.checkState(), LaunchUpdaterFeature::Checking);
    EXPECT_TRUE(feature.installedPackages().records().contains(QStringLiteral("core")));
    // The next date is already stored while the check runs. It moves on when a check starts, so it
    // does not depend on how that check ends.
    const QDateTime next = QSettings().value(QStringLiteral("updater/nextcheck")).toDateTime();
    EXPECT_GE(next, before.addDays(1));
    EXPECT_LE(next, QDateTime::currentDateTime().addDays(1));

    feature.checkNewVersions(); // ignored while the first one runs
    // qWaitFor() runs the event loop, which delivers the answer, and returns as soon as the
    // condition holds; the ten seconds are spent only on failure.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return feature.checkState() == LaunchUpdaterFeature::UpdatesAvailable; }, 10000))
        << int(feature.checkState());
    EXPECT_TRUE(LaunchUpdaterFeature::updatesFound());

    const auto requests = m_server.requestsTo(QStringLiteral("/updater2.php"));
    // One request, although checkNewVersions() was called during the check. ASSERT is used because
    // the next lines index the list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The whole body is compared, so the order of the fields and the platform name "linux" are
    // fixed as well.
    EXPECT_EQ(requests[0].body, "UserID=Jo%20Doe%2F%C3%A4~&Platform=linux&UpdaterVersion=2.0");
    EXPECT_EQ(requests[0].header("User-Agent"), "Korvalin Updater 2.0");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");

    // A second check after the first one ended is sent; a refused connection fails it.
    m_server.setUpdateAnswer("<Updates><Package><Id>core</Id><Footprint>0a1b</Footprint>"
                             "</Package></Updates>");
    // The answer now names only the installed footprint, so nothing counts and the flag stored as
    // true by the first check goes back to false.
    feature.checkNewVersions();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return feature.checkState() == LaunchUpdaterFeature::UpToDate; }, 10000))
        << int(feature.checkState());
    EXPECT_FALSE(LaunchUpdaterFeature::updatesFound());

    // Borrows a free port from the system and gives it back, so that nothing listens there and a
    // connection is refused quickly. The port has to be read before close(), after which
    // serverPort() returns 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    qputenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::UpdateService),
            QByteArray("http://127.0.0.1:") + QByteArray::number(closed.serverPort()));
    closed.close();
    // The check before stored false. Setting true here lets the last expectation show that the
    // failed check left the flag alone.
    QSettings().setValue(QStringLiteral("updater/updatesFound"), true);
    feature.checkNewVersions();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return feature.checkState() == LaunchUpdaterFeature::CheckFailed; }, 10000))
        << int(feature.checkState());
    EXPECT_TRUE(LaunchUpdaterFeature::updatesFound());
}

// The same cap as in the tests above, but met while the answer is still arriving over the network.
TEST_F(UpdateCheckTest, HugeAnswerIsCutAtTheCap)
{
    // 64 MB of packages: the check stops reading at the cap and fails.
    m_server.setUpdateAnswer(answerXml(package("extra", "ff").repeated((64 << 20) / 100)));
    QSettings settings;
    // With frequency 0 the constructor starts no check, and the explicit call below is the one
    // that runs. That call works whatever the stored frequency is.
    settings.setValue(QStringLiteral("updater/checkfreq"), 0);
    settings.setValue(QStringLiteral("updater/updatesFound"), false);
    settings.sync();
    LaunchUpdaterFeature feature{FeatureServices{}, QDir(m_dir.path())};
    feature.checkNewVersions();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return feature.checkState() == LaunchUpdaterFeature::CheckFailed; }, 20000))
        << int(feature.checkState());
    // The part read before the cap is full of packages that are not installed. They must not be
    // counted from an answer that was cut short.
    EXPECT_FALSE(LaunchUpdaterFeature::updatesFound());
}

// A frequency the preferences dialog does not take is read as its default, weekly, as the dialog
// shows it: the check is due, and the next one a week on.
TEST_F(UpdateCheckTest, AStoredFrequencyIsReadAsThePreferencesReadIt)
{
    m_server.setUpdateAnswer("<Updates><Package><Id>core</Id><Footprint>0a1b</Footprint>"
                             "</Package></Updates>");
    // 9 is out of range, -1 is below it, and "weekly" is no number: plain integer conversion would
    // make that 0, which means no check at all.
    for (const QVariant& stored : {QVariant(9), QVariant(-1), QVariant(QStringLiteral("weekly"))}) {
        SCOPED_TRACE(stored.toString().toStdString());
        QSettings settings;
        settings.setValue(QStringLiteral("updater/checkfreq"), stored);
        settings.setValue(QStringLiteral("updater/nextcheck"),
                          QDateTime::currentDateTime().addDays(-3));
        settings.sync();
        const QDateTime before = QDateTime::currentDateTime();
        LaunchUpdaterFeature feature{FeatureServices{}, QDir(m_dir.path())};
        EXPECT_EQ(feature.checkState(), LaunchUpdaterFeature::Checking);
        const QDateTime next = QSettings().value(QStringLiteral("updater/nextcheck")).toDateTime();
        // Seven days also tells the stored -1 apart from a direct nextCheckAfter(-1), which gives
        // a month.
        EXPECT_GE(next, before.addDays(7));
        EXPECT_LE(next, QDateTime::currentDateTime().addDays(7));
        // Lets the check end before the feature goes out of scope, so that no request is left over
        // when the next round begins.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return feature.checkState() != LaunchUpdaterFeature::Checking; }, 10000));
    }
}

// The rows separate the two grounds for staying quiet: frequency 0 with a date long past, and a
// real frequency with a date still to come.
TEST_F(UpdateCheckTest, NoCheckWhenNeverOrNotYetDue)
{
    const QDateTime future = QDateTime::currentDateTime().addDays(2);
    const struct
    {
        int frequency;
        QDateTime next;
    } cases[] = {{0, QDateTime::currentDateTime().addDays(-2)}, {2, future}, {1, future}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        QSettings settings;
        settings.setValue(QStringLiteral("updater/checkfreq"), c.frequency);
        settings.setValue(QStringLiteral("updater/nextcheck"), c.next);
        settings.sync();
        LaunchUpdaterFeature feature{FeatureServices{}, QDir(m_dir.path())};
        EXPECT_EQ(feature.checkState(), LaunchUpdaterFeature::NotChecked);
        // Without a check the stored date must stay exactly as it was; moving it at each start
        // would put the check off again and again.
        EXPECT_EQ(QSettings().value(QStringLiteral("updater/nextcheck")).toDateTime(), c.next);
    }
    // Runs the event loop for a moment, so that a request sent by mistake would have reached the
    // server before they are counted.
    QTest::qWait(100);
    EXPECT_TRUE(m_server.requestsTo(QStringLiteral("/updater2.php")).empty());
}

// Records what the launch asks and does instead of showing boxes and starting programs.
class RecordingLauncher : public UpdaterLauncher
{
public:
    // The defaults describe a launch that goes through: nothing runs yet, the user agrees and the
    // start works. A test changes only what its case is about.
    bool running = false;
    bool answer = true;
    bool startWorks = true;
    // Questions and notices share one list in the order they came, so first() and last() tell
    // which step opened and which ended the launch.
    QStringList messages;
    // Counts attempts, not successes: start() records the command before it returns startWorks.
    std::vector<Command> started;

    bool isRunning(const QString& fileName) override
    {
        messages << QStringLiteral("running? ") + fileName;
        return running;
    }
    bool confirm(const QString&, const QString&) override
    {
        messages << QStringLiteral("confirm");
        return answer;
    }
    void inform(const QString&, const QString& text) override { messages << text; }
    // The error text is set even when the start succeeds. The "started" case still expects
    // "confirm" as its last message, so the caller must go by the return value and not by the
    // text.
    bool start(const Command& command, QString& error) override
    {
        started.push_back(command);
        error = QStringLiteral("no such file");
        return startWorks;
    }
};

// Goes through the menu command with three features in turn, as one that has already checked would
// answer from what it knows.
TEST_F(UpdateCheckTest, MenuCommandSaysWhatTheCheckFoundAndAsksOnlyWhenNothingIsKnown)
{
    const QString upToDate = QStringLiteral("Plenora Player is up to date.");
    const QByteArray none("<Updates><Package><Id>core</Id><Footprint>0a1b</Footprint>"
                          "</Package></Updates>");
    QSettings settings;
    settings.setValue(QStringLiteral("updater/checkfreq"), 0);
    settings.setValue(QStringLiteral("updater/updatesFound"), false);
    settings.sync();

    // Nothing known: the command asks the service and answers when the check ends; a second
    // command says the same without asking again.
    m_server.setUpdateAnswer(none);
    auto launcher = std::make_unique<RecordingLauncher>();
    // Taken before the launcher is moved away. Moving a unique_ptr hands over ownership but leaves
    // the object where it is, so the reference holds as long as the feature keeps that launcher.
    const QStringList& told = launcher->messages;
    LaunchUpdaterFeature feature{FeatureServices{}, QDir(m_dir.path())};
    feature.setLauncher(std::move(launcher));
    feature.updateCommandTriggered();
    EXPECT_EQ(feature.checkState(), LaunchUpdaterFeature::Checking);
    EXPECT_TRUE(told.isEmpty());
    // Waits for the message and not for the state, because the message is what the command owes
    // the user when the check ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 10000));
    EXPECT_EQ(told, QStringList{upToDate});
    feature.updateCommandTriggered();
    // The second answer is there at once, without running the event loop; the request count below
    // confirms that the service was not asked again.
    EXPECT_EQ(told, (QStringList{upToDate, upToDate}));
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/updater2.php")).size(), 1u);

    // A check that finds packages offers them (here: through the package manager).
    m_server.setUpdateAnswer("<Updates><Package><Id>extra</Id><Footprint>ff</Footprint>"
                             "</Package></Updates>");
    auto secondLauncher = std::make_unique<RecordingLauncher>();
    const QStringList& toldSecond = secondLauncher->messages;
    // A new feature starts unchecked, and the first check left the flag at false, so its command
    // has to ask the service.
    LaunchUpdaterFeature second{FeatureServices{}, QDir(m_dir.path())};
    second.setLauncher(std::move(secondLauncher));
    second.updateCommandTriggered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toldSecond.isEmpty(); }, 10000));
    EXPECT_TRUE(toldSecond[0].startsWith(QStringLiteral("Updates are available.")))
        << toldSecond[0].toStdString();
    // The server has counted since the start of the test: one request from the first feature and
    // one from this one.
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/updater2.php")).size(), 2u);

    // A check that fails says so, not that updates are waiting.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    qputenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::UpdateService),
            QByteArray("http://127.0.0.1:") + QByteArray::number(closed.serverPort()));
    closed.close();
    // The second check stored true. With the flag back at false nothing is known again, so the
    // third command has to ask, and meets the refused connection.
    QSettings().setValue(QStringLiteral("updater/updatesFound"), false);
    auto thirdLauncher = std::make_unique<RecordingLauncher>();
    const QStringList& toldThird = thirdLauncher->messages;
    LaunchUpdaterFeature third{FeatureServices{}, QDir(m_dir.path())};
    third.setLauncher(std::move(thirdLauncher));
    third.updateCommandTriggered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toldThird.isEmpty(); }, 10000));
    EXPECT_TRUE(toldThird[0].startsWith(QStringLiteral("The update service could not be asked")))
        << toldThird[0].toStdString();
}

// The launch asks in a fixed order: is the updater running, does the user agree, then start. The
// rows stop it at a different step, and the last recorded message shows which one.
TEST_F(UpdateCheckTest, LaunchRunsOnlyAConfiguredUpdaterAfterTheUserConfirms)
{
    QSettings().setValue(QStringLiteral("updater/checkfreq"), 0);
    // The space in the folder name shows below that the folder reaches the updater as one
    // argument.
    const QString folder = m_dir.filePath(QStringLiteral("my player"));
    QDir().mkpath(folder);
    const struct
    {
        const char* label;
        const char* command;
        bool running, answer, startWorks;
        const char* lastMessage; // empty: none after the question
        // Whether start() is called, not whether it works, so it is true for "start fails" as
        // well.
        bool starts;
    } cases[] = {
        {"nothing configured", "", false, true, true, "package manager", false},
        {"already running", "/opt/up/plenora-updater", true, true, true, "already running", false},
        {"user declines", "/opt/up/plenora-updater", false, false, true, "confirm", false},
        {"start fails", "/opt/up/plenora-updater", false, true, false, "no such file", true},
        {"started", "/opt/up/plenora-updater", false, true, true, "confirm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QSettings settings;
        settings.setValue(QStringLiteral("updater/command"), QString::fromLatin1(c.command));
        settings.setValue(QStringLiteral("updater/arguments"),
                          QStringList{QStringLiteral("--from")});
        settings.sync();
        LaunchUpdaterFeature feature{FeatureServices{}, QDir(folder)};
        auto launcher = std::make_unique<RecordingLauncher>();
        // The feature owns the launcher from setLauncher() on. This plain pointer is for looking
        // at the record and is valid while `feature` lives, to the end of this round.
        RecordingLauncher* seen = launcher.get();
        launcher->running = c.running;
        launcher->answer = c.answer;
        launcher->startWorks = c.startWorks;
        feature.setLauncher(std::move(launcher));
        feature.launchZEDirizod();
        // last() and first() below must not be called on an empty list.
        ASSERT_FALSE(seen->messages.isEmpty());
        EXPECT_TRUE(seen->messages.last().contains(QString::fromLatin1(c.lastMessage)))
            << qPrintable(seen->messages.join(QLatin1Char('|')));
        ASSERT_EQ(seen->started.size(), c.starts ? 1u : 0u);
        if (c.starts) {
            EXPECT_EQ(seen->started[0].program, QStringLiteral("/opt/up/plenora-updater"));
            // The program folder follows the configured arguments as the last one, as an absolute
            // path.
            EXPECT_EQ(seen->started[0].arguments,
                      (QStringList{QStringLiteral("--from"), QDir(folder).absolutePath()}));
            // The question uses the bare file name, without the folder: "/opt/up/plenora-updater"
            // is asked for as "plenora-updater".
            EXPECT_EQ(seen->messages.first(), QStringLiteral("running? plenora-updater"));
        }
    }
}

// Starts a real program through the real launcher and lets it write down the arguments it
// received.
TEST_F(UpdateCheckTest, UpdaterGetsTheProgramFolderAsOneArgument)
{
    // In a shell line this name would fall apart at the spaces and the semicolon. It must arrive
    // as one piece.
    const QString folder = m_dir.filePath(QStringLiteral("my player; rm -rf x"));
    QDir().mkpath(folder);
    const QString out = m_dir.filePath(QStringLiteral("arguments.txt"));
    QSettings settings;
    // With sh -c, the argument after the script becomes $0 and the rest "$@". So $0 is the output
    // file and "$@" holds what the launcher appended. printf repeats its format for each argument,
    // so a split folder name would give several bracketed lines. The file is written under a
    // temporary name and then moved, so it is complete once it exists.
    settings.setValue(QStringLiteral("updater/command"), QStringLiteral("/bin/sh"));
    settings.setValue(QStringLiteral("updater/arguments"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("printf '[%s]\\n' \"$@\" > \"$0.tmp\" && "
                                                 "mv \"$0.tmp\" \"$0\""),
                                  out});
    const UpdaterLauncher::Command command = UpdaterLauncher::configuredCommand(QDir(folder));
    UpdaterLauncher launcher;
    QString error;
    ASSERT_TRUE(launcher.start(command, error)) << qPrintable(error);
    // The launched program runs on its own, so the test polls for its output file instead of
    // waiting for an exit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()),
              QStringLiteral("[%1]\n").arg(QDir(folder).absolutePath()));
}

} // namespace
