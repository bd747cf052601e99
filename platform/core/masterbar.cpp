/*
 * Holds what one bar position shares across the tracks, such as signatures, repeats, fermatas and
 * section. Time signature, key and triplet feel go through the parent MasterTrack, which writes
 * the fields of a range of bars and reports it in one event; setters such as setFreeTime change
 * the field here and announce it themselves. Neighbours and track bars are found through m_index,
 * so the parent renumbers bars after inserting or removing. The parent sums duration() into its
 * cached start offsets, so a change that affects length has to invalidate them.
 */
#include "kv/masterbar.h"

#include "kv/bar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/track.h"

#include <algorithm>

namespace kv {

MasterBar::MasterBar(MasterTrack* parent) : m_parent(parent) {}

MasterBar::~MasterBar() = default;

Score* MasterBar::score() const
{
    return m_parent ? m_parent->score() : nullptr;
}

// A bar without a parent, or whose parent has no score, changes silently.
template <typename E>
void MasterBar::announce(const E& event) const
{
    if (Score* s = score())
        s->notifyChange(event);
}

MasterBar* MasterBar::previousMasterBar() const
{
    // For bar 0 this asks for index -1, which the parent answers with null; that ends the backward
    // search for sections.
    return m_parent ? m_parent->masterBar(m_index - 1) : nullptr;
}

MasterBar* MasterBar::nextMasterBar() const
{
    return m_parent ? m_parent->masterBar(m_index + 1) : nullptr;
}

MasterBar* MasterBar::previousMarkedMasterBar() const
{
    for (MasterBar* b = previousMasterBar(); b; b = b->previousMasterBar()) {
        if (b->hasSection())
            return b;
    }
    return nullptr;
}

MasterBar* MasterBar::nextMarkedMasterBar() const
{
    for (MasterBar* b = nextMasterBar(); b; b = b->nextMasterBar()) {
        if (b->hasSection())
            return b;
    }
    return nullptr;
}

Bar* MasterBar::barOfTrack(const Track* track) const
{
    return track ? track->bar(m_index, 0) : nullptr;
}

void MasterBar::setTimeSignature(const TimeSignature& ts)
{
    // The parent writes m_timeSignature directly and does not call this setter, so there is no
    // recursion. A bar without a parent just stores the value.
    if (m_parent)
        m_parent->setTimeSignature(m_index, m_index, ts);
    else
        m_timeSignature = ts;
}

void MasterBar::setKeySignature(const KeySignature& ks)
{
    if (m_parent)
        m_parent->setKeySignature(m_index, m_index, ks);
    else
        m_keySignature = ks;
}

bool MasterBar::setTripletFeel(int feel)
{
    if (feel < NoTripletFeel || feel > ScottishSixteenth)
        return false;
    if (m_parent)
        return m_parent->setTripletFeel(m_index, m_index, feel);
    m_tripletFeel = feel;
    return true;
}

void MasterBar::setFreeTime(bool on)
{
    if (m_freeTime == on)
        return;
    m_freeTime = on;
    // Free time switches duration() from the nominal length to the content length. The cached
    // offsets are dropped before the event so that listeners read new ones.
    if (m_parent)
        m_parent->invalidateOffsets();
    announce(evt::MasterBarFreeTime{m_index});
}

void MasterBar::setRepeatStart(bool on)
{
    if (m_repeatStart == on)
        return;
    m_repeatStart = on;
    announce(evt::MasterBarRepeat{m_index});
}

void MasterBar::setRepeatEnd(bool on)
{
    // Switching on keeps a larger count, so 4 stays 4 while 0 becomes 2; switching off stores 0.
    setRepeatCount(on ? std::max(2, m_repeatCount) : 0);
}

bool MasterBar::setRepeatCount(int count)
{
    if (count < 0 || count > 99)
        return false;
    // A repeated passage is played at least twice, so 1 is stored as 2.
    if (count == 1)
        count = 2;
    if (m_repeatCount == count)
        return true;
    m_repeatCount = count;
    announce(evt::MasterBarRepeat{m_index});
    return true;
}

void MasterBar::setDoubleBar(bool on)
{
    if (m_doubleBar == on)
        return;
    m_doubleBar = on;
    announce(evt::MasterBarDoubleBar{m_index});
}

void MasterBar::setSection(const Section& section)
{
    // There is no comparison with the old section, so setting an equal one is announced too. The
    // event points at the stored section, not at the argument.
    m_section = section;
    announce(evt::SetBarSection{m_index, &*m_section});
}

void MasterBar::unsetSection()
{
    if (!m_section)
        return;
    m_section.reset();
    announce(evt::UnsetBarSection{m_index});
}

bool MasterBar::isAlternateEndingSet(int n) const
{
    // Endings count from 1: ending 3 is bit 2, value 4. The range check also keeps the shift
    // amount valid.
    return n >= 1 && n <= 8 && (m_alternateEndings & (1u << (n - 1))) != 0;
}

void MasterBar::setAlternateEndingMask(unsigned mask)
{
    mask &= 0xffu;
    if (m_alternateEndings == mask)
        return;
    m_alternateEndings = mask;
    announce(evt::MasterBarAlternateEndings{m_index});
}

bool MasterBar::addFermata(const FermataInfo& fermata)
{
    if (fermata.type < 0 || fermata.type > 2 || fermata.position < 0 ||
        fermata.position >= theoricDuration())
        return false;
    // The list stays sorted by position with one fermata per position. This finds the first entry
    // not before the new one, which is either replaced or marks the insertion point.
    auto it = std::find_if(m_fermatas.begin(), m_fermatas.end(),
                           [&](const FermataInfo& f) { return !(f.position < fermata.position); });
    if (it != m_fermatas.end() && it->position == fermata.position)
        *it = fermata;
    else
        m_fermatas.insert(it, fermata);
    announce(evt::MasterBarFermata{m_index});
    return true;
}

bool MasterBar::removeFermata(const utils::rational& position)
{
    auto it = std::find_if(m_fermatas.begin(), m_fermatas.end(),
                           [&](const FermataInfo& f) { return f.position == position; });
    if (it == m_fermatas.end())
        return false;
    m_fermatas.erase(it);
    announce(evt::MasterBarFermata{m_index});
    return true;
}

void MasterBar::setDirection(Direction d, bool on)
{
    if (d < Direction::Coda || d >= Direction::Count || hasDirection(d) == on)
        return;
    if (on)
        m_directions |= directionBit(d);
    else
        m_directions &= ~directionBit(d);
    const int bars[1] = {m_index};
    announce(evt::MasterBarDirection{1, bars});
}

bool MasterBar::hasAnacrusis() const
{
    return m_index == 0 && m_parent && m_parent->hasAnacrusis();
}

utils::rational MasterBar::totalLength() const
{
    // The result is the longest content over every staff of every track at this index, skipping
    // empty bars.
    utils::rational longest;
    bool any = false;
    if (m_parent && m_parent->model()) {
        const ScoreModel* model = m_parent->model();
        for (int t = 0; t < model->trackCount(); ++t) {
            const Track* track = model->track(t);
            for (int s = 0; s < track->staffCount(); ++s) {
                const Bar* bar = track->bar(m_index, s);
                if (!bar || bar->isEmpty())
                    continue;
                any = true;
                const utils::rational length = bar->totalLength(-1);
                if (length > longest)
                    longest = length;
            }
        }
    }
    // When no staff has content, the nominal length stands in instead of zero.
    return any ? longest : theoricDuration();
}

utils::rational MasterBar::duration() const
{
    if (m_freeTime)
        return totalLength();
    if (!hasAnacrusis())
        return theoricDuration();
    // An anacrusis can only shorten the bar: in a bar of four beats, one beat of content gives
    // one, while five beats or none give four.
    const utils::rational content = totalLength();
    if (content > 0 && content < theoricDuration())
        return content;
    return theoricDuration();
}

bool MasterBar::setAttribute(std::uint32_t id, const utils::Variant& value)
{
    return AttributeContainer::setAttribute(id, value);
}

void MasterBar::attributeChanged(std::uint32_t id)
{
    announce(evt::MasterBarAttribute{m_index, id});
}

void MasterBar::inheritFrom(const MasterBar& other)
{
    // Repeats, endings, fermatas and section are not carried over. Nothing is announced, as the
    // parent calls this on bars not yet in its list.
    m_timeSignature = other.m_timeSignature;
    m_keySignature = other.m_keySignature;
    m_tripletFeel = other.m_tripletFeel;
}

} // namespace kv
