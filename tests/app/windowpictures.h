#pragma once

#include "app/korvalin.h"
#include "document/document.h"
#include "document/loadeddocument.h"

#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QWidget>

// Helpers of the tests that show the main window on a real X server and write its pictures.

// The window as the X server shows it (its own grab when the server gives nothing).
inline QImage windowPicture(QWidget& window)
{
    QImage image = window.screen()->grabWindow(window.winId()).toImage();
    return image.isNull() ? window.grab().toImage() : image;
}

// How many colours a grid of sampled pixels shows: a blank frame has very few.
inline int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// One of the bundled example scores, loaded as the program loads a file; null when it cannot be.
inline Document* loadExample(const QString& name, bool modified = false)
{
    const QString path = qEnvironmentVariable("PLENORA_SOURCE_DIR") +
                         QStringLiteral("/src/resources/examples/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto document = testsupport::loadedDocument(file.readAll(), Korvalin::instance());
    if (!document)
        return nullptr;
    document->setFullFileName(path);
    document->setOrigin(Document::OpenedFile);
    document->setState(Document::Loaded);
    document->setModified(modified);
    return document.release();
}
