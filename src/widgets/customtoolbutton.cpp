/*
 * Paints a tool button from one image chosen by its state. Mouse handlers record hover and press
 * in flags, pass the event to the base class and ask for a repaint, which reads the flags. The
 * disabled image is derived from the normal one during painting, after it has been requested.
 */
#include "widgets/customtoolbutton.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>

CustomToolButton::CustomToolButton(QWidget* parent) : QToolButton(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CustomToolButton::setDefaultPixmap(const QPixmap& pixmap)
{
    m_default = pixmap;
    // sizeHint reads the stored image, so the image must be set before both limits are fixed to
    // its size.
    setMinimumSize(sizeHint());
    setMaximumSize(sizeHint());
}

void CustomToolButton::setOverPixmap(const QPixmap& pixmap)
{
    m_over = pixmap;
}

void CustomToolButton::setClickedPixmap(const QPixmap& pixmap)
{
    m_clicked = pixmap;
}

void CustomToolButton::setChecked(bool checked)
{
    if (QAction* action = defaultAction())
        action->setChecked(checked);
    QToolButton::setChecked(checked);
}

void CustomToolButton::requestDisabledPixmap()
{
    // Only marks the work; a paint builds the image from whatever normal image is set by then.
    m_disabledPending = true;
    update();
}

QSize CustomToolButton::sizeHint() const
{
    return m_default.size();
}

void CustomToolButton::makePendingDisabledPixmap()
{
    if (!m_disabledPending)
        return;
    QPixmap disabled(m_default.size());
    // A new pixmap has undefined contents, so it is cleared before the half-opaque copy is drawn.
    disabled.fill(Qt::transparent);
    // Without a normal image there is nothing to paint on, and the disabled image stays null too.
    if (!m_default.isNull()) {
        QPainter painter(&disabled);
        painter.setOpacity(0.5);
        painter.drawPixmap(0, 0, m_default);
    }
    m_disabled = disabled;
    // Stays set from here on; a later normal image reaches the disabled one only through a new
    // request.
    m_disabledReady = true;
    m_disabledPending = false;
}

const QPixmap& CustomToolButton::pixmapForState() const
{
    if (const QAction* action = defaultAction()) {
        // Disabled is tested before checked, so a disabled checked action shows the disabled image
        // once it exists.
        if (!action->isEnabled() && m_disabledReady)
            return m_disabled;
        if (action->isChecked())
            return m_clicked;
    }
    if (!m_hovered)
        return m_default;
    // The pressed image needs the pointer over the button as well.
    return m_pressed ? m_clicked : m_over;
}

void CustomToolButton::paintEvent(QPaintEvent* event)
{
    // Must run before the image is chosen, so that a requested disabled image already shows in
    // this paint.
    makePendingDisabledPixmap();
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmapForState());
    event->accept();
}

void CustomToolButton::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    QToolButton::mousePressEvent(event);
    update();
}

void CustomToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the base handler, which emits the click, so slots run with the press already
    // over.
    m_pressed = false;
    QToolButton::mouseReleaseEvent(event);
    update();
}

void CustomToolButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    QToolButton::enterEvent(event);
    update();
}

void CustomToolButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    QToolButton::leaveEvent(event);
    update();
}
