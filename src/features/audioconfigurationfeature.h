#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>

class AudioConfigurationDialog;
class AudioOutputDeviceWidget;
class QAction;

// The "Audio Settings..." dialog with the sound-card chooser, on the window's
// "actionAudioSettings". The dialog is made once and kept. GUI thread only.
class AudioConfigurationFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit AudioConfigurationFeature(const FeatureServices& services);
    ~AudioConfigurationFeature() override;

    AudioConfigurationDialog* dialog() const;
    AudioOutputDeviceWidget* deviceWidget() const;

public slots:
    void showDialog();

protected:
    void setEnabled(bool on) override;

private:
    // The sound-card chooser, once the application has an audio output.
    void addDeviceWidget();

    QPointer<QAction> m_action;
    QPointer<AudioConfigurationDialog> m_dialog;
    QPointer<AudioOutputDeviceWidget> m_deviceWidget;
};
