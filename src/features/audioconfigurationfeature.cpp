/*
 * Keeps one window-modal audio dialog for the life of the feature and opens it from the window's
 * action. The device chooser needs an audio output, which may not exist yet at construction. The
 * constructor therefore tries to add it, and showDialog() tries again before each opening.
 */
#include "features/audioconfigurationfeature.h"

#include "audio/audiolayer.h"
#include "document/documenthost.h"
#include "featurekit/korvalinwindowform.h"
#include "features/audioconfigurationdialog.h"
#include "features/audiooutputdevicewidget.h"

#include <QAction>

AudioConfigurationFeature::AudioConfigurationFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | LibraryShown, true)
{
    m_dialog = new AudioConfigurationDialog(this, qobject_cast<QWidget*>(parent()));
    addDeviceWidget();
    m_dialog->setWindowModality(Qt::WindowModal);
    m_action = windowAction(&Ui::KorvalinWindow::actionAudioSettings);
    if (m_action) {
        connect(m_action, &QAction::triggered, this, &AudioConfigurationFeature::showDialog);
        m_action->setEnabled(true);
    }
}

AudioConfigurationFeature::~AudioConfigurationFeature()
{
    // The dialog may have a parent widget that deletes it earlier. The guarded pointer is then
    // null, and deleting null does nothing.
    delete m_dialog;
}

AudioConfigurationDialog* AudioConfigurationFeature::dialog() const
{
    return m_dialog;
}

AudioOutputDeviceWidget* AudioConfigurationFeature::deviceWidget() const
{
    return m_deviceWidget;
}

void AudioConfigurationFeature::addDeviceWidget()
{
    const DocumentHost* host = services().documents;
    AudioLayer* audio = host ? host->audioOutput() : nullptr;
    // An existing chooser ends the call here, so it can be repeated freely. Without a host, an
    // audio output or a dialog, nothing is made and a later call can still succeed.
    if (m_deviceWidget || !audio || !m_dialog)
        return;
    // A new device ends what plays first, through the audio layer, so that its owner (the
    // transport) leaves its playing state instead of waiting for a stream that moved.
    m_deviceWidget = new AudioOutputDeviceWidget(audio->backend(), [audio] {
        // The lambda holds the audio layer by plain pointer, so the layer must outlive the
        // chooser.
        if (audio->isPlaying())
            audio->stop(true);
    });
    m_dialog->setDeviceWidget(m_deviceWidget);
}

void AudioConfigurationFeature::showDialog()
{
    addDeviceWidget();
    // exec() runs a nested event loop, and the visibility test keeps a repeated trigger from
    // entering it twice.
    if (m_dialog && !m_dialog->isVisible())
        m_dialog->exec();
}

void AudioConfigurationFeature::setEnabled(bool on)
{
    if (m_action)
        m_action->setEnabled(on);
}
