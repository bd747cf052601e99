/*
 * Tests the binary entry that lists the views of a document. It holds a 32-bit view count, then
 * for each view a multi-rest byte, a 32-bit group count and one type byte per group, and at the
 * end the 32-bit index of the shown view. Unusable values become empty optionals, and reading
 * stops at the end of the data whatever the counts say.
 */
#include "document/partconfigurationentry.h"

#include "bytebuilder.h"
#include "filesystem/memorystream.h"

#include <gtest/gtest.h>

namespace {

PartConfiguration readBytes(const QByteArray& bytes)
{
    filesystem::MemoryStream stream(bytes, false);
    return PartConfigurationEntry::read(stream);
}

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value; after a failed
// write the bytes so far are still returned.
QByteArray writeRecords(const PartConfiguration& configuration)
{
    filesystem::MemoryStream stream;
    EXPECT_TRUE(PartConfigurationEntry::write(stream, configuration));
    return stream.data();
}

// Full score with notation + tablature and slash-only groups, multi-rest on; one track view
// with tablature; the document view showed view 1.
const QByteArray Fixture =
    ByteBuilder().i32(2).u8({1}).i32(2).u8({0x03, 0x04}).u8({0}).i32(1).u8({0x02}).i32(1);

TEST(PartConfigurationEntryTest, ReadsViewsGroupsAndShownView)
{
    const PartConfiguration configuration = readBytes(Fixture);
    ASSERT_EQ(configuration.views.size(), 2u);
    EXPECT_TRUE(configuration.views[0].multiRest);
    EXPECT_EQ(configuration.views[0].groupTypes,
              (std::vector<std::optional<quint8>>{ScoreViewPartRecord::StandardNotation |
                                                      ScoreViewPartRecord::Tablature,
                                                  ScoreViewPartRecord::Slash}));
    EXPECT_FALSE(configuration.views[1].multiRest);
    EXPECT_EQ(configuration.views[1].groupTypes,
              (std::vector<std::optional<quint8>>{ScoreViewPartRecord::Tablature}));
    EXPECT_EQ(configuration.shownView, 1);
    // One number per view, in the form LayoutConfigurationEntry::read takes as its group counts.
    EXPECT_EQ(configuration.groupCounts(), (std::vector<int>{2, 1}));
}

TEST(PartConfigurationEntryTest, WriterReproducesTheFixture)
{
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(writeRecords(readBytes(Fixture)).toHex(), Fixture.toHex());
}

TEST(PartConfigurationEntryTest, OutOfRangeValuesAreAbsent)
{
    // A group byte with unknown bits, a shown view below -1; a multi-rest byte of 7 is true.
    const PartConfiguration configuration =
        readBytes(ByteBuilder().i32(1).u8({7}).i32(2).u8({0x09, 0x05}).i32(-2));
    // The known bits are 0x01, 0x02 and 0x04. 0x09 contains 0x08 and is absent, while 0x05,
    // notation plus slash, stays; one bad byte does not spoil its neighbour.
    ASSERT_EQ(configuration.views.size(), 1u);
    EXPECT_TRUE(configuration.views[0].multiRest);
    EXPECT_EQ(configuration.views[0].groupTypes,
              (std::vector<std::optional<quint8>>{std::nullopt, 0x05}));
    EXPECT_FALSE(configuration.shownView);

    // -1 is the lowest index that is kept, so it reads as a present value, unlike the -2 above.
    EXPECT_EQ(readBytes(ByteBuilder().i32(0).i32(-1)).shownView, -1);
    // Written back, an absent group type is 0 and an absent shown view -1.
    EXPECT_EQ(writeRecords(configuration).toHex(),
              ByteBuilder().i32(1).u8({1}).i32(2).u8({0x00, 0x05}).i32(-1).bytes().toHex());
}

TEST(PartConfigurationEntryTest, CorruptCountsEndAtTheEntryEnd)
{
    // Only complete views are kept. In the third case the second view announces one group but has
    // no byte for it, so one view remains; a huge group count drops even the first.
    const struct
    {
        const char* name;
        QByteArray bytes;
        size_t views;
    } cases[] = {
        {"huge view count", ByteBuilder().i32(0xFFFFFFFF).u8({0}).i32(1).u8({1}), 1},
        {"huge group count", ByteBuilder().i32(1).u8({0}).i32(0x7FFFFFFF).u8({1, 2, 3}), 0},
        {"cut inside the second view", ByteBuilder().i32(2).u8({0}).i32(0).u8({1}).i32(1), 1},
        {"empty entry", QByteArray(), 0},
        {"cut count", QByteArray(3, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PartConfiguration configuration = readBytes(c.bytes);
        EXPECT_EQ(configuration.views.size(), c.views);
        // The shown view comes last, so any entry cut earlier must leave it absent and not 0.
        EXPECT_FALSE(configuration.shownView);
    }
}

} // namespace
