/*
 * Tests the life of a document: loading a score from a stream, reporting what went wrong or was
 * lost, stopping playback, naming and refusing to save. The usual path is bytes in a memory
 * stream, then Document::load(), then a look at the score, the conductor and the message boxes
 * recorded by the fixture's presenter. Failures show their box during load(), while warnings wait
 * for showLoadWarnings(). Input comes from example files, from small containers built in memory
 * and from streams that report or count more than plain bytes.
 */
#include "document/binarystylesheetentry.h"
#include "document/document.h"
#include "document/miscentry.h"

#include "bytebuilder.h"
#include "filesystem/containerfilesystem.h"
#include "filesystem/memorystream.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/scoreio.h"
#include "kv/scoreproperty.h"
#include "nativecontainerfixture.h"
#include "renderer/interfaces/stylevaluetype.h"
#include "support/messagehost.h"
#include "support/musicxmlfixture.h"
#include "support/scorebuilder.h"
#include "wyn/conductor.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads an example from the source tree named by an environment variable. A file that cannot be
// opened gives an empty array, so a wrong variable shows up as a failed check or load in the
// caller.
QByteArray exampleBytes(const QString& name)
{
    QFile file(qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A native container header followed by zeros, reporting a size it never stores.
class HugeHandle : public filesystem::FileHandle
{
public:
    // The size is only a number, so a file over the limit can be tested without memory or disk
    // space for it.
    explicit HugeHandle(qint64 size) : m_size(size) {}
    qint64 size() const override { return m_size; }
    qint64 pos() const override { return m_pos; }
    bool isWritable() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Limits the block to what is left; at the end this is 0.
        const qint64 n = qMin(maxSize, m_size - m_pos);
        std::memset(data, 0, size_t(n));
        static const char header[] = {'B', 'C', 'F', 1};
        // Lays the header over the zeros only where the block touches the first four positions. A
        // read of two bytes at position 3 gets header[3] and then a zero, so reads of any block
        // size see the same file.
        for (qint64 i = 0; i < n && m_pos + i < 4; ++i)
            data[i] = header[m_pos + i];
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool seekTo(qint64 position) override
    {
        m_pos = position;
        return true;
    }

private:
    qint64 m_size;
    qint64 m_pos = 0;
};

// A 4/4 bar of four quarter notes, then a 3/4 bar of three, as a native container whose
// "misc.xml" holds `misc` (no entry when null).
QByteArray containerFixture(const char* misc)
{
    // at() takes the bar's index from 0, so the second call fills the 3/4 bar. The cursor test
    // relies on this order: a bar with a different length before the one it plays.
    auto score = testsupport::ScoreBuilder()
                     .bars(1, 4, 4)
                     .bars(1, 3, 4)
                     .track("e-gtr6", "Lead")
                     .at(0)
                     .beats("4@1:0 4@1:2 4@1:3 4@1:5")
                     .at(1)
                     .beats("4@1:0 4@1:2 4@1:3")
                     .build();
    return testsupport::nativeContainer(*score, misc);
}

// Collects the flags of cursor events in the order they arrive. The score is given this object's
// address, so it must be disconnected before the probe goes out of scope.
struct CursorProbe
{
    QList<int> flags;
    void onEvent(const kv::evt::ScoreCursorMoved& event) { flags.append(event.flags); }
};

// Shared set-up: a message host whose presenter records boxes instead of a user answering them.
// Each test gets a new fixture and so an empty record; tests that loop over cases clear it
// themselves.
class DocumentTest : public ::testing::Test
{
protected:
    // Documents can recognise files only after this. It runs once for each test suite built on
    // this fixture, ExampleLoad included, so the registration has to bear being repeated in one
    // process.
    static void SetUpTestSuite() { kv::registerScoreImporters(); }
    testsupport::MessageHost host;
    // A reference into host, which therefore has to be declared first.
    ScriptedMessagePresenter& presenter = host.presenter;
};

class ExampleLoad : public DocumentTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ExampleLoad, BuildsScoreAndReadyConductor)
{
    const QString name = GetParam();
    const QByteArray bytes = exampleBytes(name);
    ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
    filesystem::MemoryStream stream(bytes, false);
    Document document(&host);
    // Set before the spy is attached, so that the spy counts only the signal of the load, which
    // must turn the flag back to false.
    document.setModified(true);
    QSignalSpy modified(&document, &Document::documentModified);

    ASSERT_TRUE(document.load(&stream));
    EXPECT_TRUE(presenter.shown().isEmpty());
    ASSERT_NE(document.score(), nullptr);
    EXPECT_TRUE(document.score()->hasTracks());
    EXPECT_TRUE(document.score()->cursor()->isBarValid());
    ASSERT_NE(document.conductor(), nullptr);
    EXPECT_NE(document.conductor()->ready(), 0);
    EXPECT_FALSE(document.isModified());
    ASSERT_EQ(modified.count(), 1);
    EXPECT_FALSE(modified.at(0).at(0).toBool());
    // Only a native container keeps its bytes.
    EXPECT_EQ(document.rawBytes(), name.endsWith(".kvx") ? bytes : QByteArray());
    // The format the file was recognised as, for the choice of its stylesheet.
    EXPECT_NE(document.formatCode(), 0u);
    // Checks both directions: a native file must have the native code, and a MusicXML file must
    // not.
    EXPECT_EQ(document.formatCode() == Document::NativeFormatCode, name.endsWith(".kvx"));

    document.closeForced();
    EXPECT_EQ(document.score(), nullptr);
    EXPECT_EQ(document.conductor(), nullptr);
    // A second close finds neither score nor conductor and must do nothing.
    document.closeForced();
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleLoad,
                         ::testing::Values("ember-road.kvx", "harbour-lights.kvx",
                                           "study-in-a-minor.musicxml",
                                           "backbeat-groove.musicxml"));

TEST_F(DocumentTest, UnreadableFilesGiveLoadErrorAndLeaveNothingModified)
{
    const QByteArray container = exampleBytes("ember-road.kvx");
    // The heading depends on how far recognition got. Text that no importer knows gets the general
    // one, while half a container still begins like a container and is named as such.
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* heading; // the format the bytes were read as, or none
    } cases[] = {
        {"no importer", QByteArray("just some text, not a score\n"), "Error loading file !"},
        {"empty file", QByteArray(), "Error loading file !"},
        {"truncated container", container.left(container.size() / 2), "Error loading KVX file !"},
        {"container header only", QByteArray("BCF\x01", 4), "Error loading KVX file !"},
        {"MusicXML without parts", QByteArray("<?xml version=\"1.0\"?><score-partwise/>"),
         "Error loading MusicXML file !"},
        {"compressed MusicXML without a score",
         QByteArray("PK\x03\x04garbage META-INF/container.xml"),
         "Error loading compressed MusicXML file !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presenter.clear();
        filesystem::MemoryStream stream(c.bytes, false);
        Document document(&host);
        // A failed load must clear the flag too, or the user would be asked to save a document
        // that holds nothing.
        document.setModified(true);
        EXPECT_FALSE(document.load(&stream));
        EXPECT_FALSE(document.isModified());
        ASSERT_EQ(presenter.shown().size(), 1);
        const MessagePresenter::Message& box = presenter.shown().first();
        EXPECT_EQ(box.icon, MessagePresenter::Icon::Information);
        EXPECT_EQ(box.title, "Load Error");
        // The box's own line, then (no file name given) the reason.
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        // Heading, blank line, reason. A file name in the box would change this count, and the
        // stream has none.
        ASSERT_EQ(lines.size(), 3) << box.text.toStdString();
        EXPECT_EQ(lines[0], c.heading);
        EXPECT_TRUE(lines[1].isEmpty());
        EXPECT_FALSE(lines[2].trimmed().isEmpty());
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box.defaultButton, QMessageBox::NoButton);
        EXPECT_EQ(document.conductor(), nullptr);
    }
}

// Marks every text looked up in the readers' context, so that the test sees what was translated.
class MarkingReasons : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override
    {
        // A null string tells Qt that this translator has no entry, so texts of other contexts
        // appear untouched and without marks.
        if (qstrcmp(context, "LoadErrorReason") != 0)
            return {};
        // A text that is translated and then placed inside another one ends up with nested marks,
        // which shows how the reason was put together.
        return QStringLiteral("<%1>").arg(QString::fromUtf8(source));
    }
};

TEST_F(DocumentTest, TheReadersReasonsAreTranslatedWithTheirDetails)
{
    const QByteArray container = exampleBytes("ember-road.kvx");
    // A score entry naming an instrument of 1.2 MB: the reason quotes its first 60 characters.
    const auto score = testsupport::ScoreBuilder().bars(1).track("piano", "Keys").build();
    // The callback writes its own score entry into the container. The name is long enough to show
    // that the reason quotes only a part of it.
    const QByteArray longName =
        testsupport::nativeContainer(*score, "<MISC/>", [](filesystem::FileSystem& files) {
            filesystem::FileHandle* entry = nullptr;
            ASSERT_TRUE(files.open("/score.kvif", &entry, filesystem::FileSystem::Write) && entry);
            entry->write("<kvif version=\"1\"><master><bar/></master><track instrument=\"" +
                         QByteArray(1200000, 'a') + "\"/></kvif>");
            files.close(entry);
        });
    // The quoted name carries no marks of its own: it is data put into a translated text.
    const std::string longNameReason =
        "<The score file names an unknown instrument \"" + std::string(60, 'a') + "...\">";
    // Byte 50 in the first reason is where the name in the wrong closing tag starts: 21 bytes of
    // declaration, 16 and 11 of opening tags, and 2 for "</". Nested marks in the second reason
    // stand for three texts, each translated separately.
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* reason; // each text marked where it was translated
    } cases[] = {
        {"XML that breaks off",
         "<?xml version=\"1.0\"?><score-partwise><part-list></score-partwise>",
         "<The file is not valid XML: <Start-end tags mismatch> at byte 50>"},
        {"damaged container", container.left(container.size() / 2),
         "<Can't access the bundle (stream): <the archive is damaged: <Not a zip archive>>>"},
        {"MusicXML without parts", "<?xml version=\"1.0\"?><score-partwise/>",
         "<The MusicXML file holds no part>"},
        {"an instrument named with 1.2 MB", longName, longNameReason.c_str()},
        // The program's own reason, not one of the readers'.
        {"no importer", "just some text",
         "The file is empty or is not a score in a format that can be opened."},
    };
    MarkingReasons marking;
    QCoreApplication::installTranslator(&marking);
    // Also runs when an ASSERT leaves the test early, so that later tests do not see marked texts.
    const auto removeMarks = qScopeGuard([&] { QCoreApplication::removeTranslator(&marking); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presenter.clear();
        filesystem::MemoryStream stream(c.bytes, false);
        Document document(&host);
        EXPECT_FALSE(document.load(&stream));
        ASSERT_EQ(presenter.shown().size(), 1);
        // The reason is the last line of the box; the lines above it are left to the test of
        // unreadable files.
        EXPECT_EQ(presenter.shown().first().text.section(QLatin1Char('\n'), -1),
                  QString::fromUtf8(c.reason));
    }
}

// A score that loses notes on import still opens, and says what it lost in the importer's words.
TEST_F(DocumentTest, LostNotesShowTheLoadWarning)
{
    std::string chord;
    // Three notes of the same pitch, the second and third marked as belonging to the first one's
    // chord. One is kept and two count as repeats, which gives the "2 of 3" in the warning.
    for (int i = 0; i < 3; ++i)
        chord += std::string(i ? "<note><chord/>" : "<note>") +
                 "<pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>";
    const QByteArray bytes = QByteArray::fromStdString(
        "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"/></part-list>"
        "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>" +
        chord + "</measure></part></score-partwise>");
    filesystem::MemoryStream stream(bytes, false);
    Document document(&host);
    ASSERT_TRUE(document.load(&stream));
    // Told when asked, once the score's tab is there.
    EXPECT_TRUE(presenter.shown().isEmpty());
    document.showLoadWarnings();
    ASSERT_EQ(presenter.shown().size(), 1);
    const MessagePresenter::Message& box = presenter.shown().first();
    EXPECT_EQ(box.icon, MessagePresenter::Icon::Warning);
    EXPECT_EQ(box.title, "Load Warning");
    EXPECT_EQ(box.text, "2 of 3 notes were left out: 2 repeated a pitch of their chord");
    // A warning is not a failure: the score can be played.
    EXPECT_NE(document.conductor(), nullptr);
}

// A warning line joins several of the readers' texts: each is translated on its own, with the
// texts it holds, so that a translation may order its parts as its language wants.
TEST_F(DocumentTest, TheLoadWarningIsTranslatedTextByText)
{
    MarkingReasons marking;
    QCoreApplication::installTranslator(&marking);
    const auto removeMarks = qScopeGuard([&] { QCoreApplication::removeTranslator(&marking); });
    filesystem::MemoryStream stream(QByteArray::fromStdString(testsupport::musicXmlWithLosses()),
                                    false);
    Document document(&host);
    ASSERT_TRUE(document.load(&stream));
    document.showLoadWarnings();
    ASSERT_EQ(presenter.shown().size(), 1);
    // The outermost marks belong to the line that joins the two warnings. Inside, the 2 lost notes
    // are split into 1 without a voice and 1 repeated pitch, each reason marked by itself.
    EXPECT_EQ(presenter.shown().first().text.toStdString(),
              "<<2 of 6 notes were left out: <<1 found no free voice (4 voices a staff, at most "
              "262144 beats a voice in a bar)>, <1 repeated a pitch of their chord>>>; <1 text was "
              "cut: a name, section letter, header or footer keeps its first 64 characters, any "
              "other text its first 1,000>>");
}

TEST_F(DocumentTest, NativeFileOver256MegabytesIsRefused)
{
    // One byte over the limit, the smallest size that must be refused. The header makes it count
    // as a native file, to which this limit applies.
    HugeHandle handle(Document::MaxNativeFileSize + 1);
    Document document(&host);
    EXPECT_FALSE(document.load(&handle));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().first().title, "Load Error");
    EXPECT_EQ(presenter.shown().first().text.section(QLatin1Char('\n'), -1),
              "The file is too large to be a score: it holds more than 256 MB.");
    // The bytes of a refused file are not kept, although a native file normally keeps them.
    EXPECT_TRUE(document.rawBytes().isEmpty());
    EXPECT_FALSE(document.isModified());
}

TEST_F(DocumentTest, NullHandleGivesLoadError)
{
    Document document(&host);
    // No stream at all is treated like an unreadable file, with a box and the answer false.
    EXPECT_FALSE(document.load(nullptr));
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown().first().title, "Load Error");
}

TEST_F(DocumentTest, PreferredTrackCountFromMiscEntry)
{
    // An entry larger than any "misc.xml" is not unpacked: the container cannot be read.
    const std::string oversized = "<MISC>" + std::string(MiscEntry::MaxSize, ' ') + "</MISC>";
    // Two kinds of outcome. Content that makes no sense is forgiven: the number is read up to the
    // first character that is no digit, so "12ab" gives 12, and a wrong root or plain text gives
    // 0. A missing entry or one over the size limit stops the whole load; the tags make the
    // oversized one 13 bytes too long.
    const struct
    {
        const char* misc;
        bool loads;
        int count;
    } cases[] = {
        {"<MISC><TracksView><PreferredTrackCount>5</PreferredTrackCount></TracksView></MISC>", true,
         5},
        {"<MISC><TracksView><PreferredTrackCount>12ab</PreferredTrackCount></TracksView></MISC>",
         true, 12},
        {"<MISC><TracksView><PreferredTrackCount></PreferredTrackCount></TracksView></MISC>", true,
         0},
        {"<OTHER><TracksView><PreferredTrackCount>5</PreferredTrackCount></TracksView></OTHER>",
         true, 0},
        {"not xml at all", true, 0},
        {nullptr, false, 0}, // a container without "misc.xml" is refused
        {oversized.c_str(), false, 0},
    };
    for (const auto& c : cases) {
        // Shortened so that a failure does not print the whole oversized entry.
        SCOPED_TRACE(c.misc ? std::string(c.misc).substr(0, 80) : "no entry");
        presenter.clear();
        filesystem::MemoryStream stream(containerFixture(c.misc), false);
        Document document(&host);
        EXPECT_EQ(document.load(&stream), c.loads);
        // A refused container shows exactly one box, and odd content is accepted without a word.
        EXPECT_EQ(presenter.shown().size(), c.loads ? 0 : 1);
        EXPECT_EQ(document.preferredTrackCount(), c.count);
    }

    filesystem::MemoryStream example(exampleBytes("ember-road.kvx"), false);
    Document document(&host);
    ASSERT_TRUE(document.load(&example));
    // A real example with a stored number, besides the built containers.
    EXPECT_EQ(document.preferredTrackCount(), 3);
}

// A stream that counts the bytes read from it.
class CountingStream : public filesystem::MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    // The sum over the stream's life; bytes read twice count twice.
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = MemoryStream::readData(data, maxSize);
        // A negative result reports an error and must not lower the sum.
        bytesRead += qMax<qint64>(n, 0);
        return n;
    }
};

// The loader reads a native container once and unpacks only the entries it uses: a damaged entry
// that nothing reads does not stop the load.
TEST_F(DocumentTest, NativeContainerIsReadOnceAndUnusedEntriesStayPacked)
{
    auto score = testsupport::ScoreBuilder().bars(1, 4, 4).track("e-gtr6", "Lead").build();
    // Random bytes hardly compress, so the entry keeps its size inside the container. Text would
    // shrink, and the damaged position below could fall outside it.
    QByteArray noise(200000, Qt::Uninitialized);
    // The fixed seed gives the same bytes, and so the same container, on each run.
    QRandomGenerator random(7);
    for (char& c : noise)
        c = char(random.bounded(256));
    QByteArray bytes = testsupport::nativeContainer(*score, "<MISC/>", [&](auto& files) {
        filesystem::FileHandle* handle = nullptr;
        ASSERT_TRUE(files.open("/unused.bin", &handle, filesystem::FileSystem::Write));
        handle->write(noise);
        files.close(handle);
    });
    // The first place the name occurs, past its 10 letters and then 100000 bytes on: about the
    // middle of the 200000 bytes of noise.
    const qsizetype damaged = bytes.indexOf("unused.bin") + 10 + 100000;
    // XOR with a value other than 0 is sure to change the byte.
    bytes[damaged] = char(bytes[damaged] ^ 0x55);

    CountingStream stream(bytes, false);
    Document document(&host);
    ASSERT_TRUE(document.load(&stream));
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(document.score()->barCount(), 1);
    // Gives the next check its meaning. Two full reads come to twice the size, which exceeds size
    // + 100000 only when the size is above 100000.
    ASSERT_GT(bytes.size(), 200000);
    // The allowance leaves room for small parts that are read again, such as the container's
    // directory.
    EXPECT_LT(stream.bytesRead, bytes.size() + 100000) << "the container was read more than once";
}

// A stored style that cannot be drawn as it stands opens repaired, and says what was repaired:
// numbers brought into range, a header template of 64 KB (more than any page holds) cut, and
// so a template whose fields grow it past that length (a long title repeated).
TEST_F(DocumentTest, StoredStyleRepairsShowTheLoadWarning)
{
    // An empty warning means that the load must stay silent. The title is empty unless a case
    // needs a long one.
    struct Case
    {
        const char* name;
        QByteArray styleBytes;
        QString warning;
        QByteArray title = {};
    };
    // 142 * 7 = 994 characters, still under the limit of 1000, so the template passes as it is
    // stored. Only with the title filled in does it grow, to 142 * 1000 characters.
    const QByteArray repeatedTitle = QByteArray("%TITLE%").repeated(142);
    // The last case is the counterpart to the third: one field filled with a title of 1000
    // characters gives exactly 1000, which is allowed and brings no warning.
    const Case cases[] = {
        {"stretch factor 1e30",
         ByteBuilder().i32(1).key("Global/stretchFactor").u8({2}).i32(0x7149f2ca),
         "Style values were brought into the range that can be drawn: Global/stretchFactor"},
        {"64 KB header template",
         ByteBuilder()
             .i32(1)
             .key("Header/Title")
             .u8({StyleString - 1})
             .i16(65535)
             .text(QByteArray(65535, 'h')),
         "Header and footer texts of the style were cut to their first 1000 characters: "
         "Header/Title"},
        {"a 1,000-character title 142 times",
         ByteBuilder()
             .i32(1)
             .key("Header/Title")
             .u8({StyleString - 1})
             .i16(int(repeatedTitle.size()))
             .text(repeatedTitle),
         "Header and footer texts of the style were cut to their first 1000 characters: "
         "Header/Title",
         QByteArray("Title ").repeated(200).left(1000)},
        {"a 1,000-character title once",
         ByteBuilder().i32(1).key("Header/Title").u8({StyleString - 1}).i16(7).text("%TITLE%"),
         {},
         QByteArray("Title ").repeated(200).left(1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.clear();
        auto score = testsupport::ScoreBuilder().bars(1, 4, 4).track("e-gtr6", "Lead").build();
        // The title has to be set before the container is built, since the score is written into
        // it then.
        score->setProperty(kv::Title, c.title.toStdString());
        const QByteArray bytes = testsupport::nativeContainer(*score, "<MISC/>", [&](auto& files) {
            filesystem::FileHandle* handle = nullptr;
            ASSERT_TRUE(
                files.open(BinaryStylesheetEntry::Path, &handle, filesystem::FileSystem::Write));
            // The bytes go in as they are, so a style that the program itself would not write can
            // be tested.
            handle->write(c.styleBytes);
            files.close(handle);
        });
        filesystem::MemoryStream stream(bytes, false);
        Document document(&host);
        ASSERT_TRUE(document.load(&stream));
        // The repairs happen while loading, but the box comes only with this call.
        document.showLoadWarnings();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(presenter.shown().isEmpty());
            continue;
        }
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown().first().title, "Load Warning");
        EXPECT_EQ(presenter.shown().first().text, c.warning);
    }
}

// A 3/4 bar of three quarter notes after a 4/4 bar: the engine's ticks of the 3/4 bar must map
// onto its own length, not onto a whole note.
TEST_F(DocumentTest, StopPlacesCursorOnTheBeatSoundingInA34Bar)
{
    filesystem::MemoryStream stream(containerFixture("<MISC/>"), false);
    Document document(&host);
    ASSERT_TRUE(document.load(&stream));

    // A position half way between two beats gives the later one: 1/2 gives beat 1. From 5/2 that
    // would be beat 3, which a bar with beats 0 to 2 does not have, and beat 0 of the same bar is
    // expected.
    const struct
    {
        utils::rational position; // quarter notes into the 3/4 bar
        int beat;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {utils::rational(1, 2), 1}, {utils::rational(5, 2), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beat);
        CursorProbe probe;
        // Connected before playback starts, so that cursor events from the whole cycle are
        // recorded.
        document.score()->signalContainer().connect<kv::evt::ScoreCursorMoved>(&probe);
        QSignalSpy stopped(&document, &Document::stoppedEvent);
        document.enterPlaybackMode();
        EXPECT_FALSE(document.isStopped());
        // Moves the conductor without waiting for sound, so the test does not depend on time. Bar
        // 1 is the 3/4 bar.
        ASSERT_TRUE(document.conductor()->seekTo(1, c.position));

        document.stop();
        EXPECT_TRUE(document.isStopped());
        kv::ScoreCursor* cursor = document.score()->cursor();
        EXPECT_EQ(cursor->barIndex(), 1);
        EXPECT_EQ(cursor->beatIndex(), c.beat);
        EXPECT_TRUE(cursor->visible());
        // The last announcement asks the views to follow with the conductor.
        ASSERT_FALSE(probe.flags.isEmpty());
        EXPECT_EQ(probe.flags.last(), kv::ScoreCursor::SeekConductor);
        // Other announcements may come before it, but only one may ask for the conductor; a second
        // would make the views seek twice.
        EXPECT_EQ(probe.flags.count(kv::ScoreCursor::SeekConductor), 1);
        EXPECT_EQ(stopped.count(), 1);
        // The document lives on into the next case and the probe does not, so the connection must
        // end here.
        document.score()->signalContainer().disconnect<kv::evt::ScoreCursorMoved>(&probe);
    }
}

// Nothing is loaded here, so there is no position to take over. Playback mode can still be entered
// and left, but the stop is not announced.
TEST_F(DocumentTest, StopWithoutConductorAnnouncesNothing)
{
    Document document(&host);
    QSignalSpy stopped(&document, &Document::stoppedEvent);
    document.enterPlaybackMode();
    document.stop();
    EXPECT_TRUE(document.isStopped());
    EXPECT_EQ(stopped.count(), 0);
}

TEST_F(DocumentTest, SavingAnswersFalseAndWritesNothing)
{
    filesystem::MemoryStream stream(exampleBytes("ember-road.kvx"), false);
    Document document(&host);
    ASSERT_TRUE(document.load(&stream));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("saved.kvx");
    document.setFullFileName(target);
    document.setModified(true);
    // Attached after the document is set up, so only the attempts below could add to it.
    QSignalSpy saved(&document, &Document::documentSaved);

    // Four ways to save: under its own name, under that name given again, in another format and as
    // a template. The folder is new, so a single file left in it, even an empty or temporary one,
    // fails the check that follows.
    EXPECT_FALSE(document.save());
    EXPECT_FALSE(document.saveAs(target));
    EXPECT_FALSE(document.saveAs(folder.filePath("other.musicxml")));
    EXPECT_FALSE(document.saveAsTemplate());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(saved.count(), 0);
    // An attempt that wrote nothing must not mark the changes as saved.
    EXPECT_TRUE(document.isModified());
}

TEST_F(DocumentTest, FileNamesAndNativeFlag)
{
    // A folder that exists is needed, because the native flag depends on it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A file is native when its suffix fits, in upper or lower case, and its folder exists; the
    // file itself need not. A relative path keeps its file name but gives no full name, and a path
    // into an absent folder keeps both names without being native.
    const struct
    {
        QString path;
        QString fileName;
        QString fullName;
        bool native;
    } cases[] = {
        {folder.filePath("Song.KVX"), "Song.KVX", folder.filePath("Song.KVX"), true},
        {folder.filePath("tpl.kvt"), "tpl.kvt", folder.filePath("tpl.kvt"), true},
        {folder.filePath("song.musicxml"), "song.musicxml", folder.filePath("song.musicxml"),
         false},
        {"relative/Song.kvx", "Song.kvx", QString(), false},
        {"/no/such/folder/x.kvx", "x.kvx", "/no/such/folder/x.kvx", false},
        {"/", "", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new document for each case, so that no name is left over from the one before.
        Document document(&host);
        document.setFullFileName(c.path);
        EXPECT_EQ(document.fileName(), c.fileName);
        EXPECT_EQ(document.fullFileName(), c.fullName);
        EXPECT_EQ(document.isNativeFile(), c.native);
    }
}

} // namespace
