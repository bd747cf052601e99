/*
 * Passes port choices and device queries to the MIDI output it owns, and writes each choice to the
 * user settings. The dispatcher is handed over before the first port is set, because the output
 * refuses a device while it has none. Settings are written here but not read.
 */
#include "audio/midilayer.h"

#include "audio/midioutbackend.h"
#include "audio/midioutbackendprivate.h"
#include "os/usersettings.h"

MidiLayer::MidiLayer() : MidiLayer(nullptr) {}

MidiLayer::MidiLayer(std::unique_ptr<MidiOutBackendPrivate> worker)
    : m_backend(std::make_unique<MidiOutBackend>())
{
    m_backend->setWorker(std::move(worker));
    m_backend->setPortDevice(0, 0);
}

MidiLayer::~MidiLayer() = default;

QList<MidiLayer::Device> MidiLayer::devices() const
{
    QList<Device> result;
    for (int device : m_backend->deviceList())
        result.append(Device{device, m_backend->portName(device)});
    return result;
}

int MidiLayer::portDevice(int port) const
{
    // The range is checked here because the backend hands the port number on unchecked.
    return port >= 0 && port < Ports ? m_backend->portDeviceIndex(port) : -1;
}

void MidiLayer::choosePortDevice(int port, int device)
{
    if (port < 0 || port >= Ports)
        return;
    m_backend->setPortDevice(port, device);
    userSettings().setValue(QStringLiteral("midi/port%1/device_name").arg(port),
                            device == -1 ? QStringLiteral("NullDevice")
                                         : m_backend->portName(device));
}

void MidiLayer::testPort(int port)
{
    m_backend->testPort(port);
}
