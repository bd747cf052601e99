#pragma once

#include <QPixmap>
#include <QToolButton>

// Tool button painted from images: normal, pointer over and pressed (the pressed image is also
// the checked image of two-state buttons).
class CustomToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CustomToolButton(QWidget* parent = nullptr);

    void setDefaultPixmap(const QPixmap& pixmap);
    void setOverPixmap(const QPixmap& pixmap);
    void setClickedPixmap(const QPixmap& pixmap);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The image for the button's current state; subclasses add states.
    virtual const QPixmap& currentPixmap() const;
    bool isPointerOver() const { return underMouse(); }

    QPixmap m_default;
    QPixmap m_over;
    QPixmap m_clicked;
};
