/*
 * Base for the effects: it stores normalised parameters, wraps the audio processing and feeds a
 * two-channel level meter. Callers enter through run(), which calls the subclass's process()
 * unless bypassed and then measures the resulting buffer. Parameters and meter levels are atomics,
 * so other threads can read or write them while audio runs. The mean squares behind the meter are
 * plain floats and belong to the thread that calls run().
 */
#include "effects/devirozoeffect.h"

#include "effects/gui.h"

#include <algorithm>
#include <cmath>

namespace {

// Meter units: 0 below -60 dBFS, 24.2 at 0 dBFS, linear in dB between.
constexpr float kMeterFloorDb = -60.0f;
constexpr float kMeterFullScale = 24.2f;
// Smoothing of the mean square per processed block (about 300 ms at 1024-frame blocks).
constexpr float kMeterKeep = 0.85f;

float meterUnits(float meanSquare)
{
    // Written as a negated test so that NaN also reads as 0.
    if (!(meanSquare > 0.0f))
        return 0.0f;
    const float db = 10.0f * std::log10(meanSquare);
    if (db <= kMeterFloorDb)
        return 0.0f;
    // A level of -30 dB gives 12.1. Levels above full scale keep rising up to +12 dB, which gives
    // about 29.
    return std::min(db, 12.0f) * (kMeterFullScale / -kMeterFloorDb) + kMeterFullScale;
}

} // namespace

// m_values takes its size from m_info, so m_info has to be declared first in the class: members
// are initialised in declaration order.
DevirozoEffect::DevirozoEffect(std::string effectId,
                               std::vector<devirozo::ParameterInfo> parameters)
    : m_id(std::move(effectId)), m_info(std::move(parameters)),
      m_values(std::make_unique<std::atomic<float>[]>(m_info.size()))
{
    for (std::size_t i = 0; i < m_info.size(); ++i)
        m_values[i].store(std::clamp(m_info[i].defaultValue, 0.0f, 1.0f));
    m_level[0].store(0.0f);
    m_level[1].store(0.0f);
}

DevirozoEffect::~DevirozoEffect() = default;

float DevirozoEffect::getParameter(int index) const
{
    if (index < 0 || index >= getParameterCount())
        return 0.0f;
    return m_values[index].load(std::memory_order_relaxed);
}

void DevirozoEffect::setParameter(int index, float value)
{
    // NaN is refused here because clamp would let it through.
    if (index < 0 || index >= getParameterCount() || std::isnan(value))
        return;
    m_values[index].store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
}

std::string DevirozoEffect::getParameterName(int index) const
{
    if (index < 0 || index >= getParameterCount())
        return {};
    return m_info[index].name;
}

std::string DevirozoEffect::getParameterText(int index) const
{
    if (index < 0 || index >= getParameterCount())
        return {};
    return devirozo::parameterText(m_info[index], getParameter(index));
}

float DevirozoEffect::getParameterDefault(int index) const
{
    if (index < 0 || index >= getParameterCount())
        return 0.0f;
    return m_info[index].defaultValue;
}

// Converts to the parameter's own unit. Unlike the getters there is no range check, so the index
// must be valid.
float DevirozoEffect::plain(int index) const
{
    return devirozo::parameterToPlain(m_info[index], getParameter(index));
}

void DevirozoEffect::rms(float& first, float& second) const
{
    first = m_level[0].load(std::memory_order_relaxed);
    second = m_level[1].load(std::memory_order_relaxed);
}

void DevirozoEffect::run(float* left, float* right, int frames)
{
    if (frames <= 0 || !left || !right)
        return;
    // Bypass skips only the processing; the meter then shows the unprocessed signal. The frame
    // check above also protects measure() from dividing by zero.
    if (!isBypassed())
        process(left, right, frames);
    measure(left, right, frames);
}

void DevirozoEffect::reset()
{
    m_meanSquare[0] = m_meanSquare[1] = 0.0f;
    m_level[0].store(0.0f, std::memory_order_relaxed);
    m_level[1].store(0.0f, std::memory_order_relaxed);
}

// The Gui is created on first request, so an effect that is never shown has none.
devirozo::Gui& DevirozoEffect::gui()
{
    if (!m_gui)
        m_gui = std::make_unique<devirozo::Gui>();
    return *m_gui;
}

void DevirozoEffect::measure(const float* left, const float* right, int frames)
{
    const float* channels[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        float sum = 0.0f;
        for (int i = 0; i < frames; ++i)
            sum += channels[c][i] * channels[c][i];
        const float block = sum / static_cast<float>(frames);
        // Rise at once, fall smoothly; silence reads exactly 0 once it falls below the floor.
        float ms = std::max(block, m_meanSquare[c] * kMeterKeep);
        if (ms < 1e-12f)
            ms = 0.0f;
        m_meanSquare[c] = ms;
        m_level[c].store(meterUnits(ms), std::memory_order_relaxed);
    }
}
