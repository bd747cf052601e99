#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace filesystem {

// One open file or container entry, handed out by FileSystem::open and owned by that file system
// until FileSystem::close.
//
// Reads never go past the data: a read that cannot deliver everything asked for delivers what is
// there and raises the end-of-data flag, and a number read that way is 0. Readers of untrusted
// data test isEndOfData() to stop on truncated input. A successful seek lowers the flag again.
// Numbers are little-endian unless setBigEndian() was called.
class FileHandle
{
public:
    enum SeekOrigin
    {
        Begin = 0,
        Current = 1,
        End = 2
    };

    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    virtual ~FileHandle();

    virtual qint64 size() const = 0;
    virtual qint64 pos() const = 0;
    virtual bool isWritable() const = 0;
    // Moves to offset from origin. The target must lie within [0, size()]; otherwise nothing moves
    // and the answer is false.
    bool seek(qint64 offset, int origin = Begin);
    // Cuts or zero-extends the data; false when the handle cannot do it.
    virtual bool truncate(qint64 newSize);

    bool atEnd() const { return pos() >= size(); }
    bool isEndOfData() const { return m_endOfData; }
    void clearEndOfData() { m_endOfData = false; }

    void setBigEndian(bool on = true) { m_bigEndian = on; }
    bool isBigEndian() const { return m_bigEndian; }

    // Raw bytes: the number of bytes moved (0 on a read at the end; -1 for a write that failed).
    qint64 read(void* data, qint64 n);
    qint64 write(const void* data, qint64 n);
    qint64 write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }

    // At most n bytes; fewer (and the end-of-data flag) when the data ends first.
    QByteArray readBytes(qint64 n);
    // Everything from the current position to the end.
    QByteArray readAll();

    quint8 readByte();
    qint16 readShort();
    quint16 readUShort();
    qint32 readInt();
    quint32 readUInt();
    qint64 readLong();
    // The IEEE-754 bit pattern of a 32-bit or 64-bit word, not a converted integer.
    float readFloat();
    double readDouble();

    bool writeByte(quint8 value);
    bool writeShort(qint16 value);
    bool writeUShort(quint16 value);
    bool writeInt(qint32 value);
    bool writeUInt(quint32 value);
    bool writeLong(qint64 value);
    bool writeFloat(float value);
    bool writeDouble(double value);

protected:
    // Implementations move bytes at the current position and advance it.
    virtual qint64 readData(char* data, qint64 maxSize) = 0;
    virtual qint64 writeData(const char* data, qint64 size) = 0;
    virtual bool seekTo(qint64 position) = 0;

private:
    template <typename T>
    T readNumber();
    template <typename T>
    bool writeNumber(T value);

    bool m_bigEndian = false;
    bool m_endOfData = false;
};

} // namespace filesystem
