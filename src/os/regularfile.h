#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whole-file reads of paths that come from outside (drops, the command line, settings): only a
// regular file is read (a named pipe, a device, a socket or a folder is refused, also behind a
// symbolic link, and a pipe is never waited on), and never more than its size allows.

// True when `path` names a regular file once links are followed. Qt resource paths (":/...")
// count as regular files.
bool isRegularFile(const QString& path);

// The bytes of the regular file at `path`, at most `maxBytes` of them. Nothing (and, with
// `error`, the reason) for a path that is not a regular file, a file larger than `maxBytes`
// (also one that grows past it while read), or a read failure.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes,
                                          QString* error = nullptr);
