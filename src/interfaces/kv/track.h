#pragma once

#include "kv/automationcontainer.h"
#include "kv/diagramcollection.h"
#include "kv/effect.h"
#include "kv/effectchain.h"
#include "kv/guitartuning.h"
#include "kv/instrument.h"

#include <QList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class Bar;
class InstrumentBank;
class MasterTrack;
class Score;
class ScoreModel;
class StringedInstrument;

// One instrument part: its instrument, tuning and capo, how it is shown and played, and its bars
// (one per master bar and staff). Owned by the score model. Setters announce their change.
class Track
{
public:
    enum PlaybackState : int
    {
        PlaybackDefault = 0,
        PlaybackSolo = 1,
        PlaybackMute = 2
    };
    static constexpr int MaxStaves = 4;
    static constexpr int MaxCapoFret = 24;

    // Transposition of the standard notation: a label and semitones (written above sounding).
    struct NotationSounding
    {
        std::string text;
        int semitones = 0;
        bool operator==(const NotationSounding&) const = default;
    };

    Track(ScoreModel* model, std::unique_ptr<Instrument> instrument);
    ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    ScoreModel* model() const { return m_model; }
    Score* score() const;
    MasterTrack* masterTrack() const;
    int index() const { return m_index; }

    const std::string& name() const { return m_name; }
    void setName(const std::string& name);
    const std::string& shortName() const { return m_shortName; }
    void setShortName(const std::string& name);
    // Red, green, blue.
    const std::array<std::uint8_t, 3>& color() const { return m_color; }
    void setColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);

    const Instrument* instrument() const { return m_instrument.get(); }
    // The instrument as a stringed one, or null.
    const StringedInstrument* stringedInstrument() const;
    // Replaces the instrument by a catalogue one and resets the tuning to its default; notes on
    // strings the new instrument lacks are kept and read as invalid frets. False for an
    // unknown id.
    bool setInstrument(const std::string& instrumentId);
    int type() const { return m_instrument->type(); }
    bool isStringed() const { return m_instrument->isStringed(); }
    bool isPitched() const { return m_instrument->isPitched(); }
    bool isNonPitched() const { return m_instrument->isNonPitched(); }

    // Stringed tracks: tuning (index 0 = lowest string), capo and partial capo.
    const GuitarTuning& tuning() const { return m_tuning; }
    int stringCount() const { return m_tuning.stringCount(); }
    // Refuses a tuning with another string count than the instrument's.
    bool setTuning(const GuitarTuning& tuning);
    int capoFret() const { return m_capoFret; }
    bool setCapoFret(int fret);
    // Fret of the partial capo relative to the capo, and the strings it holds (bit i = string i).
    int partialCapoFret() const { return m_partialCapoFret; }
    unsigned partialCapoStringFlags() const { return m_partialCapoStrings; }
    bool setPartialCapo(int fret, unsigned stringFlags);
    // Capo plus partial capo on a string.
    int partialCapoFretOnString(int string) const;

    int playbackState() const { return m_playbackState; }
    bool setPlaybackState(int state);
    bool hasLetRingThroughout() const { return m_letRingThroughout; }
    void setLetRingThroughout(bool on);
    const std::string& bankId() const { return m_bankId; }
    void setBankId(const std::string& bankId);
    // The installed sound bank named by bankId(), or null when none is.
    const InstrumentBank* bank() const;
    // True when the bank plays another instrument of the catalogue in place of the track's own.
    bool isBankMapped() const;
    const NotationSounding& standardNotationSounding() const { return m_sounding; }
    // Refuses more than four octaves either way.
    bool setStandardNotationSounding(const NotationSounding& sounding);

    bool hasStandardNotation() const { return m_standardNotation; }
    void setStandardNotation(bool on);
    bool hasTablature() const { return m_tablature; }
    void setTablature(bool on);
    bool hasSlash() const { return m_slash; }
    void setSlash(bool on);
    // The score does not print the track's name beside its staves (the name stays the
    // track's); shown by default.
    bool isNameHidden() const { return m_nameHidden; }
    void setNameHidden(bool hidden);

    // Legacy per-track view bytes (visibility, notation, tablature), or null.
    const std::uint8_t* kv5TrackInfo() const { return m_kv5Info ? m_kv5Info->data() : nullptr; }
    void setKV5TrackInfo(const std::array<std::uint8_t, 3>& info) { m_kv5Info = info; }
    void unsetKV5TrackInfo() { m_kv5Info.reset(); }

    // Bar counts per system of this track's own view; empty = automatic. Refuses what
    // ScoreModel::isValidSystemsLayout refuses.
    const QList<int>& systemsLayout() const { return m_systemsLayout; }
    bool setSystemsLayout(const QList<int>& counts);
    int defaultBarCountBySystem() const { return m_defaultBarCountBySystem; }

    // Channel strip and other automations (track volume 268, pan 267).
    AutomationContainer& automations() { return m_automations; }
    const AutomationContainer& automations() const { return m_automations; }
    std::vector<Automation*> automations(int firstBar, int lastBar, int type = 0) const
    {
        return m_automations.automations(firstBar, lastBar, type);
    }

    // Chord diagrams (stringed tracks) and chord names, by name. Changes are announced.
    const chord::DiagramCollection& diagramCollection() const { return m_diagrams; }
    // Refuses an empty name or a diagram with another string count than the track's.
    bool setDiagram(const std::string& name, const chord::Diagram& diagram);
    bool removeDiagram(const std::string& name);
    const chord::ChordCollection& chordCollection() const { return m_chords; }
    bool addChord(const std::string& name);
    bool removeChord(const std::string& name);

    // Channel strip parameters; its automations are this track's.
    Effect& channelStrip() { return m_channelStrip; }
    const Effect& channelStrip() const { return m_channelStrip; }
    // Effect chains, one per sound variation.
    int effectChainCount() const { return int(m_effectChains.size()); }
    // The chain of a variation, or null.
    EffectChain* effectChain(int variation) const;
    // Inserts before index (-1 appends). False for a null chain or a bad index.
    bool insertEffectChain(int index, std::unique_ptr<EffectChain> chain);
    void eraseEffectChains();

    int staffCount() const { return int(m_staves.size()); }
    // Adds or removes staves (1..MaxStaves); new staves get empty bars.
    bool setStaffCount(int count);
    int barCount() const { return m_staves.empty() ? 0 : int(m_staves[0].size()); }
    // The bar at index on a staff, or null.
    Bar* bar(int index, int staff = 0) const;

    // Structure, driven by the score model.
    void setIndex(int index) { m_index = index; }
    void insertBars(int index, int count);
    void removeBars(int first, int count);

private:
    template <typename E>
    void announce(const E& event) const;
    std::unique_ptr<Bar> makeBar(int index, int staff) const;
    void renumberBars(int staff, int from);

    ScoreModel* m_model;
    int m_index = -1;
    std::string m_name;
    std::string m_shortName;
    std::array<std::uint8_t, 3> m_color{{0x80, 0x80, 0x80}};
    std::unique_ptr<Instrument> m_instrument;
    GuitarTuning m_tuning;
    int m_capoFret = 0;
    int m_partialCapoFret = 0;
    unsigned m_partialCapoStrings = 0;
    int m_playbackState = PlaybackDefault;
    bool m_letRingThroughout = false;
    std::string m_bankId;
    NotationSounding m_sounding;
    bool m_standardNotation = true;
    bool m_tablature = true;
    bool m_nameHidden = false;
    bool m_slash = false;
    std::optional<std::array<std::uint8_t, 3>> m_kv5Info;
    QList<int> m_systemsLayout;
    int m_defaultBarCountBySystem = 4;
    AutomationContainer m_automations;
    Effect m_channelStrip{"channel-strip"};
    chord::DiagramCollection m_diagrams;
    chord::ChordCollection m_chords;
    std::vector<std::unique_ptr<EffectChain>> m_effectChains;
    std::vector<std::vector<std::unique_ptr<Bar>>> m_staves;
};

} // namespace kv
