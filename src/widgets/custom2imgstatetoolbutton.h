#pragma once

#include "widgets/customtoolbutton.h"

// Tool button with a second image set for the checked state. The clicked image of the base
// class is the checked state's normal image.
class Custom2ImgStateToolButton : public CustomToolButton
{
    Q_OBJECT
public:
    explicit Custom2ImgStateToolButton(QWidget* parent = nullptr);

    void setUncheckedClickedPixmap(const QPixmap& pixmap);
    void setCheckedOverPixmap(const QPixmap& pixmap);
    void setCheckedClickedPixmap(const QPixmap& pixmap);

protected:
    const QPixmap& pixmapForState() const override;

private:
    QPixmap m_uncheckedClicked;
    QPixmap m_checkedOver;
    QPixmap m_checkedClicked;
};
