/*
 * Keeps a percentage and paints it as a bar: setValue schedules the repaint in which paintEvent
 * fills the whole track, then lays the part from filledWidth over it.
 */
#include "widgets/myprogressbar.h"

#include <QPainter>

MyProgressBar::MyProgressBar(QWidget* parent) : QWidget(parent)
{
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

void MyProgressBar::setValue(int percent)
{
    m_value = percent;
    update();
}

int MyProgressBar::filledWidth() const
{
    // Cuts to whole pixels: at width 178, 50 gives 89 and 1 gives 1.
    return static_cast<int>(width() * m_value / 100.0);
}

void MyProgressBar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_value == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(115, 115, 117));
    painter.fillRect(QRect(0, 0, filledWidth(), height()), QColor(252, 23, 17));
}
