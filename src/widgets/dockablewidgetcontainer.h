#pragma once

#include <QMap>
#include <QString>

class QWidget;

// A holder of widgets by name, kept by the main window for its whole life; it does not own them.
class DockableWidgetContainer
{
public:
    DockableWidgetContainer();
    virtual ~DockableWidgetContainer();

private:
    QMap<QString, QWidget*> m_widgets;
};
