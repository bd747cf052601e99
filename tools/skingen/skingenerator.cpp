/*
 * Collects the pictures of the render classes and the jingle in one ImageSink, then either stores
 * them on disk or lays the pictures out on a sheet. The sink keeps pictures and plain files apart:
 * write encodes pictures as PNG under the path from imageFilePath, while files go out byte for
 * byte at the relative path they already carry. contactSheet reads the pictures alone.
 */
#include "skingenerator.h"

#include "actionicons.h"
#include "artworkimages.h"
#include "instrumentimages.h"
#include "jinglesynth.h"
#include "scrollbarimages.h"
#include "skinshapes.h"
#include "trackspanelimages.h"
#include "transportimages.h"
#include "windowbarimages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <functional>
#include <stdexcept>

ImageSink SkinGenerator::generate()
{
    ImageSink sink;
    TransportImages::render(sink);
    TracksPanelImages::render(sink);
    ScrollBarImages::render(sink);
    WindowBarImages::render(sink);
    ActionIcons::render(sink);
    InstrumentImages::render(sink);
    ArtworkImages::render(sink);
    sink.addFile(QStringLiteral("sounds/jingle.wav"), JingleSynth::render());
    return sink;
}

QString SkinGenerator::imageFilePath(const QString& resourcePath)
{
    return QStringLiteral("skin/") + resourcePath;
}

QStringList SkinGenerator::write(const ImageSink& sink, const QString& root)
{
    QStringList written;
    // Creates missing folders, replaces an existing file and records the path once body has
    // succeeded. The first failure throws, and files stored before it stay on disk.
    auto store = [&](const QString& relative, const std::function<bool(QFile&)>& body) {
        const QString path = QDir(root).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !body(file))
            throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                     file.errorString().toStdString());
        written << relative;
    };
    for (const auto& [resource, image] : sink.images()) {
        store(imageFilePath(resource), [&](QFile& file) {
            // PNG is lossless; the low quality value asks Qt for strong compression, not for a
            // poorer picture.
            return image.convertToFormat(QImage::Format_ARGB32).save(&file, "PNG", 9);
        });
    }
    for (const auto& [relative, bytes] : sink.files())
        store(relative, [&](QFile& file) { return file.write(bytes) == bytes.size(); });
    return written;
}

QImage SkinGenerator::contactSheet(const ImageSink& sink, int width, int zoom, int maxSide,
                                   const QString& filter)
{
    // Shelf packing: pictures are scaled down to fit a cell when wider than the sheet.
    struct Placed
    {
        QString name;
        QImage image;
        QPoint at;
    };
    std::vector<Placed> placed;
    int x = 8;
    int y = 8;
    int shelf = 0;
    for (const auto& [resource, original] : sink.images()) {
        QImage image = original;
        // Cuts a tall strip to its top part before the maxSide test, so a 16 by 960 picture counts
        // as 16 by 128.
        if (image.height() > 200 && image.height() > image.width() * 8) // film strips
            image = image.copy(0, 0, image.width(), image.width() * 8);
        if (!resource.contains(filter) ||
            (maxSide > 0 && qMax(image.width(), image.height()) > maxSide))
            continue;
        if (zoom > 1)
            image =
                image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (image.width() > width - 16)
            image = image.scaledToWidth(width - 16, Qt::SmoothTransformation);
        // The minimum of 90 leaves room for the name under small pictures. On a sheet 1400 wide, a
        // 16-pixel picture takes 98, so 14 of them fill x 8 to 1380 and the next one wraps.
        const int cellW = qMax(image.width(), 90) + 8;
        const int cellH = image.height() + 14;
        if (x + cellW > width) {
            x = 8;
            y += shelf + 6;
            shelf = 0;
        }
        placed.push_back({resource.section('/', -1), image, QPoint(x, y)});
        x += cellW;
        shelf = qMax(shelf, cellH);
    }
    // Placing comes before drawing because the sheet's height is known only after the last shelf.
    QImage sheet(width, y + shelf + 8, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x60, 0x63, 0x66));
    QPainter p(&sheet);
    for (const Placed& item : placed) {
        p.fillRect(QRect(item.at, item.image.size()), QColor(0x50, 0x52, 0x55));
        p.drawImage(item.at, item.image);
        SkinShapes::drawText(p, QRectF(item.at.x(), item.at.y() + item.image.height(), 96, 12),
                             Qt::AlignLeft | Qt::AlignTop, item.name, 9, false, Qt::white);
    }
    return sheet;
}
