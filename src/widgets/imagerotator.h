#pragma once

#include "widgets/imagecache.h"

class QPainter;

// One knob film strip from the shared cache: square frames side by side or one above the other,
// and the frame shown for a position.
class ImageRotator : public ImageCache
{
public:
    enum Orientation
    {
        Horizontal = 1, // frames side by side
        Vertical = 2,   // frames one above the other
    };

    explicit ImageRotator(const QString& path);
    ~ImageRotator() override;
    ImageRotator(const ImageRotator&) = delete;
    ImageRotator& operator=(const ImageRotator&) = delete;

    // The frame for a position in [0, 1]. Centred: the strip's first frame is the middle of the
    // sweep (position 0.5). -1 when the strip has no frames.
    int frameIndex(float position, bool centred) const;
    // Draws that frame at (0, 0); nothing when the strip has no frames.
    void draw(QPainter& painter, float position, bool centred) const;

    const QPixmap* picture() const { return m_picture; }
    const QString& path() const { return m_path; }
    int frameSize() const { return m_frameSize; }
    int frameCount() const { return m_frameCount; }
    Orientation orientation() const { return m_orientation; }

private:
    QPixmap* m_picture;
    QString m_path;
    int m_frameSize = 0;
    int m_frameCount = 0;
    Orientation m_orientation = Horizontal;
};
