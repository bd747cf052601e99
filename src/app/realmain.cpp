#include "app/realmain.h"
#include "os/tracelog.h"

#include "app/korvalin.h"
#include "app/singleinstancechannel.h"
#include "os/deferredusersettings.h"
#include "os/processutils.h"
#include "os/usersettings.h"
#include "widgets/messagepresenter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace {

const QString InstallerDisplayName = QStringLiteral("ZU Virevurod");

// The updater's installer, by executable name; a setting so that packagers may rename it.
QString installerProcessName()
{
    return userSettings()
        .value(QStringLiteral("updater/processName"), QStringLiteral("ZUVirevurod"))
        .toString();
}

// False when the user gives up waiting for the installer to end.
bool waitForInstaller(MessagePresenter& messages)
{
    const QString name = installerProcessName();
    while (isProcessRunning(name)) {
        const auto answer = messages.warning(
            nullptr, QObject::tr("%1 is running").arg(InstallerDisplayName),
            QObject::tr("%1 must be closed to install the updates. Please close %1 to go on "
                        "with the update.")
                .arg(InstallerDisplayName),
            QMessageBox::Retry | QMessageBox::Abort);
        if (answer == QMessageBox::Abort)
            return false;
    }
    return true;
}

void warnAboutQtVersion(MessagePresenter& messages)
{
    const QString built = QStringLiteral(QT_VERSION_STR);
    const QString running = QString::fromLatin1(qVersion());
    if (running == built)
        return;
    messages.show(
        {MessagePresenter::Icon::None, nullptr, QString(),
         QStringLiteral("kv build with Qt : %1 and run with Qt : %2.").arg(built, running),
         QMessageBox::Ok, QMessageBox::NoButton});
}

} // namespace

QString handedOverArgument(const QString& argument, const QDir& startFolder)
{
    if (argument.isEmpty())
        return argument;
    // Joined by hand: QDir takes a name that begins with ':' for one of the program's resources.
    const QString path =
        QDir::cleanPath(argument.startsWith(QLatin1Char('/'))
                            ? argument
                            : startFolder.absolutePath() + QLatin1Char('/') + argument);
    // A name that exists is a file, even when it reads like a link.
    if (Korvalin::isLibraryLink(argument) && !QFileInfo::exists(path))
        return argument;
    return path;
}

int realMain(int& argc, char** argv, MessagePresenter& messages, const StartSequence& start)
{
    // The settings are read whole when they are first opened, just below: a damaged store file
    // (a huge one, a device) would stall the start or fill the memory. It is kept aside.
    const QString damagedSettings = setAsideDamagedUserSettings();
    // A lock left by a run that crashed while it wrote the settings would hold up their first
    // write, and one that is no lock file would hold it up for ever.
    const UserSettingsLockCheck lock = removeStaleUserSettingsLock();
    if (lock.youngEmptyLockMs > 0)
        removeEmptyUserSettingsLockOnceOld();
    if (!damagedSettings.isEmpty())
        std::fprintf(stderr,
                     "The settings file was damaged and has been moved to \"%s\"; the settings "
                     "start afresh.\n",
                     QFile::encodeName(damagedSettings).constData());
    const QByteArray lockFile = QFile::encodeName(userSettingsLockFile());
    if (!lock.setAside.isEmpty())
        std::fprintf(stderr,
                     "The settings lock \"%s\" was not a lock file and has been moved to \"%s\".\n",
                     lockFile.constData(), QFile::encodeName(lock.setAside).constData());
    else if (!lock.setAsideError.isEmpty())
        std::fprintf(stderr,
                     "The settings lock \"%s\" is not a lock file and could not be moved aside "
                     "(%s); the settings may not be saved.\n",
                     lockFile.constData(), lock.setAsideError.toLocal8Bit().constData());
    // A run that crashed while its settings were on a private copy left the copy behind.
    DeferredUserSettings::removeLeftCopies();
    // Another writer's lock on the settings, or one a crash left a moment ago, would hold up
    // every write until it is free, and one may appear at any moment: the program writes on a
    // copy, written to the store whenever its lock is free. Made before the application, so that
    // what it writes at its end is kept too.
    DeferredUserSettings deferredSettings;
    Korvalin app(argc, argv, messages);
    deferredSettings.watch(&app);
    // Later instances wait for their answer until the window can take what they hand over.
    app.setMessagesHeld(true);

    // A file named on the command line is relative to the folder we were started in, which is
    // left just below: make it absolute first (a later instance hands it on in that form too).
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 2)
        arguments[1] = handedOverArgument(arguments.at(1), QDir::current());

    qCDebug(plenoraTrace) << "app dir path: " << QCoreApplication::applicationDirPath();
    qCDebug(plenoraTrace) << "current: " << QDir::current();
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    qCDebug(plenoraTrace) << "current: " << QDir::current();

    if (!waitForInstaller(messages))
        return -1;

    const QString updaterFolder = updaterTempPath();
    if (!updaterFolder.isEmpty())
        removeDirectoryRecursively(updaterFolder);

    warnAboutQtVersion(messages);

    if (app.isRunning()) {
        if (arguments.size() < 2 || arguments.at(1).isEmpty())
            return 0;
        const QString handed = arguments.at(1);
        if (!SingleInstanceChannel::fitsMessage(handed)) {
            // The running instance never got it: say so instead of ending as if it had.
            fprintf(stderr,
                    "plenora-player: could not hand \"%s\" to the running instance: the "
                    "argument is too long\n",
                    qPrintable(handed.left(200)));
            return 2;
        }
        if (app.sendMessage(handed, 5000))
            return 0;
        // The running instance did not take it in time (it drops it when it comes to it), or
        // refused it (its window is closing): this one opens it in a window of its own.
        fprintf(stderr,
                "plenora-player: could not hand \"%s\" to the running instance, which did not "
                "take it; opening it in a window of its own\n",
                qPrintable(handed.left(200)));
    }
    if (arguments.size() >= 2)
        app.setLinkToOpen(arguments.at(1));

    if (!start || !start(app))
        return -1;
    return app.runEventLoop();
}
