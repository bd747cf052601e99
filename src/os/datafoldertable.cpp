/*
 * Works out an application's per-user and common data folders, records them by kind and creates
 * them. The per-user path is settled first, since the common one falls back to it.
 */
#include "os/datafoldertable.h"

#include "os/datafolders.h"
#include "os/privatefolders.h"
#include "os/tracelog.h"

#include <QCoreApplication>
#include <QFileInfo>

void DataFolderTable::init(QString application)
{
    if (application.isEmpty())
        application = QCoreApplication::applicationName();
    const QString suffix = application.isEmpty() ? QString() : QLatin1Char('/') + application;

    QString user = specialFolderPath(UserKind);
    if (user.isEmpty())
        user = privateTempRoot() + QStringLiteral("/qt-user");
    user += suffix;

    // A shared folder is used only where an administrator has prepared it for us; the program
    // never creates folders in the system's own data folders.
    QString common;
    const QString system = specialFolderPath(CommonKind);
    // Without an application name the suffix is empty and the test below would look at the system
    // folder itself, so the per-user folder is used instead.
    if (!system.isEmpty() && !suffix.isEmpty()) {
        const QFileInfo info(system + suffix);
        if (info.isDir() && info.isWritable())
            common = info.filePath();
    }
    if (common.isEmpty()) {
        qCDebug(plenoraTrace,
                "No writable shared data folder for %s: the per-user folder serves as common one.",
                qPrintable(application));
        common = user;
    }

    // An entry from an earlier call stays, so a path already handed out remains the recorded one.
    if (!m_folders.contains(UserKind))
        m_folders.insert(UserKind, user);
    if (!m_folders.contains(CommonKind))
        m_folders.insert(CommonKind, common);
    ensureDirectory(user);
    ensureDirectory(common);
}
