/*
 * Applies gain and a 2x2 pan matrix to a stereo block, ramping linearly from the stored settings
 * to the new ones. Unchanged settings take shorter paths without a ramp.
 */
#include "effects/gainstage.h"

#include <algorithm>

namespace devirozo {

namespace {
struct Matrix
{
    float ll, rl, lr, rr; // out-left from left/right, out-right from left/right
};

// Pan 0.25 keeps left whole, adds half of right to it and leaves the other half in right. Both
// branches give the identity at 0.5, so there is no jump at the centre.
Matrix panMatrix(float pan)
{
    const float p = std::clamp(pan, 0.0f, 1.0f);
    if (p <= 0.5f) {
        const float a = 2.0f * p;
        return {1.0f, 1.0f - a, 0.0f, a};
    }
    const float b = 2.0f * (1.0f - p);
    return {b, 0.0f, 1.0f - b, 1.0f};
}
} // namespace

void GainStage::jumpTo(float gain, float pan)
{
    m_gain = gain;
    m_pan = pan;
}

void GainStage::process(float* left, float* right, int frames, float gain, float pan)
{
    if (frames <= 0)
        return;
    // With no earlier block there is nothing to ramp from, so the first one starts at its target.
    if (m_gain < 0.0f)
        jumpTo(gain, pan);
    const Matrix from = panMatrix(m_pan);
    const Matrix to = panMatrix(pan);
    const float g0 = m_gain;
    if (g0 == gain && m_pan == pan) {
        if (pan == 0.5f) {
            if (gain != 1.0f) {
                for (int i = 0; i < frames; ++i) {
                    left[i] *= gain;
                    right[i] *= gain;
                }
            }
            return;
        }
        for (int i = 0; i < frames; ++i) {
            const float l = left[i], r = right[i];
            left[i] = gain * (to.ll * l + to.rl * r);
            right[i] = gain * (to.lr * l + to.rr * r);
        }
        return;
    }
    const float step = 1.0f / static_cast<float>(frames);
    for (int i = 0; i < frames; ++i) {
        // With 4 frames t runs 0.25, 0.5, 0.75, 1: the last sample lands on the target and the
        // next block continues from there.
        const float t = static_cast<float>(i + 1) * step;
        const float g = g0 + (gain - g0) * t;
        const float ll = from.ll + (to.ll - from.ll) * t;
        const float rl = from.rl + (to.rl - from.rl) * t;
        const float lr = from.lr + (to.lr - from.lr) * t;
        const float rr = from.rr + (to.rr - from.rr) * t;
        const float l = left[i], r = right[i];
        left[i] = g * (ll * l + rl * r);
        right[i] = g * (lr * l + rr * r);
    }
    m_gain = gain;
    m_pan = pan;
}

} // namespace devirozo
