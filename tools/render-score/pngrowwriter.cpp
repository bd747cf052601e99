#include "pngrowwriter.h"

#include <QImage>
#include <QSaveFile>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Room for libpng's message about what failed.
constexpr size_t PngErrorSize = 200;

} // namespace

// libpng reports errors by a long jump back to the setjmp of the call that failed. Each call
// into libpng therefore sits alone in a function of its own below, whose frame holds nothing
// with a destructor, and the callbacks hold none when they jump.
struct PngRowWriter::Png
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[PngErrorSize] = {};

    ~Png() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

namespace {

void onPngError(png_structp png, png_const_charp message)
{
    char* error = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(error, PngErrorSize, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, size_t length)
{
    // Unbuffered, so that a failing write reports its reason; a short one goes on.
    auto* file = static_cast<QSaveFile*>(png_get_io_ptr(png));
    const char* next = reinterpret_cast<const char*>(data);
    qint64 left = qint64(length);
    while (left > 0) {
        const qint64 written = file->write(next, left);
        if (written <= 0)
            png_error(png, "write failed");
        next += written;
        left -= written;
    }
}

void onPngFlush(png_structp) {}

bool startPng(png_structp png, png_infop info, QSaveFile* file, png_uint_32 width,
              png_uint_32 height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, file, onPngWrite, onPngFlush);
    // Pages are mostly flat paper and long runs of one colour: unfiltered rows compressed as
    // runs are about as small as with every filter tried on every row, in a third of the time
    // (an A4 page at zoom 16: 1.7 MB in 1.3 s of writing against 1.5 MB in 5 s).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    return true;
}

bool writePngRow(png_structp png, png_const_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_row(png, row);
    return true;
}

bool endPng(png_structp png)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, nullptr);
    return true;
}

} // namespace

PngRowWriter::PngRowWriter() = default;

PngRowWriter::~PngRowWriter()
{
    // Released before the file, which a writer that did not finish drops unwritten.
    m_png.reset();
}

bool PngRowWriter::fail(const QString& error)
{
    m_failed = true;
    m_error = error;
    m_png.reset();
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    return false;
}

bool PngRowWriter::open(const QString& path, int width, int height)
{
    if (m_file || m_failed)
        return fail(QStringLiteral("the writer is already in use"));
    if (width <= 0 || height <= 0)
        return fail(QStringLiteral("empty picture"));
    m_width = width;
    m_height = height;
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file->errorString());
    m_png = std::make_unique<Png>();
    m_png->png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, m_png->error, onPngError, onPngWarning);
    if (m_png->png)
        m_png->info = png_create_info_struct(m_png->png);
    if (!m_png->info)
        return fail(QStringLiteral("out of memory"));
    if (!startPng(m_png->png, m_png->info, m_file.get(), png_uint_32(width), png_uint_32(height)))
        return fail(QString::fromLocal8Bit(m_png->error));
    m_row.resize(size_t(width) * 3);
    return true;
}

bool PngRowWriter::writeRows(const QImage& rows)
{
    if (!m_png)
        return fail(m_error.isEmpty() ? QStringLiteral("the writer is not open") : m_error);
    if (rows.width() != m_width || rows.format() != QImage::Format_RGB32 ||
        m_written + rows.height() > m_height)
        return fail(QStringLiteral("rows do not fit the picture"));
    for (int y = 0; y < rows.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
        unsigned char* out = m_row.data();
        for (int x = 0; x < m_width; ++x) {
            *out++ = static_cast<unsigned char>(qRed(pixels[x]));
            *out++ = static_cast<unsigned char>(qGreen(pixels[x]));
            *out++ = static_cast<unsigned char>(qBlue(pixels[x]));
        }
        if (!writePngRow(m_png->png, m_row.data()))
            return fail(m_file->error() != QFileDevice::NoError
                            ? m_file->errorString()
                            : QString::fromLocal8Bit(m_png->error));
        ++m_written;
    }
    return true;
}

bool PngRowWriter::finish()
{
    if (!m_png)
        return fail(m_error.isEmpty() ? QStringLiteral("the writer is not open") : m_error);
    if (m_written != m_height)
        return fail(QStringLiteral("rows are missing"));
    if (!endPng(m_png->png))
        return fail(m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                            : QString::fromLocal8Bit(m_png->error));
    m_png.reset();
    if (!m_file->commit())
        return fail(m_file->errorString());
    m_file.reset();
    return true;
}
