#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Decides whether a music-font path taken from a document may be used. A document is outside
// input, so its font path may only name a compiled-in font or a regular file (after following
// links) inside one of the allowed folders (the program's fonts folder, the user's data
// folder), or a file the user chose himself, no larger than MaxFileSize.
class MusicFontPath
{
public:
    static constexpr qint64 MaxFileSize = qint64(16) << 20;

    // The compiled-in music fonts.
    static QStringList builtInFonts();
    static QString defaultFont();

    static bool isAcceptable(const QString& path, const QStringList& allowedFolders);
    // A file the user chose as a music font: acceptable from now on wherever it lies. GUI
    // thread only.
    static void allowFile(const QString& path);
    // path when it is acceptable, else the default font.
    static QString checked(const QString& path, const QStringList& allowedFolders);
    // The font's bytes when the path is acceptable and the file still fits MaxFileSize while
    // it is read; empty otherwise.
    static QByteArray read(const QString& path, const QStringList& allowedFolders);
};
