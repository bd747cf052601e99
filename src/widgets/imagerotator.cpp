/*
 * Measures a cached film strip once in the constructor, then turns a position into a frame index
 * and that index into a square source rectangle for drawing.
 */
#include "widgets/imagerotator.h"

#include <QPainter>
#include <QPixmap>

ImageRotator::ImageRotator(const QString& path) : m_picture(acquire(path)), m_path(path)
{
    const int width = m_picture->width();
    const int height = m_picture->height();
    if (height < width) {
        m_orientation = Horizontal;
        m_frameSize = height;
        m_frameCount = height > 0 ? width / height : 0;
    } else {
        // A square picture lands here and counts as one frame.
        m_orientation = Vertical;
        m_frameSize = width;
        m_frameCount = width > 0 ? height / width : 0;
    }
}

ImageRotator::~ImageRotator()
{
    release(m_path);
}

int ImageRotator::frameIndex(float position, bool centred) const
{
    float p = position;
    if (centred) {
        // Shifts by half a sweep: 0.25 becomes 0.75, while 0.5 becomes 1.0 and wraps to frame 0.
        p = p <= 0.5f ? p + 0.5f : p - 0.5f;
        if (p == 1.0f)
            p = 0.0f;
    }
    const int index = int(float(m_frameCount) * p);
    // Position 1 would index past the end, so it takes the last frame.
    return index == m_frameCount ? m_frameCount - 1 : index;
}

void ImageRotator::draw(QPainter& painter, float position, bool centred) const
{
    const int index = frameIndex(position, centred);
    if (index < 0)
        return;
    const int offset = index * m_frameSize;
    const QRect source = m_orientation == Horizontal ? QRect(offset, 0, m_frameSize, m_frameSize)
                                                     : QRect(0, offset, m_frameSize, m_frameSize);
    painter.drawPixmap(QPoint(0, 0), *m_picture, source);
}
