/*
 * Feeds a mono sum of the input into eight parallel combs per channel, passes their sum through
 * four all-passes in series and blends the result with the dry signal. The delay buffers hold the
 * tail between blocks until reset clears them.
 */
#include "effects/reverbeffect.h"

#include <algorithm>

namespace devirozo {

namespace {
// Delay lengths in samples at 44.1 kHz; the right channel is spread by a few samples.
constexpr int kCombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassLengths[4] = {556, 441, 341, 225};
// Makes every right delay 23 samples longer, so the two tails differ although both get the same
// input.
constexpr int kStereoSpread = 23;
// Leaves room for build-up: at feedback 0.84 a steady input grows 6.25 times per comb, 50 times
// over eight.
constexpr float kInputGain = 0.015f;

// Zeroes vanishing values, as denormal floats in a fading tail can slow the arithmetic greatly.
float flushDenormal(float v)
{
    return (v > -1e-20f && v < 1e-20f) ? 0.0f : v;
}
} // namespace

ReverbEffect::ReverbEffect(std::string effectId, float defaultMix, float defaultSize)
    : DevirozoEffect(std::move(effectId), {
                                              {"Mix", defaultMix, ParameterUnit::Percent},
                                              {"Room Size", defaultSize, ParameterUnit::Percent},
                                              {"Damping", 0.5f, ParameterUnit::Percent},
                                              {"Width", 1.0f, ParameterUnit::Percent},
                                          })
{
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kCombs; ++i)
            m_combs[c][i].buffer.assign(kCombLengths[i] + c * kStereoSpread, 0.0f);
        for (int i = 0; i < kAllPasses; ++i)
            m_allPasses[c][i].buffer.assign(kAllPassLengths[i] + c * kStereoSpread, 0.0f);
    }
}

void ReverbEffect::reset()
{
    DevirozoEffect::reset();
    for (int c = 0; c < 2; ++c) {
        for (Comb& comb : m_combs[c]) {
            std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.store = 0.0f;
            comb.index = 0;
        }
        for (AllPass& ap : m_allPasses[c]) {
            std::fill(ap.buffer.begin(), ap.buffer.end(), 0.0f);
            ap.index = 0;
        }
    }
}

void ReverbEffect::process(float* left, float* right, int frames)
{
    const float mix = getParameter(Mix);
    // Stays within 0.7..0.98; below 1 the tail must die away.
    const float feedback = 0.7f + 0.28f * getParameter(RoomSize);
    const float damp = 0.4f * getParameter(Damping);
    const float width = getParameter(Width);
    // Width 1 gives wet1 = mix and wet2 = 0; width 0 gives both mix / 2, a mono tail.
    const float wet1 = mix * (0.5f + width / 2.0f);
    const float wet2 = mix * (0.5f - width / 2.0f);
    const float dry = 1.0f - 0.5f * mix;
    for (int i = 0; i < frames; ++i) {
        const float input = (left[i] + right[i]) * kInputGain;
        float out[2] = {0.0f, 0.0f};
        for (int c = 0; c < 2; ++c) {
            for (Comb& comb : m_combs[c]) {
                // The cell at index holds the oldest sample, so it must be read before it is
                // overwritten; the delay equals the buffer length.
                float& cell = comb.buffer[comb.index];
                const float y = cell;
                // One-pole low-pass in the feedback path: higher damp makes treble fade sooner.
                comb.store = flushDenormal(y * (1.0f - damp) + comb.store * damp);
                cell = input + comb.store * feedback;
                if (++comb.index == static_cast<int>(comb.buffer.size()))
                    comb.index = 0;
                out[c] += y;
            }
            for (AllPass& ap : m_allPasses[c]) {
                float& cell = ap.buffer[ap.index];
                const float buffered = cell;
                cell = flushDenormal(out[c] + buffered * 0.5f);
                out[c] = buffered - out[c];
                if (++ap.index == static_cast<int>(ap.buffer.size()))
                    ap.index = 0;
            }
        }
        const float l = left[i], r = right[i];
        left[i] = l * dry + out[0] * wet1 + out[1] * wet2;
        right[i] = r * dry + out[1] * wet1 + out[0] * wet2;
    }
}

} // namespace devirozo
