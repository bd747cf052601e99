#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <map>

// Collects what the generator makes: pictures by resource path (":/..." without the
// leading ":/") and raw files by their path below the resources folder.
class ImageSink
{
public:
    // Adds a picture under its resource path; a second picture under the same path is an error.
    void add(const QString& resourcePath, const QImage& image);
    void addFile(const QString& relativePath, const QByteArray& bytes);

    const std::map<QString, QImage>& images() const { return m_images; }
    const std::map<QString, QByteArray>& files() const { return m_files; }

private:
    std::map<QString, QImage> m_images;
    std::map<QString, QByteArray> m_files;
};
