#pragma once

#include "kv/beat.h"
#include "kv/noteaccidental.h"
#include "kv/notename.h"

#include <cstdint>
#include <vector>

namespace kv {

class Bar;
class Beat;
class Score;

// One note of a beat. On a stringed track it is a string (0 = lowest) and a fret counted from
// the capo, and its pitch follows the track's tuning and capo; on other tracks it is a MIDI
// pitch (for drums, the percussion key of a kit element). Enumerated values out of range are
// refused (the setter returns false).
class Note
{
public:
    enum AccentFlags : int
    {
        Staccato = 1,
        Staccatissimo = 2,
        StrongAccent = 4,
        Accent = 8,
        Tenuto = 0x10
    };
    enum SlideFlags : int
    {
        ShiftSlide = 1,
        LegatoSlide = 2,
        SlideOutDown = 4,
        SlideOutUp = 8,
        SlideInFromBelow = 0x10,
        SlideInFromAbove = 0x20
    };
    static constexpr int GhostNote = 2;
    static constexpr int NoString = -1;
    static constexpr int NoLine = -1000;

    // Bend kinds (Bend::type) among 1 to 7.
    enum BendType : int
    {
        NoBend = 0,
        BendUp = 1,
        PreBend = 2,
        BendRelease = 4,
        BendUpAndRelease = 5,
        PreBendAndRelease = 7
    };
    // Ornaments (ornament()).
    enum Ornament : int
    {
        NoOrnament = 0,
        Turn = 1,
        InvertedTurn = 2,
        Mordent = 3,
        InvertedMordent = 4
    };
    // Left-hand fingerings (leftHandFingering()): the thumb, then the fingers to 5, and an open
    // string.
    static constexpr int ThumbFinger = 1;
    static constexpr int OpenStringFinger = 6;

    struct Bend
    {
        int type = 0; // BendType: 0 none, 1..7
        // Hundredths of a tone (100 = full), at most MaxBendAmount either way.
        int origin = 0;
        int middle = 0;
        int destination = 0;
        bool stopper = false;
        bool operator==(const Bend&) const = default;
    };

    struct Harmonic
    {
        int type = -1; // -1 none, 0 natural, 1 artificial, 2 pinch, 3 tapped, 4 semi, 5 feedback
        float fret = 0.0f;
        bool operator==(const Harmonic&) const = default;
    };

    // How the score spells the written note: its letter step (0 C .. 6 B; -1 = spelled by the
    // key) and accidental; shown writes the accidental even where the key and the bar imply it.
    // beyond: semitones the written note lies past its accidental, for an alteration no sign
    // reaches (a triple sharp is a double sharp and 1).
    struct Spelling
    {
        int step = -1;
        int accidental = Natural;
        bool shown = false;
        int beyond = 0;
        bool operator==(const Spelling&) const = default;
    };

    Note(Beat* beat, int string, int fret, int pitch);

    Beat* parentBeat() const { return m_beat; }
    Bar* bar() const;
    Score* score() const;
    int index() const;
    // The track's instrument type bits.
    int type() const;

    int string() const { return m_string; }
    int fret() const { return m_fret; }
    // Refuses a negative fret or a string outside the track's strings.
    bool setStringAndFret(int string, int fret);
    // Whether string and fret exist on the track's instrument (false for non-stringed notes).
    bool isFretValid() const;
    // MIDI pitch as played (tuning + capo + fret on stringed tracks), -1 when unknown.
    int pitch() const;
    // The pitch that sounds (the same as pitch(); written pitches come from the notation's
    // transposition).
    int soundingPitch() const { return pitch(); }
    // Refused on stringed tracks (their pitch follows string and fret) and outside 0..127.
    bool setPitch(int pitch);

    // The head a drum note is written with; KitHead draws the head of the kit element it plays.
    enum HeadShape : int
    {
        KitHead = 0,
        NormalHead,
        CrossHead,
        CircleCrossHead,
        DiamondHead,
        TriangleHead,
        SlashHead,
        SquareHead,
        // Written without a head: the stem, flags and beams stand alone.
        NoHead
    };
    int headShape() const { return m_headShape; }
    bool setHeadShape(int shape);
    // Whether a written head shape is drawn black or hollow: by the note value (black for
    // quarters and shorter), or always as the score writes it. The kit's heads ignore it.
    enum HeadFill : int
    {
        FillByValue = 0,
        FilledHead,
        HollowHead
    };
    int headFill() const { return m_headFill; }
    bool setHeadFill(int fill);
    // Drum heads: the glyph ids of the note's head shape in its fill, else of the kit element
    // it plays (plain heads otherwise).
    int wholeFontId() const;
    int halfFontId() const;
    int quarterFontId() const;

    bool isDead() const { return m_dead; }
    void setDead(bool on);
    // A note the score does not print: it keeps its time and sounds, and notation draws nothing
    // of it (a beat whose notes are all hidden draws no head, stem, flag, beam or tuplet mark).
    bool isHidden() const { return m_hidden; }
    void setHidden(bool on);
    // The score prints the note without its beat's augmentation dots.
    bool areDotsHidden() const { return m_dotsHidden; }
    void setDotsHidden(bool on);
    int antiAccent() const { return m_antiAccent; }
    bool setAntiAccent(int value);
    int accentFlags() const { return m_accents; }
    bool setAccentFlags(int flags);
    // The side of the staff the note's articulations stand on: the usual side (opposite the
    // stem, or the voice's side when voices share the staff) or the one the score writes.
    enum MarkPlacement : int
    {
        UsualSide = 0,
        Above = 1,
        Below = 2
    };
    int articulationPlacement() const { return m_articulationPlacement; }
    bool setArticulationPlacement(int placement);
    // The side of the ornaments (trill, turns, mordents, the wavy line) and of the technical
    // marks (fingerings, bow and pick strokes); MarkPlacement values.
    int ornamentPlacement() const { return m_ornamentPlacement; }
    bool setOrnamentPlacement(int placement);
    int technicalPlacement() const { return m_technicalPlacement; }
    bool setTechnicalPlacement(int placement);
    // Tied to the note on the same string (stringed) or step of the previous beat.
    bool isTieDestination() const { return m_tieDestination; }
    void setTieDestination(bool on);
    // The next beat carries a tied note continuing this one.
    bool isTieOrigin() const { return tieDestination() != nullptr; }
    Note* tieDestination() const;
    bool hasLetRing() const { return m_letRing; }
    void setLetRing(bool on);
    bool hasPalmMute() const { return m_palmMute; }
    void setPalmMute(bool on);
    int leftHandFingering() const { return m_leftFinger; }
    bool setLeftHandFingering(int finger);
    int rightHandFingering() const { return m_rightFinger; }
    bool setRightHandFingering(int finger);
    // A fingering written on the note after the first one of its hand: one more finger of a
    // stack, a finger that takes over the held note from the one before it (substitution), or
    // an alternative to the one before it. Playback and tablature read the first ones only.
    struct FurtherFingering
    {
        enum Joint : int
        {
            Stacked = 0,
            Substitution = 1,
            Alternate = 2
        };
        int finger = 0; // leftHandFingering or rightHandFingering values
        bool rightHand = false;
        int placement = UsualSide;
        int joint = Stacked;
        bool operator==(const FurtherFingering&) const = default;
    };
    static constexpr size_t MaxFurtherFingerings = 9;
    const std::vector<FurtherFingering>& furtherFingerings() const { return m_furtherFingerings; }
    bool hasFurtherFingering(bool rightHand) const
    {
        for (const FurtherFingering& f : m_furtherFingerings) {
            if (f.rightHand == rightHand)
                return true;
        }
        return false;
    }
    // Refuses a finger out of its hand's range, an unknown placement or joint, and more than
    // MaxFurtherFingerings.
    bool addFurtherFingering(const FurtherFingering& fingering);
    void clearFurtherFingerings();
    int ornament() const { return m_ornament; }
    bool setOrnament(int value);
    int vibrato() const { return m_vibrato; }
    bool setVibrato(int value);
    bool isTrilled() const { return m_trillFret >= 0; }
    int trillFret() const { return m_trillFret; }
    bool setTrillFret(int fret);
    bool isBended() const { return m_bend.type != 0; }
    const Bend& bend() const { return m_bend; }
    // Two octaves, as far as a whammy bar goes.
    static constexpr int MaxBendAmount = 1200;
    bool setBend(const Bend& bend);
    bool isSlided() const { return m_slideFlags != 0; }
    int slideFlags() const { return m_slideFlags; }
    bool setSlideFlags(int flags);
    // 1 glissando, 2 portamento.
    int glide() const { return m_glide; }
    bool setGlide(int value);
    bool isHarmonic() const { return m_harmonic.type >= 0; }
    const Harmonic& harmonic() const { return m_harmonic; }
    bool setHarmonic(const Harmonic& harmonic);
    bool isTapped() const { return m_tapped; }
    void setTapped(bool on);
    bool isLeftHandTapped() const { return m_leftTapped; }
    void setLeftHandTapped(bool on);
    bool showStringNumber() const { return m_showString; }
    void setShowStringNumber(bool on);
    // The string a note of an instrument without frets (a violin, a piano part written for
    // one) is marked to be played on, 1 the highest, drawn as a number in a circle; 0 = none.
    // Refuses values outside 0..MaxWrittenString.
    static constexpr int MaxWrittenString = 12;
    int writtenString() const { return m_writtenString; }
    bool setWrittenString(int string);
    // Hammer-on or pull-off to the same string of the next beat.
    bool isHopoOrigin() const { return m_hopoOrigin; }
    void setHopoOrigin(bool on);
    // Staff line of an unpitched note as the score places it; NoLine takes its kit element's.
    int unpitchedLine() const { return m_unpitchedLine; }
    // Refuses lines more than 20 half spaces off the staff.
    bool setUnpitchedLine(int line);
    const Spelling& spelling() const { return m_spelling; }
    // Refuses a step outside -1..6, an accidental outside DoubleFlat..DoubleSharp, and a beyond
    // other than 0 or one more semitone on the side of a double sharp or double flat.
    bool setSpelling(const Spelling& spelling);

    // Chains (notequeries.cpp). The next / previous note is the note on the same string in the
    // next / previous beat of the voice (Beat::WalkFlags); off stringed tracks it is the note at
    // the same pitch, and where either beat holds that pitch more than once (an enharmonic
    // unison, one pitch on two written strings), the one written on the same step and string.
    Note* nextNote(int flags = Beat::CrossBars | Beat::SkipGraces) const;
    Note* previousNote(int flags = Beat::CrossBars | Beat::SkipGraces) const;
    // The note whose tie ends on this one, and both ends of the tie chain through this note.
    Note* tieOrigin() const;
    Note* firstNoteOfTieChain() const;
    Note* lastNoteOfTieChain() const;
    // Hammer-on / pull-off: its destination is the next note; null without one.
    Note* hopoDestination() const;
    bool isHopoDestination() const;
    // A hammer-on or pull-off without a next note to land on.
    bool hasIncompleteHopo() const { return m_hopoOrigin && hopoDestination() == nullptr; }
    bool hasLegatoSlide() const { return (m_slideFlags & LegatoSlide) != 0; }
    // Shift and legato slides go to the next note: its end, and the note that slides into this.
    Note* slideEnd() const;
    Note* slideBegin() const;
    bool isLegatoSlideDestination() const;
    // A shift or legato slide without a next note, or to a note on the same fret (pitch).
    bool hasSlideError() const;
    // The last note reached through hammer-ons and legato slides from this one (this note
    // when it starts no chain).
    Note* legatoChainEnd() const;
    // Staff line of the written note in its bar's clef and ottava (see Music).
    int staffLine() const;
    // How standard notation writes the note (notequeries.cpp). The written pitch is the bar's
    // Bar::displayedPitch of the note's pitch. The name is the note's spelling when that names
    // the written pitch; else it spells it with flats in a key with flats (or in a flat tuning
    // when the key has no accidentals), with sharps otherwise; the line is
    // that name's line in the bar's clef with the bar's and the beat's ottava, and on a drum kit
    // the note's unpitched line or else its kit element's. -1, C4 and line 0 for a note without a
    // pitch or a bar.
    int displayedPitch() const;
    NoteName displayedName() const;
    NoteAccidental displayedAccidental() const;
    // Semitones the written note stands from its letter: those of its displayed accidental, or
    // three for the triple sharp or flat its spelling writes.
    int displayedAlteration() const;
    int displayedStaffLine() const;

private:
    void changed();
    bool setChoice(int& field, int value, int low, int high);
    bool sameLine(const Note& other) const;
    // The note of `beat` on this note's line that is also its own counterpart in this note's
    // beat (see nextNote); null without one.
    Note* counterpartIn(const Beat* beat) const;
    // The note of `beat` on this note's line nearest its written step and string.
    Note* likeliestIn(const Beat& beat) const;

    Beat* m_beat;
    int m_string;
    int m_fret;
    int m_pitch;
    bool m_dead = false;
    bool m_hidden = false;
    bool m_dotsHidden = false;
    int m_antiAccent = 0;
    int m_headShape = KitHead;
    int m_headFill = FillByValue;
    int m_accents = 0;
    int m_articulationPlacement = UsualSide;
    int m_ornamentPlacement = UsualSide;
    int m_technicalPlacement = UsualSide;
    bool m_tieDestination = false;
    bool m_letRing = false;
    bool m_palmMute = false;
    int m_leftFinger = 0;
    int m_rightFinger = 0;
    int m_ornament = 0;
    int m_vibrato = 0;
    int m_trillFret = -1;
    Bend m_bend;
    int m_slideFlags = 0;
    int m_glide = 0;
    Harmonic m_harmonic;
    bool m_tapped = false;
    bool m_leftTapped = false;
    bool m_showString = false;
    int m_writtenString = 0;
    std::vector<FurtherFingering> m_furtherFingerings;
    bool m_hopoOrigin = false;
    Spelling m_spelling;
    int m_unpitchedLine = NoLine;
};

} // namespace kv
