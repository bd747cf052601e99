/*
 * Tests which music font paths are accepted: certain built-in resources, files that really lie
 * inside an allowed folder, and files the user chose. Links are judged by their target, and a size
 * limit applies to files. The tests build real files and links in a temporary folder and query
 * isAcceptable, checked and read.
 */
#include "document/musicfontpath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates missing parent folders and sets the size by resizing, so no content has to be written. A
// failed assertion leaves only this helper.
void makeFile(const QString& path, qint64 size = 10)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

TEST(MusicFontPathTest, OnlyBuiltInFontsAndFilesInsideAllowedFoldersPass)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fonts = dir.filePath("fonts");
    const QString user = dir.filePath("user");
    makeFile(fonts + "/mine.svg");
    makeFile(user + "/styles/other.svg");
    // "fontsX" begins with the name of the allowed folder "fonts", so comparing path prefixes
    // without a separator would let this file pass.
    makeFile(dir.filePath("fontsX/near.svg"));
    makeFile(dir.filePath("outside.svg"));
    // One byte over the limit, the smallest size that must be refused.
    makeFile(fonts + "/huge.svg", MusicFontPath::MaxFileSize + 1);
    // One link lies inside and points out, the other lies outside and points in. Only the second
    // may pass.
    QFile::link(dir.filePath("outside.svg"), fonts + "/link.svg");
    QFile::link(fonts + "/mine.svg", dir.filePath("linkin.svg"));
    QDir().mkpath(fonts + "/folder.svg");
    const QStringList allowed{fonts, user};

    const struct
    {
        QString path;
        bool accepted;
    } cases[] = {
        {":/renderer/resources/notes.svg", true},
        {":/renderer/resources/notes_jazz.svg", true},
        {":/renderer/resources/other.svg", false},
        {fonts + "/mine.svg", true},
        {user + "/styles/other.svg", true},
        {dir.filePath("linkin.svg"), true}, // a link whose target lies inside
        {fonts + "/../outside.svg", false},
        {fonts + "/link.svg", false},
        {dir.filePath("fontsX/near.svg"), false},
        {fonts + "/huge.svg", false},
        {fonts + "/folder.svg", false},
        {fonts + "/missing.svg", false},
        {"fonts/mine.svg", false},
        {"/dev/zero", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(MusicFontPath::isAcceptable(c.path, allowed), c.accepted);
        // An accepted path comes back as it was given, links included; any other is replaced by
        // the default font.
        EXPECT_EQ(MusicFontPath::checked(c.path, allowed),
                  c.accepted ? c.path : MusicFontPath::defaultFont());
    }
    // The same file passed above, so acceptance depends on the folder list.
    EXPECT_FALSE(MusicFontPath::isAcceptable(fonts + "/mine.svg", {}));
}

TEST(MusicFontPathTest, ReadGivesTheBytesOfAcceptedFilesOnly)
{
    QTemporaryDir dir;
    makeFile(dir.filePath("fonts/a.svg"), 5);
    EXPECT_EQ(MusicFontPath::read(dir.filePath("fonts/a.svg"), {dir.filePath("fonts")}).size(), 5);
    EXPECT_TRUE(
        MusicFontPath::read(dir.filePath("fonts/a.svg"), {dir.filePath("other")}).isEmpty());
}

TEST(MusicFontPathTest, AFileTheUserChoseIsAcceptedWhereverItLies)
{
    // allowFile is static and affects later isAcceptable calls. A temporary folder of its own
    // keeps this test's paths apart from those of other tests.
    QTemporaryDir dir;
    makeFile(dir.filePath("chosen.svg"));
    makeFile(dir.filePath("sibling.svg"));
    makeFile(dir.filePath("huge.svg"), MusicFontPath::MaxFileSize + 1);
    QFile::link(dir.filePath("chosen.svg"), dir.filePath("link.svg"));
    // Refused at first, so the later acceptance can only come from allowFile.
    EXPECT_FALSE(MusicFontPath::isAcceptable(dir.filePath("chosen.svg"), {}));

    MusicFontPath::allowFile(dir.filePath("link.svg")); // the file behind the link is allowed
    // Being chosen does not lift the size limit: this file is still refused below.
    MusicFontPath::allowFile(dir.filePath("huge.svg"));
    MusicFontPath::allowFile(dir.filePath("missing.svg"));
    EXPECT_TRUE(MusicFontPath::isAcceptable(dir.filePath("chosen.svg"), {}));
    EXPECT_TRUE(MusicFontPath::isAcceptable(dir.filePath("link.svg"), {}));
    EXPECT_EQ(MusicFontPath::read(dir.filePath("chosen.svg"), {}).size(), 10);
    EXPECT_FALSE(MusicFontPath::isAcceptable(dir.filePath("sibling.svg"), {}));
    EXPECT_FALSE(MusicFontPath::isAcceptable(dir.filePath("huge.svg"), {}));
    // Choosing a path that does not exist grants nothing, even once a file appears there.
    makeFile(dir.filePath("missing.svg")); // created after it was chosen
    EXPECT_FALSE(MusicFontPath::isAcceptable(dir.filePath("missing.svg"), {}));
}

} // namespace
