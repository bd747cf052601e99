/*
 * Tests saving a document as a native container. The first test writes a score, the misc entry and
 * one view's stylesheet, parts and layout, then opens the file again and reads each entry with its
 * own reader. The second makes the save fail in two ways and expects a message for each, with an
 * existing file left untouched.
 */
#include "document/nativecontainerwriter.h"

#include "document/layoutconfigurationentry.h"
#include "document/miscentry.h"
#include "document/partconfigurationentry.h"
#include "document/viewcontainerentries.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/filehandle.h"
#include "renderer/interfaces/kvrendererstylesheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Holds the settings of one view with values that are easy to tell apart, so a mixed-up or
// defaulted field shows after reading.
struct Fixture
{
    KVRendererStylesheet stylesheet;
    PartConfiguration parts;
    LayoutConfiguration layout;

    Fixture()
    {
        stylesheet.setColorValue("Test/Colour", QColor(10, 20, 30, 40));
        stylesheet.setRectValue("Test/Rect", QRect(-5, 6, 70, 80));
        stylesheet.setFloatValue("Test/Float", 0.1f);
        parts.views = {{true, {0x3, 0x4}}, {false, {0x2}}, {false, {0x1}}};
        parts.shownView = 2;
        layout.zoomIndex = 11;
        layout.displayMode = LayoutConfiguration::HorizontalScreen;
        layout.multiVoice = true;
        // The sizes 2, 1 and 1 must match the group lists in parts.views: the layout entry stores
        // no counts, so a mismatch would shift everything read after it.
        layout.visibility = {{true, false}, {true}, {false}};
        layout.cursorTrack = 1;
    }

    // The result points at this fixture's members, so the fixture must outlive it. The score bytes
    // are captured by value and may go away.
    NativeContainerWriter::Content content(const QByteArray& score) const
    {
        NativeContainerWriter::Content c;
        c.writeScore = [score](filesystem::FileHandle& handle) {
            // A short write counts as a failure, which the writer gets to know through the return
            // value.
            return handle.write(score) == score.size();
        };
        c.preferredTrackCount = 3;
        c.views = {{&stylesheet, &parts, &layout}};
        return c;
    }
};

TEST(NativeContainerWriterTest, EveryEntryRoundTrips)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("song.kvx");
    const Fixture fixture;
    QString error;
    ASSERT_TRUE(NativeContainerWriter::save(path, fixture.content("score bytes"), &error))
        << error.toStdString();

    filesystem::ContainerFileSystem container(path);
    // The list is compared in order, so an additional entry or another order fails too.
    EXPECT_EQ(container.entries(), (QStringList{"BinaryStylesheet", "LayoutConfiguration",
                                                "PartConfiguration", "misc.xml", "score.kvif"}));

    filesystem::FileHandle* handle = nullptr;
    ASSERT_TRUE(container.open("/score.kvif", &handle));
    EXPECT_EQ(handle->readAll(), QByteArray("score bytes"));
    container.close(handle);
    // Opened without the leading slash used for the score; both forms must find their entry.
    ASSERT_TRUE(container.open("misc.xml", &handle));
    EXPECT_EQ(MiscEntry::read(*handle).preferredTrackCount, 3);
    container.close(handle);

    const auto sheet = ViewContainerEntries::readStylesheet(container, {});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->count(), fixture.stylesheet.count());
    EXPECT_EQ(sheet->colorValue("Test/Colour"), QColor(10, 20, 30, 40));
    EXPECT_EQ(sheet->rectValue("Test/Rect"), QRect(-5, 6, 70, 80));
    // Compared exactly, since the float must return unchanged and not rounded.
    EXPECT_EQ(sheet->floatValue("Test/Float"), 0.1f);

    const ViewContainerSettings settings = ViewContainerEntries::readSettings(container, {});
    EXPECT_EQ(settings.parts, fixture.parts);
    EXPECT_EQ(settings.layout, fixture.layout);
    // The shown view comes from the parts and the display mode from the layout; the settings offer
    // both directly.
    EXPECT_EQ(settings.shownView, 2);
    EXPECT_EQ(settings.displayMode, LayoutConfiguration::HorizontalScreen);
}

TEST(NativeContainerWriterTest, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    // The inner scope closes the file, so its content is flushed to disk before the save starts.
    const QString path = dir.filePath("song.kvx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    Fixture fixture;
    NativeContainerWriter::Content content = fixture.content("x");
    // The score callback reports failure, so the save stops with the score's message although the
    // target folder is fine.
    content.writeScore = [](filesystem::FileHandle&) { return false; };
    QString error;
    EXPECT_FALSE(NativeContainerWriter::save(path, content, &error));
    EXPECT_EQ(error, "Can't open bundle " + path + " to save the score");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old content"));

    // Here the folder is missing, which gives a different message from a score that could not be
    // written.
    const QString missingFolder = dir.filePath("no/such/folder/song.kvx");
    EXPECT_FALSE(NativeContainerWriter::save(missingFolder, fixture.content("x"), &error));
    EXPECT_EQ(error, "Can't access the bundle " + missingFolder + " to save the document");
}

} // namespace
