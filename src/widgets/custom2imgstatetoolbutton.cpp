#include "widgets/custom2imgstatetoolbutton.h"

Custom2ImgStateToolButton::Custom2ImgStateToolButton(QWidget* parent) : CustomToolButton(parent) {}

void Custom2ImgStateToolButton::setUncheckedClickedPixmap(const QPixmap& pixmap)
{
    m_uncheckedClicked = pixmap;
    update();
}

void Custom2ImgStateToolButton::setCheckedOverPixmap(const QPixmap& pixmap)
{
    m_checkedOver = pixmap;
    update();
}

void Custom2ImgStateToolButton::setCheckedClickedPixmap(const QPixmap& pixmap)
{
    m_checkedClicked = pixmap;
    update();
}

const QPixmap& Custom2ImgStateToolButton::currentPixmap() const
{
    auto pick = [](const QPixmap& wanted, const QPixmap& fallback) -> const QPixmap& {
        return wanted.isNull() ? fallback : wanted;
    };
    if (isChecked()) {
        // The clicked image is the checked state's normal image.
        const QPixmap& normal = pick(m_clicked, m_default);
        if (isDown())
            return pick(m_checkedClicked, normal);
        if (isPointerOver())
            return pick(m_checkedOver, normal);
        return normal;
    }
    if (isDown())
        return pick(m_uncheckedClicked, m_default);
    if (isPointerOver())
        return pick(m_over, m_default);
    return m_default;
}
