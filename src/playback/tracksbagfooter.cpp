/*
 * Paints a strip composed of three pictures and kept between paints, so that composing happens
 * once and later paints only copy it.
 */
#include "playback/tracksbagfooter.h"

#include "playback/threeslicepixmap.h"
#include "playback/trackspanelmetrics.h"

#include <QPainter>

namespace {

// The resources carry these names with ".png"; a plain name that does not exist gets it.
QPixmap footerImage(const QString& name)
{
    QPixmap image(name);
    if (image.isNull())
        image.load(name + QStringLiteral(".png"));
    return image;
}

} // namespace

// The stored width already equals the hint's width, so it is m_built that brings about the first
// build.
TracksBagFooter::TracksBagFooter(QWidget* parent)
    : QWidget(parent), m_backgroundWidth(trackspanel::TrackColumnWidth)
{
}

QSize TracksBagFooter::sizeHint() const
{
    return {trackspanel::TrackColumnWidth, trackspanel::FooterHeight};
}

void TracksBagFooter::paintEvent(QPaintEvent*)
{
    // The pictures are function statics: they load at the first paint, when the application object
    // QPixmap depends on exists, and are shared by all footers.
    static const QPixmap left =
        footerImage(QStringLiteral(":/icons/kv6/tracks/tracksbag_bottom_left_bg"));
    static const QPixmap middle =
        footerImage(QStringLiteral(":/icons/kv6/tracks/tracksbag_bottom_mid_bg"));
    static const QPixmap right =
        footerImage(QStringLiteral(":/icons/kv6/tracks/tracksbag_bottom_right_bg"));
    const QSize size = sizeHint();
    if (!m_built || size.width() != m_backgroundWidth) {
        m_background = threeSlicePixmap(size, left, middle, right);
        m_backgroundWidth = size.width();
        m_built = true;
        ++m_builds;
    }
    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), size), m_background);
}
