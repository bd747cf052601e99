#pragma once

#include <QString>

class QPixmap;

// Pictures shared by path for the whole process: each file is loaded once, however many widgets
// draw it, and stays loaded until the process ends. A path whose file does not exist gets the
// fall-back knob picture. GUI thread only; the table is not locked.
class ImageCache
{
public:
    ImageCache();
    virtual ~ImageCache();

    // The picture of the path; counts one more user.
    static QPixmap* acquire(const QString& path);
    // Counts one user less; the picture stays loaded.
    static void release(const QString& path);
    // Users of the path's picture; -1 when the path was never acquired.
    static int useCount(const QString& path);

    const QString& fallbackPath() const { return m_fallbackPath; }

private:
    QString m_fallbackPath;
};
