/*
 * Runs the built-in audio effects on generated signals and measures what comes out. Effects come
 * from the factory, take parameters from 0 to 1, and process a left and a right buffer in place,
 * so untouched input has to be copied or generated again for comparison. The helpers produce sines
 * at 44100 frames a second and measure RMS or the strength of one frequency, usually late in the
 * buffer, after the effect has settled. Some tests cover the whole catalogue, while others pin
 * down parameter texts, gains, meters and the typical behaviour of five kinds of effect.
 */
#include "effects/devirozoeffect.h"
#include "effects/effectfactory.h"
#include "effects/effectmodels.h"
#include "effects/gui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using devirozo::EffectFactory;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The phase starts at zero and nothing is random, so a second call with the same arguments gives
// identical samples and can serve as the unprocessed reference.
std::vector<float> sine(float hz, float amplitude, int frames)
{
    std::vector<float> s(frames);
    for (int i = 0; i < frames; ++i)
        s[i] = amplitude * float(std::sin(2.0 * kPi * hz * i / 44100.0));
    return s;
}

// Frames before from are skipped to leave out the settling time. It must be smaller than the size,
// as the sum is divided by the number of frames left.
double rmsOf(const std::vector<float>& s, std::size_t from = 0)
{
    double e = 0;
    for (std::size_t i = from; i < s.size(); ++i)
        e += double(s[i]) * s[i];
    return std::sqrt(e / double(s.size() - from));
}

// Energy at one frequency (single-bin DFT) of the second half of the signal.
double magnitudeAt(const std::vector<float>& s, float hz)
{
    // Correlating with both cosine and sine makes the result independent of phase, which an effect
    // may shift.
    double re = 0, im = 0;
    for (std::size_t i = s.size() / 2; i < s.size(); ++i) {
        re += s[i] * std::cos(2.0 * kPi * hz * i / 44100.0);
        im += s[i] * std::sin(2.0 * kPi * hz * i / 44100.0);
    }
    // A sine of amplitude A gives about A/2 at its own frequency, so the ratio of two results is
    // the ratio of the amplitudes.
    return std::hypot(re, im) / double(s.size() / 2);
}

std::unique_ptr<DevirozoEffect> make(const char* id)
{
    auto e = EffectFactory::createBuiltIn(id);
    // ASSERT_NE returns without a value and cannot be used in a function that returns a pointer,
    // so a null result is reported here and still handed back.
    EXPECT_NE(e, nullptr) << id;
    return e;
}

TEST(EffectFactory, CatalogueHoldsEveryModelOnce)
{
    const auto& all = EffectFactory::catalogue();
    ASSERT_EQ(all.size(), 71u);
    std::set<std::string> ids;
    for (const FactoryInterface* f : all)
        ids.insert(f->effectId());
    // The set drops duplicates, so the same size as the list means that every id is different.
    EXPECT_EQ(ids.size(), 71u);
    for (const char* id : {"E01_OverdriveBlues", "E40_Volume", "A15_LightBassLight",
                           "M16_ChannelStrip", "I00_Volume", "I01_VolumeAndPan"})
        EXPECT_EQ(ids.count(id), 1u) << id;
    for (const char* id : {"A13", "M10", "E41"}) {
        // rfind with position 0 can match only at the start, so a result of 0 would mean that the
        // id begins with this prefix.
        for (const std::string& known : ids)
            EXPECT_NE(known.rfind(id, 0), 0u) << known;
    }

    // The catalogue can be listed before anything is registered. This check needs a process in
    // which nothing has registered the id yet, so it must come before the initialize calls.
    EXPECT_FALSE(EffectFactory::instance().isRegistered("E01_OverdriveBlues"));
    E01_OverdriveBlues::_interface.initialize();
    E01_OverdriveBlues::_interface.initialize();
    EXPECT_TRUE(EffectFactory::instance().isRegistered("E01_OverdriveBlues"));
    EffectFactory::initializeAll();
    // The first model has been initialised three times by now and is still counted once.
    EXPECT_EQ(EffectFactory::instance().registeredIds().size(), 71u);
    EXPECT_EQ(EffectFactory::instance().create("E99_Nothing"), nullptr);
}

TEST(EffectFactory, EveryModelProcessesCleanly)
{
    const std::vector<float> input = sine(220.0f, 0.5f, 4096);
    for (const FactoryInterface* f : EffectFactory::catalogue()) {
        auto effect = f->create();
        ASSERT_NE(effect, nullptr) << f->effectId();
        EXPECT_EQ(effect->getEffectId(), f->effectId());
        EXPECT_GT(effect->getParameterCount(), 0) << f->effectId();
        for (int p = 0; p < effect->getParameterCount(); ++p) {
            EXPECT_FALSE(effect->getParameterName(p).empty()) << f->effectId();
            EXPECT_FALSE(effect->getParameterText(p).empty()) << f->effectId();
        }
        // run overwrites its buffers, so every effect gets fresh copies of the input.
        std::vector<float> l = input, r = input;
        effect->run(l.data(), r.data(), int(l.size()));
        for (float v : l)
            ASSERT_TRUE(std::isfinite(v)) << f->effectId();
        float a = 0, b = 0;
        effect->rms(a, b);
        // The left meter must show a level after the run, so an effect that turns the sine into
        // silence fails here even though its samples are finite.
        EXPECT_GT(a, 0.0f) << f->effectId();
    }
}

TEST(DevirozoEffect, ParametersAreClampedAndChecked)
{
    auto strip = make("M16_ChannelStrip");
    EXPECT_EQ(strip->getParameterName(11), "Pan");
    EXPECT_EQ(strip->getParameterName(12), "Volume");
    strip->setParameter(12, 1.5f);
    EXPECT_EQ(strip->getParameter(12), 1.0f);
    strip->setParameter(12, -1.0f);
    EXPECT_EQ(strip->getParameter(12), 0.0f);
    // NaN compares false with everything, so a simple range check can let it through. If it were
    // stored, the comparison with 0 would fail.
    strip->setParameter(12, std::nanf(""));
    EXPECT_EQ(strip->getParameter(12), 0.0f);
    strip->setParameter(99, 0.3f);
    EXPECT_EQ(strip->getParameter(99), 0.0f);
    EXPECT_EQ(strip->getParameterName(-1), "");
    // The valid indices end at 12, so 13 is the first one past the end.
    EXPECT_EQ(strip->getParameterText(13), "");
}

TEST(DevirozoEffect, ValueTexts)
{
    struct Case
    {
        const char* id;
        int parameter;
        float value;
        const char* text;
    };
    // The volume rows fit a gain of (2v)^2: 0.25 gives 0.25, or -12.0 dB, and 1.0 gives 4, or 12.0
    // dB. Pan is the distance from the centre times 200: (0.7 - 0.5) * 200 = R40.
    const Case cases[] = {
        {"I01_VolumeAndPan", 0, 0.5f, "0.0 dB"},    {"I01_VolumeAndPan", 0, 0.0f, "-inf dB"},
        {"I01_VolumeAndPan", 0, 1.0f, "12.0 dB"},   {"I01_VolumeAndPan", 0, 0.25f, "-12.0 dB"},
        {"I01_VolumeAndPan", 1, 0.0f, "L100"},      {"I01_VolumeAndPan", 1, 0.5f, "C"},
        {"I01_VolumeAndPan", 1, 0.7f, "R40"},       {"M16_ChannelStrip", 2, 0.0f, "40 Hz"},
        {"M16_ChannelStrip", 6, 1.0f, "16.00 kHz"}, {"M16_ChannelStrip", 10, 1.0f, "On"},
        {"E26_CompressorOrange", 1, 0.0f, "1.0:1"}, {"M12_DelayDigitalDelay", 0, 0.0f, "10 ms"},
    };
    for (const Case& c : cases) {
        auto e = make(c.id);
        e->setParameter(c.parameter, c.value);
        EXPECT_EQ(e->getParameterText(c.parameter), c.text) << c.id << " " << c.parameter;
    }
}

TEST(DevirozoEffect, VolumeAndPanShapeTheStereoImage)
{
    struct Case
    {
        const char* id;
        // Parameter indices, not values: the channel strip has pan at 11 and volume at 12, the
        // reverse of the order in I01_VolumeAndPan.
        int volume, pan;
        float volumeValue, panValue;
        double leftGain, rightGain; // for a centred input of 1 in both channels
    };
    // For this input the two gains add up to twice the volume gain. At pan 0 the 0.5 input comes
    // out as 1.0 on the left and 0 on the right.
    const Case cases[] = {
        {"I01_VolumeAndPan", 0, 1, 0.5f, 0.5f, 1.0, 1.0},
        {"I01_VolumeAndPan", 0, 1, 0.25f, 0.5f, 0.25, 0.25},
        {"I01_VolumeAndPan", 0, 1, 0.5f, 0.0f, 2.0, 0.0},
        {"I01_VolumeAndPan", 0, 1, 0.5f, 1.0f, 0.0, 2.0},
        {"M16_ChannelStrip", 12, 11, 0.0f, 0.5f, 0.0, 0.0},
        {"M16_ChannelStrip", 12, 11, 0.5f, 0.0f, 2.0, 0.0},
        {"M16_ChannelStrip", 12, 11, 0.5f, 0.5f, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        auto e = make(c.id);
        e->setParameter(c.volume, c.volumeValue);
        e->setParameter(c.pan, c.panValue);
        e->reset(); // start at these settings, without a ramp
        std::vector<float> l(256, 0.5f), r(256, 0.5f);
        e->run(l.data(), r.data(), 256);
        EXPECT_NEAR(l[200], 0.5 * c.leftGain, 1e-6) << c.id << " pan " << c.panValue;
        EXPECT_NEAR(r[200], 0.5 * c.rightGain, 1e-6) << c.id << " pan " << c.panValue;
    }
}

TEST(DevirozoEffect, LevelsFollowTheSignal)
{
    auto e = make("I00_Volume");
    // Starting from -1 shows that rms writes a level of 0 even before the first run.
    float a = -1, b = -1;
    e->rms(a, b);
    EXPECT_EQ(a, 0.0f);
    std::vector<float> silent(1024, 0.0f), silentR = silent;
    e->run(silent.data(), silentR.data(), 1024);
    e->rms(a, b);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);

    float previous = 0.0f;
    for (float amplitude : {0.01f, 0.1f, 1.0f}) {
        // A new effect for each amplitude keeps the level of the previous run out of the reading.
        // With a silent right channel, b also shows that the two sides are metered apart.
        auto meter = make("I00_Volume");
        std::vector<float> l = sine(440.0f, amplitude, 2048), r(2048, 0.0f);
        meter->run(l.data(), r.data(), 2048);
        meter->rms(a, b);
        EXPECT_GT(a, previous);
        EXPECT_EQ(b, 0.0f);
        previous = a;
    }
    // The scale spans 60 dB and reaches 24.2 at 0 dBFS, so -3.01 dB reads about 22.99. The
    // tolerance of 0.1 is roughly a quarter of a decibel.
    EXPECT_NEAR(previous, 24.2f - 3.01f * 24.2f / 60.0f, 0.1f); // a full-scale sine is -3 dBFS RMS
}

TEST(DevirozoEffect, RealEffectsChangeTheSoundAsExpected)
{
    { // a drive adds odd harmonics to a sine
        auto drive = make("E10_DistortionMetal");
        drive->setParameter(0, 1.0f);
        std::vector<float> l = sine(200.0f, 0.5f, 8192), r = l;
        drive->run(l.data(), r.data(), 8192);
        // 600 Hz is the third harmonic of 200 Hz, where the clean input has next to nothing.
        EXPECT_GT(magnitudeAt(l, 600.0f), 0.05 * magnitudeAt(l, 200.0f));
    }
    { // a compressor turns a loud signal down more than a quiet one
        auto comp = make("E26_CompressorOrange");
        comp->setParameter(0, 0.6f); // -20 dB
        comp->setParameter(1, 1.0f); // 20:1
        auto gainFor = [&](float amplitude) {
            // The same compressor serves both levels, so the gain reduction left from one call
            // must be cleared before the next. The settings stay.
            comp->reset();
            std::vector<float> l = sine(300.0f, amplitude, 22050), r = l;
            comp->run(l.data(), r.data(), 22050);
            return rmsOf(l, 11025) / rmsOf(sine(300.0f, amplitude, 22050), 11025);
        };
        // Amplitude 0.01 is -40 dBFS, well under the threshold, so the level must pass unchanged.
        EXPECT_NEAR(gainFor(0.01f), 1.0, 0.01);
        // A peak of 0.9 is about 19 dB over the threshold. An ideal 20:1 curve lets 1 dB of that
        // through, a gain near 0.12, so 0.3 leaves room for how the level is detected.
        EXPECT_LT(gainFor(0.9f), 0.3);
    }
    { // an equaliser band lifts its own frequency and leaves a far one
        auto eq = make("M08_GraphicEQ10Band");
        eq->setParameter(5, 1.0f); // +12 dB at 1 kHz
        std::vector<float> l = sine(1000.0f, 0.1f, 8192), r = l;
        eq->run(l.data(), r.data(), 8192);
        // 12 dB is a factor of 10^(12/20) = 3.98.
        EXPECT_NEAR(rmsOf(l, 4096) / rmsOf(sine(1000.0f, 0.1f, 8192), 4096), 3.98, 0.3);
        // Clears what the filters remember of the first sine while the boosted band stays set, so
        // the low tone is measured with the same curve.
        eq->reset();
        std::vector<float> low = sine(40.0f, 0.1f, 8192), lowR = low;
        eq->run(low.data(), lowR.data(), 8192);
        EXPECT_NEAR(rmsOf(low, 4096) / rmsOf(sine(40.0f, 0.1f, 8192), 4096), 1.0, 0.1);
    }
    { // a reverb rings on after an impulse
        auto reverb = make("M01_StudioReverbHallConcertHall");
        std::vector<float> l(44100, 0.0f), r(44100, 0.0f);
        l[0] = r[0] = 1.0f;
        reverb->run(l.data(), r.data(), 44100);
        // The input is zero after frame 0, so whatever is left in the second half second is the
        // tail.
        EXPECT_GT(rmsOf(l, 22050), 1e-4);
    }
    { // a limiter holds peaks at its ceiling and leaves quiet audio untouched
        auto limiter = make("M15_LimiterCompressorExpander");
        std::vector<float> quiet = sine(100.0f, 0.5f, 4096), quietR = quiet;
        limiter->run(quiet.data(), quietR.data(), 4096);
        // The comparison is exact: below the ceiling the limiter may not alter a single sample,
        // not even by rounding.
        EXPECT_TRUE(quiet == sine(100.0f, 0.5f, 4096));
        std::vector<float> loud = sine(100.0f, 3.0f, 4096), loudR = loud;
        limiter->run(loud.data(), loudR.data(), 4096);
        // Every frame is checked, including the first rise of the wave, so a limiter that reacts
        // late and lets a peak slip through would fail.
        for (float v : loud)
            ASSERT_LE(std::fabs(v), 1.0f + 1e-6f);
    }
}

} // namespace
