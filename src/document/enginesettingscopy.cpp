/*
 * Copies the engine's effect state into the score's effect objects, parameter by parameter. The
 * entry point at the end splits the work in two independent halves: the master's stages go into
 * the master track's mastering, and each musician goes into a track. Mastering stages are updated
 * in place where they exist, whereas a track's effect chains are thrown away and built anew from
 * the musician's active chain. Both halves use copyEffect for whole effects; a channel strip takes
 * over just its parameters.
 */
#include "document/enginesettingscopy.h"

#include "effects/devirozoeffect.h"
#include "kv/effect.h"
#include "kv/effectchain.h"
#include "kv/mastering.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/track.h"
#include "wyn/conductor.h"
#include "wyn/effectschain.h"
#include "wyn/master.h"
#include "wyn/musician.h"

#include <memory>
#include <utility>

namespace {

// The parameter count is set before the values, so that every index written in the loop lies
// within the target's range.
void copyEffect(const DevirozoEffect& from, kv::Effect& to)
{
    to.setId(from.getEffectId());
    to.setBypassed(from.isBypassed());
    to.setParameterCount(from.getParameterCount());
    for (int p = 0; p < from.getParameterCount(); ++p)
        to.setParameter(p, from.getParameter(p));
}

std::unique_ptr<kv::Effect> copyOf(const DevirozoEffect& from)
{
    auto effect = std::make_unique<kv::Effect>();
    copyEffect(from, *effect);
    return effect;
}

void copyMaster(const wyn::Master& master, kv::Mastering& mastering)
{
    const std::pair<int, DevirozoEffect*> stages[] = {
        {kv::Mastering::VolumePan, master.getVolumeAndPan()},
        {kv::Mastering::Limiter, master.getLimiter()},
        {kv::Mastering::Reverb, master.getReverb()},
        {kv::Mastering::Equalizer, master.getEqualizer()},
    };
    for (const auto& [stage, from] : stages) {
        if (!from) {
            // A master without reverb has none in the score either; the other stages stay.
            if (stage == kv::Mastering::Reverb)
                mastering.setEffect(stage, nullptr);
            continue;
        }
        // A stage the score lacks is created empty first, since copyEffect needs an existing
        // target.
        if (!mastering.effect(stage))
            mastering.setEffect(stage, std::make_unique<kv::Effect>());
        copyEffect(*from, *mastering.effect(stage));
    }
}

// Builds a new chain that the caller owns, category by category in the engine's order.
std::unique_ptr<kv::EffectChain> chainOf(const wyn::EffectsChain& from)
{
    auto chain = std::make_unique<kv::EffectChain>();
    chain->init();
    chain->setName(from.name());
    for (int c = 0; c < wyn::EffectsChain::CategoryCount; ++c) {
        const int count = from.effectCount(c);
        // An empty category still gets one null entry: effect counts of 2, 0 and 1 lead to two,
        // one and one calls of appendEffect.
        if (count == 0)
            chain->appendEffect(c, nullptr);
        for (int i = 0; i < count; ++i) {
            const DevirozoEffect* effect = from.effect(c, i);
            // An empty slot is passed on as null instead of being skipped, so the effects after it
            // keep their positions.
            chain->appendEffect(c, effect ? copyOf(*effect) : nullptr);
        }
    }
    return chain;
}

void copyMusician(const wyn::Musician& musician, kv::Track& track)
{
    const wyn::EffectsChain* chain = musician.getActiveEffectsChain();
    if (chain) {
        const DevirozoEffect& strip = *chain->getChannelStrip();
        // The strip is changed in place, and only in its parameters: its id and bypass state
        // remain those of the track.
        kv::Effect& to = track.channelStrip();
        to.setParameterCount(strip.getParameterCount());
        for (int p = 0; p < strip.getParameterCount(); ++p)
            to.setParameter(p, strip.getParameter(p));
    }
    // This happens even without an active chain: the track then ends up with no chain, while its
    // channel strip keeps its old values.
    track.eraseEffectChains();
    if (chain)
        track.insertEffectChain(-1, chainOf(*chain));
}

} // namespace

void EngineSettingsCopy::copy(const wyn::Conductor& conductor, kv::Score& score)
{
    if (const wyn::Master* master = conductor.getMaster()) {
        if (kv::MasterTrack* masterTrack = score.masterTrack())
            copyMaster(*master, masterTrack->mastering());
    }
    // The musicians set the range, so tracks beyond the last musician keep their settings.
    for (int i = 0; i < conductor.getNbMusicians(); ++i) {
        const wyn::Musician* musician = conductor.getMusician(i);
        kv::Track* track = score.track(i); // null past the score's tracks
        if (musician && track)
            copyMusician(*musician, *track);
    }
}
