/*
 * Reads and writes a byte array held through a shared pointer, so streams on the same buffer see
 * each other's changes while each keeps its own position.
 */
#include "filesystem/memorystream.h"

#include <cstring>

namespace filesystem {

namespace {
// Far above anything the program keeps in memory; guards the position arithmetic.
constexpr qint64 MaxByteArraySize = qint64(1) << 40;
} // namespace

MemoryStream::MemoryStream(const QByteArray& data, bool writable)
    : m_buffer(std::make_shared<QByteArray>(data)), m_writable(writable)
{
}

MemoryStream::MemoryStream(std::shared_ptr<QByteArray> buffer, bool writable)
    : m_buffer(buffer ? std::move(buffer) : std::make_shared<QByteArray>()), m_writable(writable)
{
}

bool MemoryStream::truncate(qint64 newSize)
{
    if (!m_writable || newSize < 0 || newSize > MaxByteArraySize)
        return false;
    const qint64 old = m_buffer->size();
    m_buffer->resize(newSize);
    // QByteArray::resize() leaves added bytes uninitialised, so they are zeroed here.
    if (newSize > old)
        std::memset(m_buffer->data() + old, 0, size_t(newSize - old));
    m_pos = qMin(m_pos, newSize);
    return true;
}

qint64 MemoryStream::readData(char* data, qint64 maxSize)
{
    // Another handle on a shared buffer may have shortened it since the last call.
    const qint64 available = qMax<qint64>(0, m_buffer->size() - m_pos);
    const qint64 n = qMin(maxSize, available);
    if (n > 0)
        std::memcpy(data, m_buffer->constData() + m_pos, size_t(n));
    m_pos += n;
    return n;
}

qint64 MemoryStream::writeData(const char* data, qint64 size)
{
    // Written as a subtraction because m_pos + size could overflow.
    if (m_pos > MaxByteArraySize - size)
        return -1;
    const qint64 end = m_pos + size;
    if (end > m_buffer->size()) {
        const qint64 old = m_buffer->size();
        m_buffer->resize(end);
        // Fills the gap left when another handle shortened the buffer: with 10 bytes, position 15
        // and 4 to write, bytes 10 to 14 become zero and 15 to 18 take the data.
        if (m_pos > old)
            std::memset(m_buffer->data() + old, 0, size_t(m_pos - old));
    }
    std::memcpy(m_buffer->data() + m_pos, data, size_t(size));
    m_pos = end;
    return size;
}

bool MemoryStream::seekTo(qint64 position)
{
    // Needs no range check, since FileHandle::seek() has made one.
    m_pos = position;
    return true;
}

} // namespace filesystem
