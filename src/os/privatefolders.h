#pragma once

#include <QString>

// Folders that only the current user may enter. Temporary files of the program and the
// single-instance socket live below them, so that no other account can plant a link or a
// socket there.

// Creates `path` (one level) with mode 0700 when it is missing and checks that it is a real
// folder (no symbolic link) owned by the current user that nobody else may enter; a folder of
// ours with looser modes is tightened to 0700. Returns false, with a reason in `error`, when the
// folder is not safe to use.
bool makePrivateFolder(const QString& path, QString* error = nullptr);

// The per-user root of the program's temporary folders: "plenora-player-<uid>" in the system
// temporary folder, private as above. Empty when it cannot be made safe.
QString privateTempRoot();

// The per-user folder for run-time files such as the single-instance socket:
// "$XDG_RUNTIME_DIR/plenora-player" when that variable names a private folder of ours,
// otherwise privateTempRoot(). Empty when no safe folder can be had.
QString privateRuntimeFolder();
