#include "widgets/tabbarframe.h"

#include <QPainter>
#include <QStyleOption>

TabBarFrame::TabBarFrame(QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}

void TabBarFrame::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QFrame::paintEvent(event);
}
