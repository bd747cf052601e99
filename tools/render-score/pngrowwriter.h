#pragma once

#include <QString>

#include <memory>
#include <vector>

class QImage;
class QSaveFile;

// Writes an 8-bit RGB PNG file a few rows at a time, so that a large picture is never held
// whole: open(), then writeRows() until every row is written, then finish(). The file appears
// under its name only when finish() succeeds; a writer that fails or is dropped before leaves
// no partial file (and an older file of that name as it was). Every call after a failure
// returns false; errorString() says what failed.
class PngRowWriter
{
public:
    PngRowWriter();
    ~PngRowWriter();

    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    bool open(const QString& path, int width, int height);
    // The next rows of the picture: an image of the picture's width, in QImage::Format_RGB32.
    bool writeRows(const QImage& rows);
    // False when rows are missing or the file cannot be completed.
    bool finish();
    QString errorString() const { return m_error; }

private:
    struct Png;

    bool fail(const QString& error);

    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<Png> m_png;
    std::vector<unsigned char> m_row;
    int m_width = 0;
    int m_height = 0;
    int m_written = 0;
    bool m_failed = false;
    QString m_error;
};
