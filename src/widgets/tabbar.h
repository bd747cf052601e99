#pragma once

#include <QTabBar>

// The document tab strip: closable, movable tabs in document mode.
class TabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);
};
