#pragma once

#include <QObject>

// The MIDI output: collects time-stamped MIDI messages and releases those inside the audio
// callback's current time window. Without a dispatcher nothing leaves it.
class MidiOutBackend : public QObject
{
public:
    MidiOutBackend();
    ~MidiOutBackend() override;

    // The window of the audio buffer being rendered, in milliseconds. Audio thread.
    void setWindow(int startMs, int endMs);
    int windowStart() const { return m_windowStart; }
    int windowEnd() const { return m_windowEnd; }
    // Releases the pending messages due by the window's end. Audio thread.
    void processWindow();
    // Silences and resets every port and channel. Audio thread or GUI thread.
    void resetAll();
    void allSoundOff();

private:
    int m_windowStart = 0;
    int m_windowEnd = 0;
};
