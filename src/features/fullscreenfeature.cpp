/*
 * Keeps the main window's full-screen state in step with the check mark of the window's
 * full-screen action. A change of the mark runs toggleFullScreen(), which asks the display host to
 * switch only when window and mark differ. Escape takes the same path by triggering that action.
 */
#include "features/fullscreenfeature.h"

#include "featurekit/featureregistry.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/displayhost.h"
#include "features/displaymodefeature.h"

#include <QAction>
#include <QWidget>

FullScreenFeature::FullScreenFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    DisplayHost* host = services.display;
    m_escapeAction =
        new QAction(QStringLiteral("KeyEscapeAction"), host ? host->mainWindow() : nullptr);
    m_escapeAction->setEnabled(true);
    connect(m_escapeAction, &QAction::triggered, this, &FullScreenFeature::keyEscapePressed);

    const FeatureWindow* form = window();
    m_fullScreenAction = form && form->ui() ? form->ui()->actionFull_Screen : nullptr;
    if (m_fullScreenAction) {
        m_fullScreenAction->setCheckable(true);
        // Unchecked before the connection is made, so that this cannot switch the window.
        m_fullScreenAction->setChecked(false);
        connect(m_fullScreenAction, &QAction::toggled, this, &FullScreenFeature::toggleFullScreen);
    }

    if (host) {
        if (m_fullScreenAction)
            host->registerShortcut(m_fullScreenAction, QKeySequence(Qt::Key_F11),
                                   Qt::ApplicationShortcut);
        host->registerShortcut(m_escapeAction, QKeySequence(Qt::Key_Escape),
                               Qt::ApplicationShortcut);
    }
}

FullScreenFeature::~FullScreenFeature()
{
    // The main window is the action's parent and may have deleted it already; the QPointer is null
    // then.
    if (!m_escapeAction)
        return;
    if (DisplayHost* host = services().display)
        host->unregisterShortcut(m_escapeAction);
    delete m_escapeAction;
}

void FullScreenFeature::toggleFullScreen()
{
    DisplayHost* host = services().display;
    if (!host || !m_fullScreenAction)
        return;
    // The window may have left full screen by other means (the window manager): the check mark
    // then only catches up with it.
    const FeatureWindow* form = window();
    // Window full screen and mark just set: equal, nothing to switch. Window normal and mark just
    // set: they differ, so the host switches.
    if (form && form->isWindowFullScreen() != m_fullScreenAction->isChecked())
        host->toggleFullScreen();
    FeatureRegistry* registry = host->windowFeatures();
    if (DisplayModeFeature* display = registry ? registry->feature<DisplayModeFeature>() : nullptr)
        display->updateChangeTrackButton();
}

void FullScreenFeature::keyEscapePressed()
{
    // Triggering a checked action unchecks it, and the toggled signal then runs
    // toggleFullScreen().
    if (m_fullScreenAction && m_fullScreenAction->isChecked())
        m_fullScreenAction->trigger();
}
