#pragma once

#include <QString>

// True when another process of this machine (not this one) runs an executable whose file name
// is exactly `exeName` (letter case significant). Reads /proc: the executable link where it may
// be read, otherwise the kernel's command name when the name fits in it.
bool isProcessRunning(const QString& exeName);

// The updater's temporary folder, "Velmora Music/Plenora Player/Updater" below the private
// temporary root, created when missing. Empty when no private root can be had.
QString updaterTempPath();

// Deletes the folder `path` with its content, best effort. Symbolic links are never followed:
// a link (also `path` itself) is removed, its target stays. Hidden entries (names beginning with
// a dot) and special files stay, and so do the folders holding them.
void removeDirectoryRecursively(const QString& path);
