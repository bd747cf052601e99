#include "app/singleinstancechannel.h"
#include "isolatedenvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Helper = qEnvironmentVariable("PLENORA_APP_HELPER");
const QString Player = qEnvironmentVariable("PLENORA_PLAYER");

// Runs the event loop of this process until `done` holds or the time is up.
bool spinUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The first instance: a helper process that serves the channel and reports what it receives.
class FirstInstance
{
public:
    explicit FirstInstance(const IsolatedEnvironment& env)
    {
        process.setProcessEnvironment(env.environment());
        process.start(Helper, {QStringLiteral("serve")});
        ready = process.waitForReadyRead(10000) &&
                process.readLine().trimmed() == QByteArray("listening");
    }
    ~FirstInstance()
    {
        process.kill();
        process.waitForFinished();
    }
    // The first message it received, after it ended.
    QString received()
    {
        if (!process.waitForFinished(10000))
            return QStringLiteral("<no message>");
        const QByteArray line = process.readAll().trimmed();
        if (!line.startsWith("received:"))
            return QStringLiteral("<unexpected output>");
        return QString::fromUtf8(QByteArray::fromHex(line.mid(9)));
    }

    QProcess process;
    bool ready = false;
};

int runToEnd(const IsolatedEnvironment& env, const QString& program, const QStringList& arguments,
             const std::function<void(QProcess&)>& adjust = {})
{
    QProcess process;
    process.setProcessEnvironment(env.environment());
    if (adjust)
        adjust(process);
    process.start(program, arguments);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit)
        return -1000;
    return process.exitCode();
}

TEST(SingleInstanceTest, LaterInstanceForwardsItsArgumentAndEnds)
{
    struct Case
    {
        const char* name;
        QString program;
        QStringList arguments;
        QString expected;
    };
    const QString unicode = QStringLiteral("Plenora:Score:5 \u00e9t\u00e9 \u266b");
    const Case cases[] = {
        {"player with a link",
         Player,
         {QStringLiteral("Plenora:Score:77")},
         QStringLiteral("Plenora:Score:77")},
        // A name relative to where the player was started, found or not: the running one, whose
        // folder is another, is told the whole path.
        {"player with a relative name",
         Player,
         {QStringLiteral("hello")},
         QDir::current().absoluteFilePath(QStringLiteral("hello"))},
        {"non-ASCII text",
         Helper,
         {QStringLiteral("send"), QString::fromLatin1(unicode.toUtf8().toHex())},
         unicode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        FirstInstance first(env);
        ASSERT_TRUE(first.ready);
        EXPECT_EQ(runToEnd(env, c.program, c.arguments), 0);
        EXPECT_EQ(first.received(), c.expected);
    }
}

TEST(SingleInstanceTest, LaterPlayerWithoutArgumentSendsNothingAndKeepsSettings)
{
    IsolatedEnvironment env;
    {
        QSettings stored(env.settingsFile(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Default style"), QStringLiteral("/styles/mine.kvs"));
        stored.setValue(QStringLiteral("Default template"), QStringLiteral("mine.kvt"));
    }
    FirstInstance first(env);
    ASSERT_TRUE(first.ready);
    EXPECT_EQ(runToEnd(env, Player, {}), 0);
    EXPECT_EQ(runToEnd(env, Player, {QStringLiteral("Plenora:Score:1")}), 0);
    EXPECT_EQ(first.received(), QStringLiteral("Plenora:Score:1"))
        << "the argument-less instance must not have sent anything";

    const QSettings stored(env.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Default style")).toString(),
              QStringLiteral("/styles/mine.kvs"));
    EXPECT_EQ(stored.value(QStringLiteral("Default template")).toString(),
              QStringLiteral("mine.kvt"));
}

TEST(SingleInstanceTest, InstancesStartingTogetherElectOneOwner)
{
    IsolatedEnvironment env;
    const QString barrier = env.path("barrier");
    QProcessEnvironment vars = env.environment();
    vars.insert(QStringLiteral("PLENORA_TEST_BARRIER"), barrier);
    std::vector<std::unique_ptr<QProcess>> instances;
    for (int i = 0; i < 6; ++i) {
        instances.push_back(std::make_unique<QProcess>());
        instances.back()->setProcessEnvironment(vars);
        instances.back()->start(Helper, {QStringLiteral("serve")});
        ASSERT_TRUE(instances.back()->waitForStarted());
    }
    QThread::msleep(300); // every helper is now waiting at the barrier
    QFile(barrier).open(QIODevice::WriteOnly);
    QStringList answers;
    for (auto& instance : instances) {
        instance->waitForReadyRead(10000);
        answers.append(QString::fromLatin1(instance->readLine().trimmed()));
    }
    EXPECT_EQ(answers.count(QStringLiteral("listening")), 1) << answers.join(u' ').toStdString();
    EXPECT_EQ(answers.count(QStringLiteral("running")), 5) << answers.join(u' ').toStdString();
    for (auto& instance : instances) {
        instance->kill();
        instance->waitForFinished();
    }
}

class ChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.apply();
        socketPath = SingleInstanceChannel::defaultSocketPath();
        ASSERT_EQ(socketPath, env.path("run") + QStringLiteral("/plenora-player/instance"));
    }
    IsolatedEnvironment env;
    QString socketPath;
};

TEST_F(ChannelTest, SocketOfACrashedInstanceIsReplaced)
{
    // A socket file nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstanceChannel channel;
    EXPECT_FALSE(channel.isRunning());
    ASSERT_TRUE(channel.isListening());
    QSignalSpy spy(&channel, &SingleInstanceChannel::messageReceived);

    QProcess later;
    later.setProcessEnvironment(env.environment());
    later.start(Helper, {QStringLiteral("send"), QStringLiteral("6869")});
    ASSERT_TRUE(spinUntil([&] { return later.state() == QProcess::NotRunning; }));
    EXPECT_EQ(later.exitCode(), 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("hi"));
}

TEST_F(ChannelTest, SecondChannelFindsTheFirst)
{
    SingleInstanceChannel first;
    SingleInstanceChannel second;
    EXPECT_TRUE(first.isListening());
    EXPECT_TRUE(second.isRunning());
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(first.sendMessage(QStringLiteral("x"), 100)) << "the owner has nobody to send to";
}

// A later player that cannot hand its argument over says so instead of ending as if the running
// instance had got it: one too long for the channel fails; one the running instance does not
// take in time is opened in a window of its own. This process owns the channel but never runs
// its event loop meanwhile, so it does not answer.
TEST_F(ChannelTest, LaterPlayerThatCannotHandItsArgumentOverSaysSo)
{
    SingleInstanceChannel first;
    ASSERT_TRUE(first.isListening());
    {
        // No jingle and no splash for the start below.
        QSettings stored(env.settingsFile(), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Dialogs/Preferences/JingleActivated"), false);
        stored.setValue(QStringLiteral("Dialogs/Preferences/SplashVisibility"), false);
    }
    const struct
    {
        const char* name;
        QString program;
        QStringList arguments;
        bool startsItsOwn;
        const char* reason;
    } cases[] = {
        {"argument over 64 KiB",
         Player,
         {QString(SingleInstanceChannel::MaxMessageBytes + 1, 'x')},
         false,
         "too long"},
        {"running instance not answering",
         Helper,
         {QStringLiteral("start"), QStringLiteral("Plenora:Score:9")},
         true,
         "window of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess later;
        later.setProcessEnvironment(env.environment());
        later.start(c.program, c.arguments);
        ASSERT_TRUE(later.waitForFinished(60000));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        const QByteArray out = later.readAllStandardOutput();
        const QByteArray err = later.readAllStandardError();
        EXPECT_TRUE(err.contains("could not hand")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
        if (c.startsItsOwn) {
            EXPECT_EQ(later.exitCode(), 0);
            EXPECT_TRUE(out.contains("started\n")) << out.toStdString();
            EXPECT_TRUE(out.contains("opened:9\n")) << out.toStdString();
        } else {
            EXPECT_NE(later.exitCode(), 0);
        }
    }
}

// A later instance handing over while the first one is not ready (its window is being made):
// the message waits, its sender too, longer than its own time-out; released, the messages are
// delivered in the order they came and answered. A sender that went away meanwhile has its
// message dropped, as it deals with it itself.
TEST_F(ChannelTest, HeldMessagesWaitWithTheirSenders)
{
    SingleInstanceChannel channel;
    ASSERT_TRUE(channel.isListening());
    channel.setMessagesHeld(true);
    QSignalSpy spy(&channel, &SingleInstanceChannel::messageReceived);
    const char* messages[] = {"first", "goes away", "third"};
    std::vector<std::unique_ptr<QProcess>> senders;
    for (const char* message : messages) {
        senders.push_back(std::make_unique<QProcess>());
        senders.back()->setProcessEnvironment(env.environment());
        // Each would give up after 300 ms if it were not told that its message is held.
        senders.back()->start(Helper, {QStringLiteral("send"),
                                       QString::fromLatin1(QByteArray(message).toHex()),
                                       QStringLiteral("300")});
        const int count = int(senders.size());
        ASSERT_TRUE(spinUntil([&] { return channel.heldMessageCount() == count; }));
    }
    senders[1]->kill();
    ASSERT_TRUE(senders[1]->waitForFinished(5000));
    // Held past the senders' own time-out.
    spinUntil([] { return false; }, 700);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(senders[0]->state(), QProcess::Running) << "the sender waits for its answer";

    channel.setMessagesHeld(false);
    ASSERT_TRUE(spinUntil([&] {
        return senders[0]->state() == QProcess::NotRunning &&
               senders[2]->state() == QProcess::NotRunning;
    }));
    EXPECT_EQ(senders[0]->exitCode(), 0);
    EXPECT_EQ(senders[2]->exitCode(), 0);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("first"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("third"));
}

// The answer tells the sender that its message was taken: it comes after the receivers of the
// message have run, never before.
TEST_F(ChannelTest, TheAnswerComesAfterTheReceiversTookTheMessage)
{
    SingleInstanceChannel channel;
    ASSERT_TRUE(channel.isListening());
    QLocalSocket sender;
    sender.connectToServer(socketPath);
    ASSERT_TRUE(sender.waitForConnected(2000));
    bool answeredBeforeTaken = true;
    bool taken = false;
    QObject::connect(&channel, &SingleInstanceChannel::messageReceived, [&](const QString&) {
        answeredBeforeTaken = sender.waitForReadyRead(300) || sender.bytesAvailable() > 0;
        taken = true;
    });
    sender.write(QByteArray("\0\0\0\x02hi", 6));
    ASSERT_TRUE(sender.waitForBytesWritten(2000));
    ASSERT_TRUE(spinUntil([&] { return taken; }));
    EXPECT_FALSE(answeredBeforeTaken);
    ASSERT_TRUE(sender.waitForReadyRead(2000));
    EXPECT_EQ(sender.read(1), QByteArray(1, '\x06'));
}

// Exit code of the hand-written frame sender, run by `uid` when not 0.
int rawSend(const IsolatedEnvironment& env, const QString& path, const QByteArray& payload,
            quint32 declared, uid_t uid = 0)
{
    QProcess sender;
    sender.setProcessEnvironment(env.environment());
    if (uid != 0)
        sender.setChildProcessModifier([uid] {
            if (::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(99);
        });
    sender.start(Helper, {QStringLiteral("rawsend"), path, QString::fromLatin1(payload.toHex()),
                          QString::number(declared)});
    if (!spinUntil([&] { return sender.state() == QProcess::NotRunning; }))
        return -1000;
    return sender.exitStatus() == QProcess::NormalExit ? sender.exitCode() : -1000;
}

TEST_F(ChannelTest, FramesAreCheckedBeforeTheyAreDelivered)
{
    SingleInstanceChannel channel;
    ASSERT_TRUE(channel.isListening());
    QSignalSpy spy(&channel, &SingleInstanceChannel::messageReceived);

    EXPECT_EQ(rawSend(env, socketPath, "ok", 2), 0);
    EXPECT_EQ(rawSend(env, socketPath, "too long", SingleInstanceChannel::MaxMessageBytes + 1), 1);
    EXPECT_EQ(rawSend(env, socketPath, "short", 100), 1) << "an incomplete frame is no message";
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("ok"));
}

TEST_F(ChannelTest, OtherUsersCannotReachTheChannel)
{
    SingleInstanceChannel channel;
    ASSERT_TRUE(channel.isListening());
    const auto modeOf = [](const QString& path) {
        struct stat st
        {
        };
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(modeOf(socketPath) & 077, 0u);
    EXPECT_EQ(modeOf(QFileInfo(socketPath).path()), 0700u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run a process as another user";
    QSignalSpy spy(&channel, &SingleInstanceChannel::messageReceived);
    const uid_t nobody = 65534;
    // The folders keep other users out...
    ::chmod(QFile::encodeName(env.path("")).constData(), 0755);
    const int blocked = rawSend(env, socketPath, "x", 1, nobody);
    if (blocked == 99 || blocked == -1000)
        GTEST_SKIP() << "cannot start the helper as another user";
    EXPECT_EQ(blocked, 4);
    // ...and with every folder and the socket opened up, the peer check still refuses them.
    for (const QString& path : {env.path("run"), QFileInfo(socketPath).path(), socketPath})
        ::chmod(QFile::encodeName(path).constData(), 0777);
    EXPECT_EQ(rawSend(env, socketPath, "x", 1, nobody), 1);
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
