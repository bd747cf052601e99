#pragma once

#include "events/rational.h"
#include "kv/attributecontainer.h"
#include "kv/rhythmvalue.h"
#include "kv/scoremodelindex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class Bar;
class Note;
class Score;
class Voice;

// A chord or rest of one voice: its rhythm, its notes and what is written on it. Owned by its
// voice. Enumerated values out of range are refused (the setter returns false).
class Beat : public AttributeContainer
{
public:
    enum GraceType : int
    {
        NoGrace = 0,
        Appoggiatura = 1,
        Acciaccatura = 2
    };
    enum Direction : int
    {
        NoDirection = 0,
        Down = 1,
        Up = 2
    };
    // Flags of previousBeat / nextBeat.
    enum WalkFlags : int
    {
        InsideBar = 0,
        CrossBars = 1,
        SkipGraces = 2
    };
    static constexpr int LyricsLines = 5;

    struct WhammyBar
    {
        int type = 0; // 0 none, 1 dive, 2 dip, 3 hold, 4 pre-dive, 5 pre-dive and dive
        bool extend = false;
        // Hundredths of a tone, at most MaxWhammyAmount either way.
        float origin = 0.0f;
        float middle = 0.0f;
        float destination = 0.0f;
        bool operator==(const WhammyBar&) const = default;
    };

    explicit Beat(Voice* voice, const RhythmValue& rhythm = RhythmValue());
    ~Beat() override;
    Beat(const Beat&) = delete;
    Beat& operator=(const Beat&) = delete;

    int index() const { return m_index; }
    Voice* parentVoice() const { return m_voice; }
    Bar* bar() const;
    Score* score() const;
    // The track's instrument type bits.
    int type() const;

    const RhythmValue& rhythm() const { return m_rhythm; }
    // Also drops an actual length.
    void setRhythm(const RhythmValue& rhythm);
    // Quarter notes the beat lasts: its actual length when it has one, else its written one
    // (dots and tuplets applied).
    utils::rational length() const { return m_actual > 0 ? m_actual : m_rhythm.getLength(); }
    // How long the beat lasts where a score writes a value a little apart from its time (a
    // written half that lasts less, a duration no single value has); 0 when it lasts its value.
    const utils::rational& actualLength() const { return m_actual; }
    static constexpr int MaxActualLength = 1024;
    // 0 or a length equal to the written one clears it; refused when negative or beyond
    // MaxActualLength.
    bool setActualLength(const utils::rational& length);
    utils::rational soundingLength() const { return length(); }
    utils::rational drawingLength() const { return length(); }
    utils::rational soundingOffset() const;
    utils::rational drawingOffset() const;

    bool isRest() const { return m_notes.empty(); }
    int graceType() const { return m_graceType; }
    bool isGraced() const { return m_graceType != NoGrace; }
    bool setGraceType(int type);
    // A non-grace beat right after grace beats.
    bool isPrincipalBeat() const;
    // The first grace beat of the group in front of this principal beat, or null.
    Beat* firstBeatOfGracedGroup() const;
    bool isSlashed() const { return m_slashed; }
    void setSlashed(bool on);
    // A slashed beat that shows only the beat it stands on: a slash without stem, beam or dots.
    bool isStemlessSlash() const { return m_stemlessSlash; }
    void setStemlessSlash(bool on);
    // Legato (a slur) from this beat to the next beat of its voice, across bar lines. Complete
    // when that next beat exists, incomplete without one; the next beat is its destination.
    bool hasLegato() const { return m_legato; }
    void setLegato(bool on);
    bool hasCompleteLegato() const;
    bool hasIncompleteLegato() const;
    bool isLegatoDestination() const;
    // The slurs written from and to this beat, each slur on its own: a slur that ends where the
    // next begins, or one inside another, stays apart. A voice's slurs nest: a slur ends on the
    // latest one still open, and on one beat ends come before starts. Counts run 0 to MaxSlurs;
    // beats of scores without them show their legato as slurs.
    static constexpr int MaxSlurs = 15;
    int slurStarts() const { return m_slurStarts; }
    int slurEnds() const { return m_slurEnds; }
    bool setSlurStarts(int count);
    bool setSlurEnds(int count);
    // The side a slur starting here is drawn on: the notes' own side, or the one the file writes.
    enum SlurPlacement : int
    {
        SlurAuto = 0,
        SlurAbove,
        SlurBelow
    };
    // The slurs starting here in the order they open, outermost first: index 0 to
    // slurStarts() - 1 (SlurAuto beyond). Refused for an index or placement out of range.
    int slurPlacement(int index) const;
    bool setSlurPlacement(int index, int placement);
    // One more slur starting here, around those already starting here; false at MaxSlurs.
    bool addOuterSlurStart(int placement = SlurAuto);
    // A slur from this beat to a beat of another voice of the same staff: the voice, how many
    // bars on, and the end beat's drawing offset in its bar. Such slurs stand beside the voice's
    // own nest; a beat holds up to MaxSlurs of them.
    struct VoiceSlur
    {
        int voice = 0;
        int bars = 0;
        utils::rational offset;
        int placement = SlurAuto;
        bool operator==(const VoiceSlur&) const = default;
    };
    static constexpr int MaxVoiceSlurBars = 64;
    const std::vector<VoiceSlur>& voiceSlurs() const { return m_voiceSlurs; }
    // Refused for a voice out of 0..3 or this beat's own, bars out of 0..MaxVoiceSlurBars, a
    // negative offset, an unknown placement, or past MaxSlurs.
    bool addVoiceSlur(const VoiceSlur& slur);

    int noteCount() const { return int(m_notes.size()); }
    Note* note(int index) const;
    std::vector<Note*> notes() const;
    // A new note for a string and fret (stringed tracks) or a pitch; null when refused, as is
    // a note whose pitch lies outside the MIDI range 0..127.
    Note* addStringedNote(int string, int fret);
    Note* addPitchedNote(int pitch);
    // A note of a pitch the beat already holds, written on another step or string (G#4 beside
    // Ab4, one pitch on two strings of a violin): refused on stringed tracks, outside 0..127,
    // and past MaxUnisonNotes notes of one pitch.
    static constexpr int MaxUnisonNotes = 4;
    Note* addUnisonNote(int pitch);
    bool removeNote(int index);

    // Fills index with this beat's position (score, track, bar, beat, voice, staff).
    void buildModelIndex(ScoreModelIndex& index) const;

    // The bar's line range with this beat's ottava added (Bar::highLine ...).
    int highLine() const;
    int lowLine() const;
    int limitLine(int line) const;
    // Beats before and after this one (WalkFlags); null at the ends.
    Beat* previousBeat(int flags = InsideBar) const;
    Beat* nextBeat(int flags = InsideBar) const;

    int ottavia() const { return m_ottavia; }
    bool setOttavia(int ottavia);
    // Tremolo picking: 1/2, 1/4 or 1/8 (one, two, three strokes); 0 = none.
    bool hasTremolo() const { return m_tremolo != 0; }
    const utils::rational& tremolo() const { return m_tremolo; }
    bool setTremolo(const utils::rational& value);
    bool hasArpeggio() const { return m_arpeggio != NoDirection; }
    int arpeggio() const { return m_arpeggio; }
    bool setArpeggio(int direction);
    bool hasFreeText() const { return m_texts && !m_texts->freeText.empty(); }
    const std::string& freeText() const;
    void setFreeText(const std::string& text);
    // The side of the staff the free text stands on: the usual side (above) or the one the
    // score writes; Note::MarkPlacement values.
    int textPlacement() const { return m_textPlacement; }
    bool setTextPlacement(int placement);
    // Elapsed-time mark in seconds, -1 = none.
    bool hasTimer() const { return m_timer >= 0; }
    int timer() const { return m_timer; }
    bool setTimer(int seconds);
    // Sound variation (0-based), -1 = no change.
    bool hasVariationChange() const { return m_variation >= 0; }
    int variation() const { return m_variation; }
    bool setVariation(int variation);
    const std::string& lyrics(int line) const;
    bool setLyrics(int line, const std::string& text);
    bool hasChord() const { return m_texts && !m_texts->chord.empty(); }
    const std::string& chord() const;
    void setChord(const std::string& name);
    // 1 closed, 2 open.
    bool hasWahWah() const { return m_wahWah != 0; }
    int wahWah() const { return m_wahWah; }
    bool setWahWah(int value);
    // 1 fade in, 2 fade out, 3 swell.
    bool hasFadding() const { return m_fadding != 0; }
    int fadding() const { return m_fadding; }
    bool setFadding(int value);
    // 0 none, 5 ppp .. 12 fff.
    int dynamic() const { return m_dynamic; }
    bool setDynamic(int value);
    // How an accented dynamic is written ("sfz", "fp" ...); dynamic() is the level it leaves
    // the music at. PlainDynamic writes the level itself.
    enum DynamicMark : int
    {
        PlainDynamic = 0,
        Sf,
        Sfz,
        Sffz,
        Sfffz,
        Fz,
        Rf,
        Rfz,
        Fp,
        Sfp,
        Sfpp,
        Sfzp,
        Pf,
        // Levels beyond ppp and fff, written as they stand; they play at ppp and fff.
        Pppp,
        Ppppp,
        Pppppp,
        Ffff,
        Fffff,
        Ffffff,
        DynamicMarkCount
    };
    int dynamicMark() const { return m_dynamicMark; }
    bool setDynamicMark(int mark);
    // The written letters of a mark ("" for PlainDynamic and values out of range), and the
    // mark of written letters (PlainDynamic for letters that are no accented dynamic).
    static const char* dynamicMarkName(int mark);
    static int dynamicMarkFromName(const std::string& name);
    // Whether the mark accents its beat (every mark but "pf").
    bool hasAccentedDynamic() const { return m_dynamicMark > PlainDynamic && m_dynamicMark < Pf; }
    // The letters of a dynamic the score writes that is neither a level nor a known mark
    // ("ffz", "sfmp" ...): drawn as written, with no sound of its own; empty when none.
    const std::string& dynamicText() const;
    void setDynamicText(const std::string& text);
    // Whether the score writes the dynamic on this beat as a mark of its own (imported notation):
    // it is drawn even where it repeats the level in force, and on a rest. Otherwise only a
    // change of level is drawn.
    bool isDynamicWritten() const { return m_dynamicWritten; }
    void setDynamicWritten(bool written);
    // 1 crescendo, 2 decrescendo, 3 both.
    int hairpin() const { return m_hairpin; }
    bool setHairpin(int value);
    // The side of the staff the dynamic and the hairpin stand on: the usual side (below) or the
    // one the score writes; Note::MarkPlacement values.
    int dynamicPlacement() const { return m_dynamicPlacement; }
    bool setDynamicPlacement(int placement);
    int hairpinPlacement() const { return m_hairpinPlacement; }
    bool setHairpinPlacement(int placement);
    bool hasBankChange() const { return m_texts && !m_texts->bank.empty(); }
    const std::string& bank() const;
    void setBank(const std::string& bankId);

    // Stringed technique. The pick or bow stroke: 0 none, 1 up, 2 down.
    static constexpr int PickStrokeUp = 1;
    static constexpr int PickStrokeDown = 2;
    int pickStroke() const { return m_pickStroke; }
    bool setPickStroke(int direction);
    bool hasRasgueado() const { return m_rasgueado; }
    void setRasgueado(bool on);
    int vibratoWTremBar() const { return m_vibratoTremBar; }
    bool setVibratoWTremBar(int value);
    bool isBrushed() const { return m_brush != NoDirection; }
    int brushDirection() const { return m_brush; }
    bool setBrushDirection(int direction);
    // Barre: fret (0 = none) and string count held (> 0 = half barre).
    bool hasBarre() const { return m_barreFret > 0; }
    int barreFret() const { return m_barreFret; }
    int barreString() const { return m_barreString; }
    bool setBarre(int fret, int string);
    bool isSlapped() const { return m_slapped; }
    void setSlapped(bool on);
    bool isPopped() const { return m_popped; }
    void setPopped(bool on);
    // Two octaves down or up: the farthest a bar dives or pulls.
    static constexpr float MaxWhammyAmount = 1200.0f;
    bool hasWhammyBar() const { return m_whammy.type != 0; }
    const WhammyBar& whammyBar() const { return m_whammy; }
    bool setWhammyBar(const WhammyBar& whammy);
    // Pickup selector position, -1 = unchanged.
    int pickupPosition() const { return m_pickup; }
    bool setPickupPosition(int position);
    // Volume and tone knobs of the primary (0) and secondary (1) pickup: 0..100, -1 =
    // unchanged. Refuses other pickups and values.
    int pickupVolume(int pickup) const;
    int pickupTone(int pickup) const;
    bool setPickupVolume(int pickup, int value);
    bool setPickupTone(int pickup, int value);

    bool setAttribute(std::uint32_t id, const utils::Variant& value) override;

    // Maintained by the voice.
    void setIndex(int index) { m_index = index; }
    // Called by notes that changed.
    void noteChanged(Note* note);

protected:
    void attributeChanged(std::uint32_t id) override;

private:
    template <typename E>
    void announce(const E& event) const;
    // Announces BeatChanged and the bar's modification.
    void changed();
    bool setChoice(int& field, int value, int low, int high);
    bool setPickupKnob(int index, int value);
    // Texts are rare: they live apart, created on first use, to keep beats small.
    struct Texts
    {
        std::string freeText;
        std::string dynamicText;
        std::array<std::string, LyricsLines> lyrics;
        std::string chord;
        std::string bank;
    };
    Texts& texts();

    Voice* m_voice;
    int m_index = 0;
    RhythmValue m_rhythm;
    utils::rational m_actual;
    std::vector<std::unique_ptr<Note>> m_notes;
    int m_graceType = NoGrace;
    bool m_slashed = false;
    bool m_stemlessSlash = false;
    bool m_legato = false;
    int m_slurStarts = 0;
    int m_slurEnds = 0;
    std::uint32_t m_slurPlacements = 0; // two bits for each slur start, the outermost lowest
    std::vector<VoiceSlur> m_voiceSlurs;
    int m_ottavia = 0;
    utils::rational m_tremolo;
    int m_arpeggio = NoDirection;
    int m_timer = -1;
    int m_variation = -1;
    int m_wahWah = 0;
    int m_fadding = 0;
    int m_dynamic = 0;
    int m_dynamicMark = PlainDynamic;
    int m_hairpin = 0;
    int m_dynamicPlacement = 0;
    bool m_dynamicWritten = false;
    int m_hairpinPlacement = 0;
    int m_textPlacement = 0;
    int m_pickStroke = NoDirection;
    bool m_rasgueado = false;
    int m_vibratoTremBar = 0;
    int m_brush = NoDirection;
    int m_barreFret = 0;
    int m_barreString = 0;
    bool m_slapped = false;
    bool m_popped = false;
    WhammyBar m_whammy;
    int m_pickup = -1;
    // Primary volume, secondary volume, primary tone, secondary tone.
    std::array<std::int8_t, 4> m_pickupKnobs{-1, -1, -1, -1};
    std::unique_ptr<Texts> m_texts;
};

} // namespace kv
