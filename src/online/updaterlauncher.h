#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

class MessagePresenter;

// Starts the updater program. Program updates belong to the system's package manager here, so
// only an updater the user configured is run: the setting "updater/command" names the program,
// "updater/arguments" (a list) its leading arguments, and the program folder follows as one
// more argument. The program gets its arguments as a list, never through a shell.
//
// The user-facing steps (asking, informing, looking for a running updater, starting the process)
// are virtual so that tests can watch them. The questions and notices go to the presenter handed
// in (none: nowhere, and every question is answered No).
class UpdaterLauncher
{
public:
    explicit UpdaterLauncher(MessagePresenter* messages = nullptr) : m_messages(messages) {}

    struct Command
    {
        QString program;
        QStringList arguments;
        bool isValid() const { return !program.isEmpty(); }
    };

    virtual ~UpdaterLauncher();

    // The configured command with the program folder (native separators) as its last argument;
    // invalid when "updater/command" is empty.
    static Command configuredCommand(const QDir& programFolder);

    // True when a process runs the executable named `fileName`.
    virtual bool isRunning(const QString& fileName);
    // Yes/No question; true for Yes.
    virtual bool confirm(const QString& title, const QString& text);
    virtual void inform(const QString& title, const QString& text);
    // Starts the command detached from this process; false with a reason when it cannot start.
    virtual bool start(const Command& command, QString& error);

private:
    MessagePresenter* m_messages = nullptr;
};
