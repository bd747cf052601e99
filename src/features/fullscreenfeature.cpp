#include "features/fullscreenfeature.h"

#include "app/featureregistry.h"
#include "app/shortcutshandler.h"
#include "features/displayhost.h"
#include "features/displaymodefeature.h"

#include <QAction>
#include <QWidget>

namespace {
ShortcutsHandler* shortcuts()
{
    DisplayHost* host = DisplayHost::current();
    return host ? host->shortcutsHandler() : nullptr;
}
} // namespace

FullScreenFeature::FullScreenFeature() : KillerFeature(DocumentActive, true)
{
    DisplayHost* host = DisplayHost::current();
    m_escapeAction =
        new QAction(QStringLiteral("KeyEscapeAction"), host ? host->mainWindow() : nullptr);
    m_escapeAction->setEnabled(true);
    connect(m_escapeAction, &QAction::triggered, this, &FullScreenFeature::keyEscapePressed);

    m_fullScreenAction = host ? host->windowAction(DisplayHost::Action::FullScreen) : nullptr;
    if (m_fullScreenAction) {
        m_fullScreenAction->setCheckable(true);
        m_fullScreenAction->setChecked(false);
        connect(m_fullScreenAction, &QAction::toggled, this, &FullScreenFeature::toggleFullScreen);
    }

    if (ShortcutsHandler* handler = shortcuts()) {
        handler->registerAction(m_fullScreenAction, QKeySequence(Qt::Key_F11),
                                Qt::ApplicationShortcut);
        handler->registerAction(m_escapeAction, QKeySequence(Qt::Key_Escape),
                                Qt::ApplicationShortcut);
    }
}

FullScreenFeature::~FullScreenFeature()
{
    if (!m_escapeAction)
        return;
    if (ShortcutsHandler* handler = shortcuts())
        handler->unregisterAction(m_escapeAction);
    delete m_escapeAction;
}

void FullScreenFeature::toggleFullScreen()
{
    DisplayHost* host = DisplayHost::current();
    if (!host || !m_fullScreenAction)
        return;
    // The window may have left full screen by other means (the window manager): the check mark
    // then only catches up with it.
    QWidget* window = host->mainWindow();
    if (window && window->isFullScreen() != m_fullScreenAction->isChecked())
        host->toggleFullScreen();
    FeatureRegistry* registry = host->windowFeatures();
    if (DisplayModeFeature* display = registry ? registry->feature<DisplayModeFeature>() : nullptr)
        display->updateChangeTrackButton();
}

void FullScreenFeature::keyEscapePressed()
{
    if (m_fullScreenAction && m_fullScreenAction->isChecked())
        m_fullScreenAction->trigger();
}
