#include "audio/rtmidiportsystem.h"

#include "audio/devicecallthread.h"

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <optional>

namespace {

const std::string ClientName = "RtMidi Output Client";

// Calls into RtMidi that outlasted their limit and have not returned (a frozen JACK server):
// while one waits, no other is made, for it would wait for the JACK library's lock as well.
std::atomic<int> g_unanswered{0};

// Runs call (which may throw RtMidiError) on a thread of its own, waited for at most
// RtMidiPortSystem::LimitMs.
template <typename Call>
auto onCallThread(Call call) -> decltype(call())
{
    using Result = decltype(call());
    if (g_unanswered.load() > 0)
        throw MidiPortError("the MIDI system has not answered an earlier call yet");
    // Owned by the call too: it may finish after the wait has ended.
    auto result = std::make_shared<std::optional<Result>>();
    DeviceCallThread thread;
    bool inTime = false;
    try {
        inTime = thread.run([result, call] { result->emplace(call()); }, RtMidiPortSystem::LimitMs);
    } catch (const RtMidiError& error) {
        throw MidiPortError(error.getMessage());
    }
    if (!inTime) {
        ++g_unanswered;
        thread.giveUp([] { --g_unanswered; });
        throw MidiPortError("the MIDI system did not answer within " +
                            std::to_string(RtMidiPortSystem::LimitMs) + " ms");
    }
    return std::move(**result);
}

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
    const RtMidi::Api api = RtMidi::Api(m_api);
    return onCallThread([api] { return int(RtMidiOut(api, ClientName).getPortCount()); });
}

QString RtMidiPortSystem::deviceName(int device)
{
    const RtMidi::Api api = RtMidi::Api(m_api);
    return QString::fromStdString(onCallThread(
        [api, device] { return RtMidiOut(api, ClientName).getPortName(unsigned(device)); }));
}

std::unique_ptr<MidiPortSink> RtMidiPortSystem::open(int device)
{
    const RtMidi::Api api = RtMidi::Api(m_api);
    std::unique_ptr<RtMidiOut> out = onCallThread([api, device] {
        auto opened = std::make_unique<RtMidiOut>(api, ClientName);
        opened->openPort(unsigned(device), "RtMidi Output");
        return opened;
    });
    return std::make_unique<RtMidiSink>(std::move(out));
}
