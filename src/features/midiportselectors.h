#pragma once

#include "audio/midilayer.h"

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <array>

// The controls that choose a device for each port of the MIDI output: a selector listing
// "<none>" and the system's MIDI output devices, and a button that plays a short test on the
// port, enabled while the port has a device. The choices go to the MIDI layer, which stores
// them. GUI thread.
class MidiPortSelectors : public QObject
{
    Q_OBJECT

public:
    explicit MidiPortSelectors(MidiLayer& layer, QObject* parent = nullptr);
    ~MidiPortSelectors() override;

    // Created by the first updateDevices(); without parent, owned by whoever shows them (the
    // ones nobody took go with this object).
    QComboBox* portSelector(int port) const;
    QPushButton* checkButton(int port) const;

public slots:
    // Lists the system's devices again in every selector, each showing its port's device.
    void updateDevices();

private:
    void portChanged(int port, int index);

    MidiLayer& m_layer;
    std::array<QPointer<QComboBox>, MidiLayer::Ports> m_selectors;
    std::array<QPointer<QPushButton>, MidiLayer::Ports> m_checkButtons;
};
