/*
 * Reads, writes and truncates through the QFile it owns, whose position is the handle's own.
 */
#include "filesystem/realfilehandle.h"

namespace filesystem {

RealFileHandle::RealFileHandle(std::unique_ptr<QFile> file) : m_file(std::move(file)) {}

bool RealFileHandle::truncate(qint64 newSize)
{
    if (!isWritable() || newSize < 0 || !m_file->resize(newSize))
        return false;
    // At 100 after a cut to 40, the position goes back to 40.
    if (m_file->pos() > newSize)
        m_file->seek(newSize);
    return true;
}

qint64 RealFileHandle::readData(char* data, qint64 maxSize)
{
    qint64 total = 0;
    // Short reads are continued until the end or an error.
    while (total < maxSize) {
        const qint64 got = m_file->read(data + total, maxSize - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

qint64 RealFileHandle::writeData(const char* data, qint64 size)
{
    return m_file->write(data, size);
}

} // namespace filesystem
