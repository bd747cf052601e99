#pragma once

#include <QPixmap>
#include <QToolButton>

// Tool button painted from images: normal, pointer over, pressed or checked, and disabled. Only
// the painting is replaced; clicks, checking and actions stay the tool button's own. A checkable
// button shows its checked state through its default action only.
class CustomToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CustomToolButton(QWidget* parent = nullptr);

    // The normal image; the button takes its size.
    void setDefaultPixmap(const QPixmap& pixmap);
    void setOverPixmap(const QPixmap& pixmap);
    // Pressed, or the default action checked.
    void setClickedPixmap(const QPixmap& pixmap);
    // Checks the default action, when there is one, and the button.
    void setChecked(bool checked);
    // Makes the disabled image (the normal image at half opacity) at the next paint; until then
    // a disabled action shows the normal images.
    void requestDisabledPixmap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // The image for the button's current state (may be null).
    virtual const QPixmap& pixmapForState() const;
    // Builds the pending disabled image.
    void makePendingDisabledPixmap();

    bool m_hovered = false;
    bool m_pressed = false;
    bool m_disabledReady = false;
    bool m_disabledPending = false;
    QPixmap m_default;
    QPixmap m_over;
    QPixmap m_clicked;
    QPixmap m_disabled;
};
