#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>

class QAction;
#include <QWidget>

// Gives an action its keyboard shortcut in one call: shortcut and context on the action, the key
// in its tooltip, and the action added to the shell window so that the shortcut works wherever
// the focus is in the window. The handler does not own the actions.
class ShortcutsHandler
{
public:
    ShortcutsHandler() = default;
    virtual ~ShortcutsHandler();

    // The window the registered actions are added to; the application object sets its main
    // window here. Null leaves the actions where they are.
    void setWindow(QWidget* window) { m_window = window; }
    QWidget* window() const { return m_window; }

    // Replaces any earlier registration of `action`. The tooltip before the key text was
    // appended is kept in the action's property "NormalTooltip".
    void registerAction(QAction* action, const QKeySequence& sequence, Qt::ShortcutContext context);
    // Clears the action's shortcuts, restores its tooltip when one was kept, and takes it out of
    // the window. Also for actions that were never registered.
    void unregisterAction(QAction* action);

private:
    QHash<QAction*, QList<QKeySequence>> m_sequences;
    QPointer<QWidget> m_window;
};
