/*
 * Turns a score into a timeline of notes and tempo changes placed in played ticks. The master bars
 * give the bar lengths and the navigation marks; from these comes the play order, and the tempo
 * pass and the track pass then both walk that order. Each pass adds up the same bar lengths on its
 * own, which is what keeps tempo changes and notes aligned, so bar lengths and play order must be
 * complete before either runs. Bar lengths are indexed by score bar, while the resulting ticks
 * count played time, so a repeated bar yields its notes again at a later tick. Trimming at the
 * score's end comes last.
 */
#include "soundengine/scorecompiler.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/direction.h"
#include "kv/instrument.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "soundengine/playorder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace wyn {

namespace {

// The model's direction bits are copied unchanged into BarNavigation::marks, so both enums must
// number their marks alike. These checks stop the build if the numbering drifts at the places they
// test.
static_assert(static_cast<int>(kv::Direction::Fine) == static_cast<int>(BarMark::Fine));
static_assert(static_cast<int>(kv::Direction::DaSegnoSegnoAlFine) ==
              static_cast<int>(BarMark::DaSegnoSegnoAlFine));
static_assert(static_cast<int>(kv::Direction::DaDoubleCoda) ==
              static_cast<int>(BarMark::DaDoubleCoda));

constexpr int kGraceTicks = kTicksPerQuarter / 8; // a grace note takes a 32nd before its beat
constexpr int kMaxVoices = 4;
constexpr int kStrumTicks = 12; // between two strings of a brushed or arpeggiated chord

// Multiplies before dividing, in 64 bits: a third of a quarter would otherwise become 0. What is
// left below one tick is cut off.
std::int64_t ticksOf(const utils::rational& quarters)
{
    return static_cast<std::int64_t>(quarters.numerator()) * kTicksPerQuarter /
           quarters.denominator();
}

// A unit whose factor is not positive counts as a quarter, leaving the value as it is.
double quarterBpm(double value, int unit)
{
    const double factor = kv::Automation::unitFactor(unit);
    return value * (factor > 0.0 ? factor : 1.0);
}

// Velocity from the beat's dynamic (5 ppp .. 12 fff; 0 none = mf), the note's accents and an
// accented dynamic ("sfz", "fp" ...).
int velocityOf(const kv::Beat& beat, const kv::Note& note)
{
    // A dynamic outside 5..12 counts as 9, which gives 36 + 4 * 12 = 84. With a strong accent that
    // is 105, as a ghost note 50; fff with a strong accent reaches 150 and is clamped to 127.
    const int dynamic = beat.dynamic() >= 5 && beat.dynamic() <= 12 ? beat.dynamic() : 9;
    double v = 36.0 + (dynamic - 5) * 12.0; // ppp 36 .. fff 120
    if (note.accentFlags() & kv::Note::StrongAccent)
        v *= 1.25;
    else if ((note.accentFlags() & kv::Note::Accent) || beat.hasAccentedDynamic())
        v *= 1.12;
    if (note.antiAccent() == kv::Note::GhostNote)
        v *= 0.6;
    return std::clamp(static_cast<int>(std::lround(v)), 1, 127);
}

// Returns the bend as points of (fraction of the note, semitones), or no points when the note has
// no bend. The limit of 12 semitones equals Performer::kBendRange.
std::vector<BendPoint> bendOf(const kv::Note::Bend& bend)
{
    if (bend.type == 0)
        return {};
    // Hundredths of a tone: 100 is a whole tone, two semitones.
    const float origin = bend.origin / 50.0f;
    const float middle = bend.middle / 50.0f;
    const float destination = bend.destination / 50.0f;
    auto clampSemis = [](float s) { return std::clamp(s, -12.0f, 12.0f); };
    // A middle value that differs from both ends is a turning point: 0, 100, 0 rises two semitones
    // by half the note and falls back. Otherwise the destination is reached halfway and held, so
    // 0, 0, 100 is at two semitones from 0.5 on.
    if (middle != origin && middle != destination)
        return {{0.0f, clampSemis(origin)},
                {0.5f, clampSemis(middle)},
                {1.0f, clampSemis(destination)}};
    return {{0.0f, clampSemis(origin)},
            {0.5f, clampSemis(destination)},
            {1.0f, clampSemis(destination)}};
}

// Codes 1 and 5 share one kind. An unknown code gives None, and compileTrack then leaves pitch and
// fret as written.
Harmonic harmonicOf(int type)
{
    switch (type) {
    case 0:
        return Harmonic::Natural;
    case 1:
    case 5:
        return Harmonic::Artificial;
    case 2:
        return Harmonic::Pinch;
    case 3:
        return Harmonic::Tapped;
    case 4:
        return Harmonic::Semi;
    default:
        return Harmonic::None;
    }
}

// Slide-in and slide-out are chosen independently. If several flags of one group are set, the
// first one tested wins; if none is set, the field keeps its default.
void applySlides(int flags, TimelineNote& n)
{
    if (flags & kv::Note::SlideInFromBelow)
        n.slideIn = SlideIn::FromBelow;
    else if (flags & kv::Note::SlideInFromAbove)
        n.slideIn = SlideIn::FromAbove;
    if (flags & kv::Note::LegatoSlide)
        n.slideOut = SlideOut::Legato;
    else if (flags & kv::Note::ShiftSlide)
        n.slideOut = SlideOut::Shift;
    else if (flags & kv::Note::SlideOutDown)
        n.slideOut = SlideOut::Down;
    else if (flags & kv::Note::SlideOutUp)
        n.slideOut = SlideOut::Up;
}

// The score's tempo as a function of the place in the score: the master track's tempo
// automations in score order, each holding until the next one, or moving linearly (in ticks)
// towards the next one when it is linear.
class TempoCurve
{
public:
    // Keeps a reference to barTicks, so that vector must outlive the curve. Automations with an
    // unusable tempo or a bar outside the score are dropped, which keeps tickOf within m_barStart.
    TempoCurve(const kv::MasterTrack& master, const std::vector<int>& barTicks)
        : m_barTicks(barTicks)
    {
        std::int64_t start = 0;
        for (int ticks : barTicks) {
            m_barStart.push_back(start);
            start += ticks;
        }
        m_initial.bpm = quarterBpm(master.tempoValue(), master.tempoUnit());
        m_initial.unit = master.tempoUnit();
        if (!usable(m_initial.bpm))
            m_initial.bpm = 120.0;
        const int last = static_cast<int>(barTicks.size()) - 1;
        for (const kv::Automation* a : master.automations(0, last, kv::Automation::Tempo)) {
            const double bpm = quarterBpm(a->value(), a->unit());
            if (!usable(bpm) || a->index() < 0 || a->index() > last)
                continue;
            m_points.push_back({tickOf(a->index(), a->position()), std::clamp(bpm, 1.0, 1000.0),
                                a->unit(), a->isLinear()});
        }
        // A stable sort keeps automations on the same tick in their given order; inEffect then
        // picks the last of them.
        std::stable_sort(m_points.begin(), m_points.end(),
                         [](const Point& x, const Point& y) { return x.tick < y.tick; });
    }

    // Score tick of a place (bar, fraction of the bar).
    double tickOf(int bar, double position) const
    {
        return static_cast<double>(m_barStart[bar]) + position * m_barTicks[bar];
    }
    // Tempo automations inside a bar, after its start: their fractions of the bar.
    std::vector<double> innerPositions(int bar) const
    {
        std::vector<double> inner;
        const double from = tickOf(bar, 0.0), to = from + m_barTicks[bar];
        // Starts strictly after the bar's first tick because tempoChanges asks for position 0
        // itself. A point on the bar's end belongs to the next bar.
        auto it = std::upper_bound(m_points.begin(), m_points.end(), from,
                                   [](double tick, const Point& p) { return tick < p.tick; });
        for (; it != m_points.end() && it->tick < to; ++it)
            inner.push_back((it->tick - from) / m_barTicks[bar]);
        return inner;
    }

    // The tempo change that starts at a place: its tempo there, the tempo it ramps to by
    // `until` (same bar) when it lies on a ramp, and the written tempo in effect.
    TempoChange at(int bar, double position, double until) const
    {
        const double tick = tickOf(bar, position);
        const std::size_t k = inEffect(tick);
        const Point& p = k == kNone ? m_initial : m_points[k];
        TempoChange c;
        c.quarterBpm = bpmAt(tick);
        c.writtenBpm = p.bpm;
        c.unit = p.unit;
        // A ramp from 60 to 120 over two equal bars is cut at the bar line: the first piece runs
        // from 60 to 90, the second from 90 to 120, while writtenBpm stays 60 in both. Ending at
        // the next point gives exactly that point's tempo. Without a ramp, rampToBpm keeps its
        // default.
        if (k != kNone && p.linear && k + 1 < m_points.size())
            c.rampToBpm = bpmAt(std::min(tickOf(bar, until), m_points[k + 1].tick));
        return c;
    }

private:
    struct Point
    {
        double tick = 0.0;
        double bpm = 120.0;
        int unit = kv::Automation::QuarterUnit;
        bool linear = false;
    };
    // Stands for "before the first automation", where m_initial holds.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    static bool usable(double bpm) { return bpm > 0.0 && std::isfinite(bpm); }

    // The last point at or before a tick (a binary search: a score may hold many points).
    std::size_t inEffect(double tick) const
    {
        // Positions go from ticks to a fraction of the bar and back, which can land a hair before
        // the automation they came from. The small tolerance still finds that automation instead
        // of the one before it.
        const auto after = std::upper_bound(m_points.begin(), m_points.end(), tick + 1e-6,
                                            [](double t, const Point& p) { return t < p.tick; });
        return after == m_points.begin() ? kNone
                                         : static_cast<std::size_t>(after - m_points.begin()) - 1;
    }

    double bpmAt(double tick) const
    {
        const std::size_t k = inEffect(tick);
        if (k == kNone)
            return m_initial.bpm;
        const Point& p = m_points[k];
        if (!p.linear || k + 1 >= m_points.size())
            return p.bpm;
        const Point& next = m_points[k + 1];
        // Guards the division below against a span of zero.
        if (next.tick <= p.tick)
            return p.bpm;
        // The tolerance in inEffect can pick a point slightly after tick, which would make t
        // negative without the clamp.
        const double t = std::clamp((tick - p.tick) / (next.tick - p.tick), 0.0, 1.0);
        return p.bpm + (next.bpm - p.bpm) * t;
    }

    const std::vector<int>& m_barTicks;
    std::vector<std::int64_t> m_barStart;
    Point m_initial;
    std::vector<Point> m_points;
};

std::vector<TempoChange> tempoChanges(const kv::MasterTrack& master, const std::vector<int>& order,
                                      const std::vector<int>& barTicks)
{
    // Without bars there is no place to ask the curve about, so a single default change stands in.
    if (barTicks.empty())
        return {TempoChange{}};
    const TempoCurve curve(master, barTicks);
    std::vector<TempoChange> changes;
    auto add = [&](std::int64_t tick, TempoChange c) {
        c.tick = tick;
        if (!changes.empty()) {
            const TempoChange& last = changes.back();
            // A rampToBpm of 0 means no ramp. Two equal steady tempos merge into one, but a steady
            // tempo after a ramp is kept, since it marks where the ramp stops.
            const bool same = last.rampToBpm == 0.0 && c.rampToBpm == 0.0 &&
                              last.quarterBpm == c.quarterBpm && last.writtenBpm == c.writtenBpm &&
                              last.unit == c.unit;
            if (same)
                return;
            // Ticks are cut to whole numbers, so two automations can fall on the same one; the
            // later replaces the earlier.
            if (last.tick == tick) {
                changes.back() = c;
                return;
            }
        }
        changes.push_back(c);
    };
    // Every played bar restates its tempo at its start (a jump may come from another tempo);
    // a ramp is cut into pieces at bar starts and automations, each linear in ticks.
    std::int64_t start = 0;
    for (int bar : order) {
        const std::vector<double> inner = curve.innerPositions(bar);
        // The first piece lasts to the first automation inside the bar, or to the bar's end if
        // there is none.
        add(start, curve.at(bar, 0.0, inner.empty() ? 1.0 : inner.front()));
        for (std::size_t k = 0; k < inner.size(); ++k) {
            const double until = k + 1 < inner.size() ? inner[k + 1] : 1.0;
            add(start + static_cast<std::int64_t>(inner[k] * barTicks[bar]),
                curve.at(bar, inner[k], until));
        }
        start += barTicks[bar];
    }
    // The play order can be empty although there are bars, for instance when alternate endings
    // rule them all out; the tempo at the score's start is used then.
    if (changes.empty())
        changes.push_back(curve.at(0, 0.0, 1.0));
    return changes;
}

// The metronome beat of a metre: its note value, or three of them in compound metres (6/8,
// 9/8, 12/16 ...).
int metronomeBeat(const kv::TimeSignature& ts)
{
    // 6/8 beats in three eighths, one and a half quarters. 3/8 stays at single eighths because its
    // numerator is not above 3, and 6/4 at quarters because its denominator is below 8. The max
    // calls keep out a division by zero and a beat of zero ticks.
    const int unit = 4 * kTicksPerQuarter / std::max(1, ts.denominator());
    const bool compound = ts.numerator() > 3 && ts.numerator() % 3 == 0 && ts.denominator() >= 8;
    return std::max(1, compound ? 3 * unit : unit);
}

float normalised(const kv::AutomationContainer& automations, int type, float fallback)
{
    // Reads a single value, asked for at index 0 and position 0.0, so later changes do not show in
    // the result. A value that is not finite must be caught here, since clamp lets NaN through.
    const kv::Automation* a = automations.activeAutomation(type, 0, 0.0);
    if (!a || !std::isfinite(a->value()))
        return fallback;
    return std::clamp(static_cast<float>(a->value()), 0.0f, 1.0f);
}

void compileTrack(const kv::Track& track, const std::vector<int>& order,
                  const std::vector<int>& barTicks, TimelineTrack& out)
{
    const bool drums = (track.type() & kv::Instrument::DrumKitType) != 0 || track.isNonPitched();
    out.name = track.name();
    out.drums = drums;
    out.program = drums ? 0 : std::clamp(track.instrument()->midiProgram(), 0, 127);
    out.stringCount = track.isStringed() ? std::clamp(track.stringCount(), 0, 16) : 0;
    out.playback = ScoreCompiler::playbackStateOf(track.playbackState());
    out.volume = normalised(track.automations(), kv::Automation::TrackVolume, 0.5f);
    out.pan = normalised(track.automations(), kv::Automation::TrackPan, 0.5f);
    const std::uint32_t ringAll = track.hasLetRingThroughout() ? std::uint32_t(LetRing) : 0u;

    std::int64_t barStart = 0;
    // Walks played bars, not score bars: a bar played twice is compiled twice, with barStart moved
    // on.
    for (int barIndex : order) {
        for (int staff = 0; staff < track.staffCount(); ++staff) {
            const kv::Bar* bar = track.bar(barIndex, staff);
            if (!bar)
                continue;
            for (int v = 0; v < kMaxVoices; ++v) {
                const kv::Voice* voice = bar->voice(v);
                if (!voice)
                    continue;
                // Per string: whether the last note there hammers on or pulls off to the next.
                std::array<bool, 17> hopoFrom{};
                for (const kv::Beat* beat : voice->beats()) {
                    // Cue notes show another part's music: they are not played.
                    if (beat->isRest() || beat->hasAttribute(kv::attr::BeatCue))
                        continue;
                    std::int64_t start = barStart + ticksOf(beat->soundingOffset());
                    std::int64_t length = ticksOf(beat->soundingLength());
                    if (beat->isGraced()) {
                        length = kGraceTicks;
                        // A grace note on the first beat stays at the bar line instead of reaching
                        // into the bar before.
                        start = std::max(barStart, start - kGraceTicks);
                    }
                    if (length <= 0)
                        continue;
                    const int tremolo =
                        beat->hasTremolo() ? static_cast<int>(ticksOf(beat->tremolo())) : 0;
                    // A brushed or arpeggiated chord sounds string after string: downwards from
                    // the lowest string, upwards from the highest.
                    const int strum = beat->isBrushed() ? beat->brushDirection() : beat->arpeggio();
                    std::vector<kv::Note*> chord = beat->notes();
                    if (strum != kv::Beat::NoDirection) {
                        std::stable_sort(chord.begin(), chord.end(), [strum](auto* a, auto* b) {
                            return strum == kv::Beat::Down ? a->pitch() < b->pitch()
                                                           : a->pitch() > b->pitch();
                        });
                    }
                    // The delays use up less than half of the beat, so the last note still has a
                    // positive length. Six notes in 60 ticks are 60 / 12 = 5 ticks apart and the
                    // last one keeps 35; in 480 ticks the step is the full 12.
                    const std::int64_t strumStep =
                        strum == kv::Beat::NoDirection
                            ? 0
                            : std::min<std::int64_t>(
                                  kStrumTicks,
                                  length / (2 * std::max<std::size_t>(1, chord.size())));
                    std::int64_t delay = 0;
                    for (const kv::Note* note : chord) {
                        const int pitch = note->pitch();
                        // A skipped note takes no strum step, so it leaves no gap in the chord.
                        if (pitch < 0 || pitch > 127)
                            continue;
                        TimelineNote n;
                        n.start = start + delay;
                        // Taking the delay off the length makes the notes of a strummed chord end
                        // together.
                        n.length = static_cast<std::int32_t>(length - delay);
                        delay += strumStep;
                        n.pitch = pitch;
                        n.velocity = velocityOf(*beat, *note);
                        // A string outside 0..15 becomes -1, which also keeps the index into
                        // hopoFrom in range.
                        n.string = note->string() >= 0 && note->string() < 16 ? note->string() : -1;
                        n.fret = note->string() >= 0 ? note->fret() : -1;
                        n.tremoloTicks = tremolo > 0 ? tremolo : 0;
                        // Holds the address of the score's own note, so it can be followed only
                        // while that score is alive.
                        n.source = note;
                        std::uint32_t flags = ringAll;
                        // A tied note is still written out as a note of its own; the flag tells
                        // the performer to extend the ringing one.
                        if (note->isTieDestination())
                            flags |= Tie;
                        // The origin's mark makes the following note on the string the hammer-on.
                        // This must be read before the note stores its own state there further
                        // down.
                        if (n.string >= 0 && hopoFrom[n.string])
                            flags |= HammerOn;
                        if (note->hasPalmMute())
                            flags |= PalmMute;
                        if (note->isDead())
                            flags |= DeadNote;
                        if (note->hasLetRing())
                            flags |= LetRing;
                        if (note->vibrato() == 1)
                            flags |= Vibrato;
                        else if (note->vibrato() > 1)
                            flags |= WideVibrato;
                        if (beat->isGraced())
                            flags |= Grace;
                        if (note->accentFlags() & (kv::Note::Staccato | kv::Note::Staccatissimo))
                            flags |= Staccato;
                        n.flags = flags;
                        applySlides(note->slideFlags(), n);
                        n.bend = bendOf(note->bend());
                        if (note->isHarmonic()) {
                            n.harmonic = harmonicOf(note->harmonic().type);
                            const int harmonicFret =
                                static_cast<int>(std::lround(note->harmonic().fret));
                            // Pitch minus fret is the open string, so adding the harmonic's fret
                            // moves the note to where the string is touched: pitch 52 at fret 12
                            // with harmonic fret 7 becomes 47 at fret 7. The harmonic's interval
                            // is added later, in Performer::soundingKey. Notes without a fret, or
                            // with a harmonic fret that rounds to 0, keep their pitch.
                            if (n.harmonic == Harmonic::Natural && n.fret >= 0 &&
                                harmonicFret > 0) {
                                n.pitch = std::clamp(pitch - n.fret + harmonicFret, 0, 127);
                                n.fret = harmonicFret;
                            }
                        }
                        if (n.string >= 0)
                            hopoFrom[n.string] = note->isHopoOrigin();
                        out.notes.push_back(std::move(n));
                    }
                }
            }
        }
        // Moves on even when the track has no bar here, so that its later notes stay in step with
        // other tracks.
        barStart += barTicks[barIndex];
    }
}

} // namespace

// A state other than solo or mute becomes Default.
PlaybackState ScoreCompiler::playbackStateOf(int modelState)
{
    switch (modelState) {
    case kv::Track::PlaybackSolo:
        return PlaybackState::Solo;
    case kv::Track::PlaybackMute:
        return PlaybackState::Mute;
    default:
        return PlaybackState::Default;
    }
}

Timeline ScoreCompiler::compile(const kv::Score& score)
{
    Timeline t;
    const kv::MasterTrack* master = score.masterTrack();
    if (!master)
        return t;
    std::vector<BarNavigation> navigation;
    for (int b = 0; b < master->masterBarCount(); ++b) {
        const kv::MasterBar* bar = master->masterBar(b);
        std::int64_t ticks = ticksOf(bar->duration());
        // The theoretical length steps in when the bar's own duration comes to no ticks. The clamp
        // then keeps a bar between one tick and 64 quarters, so no bar has length zero.
        if (ticks <= 0)
            ticks = ticksOf(bar->theoricDuration());
        t.barTicks.push_back(
            static_cast<int>(std::clamp<std::int64_t>(ticks, 1, 64 * kTicksPerQuarter)));
        t.beatTicks.push_back(metronomeBeat(bar->timeSignature()));
        BarNavigation nav;
        nav.repeatStart = bar->hasRepeatStart();
        // A closing repeat means at least two plays, whatever count is stored; 0 is kept for bars
        // without one.
        nav.repeatEnd = bar->hasRepeatEnd() ? std::max(2, bar->repeatCount()) : 0;
        nav.alternateEndings = bar->alternateEndingMask();
        nav.marks = bar->directions();
        navigation.push_back(nav);
    }
    t.playOrder = PlayOrder::unroll(navigation);
    t.tempos = tempoChanges(*master, t.playOrder, t.barTicks);
    t.masterVolume = normalised(master->automations(), kv::Automation::MasterVolume, 0.5f);
    t.masterPan = normalised(master->automations(), kv::Automation::MasterPan, 0.5f);
    // A missing track still adds an empty entry, so timeline tracks keep the score's track
    // indices.
    for (int i = 0; i < score.trackCount(); ++i) {
        TimelineTrack track;
        if (const kv::Track* source = score.track(i))
            compileTrack(*source, t.playOrder, t.barTicks, track);
        t.tracks.push_back(std::move(track));
    }
    t.normalize();
    // Notes that reach past the end (overfull bars) are cut at the score's end.
    const std::int64_t total = t.totalTicks();
    for (TimelineTrack& track : t.tracks) {
        // Notes starting at or past the end go first, which leaves at least one tick for the rest.
        // With an end at 1000, a note at 900 lasting 300 is cut to 100.
        std::erase_if(track.notes, [total](const TimelineNote& n) { return n.start >= total; });
        for (TimelineNote& n : track.notes)
            n.length = static_cast<std::int32_t>(std::min<std::int64_t>(n.length, total - n.start));
    }
    return t;
}

} // namespace wyn
