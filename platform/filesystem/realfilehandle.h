/*
 * Adapts a QFile to the FileHandle interface; size, position and seeking are passed straight on,
 * while truncation and reading add steps of their own.
 */
#pragma once

#include "filesystem/filehandle.h"

#include <QFile>
#include <memory>

namespace filesystem {

// A file handle over an open disk file.
class RealFileHandle : public FileHandle
{
public:
    explicit RealFileHandle(std::unique_ptr<QFile> file);

    qint64 size() const override { return m_file->size(); }
    qint64 pos() const override { return m_file->pos(); }
    bool isWritable() const override { return m_file->isWritable(); }
    bool truncate(qint64 newSize) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;
    bool seekTo(qint64 position) override { return m_file->seek(position); }

private:
    // Owned here and used without a null check, so the constructor needs a real file.
    std::unique_ptr<QFile> m_file;
};

} // namespace filesystem
