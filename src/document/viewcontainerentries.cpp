/*
 * Reads and writes a view's stored entries through two local helpers that open an entry, run a
 * callback on its handle and close it. Reading treats a missing entry as ordinary and leaves
 * defaults in place; writing stops at the first failure. readSettings() takes the part entry
 * before the layout entry, because the layout may have to be read with the group counts found
 * there.
 */
#include "document/viewcontainerentries.h"

#include "document/binarystylesheetentry.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "filesystem/filesystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"

#include <algorithm>
#include <functional>

namespace {

// Opens path for reading and runs reader on it; false when the entry is missing or unopenable.
bool readEntry(filesystem::FileSystem& container, const QString& path,
               const std::function<void(filesystem::FileHandle&)>& reader)
{
    filesystem::FileHandle* handle = nullptr;
    if (!container.exists(path))
        return false;
    // The cast gives null for other kinds of file system, and then no size limit applies.
    const auto* packed = dynamic_cast<const filesystem::ContainerFileSystem*>(&container);
    // The size is tested before the entry is opened. One of exactly MaxEntrySize, 4 * 1048576 =
    // 4194304 bytes, still passes.
    if (packed && packed->entrySize(path) > ViewContainerEntries::MaxEntrySize)
        return false;
    if (!container.open(path, &handle, filesystem::FileSystem::Read) || !handle)
        return false;
    // The handle is closed right after this call, so the reader must not keep it. The true
    // returned below says that the reader ran, not that the content made sense.
    reader(*handle);
    container.close(handle);
    return true;
}

// Removes the old entry, then answers whether the writer succeeded, closing the handle in both
// cases. The old content is not put back here when opening or writing fails.
bool writeEntry(filesystem::FileSystem& container, const QString& path,
                const std::function<bool(filesystem::FileHandle&)>& writer)
{
    if (container.exists(path))
        container.remove(path);
    filesystem::FileHandle* handle = nullptr;
    if (!container.open(path, &handle, filesystem::FileSystem::ReadWrite) || !handle)
        return false;
    const bool ok = writer(*handle);
    container.close(handle);
    return ok;
}

} // namespace

std::unique_ptr<KVRendererStylesheet>
ViewContainerEntries::readStylesheet(filesystem::FileSystem& container,
                                     const QStringList& fontFolders)
{
    std::unique_ptr<KVRendererStylesheet> sheet;
    // The answer can be ignored: sheet is assigned inside the reader, so it stays null when the
    // reader is not run.
    readEntry(container, QString::fromLatin1(BinaryStylesheetEntry::Path),
              [&](filesystem::FileHandle& handle) {
                  sheet = BinaryStylesheetEntry::read(handle, fontFolders);
              });
    return sheet;
}

ViewContainerEntries::StyleRepairs
ViewContainerEntries::styleRepairs(filesystem::FileSystem& container)
{
    StyleRepairs repairs;
    readEntry(container, QString::fromLatin1(BinaryStylesheetEntry::Path),
              [&](filesystem::FileHandle& handle) {
                  // No font folders are passed, since this read is about the two lists of repairs.
                  repairs.stylesheet = BinaryStylesheetEntry::read(handle, {}, &repairs.clampedKeys,
                                                                   &repairs.cutTemplates);
              });
    return repairs;
}

ViewContainerSettings ViewContainerEntries::readSettings(filesystem::FileSystem& container,
                                                         const std::vector<int>& groupCounts)
{
    ViewContainerSettings settings;
    readEntry(container, QString::fromLatin1(PartConfigurationEntry::Path),
              [&](filesystem::FileHandle& handle) {
                  settings.parts = PartConfigurationEntry::read(handle);
              });
    // A stored -1 is carried over as it is; an absent value leaves the default 0.
    if (settings.parts && settings.parts->shownView)
        settings.shownView = *settings.parts->shownView;

    // The caller's shape wins over the stored one. With neither, the layout is read with an empty
    // shape.
    const std::vector<int> shape =
        groupCounts.empty() && settings.parts ? settings.parts->groupCounts() : groupCounts;
    const bool hasLayout = readEntry(container, QString::fromLatin1(LayoutConfigurationEntry::Path),
                                     [&](filesystem::FileHandle& handle) {
                                         settings.layout =
                                             LayoutConfigurationEntry::read(handle, shape);
                                     });
    if (!hasLayout) {
        settings.displayMode = LayoutConfiguration::PageOneColumn;
        return settings;
    }
    settings.displayMode = settings.layout->displayMode;
    // Flags {true, false, true} for the full score turn a shown view of 0 into 1; a stored 2 or -1
    // is left alone.
    if (settings.shownView == 0 && !settings.layout->visibility.empty()) {
        const std::vector<bool>& fullScore = settings.layout->visibility.front();
        if (std::find(fullScore.begin(), fullScore.end(), false) != fullScore.end())
            settings.shownView = 1;
    }
    return settings;
}

bool ViewContainerEntries::write(filesystem::FileSystem& container,
                                 const KVRendererStylesheet& stylesheet,
                                 const PartConfiguration* parts, const LayoutConfiguration* layout)
{
    if (!writeEntry(container, QString::fromLatin1(BinaryStylesheetEntry::Path),
                    [&](filesystem::FileHandle& handle) {
                        return BinaryStylesheetEntry::write(handle, stylesheet);
                    }))
        return false;
    // With either pointer null, neither entry is written and the call still succeeds; part and
    // layout entries already in the container stay untouched.
    if (!parts || !layout)
        return true;
    if (!writeEntry(container, QString::fromLatin1(PartConfigurationEntry::Path),
                    [&](filesystem::FileHandle& handle) {
                        return PartConfigurationEntry::write(handle, *parts);
                    }))
        return false;
    return writeEntry(container, QString::fromLatin1(LayoutConfigurationEntry::Path),
                      [&](filesystem::FileHandle& handle) {
                          return LayoutConfigurationEntry::write(handle, *layout);
                      });
}
