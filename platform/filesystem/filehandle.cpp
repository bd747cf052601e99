/*
 * Puts argument checks, end-of-data tracking and byte-order handling around the raw readData(),
 * writeData() and seekTo() of a subclass. The typed readers and writers share two templates, which
 * build on read() and write(). A read that comes up short sets m_endOfData and a successful seek
 * clears it. A failed typed read returns zero, so that flag is what tells it from a stored zero.
 */
#include "filesystem/filehandle.h"

#include <bit>
#include <cstring>

namespace filesystem {

FileHandle::~FileHandle() = default;

bool FileHandle::seek(qint64 offset, int origin)
{
    // With size 100 and position 90, an offset of 10 from Current reaches 100, which is still
    // allowed, while 11 is refused. From End, only zero or negative offsets can succeed.
    qint64 base = 0;
    switch (origin) {
    case Begin:
        break;
    case Current:
        base = pos();
        break;
    case End:
        base = size();
        break;
    default:
        return false;
    }
    // Overflow-safe check that base + offset lies in [0, size()].
    if (offset < -base || offset > size() - base)
        return false;
    if (!seekTo(base + offset))
        return false;
    m_endOfData = false;
    return true;
}

// The default refuses; a subclass that can change its length overrides this.
bool FileHandle::truncate(qint64)
{
    return false;
}

qint64 FileHandle::read(void* data, qint64 n)
{
    if (n <= 0 || !data)
        return 0;
    // A negative result, meaning failure, also counts as short: the caller gets 0 and the flag is
    // set.
    const qint64 got = readData(static_cast<char*>(data), n);
    if (got < n)
        m_endOfData = true;
    return got < 0 ? 0 : got;
}

qint64 FileHandle::write(const void* data, qint64 n)
{
    // Invalid arguments and a read-only handle give -1, whereas writing zero bytes to a writable
    // handle succeeds without reaching writeData().
    if (n < 0 || (n > 0 && !data) || !isWritable())
        return -1;
    if (n == 0)
        return 0;
    return writeData(static_cast<const char*>(data), n);
}

QByteArray FileHandle::readBytes(qint64 n)
{
    if (n <= 0)
        return {};
    // Never trust n for the allocation: a garbled length field must not reserve gigabytes.
    const qint64 available = qMax<qint64>(0, size() - pos());
    // Asking for 100 bytes with 30 left returns at most 30 and sets m_endOfData.
    QByteArray bytes(qMin(n, available), Qt::Uninitialized);
    const qint64 got = readData(bytes.data(), bytes.size());
    bytes.truncate(qMax<qint64>(0, got));
    if (bytes.size() < n)
        m_endOfData = true;
    return bytes;
}

QByteArray FileHandle::readAll()
{
    // Requests exactly what remains, so a complete read does not set m_endOfData.
    return readBytes(qMax<qint64>(0, size() - pos()));
}

template <typename T>
T FileHandle::readNumber()
{
    unsigned char raw[sizeof(T)];
    if (read(raw, sizeof(T)) != qint64(sizeof(T)))
        return T{};
    using U =
        std::conditional_t<sizeof(T) == 8, quint64,
                           std::conditional_t<sizeof(T) == 4, quint32,
                                              std::conditional_t<sizeof(T) == 2, quint16, quint8>>>;
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        // The bytes 01 02 read as a 16-bit value give 0x0102 in big-endian order (shifts 8, 0) and
        // 0x0201 otherwise (shifts 0, 8).
        const size_t shift = m_bigEndian ? 8 * (sizeof(T) - 1 - i) : 8 * i;
        bits |= U(raw[i]) << shift;
    }
    return std::bit_cast<T>(bits);
}

template <typename T>
bool FileHandle::writeNumber(T value)
{
    using U =
        std::conditional_t<sizeof(T) == 8, quint64,
                           std::conditional_t<sizeof(T) == 4, quint32,
                                              std::conditional_t<sizeof(T) == 2, quint16, quint8>>>;
    // Copies the bit pattern without converting the value, so floating-point numbers come back
    // from readNumber() unchanged.
    const U bits = std::bit_cast<U>(value);
    unsigned char raw[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        const size_t shift = m_bigEndian ? 8 * (sizeof(T) - 1 - i) : 8 * i;
        raw[i] = static_cast<unsigned char>(bits >> shift);
    }
    return write(raw, sizeof(T)) == qint64(sizeof(T));
}

quint8 FileHandle::readByte()
{
    return readNumber<quint8>();
}
qint16 FileHandle::readShort()
{
    return readNumber<qint16>();
}
quint16 FileHandle::readUShort()
{
    return readNumber<quint16>();
}
qint32 FileHandle::readInt()
{
    return readNumber<qint32>();
}
quint32 FileHandle::readUInt()
{
    return readNumber<quint32>();
}
qint64 FileHandle::readLong()
{
    return readNumber<qint64>();
}
float FileHandle::readFloat()
{
    return readNumber<float>();
}
double FileHandle::readDouble()
{
    return readNumber<double>();
}

bool FileHandle::writeByte(quint8 value)
{
    return writeNumber(value);
}
bool FileHandle::writeShort(qint16 value)
{
    return writeNumber(value);
}
bool FileHandle::writeUShort(quint16 value)
{
    return writeNumber(value);
}
bool FileHandle::writeInt(qint32 value)
{
    return writeNumber(value);
}
bool FileHandle::writeUInt(quint32 value)
{
    return writeNumber(value);
}
bool FileHandle::writeLong(qint64 value)
{
    return writeNumber(value);
}
bool FileHandle::writeFloat(float value)
{
    return writeNumber(value);
}
bool FileHandle::writeDouble(double value)
{
    return writeNumber(value);
}

} // namespace filesystem
