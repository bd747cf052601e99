#include "soundengine/conductorrenderer.h"

#include "soundengine/performer.h"
#include "soundengine/synthhost.h"
#include "wyn/effectschain.h"
#include "wyn/musician.h"
#include "wyn/timeline.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wyn {

namespace {
constexpr int kDrumBank = 128;
} // namespace

ConductorRenderer::ConductorRenderer(const Timeline& timeline,
                                     const std::vector<std::unique_ptr<Musician>>& players)
    : tempo(timeline.tempos), musicians(players)
{
    std::int64_t tick = 0;
    playedBars = timeline.effectiveOrder();
    for (int bar : playedBars) {
        playedBarStart.push_back(tick);
        tick += timeline.barTicks[bar];
    }
    playedBarStart.push_back(tick);
    lengthFrames = std::llround(tempo.frameAt(static_cast<double>(tick)));

    for (std::size_t m = 0; m < musicians.size(); ++m) {
        const Musician& musician = *musicians[m];
        if (musician.channels().empty())
            continue;
        std::vector<PerformanceEvent> part = Performer::perform(
            timeline.tracks[m], static_cast<int>(musician.channels().size()), tick);
        for (PerformanceEvent& e : part) {
            e.musician = static_cast<std::uint16_t>(m);
            e.frame = std::llround(tempo.frameAt(e.tick));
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
}

void ConductorRenderer::setUpSynth(fluid_synth_t* synth, const Timeline& timeline)
{
    SynthHost::instance().restart();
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
}

void ConductorRenderer::seek(fluid_synth_t* synth, std::int64_t to)
{
    frame = std::clamp<std::int64_t>(to, 0, lengthFrames);
    next = static_cast<std::size_t>(
        std::lower_bound(events.begin(), events.end(), frame,
                         [](const PerformanceEvent& e, std::int64_t f) { return e.frame < f; }) -
        events.begin());
    if (!synth)
        return;
    for (const auto& m : musicians) {
        for (int channel : m->channels()) {
            fluid_synth_all_sounds_off(synth, channel);
            fluid_synth_pitch_bend(synth, channel, 8192);
            fluid_synth_cc(synth, channel, 1, 0);
        }
    }
}

bool ConductorRenderer::silenced(int musician, bool anySolo) const
{
    const PlaybackState state = musicians[musician]->playbackState();
    return state == PlaybackState::Mute || (anySolo && state != PlaybackState::Solo);
}

void ConductorRenderer::apply(fluid_synth_t* synth, const Timeline& timeline,
                              const PerformanceEvent& e)
{
    Musician& musician = *musicians[e.musician];
    const std::vector<int>& channels = musician.channels();
    const int channel = channels[std::min<std::size_t>(e.slot, channels.size() - 1)];
    switch (e.kind) {
    case PerformanceKind::Program:
        fluid_synth_program_change(synth, channel, e.key);
        break;
    case PerformanceKind::NoteOff:
        fluid_synth_noteoff(synth, channel, e.key);
        break;
    case PerformanceKind::Control:
        fluid_synth_cc(synth, channel, e.key, e.value);
        break;
    case PerformanceKind::PitchBend:
        fluid_synth_pitch_bend(synth, channel, e.bend);
        break;
    case PerformanceKind::NoteOn:
        fluid_synth_noteon(synth, channel, e.key, e.value);
        break;
    case PerformanceKind::NoteStart:
    case PerformanceKind::NoteEnd:
        if (e.note >= 0) { // cheap when no filter is installed
            musician.notifyNote(timeline.tracks[e.musician].notes[e.note], e.key,
                                e.kind == PerformanceKind::NoteStart ? NoteStarts : NoteEnds);
        }
        break;
    }
}

void ConductorRenderer::render(fluid_synth_t* synth, const Timeline& timeline, int frames)
{
    const int groups = static_cast<int>(stems.size());
    for (Stem& s : stems) {
        std::memset(s.left.get(), 0, sizeof(float) * frames);
        std::memset(s.right.get(), 0, sizeof(float) * frames);
    }
    float* outs[2 * SynthHost::kAudioGroups];
    int pos = 0;
    while (pos < frames) {
        const std::int64_t now = frame + pos;
        while (next < events.size() && events[next].frame <= now)
            apply(synth, timeline, events[next++]);
        int until = frames;
        if (next < events.size())
            until = static_cast<int>(std::min<std::int64_t>(frames, events[next].frame - frame));
        for (int g = 0; g < groups; ++g) {
            outs[2 * g] = stems[g].left.get() + pos;
            outs[2 * g + 1] = stems[g].right.get() + pos;
        }
        SynthHost::instance().process(until - pos, 2 * groups, outs);
        pos = until;
    }

    bool anySolo = false;
    for (const auto& m : musicians)
        anySolo = anySolo || m->isSolo();
    std::memset(mixLeft.get(), 0, sizeof(float) * frames);
    std::memset(mixRight.get(), 0, sizeof(float) * frames);
    for (int g = 0; g < groups; ++g) {
        Stem& s = stems[g];
        const int owner = stemOwner[g];
        if (owner < 0)
            continue;
        const float target = silenced(owner, anySolo) ? 0.0f : 1.0f;
        if (s.gate < 0.0f)
            s.gate = target;
        if (target == 0.0f && s.gate == 0.0f) {
            std::memset(s.left.get(), 0, sizeof(float) * frames);
            std::memset(s.right.get(), 0, sizeof(float) * frames);
        } else if (target != s.gate) {
            const float step = (target - s.gate) / static_cast<float>(frames);
            for (int i = 0; i < frames; ++i) {
                const float g = s.gate + step * static_cast<float>(i + 1);
                s.left[i] *= g;
                s.right[i] *= g;
            }
        }
        s.gate = target;
        musicians[owner]->getActiveEffectsChain()->process(s.left.get(), s.right.get(), frames);
        for (int i = 0; i < frames; ++i) {
            mixLeft[i] += s.left[i];
            mixRight[i] += s.right[i];
        }
    }
    frame += frames;
}

} // namespace wyn
