#pragma once

#include <QByteArray>

#include <optional>

namespace filesystem {
class FileHandle;
}

// The "misc.xml" entry at a score container's root: document-wide settings, today the tracks
// panel's preferred track count.
class MiscEntry
{
public:
    static constexpr const char* Path = "/misc.xml";
    // The entry holds one number: an entry that announces more unpacked bytes cannot be read.
    static constexpr qint64 MaxSize = qint64(1) << 20;

    enum class Status
    {
        Read,       // the root element is "MISC"
        NoMiscRoot, // not XML, no root element, or a root of another name
    };
    struct Result
    {
        Status status = Status::NoMiscRoot;
        // Absent when "TracksView/PreferredTrackCount" is missing or its number is negative or
        // does not fit an int; the document then keeps its count.
        std::optional<int> preferredTrackCount;
    };

    // Reads the entry from the handle's position to its end. For NoMiscRoot it writes
    // "error : MISC element not found in bundle during loading KV6" to the standard error stream.
    static Result read(filesystem::FileHandle& handle);
    // The six lines of the entry for a preferred track count.
    static QByteArray text(int preferredTrackCount);
    static bool write(filesystem::FileHandle& handle, int preferredTrackCount);

    // The leading number of text like C's atoi (white space, a sign, digits; 0 without digits);
    // absent when it does not fit an int.
    static std::optional<int> leadingNumber(const QByteArray& text);
};
