#pragma once

#include "imagesink.h"

#include <QString>
#include <QStringList>

// Renders the whole compiled-in look of the window (pictures and the start-up jingle) and
// writes it below the resources folder: pictures to "skin/<resource path>", the jingle to
// "sounds/jingle.wav".
class SkinGenerator
{
public:
    // Renders everything; throws std::runtime_error when a needed font is missing.
    static ImageSink generate();
    // The path below the resources folder where a picture of the given resource path goes.
    static QString imageFilePath(const QString& resourcePath);
    // Writes every output below root; returns the written paths relative to root.
    static QStringList write(const ImageSink& sink, const QString& root);
    // A labelled overview of the pictures, for a person to look at: pictures whose larger side
    // is at most maxSide (all when 0) that contain filter in their path, enlarged by zoom.
    static QImage contactSheet(const ImageSink& sink, int width, int zoom = 1, int maxSide = 0,
                               const QString& filter = QString());
};
