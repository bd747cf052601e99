/*
 * Both kinds of slash split a path, and the kept segments are joined again, so "a\.\b//" and "a/b"
 * give one key.
 */
#include "filesystem/pathnames.h"

#include <QStringList>

namespace filesystem {

std::optional<QString> normalizePath(const QString& path)
{
    if (path.contains(QChar(0)))
        return std::nullopt;
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    for (const QString& segment : unified.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        // Refused rather than resolved: even "a/../b" gives nothing.
        if (segment == QLatin1String(".."))
            return std::nullopt;
        kept << segment;
    }
    return kept.join(QLatin1Char('/'));
}

} // namespace filesystem
