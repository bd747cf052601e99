/*
 * Tests the binary form of a stylesheet in both directions. An entry is a big-endian 32-bit record
 * count followed by records of key, one-byte type code and value. The reading tests build such
 * bytes by hand with ByteBuilder, damaged and extreme ones included, and look at the stylesheet
 * that comes out. The writing tests search the produced bytes for expected records, and the last
 * test sends a stylesheet through both. A fresh stylesheet already holds default keys, so counts
 * are compared with its own count and not with fixed numbers.
 */
#include "document/binarystylesheetentry.h"

#include "bytebuilder.h"
#include "filesystem/memorystream.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The one key here whose text is a path that the reader checks before it accepts it.
const QString FontKey = QStringLiteral("Global/SVGFont");

std::unique_ptr<KVRendererStylesheet> readBytes(const QByteArray& bytes)
{
    filesystem::MemoryStream stream(bytes, false);
    return BinaryStylesheetEntry::read(stream, {});
}

// Every key of expected holds the same typed value in actual.
void expectSameValues(const KVRendererStylesheet& expected, const KVRendererStylesheet& actual)
{
    // Equal counts together with a match for each expected key rule out extra keys in actual. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(expected.count(), actual.count());
    for (int i = 0; i < expected.count(); ++i) {
        const QString key = expected.keyAt(i);
        SCOPED_TRACE(key.toStdString());
        // The type decides which getter is used below, so a mismatch has to end the comparison
        // first.
        ASSERT_EQ(expected.type(key), actual.type(key));
        switch (expected.type(key)) {
        case StyleBool:
            EXPECT_EQ(expected.boolValue(key), actual.boolValue(key));
            break;
        case StyleInt:
            EXPECT_EQ(expected.intValue(key), actual.intValue(key));
            break;
        case StyleFloat:
            EXPECT_EQ(expected.floatValue(key), actual.floatValue(key));
            break;
        case StyleString:
            EXPECT_EQ(expected.stringValue(key), actual.stringValue(key));
            break;
        case StylePoint:
            EXPECT_EQ(expected.pointValue(key), actual.pointValue(key));
            break;
        case StyleSize:
            EXPECT_EQ(expected.sizeValue(key), actual.sizeValue(key));
            break;
        case StyleRect:
            EXPECT_EQ(expected.rectValue(key), actual.rectValue(key));
            break;
        case StyleColor:
            EXPECT_EQ(expected.colorValue(key), actual.colorValue(key));
            break;
        case StyleUnknown:
            break;
        }
    }
}

TEST(BinaryStylesheetEntryTest, EmptyEntryGivesTheDefaults)
{
    const KVRendererStylesheet defaults;
    // No records, no bytes at all, and two bytes where the count needs four. None of them is an
    // error: the reader still returns a stylesheet.
    for (const QByteArray& bytes : {ByteBuilder().i32(0).bytes(), QByteArray(), QByteArray(2, 0)}) {
        const auto sheet = readBytes(bytes);
        ASSERT_TRUE(sheet);
        expectSameValues(defaults, *sheet);
    }
}

// One record without its key, and the check to run on the stylesheet read from it. The loop adds
// the count and the key, so a case lists only the bytes that differ.
struct RecordCase
{
    const char* name;
    QByteArray record; // type code and value
    std::function<void(const KVRendererStylesheet&, const QString&)> check;
};

TEST(BinaryStylesheetEntryTest, EachTypeCodeDecodesItsValue)
{
    // The bool checks pass the opposite of the expected answer as second argument, so that
    // argument cannot be what satisfies them. The float patterns are IEEE 754 single precision:
    // 0xc0200000 has the sign bit set, exponent 1 and fraction 1.25, which is -(1.25 * 2) = -2.5.
    const RecordCase cases[] = {
        {"bool, any non-zero byte is true", ByteBuilder().u8({0, 2}),
         [](const auto& s, const QString& k) { EXPECT_TRUE(s.boolValue(k, false)); }},
        {"bool zero", ByteBuilder().u8({0, 0}),
         [](const auto& s, const QString& k) { EXPECT_FALSE(s.boolValue(k, true)); }},
        {"negative int", ByteBuilder().u8({1}).i32(-5),
         [](const auto& s, const QString& k) { EXPECT_EQ(s.intValue(k), -5); }},
        {"float is a bit pattern", ByteBuilder().u8({2}).i32(0x3f800000),
         [](const auto& s, const QString& k) { EXPECT_EQ(s.floatValue(k), 1.0f); }},
        {"float -2.5", ByteBuilder().u8({2}).i32(0xc0200000),
         [](const auto& s, const QString& k) { EXPECT_EQ(s.floatValue(k), -2.5f); }},
        {"utf-8 string", ByteBuilder().u8({3}).i16(4).text("Cr\xc3\xa8"),
         [](const auto& s, const QString& k) {
             // The stored length counts UTF-8 bytes and not characters: these three characters
             // take four bytes.
             EXPECT_EQ(s.stringValue(k), QString::fromUtf8("Cr\xc3\xa8"));
         }},
        {"point", ByteBuilder().u8({4}).i32(-3).i32(7),
         [](const auto& s, const QString& k) { EXPECT_EQ(s.pointValue(k), QPoint(-3, 7)); }},
        {"size", ByteBuilder().u8({5}).i32(640).i32(480),
         [](const auto& s, const QString& k) { EXPECT_EQ(s.sizeValue(k), QSize(640, 480)); }},
        {"rectangle from x, y, width, height",
         ByteBuilder().u8({6}).i32(10).i32(20).i32(30).i32(40),
         [](const auto& s, const QString& k) {
             const QRect rect = s.rectValue(k);
             EXPECT_EQ(rect.topLeft(), QPoint(10, 20));
             // QRect's right and bottom are the last pixels inside, so they are 10 + 30 - 1 = 39
             // and 20 + 40 - 1 = 59. Reading the last two numbers as a corner would give 30 and
             // 40.
             EXPECT_EQ(rect.right(), 39);
             EXPECT_EQ(rect.bottom(), 59);
         }},
        {"colour red, green, blue, alpha", ByteBuilder().u8({7, 255, 0, 0, 128}),
         [](const auto& s, const QString& k) {
             EXPECT_EQ(s.colorValue(k), QColor(255, 0, 0, 128));
         }},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = readBytes(ByteBuilder().i32(1).key("Test/Key").text(c.record).bytes());
        c.check(*sheet, QStringLiteral("Test/Key"));
    }
}

TEST(BinaryStylesheetEntryTest, UnknownTypeCodeCarriesNoValue)
{
    // Code 9 is followed directly by the next key's length byte. If the reader skipped even one
    // byte for a value, the second record would be read out of step and 42 would be lost.
    const auto sheet =
        readBytes(ByteBuilder().i32(2).key("Test/Odd").u8({9}).key("Test/Next").u8({1}).i32(42));
    EXPECT_EQ(sheet->type("Test/Odd"), StyleUnknown);
    EXPECT_EQ(sheet->intValue("Test/Next"), 42);
}

TEST(BinaryStylesheetEntryTest, CorruptCountsAndCutRecordsStopAtTheEnd)
{
    // A count far beyond the data, then one whole record and one cut inside its value.
    const QByteArray bytes = ByteBuilder()
                                 .i32(0xFFFFFFFF)
                                 .key("Test/Whole")
                                 .u8({1})
                                 .i32(7)
                                 .key("Test/Cut")
                                 .u8({6})
                                 .i32(1)
                                 .i32(2);
    // The rectangle needs 16 bytes and only 8 are left. The reader has to stop on the data and not
    // on the count, keep the record it already has and drop the cut one.
    const auto sheet = readBytes(bytes);
    EXPECT_EQ(sheet->intValue("Test/Whole"), 7);
    EXPECT_EQ(sheet->type("Test/Cut"), StyleUnknown);

    // A count that the data backs: no more records are read than a stylesheet can have.
    ByteBuilder many;
    many.i32(BinaryStylesheetEntry::MaxRecords + 1000);
    for (int i = 0; i < BinaryStylesheetEntry::MaxRecords + 1000; ++i)
        many.key(QStringLiteral("Test/%1").arg(i).toLatin1()).u8({1}).i32(i);
    // Indexes start at 0, so the last record kept is MaxRecords - 1 and the record numbered
    // MaxRecords is the first one left out. Both sides of the limit are checked.
    const auto capped = readBytes(many);
    EXPECT_EQ(capped->intValue("Test/0", -1), 0);
    EXPECT_EQ(
        capped->intValue(QStringLiteral("Test/%1").arg(BinaryStylesheetEntry::MaxRecords - 1), -1),
        BinaryStylesheetEntry::MaxRecords - 1);
    EXPECT_EQ(capped->type(QStringLiteral("Test/%1").arg(BinaryStylesheetEntry::MaxRecords)),
              StyleUnknown);

    // A string length beyond the entry.
    const auto string =
        readBytes(ByteBuilder().i32(1).key("Test/S").u8({3}).i16(0xFFFF).text("ab"));
    // The length says 65535 bytes and two are there. The record is dropped as a whole; its two
    // bytes do not become a shorter string.
    EXPECT_EQ(string->type("Test/S"), StyleUnknown);
}

TEST(BinaryStylesheetEntryTest, FontPathsOutsideTheAllowedPlacesFallBackToTheDefault)
{
    // Taken from a fresh stylesheet, so the test still holds when the default font changes.
    const QString defaultFont = KVRendererStylesheet().stringValue(FontKey);
    // Only the path into the program's own resources is kept. An absolute path on disk and one
    // that climbs out through parent folders both give way to the default.
    const struct
    {
        QByteArray path;
        QString expected;
    } cases[] = {
        {":/renderer/resources/notes_jazz.svg", ":/renderer/resources/notes_jazz.svg"},
        {"/etc/passwd", defaultFont},
        {"../../fonts/notes.svg", defaultFont},
        {"", defaultFont},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto sheet = readBytes(ByteBuilder()
                                         .i32(1)
                                         .key(FontKey.toLatin1())
                                         .u8({3})
                                         .i16(int(c.path.size()))
                                         .text(c.path));
        EXPECT_EQ(sheet->stringValue(FontKey), c.expected);
    }
}

// Numbers past what can be drawn are brought into their key's range and named; choices and keys
// without a range keep their values.
TEST(BinaryStylesheetEntryTest, NumbersPastWhatCanBeDrawnAreBroughtIntoRange)
{
    const qint64 huge = 0x7149f2ca; // 1e30
    const QByteArray bytes = ByteBuilder()
                                 .i32(7)
                                 .key("Global/stretchFactor")
                                 .u8({2})
                                 .i32(huge)
                                 .key("Global/spaceSizePixel")
                                 .u8({1})
                                 .i32(-7)
                                 .key("Global/Font/Title/size")
                                 .u8({2})
                                 .i32(0x7fc00000) // not a number
                                 .key("StandardNotation/stemLineWidth")
                                 .u8({2})
                                 .i32(huge)
                                 .key("Global/rhythmPower")
                                 .u8({2})
                                 .i32(0x3f000000) // 0.5, in range
                                 .key("Footer/PageNumberAlignment")
                                 .u8({1})
                                 .i32(5)
                                 .key("Test/Free")
                                 .u8({2})
                                 .i32(huge);
    QStringList clamped;
    filesystem::MemoryStream stream(bytes, false);
    const auto sheet = BinaryStylesheetEntry::read(stream, {}, &clamped);
    // The names come in the order of the records, and a key whose value was left alone is not
    // listed.
    EXPECT_EQ(clamped, QStringList({"Global/stretchFactor", "Global/spaceSizePixel",
                                    "Global/Font/Title/size", "StandardNotation/stemLineWidth"}));
    EXPECT_EQ(sheet->floatValue("Global/stretchFactor"), 20.0f);
    // The value was below the range, so it rises to the lower end; the huge values in this test
    // fall to the upper end of theirs.
    EXPECT_EQ(sheet->intValue("Global/spaceSizePixel"), 1);
    // Comparisons with NaN are false, so a plain test for "greater than the maximum" would let it
    // through. It has to end as a usable size.
    EXPECT_EQ(sheet->floatValue("Global/Font/Title/size"), 48.0f);
    EXPECT_EQ(sheet->floatValue("StandardNotation/stemLineWidth"), 50.0f);
    EXPECT_EQ(sheet->floatValue("Global/rhythmPower"), 0.5f);
    EXPECT_EQ(sheet->intValue("Footer/PageNumberAlignment"), 5);
    // A key without a range passes even 1e30 unchanged, which shows that the limits belong to keys
    // and not to the float type.
    EXPECT_EQ(sheet->floatValue("Test/Free"), 1e30f);
}

// The longest string a record holds (64 KB): a header or footer template is cut to the limit and
// named, any other text kept whole.
TEST(BinaryStylesheetEntryTest, LongTemplatesAreCutAndNamed)
{
    // 65535 is the largest length the 16-bit field can state.
    const QByteArray longest(65535, 'x');
    ByteBuilder bytes;
    bytes.i32(3);
    // Two templates and one plain text of the same length, so that only the key can decide which
    // are cut. The type code in a record is one less than the StyleValueType value, hence
    // StyleString - 1 = 3.
    for (const QByteArray key : {"Header/Title", "Even/EvenFooter", "Global/Font/Title/name"})
        bytes.key(key).u8({StyleString - 1}).i16(int(longest.size())).text(longest);
    QStringList clamped;
    QStringList cut;
    filesystem::MemoryStream stream(bytes, false);
    const auto sheet = BinaryStylesheetEntry::read(stream, {}, &clamped, &cut);
    // Cut texts have a list of their own and must not turn up among the clamped numbers.
    EXPECT_TRUE(clamped.isEmpty());
    EXPECT_EQ(cut, QStringList({"Header/Title", "Even/EvenFooter"}));
    const QString kept(KVStyleCatalogue::MaxTemplateLength, QLatin1Char('x'));
    EXPECT_EQ(sheet->stringValue("Header/Title"), kept);
    EXPECT_EQ(sheet->stringValue("Even/EvenFooter"), kept);
    EXPECT_EQ(sheet->stringValue("Global/Font/Title/name"), QString::fromLatin1(longest));
}

// The bytes write() produces for a stylesheet. A failed write is reported here and the test
// continues with whatever was stored.
QByteArray written(const KVRendererStylesheet& sheet)
{
    filesystem::MemoryStream stream;
    EXPECT_TRUE(BinaryStylesheetEntry::write(stream, sheet));
    return stream.data();
}

TEST(BinaryStylesheetEntryTest, WriterEncodesEachTypeByteExactly)
{
    // The entry holds every key of the stylesheet; look for each record inside it.
    KVRendererStylesheet sheet;
    sheet.setFloatValue("Test/F", 1.0f);
    sheet.setRectValue("Test/R", QRect(10, 20, 30, 40));
    sheet.setColorValue("Test/C", QColor(255, 0, 0, 128));
    sheet.setBoolValue("Test/B", true);
    sheet.setStringValue("Test/S", QString::fromUtf8("\xc3\xa9"));
    const QByteArray bytes = written(sheet);

    // The count covers the default keys as well as the five added above.
    EXPECT_EQ(bytes.left(4), ByteBuilder().i32(sheet.count()).bytes());
    const QByteArray expected[] = {
        ByteBuilder().key("Test/F").u8({2}).i32(0x3f800000),
        ByteBuilder().key("Test/R").u8({6}).i32(10).i32(20).i32(30).i32(40),
        ByteBuilder().key("Test/C").u8({7, 255, 0, 0, 128}),
        ByteBuilder().key("Test/B").u8({0, 1}),
        ByteBuilder().key("Test/S").u8({3}).i16(2).text("\xc3\xa9"),
    };
    // Searching for whole records leaves their order open, so a change of key order does not break
    // the test.
    for (const QByteArray& record : expected) {
        // Hex, because the records contain bytes that do not print.
        SCOPED_TRACE(record.toHex().toStdString());
        EXPECT_TRUE(bytes.contains(record));
    }
}

TEST(BinaryStylesheetEntryTest, WriterLeavesOutWhatItCannotEncode)
{
    KVRendererStylesheet sheet;
    // Taken before the additions: the defaults can all be encoded, and of the four keys that
    // follow just one can.
    const int encodable = sheet.count();
    // The key length is a single byte, so 255 characters fit and 256 do not. The text length has
    // 16 bits, so 65536 is one too many.
    sheet.setIntValue(QString(256, QLatin1Char('k')), 1);
    sheet.setIntValue(QString::fromUtf8("Test/\xe2\x82\xac"), 2); // not Latin-1
    sheet.setStringValue("Test/Long", QString(65536, QLatin1Char('x')));
    sheet.setIntValue(QString(255, QLatin1Char('k')), 3); // longest key that fits

    filesystem::MemoryStream stream;
    ASSERT_TRUE(BinaryStylesheetEntry::write(stream, sheet));
    // Records left out must not be counted, or the reader would look for more records than the
    // entry holds.
    EXPECT_EQ(stream.data().left(4), ByteBuilder().i32(encodable + 1).bytes());
    stream.seek(0);
    const auto back = BinaryStylesheetEntry::read(stream, {});
    EXPECT_EQ(back->count(), encodable + 1);
    EXPECT_EQ(back->intValue(QString(255, QLatin1Char('k'))), 3);
    EXPECT_EQ(back->type("Test/Long"), StyleUnknown);
    // Count and records agree exactly: reading the stated number of records uses up the stream.
    EXPECT_TRUE(stream.atEnd());
}

TEST(BinaryStylesheetEntryTest, RoundTripKeepsEveryValue)
{
    KVRendererStylesheet sheet;
    sheet.setPointValue("Test/P", QPoint(-1, 2));
    sheet.setSizeValue("Test/Z", QSize(3, 4));
    // An exact power of two, so the comparison after the round trip needs no tolerance.
    sheet.setFloatValue("Test/F", -0.125f);
    sheet.setColorValue("Test/C", QColor(1, 2, 3, 4));
    // It must be a path the reader accepts; any other would come back as the default and fail the
    // comparison.
    sheet.setStringValue(FontKey, ":/renderer/resources/notes_jazz.svg");

    filesystem::MemoryStream stream;
    ASSERT_TRUE(BinaryStylesheetEntry::write(stream, sheet));
    // Writing leaves the position at the end, so the stream has to be rewound before it is read.
    stream.seek(0);
    const auto back = BinaryStylesheetEntry::read(stream, {});
    expectSameValues(sheet, *back);
}

} // namespace
