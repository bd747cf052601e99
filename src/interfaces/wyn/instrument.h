#pragma once

#include <QString>

#include <atomic>
#include <vector>

namespace wyn {

// An instrument of the engine's own, not a track's: the metronome's click. It holds two short
// click sounds (the first beat of a bar and the other beats) made once at construction, and a
// volume that the GUI may change while the audio thread plays them.
class Instrument
{
public:
    explicit Instrument(const QString& name);

    QString name() const { return m_name; }
    // 0 silent .. 1 loudest; values outside are clamped. Any thread.
    void setVolume(float volume);
    float volume() const { return m_volume.load(std::memory_order_relaxed); }

    // The click sound, mono at 44.1 kHz, full scale (the volume is applied when mixing).
    const std::vector<float>& click(bool firstBeat) const { return firstBeat ? m_accent : m_beat; }

private:
    QString m_name;
    std::atomic<float> m_volume{0.5f};
    std::vector<float> m_accent;
    std::vector<float> m_beat;
};

} // namespace wyn
