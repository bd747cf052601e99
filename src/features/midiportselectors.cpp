/*
 * Keeps one selector and one test button for each MIDI port. updateDevices() creates them when
 * needed and fills them from the MIDI layer; a choice by the user goes through portChanged() back
 * to the layer.
 */
#include "features/midiportselectors.h"

#include "widgets/customcombobox.h"

#include <QIcon>

MidiPortSelectors::MidiPortSelectors(MidiLayer& layer, QObject* parent)
    : QObject(parent), m_layer(layer)
{
}

MidiPortSelectors::~MidiPortSelectors()
{
    for (int port = 0; port < MidiLayer::Ports; ++port) {
        // A control with a parent is deleted by that parent, and one already deleted has left a
        // null QPointer.
        if (m_selectors[port] && !m_selectors[port]->parent())
            delete m_selectors[port];
        if (m_checkButtons[port] && !m_checkButtons[port]->parent())
            delete m_checkButtons[port];
    }
}

QComboBox* MidiPortSelectors::portSelector(int port) const
{
    return port >= 0 && port < MidiLayer::Ports ? m_selectors[port].data() : nullptr;
}

QPushButton* MidiPortSelectors::checkButton(int port) const
{
    return port >= 0 && port < MidiLayer::Ports ? m_checkButtons[port].data() : nullptr;
}

void MidiPortSelectors::updateDevices()
{
    const QList<MidiLayer::Device> devices = m_layer.devices();
    for (int port = 0; port < MidiLayer::Ports; ++port) {
        if (!m_selectors[port]) {
            m_selectors[port] = new CustomComboBox;
            m_checkButtons[port] = new QPushButton(tr("Test"));
            connect(m_selectors[port], &QComboBox::currentIndexChanged, this,
                    [this, port](int index) { portChanged(port, index); });
            connect(m_checkButtons[port], &QPushButton::clicked, this,
                    [this, port] { m_layer.testPort(port); });
        }
        QComboBox* selector = m_selectors[port];
        // Refilling must not look like a choice by the user: clear() would report index -1, whose
        // missing data reads as device 0, and portChanged() would store it.
        selector->blockSignals(true);
        selector->clear();
        selector->addItem(tr("<none>"), -1);
        for (const MidiLayer::Device& device : devices)
            selector->addItem(QIcon(), device.name, device.number);
        const int current = m_layer.portDevice(port);
        if (current != -1)
            selector->setCurrentIndex(current + 1);
        selector->blockSignals(false);
        m_checkButtons[port]->setEnabled(current != -1);
    }
}

void MidiPortSelectors::portChanged(int port, int index)
{
    const int device = m_selectors[port]->itemData(index).toInt();
    m_layer.choosePortDevice(port, device);
    if (m_checkButtons[port])
        m_checkButtons[port]->setEnabled(device != -1);
}
