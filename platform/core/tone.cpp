/*
 * Turns a pitch into text, note name then octave number, or empty text when invalid.
 */
#include "kv/tone.h"

#include "kv/music.h"

namespace kv {

std::string Tone::toString(bool sharps) const
{
    if (!isValid())
        return {};
    const NoteName name = Music::noteNameFromPitch(m_pitch, sharps);
    return Music::noteNameToString(name) + std::to_string(name.octave);
}

} // namespace kv
