#pragma once

#include "events/rational.h"
#include "kv/attributecontainer.h"
#include "kv/barsection.h"
#include "kv/direction.h"
#include "kv/keysignature.h"
#include "kv/timesignature.h"

#include <optional>
#include <vector>

namespace kv {

class Bar;
class MasterTrack;
class Score;
class Track;

// What every track shares at one bar: metre, key, repeats, sections, directions ... Owned by the
// master track. Setters announce their change on the score; those that can refuse a value
// return false and then change nothing.
class MasterBar : public AttributeContainer
{
public:
    using Section = BarSection;

    struct FermataInfo
    {
        int type = 0;             // 0 short, 1 medium, 2 long
        utils::rational position; // quarter notes from the bar start
        bool below = false;       // written under the staff, the mirrored sign
        bool operator==(const FermataInfo&) const = default;
    };

    enum TripletFeel : int
    {
        NoTripletFeel,
        Eighth,
        Sixteenth,
        DottedEighth,
        DottedSixteenth,
        ScottishEighth,
        ScottishSixteenth
    };

    explicit MasterBar(MasterTrack* parent);
    ~MasterBar() override;
    MasterBar(const MasterBar&) = delete;
    MasterBar& operator=(const MasterBar&) = delete;

    int index() const { return m_index; }
    MasterTrack* parentMasterTrack() const { return m_parent; }
    MasterBar* previousMasterBar() const;
    MasterBar* nextMasterBar() const;
    // Nearest bar before / after this one that carries a section, or null.
    MasterBar* previousMarkedMasterBar() const;
    MasterBar* nextMarkedMasterBar() const;
    // The bar of a track at this index, staff 0.
    Bar* barOfTrack(const Track* track) const;
    Score* score() const;

    const TimeSignature& timeSignature() const { return m_timeSignature; }
    void setTimeSignature(const TimeSignature& ts);
    const KeySignature& keySignature() const { return m_keySignature; }
    void setKeySignature(const KeySignature& ks);
    bool hasFreeTime() const { return m_freeTime; }
    void setFreeTime(bool on);

    bool hasRepeatStart() const { return m_repeatStart; }
    void setRepeatStart(bool on);
    bool hasRepeatEnd() const { return m_repeatCount > 0; }
    // Times the repeated part is played (2 for a plain repeat); 0 = no repeat end.
    int repeatCount() const { return m_repeatCount; }
    void setRepeatEnd(bool on);
    // Refuses counts outside 0..99 (1 is taken as 2).
    bool setRepeatCount(int count);
    bool hasDoubleBar() const { return m_doubleBar; }
    void setDoubleBar(bool on);

    bool hasSection() const { return m_section.has_value(); }
    // The section, or null.
    const Section* section() const { return m_section ? &*m_section : nullptr; }
    void setSection(const Section& section);
    void unsetSection();

    // Endings 1..8: bit n-1 of the mask is ending n.
    bool hasAlternateEndings() const { return m_alternateEndings != 0; }
    unsigned alternateEndingMask() const { return m_alternateEndings; }
    bool isAlternateEndingSet(int n) const;
    void setAlternateEndingMask(unsigned mask);

    bool hasFermata() const { return !m_fermatas.empty(); }
    // Ordered by position.
    const std::vector<FermataInfo>& fermatas() const { return m_fermatas; }
    // Refuses a type outside 0..2 or a position outside the bar.
    bool addFermata(const FermataInfo& fermata);
    bool removeFermata(const utils::rational& position);

    bool hasTripletFeel() const { return m_tripletFeel != NoTripletFeel; }
    int tripletFeel() const { return m_tripletFeel; }
    bool setTripletFeel(int feel);

    bool hasDirection() const { return m_directions != 0; }
    bool hasDirection(Direction d) const { return (m_directions & directionBit(d)) != 0; }
    unsigned directions() const { return m_directions; }
    void setDirection(Direction d, bool on);

    // This is bar 0 of a score with an anacrusis (a pick-up bar).
    bool hasAnacrusis() const;
    // Nominal length from the time signature, in quarter notes.
    utils::rational theoricDuration() const { return m_timeSignature.duration(); }
    // Longest content among the tracks' bars; the nominal length when every bar is empty.
    utils::rational totalLength() const;
    // Played length: the content of a free-time bar (the nominal length when it is empty), the
    // content of a pick-up bar when shorter than nominal, the nominal length otherwise.
    utils::rational duration() const;

    bool setAttribute(std::uint32_t id, const utils::Variant& value) override;

    // Maintained by the master track.
    void setIndex(int index) { m_index = index; }
    // Copies metre and key from a neighbour, used when bars are inserted.
    void inheritFrom(const MasterBar& other);

protected:
    void attributeChanged(std::uint32_t id) override;

private:
    friend class MasterTrack;
    template <typename E>
    void announce(const E& event) const;

    MasterTrack* m_parent;
    int m_index = 0;
    TimeSignature m_timeSignature;
    KeySignature m_keySignature;
    bool m_freeTime = false;
    bool m_repeatStart = false;
    int m_repeatCount = 0;
    bool m_doubleBar = false;
    std::optional<Section> m_section;
    unsigned m_alternateEndings = 0;
    std::vector<FermataInfo> m_fermatas;
    int m_tripletFeel = NoTripletFeel;
    unsigned m_directions = 0;
};

} // namespace kv
