#pragma once

#include <QScrollBar>

// Scroll bar of the score views. The edge flags make the bar one pixel longer at its bottom
// (vertical) or right (horizontal) end so that it meets its neighbour.
class CustomScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    CustomScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setBottomEdgeFlag(bool on);
    void setRightEdgeFlag(bool on);
    bool bottomEdgeFlag() const { return m_bottomEdge; }
    bool rightEdgeFlag() const { return m_rightEdge; }

    QSize sizeHint() const override;

private:
    bool m_bottomEdge = false;
    bool m_rightEdge = false;
};
