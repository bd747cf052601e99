#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A helper program a test starts (a sound server, a recorder); ended when the test ends: asked to
// terminate, killed when it does not within five seconds. Started with posix_spawn rather than
// QProcess: QProcess starts its child on the parent's memory (vfork-style) and runs code there
// that ThreadSanitizer intercepts, after which the sanitizer no longer sees this thread's locks
// and reports races that are none.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (!terminate(5000))
            kill();
    }

    // Starts program; quiet sends its output to /dev/null, outputPath (when not empty) its
    // standard output to that file. False when it cannot be started.
    bool start(const QString& program, const QStringList& arguments, bool quiet = true,
               const QString& outputPath = QString())
    {
        const QByteArray output = outputPath.toLocal8Bit();
        std::vector<QByteArray> texts{program.toLocal8Bit()};
        for (const QString& argument : arguments)
            texts.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (quiet) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
        if (!output.isEmpty())
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child starts with no signal blocked and every signal at its default action, whatever
        // this process (or its sanitizer) has set.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int failed =
            posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            m_pid = -1;
        return m_pid > 0;
    }

    bool isRunning() { return m_pid > 0 && !reaped(WNOHANG); }

    // Waits up to ms for the program to end by itself; answers its exit code, or -1 when it is
    // still running or was ended by a signal.
    int waitForExit(int ms)
    {
        if (m_pid <= 0 && m_status == -1)
            return -1;
        if (!waitUpTo(ms))
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    // Asks the program to end and waits up to ms; false when it still runs.
    bool terminate(int ms)
    {
        if (m_pid <= 0)
            return true;
        ::kill(m_pid, SIGTERM);
        return waitUpTo(ms);
    }

    // Sends sig (SIGSTOP, SIGCONT) to the running process.
    void signal(int sig)
    {
        if (m_pid > 0)
            ::kill(m_pid, sig);
    }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        waitUpTo(3000);
    }

private:
    // True once the program has ended (and is reaped).
    bool reaped(int options)
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, options) != m_pid)
            return false;
        m_status = status;
        m_pid = -1;
        return true;
    }
    bool waitUpTo(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!reaped(WNOHANG)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_status = -1;
};
