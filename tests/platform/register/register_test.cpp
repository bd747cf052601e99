/*
 * Exercises a typed key-value store kept in two files, a common and a user one, each in its own
 * folder. Writes go into the layer given by the scope, 0 for common and 1 for user, and reach the
 * disk with save; reads prefer the user value to the common one. Tests therefore save through one
 * instance and read through a new one. They also pin down that types must match on reading, that a
 * bad line costs only itself and that a file which failed to load is not overwritten.
 */
#include "utils/properties/register.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using utils::properties::_Register;

namespace {

// root must live as long as the registers that use its folders, since the directory is deleted
// with it. The common and user subfolders do not exist until something creates them.
struct Folders
{
    QTemporaryDir root;
    std::string common() const { return root.filePath("common").toStdString(); }
    std::string user() const { return root.filePath("user").toStdString(); }
    QString userFile() const { return root.filePath("user/") + _Register::FileName; }
    QString commonFile() const { return root.filePath("common/") + _Register::FileName; }
};

void writeFile(const QString& path, const QByteArray& content)
{
    // Opening a file for writing does not create its folder, so this has to come first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(Register, ValuesSurviveASaveIntoANewInstance)
{
    Folders folders;
    const int writer = 0;
    // Tab, line feed, carriage return and backslash have a meaning of their own in the saved
    // lines, so they must be escaped there for this value to survive. The last two bytes are one
    // accented letter in UTF-8.
    const std::string awkward = "tab\there\nline\\back\rslash \xc3\xa9";
    {
        _Register reg(folders.common(), folders.user());
        EXPECT_FALSE(reg.propertyExists("/audio/drivers/default"));
        EXPECT_TRUE(reg.addGroup("/filesystem/data/", _Register::UserScope));
        EXPECT_TRUE(reg.writeString(&writer, "/audio/drivers/default", "DriverDirectSound.dll", 1));
        EXPECT_TRUE(reg.writeInt(&writer, "/ui/widgets/tabbar/max_opened_files", 10, 1));
        // The smallest int is spelled as a difference because 2147483648 itself does not fit in an
        // int.
        EXPECT_TRUE(reg.writeInt(&writer, "/negative", -2147483647 - 1, 1));
        EXPECT_TRUE(reg.writeBool(&writer, "/ui/window//maximized", true, 1));
        EXPECT_TRUE(reg.writeBool(&writer, "/ui/dialogs/opengl", false, 1));
        EXPECT_TRUE(reg.writeString(&writer, "/odd\tkey", awkward, 1));
        EXPECT_TRUE(reg.writeString(&writer, "/empty", "", 1));
        EXPECT_TRUE(reg.save());
    }
    _Register reg(folders.common(), folders.user());
    EXPECT_TRUE(reg.loadWarnings().empty());
    std::string text;
    int number = 0;
    bool flag = false;
    EXPECT_TRUE(reg.readString("/audio/drivers/default", text));
    EXPECT_EQ(text, "DriverDirectSound.dll");
    EXPECT_TRUE(reg.readInt("/ui/widgets/tabbar/max_opened_files", number));
    EXPECT_EQ(number, 10);
    EXPECT_TRUE(reg.readInt("/negative", number));
    EXPECT_EQ(number, -2147483647 - 1);
    EXPECT_TRUE(reg.readBool("/ui/window//maximized", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(reg.propertyExists("/ui/window/maximized")); // keys are kept as given
    EXPECT_TRUE(reg.readBool("/ui/dialogs/opengl", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(reg.readString("/odd\tkey", text));
    EXPECT_EQ(text, awkward);
    EXPECT_TRUE(reg.readString("/empty", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(reg.groupExists("/filesystem/data/"));
    EXPECT_FALSE(reg.groupExists("/filesystem/data"));
}

TEST(Register, AbsentOrMistypedKeysReportAbsence)
{
    _Register reg; // belongs to no folder
    // These start values differ from what is stored, so the checks below show that a failed read
    // leaves its output alone.
    std::string text = "unchanged";
    int number = 42;
    bool flag = true;
    EXPECT_FALSE(reg.readString("/missing", text));
    EXPECT_FALSE(reg.readInt("/missing", number));
    EXPECT_FALSE(reg.readBool("/missing", flag));
    reg.writeInt(nullptr, "/count", 3, 1);
    EXPECT_FALSE(reg.readString("/count", text));
    EXPECT_FALSE(reg.readBool("/count", flag));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(number, 42);
    EXPECT_TRUE(flag);
    // A later write replaces value and type.
    reg.writeString(nullptr, "/count", "three", 1);
    EXPECT_FALSE(reg.readInt("/count", number));
    EXPECT_TRUE(reg.readString("/count", text));
    EXPECT_EQ(text, "three");

    EXPECT_FALSE(reg.writeInt(nullptr, "", 1, 1));
    EXPECT_FALSE(reg.writeInt(nullptr, "/x", 1, 7)); // unknown scope
    EXPECT_FALSE(reg.addGroup("/g", -1));
    EXPECT_FALSE(reg.propertyExists("/x"));
    EXPECT_FALSE(reg.save()); // nowhere to save to
}

TEST(Register, UserValuesOverrideCommonOnesAndEachLayerSavesToItsFolder)
{
    Folders folders;
    {
        _Register installer(folders.common(), folders.user());
        installer.writeString(nullptr, "/filesystem/data/soundbanks", "/opt/banks", 0);
        installer.writeInt(nullptr, "/shared", 1, 0);
        ASSERT_TRUE(installer.save());
    }
    EXPECT_TRUE(QFile::exists(folders.commonFile()));
    // Nothing was written in the user scope, so save creates no file for that layer.
    EXPECT_FALSE(QFile::exists(folders.userFile()));
    {
        _Register user(folders.common(), folders.user());
        std::string text;
        EXPECT_TRUE(user.readString("/filesystem/data/soundbanks", text));
        EXPECT_EQ(text, "/opt/banks");
        user.writeInt(nullptr, "/shared", 2, 1);
        ASSERT_TRUE(user.save());
    }
    _Register later(folders.common(), folders.user());
    int number = 0;
    EXPECT_TRUE(later.readInt("/shared", number));
    EXPECT_EQ(number, 2);
    // With a different user folder the override is out of sight: the 2 stays in the first user
    // file and the common 1 shows again.
    _Register commonOnly(folders.common(), folders.root.filePath("other").toStdString());
    EXPECT_TRUE(commonOnly.readInt("/shared", number));
    EXPECT_EQ(number, 1);
}

TEST(Register, DamagedFilesLoseOnlyTheirBadLines)
{
    Folders folders;
    // Eight lines are bad: the six from /bad-int to /bad-escape, the garbage and the empty key.
    // The comment and the blank line are skipped without a warning, and the carriage return after
    // the first value is not part of it. 99999999999 is well formed but exceeds the largest int,
    // 2147483647.
    writeFile(folders.userFile(), "# comment\n"
                                  "string\t/good\tvalue\r\n"
                                  "int\t/bad-int\t12abc\n"
                                  "int\t/overflow\t99999999999\n"
                                  "bool\t/bad-bool\tyes\n"
                                  "float\t/unknown-type\t1.5\n"
                                  "string\t/missing-value\n"
                                  "string\t/bad-escape\t\\q\n"
                                  "\xff\xfe garbage\n"
                                  "\n"
                                  "int\t/good-int\t-5\n"
                                  "string\t\tempty key\n");
    _Register reg(folders.common(), folders.user());
    EXPECT_EQ(reg.loadWarnings().size(), 8u);
    std::string text;
    int number = 0;
    EXPECT_TRUE(reg.readString("/good", text));
    EXPECT_EQ(text, "value");
    EXPECT_TRUE(reg.readInt("/good-int", number));
    EXPECT_EQ(number, -5);
    for (const char* key : {"/bad-int", "/overflow", "/bad-bool", "/unknown-type", "/missing-value",
                            "/bad-escape", ""})
        EXPECT_FALSE(reg.propertyExists(key)) << key;
}

// A layer file that cannot be loaded is never replaced by one holding only the new keys; the
// other layer still saves.
TEST(Register, AFileThatFailedToLoadIsNeverSavedOver)
{
    // What follows the first line is one long comment, so size alone keeps this file from loading:
    // it is 19 bytes over MaxFileSize.
    const QByteArray tooLarge =
        "string\t/kept\tvalue\n" + QByteArray(int(_Register::MaxFileSize), '#');
    const struct
    {
        const char* name;
        QByteArray content;
        bool readable;
    } cases[] = {
        {"larger than the limit", tooLarge, true},
        {"not readable", "string\t/kept\tvalue\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        writeFile(folders.userFile(), c.content);
        QFile file(folders.userFile());
        if (!c.readable) {
            file.setPermissions(QFileDevice::WriteOwner);
            // Where permissions do not bind, the case cannot be set up, so it is skipped after the
            // file is made readable again.
            if (file.open(QIODevice::ReadOnly)) {
                file.close();
                file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                continue; // root reads anything
            }
        }
        _Register reg(folders.common(), folders.user());
        EXPECT_EQ(reg.loadWarnings().size(), 1u);
        EXPECT_TRUE(reg.writeString(nullptr, "/new", "x", _Register::UserScope));
        EXPECT_TRUE(reg.writeString(nullptr, "/common", "y", _Register::CommonScope));
        // The result is false because of the user layer alone; the common one is still written, as
        // the last check confirms. The refusal is added as a second warning behind the one from
        // loading.
        EXPECT_FALSE(reg.save());
        ASSERT_EQ(reg.loadWarnings().size(), 2u);
        EXPECT_NE(reg.loadWarnings().back().find("not saved"), std::string::npos);

        // The unreadable case took the read permission away, and it must be back before the
        // content can be compared.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content) << "the stored file is kept";
        EXPECT_TRUE(_Register(folders.common(), {}).propertyExists("/common"));
    }
}

TEST(Register, TheProcessWideInstanceReloadsInPlace)
{
    Folders folders;
    // Taken before initialize to show that a reload refills the same object, so references held by
    // callers stay valid.
    _Register& before = _Register::getInstance();
    EXPECT_TRUE(_Register::initialize(folders.common(), folders.user()));
    EXPECT_EQ(&_Register::getInstance(), &before);
    _Register::getInstance().writeBool(nullptr, "/core/debug/dump_notifications", false, 1);
    EXPECT_TRUE(_Register::getInstance().save());

    EXPECT_TRUE(_Register::initialize(folders.common(), folders.user()));
    EXPECT_TRUE(before.propertyExists("/core/debug/dump_notifications"));
    // The key was saved to the first user folder only, so with a fresh one the reload must drop
    // it; a value left over in memory would show here.
    EXPECT_TRUE(
        _Register::initialize(folders.common(), folders.root.filePath("fresh").toStdString()));
    EXPECT_FALSE(before.propertyExists("/core/debug/dump_notifications"));
}

} // namespace
