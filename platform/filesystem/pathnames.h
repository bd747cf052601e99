#pragma once

#include <QString>
#include <optional>

namespace filesystem {

// The canonical form of a path inside a file system: "/" separators (a backslash counts as one),
// no leading, trailing or doubled separators, no "." segments. Empty for the root. Nothing for a
// path with a ".." segment or a NUL character: such a path names no file.
std::optional<QString> normalizePath(const QString& path);

} // namespace filesystem
