/*
 * Draws a grey line along the frame's top edge with a gap under the current tab; topLine() asks
 * the host's strip for the tab's place at each paint, so nothing is cached here.
 */
#include "widgets/tabbarframe.h"

#include "widgets/tabbar.h"
#include "widgets/widgetshost.h"

#include <QPainter>
#include <QStyleOption>

TabBarFrame::TabBarFrame(QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}

QList<QLine> TabBarFrame::topLine() const
{
    const int last = width() - 1;
    const TabBar* tabs = m_host ? m_host->documentTabBar() : nullptr;
    const int current = tabs ? tabs->currentIndex() : -1;
    if (current < 0)
        return {QLine(0, 0, last, 0)};
    // A tab at 0 that is 180 wide gives x0 = 17 and end = 193: columns 17 to 192 stay open.
    const int x0 = 17 + tabs->tabX(current);
    const int end = x0 + tabs->tabWidth(current) - 4;
    QList<QLine> parts;
    if (x0 > 0)
        parts.append(QLine(0, 0, qMin(x0 - 1, last), 0));
    if (end <= last)
        parts.append(QLine(qMax(end, 0), 0, last, 0));
    return parts;
}

void TabBarFrame::paintEvent(QPaintEvent* event)
{
    {
        // Only one painter may be active on a widget, so this block ends its own before
        // QFrame::paintEvent runs.
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(QColor(0xB9, 0xB9, 0xB9), 1));
    for (const QLine& line : topLine())
        painter.drawLine(line);
}
