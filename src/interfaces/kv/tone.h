#pragma once

#include <string>

namespace kv {

// A sounding MIDI pitch, named for display.
class Tone
{
public:
    explicit Tone(int pitch = -1) : m_pitch(pitch) {}

    int pitch() const { return m_pitch; }
    bool isValid() const { return m_pitch >= 0 && m_pitch <= 127; }
    // "E2", "C#4" (sharps) or "Db4"; empty for an invalid pitch.
    std::string toString(bool sharps) const;

private:
    int m_pitch;
};

} // namespace kv
