#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace filesystem {
class FileHandle;
}

// Which staves one score view shows: its multi-rest flag and, per track view group, the
// group's track-view type bits.
struct ScoreViewPartRecord
{
    // Track-view type bits of a group.
    static constexpr quint8 StandardNotation = 0x1;
    static constexpr quint8 Tablature = 0x2;
    static constexpr quint8 Slash = 0x4;
    static constexpr quint8 AllTypes = StandardNotation | Tablature | Slash;

    bool multiRest = false;
    // Absent for a stored byte with bits beyond AllTypes: that group keeps its settings.
    std::vector<std::optional<quint8>> groupTypes;

    bool operator==(const ScoreViewPartRecord&) const = default;
};

// The content of "/PartConfiguration": one record per score view in collection order (index 0
// the full score), then the index of the score view the document view showed.
struct PartConfiguration
{
    std::vector<ScoreViewPartRecord> views;
    // -1 when the view showed none; absent when missing or below -1.
    std::optional<qint32> shownView;

    // The number of track view groups of each view, the shape "/LayoutConfiguration" is read by.
    std::vector<int> groupCounts() const;

    bool operator==(const PartConfiguration&) const = default;
};

// Big-endian reader and writer of "/PartConfiguration".
class PartConfigurationEntry
{
public:
    static constexpr const char* Path = "/PartConfiguration";

    // Reads up to the end of the entry. Counts are capped by the bytes left, so a corrupt count
    // ends at once; a view record cut short by the end is dropped.
    static PartConfiguration read(filesystem::FileHandle& handle);
    // An absent group type is written as 0 and an absent shown view as -1. False when a write
    // fails.
    static bool write(filesystem::FileHandle& handle, const PartConfiguration& configuration);
};
