/*
 * Scans the tail of a ZIP archive backwards for end-of-directory signatures and collects the
 * figures that belong to each. Bytes come only through bytesAt: one call for the tail, and one for
 * each ZIP64 record that is looked up. u16, u32 and u64 check no bounds, so a size test has to
 * come before them.
 */
#include "filesystem/zipdirectoryend.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace filesystem {

namespace {

constexpr qint64 EndSize = 22;
constexpr qint64 LocatorSize = 20;
constexpr qint64 Zip64EndSize = 56;
constexpr char EndMagic[] = "PK\x05\x06";
constexpr char LocatorMagic[] = "PK\x06\x07";
constexpr char Zip64EndMagic[] = "PK\x06\x06";

quint16 u16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint64 u64(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// A negative position is simply no match, so the caller may look for a locator before the tail's
// first byte.
bool hasMagic(const QByteArray& bytes, qint64 at, const char* magic)
{
    return at >= 0 && at + 4 <= bytes.size() && std::memcmp(bytes.constData() + at, magic, 4) == 0;
}

} // namespace

std::vector<ZipDirectoryEnd> zipDirectoryEnds(qint64 archiveSize, const ZipBytesAt& bytesAt)
{
    std::vector<ZipDirectoryEnd> ends;
    const qint64 tailStart = std::max<qint64>(0, archiveSize - ZipDirectoryEnd::MaxTail);
    const QByteArray tail = bytesAt(tailStart, archiveSize - tailStart);
    // Starts at the last place where a whole record fits; a tail under 22 bytes skips the loop.
    for (qint64 at = tail.size() - EndSize; at >= 0; --at) {
        if (!hasMagic(tail, at, EndMagic))
            continue;
        ZipDirectoryEnd end;
        if (hasMagic(tail, at - LocatorSize, LocatorMagic)) {
            const quint64 recordAt = u64(tail, at - LocatorSize + 8);
            // Compared unsigned, so a huge value is dropped before the cast could make it
            // negative.
            if (recordAt > quint64(archiveSize))
                continue;
            const QByteArray record = bytesAt(qint64(recordAt), Zip64EndSize);
            if (record.size() < Zip64EndSize || !hasMagic(record, 0, Zip64EndMagic))
                continue;
            end.entries = std::max(u64(record, 24), u64(record, 32));
            end.size = u64(record, 40);
            end.offset = u64(record, 48);
        } else {
            end.entries = std::max(u16(tail, at + 8), u16(tail, at + 10));
            end.size = u32(tail, at + 12);
            end.offset = u32(tail, at + 16);
        }
        ends.push_back(end);
    }
    return ends;
}

} // namespace filesystem
