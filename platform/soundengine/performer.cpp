/*
 * Turns the notes of a track into note, pitch bend and controller events. The notes are walked
 * once in list order, and each is compared with what its voice last sounded: it prolongs that
 * sound, bends it to a new pitch or strikes anew. A voice remembers where its pending note-off
 * lies in the event list, so a later note can still move it. The walk therefore needs notes sorted
 * by start. The events come out in the order they were made, not in time order, and must be sorted
 * by time and kind before they are played.
 */
#include "soundengine/performer.h"

#include <algorithm>
#include <cmath>

namespace wyn {

namespace {

constexpr double kBendStepTicks = 30.0; // a bend point every 1/32 of a quarter
constexpr int kLetRingLimit = 4 * kTicksPerQuarter;
constexpr int kDeadNoteTicks = 60;
constexpr int kVibratoDepth = 60;
constexpr int kWideVibratoDepth = 110;
constexpr int kModulationWheel = 1;

// The last sound made on one string slot or one key, kept so that the next note there can continue
// it or cut it off.
struct Voice
{
    // Stays true after the first strike; whether the voice still rings is decided by comparing
    // offTick with the next note's start.
    bool sounding = false;
    double offTick = 0.0;
    int key = 0;
    int pitch = 0; // sounding pitch of the note that now rings on the voice
    // An index rather than a pointer, because the event list reallocates as it grows.
    std::size_t offIndex = 0;
    double bendBase = 0.0; // semitones the ringing key is bent to reach the current pitch
    std::size_t noteEndIndex = 0;
};

// State for one pass over one track. It keeps a reference to the track, which must outlive it, and
// run() moves the events out, so an object serves for a single run.
class Performance
{
public:
    Performance(const TimelineTrack& track, int slots, std::int64_t endTick)
        : m_track(track), m_slots(std::max(1, slots)), m_end(static_cast<double>(endTick)),
          m_stringed(track.stringCount > 0 && !track.drums), m_voices(m_stringed ? m_slots : 128),
          m_bend(m_slots, 0.0), m_modulation(m_slots, 0)
    {
    }

    std::vector<PerformanceEvent> run()
    {
        for (std::size_t i = 0; i < m_track.notes.size(); ++i)
            play(static_cast<int>(i));
        return std::move(m_events);
    }

private:
    int slotOf(const TimelineNote& n) const
    {
        if (!m_stringed || n.string < 0)
            return 0;
        // With fewer slots than strings, strings share a slot, and with it the voice and the bend:
        // with 4 slots, strings 1 and 5 both use slot 1.
        return n.string % m_slots;
    }

    Voice& voiceOf(const TimelineNote& n)
    {
        if (m_stringed)
            return m_voices[slotOf(n)];
        return m_voices[std::clamp(n.pitch, 0, 127)];
    }

    // The next note after index i played on the same string (stringed tracks) or key.
    const TimelineNote* nextOnVoice(int i) const
    {
        const TimelineNote& n = m_track.notes[i];
        for (std::size_t j = i + 1; j < m_track.notes.size(); ++j) {
            const TimelineNote& m = m_track.notes[j];
            // Notes starting together with this one belong to the same chord and do not follow it.
            if (m.start <= n.start)
                continue;
            if (m_stringed ? slotOf(m) == slotOf(n) : m.pitch == n.pitch)
                return &m;
        }
        return nullptr;
    }

    std::size_t emit(PerformanceEvent e)
    {
        // Nothing is scheduled past the end of the performance. Code that later rewrites a tick in
        // m_events bypasses this cap and has to keep to it itself.
        e.tick = std::min(e.tick, m_end);
        m_events.push_back(e);
        return m_events.size() - 1;
    }

    void emitBend(int slot, double tick, double semitones, int note)
    {
        PerformanceEvent e;
        e.tick = tick;
        e.kind = PerformanceKind::PitchBend;
        e.slot = static_cast<std::uint8_t>(slot);
        e.bend = Performer::bendValue(semitones);
        e.note = note;
        emit(e);
        // Remembers the last bend emitted, so that play() knows whether a newly struck note must
        // first bring the slot back to the centre.
        m_bend[slot] = semitones;
    }

    void emitControl(int slot, double tick, int controller, int value)
    {
        PerformanceEvent e;
        e.tick = tick;
        e.kind = PerformanceKind::Control;
        e.slot = static_cast<std::uint8_t>(slot);
        e.key = static_cast<std::uint8_t>(controller);
        e.value = static_cast<std::uint8_t>(std::clamp(value, 0, 127));
        emit(e);
        if (controller == kModulationWheel)
            m_modulation[slot] = value;
    }

    // A glide of the pitch bend from one offset to another between two ticks.
    void glide(int slot, double from, double to, double startTick, double endTick, int note)
    {
        // At least one tick, so a glide between equal ticks still has a positive span.
        const double span = std::max(1.0, endTick - startTick);
        const int steps = std::max(2, static_cast<int>(span / kBendStepTicks));
        // Starts at step 1, so the starting offset itself is not sent. A glide from -3 to 0 over
        // 240 ticks has 8 steps, the first reaching -2.625 after 30 ticks.
        for (int s = 1; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            emitBend(slot, startTick + span * t, from + (to - from) * t, note);
        }
    }

    void bendCurve(const TimelineNote& n, int slot, double base, int note)
    {
        if (n.bend.empty())
            return;
        std::vector<BendPoint> points = n.bend;
        // Sorts a copy, as the track is const; the stable sort keeps points at the same position
        // in their given order, which makes them a quick step in pitch.
        std::stable_sort(points.begin(), points.end(), [](const BendPoint& a, const BendPoint& b) {
            return a.position < b.position;
        });
        const double start = static_cast<double>(n.start);
        const double len = static_cast<double>(n.length);
        emitBend(slot, start + points.front().position * len, base + points.front().semitones,
                 note);
        for (std::size_t p = 1; p < points.size(); ++p) {
            const BendPoint& a = points[p - 1];
            const BendPoint& b = points[p];
            // A level stretch needs no intermediate points, one event at its end is enough.
            if (a.semitones == b.semitones) {
                emitBend(slot, start + b.position * len, base + b.semitones, note);
                continue;
            }
            glide(slot, base + a.semitones, base + b.semitones, start + a.position * len,
                  start + b.position * len, note);
        }
    }

    // Handles one note in three ways: a tie lengthens the ringing sound, a legato note bends it,
    // and other notes are struck. The voice must be updated before the next note is handled, since
    // that note's choice depends on it.
    void play(int index)
    {
        const TimelineNote& n = m_track.notes[index];
        const int slot = slotOf(n);
        Voice& voice = voiceOf(n);
        const double start = static_cast<double>(n.start);
        const double nominalEnd = start + n.length;

        // One tick of slack lets a tie join a sound that ended just before the start. On a string
        // any pitch continues the tie; on a keyed voice the pitch must match. No new strike is
        // emitted.
        if ((n.flags & Tie) && voice.sounding && voice.offTick >= start - 1.0 &&
            (m_stringed || voice.pitch == n.pitch)) {
            extend(voice, soundEnd(index, nominalEnd));
            bendCurve(n, slot, voice.bendBase, index);
            return;
        }

        const double end = soundEnd(index, nominalEnd);
        const int pitch = Performer::soundingKey(n);
        const bool legatoFromBefore = (n.flags & HammerOn) || m_legatoNext[slot];
        // The mark left by a legato slide applies to one following note, so it is cleared whether
        // or not that note can be bent.
        m_legatoNext[slot] = false;
        // Bending works just while the target lies within kBendRange of the key originally struck;
        // a wider jump falls through to a new strike.
        const bool legato = m_stringed && !m_track.drums && legatoFromBefore && voice.sounding &&
                            voice.offTick >= start - 1.0 &&
                            std::abs(pitch - voice.key) <= Performer::kBendRange;

        double base = 0.0;
        if (legato) {
            // Measured from the struck key, not from the previous pitch: with 60 struck, going to
            // 62 and then 64 gives bends of 2 and 4. The synth still sounds key 60 throughout.
            base = pitch - voice.key;
            emitBend(slot, start, base, index);
            // The string now sounds the new pitch, for as long as the new note.
            voice.offTick = end;
            // The pending note-off carries the struck key, so moving it is what ends the bent
            // sound at the right time.
            m_events[voice.offIndex].tick = end;
            voice.pitch = pitch;
            voice.bendBase = base;
        } else {
            const bool ringing = voice.sounding && voice.offTick > start;
            // The same key still rings for a note of another voice or staff: it is struck again
            // and sounds until the later of the two ends. A muted note stops the string.
            const bool unison =
                ringing && voice.key == pitch && voice.pitch == pitch &&
                (!m_stringed || (m_bend[slot] == 0.0 && !(n.flags & (DeadNote | PalmMute))));
            // At equal times a note-off sorts before a note-on, so the old sound is released
            // before the new strike.
            if (ringing && m_stringed && !unison)
                m_events[voice.offIndex].tick = start; // the string is struck again
            // Pitch bends also sort before note-ons, so the new note does not begin with the bend
            // left by the one before.
            if (m_bend[slot] != 0.0 && !m_track.drums)
                emitBend(slot, start, 0.0, index);
            strike(n, slot, pitch, start, end, index, voice, unison && voice.offTick > end);
        }

        // Callbacks for the note filters, at the note's own start and sounding end.
        PerformanceEvent startEvent;
        startEvent.tick = start;
        startEvent.kind = PerformanceKind::NoteStart;
        startEvent.slot = static_cast<std::uint8_t>(slot);
        startEvent.key = static_cast<std::uint8_t>(pitch);
        startEvent.note = index;
        emit(startEvent);
        PerformanceEvent endEvent = startEvent;
        endEvent.tick = end;
        endEvent.kind = PerformanceKind::NoteEnd;
        emit(endEvent);

        if (m_track.drums)
            return;
        const int depth = (n.flags & WideVibrato) ? kWideVibratoDepth
                          : (n.flags & Vibrato)   ? kVibratoDepth
                                                  : 0;
        if (depth != m_modulation[slot])
            emitControl(slot, start, kModulationWheel, depth);
        // Returns the wheel to 0 at the sounding end, so the vibrato does not carry over to the
        // next note on the slot.
        if (depth != 0)
            emitControl(slot, end, kModulationWheel, 0);

        // Slides are placed against the written length, not the sounding end, which may be
        // shortened by muting or prolonged by let ring.
        slides(n, index, slot, base, start, nominalEnd);
        bendCurve(n, slot, base, index);
    }

    // keepRinging: the voice goes on following the note that rings on it, which ends later.
    void strike(const TimelineNote& n, int slot, int key, double start, double end, int index,
                Voice& voice, bool keepRinging)
    {
        // The reductions multiply: velocity 100 with hammer-on and palm mute becomes 63.75, sent
        // as 64.
        double velocity = n.velocity;
        if (n.flags & HammerOn)
            velocity *= 0.75; // a hammer-on without a ringing note to bend
        if (n.flags & PalmMute)
            velocity *= 0.85;
        if (n.flags & DeadNote)
            velocity *= 0.6;
        if (n.flags & Grace)
            velocity *= 0.8;
        if (n.harmonic != Harmonic::None)
            velocity *= 0.9;
        // Kept at 1 or more because MIDI reads a note-on with velocity 0 as a note-off.
        const int vel = std::clamp(static_cast<int>(std::lround(velocity)), 1, 127);

        PerformanceEvent on;
        on.kind = PerformanceKind::NoteOn;
        on.slot = static_cast<std::uint8_t>(slot);
        on.key = static_cast<std::uint8_t>(key);
        on.value = static_cast<std::uint8_t>(vel);
        on.note = index;
        PerformanceEvent off = on;
        off.kind = PerformanceKind::NoteOff;
        off.value = 0;

        // Tremolo picking: strike again every tremoloTicks until the note's end.
        if (n.tremoloTicks > 0 && !m_track.drums) {
            double t = start;
            const double step = n.tremoloTicks;
            // The last strike stays outside the loop so that its note-off is the one the voice
            // tracks. A plain note of 480 ticks with a step of 120 is struck at 0, 120 and 240
            // here and at 360 below.
            while (t + step < start + n.length) {
                on.tick = t;
                emit(on);
                off.tick = t + step;
                emit(off);
                t += step;
            }
            on.tick = t;
            emit(on);
        } else {
            on.tick = start;
            emit(on);
        }
        off.tick = end;
        const std::size_t offIndex = emit(off);
        // The longer note keeps its own pending note-off in the voice; this strike has already
        // been given a separate one at its own end.
        if (keepRinging)
            return;
        voice.offIndex = offIndex;
        voice.sounding = true;
        voice.offTick = end;
        voice.key = key;
        voice.pitch = key;
        voice.bendBase = 0.0;
    }

    // Lengthens the ringing sound by moving its note-off; an earlier end is ignored. The cap is
    // repeated because the tick is written without going through emit().
    void extend(Voice& voice, double end)
    {
        if (end > voice.offTick) {
            voice.offTick = std::min(end, m_end);
            m_events[voice.offIndex].tick = voice.offTick;
        }
    }

    // How long the note really sounds.
    double soundEnd(int index, double nominalEnd) const
    {
        const TimelineNote& n = m_track.notes[index];
        const double start = static_cast<double>(n.start);
        double end = nominalEnd;
        // The first matching flag wins, so a dead note ignores palm mute, staccato and let ring. A
        // palm-muted note sounds for 40% of its length but at least 120 ticks, or its whole length
        // if shorter: 960 gives 384, 240 gives 120, 100 gives 100.
        if (n.flags & DeadNote)
            end = start + std::min<double>(n.length, kDeadNoteTicks);
        else if (n.flags & PalmMute)
            end = start + std::max(std::min<double>(n.length, 120.0), n.length * 0.4);
        else if (n.flags & Staccato)
            end = start + n.length * 0.5;
        else if (n.flags & LetRing) {
            const TimelineNote* next = nextOnVoice(index);
            // Rings until the next note on the same voice, but no longer than the limit past the
            // written end. A next note that starts before the written end does not shorten it
            // here; play() cuts a string when it is struck again.
            end = nominalEnd + kLetRingLimit;
            if (next)
                end = std::max(nominalEnd, std::min(end, static_cast<double>(next->start)));
        }
        return std::min(end, m_end);
    }

    // Adds the glides into and out of a note, as offsets from base, the bend the note already has
    // when it was reached by legato.
    void slides(const TimelineNote& n, int index, int slot, double base, double start, double end)
    {
        const double len = end - start;
        if (n.slideIn != SlideIn::None) {
            const double from = base + (n.slideIn == SlideIn::FromBelow ? -3.0 : 3.0);
            emitBend(slot, start, from, index);
            // The slide in takes a quarter of the note, at most 240 ticks: 480 ticks give a glide
            // of 120.
            glide(slot, from, base, start, start + std::min(len / 4.0, 240.0), index);
        }
        switch (n.slideOut) {
        case SlideOut::None:
            return;
        case SlideOut::Down:
        case SlideOut::Up: {
            // Falls or rises 5 semitones over the last third of the note, with no target note
            // needed.
            const double to = base + (n.slideOut == SlideOut::Down ? -5.0 : 5.0);
            glide(slot, base, to, end - len / 3.0, end, index);
            return;
        }
        case SlideOut::Shift:
        case SlideOut::Legato: {
            const TimelineNote* next = nextOnVoice(index);
            if (!next)
                return;
            // Since base is measured from the struck key, the glide ends on the bend that a legato
            // successor will compute for itself: from struck key 60 to 64 both give 4.
            const double diff = Performer::soundingKey(*next) - Performer::soundingKey(n);
            glide(slot, base, base + diff, end - std::min(len / 4.0, 240.0), end, index);
            // Makes the next note continue this sound by bending; after a shift slide it is
            // struck, unless it is a hammer-on that can be bent.
            if (n.slideOut == SlideOut::Legato)
                m_legatoNext[slot] = true;
            return;
        }
        }
    }

    const TimelineTrack& m_track;
    // Declared before the vectors because members are initialised in declaration order and m_slots
    // and m_stringed set their sizes.
    int m_slots;
    double m_end;
    bool m_stringed;
    std::vector<Voice> m_voices;
    std::vector<double> m_bend;
    std::vector<int> m_modulation;
    std::vector<bool> m_legatoNext = std::vector<bool>(static_cast<std::size_t>(m_slots), false);
    std::vector<PerformanceEvent> m_events;
};

} // namespace

std::vector<PerformanceEvent> Performer::perform(const TimelineTrack& track, int slots,
                                                 std::int64_t endTick)
{
    return Performance(track, slots, endTick).run();
}

// Harmonics sound above the written pitch. A natural one is counted from the open string: pitch 47
// at fret 7 means an open string of 40, and 40 + 19 gives 59. The other kinds add to the fretted
// pitch.
int Performer::soundingKey(const TimelineNote& note)
{
    int key = note.pitch;
    switch (note.harmonic) {
    case Harmonic::None:
        break;
    case Harmonic::Natural: {
        // The open string sounds pitch - fret; the harmonic at that fret sounds this far above.
        const int open = note.fret >= 0 ? note.pitch - note.fret : note.pitch;
        // Used for frets not listed below, and for a negative fret, where the pitch itself stands
        // in for the open string.
        int interval = 12;
        switch (note.fret) {
        case 12:
        case 24:
            interval = note.fret == 24 ? 24 : 12;
            break;
        case 7:
        case 19:
            interval = 19;
            break;
        case 5:
            interval = 24;
            break;
        case 4:
        case 9:
        case 16:
            interval = 28;
            break;
        case 3:
            interval = 31;
            break;
        default:
            break;
        }
        key = open + interval;
        break;
    }
    case Harmonic::Artificial:
    case Harmonic::Tapped:
        key += 12;
        break;
    case Harmonic::Pinch:
        key += 19;
        break;
    case Harmonic::Semi:
        break;
    }
    return std::clamp(key, 0, 127);
}

std::int16_t Performer::bendValue(double semitones)
{
    // The centre is 8192 and half the range upwards gives 12288. A full bend up would come to
    // 16384, one more than 14 bits hold, so the clamp brings it to 16383; wider bends stop at the
    // limits.
    const double v = 8192.0 + semitones / kBendRange * 8192.0;
    return static_cast<std::int16_t>(std::clamp(std::lround(v), 0L, 16383L));
}

} // namespace wyn
