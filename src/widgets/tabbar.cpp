#include "widgets/tabbar.h"

TabBar::TabBar(QWidget* parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("TabBar"));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(true);
}
