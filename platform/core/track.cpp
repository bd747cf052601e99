/*
 * Holds the editable state of one score track: instrument, tuning, capos, names, notation
 * switches, effect chains and the bars of its staves. A typical setter refuses bad input, returns
 * early when nothing would change, stores the value and only then sends an event through
 * announce(), so listeners read the new state. Bars are owned by m_staves, and the index stored in
 * a bar must match its position there, so insertBars() and removeBars() renumber the bars that
 * follow. These two announce nothing directly, but they pass the change on to the automations.
 */
#include "kv/track.h"

#include "kv/bar.h"
#include "kv/core.h"
#include "kv/instrumentbank.h"
#include "kv/instrumentcatalogue.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/stringedinstrument.h"

#include <algorithm>

namespace kv {

// The automation callback captures this and m_channelStrip holds a pointer to m_automations, so a
// Track has to stay at one address. The callback reads m_index when it fires, so a later change of
// index is respected.
Track::Track(ScoreModel* model, std::unique_ptr<Instrument> instrument)
    : m_model(model), m_instrument(std::move(instrument)), m_automations([this](int type) {
          announce(evt::AutomationChanged{m_index, type});
      })
{
    // The rest of the class dereferences m_instrument without a test, so a null argument is
    // replaced by a plain pitched piano.
    if (!m_instrument)
        m_instrument = std::make_unique<Instrument>("piano", "Piano", "piano", Instrument::Pitched);
    if (const StringedInstrument* s = stringedInstrument())
        m_tuning = s->defaultTuning();
    m_tablature = isStringed();
    const std::uint32_t c = m_instrument->color();
    // The colour is packed as red, green, blue from the high end: 0x336699 gives 0x33, 0x66, 0x99.
    // The casts drop any bits above the low 24.
    m_color = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
    if (const InstrumentBank* bank = Core::instance().instruments().defaultBank(m_instrument->id()))
        m_bankId = bank->id();
    m_channelStrip.setAutomations(&m_automations);
    // Start with one staff that has no bars yet; insertBars() loops over the staves, so at least
    // one must exist.
    m_staves.resize(1);
}

Track::~Track() = default;

// Events are silently dropped while the track has no model or the model has no score, so setters
// also work on a detached track.
template <typename E>
void Track::announce(const E& event) const
{
    if (Score* s = score())
        s->notifyChange(event);
}

Score* Track::score() const
{
    return m_model ? m_model->score() : nullptr;
}

MasterTrack* Track::masterTrack() const
{
    return m_model ? m_model->masterTrack() : nullptr;
}

void Track::setName(const std::string& name)
{
    if (m_name == name)
        return;
    m_name = name;
    // The event carries the address of m_name, so the new name has to be stored before this call.
    announce(evt::TrackNameChanged{m_index, &m_name});
}

void Track::setShortName(const std::string& name)
{
    if (m_shortName == name)
        return;
    m_shortName = name;
    announce(evt::TrackShortNameChanged{m_index, &m_shortName});
}

void Track::setColor(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::array<std::uint8_t, 3> c{{r, g, b}};
    if (m_color == c)
        return;
    m_color = c;
    announce(evt::TrackColorChanged{m_index, m_color.data()});
}

const StringedInstrument* Track::stringedInstrument() const
{
    return dynamic_cast<const StringedInstrument*>(m_instrument.get());
}

// Swaps in a clone of the catalogue's instrument; an unknown id returns false and changes nothing.
// The tuning falls back to the new instrument's default, so a custom tuning is lost even between
// two guitars.
bool Track::setInstrument(const std::string& instrumentId)
{
    const Instrument* proto = Core::instance().instruments().instrument(instrumentId);
    if (!proto)
        return false;
    const bool wasStringed = isStringed();
    m_instrument = proto->clone();
    const GuitarTuning previous = m_tuning;
    if (const StringedInstrument* s = stringedInstrument())
        m_tuning = s->defaultTuning();
    else
        m_tuning = GuitarTuning();
    // Capos exist only on stringed instruments, the same rule that setCapoFret() and
    // setPartialCapo() enforce for nonzero frets.
    if (!isStringed()) {
        m_capoFret = 0;
        m_partialCapoFret = 0;
        m_partialCapoStrings = 0;
    }
    // Tablature follows the instrument only when the track changes between stringed and not
    // stringed. Swapping one guitar for another keeps the current tablature setting.
    if (isStringed() != wasStringed)
        m_tablature = isStringed();
    // Both events wait until instrument, tuning, capos and tablature agree with each other, since
    // a listener may read any of them.
    announce(evt::TrackInstrumentChanged{m_index});
    if (!(previous == m_tuning))
        announce(evt::GuitarTuningChanged{m_index});
    return true;
}

bool Track::setTuning(const GuitarTuning& tuning)
{
    // The isStringed() test has to come first, because stringedInstrument() is null for other
    // instruments.
    if (!isStringed() || tuning.stringCount() != stringedInstrument()->stringCount())
        return false;
    if (m_tuning == tuning)
        return true;
    m_tuning = tuning;
    announce(evt::GuitarTuningChanged{m_index});
    return true;
}

bool Track::setCapoFret(int fret)
{
    // Fret 0 means no capo and is accepted for any instrument.
    if (fret < 0 || fret > MaxCapoFret || (fret > 0 && !isStringed()))
        return false;
    if (m_capoFret == fret)
        return true;
    m_capoFret = fret;
    announce(evt::CapoChanged{m_index});
    return true;
}

// The fret is counted from the full capo, not from the nut, so the limit shrinks by m_capoFret.
// Bit n of stringFlags stands for string n.
bool Track::setPartialCapo(int fret, unsigned stringFlags)
{
    if (fret < 0 || fret > MaxCapoFret - m_capoFret || (fret > 0 && !isStringed()))
        return false;
    // Bits beyond the last string are cleared: with 6 strings the mask is 0x3f, so 0x1c3 becomes
    // 0x03. Fret 0 also clears the flags, leaving a single form for "no partial capo" that the
    // comparison below can recognise.
    stringFlags &= (1u << stringCount()) - 1u;
    if (fret == 0)
        stringFlags = 0;
    if (m_partialCapoFret == fret && m_partialCapoStrings == stringFlags)
        return true;
    m_partialCapoFret = fret;
    m_partialCapoStrings = stringFlags;
    announce(evt::PartialCapoChanged{m_index});
    return true;
}

int Track::partialCapoFretOnString(int string) const
{
    // The range test also guards the shift, which is undefined for a negative count or one of 32
    // and more. With a capo at 2 and a partial capo at 3 on string 0, that string gives 5 and the
    // others 2.
    const bool held = string >= 0 && string < 32 && (m_partialCapoStrings & (1u << string)) != 0;
    return m_capoFret + (held ? m_partialCapoFret : 0);
}

bool Track::setPlaybackState(int state)
{
    if (state < PlaybackDefault || state > PlaybackMute)
        return false;
    if (m_playbackState == state)
        return true;
    m_playbackState = state;
    announce(evt::TrackPlayback{m_index, state});
    return true;
}

void Track::setLetRingThroughout(bool on)
{
    if (m_letRingThroughout == on)
        return;
    m_letRingThroughout = on;
    announce(evt::LetRingThroughoutChanged{m_index});
}

void Track::setBankId(const std::string& bankId)
{
    if (m_bankId == bankId)
        return;
    m_bankId = bankId;
    announce(evt::TrackBankChanged{m_index});
}

const InstrumentBank* Track::bank() const
{
    return Core::instance().instruments().bank(m_bankId);
}

bool Track::isBankMapped() const
{
    const InstrumentBank* b = bank();
    // True when the chosen bank belongs to a different instrument than the track's own; an id with
    // no bank counts as not mapped.
    return b && b->instrumentId() != m_instrument->id();
}

bool Track::setStandardNotationSounding(const NotationSounding& sounding)
{
    if (sounding.semitones < -48 || sounding.semitones > 48)
        return false;
    if (m_sounding == sounding)
        return true;
    m_sounding = sounding;
    announce(evt::TrackTranspositionChanged{m_index});
    return true;
}

void Track::setStandardNotation(bool on)
{
    if (m_standardNotation == on)
        return;
    m_standardNotation = on;
    announce(evt::StdNotationStateChanged{m_index});
}

void Track::setNameHidden(bool hidden)
{
    if (m_nameHidden == hidden)
        return;
    m_nameHidden = hidden;
    // Visibility shares the name event, so its listeners must expect it with an unchanged name.
    announce(evt::TrackNameChanged{m_index, &m_name});
}

void Track::setTablature(bool on)
{
    if (m_tablature == on)
        return;
    m_tablature = on;
    announce(evt::TablatureStateChanged{m_index});
}

void Track::setSlash(bool on)
{
    if (m_slash == on)
        return;
    m_slash = on;
    announce(evt::SlashStateChanged{m_index});
}

bool Track::setSystemsLayout(const QList<int>& counts)
{
    if (!ScoreModel::isValidSystemsLayout(counts))
        return false;
    m_systemsLayout = counts;
    announce(evt::TrackSystemsLayoutChanged{m_index});
    return true;
}

bool Track::setStaffCount(int count)
{
    if (count < 1 || count > MaxStaves)
        return false;
    if (count == staffCount())
        return true;
    // New staves must match the score's length, so the model's count is preferred and the track's
    // own serves only without a model.
    const int bars = m_model ? m_model->barCount() : barCount();
    while (staffCount() > count)
        m_staves.pop_back();
    while (staffCount() < count) {
        const int staff = staffCount();
        // The empty staff is added before its bars because makeBar() looks up the left neighbour
        // through bar(), which returns null for a staff that does not exist yet. Adding bars one
        // at a time then carries the clef along the staff.
        m_staves.emplace_back();
        for (int i = 0; i < bars; ++i) {
            m_staves.back().push_back(makeBar(i, staff));
            // A second staff of a keyboard reads in the bass clef.
            if (staff == 1 && !isStringed() && !isNonPitched())
                m_staves.back().back()->setClefSilently(Bar::Bass);
        }
    }
    announce(evt::TrackStaffCountChanged{m_index});
    return true;
}

bool Track::setDiagram(const std::string& name, const chord::Diagram& diagram)
{
    // The store call stands last in the condition, so a diagram with the wrong number of strings
    // never reaches m_diagrams.
    if (!isStringed() || diagram.stringCount() != stringCount() || !m_diagrams.set(name, diagram))
        return false;
    announce(evt::TrackDiagramsChanged{m_index});
    return true;
}

bool Track::removeDiagram(const std::string& name)
{
    if (!m_diagrams.remove(name))
        return false;
    announce(evt::TrackDiagramsChanged{m_index});
    return true;
}

bool Track::addChord(const std::string& name)
{
    if (!m_chords.add(name))
        return false;
    announce(evt::ChordsChanged{m_index});
    return true;
}

bool Track::removeChord(const std::string& name)
{
    if (!m_chords.remove(name))
        return false;
    announce(evt::ChordsChanged{m_index});
    return true;
}

EffectChain* Track::effectChain(int variation) const
{
    return variation >= 0 && variation < effectChainCount()
               ? m_effectChains[std::size_t(variation)].get()
               : nullptr;
}

// Takes ownership of the chain. Index -1 appends, and an index equal to the count does the same; a
// refused chain is destroyed with the parameter.
bool Track::insertEffectChain(int index, std::unique_ptr<EffectChain> chain)
{
    if (!chain || index < -1 || index > effectChainCount())
        return false;
    if (index == -1)
        index = effectChainCount();
    m_effectChains.insert(m_effectChains.begin() + index, std::move(chain));
    announce(evt::TrackEffectChainChanged{m_index});
    return true;
}

void Track::eraseEffectChains()
{
    if (m_effectChains.empty())
        return;
    m_effectChains.clear();
    announce(evt::TrackEffectChainChanged{m_index});
}

Bar* Track::bar(int index, int staff) const
{
    if (staff < 0 || staff >= staffCount() || index < 0 || index >= int(m_staves[staff].size()))
        return nullptr;
    return m_staves[staff][index].get();
}

// Builds a bar without placing it in the staff. The clef comes from the bar to the left, or from
// the instrument when there is none.
std::unique_ptr<Bar> Track::makeBar(int index, int staff) const
{
    auto bar = std::make_unique<Bar>(const_cast<Track*>(this), index, staff);
    const Bar* left = index > 0 ? this->bar(index - 1, staff) : nullptr;
    bar->setClefSilently(left ? left->clef() : m_instrument->defaultClef());
    return bar;
}

void Track::insertBars(int index, int count)
{
    for (int s = 0; s < staffCount(); ++s) {
        auto& bars = m_staves[s];
        index = std::clamp(index, 0, int(bars.size()));
        std::vector<std::unique_ptr<Bar>> fresh;
        fresh.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            fresh.push_back(makeBar(index + i, s));
        // Fresh bars already carry their final index, so only those behind them are renumbered.
        // Inserting 2 bars at 3 into a staff of 5 creates bars 3 and 4, and the old 3 and 4 become
        // 5 and 6.
        bars.insert(bars.begin() + index, std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
        renumberBars(s, index + count);
    }
    m_automations.barsInserted(index, count);
}

void Track::removeBars(int first, int count)
{
    for (int s = 0; s < staffCount(); ++s) {
        auto& bars = m_staves[s];
        // The range is cut at the end of the staff: removing 10 bars from index 3 of 5 erases bars
        // 3 and 4.
        const int end = std::min(first + count, int(bars.size()));
        if (first >= end)
            continue;
        bars.erase(bars.begin() + first, bars.begin() + end);
        renumberBars(s, first);
    }
    m_automations.barsRemoved(first, count);
}

void Track::renumberBars(int staff, int from)
{
    auto& bars = m_staves[staff];
    for (int i = from; i < int(bars.size()); ++i)
        bars[i]->setIndex(i);
}

} // namespace kv
