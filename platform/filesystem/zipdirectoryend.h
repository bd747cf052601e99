#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace filesystem {

// What the end records of a ZIP archive announce about its central directory, read from the
// archive's last bytes without reading the directory. A ZIP reader looks for its
// end-of-directory record in the archive's last MaxTail bytes (the longest comment and the
// record, with room for a ZIP64 locator before it) and may try every record it finds there; a
// record right after a ZIP64 locator takes its figures from the ZIP64 record the locator points
// to.
struct ZipDirectoryEnd
{
    static constexpr qint64 MaxTail = 65535 + 22 + 20;

    // The larger of the records' counts for this disk and for the whole archive.
    quint64 entries = 0;
    // The directory's place from the archive's start, and its size in bytes.
    quint64 offset = 0;
    quint64 size = 0;
};

// Gives the bytes of the archive at offset, up to length of them (fewer at the archive's end).
using ZipBytesAt = std::function<QByteArray(qint64 offset, qint64 length)>;

// Every end record in the archive's tail, the last one first. A record behind a ZIP64 locator
// whose ZIP64 record cannot be read announces nothing a reader would take and is left out.
std::vector<ZipDirectoryEnd> zipDirectoryEnds(qint64 archiveSize, const ZipBytesAt& bytesAt);

} // namespace filesystem
