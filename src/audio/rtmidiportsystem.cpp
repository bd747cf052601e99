#include "audio/rtmidiportsystem.h"

#include <rtmidi/RtMidi.h>

namespace {

const std::string ClientName = "RtMidi Output Client";

class RtMidiSink : public MidiPortSink
{
public:
    explicit RtMidiSink(std::unique_ptr<RtMidiOut> out) : m_out(std::move(out)) {}
    void send(const unsigned char* bytes, std::size_t size) override
    {
        try {
            m_out->sendMessage(bytes, size);
        } catch (const RtMidiError& error) {
            throw MidiPortError(error.getMessage());
        }
    }

private:
    std::unique_ptr<RtMidiOut> m_out;
};

} // namespace

RtMidiPortSystem::RtMidiPortSystem(const QString& apiName)
    : m_api(apiName.isEmpty() ? RtMidi::UNSPECIFIED
                              : RtMidi::getCompiledApiByName(apiName.toStdString()))
{
}

int RtMidiPortSystem::deviceCount()
{
    try {
        RtMidiOut out(RtMidi::Api(m_api), ClientName);
        return int(out.getPortCount());
    } catch (const RtMidiError& error) {
        throw MidiPortError(error.getMessage());
    }
}

QString RtMidiPortSystem::deviceName(int device)
{
    try {
        RtMidiOut out(RtMidi::Api(m_api), ClientName);
        return QString::fromStdString(out.getPortName(unsigned(device)));
    } catch (const RtMidiError& error) {
        throw MidiPortError(error.getMessage());
    }
}

std::unique_ptr<MidiPortSink> RtMidiPortSystem::open(int device)
{
    try {
        auto out = std::make_unique<RtMidiOut>(RtMidi::Api(m_api), ClientName);
        out->openPort(unsigned(device), "RtMidi Output");
        return std::make_unique<RtMidiSink>(std::move(out));
    } catch (const RtMidiError& error) {
        throw MidiPortError(error.getMessage());
    }
}
