#pragma once

#include "audio/midiportsystem.h"

// MidiPortSystem over RtMidi's output ports (ALSA sequencer or JACK).
class RtMidiPortSystem : public MidiPortSystem
{
public:
    // apiName: "alsa" or "jack"; empty lets RtMidi choose.
    explicit RtMidiPortSystem(const QString& apiName = QString());

    int deviceCount() override;
    QString deviceName(int device) override;
    std::unique_ptr<MidiPortSink> open(int device) override;

private:
    int m_api = 0;
};
