#pragma once

// Sound servers of a test's own: a JACK server with the dummy driver and a PulseAudio server with
// a null sink, each under a name or in a folder no other process uses, and ended with the object.

#include "childprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The lines a program writes to its standard output, once it has ended (within ten seconds).
inline QStringList programOutput(const QString& name, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    ChildProcess child;
    if (program.isEmpty() || !child.start(program, arguments, true, path) ||
        child.waitForExit(10000) < 0)
        return {QStringLiteral("<%1 failed>").arg(name)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Ends a server with sig and waits for it to go.
inline void endServer(ChildProcess* server, int sig)
{
    if (!server)
        return;
    if (sig == SIGKILL || !server->terminate(5000))
        server->kill();
}

inline bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QThread::msleep(10);
    return done();
}

// The machine's JACK tests take turns. libjack names a client's notification socket after the
// client's name and the user alone (/dev/shm/jack_<client>_<uid>_0), whatever its server, and
// RtAudio gives every probe of the devices one name ("RtApiJackCount", "RtApiJackInfo"). Two
// processes that open such a client at once, each on a server of its own, take each other's
// socket: the server then refuses the client, or talks to the other process's one, and libjack
// may hang for good. Whoever starts a JACK server in a test holds this lock, one per user on the
// machine (every build tree and clone, and the end-to-end scripts, take the same), until its
// server and clients are gone. A process that ends lets it go, however it ends.
class JackTurn
{
public:
    JackTurn()
    {
        const QByteArray path =
            "/dev/shm/plenora-test-jack-" + QByteArray::number(getuid()) + ".lock";
        // Not inherited: a server this process starts must not hold the turn after it.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            std::fprintf(stderr, "No JACK turn: %s cannot be opened (%s)\n", path.constData(),
                         std::strerror(errno));
            return;
        }
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        std::fprintf(stderr, "Waiting for another test's JACK server to end (%s)\n",
                     path.constData());
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~JackTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    JackTurn(const JackTurn&) = delete;
    JackTurn& operator=(const JackTurn&) = delete;

private:
    int m_fd = -1;
};

// A JACK server (dummy driver, 48000 Hz) that this process's JACK clients use from its start on:
// JACK_DEFAULT_SERVER names it, and no client starts a server by accident. It holds the machine's
// JACK turn from its start on; its JACK clients are to be gone before it.
class PrivateJack
{
public:
    // False when jackd is not installed, cannot start here or does not come up.
    bool start(int periodFrames)
    {
        const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
        const QString lsp = QStandardPaths::findExecutable(QStringLiteral("jack_lsp"));
        if (jackd.isEmpty() || lsp.isEmpty())
            return false;
        if (!m_turn)
            m_turn = std::make_unique<JackTurn>();
        const QByteArray name = "plenora-test-" +
                                QByteArray::number(QCoreApplication::applicationPid()) + "-" +
                                QByteArray::number(periodFrames);
        qputenv("JACK_DEFAULT_SERVER", name);
        qputenv("JACK_NO_START_SERVER", "1");
        // Synchronous mode with a client timeout of ten seconds waits for clients that a sanitizer
        // or a busy machine slows down, where the default mode would leave them behind for good.
        m_server = std::make_unique<ChildProcess>();
        if (!m_server->start(jackd, {QStringLiteral("-n"), QString::fromLatin1(name),
                                     QStringLiteral("--no-realtime"), QStringLiteral("-S"),
                                     QStringLiteral("-t"), QStringLiteral("10000"),
                                     QStringLiteral("-d"), QStringLiteral("dummy"),
                                     QStringLiteral("-r"), QStringLiteral("48000"),
                                     QStringLiteral("-p"), QString::number(periodFrames)}))
            return false;
        for (int i = 0; i < 50 && m_server->isRunning(); ++i) {
            ChildProcess probe;
            if (probe.start(lsp, {}) && probe.waitForExit(3000) == 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Ends the server with sig (SIGTERM: it shuts down and tells its clients; SIGKILL: it is
    // gone without a word). start() with the same period starts it again under the same name.
    void end(int sig) { endServer(m_server.get(), sig); }
    // The names of the ports of the server's clients other than its own ("system:...").
    QStringList clientPorts() const
    {
        QStringList ports;
        for (const QString& port : programOutput(QStringLiteral("jack_lsp"), {}))
            if (!port.startsWith(QStringLiteral("system:")))
                ports.append(port);
        return ports;
    }

private:
    // Let go after the server has ended.
    std::unique_ptr<JackTurn> m_turn;
    std::unique_ptr<ChildProcess> m_server;
};

// A PulseAudio server with a null sink "test_sink" at 48000 Hz, which a test may stop and start
// again as a user's sound server restarts. This process's clients and the programs it starts meet
// it in a private runtime folder.
class PrivatePulse
{
public:
    PrivatePulse() : m_program(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")))
    {
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        m_socket = runtime + QStringLiteral("/pulse/native");
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toLocal8Bit());
    }

    // False when PulseAudio is not installed or cannot start here. With a listener, a client
    // that asks for a low latency listens to the sink from the start on (for about two seconds
    // before this returns), so that the sink runs as a sound card's does: a null sink without one
    // takes about two seconds over the first buffers of each stream, and a stream's audio thread
    // waits in its write meanwhile.
    bool start(bool listener = false)
    {
        QFile::remove(m_socket);
        m_server = std::make_unique<ChildProcess>();
        if (m_program.isEmpty() ||
            !m_server->start(m_program,
                             {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                              QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--load=module-native-protocol-unix"),
                              QStringLiteral("--load=module-null-sink sink_name=test_sink "
                                             "rate=48000")}) ||
            !waitUntil([&] { return QFile::exists(m_socket); }, 5000))
            return false;
        if (!listener)
            return true;
        const QString recorder = QStandardPaths::findExecutable(QStringLiteral("parec"));
        m_listener = std::make_unique<ChildProcess>();
        if (recorder.isEmpty() ||
            !m_listener->start(recorder, {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                                          QStringLiteral("test_sink.monitor")}))
            return false;
        QThread::msleep(2100);
        return true;
    }
    void stop()
    {
        m_listener.reset();
        m_server.reset();
    }
    // Ends the server with sig (SIGTERM or SIGKILL); start() starts it again.
    void end(int sig)
    {
        m_listener.reset();
        endServer(m_server.get(), sig);
    }
    // The lines of "pactl list short sink-inputs": the streams playing on the server.
    QStringList sinkInputs() const
    {
        return programOutput(
            QStringLiteral("pactl"),
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    }
    // Freezes the server (SIGSTOP) or lets it go on (SIGCONT), as a user's debugger or a stalled
    // machine does.
    void freeze(bool frozen) { m_server->signal(frozen ? SIGSTOP : SIGCONT); }

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_socket;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_listener;
};
