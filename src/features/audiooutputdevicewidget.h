#pragma once

#include <QWidget>

#include <functional>

class AudioLayerPrivateInterface;
class CustomComboBox;
class QPushButton;

// The sound-card chooser: the usable output devices and a button that lists them again. A
// choice takes effect at once (the back end reopens its stream on the device) and its name is
// stored in "wyn/device_name" for the next start. GUI thread only.
class AudioOutputDeviceWidget : public QWidget
{
    Q_OBJECT
public:
    // stopPlayback, when given, ends what plays before the stream moves to another device.
    explicit AudioOutputDeviceWidget(AudioLayerPrivateInterface* backend,
                                     std::function<void()> stopPlayback = {});

    CustomComboBox* comboBox() const { return m_combo; }
    QPushButton* refreshButton() const { return m_refresh; }

public slots:
    void deviceChanged(int index);
    void refreshDeviceList();

private:
    AudioLayerPrivateInterface* m_backend;
    std::function<void()> m_stopPlayback;
    QPushButton* m_refresh = nullptr;
    CustomComboBox* m_combo = nullptr;
};
