#pragma once

#include <QProcess>

// A helper program a test starts (a sound server, a recorder); ended through its own process
// when the test ends: asked to terminate, killed when it does not within five seconds.
struct ChildProcess
{
    QProcess process;
    ~ChildProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
    }
};
