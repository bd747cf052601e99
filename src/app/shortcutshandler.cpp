/*
 * Ties an action's shortcut, tooltip and window membership together, and undoes all three on
 * unregistering. The window has to be set before an action is registered for the action to be
 * added to it.
 */
#include "app/shortcutshandler.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

namespace {
const char* const NormalTooltip = "NormalTooltip";
}

ShortcutsHandler::~ShortcutsHandler() = default;

void ShortcutsHandler::registerAction(QAction* action, const QKeySequence& sequence,
                                      Qt::ShortcutContext context)
{
    if (!action)
        return;
    const QList<QKeySequence> sequences{sequence};
    m_sequences.insert(action, sequences);
    action->setShortcuts(sequences);
    action->setShortcutContext(context);

    // With Ctrl+O, "Open" becomes "Open (Ctrl+O)" where native key text is spelled that way.
    const QString suffix = QStringLiteral(" (%1)").arg(sequence.toString(QKeySequence::NativeText));
    const QString tooltip = action->toolTip();
    action->setProperty(NormalTooltip, tooltip);
    action->setToolTip(tooltip + suffix);
    if (m_window)
        m_window->addAction(action);
}

void ShortcutsHandler::unregisterAction(QAction* action)
{
    if (!action)
        return;
    m_sequences.remove(action);
    // This standard key has no bindings, so the action ends up with an empty shortcut list.
    action->setShortcuts(QKeySequence::UnknownKey);
    const QVariant normal = action->property(NormalTooltip);
    if (normal.isValid())
        action->setToolTip(normal.toString());
    if (m_window)
        m_window->removeAction(action);
}
