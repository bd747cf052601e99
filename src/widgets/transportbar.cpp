/*
 * Paints the bar's background with a border on the left, bottom and right, and positions child
 * controls that other code adds. The children are found by object name at each placement, so they
 * may come, go or change width without telling the bar; the next paint, resize or show puts them
 * right.
 */
#include "widgets/transportbar.h"

#include <QPainter>

TransportBar::TransportBar(QWidget* parent)
    : QWidget(parent), m_background(QStringLiteral(":/barre_bas/icons/kv6/barre_bas/bg_barre.png"))
{
}

void TransportBar::paintEvent(QPaintEvent*)
{
    {
        QPainter painter(this);
        const int w = width();
        const int h = height();
        painter.drawPixmap(rect(), m_background);
        painter.setPen(QPen(QColor(185, 185, 185, 255), 1));
        painter.drawLine(0, 0, 0, h - 1);
        painter.drawLine(0, h - 1, w - 1, h - 1);
        painter.drawLine(w - 1, 0, w - 1, h - 1);
    }
    placeChildren();
}

void TransportBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void TransportBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeChildren();
}

void TransportBar::placeChildren()
{
    const int w = width();
    const bool full = window()->isFullScreen();
    // A control that is absent counts as 0 wide, so the others can still be placed.
    auto widthOf = [this](const char* name) {
        const QWidget* child = findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        return child ? child->width() : 0;
    };
    const int t = widthOf("transport");
    const int c = widthOf("changetrack");
    // Right-hand controls: `offset` after the transport (plus the track switcher in full screen),
    // or `fromRight` before the bar's right edge, whichever is further right.
    auto rightHand = [&](int offset, int fromRight) {
        // With t = 300, offset 295 and fromRight 126, a bar 1000 wide gives max(595, 874) = 874,
        // while one 600 wide gives 595, just past a transport at its leftmost place.
        return qMax(full ? t + c + offset + 4 : t + offset, w - fromRight);
    };
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        const QString name = child->objectName();
        if (name == QLatin1String("zoom"))
            child->move(10, 4);
        else if (name == QLatin1String("displaymode"))
            child->move(69, 4);
        else if (name == QLatin1String("multitrack"))
            child->move(109, 4);
        else if (name == QLatin1String("metronome"))
            child->move(rightHand(295, 126), 4);
        else if (name == QLatin1String("countdown"))
            child->move(rightHand(321, 100), 4);
        else if (name == QLatin1String("relativeTempo"))
            child->move(rightHand(351, 70), 5);
        else if (name == QLatin1String("transport"))
            child->move(qMax(295, full ? w / 2 - t / 2 : (w - child->width()) / 2), 1);
        else if (name == QLatin1String("changetrack")) {
            // Both terms leave 4 pixels after the transport: the first when it is centred, the
            // second when it is held at 295, since 295 + t + 4 = t + 299.
            child->move(qMax(t / 2 + w / 2 + 4, t + 299), 1);
            child->setVisible(full);
        }
    }
}
