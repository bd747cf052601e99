#pragma once

#include <QList>
#include <QRect>
#include <QScrollBar>

// Scroll bar painted from skin images. Only the painting is replaced: hit testing, dragging,
// paging and stepping stay the toolkit scroll bar's own. The edge flags move the painted area by
// one pixel at that edge so that the bar's border pixel meets its neighbour's border.
class CustomScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    enum Image
    {
        UpArrow,
        RightArrow,
        DownArrow,
        LeftArrow,
        VerticalHandleTop,
        VerticalHandleMiddle,
        VerticalHandleBottom,
        VerticalGrooveTop,
        VerticalGrooveMiddle,
        VerticalGrooveBottom,
        HorizontalHandleLeft,
        HorizontalHandleMiddle,
        HorizontalHandleRight,
        HorizontalGrooveLeft,
        HorizontalGrooveMiddle,
        HorizontalGrooveRight,
        // Shared by every bar, loaded at the first paint of a short vertical bar.
        SmallUpArrow,
        SmallDownArrow,
    };

    // One drawing step: the source part of an image scaled onto the target part of the bar.
    struct Piece
    {
        Image image;
        QRect source;
        QRect target;
        bool operator==(const Piece&) const = default;
    };

    CustomScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setLeftEdgeFlag(bool on);
    void setRightEdgeFlag(bool on);
    void setBottomEdgeFlag(bool on);
    bool leftEdgeFlag() const { return m_leftEdge; }
    bool rightEdgeFlag() const { return m_rightEdge; }
    bool bottomEdgeFlag() const { return m_bottomEdge; }

    // The pieces the next paint draws, in drawing order.
    QList<Piece> pieces() const;

    // The images are 16 pixels across; the bar is as thick as they are.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Piece> horizontalPieces() const;
    QList<Piece> verticalPieces() const;
    const QPixmap& image(Image which) const;

    QList<QPixmap> m_images;
    bool m_leftEdge = false;
    bool m_rightEdge = false;
    bool m_bottomEdge = false;
};
