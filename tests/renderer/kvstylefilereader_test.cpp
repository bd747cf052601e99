/*
 * Checks how the text of a style file becomes values in a KVRendererStylesheet, at two levels. The
 * reader tests hand bytes to KVStyleFileReader::read through a memory buffer and look at the
 * result, the message and the values under the keys; the load tests write real files into a
 * temporary directory and go through KVRendererStylesheet::load, which must also name the file in
 * its messages. Every test reads into a fresh sheet, so keys that a text leaves out still hold the
 * built-in defaults. Several expectations rest on those defaults: a space size of 6, a stretch
 * factor of 0.8 and 337 entries in all.
 */
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/interfaces/kvstylefilereader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const QByteArray kHeader = "Korvalin StyleSheet\n";

struct ReadResult
{
    bool ok = false;
    QString error;
};

// Reads the text into a sheet owned by the caller, who can set values or add typed keys beforehand
// and look at them afterwards. The list of cut templates is not asked for here; the test that
// needs it calls the reader directly.
ReadResult readInto(KVRendererStylesheet& sheet, const QByteArray& text)
{
    QBuffer buffer;
    // The data has to be set before the buffer is opened, because QBuffer ignores setData while it
    // is open.
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    ReadResult result;
    result.ok = KVStyleFileReader::read(buffer, sheet, &result.error);
    return result;
}

struct FailureCase
{
    // Becomes part of the GoogleTest name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    QByteArray text;
    const char* errorPart; // expected in the message
};

class StyleFileFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

// Asks for a failure and for a message that contains the expected part. What the sheet holds after
// a refused file is not checked, so nothing should be built on it.
TEST_P(StyleFileFailureTest, RejectsFile)
{
    KVRendererStylesheet sheet;
    const ReadResult result = readInto(sheet, GetParam().text);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(GetParam().errorPart)) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, StyleFileFailureTest,
    ::testing::Values(
        FailureCase{"Empty", "", "line 1"},
        FailureCase{"HeaderCase", "korvalin stylesheet\n", "line 1"},
        FailureCase{"HeaderTrailingBlank", "Korvalin StyleSheet \n", "line 1"},
        FailureCase{"HeaderLeadingBlank", " Korvalin StyleSheet\n", "line 1"},
        FailureCase{"OtherFormat", "<style/>\n", "line 1"},
        FailureCase{"BlankLineBetween",
                    kHeader + "Global/debugger=True\n\nGlobal/spaceSizePixel=7\n", "line 3"},
        FailureCase{"TwoBlankLinesAtEnd", kHeader + "Global/debugger=True\n\n", "line 3"},
        FailureCase{"NoEquals", kHeader + "Global/debugger\n", "line 2"},
        FailureCase{"TwoEquals", kHeader + "Header/Title=a=b\n", "line 2"},
        FailureCase{"TwoEqualsOnUnknownKey", kHeader + "No/such==\n", "line 2"},
        FailureCase{"FractionForInt", kHeader + "Global/spaceSizePixel=6.5\n", "integer"},
        FailureCase{"EmptyInt", kHeader + "Global/spaceSizePixel=\n", "integer"},
        FailureCase{"WordForFloat", kHeader + "Global/stretchFactor=wide\n", "decimal"},
        FailureCase{"CommaDecimal", kHeader + "Global/stretchFactor=1,5\n", "decimal"},
        FailureCase{"ThreePartColor", kHeader + "Global/backgroundColor=1,2,3\n", "colour"},
        FailureCase{"FivePartColor", kHeader + "Global/backgroundColor=1,2,3,4,5\n", "colour"},
        FailureCase{"EmptyColorPart", kHeader + "Global/backgroundColor=1,,3,4\n", "colour"},
        FailureCase{"WordInColor", kHeader + "Global/backgroundColor=red,0,0,255\n", "colour"},
        FailureCase{"LateFailure",
                    kHeader + "Global/debugger=True\nHeader/Title=x\nGlobal/TuningMode=two\n",
                    "line 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StyleFileReaderTest, HeaderOnlyKeepsEveryDefault)
{
    // The header may be the whole file, with or without a line end after it. An equal count shows
    // that no entry was added or lost.
    for (const QByteArray& text : {QByteArray("Korvalin StyleSheet"), kHeader}) {
        KVRendererStylesheet sheet;
        ASSERT_TRUE(readInto(sheet, text).ok);
        const KVRendererStylesheet defaults;
        EXPECT_EQ(sheet.count(), defaults.count());
        EXPECT_EQ(sheet.intValue("Global/spaceSizePixel"), 6);
    }
}

TEST(StyleFileReaderTest, ValuesFollowTheKeysType)
{
    KVRendererStylesheet sheet;
    // These three entries give the sheet a point, a size and a rectangle to read into. The type
    // already stored under a key decides how its text is parsed, and reading skips keys that the
    // sheet lacks.
    sheet.setPointValue("Test/point", {0, 0});
    sheet.setSizeValue("Test/size", {0, 0});
    sheet.setRectValue("Test/rect", {0, 0, 0, 0});
    // The same kind of text means different things by key: 1 under a float key is read as 1.0.
    // Blanks around a text value are kept, an empty text is a valid value although an empty
    // integer is not, a repeated key takes its last value, and bytes are decoded as UTF-8.
    const ReadResult result = readInto(sheet, kHeader + "Global/stretchFactor=1\n"
                                                        "Global/ChordSizeMillimeter=13.8\n"
                                                        "Header/TitleAlignment=-3\n"
                                                        "Header/Title=\n"
                                                        "Header/Album=  spaced  \n"
                                                        "Global/backgroundColor=255,0,0,128\n"
                                                        "Test/point=-1,2\n"
                                                        "Test/size=3,4\n"
                                                        "Test/rect=10,20,30,40\n"
                                                        "Header/Artist=first\n"
                                                        "Header/Artist=second\n"
                                                        "Header/Words=\xc3\xa9t\xc3\xa9\n");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(sheet.floatValue("Global/stretchFactor"), 1.0f);
    EXPECT_EQ(sheet.floatValue("Global/ChordSizeMillimeter"), 13.8f);
    EXPECT_EQ(sheet.intValue("Header/TitleAlignment"), -3);
    // The second argument differs from the expected empty text, so a fallback cannot pass for the
    // value that was read.
    EXPECT_EQ(sheet.stringValue("Header/Title", "x"), "");
    EXPECT_EQ(sheet.stringValue("Header/Album"), "  spaced  ");
    EXPECT_EQ(sheet.colorValue("Global/backgroundColor"), QColor(255, 0, 0, 128));
    EXPECT_EQ(sheet.pointValue("Test/point"), QPoint(-1, 2));
    EXPECT_EQ(sheet.sizeValue("Test/size"), QSize(3, 4));
    EXPECT_EQ(sheet.rectValue("Test/rect"), QRect(10, 20, 30, 40));
    EXPECT_EQ(sheet.stringValue("Header/Artist"), "second");
    EXPECT_EQ(sheet.stringValue("Header/Words"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}

TEST(StyleFileReaderTest, BoolIsTrueOnlyForTrueInAnyCase)
{
    // Words other than true are no error for a boolean, unlike for a number; they simply read as
    // false. The blank in " True" is part of the value, so that text is false too.
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {{"true", true}, {"True", true}, {"TRUE", true},   {"tRuE", true},  {"yes", false},
                 {"1", false},   {"", false},    {" True", false}, {"False", false}};
    for (const auto& c : cases) {
        KVRendererStylesheet sheet;
        // Starts from the opposite of the expected value, so the check passes only if reading
        // really stored something. For "yes" the sheet goes from true to false.
        sheet.setBoolValue("Global/debugger", !c.expected);
        ASSERT_TRUE(readInto(sheet, kHeader + "Global/debugger=" + c.text + "\n").ok);
        EXPECT_EQ(sheet.boolValue("Global/debugger"), c.expected) << c.text;
    }
}

TEST(StyleFileReaderTest, SkipsKeysOutsideTheStylesheetAndNeverRetypes)
{
    KVRendererStylesheet sheet;
    // Keys are compared exactly: a blank before or after the name, or other letter case, makes a
    // different key. Such lines are passed over and the file still counts as read.
    const ReadResult result = readInto(sheet, kHeader + "No/such=1\n"
                                                        " Global/spaceSizePixel=9\n"
                                                        "global/spacesizepixel=9\n"
                                                        "Global/spaceSizePixel =9\n");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The count and the unknown type show that skipped keys leave no entry behind, and the 6 that
    // none of the three near misses reached the real key.
    EXPECT_EQ(sheet.count(), 337);
    EXPECT_EQ(sheet.type("No/such"), StyleUnknown);
    EXPECT_EQ(sheet.intValue("Global/spaceSizePixel"), 6);
}

TEST(StyleFileReaderTest, OutOfRangeColourComponentGivesAnInvalidColour)
{
    KVRendererStylesheet sheet;
    ASSERT_TRUE(readInto(sheet, kHeader + "Global/backgroundColor=256,0,0,255\n").ok);
    // Four whole numbers are well formed, so 256 does not make the file fail. The invalid colour
    // is stored as the value; red, the fallback, would be valid and so would show up here.
    EXPECT_FALSE(sheet.colorValue("Global/backgroundColor", Qt::red).isValid());
}

TEST(StyleFileReaderTest, AcceptsCrLfLineEnds)
{
    KVRendererStylesheet sheet;
    // The carriage return must go from the header as well as from the values. Left in place it
    // would break the exact header comparison and turn the title into "t" plus a control
    // character.
    ASSERT_TRUE(
        readInto(sheet, "Korvalin StyleSheet\r\nGlobal/TuningMode=4\r\nHeader/Title=t\r\n").ok);
    EXPECT_EQ(sheet.intValue("Global/TuningMode"), 4);
    EXPECT_EQ(sheet.stringValue("Header/Title"), "t");
}

TEST(StyleFileReaderTest, NumbersIgnoreTheUsersLocale)
{
    // A default-constructed QLocale is a copy of the current default, which is what has to be put
    // back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KVRendererStylesheet sheet;
    const ReadResult dot = readInto(sheet, kHeader + "Global/stretchFactor=1.5\n");
    KVRendererStylesheet other;
    const ReadResult comma = readInto(other, kHeader + "Global/stretchFactor=1,5\n");
    // Restored before the first ASSERT, which leaves the function when it fails and would
    // otherwise hand the German locale on to later tests. German writes decimals with a comma, so
    // a parser that followed the locale would accept 1,5.
    QLocale::setDefault(saved);

    ASSERT_TRUE(dot.ok) << dot.error.toStdString();
    EXPECT_EQ(sheet.floatValue("Global/stretchFactor"), 1.5f);
    EXPECT_FALSE(comma.ok);
}

// Numbers past what can be drawn are brought into their key's range; choices keep their values.
TEST(StyleFileReaderTest, NumbersAreBroughtIntoTheirDrawableRange)
{
    KVRendererStylesheet sheet;
    // Each of the first three values is off in its own way: far too large, below the smallest
    // size, and not a number, which an ordinary comparison with limits would let through. The
    // alignment is a choice, so its 5 stays.
    const ReadResult result =
        readInto(sheet, kHeader + "Global/stretchFactor=1e30\nGlobal/spaceSizePixel=-4\n"
                                  "Global/rhythmPower=nan\nFooter/PageNumberAlignment=5\n");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(sheet.floatValue("Global/stretchFactor"), 20.0f);
    EXPECT_EQ(sheet.intValue("Global/spaceSizePixel"), 1);
    EXPECT_EQ(sheet.floatValue("Global/rhythmPower"), 0.5f);
    EXPECT_EQ(sheet.intValue("Footer/PageNumberAlignment"), 5);
}

// Page header and footer templates are laid out on every page: one longer than the limit is cut
// there (never inside a surrogate pair) and named; other texts are kept whole.
TEST(StyleFileReaderTest, LongHeaderAndFooterTemplatesAreCut)
{
    // Four bytes in UTF-8 but two UTF-16 units in a QString, and it is in those units that the
    // lengths below are counted.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB8");
    const qsizetype max = KVStyleCatalogue::MaxTemplateLength;
    // The cases sit around the limit. With max - 1 letters the pair would straddle the cut, so
    // both halves go and max - 1 units stay; with max - 2 letters it ends exactly at the limit and
    // the text stays whole. A font name is not a template and keeps all 65000 characters.
    const struct
    {
        const char* key;
        QString value;
        qsizetype kept;
    } cases[] = {
        {"Header/Title", QString(65000, QLatin1Char('t')), max},
        {"Odd/OddFooter", QString(max, QLatin1Char('f')), max},
        {"Even/EvenCopyright", QString(max - 1, QLatin1Char('c')) + emoji, max - 1},
        {"Footer/Copyright2", QString(max - 2, QLatin1Char('c')) + emoji, max},
        {"Global/Font/Title/name", QString(65000, QLatin1Char('n')), 65000},
    };
    QByteArray text = kHeader;
    for (const auto& c : cases)
        text += QByteArray(c.key) + '=' + c.value.toUtf8() + '\n';
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    KVRendererStylesheet sheet;
    QStringList cut;
    ASSERT_TRUE(KVStyleFileReader::read(buffer, sheet, nullptr, &cut));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sheet.stringValue(QLatin1String(c.key)), c.value.left(c.kept));
    }
    // Only templates that really lost text are listed, in the order of the file; those exactly at
    // the limit are not.
    EXPECT_EQ(cut, QStringList({"Header/Title", "Even/EvenCopyright"}));
}

TEST(StyleFileLoadTest, LoadsFileOverDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("mine.kvs");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kHeader + "Global/spaceSizePixel=8\n");
    // Closing writes out what QFile still buffers, so that load finds the whole file.
    file.close();

    QString error;
    const auto sheet = KVRendererStylesheet::load(path, &error);
    ASSERT_NE(sheet, nullptr) << error.toStdString();
    EXPECT_EQ(sheet->intValue("Global/spaceSizePixel"), 8);
    EXPECT_EQ(sheet->floatValue("Global/stretchFactor"), 0.8f);
    EXPECT_EQ(sheet->count(), 337);
}

// A 64 KB header template (a stored style a page cannot hold) loads cut, with a warning that
// names the file and the key; a style within the limits loads without one.
TEST(StyleFileLoadTest, CutTemplatesAreWarnedOf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* name;
        QByteArray line;
        bool warned;
    } cases[] = {{"long.kvs", "Header/Title=" + QByteArray(65535, 'x'), true},
                 {"plain.kvs", "Header/Title=%TITLE% live", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kHeader + c.line + '\n');
        file.close();
        QString error;
        // Starts with some text, so the plain file passes only if load clears the warning when it
        // has nothing to report.
        QString warning = QStringLiteral("stale");
        const auto sheet = KVRendererStylesheet::load(path, &error, &warning);
        ASSERT_NE(sheet, nullptr) << error.toStdString();
        // The 13 skips "Header/Title=" in the written line. Both texts are plain ASCII, so bytes
        // and characters count alike.
        EXPECT_EQ(sheet->stringValue("Header/Title").toUtf8(),
                  c.line.mid(13, KVStyleCatalogue::MaxTemplateLength));
        EXPECT_EQ(warning.isEmpty(), !c.warned);
        if (c.warned) {
            EXPECT_TRUE(warning.contains(path)) << warning.toStdString();
            EXPECT_TRUE(warning.contains(QLatin1String("Header/Title"))) << warning.toStdString();
        }
    }
}

TEST(StyleFileLoadTest, FailuresNameTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.kvs");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kHeader + "Global/spaceSizePixel=6.5\n");
    file.close();

    // The path may come from the settings: a pipe is not waited on, a device not read on and
    // on, a file far larger than any style not read at all.
    const QString pipe = dir.filePath("pipe.kvs");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here: a
    // load that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString huge = dir.filePath("huge.kvs");
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(kHeader);
    // One byte past the limit is the smallest size that must be refused.
    ASSERT_TRUE(hugeFile.resize(KVRendererStylesheet::MaxStyleFileSize + 1));
    hugeFile.close();

    // Covers a missing file, bad content, a directory, a pipe, an endless device and an oversized
    // file. Each has to return null and put the path into the message.
    for (const QString& path :
         {dir.filePath("missing.kvs"), bad, dir.path(), pipe, QStringLiteral("/dev/zero"), huge}) {
        QString error;
        EXPECT_EQ(KVRendererStylesheet::load(path, &error), nullptr) << path.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    EXPECT_EQ(KVRendererStylesheet::load(bad), nullptr); // the error is optional
}

} // namespace
