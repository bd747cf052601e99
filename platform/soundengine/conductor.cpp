#include "wyn/conductor.h"

#include "effects/devirozoeffect.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreevents.h"
#include "kv/track.h"
#include "soundengine/conductorrenderer.h"
#include "soundengine/scorecompiler.h"
#include "soundengine/synthhost.h"
#include "wyn/effectschain.h"
#include "wyn/instrument.h"
#include "wyn/master.h"
#include "wyn/mastertrack_impl.h"
#include "wyn/musician.h"
#include "wyn/tempomanager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace wyn {

namespace {

constexpr double kRate = AudioFeeder::kSampleRate;

std::int64_t offsetTicks(utils::rational quarters)
{
    return static_cast<std::int64_t>(quarters.numerator()) * kTicksPerQuarter /
           quarters.denominator();
}

// The synth channels of musician m out of count: its output group is m % groups; musicians that
// share a group share its channels out between them.
std::vector<int> channelsFor(int m, int count, const TimelineTrack& track)
{
    constexpr int groups = SynthHost::kAudioGroups;
    const int sharers = (count + groups - 1) / groups;
    const int perMusician = SynthHost::kChannelsPerGroup / std::max(1, sharers);
    const int slotIndex = m / groups;
    if (perMusician < 1 || slotIndex * perMusician >= SynthHost::kChannelsPerGroup)
        return {};
    const int wanted = track.stringCount > 0 && !track.drums ? track.stringCount : 1;
    std::vector<int> channels;
    for (int k = 0; k < std::min(wanted, perMusician); ++k)
        channels.push_back(m % groups + groups * (slotIndex * perMusician + k));
    return channels;
}

constexpr float kMinSpeed = 0.1f;
constexpr float kMaxSpeed = 4.0f;
constexpr int kMaxTransposition = 12;

float clampedSpeed(float factor, float fallback)
{
    return std::isfinite(factor) ? std::clamp(factor, kMinSpeed, kMaxSpeed) : fallback;
}

} // namespace

Conductor::Conductor(const QString& name, QObject* parent)
    : AudioFeeder(name, parent), m_master(std::make_unique<Master>()),
      m_metronome(std::make_unique<Instrument>(QStringLiteral("Metronome"))),
      m_tempoManager(std::make_unique<TempoManager>(m_position))
{
}

Conductor::~Conductor()
{
    connectToScore(nullptr);
}

void Conductor::connectToScore(kv::Score* score)
{
    if (m_score == score)
        return;
    if (m_score)
        m_score->signalContainer().disconnect<kv::evt::TrackPlayback>(this);
    m_score = score;
    if (m_score)
        m_score->signalContainer().connect<kv::evt::TrackPlayback>(this);
}

void Conductor::setMasterTrack(kv::MasterTrack* masterTrack)
{
    m_modelMasterTrack = masterTrack;
    if (masterTrack && !m_score)
        connectToScore(masterTrack->score());
}

void Conductor::onEvent(const kv::evt::TrackPlayback& event)
{
    if (!m_score)
        return;
    // A solo or mute change may touch several tracks: take every state afresh.
    for (int i = 0; i < m_score->trackCount() && i < getNbMusicians(); ++i) {
        if (const kv::Track* track = m_score->track(i))
            m_musicians[i]->setPlaybackState(
                ScoreCompiler::playbackStateOf(track->playbackState()));
    }
    (void)event;
}

bool Conductor::setTimeline(Timeline timeline, QString* error)
{
    timeline.normalize();
    const std::string problem = timeline.validate();
    if (!problem.empty()) {
        if (error)
            *error = QStringLiteral("The score cannot be played: %1.")
                         .arg(QString::fromStdString(problem));
        return false;
    }
    destroy();
    m_timeline = std::move(timeline);
    return true;
}

const Timeline& Conductor::timeline() const
{
    return m_timeline;
}

void Conductor::build()
{
    if (m_score) {
        Timeline compiled = ScoreCompiler::compile(*m_score);
        if (!setTimeline(std::move(compiled))) {
            Timeline silent; // one bar
            silent.barTicks = {kTicksPerQuarter * 4};
            setTimeline(std::move(silent));
        }
    }
    destroy();
    QString error;
    SynthHost::instance().ensureLoaded(&error); // an unusable bank leaves the conductor silent
    m_masterTrack = std::make_unique<MasterTrack_impl>(m_timeline.barTicks);
    const int count = static_cast<int>(m_timeline.tracks.size());
    for (int m = 0; m < count; ++m) {
        const TimelineTrack& track = m_timeline.tracks[m];
        m_musicians.push_back(std::make_unique<Musician>(m, track, channelsFor(m, count, track)));
    }
    m_master->getVolumeAndPan()->setParameter(0, m_timeline.masterVolume);
    m_master->getVolumeAndPan()->setParameter(1, m_timeline.masterPan);
}

void Conductor::flushSample()
{
    if (!m_masterTrack)
        build();
    m_tempoManager->setTempoMap(nullptr);
    m_renderer = std::make_unique<ConductorRenderer>(m_timeline, m_musicians, *m_metronome);
    m_tempoManager->setTempoMap(&m_renderer->tempo);
    m_rangeSet.store(false);
    m_rangeFirstPlayed = m_rangeLastPlayed = -1;
    m_rangeStart.store(0);
    m_rangeEnd.store(m_renderer->lengthFrames);
    m_position.store(0);
    m_seekRequest.store(0);
    m_ended.store(false);
    m_ready.store(1, std::memory_order_release);
}

void Conductor::destroy()
{
    m_ready.store(0, std::memory_order_release);
    m_playing.store(false);
    m_tempoManager->setTempoMap(nullptr);
    m_renderer.reset();
    m_musicians.clear();
    m_masterTrack.reset();
    m_position.store(0);
    m_rangeStart.store(0);
    m_rangeEnd.store(0);
}

void Conductor::enterSafeSection()
{
    m_safeSection.lock();
}

void Conductor::leaveSafeSection()
{
    m_safeSection.unlock();
}

void Conductor::play()
{
    if (!ready())
        return;
    m_stopRequested.store(false);
    m_fadeRequested.store(false);
    m_ended.store(false);
    std::int64_t at = m_seekRequest.load();
    if (at < 0)
        at = m_position.load();
    if (at >= m_rangeEnd.load() || at < m_rangeStart.load())
        at = m_rangeStart.load();
    m_seekRequest.store(at);
    m_lap.store(0);
    m_restartTrainer.store(false);
    m_needsSetUp = true;
    // The count-in starts with the first block; until then no position is marked either.
    m_countingIn.store(m_countIn.load());
    m_playing.store(true);
}

void Conductor::stop()
{
    m_stopRequested.store(true);
    m_playing.store(false);
}

void Conductor::fadeout()
{
    m_fadeRequested.store(true);
}

bool Conductor::songEnded() const
{
    return m_ended.load();
}

bool Conductor::isPlaying() const
{
    return m_playing.load();
}

float Conductor::cpuLoad() const
{
    return m_cpuLoad.load(std::memory_order_relaxed);
}

std::int64_t Conductor::currentPosInSample() const
{
    return m_position.load(std::memory_order_relaxed);
}

int Conductor::operator()(float** channels, int channelCount, int frames)
{
    if (!channels || channelCount < 1 || frames <= 0)
        return 0;
    for (int c = 0; c < channelCount; ++c) {
        if (!channels[c])
            return 0;
    }
    if (!ready() || m_stopRequested.load() || m_ended.load())
        return 0;
    std::unique_lock safe(m_safeSection, std::try_to_lock);
    std::unique_lock rendering(SynthHost::instance().renderMutex(), std::defer_lock);
    if (safe.owns_lock())
        rendering.try_lock();
    fluid_synth_t* synth = SynthHost::instance().synth();
    if (!safe.owns_lock() || !rendering.owns_lock() || !synth || !m_renderer) {
        // Being changed from the GUI: hand out silence and keep the stream going.
        for (int c = 0; c < channelCount; ++c)
            std::memset(channels[c], 0, sizeof(float) * frames);
        return frames;
    }
    const auto started = std::chrono::steady_clock::now();
    const int done = renderBlock(synth, channels, channelCount, frames);
    if (done <= 0)
        return 0;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const float load = static_cast<float>(spent / (done / kRate));
    const float previous = m_cpuLoad.load(std::memory_order_relaxed);
    m_cpuLoad.store(previous * 0.8f + load * 0.2f, std::memory_order_relaxed);
    return done;
}

int Conductor::renderBlock(fluid_synth_t* synth, float** channels, int channelCount, int frames)
{
    ConductorRenderer& r = *m_renderer;
    const bool setUp = m_needsSetUp.exchange(false);
    if (setUp) {
        r.setUpSynth(synth, m_timeline);
        m_master->reset();
    } else if (r.synthGeneration != SynthHost::instance().generation()) {
        // A new synth: its channels need their programs again.
        r.setUpSynth(synth, m_timeline);
        r.seek(synth, m_timeline, r.frame(), true);
    }
    const std::int64_t seek = m_seekRequest.exchange(-1);
    if (seek >= 0)
        r.seek(synth, m_timeline, seek, true);
    if (m_restartTrainer.exchange(false))
        m_lap.store(0);
    int lap = m_lap.load();
    if (setUp && m_countIn.load())
        r.startCountIn(m_timeline, speedFor(lap));

    const bool fading = m_fadeRequested.exchange(false);
    ConductorRenderer::Settings settings;
    settings.transposition = m_transposition.load(std::memory_order_relaxed);
    settings.metronome = m_metronomeOn.load(std::memory_order_relaxed);
    settings.clickVolume = m_metronome->volume();
    int done = 0;
    bool ended = false;
    while (done < frames) {
        std::int64_t jump = -1;
        const double end =
            std::min(stretchEnd(r.position, jump),
                     static_cast<double>(std::min(m_rangeEnd.load(), r.lengthFrames)));
        if (!r.countingIn() && jump >= 0) {
            // Between two stretches of the range: on with the next one.
            r.seek(synth, m_timeline, jump, false);
            continue;
        }
        const int wanted = std::min(frames - done, ConductorRenderer::kMaxBlock);
        int n = 0;
        settings.speed = speedFor(lap);
        if (!r.countingIn() && (r.inTail() || r.position + 1e-6 >= end)) {
            if (!r.inTail() && m_loop.load() && m_rangeSet.load()) {
                // The end of a lap: round again from the range's start.
                m_lap.store(++lap);
                r.seek(synth, m_timeline, m_rangeStart.load(), false);
                if (m_repeatedCountIn.load())
                    r.startCountIn(m_timeline, speedFor(lap));
                continue;
            }
            // The end: what still sounds is released, and the play ends with its release,
            // which starts a block of its own.
            if (!r.inTail() && done > 0)
                break;
            n = r.renderTail(synth, m_timeline, wanted, settings);
            if (n > 0) {
                m_master->process(r.mixLeft.get(), r.mixRight.get(), n);
                r.fadeTail(r.mixLeft.get(), r.mixRight.get(), n);
            }
        } else {
            n = r.render(synth, m_timeline, wanted, settings, end);
            if (n > 0)
                m_master->process(r.mixLeft.get(), r.mixRight.get(), n);
        }
        if (n <= 0) {
            ended = true;
            break;
        }
        if (channelCount == 1) {
            for (int i = 0; i < n; ++i)
                channels[0][done + i] = 0.5f * (r.mixLeft[i] + r.mixRight[i]);
        } else {
            std::memcpy(channels[0] + done, r.mixLeft.get(), sizeof(float) * n);
            std::memcpy(channels[1] + done, r.mixRight.get(), sizeof(float) * n);
        }
        done += n;
    }
    m_position.store(r.frame(), std::memory_order_relaxed);
    m_countingIn.store(r.countingIn(), std::memory_order_relaxed);
    if (ended) {
        m_ended.store(true);
        if (done == 0) {
            m_playing.store(false);
            return 0;
        }
    }
    for (int c = 0; c < channelCount; ++c) {
        if (c >= 2)
            std::memset(channels[c], 0, sizeof(float) * frames);
        else if (done < frames)
            std::memset(channels[c] + done, 0, sizeof(float) * (frames - done));
    }
    if (fading) {
        for (int c = 0; c < std::min(channelCount, 2); ++c) {
            for (int i = 0; i < done; ++i)
                channels[c][i] *= 1.0f - static_cast<float>(i + 1) / static_cast<float>(done);
        }
        m_stopRequested.store(true);
        m_playing.store(false);
    }
    return done;
}

double Conductor::stretchEnd(double position, std::int64_t& jump) const
{
    jump = -1;
    const int count = m_rangeSet.load() ? m_stretchCount.load() : 0;
    for (int i = 0; i + 1 < count; ++i) {
        const std::int64_t end = m_stretches[2 * i + 1].load();
        if (position + 1e-6 < static_cast<double>(end))
            return static_cast<double>(end);
        const std::int64_t next = m_stretches[2 * i + 2].load();
        if (position + 1e-6 < static_cast<double>(next)) {
            jump = next;
            return static_cast<double>(next);
        }
    }
    return static_cast<double>(m_rangeEnd.load());
}

float Conductor::trainerFactor(int lap) const
{
    if (!m_trainer.load(std::memory_order_relaxed))
        return 1.0f;
    const float from = m_trainerFrom.load(std::memory_order_relaxed);
    const float to = m_trainerTo.load(std::memory_order_relaxed);
    const float step = m_trainerStep.load(std::memory_order_relaxed);
    const int laps = m_trainerLaps.load(std::memory_order_relaxed);
    const float raised = step * static_cast<float>(lap / laps);
    return from <= to ? std::min(from + raised, to) : std::max(from - raised, to);
}

double Conductor::speedFor(int lap) const
{
    return static_cast<double>(getTempoCoeff()) * trainerFactor(lap);
}

void Conductor::enableLoop(bool on)
{
    m_loop.store(on);
}

bool Conductor::isLoopEnabled() const
{
    return m_loop.load();
}

void Conductor::enableSpeedTrainer(bool on)
{
    if (m_trainer.exchange(on) != on)
        m_restartTrainer.store(true);
}

bool Conductor::isSpeedTrainerEnabled() const
{
    return m_trainer.load();
}

void Conductor::setSpeedTrainer(float from, float to, float step, unsigned laps)
{
    m_trainerFrom.store(clampedSpeed(from, 0.5f));
    m_trainerTo.store(clampedSpeed(to, 1.0f));
    m_trainerStep.store(std::isfinite(step) ? std::clamp(step, 0.01f, kMaxSpeed) : 0.1f);
    m_trainerLaps.store(static_cast<int>(std::clamp(laps, 1u, 1000u)));
    m_restartTrainer.store(true);
}

float Conductor::speedTrainerCurrentFactor() const
{
    return trainerFactor(m_restartTrainer.load() ? 0 : m_lap.load());
}

void Conductor::enableMetronome(bool on)
{
    m_metronomeOn.store(on);
}

bool Conductor::isMetronomeEnabled() const
{
    return m_metronomeOn.load();
}

void Conductor::setCountDownEnabled(bool on)
{
    m_countIn.store(on);
}

bool Conductor::countDown() const
{
    return m_countIn.load();
}

void Conductor::setRepeatedCountDownEnabled(bool on)
{
    m_repeatedCountIn.store(on);
}

bool Conductor::isRepeatedCountDownEnabled() const
{
    return m_repeatedCountIn.load();
}

void Conductor::enableRelativeTempo(bool on)
{
    m_relativeTempo.store(on);
}

bool Conductor::isRelativeTempoEnabled() const
{
    return m_relativeTempo.load();
}

void Conductor::setTempoCoeff(float coefficient)
{
    m_tempoCoeff.store(clampedSpeed(coefficient, m_tempoCoeff.load()));
}

float Conductor::getTempoCoeff() const
{
    return m_relativeTempo.load(std::memory_order_relaxed)
               ? m_tempoCoeff.load(std::memory_order_relaxed)
               : 1.0f;
}

void Conductor::setPitchTransposition(float semitones)
{
    if (!std::isfinite(semitones))
        return;
    m_transposition.store(static_cast<int>(
        std::clamp<long>(std::lround(semitones), -kMaxTransposition, kMaxTransposition)));
}

float Conductor::pitchTransposition() const
{
    return static_cast<float>(m_transposition.load());
}

std::int64_t Conductor::firstOccurrence(int bar) const
{
    if (!m_renderer)
        return -1;
    const std::vector<int>& order = m_renderer->playedBars;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k] == bar)
            return static_cast<std::int64_t>(k);
    }
    return -1;
}

std::int64_t Conductor::occurrenceOf(int bar) const
{
    if (m_renderer && m_rangeSet.load() && m_rangeFirstPlayed >= 0) {
        const std::vector<int>& order = m_renderer->playedBars;
        const std::int64_t last =
            std::min<std::int64_t>(m_rangeLastPlayed, static_cast<std::int64_t>(order.size()) - 1);
        for (std::int64_t k = m_rangeFirstPlayed; k <= last; ++k) {
            if (order[static_cast<std::size_t>(k)] == bar)
                return k;
        }
    }
    return firstOccurrence(bar);
}

bool Conductor::seekToTick(std::int64_t tick)
{
    if (!m_renderer)
        return false;
    const std::int64_t frame = std::llround(m_renderer->tempo.frameAt(static_cast<double>(tick)));
    m_seekRequest.store(frame);
    m_position.store(frame);
    m_ended.store(false);
    return true;
}

bool Conductor::seekTo(int bar, utils::rational offset)
{
    const std::int64_t k = occurrenceOf(bar);
    if (k < 0)
        return false;
    const std::int64_t start = m_renderer->playedBarStart[k];
    const std::int64_t ticks = m_timeline.barTicks[bar];
    return seekToTick(start + std::clamp<std::int64_t>(offsetTicks(offset), 0, ticks - 1));
}

bool Conductor::asynchSeekTo(int bar, utils::rational offset)
{
    return Conductor::seekTo(bar, offset);
}

bool Conductor::setBarRange(int firstBar, int lastBar, utils::rational from, utils::rational to)
{
    if (!m_renderer)
        return false;
    if (firstBar == -1 && lastBar == -1) {
        m_rangeSet.store(false);
        m_rangeFirstPlayed = m_rangeLastPlayed = -1;
        m_rangeStart.store(0);
        m_rangeEnd.store(m_renderer->lengthFrames);
        return seekToTick(0);
    }
    if (firstBar < 0 || firstBar > lastBar ||
        lastBar >= static_cast<int>(m_timeline.barTicks.size()))
        return false;
    // Each pass from a place of firstBar to the next place of lastBar; the one with the fewest
    // bars outside the range wins, the earliest of equals.
    const std::vector<int>& order = m_renderer->playedBars;
    std::int64_t kFirst = -1, kLast = -1, fewestOutside = 0;
    for (std::size_t a = 0; a < order.size(); ++a) {
        if (order[a] != firstBar)
            continue;
        std::int64_t outside = 0;
        for (std::size_t b = a; b < order.size(); ++b) {
            if (order[b] < firstBar || order[b] > lastBar)
                ++outside;
            if (order[b] != lastBar)
                continue;
            if (kFirst < 0 || outside < fewestOutside) {
                kFirst = static_cast<std::int64_t>(a);
                kLast = static_cast<std::int64_t>(b);
                fewestOutside = outside;
            }
            break;
        }
    }
    if (kFirst < 0)
        return false;
    const auto& starts = m_renderer->playedBarStart;
    const std::int64_t startTick =
        starts[kFirst] +
        std::clamp<std::int64_t>(offsetTicks(from), 0, m_timeline.barTicks[firstBar] - 1);
    const std::int64_t lastTicks = m_timeline.barTicks[lastBar];
    const std::int64_t toTicks = to > 0 ? std::min(offsetTicks(to), lastTicks) : lastTicks;
    const std::int64_t endTick = starts[kLast] + toTicks;
    if (endTick <= startTick)
        return false;
    const auto frameOf = [&](std::int64_t tick) {
        return std::llround(m_renderer->tempo.frameAt(static_cast<double>(tick)));
    };
    // The stretches: runs of the pass's bars that lie within the range.
    std::vector<std::int64_t> stretches;
    for (std::int64_t k = kFirst; k <= kLast; ++k) {
        const int bar = order[static_cast<std::size_t>(k)];
        if (bar < firstBar || bar > lastBar)
            continue;
        const std::int64_t from = k == kFirst ? startTick : starts[k];
        const std::int64_t to = k == kLast ? endTick : starts[k + 1];
        if (!stretches.empty() && stretches.back() == frameOf(from))
            stretches.back() = frameOf(to);
        else
            stretches.insert(stretches.end(), {frameOf(from), frameOf(to)});
    }
    if (stretches.size() > 2 * kMaxRangeStretches)
        stretches = {frameOf(startTick), frameOf(endTick)};
    m_stretchCount.store(0);
    for (std::size_t i = 0; i < stretches.size(); ++i)
        m_stretches[i].store(stretches[i]);
    m_stretchCount.store(static_cast<int>(stretches.size() / 2));
    m_rangeSet.store(true);
    m_rangeFirstPlayed = kFirst;
    m_rangeLastPlayed = kLast;
    m_rangeStart.store(frameOf(startTick));
    m_rangeEnd.store(frameOf(endTick));
    return seekToTick(startTick);
}

void Conductor::getCurrentPos(int& bar, int& tick) const
{
    bar = 0;
    tick = 0;
    if (!m_renderer || m_renderer->playedBarStart.size() < 2)
        return;
    const auto& starts = m_renderer->playedBarStart;
    const double at = m_renderer->tempo.tickAt(static_cast<double>(m_position.load()));
    const std::int64_t t = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(at + 1e-6)), 0, starts.back() - 1);
    const auto it = std::upper_bound(starts.begin(), starts.end() - 1, t);
    const std::size_t k = static_cast<std::size_t>(it - starts.begin()) - 1;
    bar = m_renderer->playedBars[k];
    tick = static_cast<int>(t - starts[k]);
}

void Conductor::getCurrentPosition(int& minutes, float& seconds) const
{
    const double total = static_cast<double>(m_position.load()) / kRate;
    minutes = static_cast<int>(total / 60.0);
    seconds = static_cast<float>(total - minutes * 60.0);
}

void Conductor::getScoreLen(int& minutes, float& seconds) const
{
    const double total = static_cast<double>(scoreLengthInSamples()) / kRate;
    minutes = static_cast<int>(total / 60.0);
    seconds = static_cast<float>(total - minutes * 60.0);
}

std::int64_t Conductor::scoreLengthInSamples() const
{
    return m_renderer ? m_renderer->lengthFrames : 0;
}

int Conductor::getNbMusicians() const
{
    return static_cast<int>(m_musicians.size());
}

Musician* Conductor::getMusician(int trackIndex) const
{
    if (trackIndex < 0 || trackIndex >= getNbMusicians())
        return nullptr;
    return m_musicians[trackIndex].get();
}

} // namespace wyn
