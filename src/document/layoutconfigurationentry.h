#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace filesystem {
class FileHandle;
}

// The content of "/LayoutConfiguration": a document view's zoom index and display mode and the
// visibility of every track view group of every score view.
struct LayoutConfiguration
{
    // Zoom indices: 0-10 the zoom table, 11 fit width, 12 fit height, 13 fit page, -1 a free
    // factor.
    static constexpr qint32 FreeZoom = -1;
    static constexpr qint32 MaxZoomIndex = 13;

    // The stored display-mode byte.
    enum DisplayMode : quint8
    {
        PageOneColumn = 0,
        PageTwoColumns = 1,
        Parchment = 2,
        VerticalScreen = 3,
        HorizontalScreen = 4,
    };
    // Written for a mode that has no byte; readers apply no mode for it.
    static constexpr quint8 NoDisplayMode = 0xFF;

    // Absent when missing or outside -1..13.
    std::optional<qint32> zoomIndex;
    // Absent when missing or above HorizontalScreen: no mode is applied then.
    std::optional<quint8> displayMode;
    // Written for other readers; this program does not apply it.
    bool multiVoice = false;
    // Per score view in collection order, per track view group; a view or group the entry
    // ended before is missing from the list.
    std::vector<std::vector<bool>> visibility;
    // The score cursor's track when written; not applied.
    qint32 cursorTrack = 0;

    bool operator==(const LayoutConfiguration&) const = default;

    // The byte for a renderer display mode (0 page, 1 parchment, 2 horizontal screen,
    // 3 vertical screen); absent for any other mode.
    static std::optional<quint8> displayModeByte(int rendererMode, bool onePageColumn);
};

// Big-endian reader and writer of "/LayoutConfiguration".
class LayoutConfigurationEntry
{
public:
    static constexpr const char* Path = "/LayoutConfiguration";

    // The entry stores no group counts: groupCounts gives the number of track view groups of
    // each score view. Reading stops at the end of the entry.
    static LayoutConfiguration read(filesystem::FileHandle& handle,
                                    const std::vector<int>& groupCounts);
    // Visible groups are written as 0xFF, an absent zoom index as -1 and an absent display
    // mode as NoDisplayMode. False when a write fails.
    static bool write(filesystem::FileHandle& handle, const LayoutConfiguration& configuration);
};
