/*
 * Processes a stereo block through a three-band equaliser per channel, then hands gain and pan to
 * a shared final stage. Parameter changes are picked up at the start of each block by
 * updateFilters(), which recalculates coefficients only when an equaliser setting has moved. Both
 * channels use the same settings but have their own filters, since each filter remembers past
 * samples of its signal.
 */
#include "effects/channelstripeffect.h"

#include <cmath>

namespace devirozo {

namespace {
// The order must match the Parameter enum, because plain(Volume) and similar calls use the enum
// value as an index into this list.
std::vector<ParameterInfo> stripParameters()
{
    return {
        {"Input", 0.5f, ParameterUnit::Decibel, -24.0f, 24.0f},
        {"Low", 0.5f, ParameterUnit::Decibel, -15.0f, 15.0f},
        {"Low Freq", 0.3f, ParameterUnit::Hertz, 40.0f, 800.0f},
        {"Mid", 0.5f, ParameterUnit::Decibel, -15.0f, 15.0f},
        {"Mid Freq", 0.5f, ParameterUnit::Hertz, 200.0f, 5000.0f},
        {"High", 0.5f, ParameterUnit::Decibel, -15.0f, 15.0f},
        {"High Freq", 0.5f, ParameterUnit::Hertz, 1500.0f, 16000.0f},
        {"Comp Threshold", 1.0f, ParameterUnit::Decibel, -40.0f, 0.0f},
        {"Comp Ratio", 0.0f, ParameterUnit::Ratio, 1.0f, 20.0f},
        {"Gate", 0.0f, ParameterUnit::Decibel, -90.0f, -20.0f},
        {"Phase", 0.0f, ParameterUnit::Switch},
        {"Pan", 0.5f, ParameterUnit::Pan},
        {"Volume", 0.5f, ParameterUnit::Gain},
    };
}
} // namespace

ChannelStripEffect::ChannelStripEffect(std::string effectId)
    : DevirozoEffect(std::move(effectId), stripParameters())
{
}

void ChannelStripEffect::reset()
{
    DevirozoEffect::reset();
    for (auto& channel : m_filters) {
        for (Biquad& b : channel)
            b.reset();
    }
    m_stage.jumpTo(plain(Volume), getParameter(Pan));
}

void ChannelStripEffect::updateFilters()
{
    const float settings[6] = {plain(LowGain),      plain(LowFrequency), plain(MidGain),
                               plain(MidFrequency), plain(HighGain),     plain(HighFrequency)};
    // Exact comparison is enough, as an untouched parameter yields the same float each time. The
    // stored settings start at -1, which no frequency range here contains, so the first block sets
    // up the filters.
    bool changed = false;
    for (int i = 0; i < 6; ++i)
        changed = changed || settings[i] != m_filterSettings[i];
    if (!changed)
        return;
    for (int i = 0; i < 6; ++i)
        m_filterSettings[i] = settings[i];
    for (auto& channel : m_filters) {
        channel[0].setLowShelf(settings[1], settings[0]);
        channel[1].setPeaking(settings[3], 0.8f, settings[2]);
        channel[2].setHighShelf(settings[5], settings[4]);
    }
}

void ChannelStripEffect::process(float* left, float* right, int frames)
{
    updateFilters();
    float* channels[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        for (Biquad& b : m_filters[c])
            b.process(channels[c], frames);
    }
    // Decibels become a linear factor: +6 dB is about 2. A negative factor flips the polarity, so
    // phase inversion needs no separate pass over the samples.
    float input = std::pow(10.0f, plain(InputGain) / 20.0f);
    if (plain(PhaseInvert) > 0.0f)
        input = -input;
    m_stage.process(left, right, frames, input * plain(Volume), getParameter(Pan));
}

} // namespace devirozo
