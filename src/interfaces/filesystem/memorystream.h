#pragma once

#include "filesystem/filehandle.h"

#include <QByteArray>
#include <memory>

namespace filesystem {

// A file handle over bytes in memory. Writes overwrite at the position and grow the buffer.
class MemoryStream : public FileHandle
{
public:
    // A stream over its own copy of data (Qt shares the bytes until one side writes).
    explicit MemoryStream(const QByteArray& data = QByteArray(), bool writable = true);
    // A stream over a buffer shared with others (the in-memory file system's files).
    MemoryStream(std::shared_ptr<QByteArray> buffer, bool writable);

    const QByteArray& data() const { return *m_buffer; }

    qint64 size() const override { return m_buffer->size(); }
    qint64 pos() const override { return m_pos; }
    bool isWritable() const override { return m_writable; }
    bool truncate(qint64 newSize) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;
    bool seekTo(qint64 position) override;

private:
    std::shared_ptr<QByteArray> m_buffer;
    qint64 m_pos = 0;
    bool m_writable;
};

} // namespace filesystem
