#include "enginefixtures.h"

#include "effects/devirozoeffect.h"
#include "soundengine/conductorrenderer.h"
#include "wyn/conductor.h"
#include "wyn/effectschain.h"
#include "wyn/instrument.h"
#include "wyn/master.h"
#include "wyn/musician.h"
#include "wyn/soundengine.h"
#include "wyn/tempomanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace wyn;

namespace {

// The GUI side changes and reads everything it may while another thread renders. Run under
// ThreadSanitizer (a -fsanitize=thread build) this shows the contract holds.
TEST(ConductorThreads, GuiSettersWhileRendering)
{
    Conductor c("Document");
    enginetest::prepare(c, enginetest::twoTrackFixture());
    std::atomic<bool> done{false};
    std::atomic<int> notes{0};
    std::int64_t rendered = 0;

    std::thread audio([&] {
        std::vector<float> l(1024), r(1024);
        float* ch[2] = {l.data(), r.data()};
        int n = 0;
        while ((n = c(ch, 2, 1024)) > 0)
            rendered += n;
        done.store(true);
    });

    int round = 0;
    while (!done.load()) {
        ++round;
        Musician* m = c.getMusician(round % 2);
        m->setPlaybackState(round % 7 == 0 ? PlaybackState::Mute : PlaybackState::Default);
        DevirozoEffect* strip = m->getActiveEffectsChain()->getChannelStrip();
        strip->setParameter(11, float(round % 10) / 10.0f);
        strip->setParameter(12, 0.4f + float(round % 3) / 10.0f);
        c.getMaster()->getVolumeAndPan()->setParameter(0, 0.5f);
        c.getMaster()->getReverb()->setBypassed(round % 2 == 0);
        float a, b;
        strip->rms(a, b);
        int bar, tick;
        c.getCurrentPos(bar, tick);
        EXPECT_GE(bar, 0);
        EXPECT_LT(bar, 4);
        (void)c.cpuLoad();
        (void)c.isPlaying();
        if (round % 50 == 0) {
            const int id = m->installEventFilter(4, [&](Automation_impl*, AutomationCallBackState) {
                notes.fetch_add(1, std::memory_order_relaxed);
            });
            std::this_thread::yield();
            m->removeEventFilter(4, id);
        }
    }
    audio.join();
    // The score, then the release of what still sounds at its end.
    EXPECT_GE(rendered, c.scoreLengthInSamples());
    EXPECT_LE(rendered, c.scoreLengthInSamples() + ConductorRenderer::kMaxTailFrames);
    EXPECT_GT(round, 0);
}

// The playing settings change, and the synth is made anew twice, while the audio thread loops a
// range with the metronome, count-in and trainer on; the loop is switched off after a while so
// that the render ends.
TEST(ConductorThreads, PlayingSettingsWhileLooping)
{
    Conductor c("Document");
    c.setTimeline(enginetest::twoTrackFixture());
    c.build();
    c.flushSample();
    ASSERT_TRUE(c.setBarRange(1, 2, 0, 0));
    c.enableLoop(true);
    c.enableSpeedTrainer(true);
    c.setSpeedTrainer(1.5f, 4.0f, 0.5f, 1);
    c.setCountDownEnabled(true);
    c.setRepeatedCountDownEnabled(true);
    c.enableMetronome(true);
    c.play();
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> rendered{0};

    std::thread audio([&] {
        std::vector<float> l(1024), r(1024);
        float* ch[2] = {l.data(), r.data()};
        int n = 0;
        while ((n = c(ch, 2, 1024)) > 0)
            rendered.fetch_add(n);
        done.store(true);
    });

    int round = 0;
    while (!done.load()) {
        ++round;
        c.setTempoCoeff(1.0f + float(round % 4) * 0.5f);
        c.enableRelativeTempo(round % 3 != 0);
        c.setPitchTransposition(float(round % 5) - 2.0f);
        c.enableMetronome(round % 2 == 0);
        c.metronome()->setVolume(float(round % 10) / 10.0f);
        c.setCountDownEnabled(round % 7 != 0);
        if (round % 40 == 0)
            c.setSpeedTrainer(1.5f, 4.0f, 0.5f, 1 + round % 2);
        if (round == 50 || round == 120) // a new synth while the audio thread plays
            SoundEngine::getInstance().setMultiThreadingEnabled(
                !SoundEngine::getInstance().isMultiThreadingEnabled());
        (void)c.speedTrainerCurrentFactor();
        (void)c.getTempoCoeff();
        (void)c.pitchTransposition();
        const TempoManager* tempo = c.tempoManager();
        EXPECT_GT(tempo->tempo() * tempo->factor(), 0.0);
        (void)tempo->unit();
        if (round > 120 && rendered.load() > 10 * enginetest::kFramesPerBar)
            c.enableLoop(false);
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_GT(round, 120);
    EXPECT_FALSE(SoundEngine::getInstance().isMultiThreadingEnabled());
    EXPECT_FALSE(c.isLoopEnabled());
    EXPECT_GT(rendered.load(), 10 * enginetest::kFramesPerBar);
}

} // namespace
