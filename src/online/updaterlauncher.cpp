/*
 * Builds the updater's command from the settings, starts it as a separate process and puts
 * questions and notices to the presenter. The steps do not call one another: start() runs the
 * command as given, so the caller has to check isValid() first.
 */
#include "online/updaterlauncher.h"

#include "os/processutils.h"
#include "widgets/messagepresenter.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

UpdaterLauncher::~UpdaterLauncher() = default;

UpdaterLauncher::Command UpdaterLauncher::configuredCommand(const QDir& programFolder)
{
    const QSettings settings;
    Command command;
    command.program = settings.value(QStringLiteral("updater/command")).toString().trimmed();
    // A command of blanks only is empty after trimming and gives the invalid Command.
    if (command.program.isEmpty())
        return {};
    command.arguments = settings.value(QStringLiteral("updater/arguments")).toStringList();
    command.arguments << QDir::toNativeSeparators(programFolder.absolutePath());
    return command;
}

bool UpdaterLauncher::isRunning(const QString& fileName)
{
    return isProcessRunning(fileName);
}

bool UpdaterLauncher::confirm(const QString& title, const QString& text)
{
    MessagePresenter& messages = m_messages ? *m_messages : MessagePresenter::none();
    // No is the default button, and an answer other than Yes counts as No.
    return messages.question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) == QMessageBox::Yes;
}

void UpdaterLauncher::inform(const QString& title, const QString& text)
{
    MessagePresenter& messages = m_messages ? *m_messages : MessagePresenter::none();
    messages.information(nullptr, title, text);
}

bool UpdaterLauncher::start(const Command& command, QString& error)
{
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (process.startDetached())
        return true;
    // Read here because the reason is lost with the local QProcess on return.
    error = process.errorString();
    return false;
}
