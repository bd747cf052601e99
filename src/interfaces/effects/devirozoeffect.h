#pragma once

#include "effects/effectparameter.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace devirozo {
class Gui;
}

// One effect of the guitar-effects library: a table of normalised parameters, a bypass flag, a
// two-channel level meter and in-place stereo processing.
//
// Threads: parameters, bypass and levels are atomics, so the GUI thread may set and read them
// while the audio thread processes. process()/run()/reset() are called on the audio thread (or
// on the thread that renders offline) and never allocate. gui() is GUI-thread only.
class DevirozoEffect
{
public:
    DevirozoEffect(std::string effectId, std::vector<devirozo::ParameterInfo> parameters);
    virtual ~DevirozoEffect();

    DevirozoEffect(const DevirozoEffect&) = delete;
    DevirozoEffect& operator=(const DevirozoEffect&) = delete;

    const std::string& getEffectId() const { return m_id; }

    int getParameterCount() const { return static_cast<int>(m_info.size()); }
    // Normalised value 0..1; 0 for an index out of range.
    float getParameter(int index) const;
    // Clamps value to 0..1; an index out of range or a NaN value is ignored. Any thread.
    void setParameter(int index, float value);
    // Empty for an index out of range.
    std::string getParameterName(int index) const;
    std::string getParameterText(int index) const;
    float getParameterDefault(int index) const;

    bool isBypassed() const { return m_bypassed.load(std::memory_order_relaxed); }
    void setBypassed(bool bypassed) { m_bypassed.store(bypassed, std::memory_order_relaxed); }

    // Output levels of the last processed audio, in meter units: 0 for silence (below -60 dBFS),
    // rising linearly with the level in dB to 24.2 at 0 dBFS RMS. Any thread.
    void rms(float& first, float& second) const;

    // Processes frames in place unless bypassed, then measures the levels. Audio thread.
    void run(float* left, float* right, int frames);
    // Clears filter and delay state and the levels. Audio thread (or while not rendering).
    virtual void reset();

    devirozo::Gui& gui();

protected:
    // The effect's own processing, in place. Audio thread; must not allocate.
    virtual void process(float* left, float* right, int frames) = 0;
    float plain(int index) const;

private:
    void measure(const float* left, const float* right, int frames);

    std::string m_id;
    std::vector<devirozo::ParameterInfo> m_info;
    std::unique_ptr<std::atomic<float>[]> m_values;
    std::atomic<bool> m_bypassed{false};
    std::atomic<float> m_level[2];
    float m_meanSquare[2] = {0.0f, 0.0f};
    std::unique_ptr<devirozo::Gui> m_gui;
};
