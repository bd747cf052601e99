#pragma once

#include "events/rational.h"
#include "kv/attributecontainer.h"
#include "kv/keysignature.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kv {

class Beat;
class MasterBar;
class MasterTrack;
class Score;
class Track;
class Voice;

// The beats found at one drawing offset of a bar, at most one per voice, in voice order. Held
// by value, so that looking them up allocates nothing.
class BeatsAtOffset
{
public:
    using const_iterator = Beat* const*;

    void push_back(Beat* beat) { m_beats[m_count++] = beat; }
    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    Beat* operator[](int i) const { return m_beats[size_t(i)]; }
    Beat* front() const { return m_beats[0]; }
    Beat* back() const { return m_beats[size_t(m_count - 1)]; }
    const_iterator begin() const { return m_beats.data(); }
    const_iterator end() const { return m_beats.data() + m_count; }

private:
    std::array<Beat*, 4> m_beats{};
    int m_count = 0;
};

// The content of one track at one master bar on one staff: clef, ottava, simile mark and four
// voices. Owned by its track.
class Bar : public AttributeContainer
{
public:
    // Clefs: a sign on a staff line, some with an octave below or above (Music places notes).
    enum Clef : int
    {
        NoClef = 0,
        Treble = 1,  // G on the second line
        Bass = 2,    // F on the fourth line
        Alto = 3,    // C on the third line
        Tenor = 4,   // C on the fourth line
        Neutral = 5, // percussion
        TrebleOctaveDown = 6,
        BassOctaveDown = 7,
        BaritoneF = 8,     // F on the third line
        French = 9,        // G on the first line
        BaritoneC = 10,    // C on the fifth line
        MezzoSoprano = 11, // C on the second line
        Soprano = 12,      // C on the first line
        TrebleOctaveUp = 13,
        BassOctaveUp = 14,
        Tablature = 15,
        LastClef = Tablature
    };
    enum SimileMark : int
    {
        NoSimile = 0,
        Simile = 16,
        DoubleSimileFirst = 33,
        DoubleSimileSecond = 34
    };
    static constexpr int VoiceCount = 4;

    Bar(Track* track, int index, int staff);
    ~Bar() override;
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;

    int index() const { return m_index; }
    int staffIndex() const { return m_staff; }
    Track* parentTrack() const { return m_track; }
    MasterTrack* masterTrack() const;
    MasterBar* masterBar() const;
    Score* score() const;
    Bar* previousBar() const;
    Bar* nextBar() const;
    // The track's instrument type bits.
    int type() const;

    // A clef that takes over inside the bar, from a drawing offset on.
    struct ClefChange
    {
        utils::rational offset;
        int clef = Treble;
        bool operator==(const ClefChange& other) const
        {
            return offset == other.offset && clef == other.clef;
        }
    };

    // The clef at the bar's start.
    int clef() const { return m_clef; }
    // Refuses values outside NoClef..LastClef.
    bool setClef(int clef);
    // The clefs that change inside the bar, by ascending offset (all after the start); none by
    // default.
    const std::vector<ClefChange>& clefChanges() const { return m_clefChanges; }
    // Refuses (and keeps the old list) a clef outside NoClef..LastClef, an offset not after
    // the start, or offsets out of order.
    bool setClefChanges(const std::vector<ClefChange>& changes);
    // The clef in force at a drawing offset of the bar, and at its end.
    int clefAt(const utils::rational& offset) const;
    int lastClef() const { return m_clefChanges.empty() ? m_clef : m_clefChanges.back().clef; }
    // The key the score writes on this staff where it differs from the master bar's key seen
    // through the track's transposition: another spelling (Gb for F#), or the staff's own key
    // (a piano part whose staves write different keys); none by default.
    const std::optional<KeySignature>& writtenKey() const { return m_writtenKey; }
    void setWrittenKey(const std::optional<KeySignature>& key);
    // Lines of the staff (a percussion staff may have one); 5 by default.
    int lineCount() const { return m_lineCount; }
    // Refuses values outside 1..5.
    bool setLineCount(int count);
    // -2 15ma, -1 8va, 0 none, 1 8vb, 2 15mb.
    int ottavia() const { return m_ottavia; }
    bool setOttavia(int ottavia);
    int simileMark() const { return m_simileMark; }
    bool isSimileBar() const { return m_simileMark != NoSimile; }
    bool setSimileMark(int mark);

    int voiceCount() const { return VoiceCount; }
    // Voice 0..3, or null.
    Voice* voice(int index) const;

    bool isEmpty() const;
    bool isEmptyOrFullOfRests() const;
    // Played length of a voice, or of the longest voice when voice is -1.
    utils::rational totalLength(int voice = -1) const;
    // Whether a voice fills the nominal bar length; exactOnly refuses overfull voices too.
    bool isVoiceComplete(int voice, bool exactOnly = true) const;
    // Drawing offsets of the beats of one voice, or of every voice (-1), in order.
    std::set<utils::rational> beatDrawingOffsets(int voice = -1) const;
    // The smallest drawing offset of any voice; 0 for an empty bar.
    utils::rational firstDrawingOffset() const;
    // The beats at a drawing offset: a binary search in each voice's cached offsets.
    BeatsAtOffset findBeatAtDrawingOffset(const utils::rational& offset) const;
    Beat* findBeatAtDrawingOffset(const utils::rational& offset, int voice) const;
    // The non-grace beat of a voice that sounds at offset (started at or before it), or null.
    Beat* findBeatAtSoundingOffset(const utils::rational& offset, int voice) const;
    // The beat of a voice starting at offset, else the nearest one in a direction (1 later, -1
    // earlier, 0 either, the earlier on a tie); grace beats are passed over when skipGraces.
    // Null when none lies that way (barqueries.cpp).
    Beat* findNearestBeatAtSoundingOffset(const utils::rational& offset, int direction,
                                          bool skipGraces, int voice = 0) const;
    // Staff lines reachable on this bar: from the line of the highest pitch of the track's
    // range (highLine) to the lowest (lowLine), written in the bar's clef with its ottava plus
    // the extra ottava; limitLine clamps a line into that range.
    int highLine(int ottavia = 0) const;
    int lowLine(int ottavia = 0) const;
    int limitLine(int line, int ottavia = 0) const;
    // Written pitch of a sounding pitch on this bar's track (instrument and notation
    // transposition; the latter not in concert tone).
    int writtenPitch(int pitch) const;
    // Written pitch as standard notation shows it: writtenPitch, and on a stringed track of a
    // score that uses the tuning offset (not in concert tone) without the capo and with the
    // tuning's pitch offset added (GuitarTuning::pitchOffset).
    int displayedPitch(int pitch) const;
    // The accidental the bar's key (Music::keySignatureForBar) gives the natural note on a
    // staff line in the bar's clef: Sharp, Flat or Natural.
    int keyAccidentalForLine(int line) const;
    // Last beat of the first non-empty voice from voice 0, or null.
    Beat* lastBeat() const;

    bool setAttribute(std::uint32_t id, const utils::Variant& value) override;

    // Structure, driven by the track.
    void setIndex(int index) { m_index = index; }
    void setClefSilently(int clef) { m_clef = clef; }

protected:
    void attributeChanged(std::uint32_t id) override;

private:
    void announceModified() const;

    Track* m_track;
    int m_index;
    int m_staff;
    int m_clef = Treble;
    std::vector<ClefChange> m_clefChanges;
    int m_ottavia = 0;
    int m_simileMark = NoSimile;
    std::optional<KeySignature> m_writtenKey;
    int m_lineCount = 5;
    std::array<std::unique_ptr<Voice>, VoiceCount> m_voices;
};

// Whether a voice of a bar fills its nominal length (exactOnly: and does not overflow it).
bool isBarComplete(const Bar* bar, int voice, bool exactOnly);

} // namespace kv
