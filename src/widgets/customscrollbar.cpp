#include "widgets/customscrollbar.h"

CustomScrollBar::CustomScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

void CustomScrollBar::setBottomEdgeFlag(bool on)
{
    m_bottomEdge = on;
    updateGeometry();
}

void CustomScrollBar::setRightEdgeFlag(bool on)
{
    m_rightEdge = on;
    updateGeometry();
}

QSize CustomScrollBar::sizeHint() const
{
    QSize size = QScrollBar::sizeHint();
    if (orientation() == Qt::Vertical && m_bottomEdge)
        size.rheight() += 1;
    if (orientation() == Qt::Horizontal && m_rightEdge)
        size.rwidth() += 1;
    return size;
}
