#include "audio/midilayer.h"

#include "audio/midioutbackend.h"
#include "audio/midioutbackendprivate.h"
#include "widgets/customcombobox.h"

#include <QComboBox>
#include <QIcon>
#include <QPushButton>
#include <QSettings>

MidiLayer::MidiLayer() : MidiLayer(nullptr) {}

MidiLayer::MidiLayer(std::unique_ptr<MidiOutBackendPrivate> worker)
    : m_backend(std::make_unique<MidiOutBackend>())
{
    m_backend->setWorker(std::move(worker));
    m_backend->setPortDevice(0, 0);
}

MidiLayer::~MidiLayer()
{
    // Controls that no window took over go with the layer.
    for (int port = 0; port < Ports; ++port) {
        if (m_selectors[port] && !m_selectors[port]->parent())
            delete m_selectors[port];
        if (m_checkButtons[port] && !m_checkButtons[port]->parent())
            delete m_checkButtons[port];
    }
}

QComboBox* MidiLayer::portSelector(int port) const
{
    return port >= 0 && port < Ports ? m_selectors[port].data() : nullptr;
}

QPushButton* MidiLayer::checkButton(int port) const
{
    return port >= 0 && port < Ports ? m_checkButtons[port].data() : nullptr;
}

void MidiLayer::updateDevices()
{
    using Changed = void (MidiLayer::*)(int);
    using Check = void (MidiLayer::*)();
    static constexpr Changed changed[Ports] = {&MidiLayer::port0Changed, &MidiLayer::port1Changed,
                                               &MidiLayer::port2Changed, &MidiLayer::port3Changed};
    static constexpr Check check[Ports] = {&MidiLayer::port0Check, &MidiLayer::port1Check,
                                           &MidiLayer::port2Check, &MidiLayer::port3Check};
    const QList<int> devices = m_backend->deviceList();
    for (int port = 0; port < Ports; ++port) {
        if (!m_selectors[port]) {
            m_selectors[port] = new CustomComboBox;
            m_checkButtons[port] = new QPushButton(tr("Test"));
            connect(m_selectors[port], &QComboBox::currentIndexChanged, this, changed[port]);
            connect(m_checkButtons[port], &QPushButton::clicked, this, check[port]);
        }
        QComboBox* selector = m_selectors[port];
        selector->blockSignals(true);
        selector->clear();
        selector->addItem(QStringLiteral("<none>"), -1);
        for (int device : devices)
            selector->addItem(QIcon(), m_backend->portName(device), device);
        const int current = m_backend->portDeviceIndex(port);
        if (current != -1)
            selector->setCurrentIndex(current + 1);
        selector->blockSignals(false);
        m_checkButtons[port]->setEnabled(current != -1);
    }
}

void MidiLayer::portChanged(int port, int index)
{
    QComboBox* selector = m_selectors[port];
    if (!selector)
        return;
    const int device = selector->itemData(index).toInt();
    m_backend->setPortDevice(port, device);
    if (m_checkButtons[port])
        m_checkButtons[port]->setEnabled(device != -1);
    QSettings(QStringLiteral("Velmora Music"), QStringLiteral("Plenora Player"))
        .setValue(QStringLiteral("midi/port%1/device_name").arg(port),
                  device == -1 ? QStringLiteral("NullDevice") : m_backend->portName(device));
}

void MidiLayer::port0Changed(int index)
{
    portChanged(0, index);
}

void MidiLayer::port1Changed(int index)
{
    portChanged(1, index);
}

void MidiLayer::port2Changed(int index)
{
    portChanged(2, index);
}

void MidiLayer::port3Changed(int index)
{
    portChanged(3, index);
}

void MidiLayer::port0Check()
{
    m_backend->testPort(0);
}

void MidiLayer::port1Check()
{
    m_backend->testPort(1);
}

void MidiLayer::port2Check()
{
    m_backend->testPort(2);
}

void MidiLayer::port3Check()
{
    m_backend->testPort(3);
}
