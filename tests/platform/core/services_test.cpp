/*
 * Exercises the services behind the Core singleton: log files with crash detection, the importer
 * registry, the multi-voice flag, event handling during a wait, and the instrument catalogue. The
 * log test simulates several program starts by destroying and recreating the Core over one folder,
 * so the log on disk is the state that links the runs. A run that ends without the quit tag is
 * reported by the next initLogFiles as an exception. The fixture supplies a temporary folder and
 * destroys the Core after each test, so importers and open logs do not carry over.
 */
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/drumkit.h"
#include "kv/importer.h"
#include "kv/instrumentcatalogue.h"
#include "kv/logcrashexception.h"
#include "kv/stringedinstrument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

// A file that cannot be opened reads as an empty string, so the text checks of the caller fail
// rather than the read.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class CoreServices : public ::testing::Test
{
protected:
    // TearDown runs before the fixture's members are destructed, so the Core is gone before dir
    // removes the folder that held its logs.
    void TearDown() override { kv::Core::destroy(); }
    QTemporaryDir dir;
};

// Reading and loading do nothing, because the registry test asks for the metadata and never opens
// a file.
class FakeImporter : public kv::Importer
{
public:
    std::uint32_t formatCode() const override { return formatCodeOf("kvx"); }
    std::string description() const override { return "Native container"; }
    std::vector<std::string> visibleExtensions() const override { return {"kvx", "kvt"}; }
    bool canRead(filesystem::FileHandle&) override { return false; }
    void load(filesystem::FileHandle&, kv::Score&) override {}
};

} // namespace

TEST_F(CoreServices, CrashMarkAcrossStarts)
{
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("logs");
    const QString coreLog = QDir(folder).filePath(kv::Core::CoreLogName);

    // First start: no previous log, no crash. Clean quit.
    kv::Core::instance().initLogFiles(folder);
    kv::Core::instance().writeToLog("[AudioEngine] Error in a : b");
    kv::Core::instance().closeLogFilesWithQuitTag();
    EXPECT_FALSE(kv::Core::instance().logFilesOpen());

    // Second start after a clean quit: no crash; then the run ends without the quit tag.
    kv::Core::destroy();
    EXPECT_FALSE(kv::Core::instanceExists());
    kv::Core::instance().initLogFiles(folder);
    kv::Core::destroy();

    // Third start reports the crash, with the logs open and usable.
    try {
        kv::Core::instance().initLogFiles(folder);
        FAIL() << "no crash reported";
    } catch (const kv::LogCrashException& e) {
        // The message has to survive copying as well, since exception objects may be copied on
        // their way to a handler.
        const kv::LogCrashException copy = e;
        EXPECT_FALSE(copy.message().empty());
    }
    EXPECT_TRUE(kv::Core::instance().logFilesOpen());
    QFile* commands = kv::Core::instance().logCommandStackFile();
    ASSERT_NE(commands, nullptr);
    // The temporary stream flushes into the file when it is destroyed at the end of this
    // statement. The file stays with the Core, which closes it on the next line.
    QTextStream(commands) << "OPENED DOCUMENT : 1\n";
    kv::Core::instance().closeLogFilesWithQuitTag();

    const QString text = readAll(coreLog);
    // Three start tags show that every start appended to the same log instead of truncating it.
    // Only the second run ended without the quit tag, hence one crash mark.
    EXPECT_EQ(text.count(kv::Core::StartTag), 3);
    EXPECT_EQ(text.count(kv::Core::CrashMark), 1);
    EXPECT_TRUE(text.contains("[AudioEngine] Error in a : b"));
    EXPECT_TRUE(text.trimmed().endsWith(kv::Core::QuitTag));
    EXPECT_TRUE(readAll(QDir(folder).filePath(kv::Core::CommandStackLogName))
                    .contains("OPENED DOCUMENT : 1"));
}

TEST_F(CoreServices, UnwritableLogFolderIsACoreException)
{
    ASSERT_TRUE(dir.isValid());
    // A regular file stands where a parent folder is needed, so "file/logs" cannot be created
    // whatever rights the user has. Removing write permission would not stop an administrator
    // account.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(kv::Core::instance().initLogFiles(dir.filePath("file/logs")), kv::CoreException);
    EXPECT_EQ(kv::Core::instance().logCommandStackFile(), nullptr);
    // Without logs, lines go to standard error and nothing fails.
    kv::Core::instance().writeToLog("still fine");
}

TEST_F(CoreServices, ImporterRegistry)
{
    kv::Core& core = kv::Core::instance();
    EXPECT_EQ(core.importersCount(), 0);
    // Ownership of the importer passes to the registry, so the pointer returned by importer(0) is
    // borrowed.
    core.registerImporter(std::make_unique<FakeImporter>());
    ASSERT_EQ(core.importersCount(), 1);
    // The letters k, v and x are 0x6B, 0x76 and 0x78, packed from the highest byte down; the
    // unused fourth place is zero.
    EXPECT_EQ(core.importer(0)->formatCode(), 0x6B767800u);
    EXPECT_EQ(core.importerDescription(0), "Native container");
    EXPECT_EQ(core.importerVisibleExtensions(0), "*.kvx *.kvt");
    EXPECT_EQ(core.importerDescription(1), "");
    EXPECT_EQ(core.importer(-1), nullptr);
}

TEST_F(CoreServices, MultiVoiceFlag)
{
    kv::Core::setMultiVoiceEdition(true);
    EXPECT_TRUE(kv::Core::isMultiVoiceEdition());
    kv::Core::setMultiVoiceEdition(false);
    EXPECT_FALSE(kv::Core::instance().isMultiVoiceEdition());
}

TEST_F(CoreServices, WaitingWidgetUpdateRunsPendingEvents)
{
    // Without an application it only waits a slice.
    kv::Core::updateWaitingWidget();

    // QCoreApplication keeps references to argc and argv, so both must outlive app.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    // A zero timer needs the event queue to be processed; the limit of 20 rounds makes a failure
    // end in the check below instead of an endless loop.
    for (int i = 0; i < 20 && !fired; ++i)
        kv::Core::updateWaitingWidget();
    EXPECT_TRUE(fired);

    // The program is asked to quit (its last window closed) while it waits: the quit is kept,
    // and the event loop ends once the waiting is over.
    QTimer::singleShot(0, [] {
        // This runs inside app.exec(), so the updates that follow handle events from within a
        // running loop and meet the quit there. The event is allocated with new because the queue
        // takes ownership of it.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        for (int i = 0; i < 5; ++i)
            kv::Core::updateWaitingWidget();
    });
    // A normal quit makes exec return 0, so any other code can mark the failure. If the quit is
    // lost, the ten-second timer ends the loop with 7 instead of letting the test hang.
    constexpr int QuitLost = 7;
    QTimer::singleShot(10000, [] { QCoreApplication::exit(QuitLost); });
    EXPECT_EQ(app.exec(), 0);
}

TEST_F(CoreServices, InstrumentCatalogue)
{
    const kv::InstrumentCatalogue& catalogue = kv::Core::instance().instruments();
    struct Case
    {
        const char* id;
        int strings;
        // Compared with tuning(0), the pitch of string 0. On bnj5 that is 67, far above the other
        // rows, so string 0 need not be a low string.
        int lowest;
        const char* category;
    };
    const Case stringed[] = {
        {"e-gtr6", 6, 40, "guitar"}, {"e-gtr7", 7, 35, "guitar"}, {"e-gtr8", 8, 30, "guitar"},
        {"e-bass4", 4, 28, "bass"},  {"bnj5", 5, 67, "banjo"},
    };
    for (const Case& c : stringed) {
        SCOPED_TRACE(c.id);
        // The cast gives null both for an unknown id and for an instrument that is not stringed,
        // so one check covers the two cases.
        auto* s = dynamic_cast<const kv::StringedInstrument*>(catalogue.instrument(c.id));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->stringCount(), c.strings);
        EXPECT_EQ(s->defaultTuning().tuning(0), c.lowest);
        EXPECT_EQ(s->category(), c.category);
        // The mask keeps the second byte, where the Stringed and Pitched flags are, and ignores
        // the low byte, which may differ between instruments.
        EXPECT_EQ(s->type() & 0xff00, kv::Instrument::Stringed | kv::Instrument::Pitched);
    }
    // The loop above has already ended the test if bnj5 is absent or not stringed, so the cast
    // result is used without another check.
    EXPECT_TRUE(dynamic_cast<const kv::StringedInstrument*>(catalogue.instrument("bnj5"))
                    ->hasShortDroneString());
    EXPECT_EQ(catalogue.instrument("unknown"), nullptr);

    auto* kit = dynamic_cast<const kv::DrumKit*>(catalogue.instrument("drums"));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->type(), kv::Instrument::DrumKitType);
    EXPECT_EQ(kit->findElementForLine(3)->midiKey, 38);
    EXPECT_EQ(kit->findElementForLine(4), nullptr);
    // Stepping skips lines without an element: 4 is empty, so the line after 3 is 5. At the lowest
    // line, -4, there is nothing before it and the same line comes back.
    EXPECT_EQ(kit->nextLine(3), 5);
    EXPECT_EQ(kit->previousLine(3), 2);
    EXPECT_EQ(kit->previousLine(-4), -4);

    // Every instrument is listed once in the families, and every bank id is unique.
    std::set<std::string> listed;
    for (const kv::UserFriendlyFamily& f : kv::Core::instance().instrumentFamilies()) {
        EXPECT_FALSE(f.types.empty());
        for (const kv::UserFriendlyType& t : f.types) {
            for (const kv::UserFriendlyInstrument& i : t.instruments) {
                EXPECT_TRUE(listed.insert(i.id).second) << i.id;
                EXPECT_EQ(i.color, f.color);
            }
        }
    }
    // Together with the duplicate check in the loop, equal sizes mean that the families list as
    // many different instruments as the catalogue holds.
    EXPECT_EQ(listed.size(), catalogue.instruments().size());
    std::set<std::string> banks;
    for (const kv::InstrumentBank& b : kv::Core::instance().banks())
        EXPECT_TRUE(banks.insert(b.id()).second);
    EXPECT_EQ(catalogue.defaultBank("e-gtr6")->instrumentId(), "e-gtr6");
}
