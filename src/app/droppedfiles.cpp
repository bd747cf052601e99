/*
 * Turns the URLs of a drop into lists of banks and scores, and decides how a drop is accepted.
 * collectDroppedFiles sends each local URL to one Walker, as a folder to walk or as a file to
 * take. The Walker is shared by the whole drop, so the file limit and the set of visited folders
 * apply across all dropped items.
 */
#include "app/droppedfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>

namespace {

// Writes straight into the caller's result and keeps references to it and to the limits, so both
// must outlive it.
class Walker
{
public:
    Walker(DroppedFiles& result, const DropWalkLimits& limits) : m_result(result), m_limits(limits)
    {
    }

    void take(const QString& path)
    {
        if (path.isEmpty())
            return;
        // Tested before adding, so a drop of exactly maxFiles files is not marked as truncated;
        // the next file is what sets it.
        if (taken() >= m_limits.maxFiles) {
            m_result.truncated = true;
            m_full = true;
            return;
        }
        if (path.endsWith(QLatin1String(".kvbank"), Qt::CaseInsensitive))
            m_result.banks.append(path);
        else
            m_result.scores.append(path);
    }

    void walk(const QString& folder, int depth)
    {
        // The canonical path resolves links, so a folder reached by two routes, or dropped twice,
        // is walked once.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || m_visited.contains(canonical))
            return; // unreadable, or a link back into a folder already walked
        m_visited.insert(canonical);
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (m_full)
                return;
            if (entry.isDir()) {
                // A dropped folder has depth 0. With maxDepth 8, folders at depth 8 are still
                // listed but their subfolders are not, while the walk goes on with the other
                // entries.
                if (depth >= m_limits.maxDepth)
                    m_result.truncated = true;
                else
                    walk(entry.absoluteFilePath(), depth + 1);
            } else if (entry.isFile()) {
                take(entry.absoluteFilePath());
            }
        }
    }

private:
public:
    bool isFull() const { return m_full; }

private:
    int taken() const { return int(m_result.banks.size() + m_result.scores.size()); }

    DroppedFiles& m_result;
    const DropWalkLimits& m_limits;
    QSet<QString> m_visited;
    // Set by the file limit only. truncated cannot serve here, because a folder that is too deep
    // sets it too and must not end the walk.
    bool m_full = false;
};

} // namespace

DroppedFiles collectDroppedFiles(const QList<QUrl>& urls, const DropWalkLimits& limits)
{
    DroppedFiles result;
    Walker walker(result, limits);
    for (const QUrl& url : urls) {
        if (walker.isFull())
            break;
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir())
            walker.walk(path, 0);
        else
            walker.take(path);
    }
    return result;
}

bool carriesLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasFormat(QStringLiteral("text/uri-list")))
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

Qt::DropAction fileDropAction(Qt::DropActions possible)
{
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    if (possible & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}
