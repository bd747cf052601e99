#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>

class QAction;

// Full screen of the main window: F11 (the window's full-screen action) switches it, Escape
// leaves it. Every switch also refreshes the change-track button, shown in full screen only.
// GUI thread only.
class FullScreenFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit FullScreenFeature(const FeatureServices& services);
    ~FullScreenFeature() override;

    // The window-wide action that Escape triggers.
    QAction* escapeAction() const { return m_escapeAction; }

public slots:
    // Brings the window's full-screen state to the action's check mark.
    void toggleFullScreen();
    // Unchecks the full-screen action while it is checked; nothing otherwise.
    void keyEscapePressed();

private:
    QPointer<QAction> m_escapeAction;
    QAction* m_fullScreenAction = nullptr;
};
