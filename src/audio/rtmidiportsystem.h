#pragma once

#include "audio/midiportsystem.h"

// MidiPortSystem over RtMidi's output ports (ALSA sequencer or JACK). Each call runs on a
// thread of its own and is waited for at most LimitMs (a frozen JACK server never answers);
// while a call that outlasted it has not returned, the others fail at once.
class RtMidiPortSystem : public MidiPortSystem
{
public:
    static constexpr int LimitMs = 2000;

    // apiName: "alsa" or "jack"; empty lets RtMidi choose.
    explicit RtMidiPortSystem(const QString& apiName = QString());

    int deviceCount() override;
    QString deviceName(int device) override;
    std::unique_ptr<MidiPortSink> open(int device) override;

private:
    int m_api = 0;
};
