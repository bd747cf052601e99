/*
 * Feeds hand-built binary entries in a RAM file system to ViewContainerEntries and checks the
 * settings, stylesheet and files that come out. The parts entry gives the views and their groups,
 * the layout entry a display mode and one visibility byte per group. Together they settle which
 * view is shown.
 */
#include "document/viewcontainerentries.h"

#include "bytebuilder.h"
#include "filesystem/filehandle.h"
#include "filesystem/ramfilesystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"

#include <gtest/gtest.h>

namespace {

// Two score views: the full score with two groups, one track view with one group.
const QByteArray Parts =
    ByteBuilder().i32(2).u8({0}).i32(2).u8({1, 2}).u8({0}).i32(1).u8({2}).i32(0);

// The visibility bytes run on flat across the views. With the groups in Parts, the first two
// belong to the full score and the third to the track view.
QByteArray layout(int mode, std::initializer_list<int> visibility)
{
    return ByteBuilder().i32(4).u8({mode, 0}).u8(visibility).i32(0);
}

TEST(ViewContainerEntriesTest, SettlesShownViewAndDisplayMode)
{
    // The shown view is the integer that closes the parts entry. A stored 0 becomes 1 when a group
    // of the full score is hidden, as with the bytes 0xFF, 0, 0xFF; a hidden group of the track
    // view changes nothing.
    const struct
    {
        const char* name;
        QByteArray parts;
        QByteArray layout; // empty: no entry
        int shownView;
        std::optional<quint8> displayMode;
    } cases[] = {
        {"all visible", Parts, layout(2, {0xFF, 0xFF, 0}), 0, 2},
        {"hidden group of the full score shows view 1", Parts, layout(3, {0xFF, 0, 0xFF}), 1, 3},
        {"visibility byte 1 is visible", Parts, layout(0, {1, 1, 0}), 0, 0},
        {"no layout entry gives page mode", Parts, {}, 0, 0},
        {"mode byte 5 applies no mode", Parts, layout(5, {0xFF, 0xFF, 0xFF}), 0, std::nullopt},
        {"stored shown view 1 stays",
         ByteBuilder().i32(2).u8({0}).i32(2).u8({1, 2}).u8({0}).i32(1).u8({2}).i32(1),
         layout(0, {0xFF, 0xFF, 0xFF}), 1, 0},
        {"no parts entry", {}, layout(1, {}), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filesystem::RAMFileSystem container;
        // An empty array stands for an entry that is absent, so no file is made for it, not even
        // an empty one.
        if (!c.parts.isEmpty())
            container.setFileData("/PartConfiguration", c.parts);
        if (!c.layout.isEmpty())
            container.setFileData("/LayoutConfiguration", c.layout);
        const ViewContainerSettings settings = ViewContainerEntries::readSettings(container, {});
        EXPECT_EQ(settings.shownView, c.shownView);
        EXPECT_EQ(settings.displayMode, c.displayMode);
        // The layout is there whenever its entry is, even for mode byte 5, which yields no display
        // mode.
        EXPECT_EQ(settings.layout.has_value(), !c.layout.isEmpty());
    }
}

TEST(ViewContainerEntriesTest, LayoutFollowsTheCollectionShapeWhenGiven)
{
    filesystem::RAMFileSystem container;
    container.setFileData("/PartConfiguration", Parts);
    container.setFileData("/LayoutConfiguration", layout(0, {0xFF, 0, 0xFF}));
    // The live collection has one group in the full score and two in the track view.
    const ViewContainerSettings settings = ViewContainerEntries::readSettings(container, {1, 2});
    // The counts {1, 2} override the stored {2, 1}: the first byte goes to the full score and the
    // other two to the track view. The full score has no hidden group then, so view 0 stays.
    ASSERT_TRUE(settings.layout);
    EXPECT_EQ(settings.layout->visibility, (std::vector<std::vector<bool>>{{true}, {false, true}}));
    EXPECT_EQ(settings.shownView, 0);
}

TEST(ViewContainerEntriesTest, MissingStylesheetGivesNull)
{
    filesystem::RAMFileSystem container;
    EXPECT_FALSE(ViewContainerEntries::readStylesheet(container, {}));
    container.setFileData("/BinaryStylesheet", ByteBuilder().i32(0));
    EXPECT_TRUE(ViewContainerEntries::readStylesheet(container, {}));
}

TEST(ViewContainerEntriesTest, WritesOnlyTheStylesheetWithoutAScore)
{
    filesystem::RAMFileSystem container;
    // The old content shows that the parts entry is neither rewritten nor removed when there is no
    // score.
    container.setFileData("/PartConfiguration", "old");
    const KVRendererStylesheet sheet;
    ASSERT_TRUE(ViewContainerEntries::write(container, sheet, nullptr, nullptr));
    EXPECT_TRUE(container.exists("/BinaryStylesheet"));
    EXPECT_EQ(container.fileData("/PartConfiguration"), QByteArray("old"));
    EXPECT_FALSE(container.exists("/LayoutConfiguration"));
}

} // namespace
