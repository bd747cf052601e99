/*
 * Picks the image to paint from the checked, pressed and hover states, with a separate set of
 * three for checked and unchecked. The base class does the painting and calls pixmapForState for
 * the image.
 */
#include "widgets/custom2imgstatetoolbutton.h"

#include <QAction>

Custom2ImgStateToolButton::Custom2ImgStateToolButton(QWidget* parent) : CustomToolButton(parent) {}

void Custom2ImgStateToolButton::setUncheckedClickedPixmap(const QPixmap& pixmap)
{
    m_uncheckedClicked = pixmap;
}

void Custom2ImgStateToolButton::setCheckedOverPixmap(const QPixmap& pixmap)
{
    m_checkedOver = pixmap;
}

void Custom2ImgStateToolButton::setCheckedClickedPixmap(const QPixmap& pixmap)
{
    m_checkedClicked = pixmap;
}

const QPixmap& Custom2ImgStateToolButton::pixmapForState() const
{
    const QAction* action = defaultAction();
    // Either the default action or the button itself can make the state checked; disabling works
    // the same way.
    const bool checked = (action && action->isChecked()) || isChecked();
    const bool disabled = (action && !action->isEnabled()) || !isEnabled();
    if (disabled && m_disabledReady)
        return m_disabled;
    if (checked) {
        // Pressed is tested before hover because the pointer is normally over a pressed button.
        if (isDown())
            return m_checkedClicked;
        if (underMouse())
            return m_checkedOver;
        return m_clicked;
    }
    if (isDown())
        return m_uncheckedClicked;
    if (underMouse())
        return m_over;
    return m_default;
}
