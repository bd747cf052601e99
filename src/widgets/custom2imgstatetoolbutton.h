#pragma once

#include "widgets/customtoolbutton.h"

// Checkable tool button with separate images for the unchecked and the checked state.
class Custom2ImgStateToolButton : public CustomToolButton
{
    Q_OBJECT
public:
    explicit Custom2ImgStateToolButton(QWidget* parent = nullptr);

    void setUncheckedClickedPixmap(const QPixmap& pixmap);
    void setCheckedOverPixmap(const QPixmap& pixmap);
    void setCheckedClickedPixmap(const QPixmap& pixmap);

protected:
    const QPixmap& currentPixmap() const override;

private:
    QPixmap m_uncheckedClicked;
    QPixmap m_checkedOver;
    QPixmap m_checkedClicked;
};
