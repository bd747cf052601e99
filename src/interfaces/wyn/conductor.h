#pragma once

#include "events/rational.h"
#include "wyn/audiofeeder.h"
#include "wyn/timeline.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;

namespace kv {
class MasterTrack;
class Score;
namespace evt {
struct TrackPlayback;
}
} // namespace kv

namespace wyn {

class Instrument;
class Master;
class MasterTrack_impl;
class Musician;
class TempoManager;
struct ConductorRenderer;

// The document's feeder: plays a compiled Timeline on the process-wide synth, one stem per
// track, through the musicians' effects chains and the master section.
//
// Life: setTimeline() and build() on the GUI thread, flushSample() on a worker (nothing else
// touches the conductor meanwhile), then ready() is non-zero. Playing: play(), then operator()
// on the audio thread. The GUI-side setters below may run while the audio thread renders: they
// only store atomics (positions and ranges are taken up at the start of the next block), and
// readings come from atomics, so they never tear. Rebuilding (setTimeline, build, flushSample,
// destroy) must not overlap operator(): stop the output first.
class Conductor : public AudioFeeder
{
    Q_OBJECT
public:
    explicit Conductor(const QString& name, QObject* parent = nullptr);
    ~Conductor() override;

    // Takes the timeline to play. On bad data returns false, leaves the conductor as it was and
    // puts the reason into error. GUI thread, not while rendering.
    bool setTimeline(Timeline timeline, QString* error = nullptr);
    const Timeline& timeline() const;

    // The score to play: build() compiles it into the timeline. The conductor follows the
    // score's track playback states (solo, mute) from then on. The score must outlive the
    // conductor or be disconnected (null) first. GUI thread.
    void connectToScore(kv::Score* score);
    // The score's master track; connects its score when none is connected yet.
    void setMasterTrack(kv::MasterTrack* masterTrack);
    kv::Score* score() const { return m_score; }
    // Score event: a track's solo/mute state changed. GUI thread.
    void onEvent(const kv::evt::TrackPlayback& event);

    // Compiles the connected score (when there is one), then creates the master track, the
    // musicians and their effects chains. A score that cannot be played leaves the conductor
    // silent and empty. GUI thread.
    void build();
    // Turns the timeline into scheduled synth events; afterwards ready() is 1. Worker thread.
    void flushSample();
    // Drops what build() and flushSample() made; ready() becomes 0.
    void destroy();
    // 0 until built and filled.
    int ready() const { return m_ready.load(std::memory_order_acquire); }

    // While held, operator() renders silence instead of touching the engine. GUI thread.
    void enterSafeSection();
    void leaveSafeSection();

    // AudioFeeder
    int operator()(float** channels, int channelCount, int frames) override;
    bool songEnded() const override;
    void play() override;
    void stop() override;
    void fadeout() override;
    bool isConductor() const override { return true; }
    std::int64_t currentPosInSample() const override;

    // Positions. Bars are score bar indices; offsets are in quarter notes within the bar.
    // Returns false (and changes nothing) for a bar outside the score. Synchronous: the position
    // reads back at once; the audio thread jumps at its next block. The four position calls are
    // virtual so that tests can watch what the transport asks.
    virtual bool seekTo(int bar, utils::rational offset);
    // The same, for following the cursor while stopped; may be called often.
    virtual bool asynchSeekTo(int bar, utils::rational offset);
    // Plays from offset `from` in firstBar to offset `to` in lastBar (to <= 0: the bar's end);
    // (-1, -1, 0, 0) plays the whole score. Moves the position to the range's start. When the
    // score's repeats play these bars more than once, the range is the pass from firstBar to
    // lastBar that leaves them least, and whatever that pass plays outside them (the bars a
    // repeat goes back to) is skipped: a range plays its own bars only, in their order. While a
    // range is set, seekTo() places a bar within it.
    virtual bool setBarRange(int firstBar, int lastBar, utils::rational from, utils::rational to);
    // Score bar and tick within it of the current position. Any thread.
    virtual void getCurrentPos(int& bar, int& tick) const;
    void getCurrentPosition(int& minutes, float& seconds) const;
    void getScoreLen(int& minutes, float& seconds) const;
    std::int64_t scoreLengthInSamples() const;

    // Playing settings. Each may be changed while the audio thread renders; it is taken up at
    // the next block (the speed-trainer lap and the count-in at the next lap or start). GUI
    // thread; the readings from any thread.

    // Plays the bar range set with setBarRange() again and again. Without a range the score
    // plays once to its end.
    void enableLoop(bool on);
    bool isLoopEnabled() const;
    // Each lap of the loop a little faster: `laps` laps at `from` times the score's tempo, then
    // `laps` at from + step, and so on until `to` is reached, which then holds. (from > to
    // slows down instead.) Factors are limited to 0.1 .. 4, the step to at least 0.01, laps to
    // at least 1. Changing the trainer, or play(), starts again at `from`.
    void enableSpeedTrainer(bool on);
    bool isSpeedTrainerEnabled() const;
    void setSpeedTrainer(float from, float to, float step, unsigned laps);
    // The trainer's factor for the lap being played; 1 when the trainer is off.
    float speedTrainerCurrentFactor() const;
    // Clicks on every beat while the music plays.
    void enableMetronome(bool on);
    bool isMetronomeEnabled() const;
    // The metronome's instrument (its volume also applies to the count-in).
    Instrument* metronome() const { return m_metronome.get(); }
    // One bar of clicks, in the metre and tempo of the bar where playback starts, before
    // play() starts the music; with the repeated count-in also before every lap of the loop.
    void setCountDownEnabled(bool on);
    bool countDown() const;
    void setRepeatedCountDownEnabled(bool on);
    bool isRepeatedCountDownEnabled() const;
    // The tempo coefficient multiplies the score's tempo while relative tempo is on (limited
    // to 0.1 .. 4). getTempoCoeff() and relativeTempo() give the coefficient in effect: 1 while
    // relative tempo is off.
    void enableRelativeTempo(bool on);
    bool isRelativeTempoEnabled() const;
    void setTempoCoeff(float coefficient);
    float getTempoCoeff() const;
    float relativeTempo() const { return getTempoCoeff(); }
    // The score's tempo at the playing position.
    const TempoManager* tempoManager() const { return m_tempoManager.get(); }
    // Semitones added to every note of the pitched tracks (drum kits keep their keys), rounded
    // to whole semitones and limited to -12 .. +12. Notes already sounding keep their pitch.
    void setPitchTransposition(float semitones);
    float pitchTransposition() const;

    bool isPlaying() const;
    // False while a count-in plays before the music (the position stands still then): the
    // views mark no playing position. Any thread.
    bool drawPlayingCursor() const { return !m_countingIn.load(std::memory_order_relaxed); }
    // Render time over real time of the last blocks, 0..1 (more when overloaded).
    float cpuLoad() const;

    int getNbMusicians() const;
    // Null for an index out of range.
    Musician* getMusician(int trackIndex) const;
    Master* getMaster() const { return m_master.get(); }
    MasterTrack_impl* masterTrack() const { return m_masterTrack.get(); }

signals:
    // The engine changed settings that belong to the document (its owner marks it modified).
    // Loading and rebuilding never emit it.
    void hasChanged(bool changed);

private:
    bool seekToTick(std::int64_t tick);
    std::int64_t firstOccurrence(int bar) const;
    // The place of a bar in the played order: within the range while one is set, else its first.
    std::int64_t occurrenceOf(int bar) const;
    // Audio thread: where the stretch of the range that plays at `position` ends, in frames;
    // `jump` gets the frame to go on from when `position` lies between two stretches (-1 when
    // it does not).
    double stretchEnd(double position, std::int64_t& jump) const;
    // The playing speed for a lap: the tempo coefficient times the trainer's factor.
    double speedFor(int lap) const;
    float trainerFactor(int lap) const;
    // Renders one block into channels; returns the frames written. Audio thread.
    int renderBlock(fluid_synth_t* synth, float** channels, int channelCount, int frames);

    Timeline m_timeline;
    kv::Score* m_score = nullptr;
    kv::MasterTrack* m_modelMasterTrack = nullptr;
    std::unique_ptr<Master> m_master;
    std::unique_ptr<MasterTrack_impl> m_masterTrack;
    std::vector<std::unique_ptr<Musician>> m_musicians;
    std::unique_ptr<ConductorRenderer> m_renderer;
    std::unique_ptr<Instrument> m_metronome;
    std::unique_ptr<TempoManager> m_tempoManager;
    std::mutex m_safeSection;

    std::atomic<int> m_ready{0};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_fadeRequested{false};
    std::atomic<bool> m_ended{false};
    std::atomic<std::int64_t> m_position{0};     // published frame
    std::atomic<std::int64_t> m_seekRequest{-1}; // frame to jump to, -1 none
    std::atomic<std::int64_t> m_rangeStart{0};
    std::atomic<std::int64_t> m_rangeEnd{0};
    std::atomic<float> m_cpuLoad{0.0f};
    // Set by play(), taken up by the audio thread: reset the synth and send the programs.
    std::atomic<bool> m_needsSetUp{false};
    std::atomic<bool> m_rangeSet{false}; // a bar range, not the whole score
    // The range's first and last places in the played order. GUI thread.
    std::int64_t m_rangeFirstPlayed = -1;
    std::int64_t m_rangeLastPlayed = -1;
    // The stretches of the range that play, as frame pairs (start, end) in playing order; a
    // range that would need more plays as one stretch.
    static constexpr int kMaxRangeStretches = 32;
    std::atomic<std::int64_t> m_stretches[2 * kMaxRangeStretches] = {};
    std::atomic<int> m_stretchCount{0};

    std::atomic<bool> m_loop{false};
    std::atomic<bool> m_trainer{false};
    std::atomic<float> m_trainerFrom{0.5f};
    std::atomic<float> m_trainerTo{1.0f};
    std::atomic<float> m_trainerStep{0.1f};
    std::atomic<int> m_trainerLaps{1};
    std::atomic<int> m_lap{0};                 // laps completed since the start
    std::atomic<bool> m_restartTrainer{false}; // the next block starts again at lap 0
    std::atomic<bool> m_metronomeOn{false};
    std::atomic<bool> m_countIn{false};
    std::atomic<bool> m_countingIn{false}; // a count-in is playing (published per block)
    std::atomic<bool> m_repeatedCountIn{false};
    std::atomic<bool> m_relativeTempo{false};
    std::atomic<float> m_tempoCoeff{1.0f};
    std::atomic<int> m_transposition{0};
};

} // namespace wyn
