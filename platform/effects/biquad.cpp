/*
 * Computes filter coefficients from musical settings and runs samples through them in place. Each
 * setter works in double precision and hands its six raw coefficients to set(), which scales them
 * and switches the filter on. Peaks and shelves with almost no gain mark the section as identity
 * instead, and process() then leaves the buffer alone. The last two inputs and outputs are kept
 * between calls, so consecutive blocks join without a break until reset() clears them.
 */
#include "effects/biquad.h"

#include <algorithm>
#include <cmath>

namespace devirozo {

namespace {
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

double omega(float hz)
{
    // Limits the frequency to 10 to 19845 Hz, below the 22050 Hz half rate, so the sine used for
    // the filter width stays above zero.
    return 2.0 * kPi * std::clamp<double>(hz, 10.0, kRate * 0.45) / kRate;
}
} // namespace

void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2)
{
    // Dividing by a0 makes the leading feedback coefficient 1, which is why process() needs no a0.
    m_b0 = static_cast<float>(b0 / a0);
    m_b1 = static_cast<float>(b1 / a0);
    m_b2 = static_cast<float>(b2 / a0);
    m_a1 = static_cast<float>(a1 / a0);
    m_a2 = static_cast<float>(a2 / a0);
    m_identity = false;
}

void Biquad::setPeaking(float hz, float q, float gainDb)
{
    if (std::fabs(gainDb) < 0.01f) {
        m_identity = true;
        return;
    }
    // This is the square root of the linear gain, because the recipe applies it in both numerator
    // and denominator. For +6 dB it is about 1.41, and the gain at the centre is its square, about
    // 2.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = omega(hz);
    // The floor on q prevents a division by zero.
    const double alpha = std::sin(w) / (2.0 * std::max(0.1f, q));
    const double c = std::cos(w);
    set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

void Biquad::setLowShelf(float hz, float gainDb)
{
    if (std::fabs(gainDb) < 0.01f) {
        m_identity = true;
        return;
    }
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = omega(hz);
    const double c = std::cos(w);
    const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
    const double sa = 2 * std::sqrt(a) * alpha;
    set(a * ((a + 1) - (a - 1) * c + sa), 2 * a * ((a - 1) - (a + 1) * c),
        a * ((a + 1) - (a - 1) * c - sa), (a + 1) + (a - 1) * c + sa, -2 * ((a - 1) + (a + 1) * c),
        (a + 1) + (a - 1) * c - sa);
}

void Biquad::setHighShelf(float hz, float gainDb)
{
    if (std::fabs(gainDb) < 0.01f) {
        m_identity = true;
        return;
    }
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = omega(hz);
    const double c = std::cos(w);
    const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
    const double sa = 2 * std::sqrt(a) * alpha;
    set(a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c),
        a * ((a + 1) + (a - 1) * c - sa), (a + 1) - (a - 1) * c + sa, 2 * ((a - 1) - (a + 1) * c),
        (a + 1) - (a - 1) * c - sa);
}

// The numerator and denominator both sum to 2 - 2c at zero frequency, so low frequencies pass at
// unity gain.
void Biquad::setLowPass(float hz, float q)
{
    const double w = omega(hz);
    const double c = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(0.1f, q));
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::setHighPass(float hz, float q)
{
    const double w = omega(hz);
    const double c = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(0.1f, q));
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::reset()
{
    m_x1 = m_x2 = m_y1 = m_y2 = 0.0f;
}

void Biquad::process(float* samples, int frames)
{
    if (m_identity)
        return;
    // Local copies of the history are used in the loop and written back once at the end. Input x
    // is saved before its slot is overwritten.
    float x1 = m_x1, x2 = m_x2, y1 = m_y1, y2 = m_y2;
    for (int i = 0; i < frames; ++i) {
        const float x = samples[i];
        float y = m_b0 * x + m_b1 * x1 + m_b2 * x2 - m_a1 * y1 - m_a2 * y2;
        if (std::fabs(y) < 1e-20f)
            y = 0.0f; // no denormals in the feedback path
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }
    m_x1 = x1;
    m_x2 = x2;
    m_y1 = y1;
    m_y2 = y2;
}

} // namespace devirozo
