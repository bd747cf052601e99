#pragma once

#include "events/rational.h"
#include "kv/automationcontainer.h"
#include "kv/direction.h"
#include "kv/masterbar.h"
#include "kv/mastering.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kv {

class ScoreModel;
class Score;

// The bars every track shares, the anacrusis, the global tempo and the master automations.
// Start offsets of the bars are cached and rebuilt only after a change of length; reading is
// safe from several threads at once.
class MasterTrack
{
public:
    static constexpr double DefaultTempo = 120.0;

    explicit MasterTrack(ScoreModel* model);
    ~MasterTrack();
    MasterTrack(const MasterTrack&) = delete;
    MasterTrack& operator=(const MasterTrack&) = delete;

    ScoreModel* model() const { return m_model; }
    Score* score() const;

    int masterBarCount() const { return int(m_bars.size()); }
    int barCount() const { return masterBarCount(); }
    MasterBar* masterBar(int index) const;

    bool hasAnacrusis() const { return m_anacrusis; }
    void setAnacrusis(bool on);

    // Range setters announce one event for the whole range; they refuse an invalid range.
    bool setTimeSignature(int first, int last, const TimeSignature& ts);
    bool setKeySignature(int first, int last, const KeySignature& ks);
    bool setTripletFeel(int first, int last, int feel);

    // Global tempo: the tempo automation at the start of bar 0.
    double tempoValue() const;
    int tempoUnit() const;
    const std::string& tempoLabel() const { return m_tempoLabel; }
    // Refuses a tempo outside 1..999 or an unknown unit.
    bool setTempo(double value, int unit = Automation::QuarterUnit, const std::string& label = {});

    // Master effect stages; the volume and pan stage shows this track's automations.
    Mastering& mastering() { return m_mastering; }
    const Mastering& mastering() const { return m_mastering; }

    AutomationContainer& automations() { return m_automations; }
    const AutomationContainer& automations() const { return m_automations; }
    Automation* automation(int type, int bar, double position) const
    {
        return m_automations.automation(type, bar, position);
    }
    std::vector<Automation*> automations(int firstBar, int lastBar, int type = 0) const
    {
        return m_automations.automations(firstBar, lastBar, type);
    }

    // Start of a bar in quarter notes from the start of the score (played lengths). An index
    // equal to the bar count gives the end of the score.
    utils::rational barStartOffset(int index) const;
    utils::rational totalDuration() const { return barStartOffset(masterBarCount()); }
    // The bar that plays at this offset (the last bar for offsets past the end), -1 when empty.
    int barAtOffset(const utils::rational& offset) const;

    bool barHasDirection(int bar) const;
    bool barHasDirection(int bar, Direction d) const;
    // First bar that has d, or -1.
    int barIndexThatHas(Direction d) const;

    bool barHasCoda(int b) const { return barHasDirection(b, Direction::Coda); }
    bool barHasDoubleCoda(int b) const { return barHasDirection(b, Direction::DoubleCoda); }
    bool barHasSegno(int b) const { return barHasDirection(b, Direction::Segno); }
    bool barHasSegnoSegno(int b) const { return barHasDirection(b, Direction::SegnoSegno); }
    bool barHasFine(int b) const { return barHasDirection(b, Direction::Fine); }
    bool barHasDaCapo(int b) const { return barHasDirection(b, Direction::DaCapo); }
    bool barHasDaCapoAlCoda(int b) const { return barHasDirection(b, Direction::DaCapoAlCoda); }
    bool barHasDaCapoAlDoubleCoda(int b) const
    {
        return barHasDirection(b, Direction::DaCapoAlDoubleCoda);
    }
    bool barHasDaCapoAlFine(int b) const { return barHasDirection(b, Direction::DaCapoAlFine); }
    bool barHasDaSegno(int b) const { return barHasDirection(b, Direction::DaSegno); }
    bool barHasDaSegnoAlCoda(int b) const { return barHasDirection(b, Direction::DaSegnoAlCoda); }
    bool barHasDaSegnoAlDoubleCoda(int b) const
    {
        return barHasDirection(b, Direction::DaSegnoAlDoubleCoda);
    }
    bool barHasDaSegnoAlFine(int b) const { return barHasDirection(b, Direction::DaSegnoAlFine); }
    bool barHasDaSegnoSegno(int b) const { return barHasDirection(b, Direction::DaSegnoSegno); }
    bool barHasDaSegnoSegnoAlCoda(int b) const
    {
        return barHasDirection(b, Direction::DaSegnoSegnoAlCoda);
    }
    bool barHasDaSegnoSegnoAlDoubleCoda(int b) const
    {
        return barHasDirection(b, Direction::DaSegnoSegnoAlDoubleCoda);
    }
    bool barHasDaSegnoSegnoAlFine(int b) const
    {
        return barHasDirection(b, Direction::DaSegnoSegnoAlFine);
    }
    bool barHasDaCoda(int b) const { return barHasDirection(b, Direction::DaCoda); }
    bool barHasDaDoubleCoda(int b) const { return barHasDirection(b, Direction::DaDoubleCoda); }
    int getBarIndexThatHasCoda() const { return barIndexThatHas(Direction::Coda); }
    int getBarIndexThatHasDoubleCoda() const { return barIndexThatHas(Direction::DoubleCoda); }
    int getBarIndexThatHasFine() const { return barIndexThatHas(Direction::Fine); }
    int getBarIndexThatHasSegno() const { return barIndexThatHas(Direction::Segno); }
    int getBarIndexThatHasSegnoSegno() const { return barIndexThatHas(Direction::SegnoSegno); }
    int getBarIndexThatHasDaCoda() const { return barIndexThatHas(Direction::DaCoda); }
    int getBarIndexThatHasDaDoubleCoda() const { return barIndexThatHas(Direction::DaDoubleCoda); }

    // Structure, driven by the score model, which announces the change.
    void insertMasterBars(int index, int count);
    void removeMasterBars(int first, int count);
    // Called when a bar's played length may have changed.
    void invalidateOffsets() const { m_offsetsValid.store(false, std::memory_order_release); }

private:
    void ensureOffsets() const;

    ScoreModel* m_model;
    std::vector<std::unique_ptr<MasterBar>> m_bars;
    bool m_anacrusis = false;
    std::string m_tempoLabel;
    AutomationContainer m_automations;
    Mastering m_mastering;
    mutable std::vector<utils::rational> m_offsets;
    mutable std::atomic<bool> m_offsetsValid{false};
};

} // namespace kv
