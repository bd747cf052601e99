#include "soundengine/conductorrenderer.h"

#include "soundengine/performer.h"
#include "soundengine/synthhost.h"
#include "wyn/audiofeeder.h"
#include "wyn/effectschain.h"
#include "wyn/instrument.h"
#include "wyn/musician.h"
#include "wyn/timeline.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wyn {

namespace {

constexpr int kDrumBank = 128;
constexpr double kEpsilon = 1e-6;

// Output frames from score frame `from` until score frame `to` at `speed`; at least 1 when
// `to` lies ahead.
int framesUntil(double from, double to, double speed, int limit)
{
    const double ahead = (to - from) / speed;
    if (ahead >= limit)
        return limit;
    return std::max(1, static_cast<int>(std::ceil(ahead - kEpsilon)));
}

} // namespace

ConductorRenderer::ConductorRenderer(const Timeline& timeline,
                                     const std::vector<std::unique_ptr<Musician>>& players,
                                     const Instrument& click)
    : tempo(timeline.tempos), musicians(players), metronome(click)
{
    std::int64_t tick = 0;
    playedBars = timeline.effectiveOrder();
    for (int bar : playedBars) {
        playedBarStart.push_back(tick);
        const int beat = timeline.beatTicksOf(bar);
        for (int t = 0; t < timeline.barTicks[bar]; t += beat)
            clicks.push_back({std::llround(tempo.frameAt(static_cast<double>(tick + t))), t == 0});
        tick += timeline.barTicks[bar];
    }
    playedBarStart.push_back(tick);
    lengthFrames = std::llround(tempo.frameAt(static_cast<double>(tick)));

    for (std::size_t m = 0; m < musicians.size(); ++m) {
        const Musician& musician = *musicians[m];
        const std::size_t notes = timeline.tracks[m].notes.size();
        m_reportedKey.emplace_back(notes, std::int16_t(-1));
        m_sounding.emplace_back();
        m_sounding.back().reserve(notes);
        m_holding.emplace_back(notes, std::uint8_t(0));
        if (musician.channels().empty())
            continue;
        std::vector<PerformanceEvent> part = Performer::perform(
            timeline.tracks[m], static_cast<int>(musician.channels().size()), tick);
        // A note's end never comes before its start, even where both round to one frame (a
        // string struck again at once): at equal frames ends are applied first.
        std::vector<std::int64_t> lastOn(notes, -1), lastStart(notes, -1);
        for (PerformanceEvent& e : part) {
            e.musician = static_cast<std::uint16_t>(m);
            e.frame = std::llround(tempo.frameAt(e.tick));
            if (e.note < 0 || static_cast<std::size_t>(e.note) >= notes)
                continue;
            if (e.kind == PerformanceKind::NoteOn)
                lastOn[e.note] = e.frame;
            else if (e.kind == PerformanceKind::NoteStart)
                lastStart[e.note] = e.frame;
            else if (e.kind == PerformanceKind::NoteOff && lastOn[e.note] >= 0)
                e.frame = std::max(e.frame, lastOn[e.note] + 1);
            else if (e.kind == PerformanceKind::NoteEnd && lastStart[e.note] >= 0)
                e.frame = std::max(e.frame, lastStart[e.note] + 1);
        }
        events.insert(events.end(), part.begin(), part.end());
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const PerformanceEvent& a, const PerformanceEvent& b) {
                         if (a.frame != b.frame)
                             return a.frame < b.frame;
                         return a.kind < b.kind;
                     });

    const int groups = std::min<int>(static_cast<int>(musicians.size()), SynthHost::kAudioGroups);
    stems.resize(static_cast<std::size_t>(std::max(1, groups)));
    for (Stem& s : stems) {
        s.left = std::make_unique<float[]>(kMaxBlock);
        s.right = std::make_unique<float[]>(kMaxBlock);
    }
    stemOwner.assign(stems.size(), -1);
    for (std::size_t m = 0; m < musicians.size() && m < stems.size(); ++m)
        stemOwner[m] = static_cast<int>(m);
    mixLeft = std::make_unique<float[]>(kMaxBlock);
    mixRight = std::make_unique<float[]>(kMaxBlock);
    m_clickBuffer = std::make_unique<float[]>(kMaxBlock);
    m_struck.resize(static_cast<std::size_t>(SynthHost::kMidiChannels) * 128);
    m_holders.resize(m_struck.size());
}

void ConductorRenderer::setUpSynth(fluid_synth_t* synth, const Timeline& timeline)
{
    SynthHost::instance().restart();
    synthGeneration = SynthHost::instance().generation();
    const int font = SynthHost::instance().soundFontId();
    for (std::size_t m = 0; m < musicians.size(); ++m) {
        const TimelineTrack& track = timeline.tracks[m];
        for (int channel : musicians[m]->channels()) {
            fluid_synth_set_channel_type(synth, channel,
                                         track.drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
            const int bank = track.drums ? kDrumBank : track.bank;
            const int program = track.drums ? 0 : track.program;
            if (fluid_synth_program_select(synth, channel, font, bank, program) != FLUID_OK)
                fluid_synth_program_select(synth, channel, font, track.drums ? kDrumBank : 0,
                                           track.drums ? 0 : program);
            if (!track.drums)
                fluid_synth_pitch_wheel_sens(synth, channel, Performer::kBendRange);
        }
    }
    for (Stem& s : stems)
        s.gate = -1.0f; // the first block starts at the playback state, without a ramp
    for (const auto& m : musicians)
        m->getActiveEffectsChain()->reset();
    for (std::size_t i = 0; i < m_struck.size(); ++i)
        m_struck[i] = static_cast<std::uint8_t>(i % 128);
    releaseHolders();
    m_click = nullptr;
    m_countInLeft = 0;
}

void ConductorRenderer::seek(fluid_synth_t* synth, const Timeline& timeline, std::int64_t to,
                             bool cut)
{
    position = static_cast<double>(std::clamp<std::int64_t>(to, 0, lengthFrames));
    m_tailLeft = -1;
    m_tailFading = false;
    const auto before = [](const auto& e, std::int64_t f) { return e.frame < f; };
    next = static_cast<std::size_t>(
        std::lower_bound(events.begin(), events.end(), frame(), before) - events.begin());
    nextClick = static_cast<std::size_t>(
        std::lower_bound(clicks.begin(), clicks.end(), frame(), before) - clicks.begin());
    endAllNotes(timeline);
    releaseHolders();
    if (!synth)
        return;
    for (const auto& m : musicians) {
        for (int channel : m->channels()) {
            if (cut)
                fluid_synth_all_sounds_off(synth, channel);
            else
                fluid_synth_all_notes_off(synth, channel);
            fluid_synth_pitch_bend(synth, channel, 8192);
            fluid_synth_cc(synth, channel, 1, 0);
        }
    }
}

void ConductorRenderer::startCountIn(const Timeline& timeline, double speed)
{
    if (playedBars.empty())
        return;
    const double tick = tempo.tickAt(position);
    const auto it = std::upper_bound(playedBarStart.begin(), playedBarStart.end() - 1,
                                     static_cast<std::int64_t>(tick + kEpsilon));
    const std::size_t k =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - playedBarStart.begin() - 1));
    const int bar = playedBars[std::min(k, playedBars.size() - 1)];
    const double framesPerTick =
        AudioFeeder::kSampleRate * 60.0 / (kTicksPerQuarter * tempo.quarterBpmAt(tick) * speed);
    const int beat = timeline.beatTicksOf(bar);
    m_countInBeat = beat * framesPerTick;
    m_countInBeats = (timeline.barTicks[bar] + beat - 1) / beat;
    m_countInLeft = std::max<std::int64_t>(1, std::llround(timeline.barTicks[bar] * framesPerTick));
    m_countInElapsed = 0;
    m_countInNextBeat = 0;
}

bool ConductorRenderer::silenced(int musician, bool anySolo) const
{
    const PlaybackState state = musicians[musician]->playbackState();
    return state == PlaybackState::Mute || (anySolo && state != PlaybackState::Solo);
}

void ConductorRenderer::noteStarts(const Timeline& timeline, const PerformanceEvent& e, int key)
{
    std::int16_t& reported = m_reportedKey[e.musician][e.note];
    if (reported < 0)
        m_sounding[e.musician].push_back(e.note);
    reported = static_cast<std::int16_t>(key);
    musicians[e.musician]->notifyNote(timeline.tracks[e.musician].notes[e.note], key, NoteStarts);
}

void ConductorRenderer::noteEnds(const Timeline& timeline, int m, int note)
{
    std::int16_t& reported = m_reportedKey[m][note];
    if (reported < 0)
        return; // its start was never played (a seek into the note)
    const int key = reported;
    reported = -1;
    std::vector<std::int32_t>& sounding = m_sounding[m];
    const auto it = std::find(sounding.begin(), sounding.end(), note);
    if (it != sounding.end()) {
        *it = sounding.back();
        sounding.pop_back();
    }
    musicians[m]->notifyNote(timeline.tracks[m].notes[note], key, NoteEnds);
}

void ConductorRenderer::endAllNotes(const Timeline& timeline)
{
    for (std::size_t m = 0; m < m_sounding.size(); ++m) {
        while (!m_sounding[m].empty())
            noteEnds(timeline, static_cast<int>(m), m_sounding[m].back());
    }
}

void ConductorRenderer::releaseHolders()
{
    std::fill(m_holders.begin(), m_holders.end(), std::uint16_t(0));
    for (std::vector<std::uint8_t>& holding : m_holding)
        std::fill(holding.begin(), holding.end(), std::uint8_t(0));
}

void ConductorRenderer::apply(fluid_synth_t* synth, const Timeline& timeline,
                              const PerformanceEvent& e, int transposition)
{
    Musician& musician = *musicians[e.musician];
    const std::vector<int>& channels = musician.channels();
    const int channel = channels[std::min<std::size_t>(e.slot, channels.size() - 1)];
    const int shift = timeline.tracks[e.musician].drums ? 0 : transposition;
    const std::size_t channelKey = static_cast<std::size_t>(channel) * 128 + (e.key & 127);
    std::uint8_t& struck = m_struck[channelKey];
    std::uint8_t* holding = e.note >= 0 ? &m_holding[e.musician][e.note] : nullptr;
    switch (e.kind) {
    case PerformanceKind::Program:
        fluid_synth_program_change(synth, channel, e.key);
        break;
    case PerformanceKind::NoteOff:
        if (holding) {
            if (!*holding)
                break; // struck before the last seek: what it held was let go then
            *holding = 0;
            if (m_holders[channelKey] > 0 && --m_holders[channelKey] > 0)
                break; // another note still holds the key
        }
        fluid_synth_noteoff(synth, channel, struck);
        break;
    case PerformanceKind::Control:
        fluid_synth_cc(synth, channel, e.key, e.value);
        break;
    case PerformanceKind::PitchBend:
        fluid_synth_pitch_bend(synth, channel, e.bend);
        break;
    case PerformanceKind::NoteOn: {
        const auto key = static_cast<std::uint8_t>(std::clamp(e.key + shift, 0, 127));
        // Striking a key again releases what it struck before, as the synth does for one key;
        // after a transposition change that was another key, which would otherwise hang.
        if (key != struck)
            fluid_synth_noteoff(synth, channel, struck);
        struck = key;
        fluid_synth_noteon(synth, channel, struck, e.value);
        if (holding && !*holding) {
            *holding = 1;
            ++m_holders[channelKey];
        }
        break;
    }
    case PerformanceKind::NoteStart:
        if (e.note >= 0)
            noteStarts(timeline, e, std::clamp(e.key + shift, 0, 127));
        break;
    case PerformanceKind::NoteEnd:
        if (e.note >= 0)
            noteEnds(timeline, e.musician, e.note);
        break;
    }
}

void ConductorRenderer::startClick(bool firstBeat)
{
    m_click = &metronome.click(firstBeat);
    m_clickAt = 0;
}

void ConductorRenderer::playClick(int from, int to)
{
    if (!m_click)
        return;
    const int n = static_cast<int>(std::min<std::size_t>(to - from, m_click->size() - m_clickAt));
    std::memcpy(m_clickBuffer.get() + from, m_click->data() + m_clickAt, sizeof(float) * n);
    m_clickAt += static_cast<std::size_t>(n);
    if (m_clickAt >= m_click->size())
        m_click = nullptr;
}

int ConductorRenderer::render(fluid_synth_t* synth, const Timeline& timeline, int frames,
                              const Settings& settings, double end)
{
    const bool counting = countingIn();
    const double speed = settings.speed;
    int limit = frames;
    if (counting)
        limit = static_cast<int>(std::min<std::int64_t>(frames, m_countInLeft));
    else if (position + kEpsilon >= end)
        return 0;
    else
        limit = framesUntil(position, end, speed, frames);

    const int groups = static_cast<int>(stems.size());
    for (Stem& s : stems) {
        std::memset(s.left.get(), 0, sizeof(float) * limit);
        std::memset(s.right.get(), 0, sizeof(float) * limit);
    }
    std::memset(m_clickBuffer.get(), 0, sizeof(float) * limit);
    bool clicked = m_click != nullptr;
    float* outs[2 * SynthHost::kAudioGroups];
    int pos = 0;
    while (pos < limit) {
        int until = limit;
        if (counting) {
            const std::int64_t now = m_countInElapsed + pos;
            if (m_countInNextBeat < m_countInBeats) {
                const auto beatAt =
                    static_cast<std::int64_t>(std::ceil(m_countInNextBeat * m_countInBeat));
                if (beatAt <= now) {
                    startClick(m_countInNextBeat == 0);
                    clicked = true;
                    ++m_countInNextBeat;
                    continue;
                }
                until = static_cast<int>(std::min<std::int64_t>(until, pos + beatAt - now));
            }
        } else {
            const double now = position;
            while (next < events.size() &&
                   static_cast<double>(events[next].frame) <= now + kEpsilon)
                apply(synth, timeline, events[next++], settings.transposition);
            while (nextClick < clicks.size() &&
                   static_cast<double>(clicks[nextClick].frame) <= now + kEpsilon) {
                if (settings.metronome) {
                    startClick(clicks[nextClick].firstBeat);
                    clicked = true;
                }
                ++nextClick;
            }
            if (next < events.size())
                until = pos + framesUntil(now, static_cast<double>(events[next].frame), speed,
                                          until - pos);
            if (nextClick < clicks.size() && settings.metronome)
                until = pos + framesUntil(now, static_cast<double>(clicks[nextClick].frame), speed,
                                          until - pos);
        }
        for (int g = 0; g < groups; ++g) {
            outs[2 * g] = stems[g].left.get() + pos;
            outs[2 * g + 1] = stems[g].right.get() + pos;
        }
        SynthHost::instance().process(until - pos, 2 * groups, outs);
        playClick(pos, until);
        if (!counting) {
            // Whole frames stay whole at speed 1, so plain playback keeps exact frame counts.
            position += speed == 1.0 ? static_cast<double>(until - pos) : (until - pos) * speed;
        }
        pos = until;
    }
    if (counting) {
        m_countInElapsed += limit;
        m_countInLeft -= limit;
    }

    mixStems(limit, clicked, settings);
    return limit;
}

void ConductorRenderer::mixStems(int limit, bool clicked, const Settings& settings)
{
    const int groups = static_cast<int>(stems.size());
    bool anySolo = false;
    for (const auto& m : musicians)
        anySolo = anySolo || m->isSolo();
    std::memset(mixLeft.get(), 0, sizeof(float) * limit);
    std::memset(mixRight.get(), 0, sizeof(float) * limit);
    for (int g = 0; g < groups; ++g) {
        Stem& s = stems[g];
        const int owner = stemOwner[g];
        if (owner < 0)
            continue;
        const float target = silenced(owner, anySolo) ? 0.0f : 1.0f;
        if (s.gate < 0.0f)
            s.gate = target;
        if (target == 0.0f && s.gate == 0.0f) {
            std::memset(s.left.get(), 0, sizeof(float) * limit);
            std::memset(s.right.get(), 0, sizeof(float) * limit);
        } else if (target != s.gate) {
            const float step = (target - s.gate) / static_cast<float>(limit);
            for (int i = 0; i < limit; ++i) {
                const float g = s.gate + step * static_cast<float>(i + 1);
                s.left[i] *= g;
                s.right[i] *= g;
            }
        }
        s.gate = target;
        musicians[owner]->getActiveEffectsChain()->process(s.left.get(), s.right.get(), limit);
        for (int i = 0; i < limit; ++i) {
            mixLeft[i] += s.left[i];
            mixRight[i] += s.right[i];
        }
    }
    if (clicked && settings.clickVolume > 0.0f) {
        for (int i = 0; i < limit; ++i) {
            const float c = m_clickBuffer[i] * settings.clickVolume;
            mixLeft[i] += c;
            mixRight[i] += c;
        }
    }
}

int ConductorRenderer::renderTail(fluid_synth_t* synth, const Timeline& timeline, int frames,
                                  const Settings& settings)
{
    if (m_tailLeft < 0) {
        // The note-offs that fall on the end itself, then anything a pedal or a let-ring holds.
        for (;
             next < events.size() && static_cast<double>(events[next].frame) <= position + kEpsilon;
             ++next) {
            const PerformanceEvent& e = events[next];
            if (e.kind == PerformanceKind::NoteOff || e.kind == PerformanceKind::NoteEnd)
                apply(synth, timeline, e, settings.transposition);
        }
        endAllNotes(timeline);
        for (const auto& m : musicians) {
            for (int channel : m->channels()) {
                fluid_synth_cc(synth, channel, 64, 0);
                fluid_synth_cc(synth, channel, 66, 0);
                fluid_synth_all_notes_off(synth, channel);
            }
        }
        releaseHolders();
        m_tailLeft = kMaxTailFrames;
        m_tailFading = false;
        m_tailQuiet = 0;
    }
    if (!m_tailFading && (m_tailLeft <= kTailFadeFrames || m_tailQuiet >= kTailQuietFrames ||
                          fluid_synth_get_active_voice_count(synth) == 0)) {
        m_tailFading = true;
        m_tailLeft = std::min<std::int64_t>(m_tailLeft, kTailFadeFrames);
    }
    // A block before the fade ends where the fade begins.
    const std::int64_t until = m_tailFading ? m_tailLeft : m_tailLeft - kTailFadeFrames;
    const int limit = static_cast<int>(std::min<std::int64_t>({frames, kMaxBlock, until}));
    if (limit <= 0)
        return 0;
    const int groups = static_cast<int>(stems.size());
    float* outs[2 * SynthHost::kAudioGroups];
    for (int g = 0; g < groups; ++g) {
        std::memset(stems[g].left.get(), 0, sizeof(float) * limit);
        std::memset(stems[g].right.get(), 0, sizeof(float) * limit);
        outs[2 * g] = stems[g].left.get();
        outs[2 * g + 1] = stems[g].right.get();
    }
    std::memset(m_clickBuffer.get(), 0, sizeof(float) * limit);
    SynthHost::instance().process(limit, 2 * groups, outs);
    playClick(0, limit);
    mixStems(limit, true, settings);
    float peak = 0.0f;
    for (int i = 0; i < limit; ++i)
        peak = std::max({peak, std::abs(mixLeft[i]), std::abs(mixRight[i])});
    m_tailQuiet = peak < kTailQuietLevel ? m_tailQuiet + limit : 0;
    m_fadeLeft = m_tailFading ? m_tailLeft : -1;
    m_tailLeft -= limit;
    return limit;
}

void ConductorRenderer::fadeTail(float* left, float* right, int frames) const
{
    if (m_fadeLeft < 0)
        return;
    for (int i = 0; i < frames; ++i) {
        const float gain =
            static_cast<float>(m_fadeLeft - i - 1) / static_cast<float>(kTailFadeFrames);
        left[i] *= gain;
        right[i] *= gain;
    }
}

} // namespace wyn
