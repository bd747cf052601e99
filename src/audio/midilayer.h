#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class MidiOutBackend;
class MidiOutBackendPrivate;

// Owns the MIDI output and the choice of a device for each of its four ports. Each choice is
// stored in the setting "midi/port<N>/device_name" ("NullDevice" for none). The controls that
// show these choices belong to the layer that shows them. GUI thread.
class MidiLayer : public QObject
{
    Q_OBJECT

public:
    static constexpr int Ports = 4;

    // One MIDI output device of the system.
    struct Device
    {
        int number = -1;
        QString name;
    };

    // The MIDI output without a dispatcher: nothing leaves it.
    MidiLayer();
    // The MIDI output with the given dispatcher; asks for device 0 on port 0.
    explicit MidiLayer(std::unique_ptr<MidiOutBackendPrivate> worker);
    ~MidiLayer() override;

    MidiOutBackend* backend() const { return m_backend.get(); }
    // The system's MIDI output devices, in the system's order; asked anew at every call.
    QList<Device> devices() const;
    // The device number of the port, -1 when it has none (or the port does not exist).
    int portDevice(int port) const;
    // Gives the port the device (-1 for none) and stores the choice.
    void choosePortDevice(int port, int device);
    // Plays a short test on the port.
    void testPort(int port);

private:
    std::unique_ptr<MidiOutBackend> m_backend;
};
