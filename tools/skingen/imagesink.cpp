#include "imagesink.h"

#include <stdexcept>

void ImageSink::add(const QString& resourcePath, const QImage& image)
{
    if (image.isNull())
        throw std::logic_error("null picture for " + resourcePath.toStdString());
    if (!m_images.emplace(resourcePath, image).second)
        throw std::logic_error("picture made twice: " + resourcePath.toStdString());
}

void ImageSink::addFile(const QString& relativePath, const QByteArray& bytes)
{
    if (!m_files.emplace(relativePath, bytes).second)
        throw std::logic_error("file made twice: " + relativePath.toStdString());
}
