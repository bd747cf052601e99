/*
 * Tests how a layout configuration is read from and written to its binary entry: a 32-bit zoom
 * index, a display mode byte, a multi-voice byte, one visibility byte per group and a 32-bit
 * cursor track. The entry does not store how many groups each view has, so the reader is given
 * these counts. Values out of range become empty optionals, and a short entry gives what could be
 * read.
 */
#include "document/layoutconfigurationentry.h"

#include "bytebuilder.h"
#include "filesystem/memorystream.h"

#include <gtest/gtest.h>

namespace {

LayoutConfiguration readBytes(const QByteArray& bytes, const std::vector<int>& groupCounts)
{
    filesystem::MemoryStream stream(bytes, false);
    return LayoutConfigurationEntry::read(stream, groupCounts);
}

TEST(LayoutConfigurationEntryTest, ReadsZoomModeVisibilityAndCursorTrack)
{
    // Zoom 7, vertical screen, multi-voice; full score with a visible and a hidden group, one
    // track view whose group is marked visible by 1 rather than 0xFF; cursor on track 2.
    const QByteArray bytes = ByteBuilder().i32(7).u8({3, 1}).u8({0xFF, 0x00}).u8({0x01}).i32(2);
    // The counts {2, 1} take two visibility bytes for the first view and one for the second; the
    // cursor track starts right after them.
    const LayoutConfiguration layout = readBytes(bytes, {2, 1});
    EXPECT_EQ(layout.zoomIndex, 7);
    EXPECT_EQ(layout.displayMode, LayoutConfiguration::VerticalScreen);
    EXPECT_TRUE(layout.multiVoice);
    EXPECT_EQ(layout.visibility, (std::vector<std::vector<bool>>{{true, false}, {true}}));
    EXPECT_EQ(layout.cursorTrack, 2);

    filesystem::MemoryStream stream;
    ASSERT_TRUE(LayoutConfigurationEntry::write(stream, layout));
    // Writing normalises: the 0x01 that was read as visible comes back as 0xFF.
    EXPECT_EQ(stream.data().toHex(),
              ByteBuilder().i32(7).u8({3, 1}).u8({0xFF, 0x00}).u8({0xFF}).i32(2).bytes().toHex());
}

TEST(LayoutConfigurationEntryTest, ZoomAndModeOutsideTheirRangesAreAbsent)
{
    // Zoom is kept from -1 to 13 and mode from 0 to 4. The last case shows that a bad zoom does
    // not discard a good mode.
    const struct
    {
        qint64 zoom;
        int mode;
        std::optional<qint32> expectedZoom;
        std::optional<quint8> expectedMode;
    } cases[] = {
        {-1, 0, -1, 0},
        {13, 4, 13, 4},
        {-2, 5, std::nullopt, std::nullopt},
        {14, 0xFF, std::nullopt, std::nullopt},
        {0x7FFFFFFF, 2, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        const LayoutConfiguration layout =
            readBytes(ByteBuilder().i32(c.zoom).u8({c.mode, 0}).i32(0), {});
        EXPECT_EQ(layout.zoomIndex, c.expectedZoom);
        EXPECT_EQ(layout.displayMode, c.expectedMode);
    }
}

TEST(LayoutConfigurationEntryTest, ShortEntryStopsWhereItEnds)
{
    // Five flags are announced but one byte is left: the first view keeps that flag, the second is
    // not added, and the cursor track stays 0.
    const LayoutConfiguration cut = readBytes(ByteBuilder().i32(4).u8({0, 0}).u8({0xFF}), {3, 2});
    EXPECT_EQ(cut.zoomIndex, 4);
    EXPECT_EQ(cut.visibility, (std::vector<std::vector<bool>>{{true}}));
    EXPECT_EQ(cut.cursorTrack, 0);

    // With no bytes left, reading must end with the data and not with the count.
    const LayoutConfiguration huge = readBytes(ByteBuilder().i32(1).u8({0, 0}), {0x7FFFFFFF});
    EXPECT_EQ(huge.visibility, (std::vector<std::vector<bool>>{{}}));
    EXPECT_FALSE(readBytes(QByteArray(2, 0), {1}).zoomIndex);
}

TEST(LayoutConfigurationEntryTest, WriterReplacesWhatItCannotEncode)
{
    // Zoom 40 is written as -1 and mode 9 as 0xFF. Read back, -1 is a valid zoom, while 0xFF is an
    // absent mode.
    LayoutConfiguration layout;
    layout.zoomIndex = 40;
    layout.displayMode = 9;
    filesystem::MemoryStream stream;
    ASSERT_TRUE(LayoutConfigurationEntry::write(stream, layout));
    EXPECT_EQ(stream.data().toHex(), ByteBuilder().i32(-1).u8({0xFF, 0}).i32(0).bytes().toHex());
}

TEST(LayoutConfigurationEntryTest, RendererModesMapToStoredBytes)
{
    // Here the flag picks between bytes 0 and 1 for mode 0. The other modes are not in byte order:
    // 1 gives 2, 2 gives 4 and 3 gives 3.
    EXPECT_EQ(LayoutConfiguration::displayModeByte(0, true), 0);
    EXPECT_EQ(LayoutConfiguration::displayModeByte(0, false), 1);
    EXPECT_EQ(LayoutConfiguration::displayModeByte(1, true), 2);
    EXPECT_EQ(LayoutConfiguration::displayModeByte(2, true), 4);
    EXPECT_EQ(LayoutConfiguration::displayModeByte(3, false), 3);
    EXPECT_FALSE(LayoutConfiguration::displayModeByte(4, true));
    EXPECT_FALSE(LayoutConfiguration::displayModeByte(-1, true));
}

} // namespace
