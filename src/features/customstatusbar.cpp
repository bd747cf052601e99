/*
 * Lays its items out in one row and lets the style paint the background, so a stylesheet can skin
 * it.
 */
#include "features/customstatusbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>

CustomStatusBar::CustomStatusBar(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("customStatusBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(22);
    m_layout->setContentsMargins(6, 0, 6, 0);
    m_layout->setSpacing(12);
    m_layout->addStretch(1);
}

void CustomStatusBar::addItem(QWidget* item)
{
    // The stretch stays last: with two items count() is 3, so the new one goes in at 2.
    m_layout->insertWidget(m_layout->count() - 1, item);
}

void CustomStatusBar::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
