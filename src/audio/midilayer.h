#pragma once

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <memory>

class MidiOutBackend;
class MidiOutBackendPrivate;

// Owns the MIDI output and the controls that choose a device for each of its four ports: a
// selector listing "<none>" and the system's MIDI output devices, and a button that plays a short
// test on the port, enabled while the port has a device. Each choice is stored in the setting
// "midi/port<N>/device_name". GUI thread.
class MidiLayer : public QObject
{
    Q_OBJECT

public:
    static constexpr int Ports = 4;

    // The MIDI output without a dispatcher: nothing leaves it.
    MidiLayer();
    // The MIDI output with the given dispatcher; asks for device 0 on port 0.
    explicit MidiLayer(std::unique_ptr<MidiOutBackendPrivate> worker);
    ~MidiLayer() override;

    MidiOutBackend* backend() const { return m_backend.get(); }
    // Created by the first updateDevices(); without parent, owned by whoever shows them.
    QComboBox* portSelector(int port) const;
    QPushButton* checkButton(int port) const;

public slots:
    void updateDevices();
    void port0Changed(int index);
    void port1Changed(int index);
    void port2Changed(int index);
    void port3Changed(int index);
    void port0Check();
    void port1Check();
    void port2Check();
    void port3Check();

private:
    void portChanged(int port, int index);

    std::array<QPointer<QComboBox>, Ports> m_selectors;
    std::array<QPointer<QPushButton>, Ports> m_checkButtons;
    std::unique_ptr<MidiOutBackend> m_backend;
};
