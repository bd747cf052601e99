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
#include "wyn/master.h"
#include "wyn/mastertrack_impl.h"
#include "wyn/musician.h"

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

} // namespace

Conductor::Conductor(const QString& name, QObject* parent)
    : AudioFeeder(name, parent), m_master(std::make_unique<Master>())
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
        if (!setTimeline(std::move(compiled)))
            setTimeline(Timeline{{kTicksPerQuarter * 4}, {}, {}, {}}); // silent, one bar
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
    m_renderer = std::make_unique<ConductorRenderer>(m_timeline, m_musicians);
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
    m_needsSetUp = true;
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
    fluid_synth_t* synth = SynthHost::instance().synth();
    std::unique_lock safe(m_safeSection, std::try_to_lock);
    if (!safe.owns_lock() || !synth || !m_renderer) {
        // Being changed from the GUI: hand out silence and keep the stream going.
        for (int c = 0; c < channelCount; ++c)
            std::memset(channels[c], 0, sizeof(float) * frames);
        return frames;
    }
    const auto started = std::chrono::steady_clock::now();
    ConductorRenderer& r = *m_renderer;
    if (m_needsSetUp) {
        m_needsSetUp = false;
        r.setUpSynth(synth, m_timeline);
        m_master->reset();
    }
    const std::int64_t seek = m_seekRequest.exchange(-1);
    if (seek >= 0)
        r.seek(synth, seek);
    const std::int64_t end = std::min(m_rangeEnd.load(), r.lengthFrames);
    if (r.frame >= end) {
        m_ended.store(true);
        m_playing.store(false);
        return 0;
    }

    const bool fading = m_fadeRequested.exchange(false);
    int done = 0;
    while (done < frames && r.frame < end) {
        const int n = static_cast<int>(
            std::min<std::int64_t>({frames - done, ConductorRenderer::kMaxBlock, end - r.frame}));
        r.render(synth, m_timeline, n);
        m_master->process(r.mixLeft.get(), r.mixRight.get(), n);
        if (channelCount == 1) {
            for (int i = 0; i < n; ++i)
                channels[0][done + i] = 0.5f * (r.mixLeft[i] + r.mixRight[i]);
        } else {
            std::memcpy(channels[0] + done, r.mixLeft.get(), sizeof(float) * n);
            std::memcpy(channels[1] + done, r.mixRight.get(), sizeof(float) * n);
        }
        done += n;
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
    m_position.store(r.frame, std::memory_order_relaxed);
    if (r.frame >= end)
        m_ended.store(true);

    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const float load = static_cast<float>(spent / (done / kRate));
    const float previous = m_cpuLoad.load(std::memory_order_relaxed);
    m_cpuLoad.store(previous * 0.8f + load * 0.2f, std::memory_order_relaxed);
    return done;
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
    const std::int64_t k = firstOccurrence(bar);
    if (k < 0)
        return false;
    const std::int64_t start = m_renderer->playedBarStart[k];
    const std::int64_t ticks = m_timeline.barTicks[bar];
    return seekToTick(start + std::clamp<std::int64_t>(offsetTicks(offset), 0, ticks - 1));
}

bool Conductor::asynchSeekTo(int bar, utils::rational offset)
{
    return seekTo(bar, offset);
}

bool Conductor::setBarRange(int firstBar, int lastBar, utils::rational from, utils::rational to)
{
    if (!m_renderer)
        return false;
    if (firstBar == -1 && lastBar == -1) {
        m_rangeStart.store(0);
        m_rangeEnd.store(m_renderer->lengthFrames);
        return seekToTick(0);
    }
    const std::int64_t kFirst = firstOccurrence(firstBar);
    if (kFirst < 0 || lastBar < 0 || lastBar >= static_cast<int>(m_timeline.barTicks.size()))
        return false;
    const std::vector<int>& order = m_renderer->playedBars;
    std::int64_t kLast = -1;
    for (std::size_t k = static_cast<std::size_t>(kFirst); k < order.size(); ++k) {
        if (order[k] == lastBar) {
            kLast = static_cast<std::int64_t>(k);
            break;
        }
    }
    if (kLast < 0)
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
    m_rangeStart.store(std::llround(m_renderer->tempo.frameAt(static_cast<double>(startTick))));
    m_rangeEnd.store(std::llround(m_renderer->tempo.frameAt(static_cast<double>(endTick))));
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
