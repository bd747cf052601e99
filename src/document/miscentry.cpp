/*
 * Reads and writes a small XML entry that carries one number. Reading parses the handle's data,
 * checks the root's name, steps down to the count element and turns its text into an int through
 * leadingNumber. Writing puts the number between fixed lines of text and hands the bytes over in
 * one call.
 */
#include "document/miscentry.h"

#include "filesystem/filehandle.h"
#include "utils/xmldocument.h"

#include <cstdio>
#include <limits>

MiscEntry::Result MiscEntry::read(filesystem::FileHandle& handle)
{
    Result result;
    utils::XMLDocument document;
    document.read(&handle, false);
    const utils::XMLElement root = document.rootElement();
    if (root.isNull() || root.name() != "MISC") {
        std::fputs("error : MISC element not found in bundle during loading KV6\n", stderr);
        return result;
    }
    // Set before the count is looked for, so a MISC root without a count still reports Read.
    result.status = Status::Read;
    const utils::XMLElement tracksView = root.findElementFirst("TracksView");
    const utils::XMLElement count = tracksView.findElementFirst("PreferredTrackCount");
    if (tracksView.isNull() || count.isNull())
        return result;
    // Text without digits gives 0, which is kept as a count.
    const std::optional<int> value = leadingNumber(QByteArray::fromStdString(count.text()));
    if (value && *value >= 0)
        result.preferredTrackCount = value;
    return result;
}

QByteArray MiscEntry::text(int preferredTrackCount)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<MISC>\n"
                             "\t<TracksView>\n"
                             "\t\t<PreferredTrackCount>") +
           QByteArray::number(preferredTrackCount) +
           QByteArrayLiteral("</PreferredTrackCount>\n"
                             "\t</TracksView>\n"
                             "</MISC>\n");
}

bool MiscEntry::write(filesystem::FileHandle& handle, int preferredTrackCount)
{
    const QByteArray bytes = text(preferredTrackCount);
    return handle.write(bytes) == bytes.size();
}

std::optional<int> MiscEntry::leadingNumber(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // One above the int maximum may pass, since "-2147483648" needs that magnitude. Testing
        // after each digit also keeps value from overflowing on a long run of digits.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    // Refuses 2147483648 when it had no minus sign.
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}
