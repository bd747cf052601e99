/*
 * Builds a four-bar piece for three tracks as plain timeline data; the play order names the bars
 * twice, so the notes are written once. Notes are placed by absolute tick, in multiples of the
 * quarter Q and the bar kBar. n() fills the common fields, and a note that needs more is kept in a
 * local, completed and then pushed.
 */
#include "demoscore.h"

using namespace wyn;

namespace {

constexpr int Q = kTicksPerQuarter;
constexpr int kBar = 4 * Q;

TimelineNote n(std::int64_t start, int length, int pitch, int string, std::uint32_t flags = 0,
               int velocity = 100)
{
    TimelineNote note;
    note.start = start;
    note.length = length;
    note.pitch = pitch;
    note.string = string;
    note.flags = flags;
    note.velocity = velocity;
    return note;
}

} // namespace

Timeline demoScore()
{
    Timeline t;
    t.barTicks.assign(4, kBar);
    t.playOrder = {0, 1, 2, 3, 0, 1, 2, 3}; // played twice
    // The written bars end at 4 * kBar, so the second tempo lies where the second pass begins in
    // played time.
    t.tempos = {{0, 100.0}, {4 * kBar, 108.0}};

    TimelineTrack lead;
    lead.name = "Lead guitar";
    lead.program = 29;
    lead.stringCount = 6;
    lead.pan = 0.35f;
    // Bar 1: palm-muted chugs on the low E, then a let-ring arpeggio.
    for (int e = 0; e < 4; ++e)
        lead.notes.push_back(n(e * Q / 2, Q / 2, 40, 5, PalmMute, 110));
    lead.notes.push_back(n(2 * Q, Q, 52, 3, LetRing));
    // Each of these three notes lasts a quarter but the next starts after an eighth, on another
    // string, so they overlap.
    lead.notes.push_back(n(2 * Q + Q / 2, Q, 59, 2, LetRing));
    lead.notes.push_back(n(3 * Q, Q, 64, 1, LetRing));
    // Bar 2: hammer-on and pull-off, then a bend with vibrato.
    lead.notes.push_back(n(kBar, Q / 2, 69, 1));
    lead.notes.push_back(n(kBar + Q / 2, Q / 2, 71, 1, HammerOn));
    // The pull-off from 71 back to 69 carries HammerOn too; only the falling pitch tells the two
    // apart.
    lead.notes.push_back(n(kBar + Q, Q / 2, 69, 1, HammerOn));
    TimelineNote bend = n(kBar + 2 * Q, 2 * Q, 69, 2, Vibrato);
    // The second value climbs from 0 to 2 over the first quarter of the range and then holds to
    // the end.
    bend.bend = {{0.0f, 0.0f}, {0.25f, 2.0f}, {1.0f, 2.0f}};
    lead.notes.push_back(bend);
    // Bar 3: a legato slide up, a slide out, and tremolo picking.
    TimelineNote slide = n(2 * kBar, Q, 64, 1);
    // The next note starts on the tick where this one ends, on the same string and five semitones
    // higher.
    slide.slideOut = SlideOut::Legato;
    lead.notes.push_back(slide);
    TimelineNote slideOut = n(2 * kBar + Q, Q, 69, 1);
    slideOut.slideOut = SlideOut::Down;
    lead.notes.push_back(slideOut);
    TimelineNote tremolo = n(2 * kBar + 2 * Q, 2 * Q, 76, 0);
    tremolo.tremoloTicks = Q / 4;
    lead.notes.push_back(tremolo);
    // Bar 4: natural harmonics at the 12th and 7th frets, a dead note and a tied wide vibrato.
    TimelineNote h12 = n(3 * kBar, Q, 52, 5);
    // n() leaves the fret at its default; the two harmonics set it themselves.
    h12.fret = 12;
    h12.harmonic = Harmonic::Natural;
    TimelineNote h7 = n(3 * kBar + Q, Q, 54, 3);
    h7.fret = 7;
    h7.harmonic = Harmonic::Natural;
    lead.notes.push_back(h12);
    lead.notes.push_back(h7);
    lead.notes.push_back(n(3 * kBar + 2 * Q, Q / 2, 57, 2, DeadNote));
    lead.notes.push_back(n(3 * kBar + 2 * Q + Q / 2, Q / 2, 64, 1, WideVibrato));
    // Starts where the note before ends, with its pitch and string, as a tie needs.
    lead.notes.push_back(n(3 * kBar + 3 * Q, Q, 64, 1, Tie | WideVibrato));

    TimelineTrack bass;
    bass.name = "Bass";
    bass.program = 33;
    bass.stringCount = 4;
    bass.pan = 0.55f;
    const int roots[4] = {28, 33, 31, 28};
    TimelineTrack drums;
    drums.name = "Drums";
    drums.drums = true;
    for (int bar = 0; bar < 4; ++bar) {
        for (int e = 0; e < 8; ++e) {
            // An eighth-note grid: bar 1, e 3 gives 4 Q + 1.5 Q = 5.5 Q.
            const std::int64_t at = bar * kBar + e * Q / 2;
            // Ending 20 ticks before the next eighth leaves a gap between repeated notes of the
            // same pitch.
            bass.notes.push_back(n(at, Q / 2 - 20, roots[bar], 3, e % 2 ? 0 : 0, e % 2 ? 90 : 110));
            drums.notes.push_back(n(at, Q / 4, 42, -1, 0, e % 2 ? 70 : 90));
            if (e == 0 || e == 5)
                drums.notes.push_back(n(at, Q / 4, 36, -1, 0, 115));
            if (e == 2 || e == 6)
                drums.notes.push_back(n(at, Q / 4, 38, -1, 0, 110));
        }
    }
    drums.notes.push_back(n(0, Q, 49, -1, 0, 110));

    t.tracks = {lead, bass, drums};
    return t;
}
