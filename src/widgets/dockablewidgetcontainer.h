#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

// Named holder of dockable widgets; the window keeps one but nothing fills it yet.
class DockableWidgetContainer
{
public:
    DockableWidgetContainer();
    ~DockableWidgetContainer();

    void insert(const QString& key, QWidget* widget) { m_widgets.insert(key, widget); }
    QWidget* widget(const QString& key) const { return m_widgets.value(key); }
    int count() const { return static_cast<int>(m_widgets.size()); }

private:
    QMap<QString, QPointer<QWidget>> m_widgets;
};
