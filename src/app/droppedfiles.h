#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <Qt>

class QMimeData;

// The local files of a drop on the main window, sorted into sound banks (".kvbank", any letter
// case) and everything else. Dropped folders are walked recursively, following symbolic links,
// within limits: a drop of a home folder or a link cycle must not stall the window.
struct DroppedFiles
{
    QStringList banks;
    QStringList scores;
    // True when a limit cut the walk short; the lists then hold what was found until then.
    bool truncated = false;
};

struct DropWalkLimits
{
    // Folder levels below a dropped folder that are entered; deeper folders are skipped.
    int maxDepth = 8;
    // Files taken in all; the walk stops there.
    int maxFiles = 2000;
};

// Files of dropped folders come in name order; non-local URLs are ignored.
DroppedFiles collectDroppedFiles(const QList<QUrl>& urls, const DropWalkLimits& limits = {});

// How the window takes a drop of files: as a copy, else as a link; never as a move, after which
// the source (a file manager) may delete the files. IgnoreAction when the drag offers neither.
Qt::DropAction fileDropAction(Qt::DropActions possible);

// True when the dragged data carries a URL list with at least one local file or folder.
// Looks at the URLs only; nothing is read from disk.
bool carriesLocalFiles(const QMimeData* data);
