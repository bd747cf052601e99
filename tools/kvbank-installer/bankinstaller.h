#pragma once

#include <QString>
#include <QStringList>

// Installs sound-bank packages (".kvbank") into one sound-bank folder of the user's own.
//
// A package is a ZIP archive holding "manifest.json" and the files it lists:
//   {"format": 1, "id": "nylon-strings", "name": "Nylon Strings", "version": "1.0",
//    "soundfont": "nylon.sf2",
//    "files": [{"path": "nylon.sf2", "size": 1234, "sha256": "<64 hex digits>"}]}
// The id names the bank's folder; "soundfont" is the SoundFont the sound engine loads, one of
// the listed files. Every other entry of the archive must be listed, with its exact size and
// SHA-256.
//
// Nothing of a package reaches the sound-bank folder before all of it was checked: entries with
// absolute paths, ".." or empty components, backslashes or drive letters, links, devices and
// other special files, names that repeat (letter case ignored), too many or too large entries
// are refused; the files are unpacked into a temporary folder beside the bank folders, compared
// with the manifest, and the finished folder replaces an older one of the same id in one rename.
namespace bankinstaller {

struct Limits
{
    int maxEntries = 64;
    qint64 maxEntryBytes = qint64(1) << 30;
    qint64 maxTotalBytes = qint64(2) << 30;
    qint64 maxManifestBytes = 64 * 1024;
};

struct Result
{
    bool installed = false;
    // Why the package was refused; empty when it was installed.
    QString error;
    // The installed bank's folder.
    QString folder;
};

// Installs one package into `soundBankFolder` (created when missing).
Result install(const QString& packagePath, const QString& soundBankFolder,
               const Limits& limits = {});

// The installed banks' SoundFonts, newest installation first: "<folder>/<id>/<soundfont>" for
// every bank folder whose manifest names a SoundFont that exists.
QStringList installedSoundFonts(const QString& soundBankFolder);

} // namespace bankinstaller
