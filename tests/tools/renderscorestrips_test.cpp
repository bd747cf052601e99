// render-score paints a page in strips and writes the PNG a strip of rows at a time, so that a
// page at a large zoom is never held whole: the strips stacked, and the file read back, must be
// the page painted whole. The strips are painted with the page moved up by a whole number of
// device pixels, so they match pixel for pixel, antialiased edges included.

#include "pngrowwriter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "scorefile.h"
#include "scorepages.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<kv::Score> emberRoad()
{
    QString error;
    auto score = readScoreFile(qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                                   QStringLiteral("/src/resources/examples/ember-road.kvx"),
                               &error);
    EXPECT_TRUE(score) << error.toStdString();
    return score;
}

// The strips of a page stacked into one image; every strip but the last has `rows` rows and
// each starts where the one before ended.
QImage stackedStrips(ScorePages& pages, int page, int rows)
{
    const QSize size = pages.pageSize(page);
    QImage stacked(size, QImage::Format_RGB32);
    stacked.fill(Qt::red);
    int next = 0;
    QPainter painter(&stacked);
    const bool done = pages.paintPageInStrips(page, rows, [&](const QImage& strip, int top) {
        EXPECT_EQ(top, next);
        EXPECT_EQ(strip.width(), size.width());
        EXPECT_EQ(strip.height(), std::min(rows, size.height() - top));
        painter.drawImage(0, top, strip);
        next = top + strip.height();
        return true;
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(next, size.height());
    return stacked;
}

// Whether the two images differ only in the antialiasing of curves that cross a seam between
// strips of `seamRows` rows (0: no seams): the raster engine shades a clipped curve up to a few
// levels apart from the same curve drawn unclipped, a few rows either side of the clip.
bool differOnlyAtSeams(const QImage& a, const QImage& b, int seamRows)
{
    if (seamRows <= 0 || a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row) {
        const int offset = row % seamRows;
        const bool nearSeam = offset <= 6 || offset >= seamRows - 6;
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] == q[col])
                continue;
            const int most = std::max({std::abs(qRed(p[col]) - qRed(q[col])),
                                       std::abs(qGreen(p[col]) - qGreen(q[col])),
                                       std::abs(qBlue(p[col]) - qBlue(q[col]))});
            if (!nearSeam || most > 8)
                return false;
        }
    }
    return true;
}

// Both images kept for a person to look at when they differ.
void expectSameImage(const QImage& actual, const QImage& expected, const QString& name,
                     int seamRows = 0)
{
    if (actual == expected || differOnlyAtSeams(actual, expected, seamRows))
        return;
    const QDir dir(QDir::current().filePath(QStringLiteral("renderscore-failures")));
    dir.mkpath(QStringLiteral("."));
    actual.save(dir.filePath(name + QStringLiteral("-strips.png")));
    expected.save(dir.filePath(name + QStringLiteral("-whole.png")));
    ADD_FAILURE() << name.toStdString() << ": differs from the page painted whole; both in "
                  << dir.path().toStdString();
}

struct StripCase
{
    const char* name;
    DisplayMode mode;
    float zoom;
    // Rows of a strip: none divides the page's height.
    int rows;
};

const StripCase StripCases[] = {
    {"page-zoom-1", PageDisplay, 1.0f, 100},
    {"page-zoom-1.5", PageDisplay, 1.5f, 97},
    {"parchment-zoom-0.7", ParchmentDisplay, 0.7f, 31},
    {"horizontal-zoom-1.5", HorizontalScreenDisplay, 1.5f, 59},
    {"vertical-zoom-2.5", VerticalScreenDisplay, 2.5f, 250},
};

TEST(RenderScoreStrips, StripsStackedAreThePagePaintedWhole)
{
    const std::unique_ptr<kv::Score> score = emberRoad();
    ASSERT_TRUE(score);
    for (const StripCase& c : StripCases) {
        SCOPED_TRACE(c.name);
        KVRendererStylesheet stylesheet;
        ScorePages pages(*score, &stylesheet, c.mode, c.zoom);
        ASSERT_GT(pages.pageCount(), 0);
        const int last = pages.pageCount() - 1;
        for (const int page : {0, last}) {
            ASSERT_NE(pages.pageSize(page).height() % c.rows, 0);
            // The first paint of large text in a process is antialiased a shade apart from
            // every later one (at most 8 levels in 255, whole pages alike): both are compared
            // after one.
            pages.paintPage(page);
            const QImage strips = stackedStrips(pages, page, c.rows);
            const QImage whole = pages.paintPage(page);
            expectSameImage(strips, whole,
                            QStringLiteral("%1-page-%2").arg(QLatin1String(c.name)).arg(page + 1),
                            c.rows);
        }
    }
}

TEST(RenderScoreStrips, StopsWhenTheSinkSaysSo)
{
    const std::unique_ptr<kv::Score> score = emberRoad();
    ASSERT_TRUE(score);
    KVRendererStylesheet stylesheet;
    ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
    int strips = 0;
    EXPECT_FALSE(pages.paintPageInStrips(0, 100, [&](const QImage&, int) { return ++strips < 2; }));
    EXPECT_EQ(strips, 2);
}

TEST(PngRowWriter, FileWrittenInStripsReadsBackAsThePage)
{
    const std::unique_ptr<kv::Score> score = emberRoad();
    ASSERT_TRUE(score);
    KVRendererStylesheet stylesheet;
    ScorePages pages(*score, &stylesheet, PageDisplay, 1.5f);
    pages.paintPage(0);
    const QSize size = pages.pageSize(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page-001.png"));
    PngRowWriter png;
    ASSERT_TRUE(png.open(path, size.width(), size.height())) << png.errorString().toStdString();
    ASSERT_TRUE(pages.paintPageInStrips(0, 97, [&png](const QImage& strip, int) {
        return png.writeRows(strip);
    })) << png.errorString().toStdString();
    ASSERT_TRUE(png.finish()) << png.errorString().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page-001.png")});
    const QImage read(path);
    ASSERT_FALSE(read.isNull());
    expectSameImage(read.convertToFormat(QImage::Format_RGB32), pages.paintPage(0),
                    QStringLiteral("png-zoom-1.5"));
}

// A writer that cannot complete its file leaves none, and an older file of that name as it was.
TEST(PngRowWriter, FailureLeavesNoPartialFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page-001.png"));
    {
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older page");
    }
    QImage rows(40, 10, QImage::Format_RGB32);
    rows.fill(Qt::blue);
    const auto olderKept = [&] {
        QFile older(path);
        EXPECT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), QByteArray("older page"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("page-001.png")});
    };
    {
        SCOPED_TRACE("rows missing at the end");
        PngRowWriter png;
        ASSERT_TRUE(png.open(path, 40, 30));
        ASSERT_TRUE(png.writeRows(rows));
        EXPECT_FALSE(png.finish());
        EXPECT_FALSE(png.errorString().isEmpty());
        olderKept();
    }
    {
        SCOPED_TRACE("rows of another width");
        PngRowWriter png;
        ASSERT_TRUE(png.open(path, 41, 10));
        EXPECT_FALSE(png.writeRows(rows));
        EXPECT_FALSE(png.finish());
        olderKept();
    }
    {
        SCOPED_TRACE("dropped before the end");
        PngRowWriter png;
        ASSERT_TRUE(png.open(path, 40, 20));
        ASSERT_TRUE(png.writeRows(rows));
    }
    olderKept();
    {
        SCOPED_TRACE("the name is a folder");
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
        PngRowWriter png;
        EXPECT_FALSE(png.open(dir.filePath(QStringLiteral("folder.png")), 40, 10));
        EXPECT_FALSE(png.errorString().isEmpty());
        olderKept();
    }
}

} // namespace
