/*
 * Tests the small XML entry that holds the preferred track count. Reading reports a status and an
 * optional count: a wrong root gives NoMiscRoot and one line on stderr, while a missing or
 * unusable count under the right root is silent. The writer's text is fixed byte for byte and must
 * read back.
 */
#include "document/miscentry.h"

#include "filesystem/memorystream.h"

#include <gtest/gtest.h>

namespace {

MiscEntry::Result readText(const QByteArray& text)
{
    filesystem::MemoryStream stream(text, false);
    return MiscEntry::read(stream);
}

// Wraps the count text in the expected elements without escaping it, so the cases vary only the
// number.
QByteArray misc(const QByteArray& count)
{
    return "<MISC><TracksView><PreferredTrackCount>" + count +
           "</PreferredTrackCount></TracksView></MISC>";
}

TEST(MiscEntryTest, PreferredTrackCountIsReadLikeAtoi)
{
    // Leading digits count and the rest is dropped, so "12ab" gives 12, and text without digits
    // gives 0. Negative and overflowing numbers are absent. The element may lie deeper, but needs
    // a TracksView above it.
    const struct
    {
        QByteArray text;
        std::optional<int> expected;
    } cases[] = {
        {misc("3"), 3},
        {misc("12ab"), 12},
        {misc(""), 0},
        {misc("  +7"), 7},
        {misc("abc"), 0},
        {misc("-2"), std::nullopt},
        {misc("99999999999"), std::nullopt},
        {"<MISC><TracksView/></MISC>", std::nullopt},
        {"<MISC><PreferredTrackCount>4</PreferredTrackCount></MISC>", std::nullopt},
        {"<MISC><A><TracksView><B><PreferredTrackCount>5</PreferredTrackCount></B></TracksView></A>"
         "</MISC>",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // GoogleTest allows one stderr capture at a time, so each pass must fetch its text before
        // the next begins.
        testing::internal::CaptureStderr();
        const MiscEntry::Result result = readText(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(result.status, MiscEntry::Status::Read);
        EXPECT_EQ(result.preferredTrackCount, c.expected);
    }
}

TEST(MiscEntryTest, WrongRootWritesOneErrorLine)
{
    // A foreign root, empty input and text that is not XML must all end the same way, even when a
    // count is present.
    for (const QByteArray& text : {QByteArray("<OTHER><TracksView><PreferredTrackCount>3"
                                              "</PreferredTrackCount></TracksView></OTHER>"),
                                   QByteArray(), QByteArray("not xml <"), QByteArray("\xff\xfe")}) {
        SCOPED_TRACE(text.toStdString());
        testing::internal::CaptureStderr();
        const MiscEntry::Result result = readText(text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "error : MISC element not found in bundle during loading KV6\n");
        EXPECT_EQ(result.status, MiscEntry::Status::NoMiscRoot);
        EXPECT_FALSE(result.preferredTrackCount);
    }
}

TEST(MiscEntryTest, WriterProducesTheSixLinesAndReadsBack)
{
    filesystem::MemoryStream stream;
    ASSERT_TRUE(MiscEntry::write(stream, 4));
    EXPECT_EQ(stream.data(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                        "<MISC>\n"
                                        "\t<TracksView>\n"
                                        "\t\t<PreferredTrackCount>4</PreferredTrackCount>\n"
                                        "\t</TracksView>\n"
                                        "</MISC>\n"));
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    stream.seek(0);
    EXPECT_EQ(MiscEntry::read(stream).preferredTrackCount, 4);
}

} // namespace
