#pragma once

#include "document/layoutconfigurationentry.h"
#include "document/partconfigurationentry.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class KVRendererStylesheet;

namespace filesystem {
class FileSystem;
}

// What a document view reads from a score container when it attaches, settled into the values
// it applies.
struct ViewContainerSettings
{
    std::optional<PartConfiguration> parts;
    std::optional<LayoutConfiguration> layout;
    // The score view to show: the stored index (0 when none is stored), moved from the full
    // score (0) to view 1 when a group of the full score is hidden.
    int shownView = 0;
    // The display-mode byte to apply: page mode without a layout entry, none for a stored byte
    // outside the known modes.
    std::optional<quint8> displayMode;
};

// The three per-view entries of a score container ("/BinaryStylesheet", "/PartConfiguration",
// "/LayoutConfiguration"), read and written through the container's file system.
class ViewContainerEntries
{
public:
    // A view entry that announces more unpacked bytes is read as missing, never unpacked.
    static constexpr qint64 MaxEntrySize = qint64(4) << 20;

    // The view's stylesheet, or null when the entry is missing or cannot be opened.
    static std::unique_ptr<KVRendererStylesheet> readStylesheet(filesystem::FileSystem& container,
                                                                const QStringList& fontFolders);
    // What reading the stylesheet entry changes: the style keys whose numbers lie outside what
    // can be drawn (brought into range) and the page header and footer templates that are too
    // long (cut); both empty, and the stylesheet read null, when the entry is missing.
    struct StyleRepairs
    {
        QStringList clampedKeys;
        QStringList cutTemplates;
        std::unique_ptr<KVRendererStylesheet> stylesheet;
    };
    static StyleRepairs styleRepairs(filesystem::FileSystem& container);

    // Reads the part and layout entries. groupCounts is the shape of the score's view collection
    // (groups per view); when empty, the shape stored in "/PartConfiguration" is used.
    static ViewContainerSettings readSettings(filesystem::FileSystem& container,
                                              const std::vector<int>& groupCounts);

    // Writes the stylesheet and, when the document has a score (parts and layout given), the
    // other two entries; an existing entry is replaced. Stops at the first entry that cannot be
    // opened or written and answers false.
    static bool write(filesystem::FileSystem& container, const KVRendererStylesheet& stylesheet,
                      const PartConfiguration* parts, const LayoutConfiguration* layout);
};
