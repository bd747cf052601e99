/*
 * Accepts a font path when it is a compiled-in name, a file registered through allowFile or a file
 * below an allowed folder. checked and read both ask isAcceptable, so one rule decides for both.
 * Registered files stay in a list for the life of the process, and files and folders are compared
 * by canonical path, with links and ".." resolved.
 */
#include "document/musicfontpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Canonical paths of the files the user chose.
QStringList& chosenFiles()
{
    static QStringList files;
    return files;
}

} // namespace

QStringList MusicFontPath::builtInFonts()
{
    return {QStringLiteral(":/renderer/resources/notes.svg"),
            QStringLiteral(":/renderer/resources/notes_jazz.svg")};
}

QString MusicFontPath::defaultFont()
{
    return builtInFonts().constFirst();
}

bool MusicFontPath::isAcceptable(const QString& path, const QStringList& allowedFolders)
{
    if (builtInFonts().contains(path))
        return true;
    // Any other resource path, URL or relative name is refused.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || !QDir::isAbsolutePath(path))
        return false;

    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty when the file does not exist.
    if (canonical.isEmpty())
        return false;
    const QFileInfo target(canonical);
    if (!target.isFile() || target.size() > MaxFileSize)
        return false;
    if (chosenFiles().contains(canonical))
        return true;

    for (const QString& folder : allowedFolders) {
        if (folder.isEmpty())
            continue;
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty())
            continue;
        // The closing slash keeps sibling folders out: root "/data/fonts" must not match
        // "/data/fonts2/a.svg". A root of "/" already ends in one.
        if (canonical.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
            return true;
    }
    return false;
}

void MusicFontPath::allowFile(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A file that does not exist at this moment is not recorded.
    if (!canonical.isEmpty() && !chosenFiles().contains(canonical))
        chosenFiles().append(canonical);
}

QString MusicFontPath::checked(const QString& path, const QStringList& allowedFolders)
{
    return isAcceptable(path, allowedFolders) ? path : defaultFont();
}

QByteArray MusicFontPath::read(const QString& path, const QStringList& allowedFolders)
{
    if (!isAcceptable(path, allowedFolders))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file may have grown since it was checked.
    QByteArray bytes = file.read(MaxFileSize + 1);
    // Asking for one byte over the limit tells a larger file from one of exactly MaxFileSize.
    if (bytes.size() > MaxFileSize)
        return {};
    return bytes;
}
