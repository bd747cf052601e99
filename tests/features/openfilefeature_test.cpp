#include "features/openfilefeature.h"

#include "document/binarystylesheetentry.h"
#include "document/document.h"
#include "document/documentview.h"
#include "document/nativecontainerfixture.h"
#include "features/openfilehost.h"
#include "filesystem/memorystream.h"
#include "kv/core.h"
#include "kv/importer.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "kv/scoreproperty.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "support/messagehost.h"
#include "support/scorebuilder.h"
#include "utils/properties/register.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Records what the loader asks of the window, in order.
class RecordingHost : public OpenFileHost
{
public:
    ~RecordingHost() override { qDeleteAll(views); }

    int documentViewCount() const override { return int(views.size()); }
    DocumentView* documentView(int index) const override { return views.value(index); }
    void activateDocumentView(int index) override
    {
        calls << QStringLiteral("activate %1").arg(index);
    }
    DocumentView* addDocumentView(Document* document,
                                  const KVRendererStylesheet* stylesheet) override
    {
        calls << QStringLiteral("add");
        if (whileAdding)
            std::exchange(whileAdding, nullptr)();
        views << new DocumentView(document, stylesheet);
        return views.last();
    }
    void showWaitingWidget(const QString& text) override
    {
        calls << QStringLiteral("show ") + text;
        waiting = true;
        // What the user asks for while the waiting widget runs events.
        if (whileLoading)
            std::exchange(whileLoading, nullptr)();
    }
    void hideWaitingWidget() override
    {
        calls << QStringLiteral("hide");
        waiting = false;
    }
    void stopPlayback() override { calls << QStringLiteral("stop"); }

    // A view of an empty document of the given origin and library resource id.
    void addOpenDocument(int origin, int resourceId)
    {
        auto* document = new Document;
        document->setOrigin(origin);
        document->setProperty("ResourceId", resourceId);
        views << new DocumentView(document, nullptr);
    }

    QList<DocumentView*> views;
    QStringList calls;
    bool waiting = false;
    std::function<void()> whileLoading;
    std::function<void()> whileAdding;
};

QByteArray example(const char* name)
{
    QFile file(qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OpenFileFeatureTest : public ::testing::Test
{
protected:
    void SetUp() override { kv::registerScoreImporters(); }

    // The documents the feature opens show their boxes through the same presenter; they go
    // with the views, before their host.
    testsupport::MessageHost documents;
    RecordingHost host;
    ScriptedMessagePresenter& presenter = documents.presenter;
    OpenFileFeature feature{
        FeatureServices{.documents = &documents, .openFile = &host, .messages = &presenter}};
};

TEST_F(OpenFileFeatureTest, ResourceIdMinusOneOpensNothingAndShowsNothing)
{
    feature.setContext(Playing);
    filesystem::MemoryStream stream(example("harbour-lights.kvx"), false);
    EXPECT_EQ(feature.loadDocument(&stream, "Harbour", nullptr, true, -1), nullptr);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_TRUE(host.views.isEmpty());
}

TEST_F(OpenFileFeatureTest, AnOpenLibraryScoreOnlySwitchesTabsAfterPlaybackStops)
{
    // Tab 0 is an opened file that happens to carry the id; tab 1 is the library score.
    host.addOpenDocument(Document::OpenedFile, 42);
    host.addOpenDocument(Document::LibraryScore, 42);
    feature.setContext(Playing);
    filesystem::MemoryStream stream(example("harbour-lights.kvx"), false);
    EXPECT_EQ(feature.loadDocument(&stream, "Harbour", nullptr, true, 42), nullptr);
    EXPECT_EQ(host.calls, (QStringList{"stop", "activate 1"}));
    EXPECT_EQ(host.views.size(), 2);
}

TEST_F(OpenFileFeatureTest, AnOpenedFileWithTheIdIsNotMatched)
{
    host.addOpenDocument(Document::OpenedFile, 42);
    filesystem::MemoryStream stream(example("harbour-lights.kvx"), false);
    Document* document = feature.loadDocument(&stream, "Harbour", nullptr, true, 42);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(host.calls, (QStringList{"show Loading Harbour", "add", "hide"}));
    EXPECT_EQ(document->origin(), int(Document::LibraryScore));
}

TEST_F(OpenFileFeatureTest, LoadsAScoreIntoATabOfItsOwn)
{
    feature.setContext(Playing);
    const bool multiVoiceBefore = kv::Core::isMultiVoiceEdition();
    filesystem::MemoryStream stream(example("harbour-lights.kvx"), false);
    Document* document = feature.loadDocument(&stream, "Harbour", nullptr, false, 7);
    ASSERT_NE(document, nullptr);
    // Playback stops before anything else; the spinner runs around the load only.
    EXPECT_EQ(host.calls, (QStringList{"stop", "show Loading Harbour", "add", "hide"}));
    EXPECT_FALSE(host.waiting);
    ASSERT_EQ(host.views.size(), 1);
    EXPECT_EQ(host.views[0]->document(), document);
    EXPECT_EQ(document->state(), int(Document::Loaded));
    EXPECT_EQ(document->origin(), int(Document::OpenedFile));
    EXPECT_EQ(document->originalPath().toStdString(),
              document->score()->property(kv::ScoreProperty::Title));
    EXPECT_FALSE(document->originalPath().isEmpty());
    EXPECT_FALSE(kv::Core::isMultiVoiceEdition());
    kv::Core::setMultiVoiceEdition(multiVoiceBefore);
    EXPECT_TRUE(presenter.shown().isEmpty());
}

TEST_F(OpenFileFeatureTest, ATruncatedFileLeavesTheTabsAsTheyWere)
{
    host.addOpenDocument(Document::OpenedFile, 1);
    const QByteArray whole = example("harbour-lights.kvx");
    ASSERT_GT(whole.size(), 100);
    filesystem::MemoryStream stream(whole.left(whole.size() / 2), false);
    EXPECT_EQ(feature.loadDocument(&stream, "Half", nullptr, false, 3), nullptr);
    EXPECT_EQ(host.views.size(), 1);
    EXPECT_FALSE(host.waiting);
    EXPECT_EQ(host.calls, (QStringList{"show Loading Half", "hide"}));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Load Error"));
    EXPECT_TRUE(
        presenter.shown()[0].text.startsWith(QStringLiteral("Error loading KVX file !\n\nHalf\n")))
        << presenter.shown()[0].text.toStdString();
}

TEST_F(OpenFileFeatureTest, AnUnreadableFileIsReportedWithItsNameAndTheReason)
{
    const QByteArray kvx = example("harbour-lights.kvx");
    const QByteArray xml = example("ember-road.musicxml");
    ASSERT_GT(kvx.size(), 100);
    ASSERT_GT(xml.size(), 100);
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* heading; // the format the bytes were read as, whatever the name says
    } cases[] = {
        {"empty.kvx", QByteArray(), "Error loading file !"},
        {"notes.xml", "Bring the capo and the spare strings.\n", "Error loading file !"},
        {"half.kvx", kvx.left(kvx.size() / 2), "Error loading KVX file !"},
        {"half.musicxml", xml.left(xml.size() / 2), "Error loading MusicXML file !"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        presenter.clear();
        EXPECT_EQ(feature.openScoreFile(file.fileName()), nullptr);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Load Error"));
        // The box's first line, then the file and what went wrong.
        const QStringList lines = presenter.shown()[0].text.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 4) << presenter.shown()[0].text.toStdString();
        EXPECT_EQ(lines[0], QString::fromLatin1(c.heading));
        EXPECT_EQ(lines[1], QString());
        EXPECT_EQ(lines[2], QString::fromLatin1(c.name));
        EXPECT_FALSE(lines[3].trimmed().isEmpty());
    }
    EXPECT_TRUE(host.views.isEmpty());
}

// A file past the size of any score is refused unread with that reason, not taken for an empty
// file. (The file is sparse: it takes no room on the disk.)
TEST_F(OpenFileFeatureTest, AFileTooLargeForAScoreSaysSo)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("huge.kvx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize((qint64(256) << 20) + 1));
    file.close();
    EXPECT_EQ(feature.openScoreFile(file.fileName()), nullptr);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text,
              QDir::toNativeSeparators(file.fileName()) +
                  QStringLiteral(" is too large to be a score: it holds more than 256 MB."));
    EXPECT_TRUE(host.views.isEmpty());
}

TEST_F(OpenFileFeatureTest, TheOpenDialogStartsInTheUsersDocumentsFolder)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    // Without a Documents folder the home folder, never the program's (current) folder.
    feature.openDocument();
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    feature.openDocument();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    ASSERT_EQ(presenter.fileDialogs().size(), 2);
    EXPECT_EQ(presenter.fileDialogs()[0].directory, home.path());
    EXPECT_EQ(presenter.fileDialogs()[1].directory, home.path() + QStringLiteral("/Documents"));
}

TEST_F(OpenFileFeatureTest, OpensAScoreFileNamedAfterIt)
{
    const bool multiVoiceBefore = kv::Core::isMultiVoiceEdition();
    kv::Core::setMultiVoiceEdition(false);
    const QString path = qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                         "/src/resources/examples/study-in-a-minor.musicxml";
    Document* document = feature.openScoreFile(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->fileName(), QStringLiteral("study-in-a-minor.musicxml"));
    EXPECT_EQ(document->origin(), int(Document::OpenedFile));
    // A file of the disk shows every voice in full colour, and its view keeps that flag.
    EXPECT_TRUE(kv::Core::isMultiVoiceEdition());
    EXPECT_TRUE(host.views.last()->isMultiVoiceEdition());
    kv::Core::setMultiVoiceEdition(multiVoiceBefore);
    EXPECT_EQ(host.calls.first(), QStringLiteral("show Loading study-in-a-minor.musicxml"));
    // A missing file is not loaded: it is said to be missing.
    EXPECT_EQ(feature.openScoreFile(path + ".missing"), nullptr);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text,
              QStringLiteral("The file %1 cannot be found.").arg(path + ".missing"));
    EXPECT_EQ(host.views.size(), 1);
}

QString examplePath(const char* name)
{
    return qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name;
}

QStringList openedFileNames(const RecordingHost& host)
{
    QStringList names;
    for (const DocumentView* view : host.views)
        names << (view->document() ? view->document()->fileName() : QString());
    return names;
}

// Files dropped (or handed over) while a score loads wait for it and then open in the order they
// came, each in a tab of its own; asking again for the file that loads or waits adds nothing.
TEST_F(OpenFileFeatureTest, FilesAskedForDuringALoadOpenAfterItInOrder)
{
    const QString first = examplePath("study-in-a-minor.musicxml");
    const QString second = examplePath("harbour-lights.kvx");
    const QString third = examplePath("ember-road.musicxml");
    host.whileLoading = [&] {
        EXPECT_TRUE(feature.isLoading());
        feature.openDroppedFiles({second, first});
        EXPECT_EQ(feature.openScoreFile(third), nullptr);
        EXPECT_EQ(feature.openScoreFile(second), nullptr);
    };
    ASSERT_NE(feature.openScoreFile(first), nullptr);
    EXPECT_EQ(feature.openRequests().pending(), (QStringList{second, third}));
    // Asked after the load, before the waiting ones opened: it goes behind them.
    const QString fourth = examplePath("backbeat-groove.kvx");
    EXPECT_EQ(feature.openScoreFile(fourth), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feature.openRequests().isIdle(); }, 10000));
    EXPECT_EQ(openedFileNames(host), (QStringList{"study-in-a-minor.musicxml", "harbour-lights.kvx",
                                                  "ember-road.musicxml", "backbeat-groove.kvx"}));
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_FALSE(host.waiting);
}

// The waiting files open within the limit of open documents: past it they are refused with the
// limit's notice, once.
TEST_F(OpenFileFeatureTest, WaitingFilesStopAtTheLimitOfOpenDocuments)
{
    auto& reg = utils::properties::_Register::getInstance();
    int before = -1;
    if (!reg.readInt("/ui/widgets/tabbar/max_opened_files", before))
        before = -1;
    const int writer = 0;
    ASSERT_TRUE(reg.writeInt(&writer, "/ui/widgets/tabbar/max_opened_files", 2, 1));
    const auto restore = qScopeGuard(
        [&] { reg.writeInt(&writer, "/ui/widgets/tabbar/max_opened_files", before, 1); });

    host.whileLoading = [&] {
        feature.openScoreFile(examplePath("harbour-lights.kvx"));
        feature.openScoreFile(examplePath("ember-road.musicxml"));
    };
    ASSERT_NE(feature.openScoreFile(examplePath("study-in-a-minor.musicxml")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feature.openRequests().isIdle(); }, 10000));
    EXPECT_EQ(openedFileNames(host),
              (QStringList{"study-in-a-minor.musicxml", "harbour-lights.kvx"}));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text,
              QStringLiteral("The maximum number of opened documents is reached"));
}

// A dropped pipe or device named like a score is refused with a message that says it is no
// regular file (those refused together share one box), and never read: a pipe without writer would
// block the window for good, /dev/zero would fill the memory.
TEST_F(OpenFileFeatureTest, DroppedPipesDevicesAndFoldersAreRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe.kvx");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.kvx");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.filePath("folder.kvx");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kvx"));

    const auto reason = [](const QString& path) {
        return QStringLiteral("%1 is not a regular file: it cannot be opened.").arg(path);
    };
    // One box gives the three reasons, in the order of the drop.
    feature.openDroppedFiles({pipe, zero, folder});
    EXPECT_TRUE(host.views.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(", ").toStdString();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text.split('\n'),
              (QStringList{reason(pipe), reason(zero), reason(folder)}));

    // Opened by name all the same, once that box is closed, they are refused the same way,
    // unread.
    presenter.clear();
    for (const QString& path : {pipe, zero})
        EXPECT_EQ(feature.openScoreFile(path), nullptr) << path.toStdString();
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(", ").toStdString();
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text.split('\n'), (QStringList{reason(pipe), reason(zero)}));
    EXPECT_TRUE(host.views.isEmpty());
}

// The window closes while a score loads: that score gets no tab, nothing that waited opens, and
// nothing is asked of the window after the load but to hide its spinner.
TEST_F(OpenFileFeatureTest, AWindowClosedDuringALoadGetsNothingMore)
{
    host.whileLoading = [&] {
        feature.openScoreFile(examplePath("ember-road.musicxml"));
        feature.openLibraryScore(example("harbour-lights.kvx"), "Harbour", 5,
                                 [](Document*) { ADD_FAILURE() << "told after the close"; });
        EXPECT_EQ(feature.openRequests().pendingCount(), 2);
        feature.stopOpening();
    };
    EXPECT_EQ(feature.openScoreFile(examplePath("study-in-a-minor.musicxml")), nullptr);
    QTest::qWait(50);
    EXPECT_EQ(host.calls, (QStringList{"show Loading study-in-a-minor.musicxml", "hide"}));
    EXPECT_TRUE(host.views.isEmpty());
    EXPECT_TRUE(feature.openRequests().isIdle());
    // Asked afterwards, nothing opens either.
    EXPECT_EQ(feature.openScoreFile(examplePath("ember-road.musicxml")), nullptr);
    EXPECT_TRUE(host.views.isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
}

// A score that opens without some of its notes says so once its tab is there, not over the
// document shown before.
TEST_F(OpenFileFeatureTest, TheLoadWarningComesOverTheNewTab)
{
    std::string chord;
    for (int i = 0; i < 3; ++i)
        chord += std::string(i ? "<note><chord/>" : "<note>") +
                 "<pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>";
    QTemporaryDir dir;
    QFile file(dir.filePath("chord.musicxml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(
        "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"/></part-list>"
        "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>" +
        chord + "</measure></part></score-partwise>"));
    file.close();
    host.whileAdding = [&] { EXPECT_TRUE(presenter.shown().isEmpty()) << "before the tab"; };
    ASSERT_NE(feature.openScoreFile(file.fileName()), nullptr);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].title, QStringLiteral("Load Warning"));
    EXPECT_EQ(host.calls.last(), QStringLiteral("hide"));
}

// Each stylesheet carries its own marker value under this key.
const char* const Marker = "Global/spaceSizePixel";

TEST(OpenFileStylesheetChoice, FollowsFormatPreferenceAndContainer)
{
    QTemporaryDir dir;
    const QString defaultStyle = dir.path() + "/default.kvs";
    {
        QFile file(defaultStyle);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Korvalin StyleSheet\nGlobal/spaceSizePixel=9\n");
    }
    ASSERT_NE(KVRendererStylesheet::load(defaultStyle), nullptr);
    kv::registerScoreImporters();
    const auto score = testsupport::ScoreBuilder().bars(1).track("e-gtr6", "Lead").build();
    const QByteArray plain = testsupport::nativeContainer(*score);
    const QByteArray withStylesheet =
        testsupport::nativeContainer(*score, "<MISC/>", [](filesystem::FileSystem& files) {
            KVRendererStylesheet own;
            own.setIntValue(Marker, 8);
            filesystem::FileHandle* handle = nullptr;
            ASSERT_TRUE(
                files.open(BinaryStylesheetEntry::Path, &handle, filesystem::FileSystem::Write));
            BinaryStylesheetEntry::write(*handle, own);
            files.close(handle);
        });
    KVRendererStylesheet given;
    given.setIntValue(Marker, 7);

    const std::uint32_t kvx = kv::Importer::formatCodeOf("kvx");
    const std::uint32_t kv5 = kv::Importer::formatCodeOf("kv5");
    const std::uint32_t kv3 = kv::Importer::formatCodeOf("kv3");
    const std::uint32_t xml = kv::Importer::formatCodeOf("xml");
    struct Case
    {
        const char* name;
        std::uint32_t format;
        bool preference;
        const QByteArray* container;
        const KVRendererStylesheet* given;
        int expected; // the marker, or 0 for no stylesheet
    };
    const Case cases[] = {
        {"kv5 always takes the default style", kv5, false, &plain, &given, 9},
        {"kvx with the preference", kvx, true, &withStylesheet, &given, 9},
        {"kvx takes its own stylesheet", kvx, false, &withStylesheet, &given, 8},
        {"kvx without one takes the given", kvx, false, &plain, &given, 7},
        {"kvx without any", kvx, false, &plain, nullptr, 0},
        {"kv3 takes the given", kv3, true, &plain, &given, 7},
        {"MusicXML takes the given", xml, true, &plain, &given, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = OpenFileFeature::chooseStylesheet(c.format, c.preference, defaultStyle,
                                                              *c.container, c.given);
        if (c.expected == 0) {
            EXPECT_EQ(chosen, nullptr);
            continue;
        }
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->intValue(Marker), c.expected);
    }
    // A default style that cannot be read falls through to the container's stylesheet.
    const auto fallback = OpenFileFeature::chooseStylesheet(kvx, true, dir.path() + "/missing.kvs",
                                                            withStylesheet, &given);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->intValue(Marker), 8);
}

TEST(OpenFileDialogFilters, ListEveryImporterAndSoundBanks)
{
    kv::registerScoreImporters();
    EXPECT_EQ(OpenFileFeature::fileDialogFilters(),
              (QStringList{"All supported files (*.kvx *.xml *.musicxml *.mxl *.kvbank)",
                           "Native score files (*.kvx)", "MusicXML files (*.xml *.musicxml)",
                           "Compressed MusicXML files (*.mxl)", "Sound Bank files (*.kvbank)"}));
}

TEST(OpenFileSoundBanks, AreKnownByTheirExtensionInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"/a/b.kvbank", true},   {"B.KVBANK", true}, {"c.KvBank", true},
        {"b.kvbank.kvx", false}, {"kvbank", false},  {"/a.kvbank/b.xml", false},
    };
    for (const auto& [path, bank] : cases)
        EXPECT_EQ(OpenFileFeature::isSoundBankFile(path), bank) << path;
}

} // namespace
