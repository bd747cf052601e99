/*
 * Finds the platform's data folders and gives the program one shared folder table; filling that
 * table calls back into specialFolderPath and ensureDirectory here.
 */
#include "os/datafolders.h"

#include "os/datafoldertable.h"

#include <QDir>
#include <QStandardPaths>

QString specialFolderPath(int kind)
{
    if (kind == DataFolderTable::UserKind)
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (kind == DataFolderTable::CommonKind) {
        QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dirs.isEmpty())
            dirs = QStringLiteral("/usr/local/share:/usr/share");
        // Empty and relative entries are passed over: "data::/opt/share/" gives "/opt/share". A
        // list without an absolute path gives an empty string.
        for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (QDir::isAbsolutePath(dir))
                return QDir::cleanPath(dir);
        }
    }
    return {};
}

bool ensureDirectory(const QString& path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

DataFolderTable& dataFolderTable()
{
    // Built on the first call, and empty until initDataDirectories runs.
    static DataFolderTable table;
    return table;
}

void initDataDirectories(const QString& application)
{
    dataFolderTable().init(application);
}

QString dataDirectory(int kind)
{
    return dataFolderTable().folder(kind);
}
