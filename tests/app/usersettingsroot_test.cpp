// The settings root as users and their machines leave it: a new user's home with no organisation
// folder yet, a store edited by hand (lines Qt does not parse), a full disk, and the private copy
// of the settings removed or damaged while the program runs (a temporary-folder cleaner, a user
// clearing folders). Each change reaches the store and its other keys stay; a failure is named as
// what it is and nothing waits for a lock that nobody holds.
#include "isolatedenvironment.h"
#include "os/deferredusersettings.h"
#include "os/usersettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace {

// The settings' paths are read once per process: the row's own.
void useSettingsRootOf(const IsolatedEnvironment& env)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, env.path("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, env.path("config"));
}

QString stored(const char* key)
{
    return QSettings(userSettingsFile(), QSettings::IniFormat).value(QLatin1String(key)).toString();
}

QString qtStoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/QtProject.conf");
}

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

// A new user's home, or a store edited by hand: the program's changes reach the store while it
// runs and at its end, the store's other keys stay, nothing is reported and the end does not wait
// as for another writer's lock.
TEST(UserSettingsRootTest, AStoreAsAUserLeavesItTakesTheProgramsChanges)
{
    struct Case
    {
        const char* name;
        bool folder;       // the organisation's folder exists
        const char* store; // the store's text; null: no store
        bool handEdited;   // holds the keys Kept and Other/key
    };
    const Case cases[] = {
        {"no organisation folder", false, nullptr, false},
        {"a folder without a store", true, nullptr, false},
        {"a # line", true, "# my settings\n[General]\nKept=as it was\n[Other]\nkey=1\n", true},
        {"a line without =", true, "[General]\nKept=as it was\njust words\n[Other]\nkey=1\n", true},
        {"an unclosed [group", true, "[General]\nKept=as it was\n[Other]\nkey=1\n[open\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        env.apply();
        useSettingsRootOf(env);
        const QString organisation = QFileInfo(userSettingsFile()).path();
        ASSERT_FALSE(QFileInfo::exists(organisation));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(organisation));
        }
        if (c.store)
            writeFile(userSettingsFile(), c.store);

        testing::internal::CaptureStderr();
        qint64 endMs = 0;
        {
            DeferredUserSettings deferred;
            ASSERT_TRUE(deferred.active());
            userSettings().setValue(QStringLiteral("View/Theme"), QStringLiteral("dark"));
            EXPECT_TRUE(deferred.writeChanges()) << "written while the program runs";
            EXPECT_EQ(stored("View/Theme"), QStringLiteral("dark"));
            userSettings().setValue(QStringLiteral("MainWindow/Size"), QSize(800, 600));
            QElapsedTimer clock;
            clock.start();
            EXPECT_TRUE(deferred.finish());
            endMs = clock.elapsed();
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "");
        // Another writer's lock is waited for up to QuitWaitMs; a slow machine takes a fraction.
        EXPECT_LT(endMs, DeferredUserSettings::QuitWaitMs / 2) << "the end waited for a lock";
        EXPECT_EQ(stored("View/Theme"), QStringLiteral("dark"));
        EXPECT_EQ(QSettings(userSettingsFile(), QSettings::IniFormat)
                      .value(QStringLiteral("MainWindow/Size"))
                      .toSize(),
                  QSize(800, 600));
        if (c.handEdited) {
            EXPECT_EQ(stored("Kept"), QStringLiteral("as it was"));
            EXPECT_EQ(stored("Other/key"), QStringLiteral("1"));
        }
    }
}

// Unmounts what it mounted, whatever happens to the test.
class Mount
{
public:
    Mount(const QString& at, const char* options) : m_at(QFile::encodeName(at))
    {
        if (::mount("tmpfs", m_at.constData(), "tmpfs", 0, options) == 0)
            m_mounted = true;
        else
            m_error = std::strerror(errno);
    }
    ~Mount()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }

private:
    QByteArray m_at;
    bool m_mounted = false;
    std::string m_error;
};

// The store's folder on a full file system: the change stays on the copy, the failure is named as
// a full disk (never as another writer's lock) on standard error, the end does not wait for it,
// and the store is left as it was.
TEST(UserSettingsRootTest, AFullDiskIsNamedAndHoldsUpNothing)
{
    IsolatedEnvironment env;
    env.apply();
    useSettingsRootOf(env);
    const QString organisation = QFileInfo(userSettingsFile()).path();
    ASSERT_TRUE(QDir().mkpath(organisation));
    const Mount disk(organisation, "size=64k,mode=0700");
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system could be mounted here (" << disk.error()
                     << "): mounting needs root in a system that allows it";
    writeFile(userSettingsFile(), "[General]\nKept=as it was\n");
    {
        // Fills what is left of it.
        QFile filler(organisation + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QFile original(userSettingsFile());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray text = original.readAll();
    original.close();

    testing::internal::CaptureStderr();
    qint64 endMs = 0;
    bool running = true;
    {
        DeferredUserSettings deferred;
        ASSERT_TRUE(deferred.active());
        userSettings().setValue(QStringLiteral("View/Theme"), QStringLiteral("dark"));
        running = deferred.writeChanges();
        EXPECT_EQ(userSettings().value(QStringLiteral("View/Theme")).toString(),
                  QStringLiteral("dark"))
            << "kept on the copy";
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(deferred.finish());
        endMs = clock.elapsed();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    std::printf("[ full disk, end after %lld ms ] %s", qlonglong(endMs), errors.c_str());
    EXPECT_FALSE(running);
    EXPECT_LT(endMs, DeferredUserSettings::QuitWaitMs / 2) << "the end waited for a lock";
    EXPECT_EQ(errors.find("locked"), std::string::npos) << errors;
    EXPECT_NE(errors.find(std::strerror(ENOSPC)), std::string::npos) << errors;
    EXPECT_NE(errors.find("not saved: View/Theme"), std::string::npos) << errors;
    QFile after(userSettingsFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), text) << "the store is left as it was";
}

// The private copy removed, emptied or replaced while the program runs, before or after the
// program's next look at it: it is made again from the program's settings, the program reads its
// settings again, a change made since reaches the store, and the store keeps every key, as does
// Qt's own store beside it.
TEST(UserSettingsRootTest, ACopyRemovedOrDamagedWhileRunningIsMadeAgain)
{
    enum Damage
    {
        RemoveFile,
        RemoveFolder,
        Empty,
        FolderInItsPlace
    };
    struct Case
    {
        const char* name;
        Damage damage;
        bool lookBetween; // the program looks at the copy between the damage and the change
    };
    const Case cases[] = {
        {"the copy removed", RemoveFile, true},
        {"the copy removed, a change before the next look", RemoveFile, false},
        {"the copy's folder removed", RemoveFolder, true},
        {"the copy's folder removed, a change before the next look", RemoveFolder, false},
        {"the copy emptied", Empty, true},
        {"a folder in the copy's place", FolderInItsPlace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsolatedEnvironment env;
        env.apply();
        useSettingsRootOf(env);
        writeFile(userSettingsFile(), "[General]\nKept=as it was\n[Other]\nkey=1\n");
        writeFile(qtStoreFile(), "[FileDialog]\nviewMode=List\n");

        testing::internal::CaptureStderr();
        {
            DeferredUserSettings deferred;
            ASSERT_TRUE(deferred.active());
            const QString copy = userSettings().fileName();
            ASSERT_NE(copy, userSettingsFile());
            userSettings().setValue(QStringLiteral("First"), 1);
            ASSERT_TRUE(deferred.writeChanges());
            ASSERT_EQ(stored("First"), QStringLiteral("1"));

            switch (c.damage) {
            case RemoveFile:
                ASSERT_TRUE(QFile::remove(copy));
                break;
            case RemoveFolder: {
                // The whole private folder, as a cleaner removes it.
                QDir root(QFileInfo(copy).path());
                root.cdUp();
                ASSERT_TRUE(root.removeRecursively());
                break;
            }
            case Empty:
                writeFile(copy, {});
                break;
            case FolderInItsPlace:
                ASSERT_TRUE(QFile::remove(copy));
                ASSERT_TRUE(QDir().mkpath(copy));
                break;
            }
            if (c.lookBetween) {
                deferred.writeChanges();
                EXPECT_EQ(userSettings().value(QStringLiteral("Kept")).toString(),
                          QStringLiteral("as it was"))
                    << "the program's settings are read again";
            }
            userSettings().setValue(QStringLiteral("View/Theme"), QStringLiteral("dark"));
            deferred.writeChanges();
            EXPECT_EQ(stored("View/Theme"), QStringLiteral("dark")) << "written while running";
            EXPECT_EQ(stored("Kept"), QStringLiteral("as it was"));
            EXPECT_TRUE(deferred.finish());
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        std::printf("[ %s ] %s", c.name, errors.c_str());
        for (const char* key : {"Kept", "Other/key", "First", "View/Theme"})
            EXPECT_FALSE(stored(key).isEmpty()) << key << " is kept";
        EXPECT_EQ(stored("Kept"), QStringLiteral("as it was"));
        EXPECT_EQ(stored("View/Theme"), QStringLiteral("dark"));
        EXPECT_EQ(QSettings(qtStoreFile(), QSettings::IniFormat)
                      .value(QStringLiteral("FileDialog/viewMode"))
                      .toString(),
                  QStringLiteral("List"));
    }
}

} // namespace
