#pragma once

#include <QString>

#include <functional>
#include <vector>

class KVRendererStylesheet;
struct LayoutConfiguration;
struct PartConfiguration;

namespace filesystem {
class FileHandle;
class FileSystem;
} // namespace filesystem

// Writes a native score container: the score entry "/score.kvif", then "misc.xml", then the
// per-view entries of every view in order.
class NativeContainerWriter
{
public:
    static constexpr const char* ScorePath = "/score.kvif";

    // Writes the score into the open entry; false when it cannot.
    using ScoreWriter = std::function<bool(filesystem::FileHandle&)>;

    // One document view's entries; parts and layout are null when the document has no score.
    struct View
    {
        const KVRendererStylesheet* stylesheet = nullptr;
        const PartConfiguration* parts = nullptr;
        const LayoutConfiguration* layout = nullptr;
    };

    struct Content
    {
        ScoreWriter writeScore;
        int preferredTrackCount = 0;
        std::vector<View> views;
    };

    // Writes content into an open container. On failure answers false and sets error to one of
    // "Can't open bundle %1 to save the score", "Can't open bundle %1 to save misc info" or
    // "Can't write the view settings of %1", with name for %1.
    static bool writeEntries(filesystem::FileSystem& container, const Content& content,
                             const QString& name, QString* error = nullptr);

    // Builds the container in memory and replaces the file at path only once all of it was
    // written, so a failed save leaves the old file untouched. On failure error gets a message
    // naming path ("Can't access the bundle %1 to save the document" when the file cannot be
    // written).
    static bool save(const QString& path, const Content& content, QString* error = nullptr);
};
