/*
 * Owns the master bars and the global automations, and turns bar indices into time offsets and
 * back. Range setters check both ends, write the bars' fields directly and send one event for the
 * range. Start offsets are computed on demand from MasterBar::duration() and cached, so a change
 * to bar lengths or to the list must call invalidateOffsets(). Inserting and removing bars also
 * renumbers those that follow and shifts the automations, without sending an event from here.
 */
#include "kv/mastertrack.h"

#include "cachelock.h"

#include "kv/score.h"
#include "kv/scoremodel.h"

#include <algorithm>

namespace kv {

MasterTrack::MasterTrack(ScoreModel* model)
    : m_model(model), m_automations([this](int type) {
          // The score is looked up at each change, since the model may be missing or have none.
          Score* s = score();
          if (!s)
              return;
          if (type == Automation::Tempo || type == 0)
              s->notify(evt::GlobalTempoChanged{});
          s->notifyChange(evt::AutomationChanged{-1, type});
      }),
      m_mastering([this] {
          if (Score* s = score())
              s->notifyChange(evt::MasteringChanged{});
      })
{
    // The volume-pan stage shares the track's own automations. Mastering::setEffect passes the
    // same container on when this effect is replaced by one without its own.
    m_mastering.effect(Mastering::VolumePan)->setAutomations(&m_automations);
}

MasterTrack::~MasterTrack() = default;

Score* MasterTrack::score() const
{
    return m_model ? m_model->score() : nullptr;
}

MasterBar* MasterTrack::masterBar(int index) const
{
    return index >= 0 && index < masterBarCount() ? m_bars[index].get() : nullptr;
}

void MasterTrack::setAnacrusis(bool on)
{
    if (m_anacrusis == on)
        return;
    m_anacrusis = on;
    invalidateOffsets();
    if (Score* s = score())
        s->notifyChange(evt::AnacrusisChanged{});
}

bool MasterTrack::setTimeSignature(int first, int last, const TimeSignature& ts)
{
    // masterBar() gives null outside the list, so both ends are checked before any bar is touched.
    if (!masterBar(first) || !masterBar(last) || first > last)
        return false;
    for (int i = first; i <= last; ++i)
        m_bars[i]->m_timeSignature = ts;
    // Bar durations follow the time signature, so the offsets are dropped before listeners hear of
    // the change. Key and triplet feel do not enter into duration(), and their setters leave the
    // cache alone.
    invalidateOffsets();
    if (Score* s = score())
        s->notifyChange(evt::MasterBarTimeSignature{first, last});
    return true;
}

bool MasterTrack::setKeySignature(int first, int last, const KeySignature& ks)
{
    if (!masterBar(first) || !masterBar(last) || first > last)
        return false;
    for (int i = first; i <= last; ++i)
        m_bars[i]->m_keySignature = ks;
    if (Score* s = score())
        s->notifyChange(evt::MasterBarKeySignature{first, last});
    return true;
}

bool MasterTrack::setTripletFeel(int first, int last, int feel)
{
    if (!masterBar(first) || !masterBar(last) || first > last || feel < 0 ||
        feel > MasterBar::ScottishSixteenth)
        return false;
    for (int i = first; i <= last; ++i)
        m_bars[i]->m_tripletFeel = feel;
    if (Score* s = score())
        s->notifyChange(evt::MasterBarTripletFeel{first, last});
    return true;
}

double MasterTrack::tempoValue() const
{
    const Automation* a = m_automations.automation(Automation::Tempo, 0, 0.0);
    return a ? a->value() : DefaultTempo;
}

int MasterTrack::tempoUnit() const
{
    const Automation* a = m_automations.automation(Automation::Tempo, 0, 0.0);
    return a ? a->unit() : int(Automation::QuarterUnit);
}

bool MasterTrack::setTempo(double value, int unit, const std::string& label)
{
    // The range test is negated so that NaN, which fails both comparisons, is refused as well.
    if (!(value >= 1.0 && value <= 999.0) || unit < Automation::EighthUnit ||
        unit > Automation::DottedHalfUnit)
        return false;
    m_tempoLabel = label;
    // Unit and label first, so that the announcement of the value sees them.
    if (Automation* existing = m_automations.automation(Automation::Tempo, 0, 0.0))
        existing->setUnit(unit);
    Automation* a = m_automations.setAutomation(Automation::Tempo, 0, 0.0, value);
    // An automation created by the call above was not there to receive its unit beforehand. If its
    // unit differs, it is set now and the tempo is announced again.
    if (a && a->unit() != unit) {
        a->setUnit(unit);
        if (Score* s = score())
            s->notifyChange(evt::GlobalTempoChanged{});
    }
    return a != nullptr;
}

// Double-checked locking: the acquire load pairs with the release store at the end, so a thread
// that sees the flag set also sees the filled table. The second test, under the lock, avoids
// refilling what another thread has just computed.
void MasterTrack::ensureOffsets() const
{
    if (m_offsetsValid.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(cacheLock());
    if (m_offsetsValid.load(std::memory_order_relaxed))
        return;
    // One extra entry holds the total length: bars lasting 4, 3 and 4 give 0, 4, 7, 11.
    m_offsets.resize(m_bars.size() + 1);
    utils::rational offset;
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        m_offsets[i] = offset;
        offset += m_bars[i]->duration();
    }
    m_offsets[m_bars.size()] = offset;
    m_offsetsValid.store(true, std::memory_order_release);
}

utils::rational MasterTrack::barStartOffset(int index) const
{
    if (index < 0)
        return 0;
    ensureOffsets();
    // An index past the last bar gives the end of the last bar.
    return m_offsets[std::size_t(std::min(index, masterBarCount()))];
}

int MasterTrack::barAtOffset(const utils::rational& offset) const
{
    if (m_bars.empty())
        return -1;
    ensureOffsets();
    // Last bar whose start is at or before the offset.
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, offset);
    // With starts 0, 4 and 7, offset 4 finds entry 2 and so yields bar 1. An offset before the
    // first start gives -1, clamped to 0; one past the end stays on the last bar.
    const int index = int(it - m_offsets.begin()) - 1;
    return std::clamp(index, 0, masterBarCount() - 1);
}

bool MasterTrack::barHasDirection(int bar) const
{
    const MasterBar* b = masterBar(bar);
    return b && b->hasDirection();
}

bool MasterTrack::barHasDirection(int bar, Direction d) const
{
    const MasterBar* b = masterBar(bar);
    return b && b->hasDirection(d);
}

int MasterTrack::barIndexThatHas(Direction d) const
{
    for (const auto& b : m_bars) {
        if (b->hasDirection(d))
            return b->index();
    }
    return -1;
}

// The index must lie between 0 and the bar count, the latter appending.
void MasterTrack::insertMasterBars(int index, int count)
{
    // New bars copy the signatures and feel of the bar before them, or of the current first bar
    // when inserted at the front. In an empty track they keep their defaults.
    const MasterBar* model = masterBar(index > 0 ? index - 1 : 0);
    std::vector<std::unique_ptr<MasterBar>> fresh;
    fresh.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto bar = std::make_unique<MasterBar>(this);
        if (model)
            bar->inheritFrom(*model);
        fresh.push_back(std::move(bar));
    }
    m_bars.insert(m_bars.begin() + index, std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
    // Bars use their index to find neighbours and track bars, so each one from the insertion point
    // on is renumbered.
    for (int i = index; i < masterBarCount(); ++i)
        m_bars[i]->setIndex(i);
    m_automations.barsInserted(index, count);
    invalidateOffsets();
}

void MasterTrack::removeMasterBars(int first, int count)
{
    // Erasing destroys the bars, so pointers to them must not be used afterwards. The whole range
    // has to lie within the list.
    m_bars.erase(m_bars.begin() + first, m_bars.begin() + first + count);
    for (int i = first; i < masterBarCount(); ++i)
        m_bars[i]->setIndex(i);
    m_automations.barsRemoved(first, count);
    invalidateOffsets();
}

} // namespace kv
