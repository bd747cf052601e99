/*
 * Converts a layout configuration to and from its binary entry. The order is fixed and big-endian:
 * zoom as an integer, display mode and multi-voice as one byte each, one byte per visibility group
 * of each view, and the cursor track as an integer. No lengths are stored, so the reader needs the
 * group counts from outside. Reading accepts an entry that ends early and returns what it has so
 * far; writing reports failure.
 */
#include "document/layoutconfigurationentry.h"

#include "filesystem/filehandle.h"

#include <QByteArray>

#include <algorithm>

// An unknown renderer mode gives no value, which write() stores as NoDisplayMode.
std::optional<quint8> LayoutConfiguration::displayModeByte(int rendererMode, bool onePageColumn)
{
    switch (rendererMode) {
    case 0:
        return onePageColumn ? PageOneColumn : PageTwoColumns;
    case 1:
        return Parchment;
    case 2:
        return HorizontalScreen;
    case 3:
        return VerticalScreen;
    default:
        return std::nullopt;
    }
}

LayoutConfiguration LayoutConfigurationEntry::read(filesystem::FileHandle& handle,
                                                   const std::vector<int>& groupCounts)
{
    handle.setBigEndian();
    LayoutConfiguration result;
    const qint32 zoom = handle.readInt();
    // The end is tested after the read and before the value is used, so a number cut short is
    // never taken for a zoom index.
    if (handle.isEndOfData())
        return result;
    // A zoom out of range is dropped, but reading goes on: the fields after it are still in their
    // places.
    if (zoom >= LayoutConfiguration::FreeZoom && zoom <= LayoutConfiguration::MaxZoomIndex)
        result.zoomIndex = zoom;

    const quint8 mode = handle.readByte();
    if (handle.isEndOfData())
        return result;
    if (mode <= LayoutConfiguration::HorizontalScreen)
        result.displayMode = mode;

    result.multiVoice = handle.readByte() != 0;
    if (handle.isEndOfData())
        return result;

    // With counts 1 and 3 the views take one and three bytes. If only two bytes are left for the
    // second view, it gets two groups and reading stops there, with the cursor track not read.
    for (int count : groupCounts) {
        const qint64 wanted = std::max(count, 0);
        const QByteArray bytes = handle.readBytes(wanted);
        std::vector<bool> groups;
        groups.reserve(bytes.size());
        for (char byte : bytes)
            groups.push_back(byte != 0);
        result.visibility.push_back(std::move(groups));
        if (bytes.size() < wanted)
            return result;
    }

    const qint32 cursorTrack = handle.readInt();
    if (!handle.isEndOfData())
        result.cursorTrack = cursorTrack;
    return result;
}

bool LayoutConfigurationEntry::write(filesystem::FileHandle& handle,
                                     const LayoutConfiguration& configuration)
{
    handle.setBigEndian();
    const qint32 zoom = configuration.zoomIndex.value_or(LayoutConfiguration::FreeZoom);
    const bool zoomValid =
        zoom >= LayoutConfiguration::FreeZoom && zoom <= LayoutConfiguration::MaxZoomIndex;
    const quint8 mode = configuration.displayMode.value_or(LayoutConfiguration::NoDisplayMode);
    // From here on the first failed write stops all later ones, because each step runs only while
    // ok is true.
    bool ok = handle.writeInt(zoomValid ? zoom : LayoutConfiguration::FreeZoom);
    ok = ok && handle.writeByte(mode <= LayoutConfiguration::HorizontalScreen
                                    ? mode
                                    : LayoutConfiguration::NoDisplayMode);
    ok = ok && handle.writeByte(configuration.multiVoice ? 1 : 0);
    QByteArray visibility;
    // The views' groups are joined without separators: {shown} and {shown, hidden} become FF FF
    // 00. They can be told apart again only with the same group counts.
    for (const std::vector<bool>& view : configuration.visibility)
        for (bool visible : view)
            visibility.append(visible ? char(0xFF) : char(0));
    ok = ok && handle.write(visibility) == visibility.size();
    return ok && handle.writeInt(configuration.cursorTrack);
}
