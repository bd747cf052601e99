/*
 * Ties a score system to its band map: adding elements, interning texts, registering beats and
 * reading heights back are passed straight to the map. For row assignment the control flow turns
 * round, as layoutBands hands the map a host through which it asks the system for bar range, x
 * positions and renderer measurements. Band renderers come from a set lent to the system or from
 * one it builds on first need. Tempo changes are the one kind of element gathered here from the
 * score itself, and they enter the map like other bar elements.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/automation.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodelindex.h"
#include "kv/scoreview.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/bands/kvbandrenderers.h"
#include "renderer/bands/kvtempoautomationbandrenderer.h"

namespace {

// The system's answers to the band map's row assignment.
class SystemBandHost : public KVBandMap::Host
{
public:
    explicit SystemBandHost(KVScoreSystem& system) : m_system(system) {}

    int firstBar() const override { return m_system.firstBar(); }
    int lastBar() const override { return m_system.lastBar(); }
    void setCurrentStaff(int staff) override { m_system.setCurrentStaff(staff); }
    bool advanceDrawingOffset(int& bar, utils::rational& offset) const override
    {
        return m_system.advanceDrawingOffset(bar, offset);
    }
    int offsetX(int bar, const utils::rational& offset) const override
    {
        return m_system.offsetX(bar, offset);
    }
    int laneHeight(int kind) override
    {
        KVBandRenderer* r = rendererOf(kind);
        // A kind without a renderer measures zero, here and in the two queries below, so the map
        // needs no null check of its own.
        return r ? r->laneHeight() : 0;
    }
    int laneExtent(int kind) override
    {
        KVBandRenderer* r = rendererOf(kind);
        return r ? r->laneExtent() : 0;
    }
    std::pair<int, int> elementSpan(int kind, int data) override
    {
        KVBandRenderer* r = rendererOf(kind);
        return r ? r->elementSpan(data) : std::pair<int, int>(0, 0);
    }
    // Moved as far as the stacking moves it, at natural widths.
    int elementX(int bar, const utils::rational& offset, std::pair<int, int> span) override
    {
        // Only the shift is taken from natural widths and then applied to the laid-out x. With a
        // natural x of 120, a stacked natural x of 126 and an offsetX of 150, the result is 150 +
        // 126 - 120 = 156.
        const int natural = m_system.barLayout(bar).x + m_system.offsetSpacing(bar, offset).x;
        return m_system.offsetX(bar, offset) + m_system.naturalBandElementX(bar, natural, span) -
               natural;
    }

private:
    // Looks in the system's own set even when bandRenderers() would return another one, so the
    // first measurement may build that set.
    KVBandRenderer* rendererOf(int kind) { return m_system.ownBandRenderers().bandRenderer(kind); }

    KVScoreSystem& m_system;
};

} // namespace

bool KVScoreSystem::addBarBandElement(int staff, int bar, int kind, int group, int data)
{
    return m_bandMap->addBarBandElement(staff, bar, kind, group, data);
}

bool KVScoreSystem::addBeatBandElement(int staff, int bar, int kind, int group,
                                       const utils::rational& offset, int data, bool wholeBar)
{
    return m_bandMap->addBeatBandElement(staff, bar, kind, group, offset, data, wholeBar);
}

int KVScoreSystem::internBandText(const QString& text)
{
    return m_bandMap->internBandText(text);
}

// Stores the beat's model index, not the beat, so bandBeat() hands back an index to be resolved
// against the score.
int KVScoreSystem::registerBandBeat(const kv::Beat& beat)
{
    kv::ScoreModelIndex index;
    beat.buildModelIndex(index);
    return m_bandMap->registerBandBeat(index);
}

QString KVScoreSystem::bandText(int index) const
{
    return m_bandMap->bandText(index);
}

kv::ScoreModelIndex KVScoreSystem::bandBeat(int index) const
{
    return m_bandMap->bandBeat(index);
}

VolumeRamp KVScoreSystem::volumeRamp(int index) const
{
    return m_bandMap->volumeRamp(index);
}

const std::map<int, BandRecord>& KVScoreSystem::bandEntries(int staff, int group) const
{
    return m_bandMap->bandEntries(staff, group);
}

int KVScoreSystem::bandGroupHeight(int staff, int group) const
{
    return m_bandMap->bandGroupHeight(staff, group);
}

int KVScoreSystem::bandGroupHeightAt(int staff, int group, int bar,
                                     const utils::rational& offset) const
{
    return m_bandMap->bandGroupHeightAt(staff, group, bar, offset);
}

KVBandRenderers& KVScoreSystem::ownBandRenderers()
{
    if (!m_ownBandRenderers)
        m_ownBandRenderers = std::make_unique<KVBandRenderers>(this);
    return *m_ownBandRenderers;
}

const std::map<int, KVBandRenderer*>& KVScoreSystem::bandRenderers()
{
    // A set in m_bandRenderers takes precedence, and the own set is then not built by this call.
    return m_bandRenderers ? *m_bandRenderers : ownBandRenderers().bandRenderers();
}

void KVScoreSystem::layoutBands(int staff)
{
    // The host lives on the stack and refers to this system, so it is valid only during the call
    // below.
    SystemBandHost host(*this);
    m_bandMap->layoutBands(staff, host);
}

void KVScoreSystem::collectTempoAutomations()
{
    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    const kv::MasterTrack* master = score ? score->masterTrack() : nullptr;
    if (!master || m_staves.isEmpty())
        return;
    const auto automations = KVTempoAutomationBandRenderer::automationsAround(
        *master, score->barCount(), m_firstBar, m_lastBar);
    // A change around the system that draws nothing in it (two marks in other systems, the
    // initial tempo hidden) takes no room.
    if (!KVTempoAutomationBandRenderer::tempoChanges(automations) ||
        !KVTempoAutomationBandRenderer::drawsInBars(automations, m_firstBar, m_lastBar))
        return;
    // Both ends are included: bars 4 to 7 give four elements, all on staff 0 whatever staff is
    // being laid out.
    for (int bar = m_firstBar; bar <= m_lastBar; ++bar)
        m_bandMap->addBarBandElement(0, bar, TempoAutomationBand, BandsAbove, 0);
}
