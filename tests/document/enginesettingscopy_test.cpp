/*
 * Checks that EngineSettingsCopy::copy carries effect settings from a wyn::Conductor, the playing
 * side, into a kv::Score. The tests change engine effects, plant stale or badly sized values in
 * the score, run the copy and then compare the two sides, mostly through expectSameEffect. They
 * cover the mastering stages, the insert chains, the channel strips, a score with fewer tracks
 * than the conductor has musicians, and a conductor that was never built. The fixture's conductor
 * has to be connected to its score and built before a test can reach an engine chain.
 */
#include "document/enginesettingscopy.h"

#include "effects/devirozoeffect.h"
#include "effects/effectfactory.h"
#include "kv/effect.h"
#include "kv/effectchain.h"
#include "kv/mastering.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/track.h"
#include "support/scorebuilder.h"
#include "wyn/conductor.h"
#include "wyn/effectschain.h"
#include "wyn/master.h"
#include "wyn/musician.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using devirozo::EffectFactory;
using testsupport::ScoreBuilder;

namespace {

// Parameter indexes in a channel strip. The tests use them on the engine strip and on the score's
// strip alike, so both sides must keep the same parameter order.
constexpr int kStripPan = 11;
constexpr int kStripVolume = 12;

// Track 0 is "Lead" and track 1 is "Bass". Tests rely on this order and on the names, because a
// copied chain is expected to carry the name of its track.
std::unique_ptr<kv::Score> twoTracks()
{
    return ScoreBuilder()
        .bars(1)
        .track("e-gtr6", "Lead")
        .fill(0, 0, "4@0:0 4@1:2 4@2:2 4@3:0")
        .track("e-bass4", "Bass")
        .fill(0, 0, "2@3:0 2@3:3")
        .build();
}

// The effect goes into category 0 under an id that no test expects after a copy, so a chain that
// was not replaced shows up by its name, its count and its content.
std::unique_ptr<kv::EffectChain> staleChain(const std::string& name)
{
    auto chain = std::make_unique<kv::EffectChain>();
    chain->setName(name);
    chain->appendEffect(0, std::make_unique<kv::Effect>("E99_Stale"));
    return chain;
}

// The parameter count is asserted before the loop, so a copy with too few values never has a
// missing index read. The assertion leaves only this helper; the calling test carries on.
void expectSameEffect(const kv::Effect& copied, const DevirozoEffect& engine,
                      const std::string& what)
{
    EXPECT_EQ(copied.id(), engine.getEffectId()) << what;
    EXPECT_EQ(copied.isBypassed(), engine.isBypassed()) << what;
    ASSERT_EQ(copied.parameterCount(), engine.getParameterCount()) << what;
    for (int p = 0; p < engine.getParameterCount(); ++p)
        EXPECT_FLOAT_EQ(copied.parameter(p), engine.getParameter(p)) << what << " parameter " << p;
}

class EngineSettingsCopyTest : public ::testing::Test
{
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so bodies may use musicians 0
    // and 1 without checking the count again.
    void SetUp() override
    {
        score = twoTracks();
        conductor = std::make_unique<wyn::Conductor>("Document");
        conductor->setMasterTrack(score->masterTrack());
        conductor->connectToScore(score.get());
        // Musicians come from build(): a conductor that was not built reports none, as the last
        // test asserts. Master track and score are therefore handed over first.
        conductor->build();
        ASSERT_EQ(conductor->getNbMusicians(), 2);
    }

    // Gives a reference into the conductor, not a copy, so changes made through it are what the
    // next copy reads. Musician numbers follow the score's track order.
    wyn::EffectsChain& chainOf(int musician)
    {
        return *conductor->getMusician(musician)->getActiveEffectsChain();
    }

    // Members are destroyed in reverse order, so the conductor goes first, while the score it was
    // connected to still exists.
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<wyn::Conductor> conductor; // declared after the score it follows
};

// Sets one parameter and the bypass flag on four mastering stages, then expects each stage of the
// score to match its engine effect.
TEST_F(EngineSettingsCopyTest, MasterStagesTakeTheEngineEffects)
{
    const wyn::Master& master = *conductor->getMaster();
    struct Case
    {
        int stage;
        DevirozoEffect* engine;
        int parameter;
        float value;
        bool bypassed;
    };
    // Each stage gets a different value and the bypass flags alternate, so settings that land on
    // the wrong stage are noticed.
    const Case cases[] = {
        {kv::Mastering::Limiter, master.getLimiter(), 1, 0.31f, true},
        {kv::Mastering::Reverb, master.getReverb(), 0, 0.77f, false},
        {kv::Mastering::Equalizer, master.getEqualizer(), 3, 0.12f, true},
        {kv::Mastering::VolumePan, master.getVolumeAndPan(), 1, 0.8f, false},
    };
    for (const Case& k : cases) {
        ASSERT_NE(k.engine, nullptr) << k.stage;
        k.engine->setParameter(k.parameter, k.value);
        k.engine->setBypassed(k.bypassed);
    }
    kv::MasterTrack& masterTrack = *score->masterTrack();
    kv::Mastering& mastering = masterTrack.mastering();
    // Left-overs the copy must replace: a stage without effect, a stage with too many values.
    ASSERT_TRUE(mastering.setEffect(kv::Mastering::Reverb, nullptr));
    // The count is raised first so that index 39 exists. After the copy, expectSameEffect wants
    // the engine's own parameter count again.
    mastering.effect(kv::Mastering::Equalizer)->setParameterCount(40);
    mastering.effect(kv::Mastering::Equalizer)->setParameter(39, 0.5f);

    EngineSettingsCopy::copy(*conductor, *score);

    // Every stage is compared twice: with the live engine effect, and with the literals of its
    // case. The literals also catch an engine effect that ignored or altered the value it was
    // given.
    for (const Case& k : cases) {
        const std::string what = "stage " + std::to_string(k.stage);
        const kv::Effect* copied = mastering.effect(k.stage);
        ASSERT_NE(copied, nullptr) << what;
        expectSameEffect(*copied, *k.engine, what);
        EXPECT_FLOAT_EQ(copied->parameter(k.parameter), k.value) << what;
        EXPECT_EQ(copied->isBypassed(), k.bypassed) << what;
    }
    // The volume and pan stage still shows the master track's automations.
    EXPECT_EQ(mastering.effect(kv::Mastering::VolumePan)->automations(),
              &masterTrack.automations());
}

TEST_F(EngineSettingsCopyTest, ChainCopiedByCategoryReplacingTheTrackChains)
{
    // Inserts of two categories, an amplifier first: the score sorts them into categories.
    wyn::EffectsChain& lead = chainOf(0);
    // The engine chain is also a flat list in the order of adding: 0 is A01, 1 is E01 and 2 is
    // E33. The two calls below use these flat indexes.
    for (const char* id : {"A01_ComboTop30", "E01_OverdriveBlues", "E33_WahAutoWah"})
        lead.addEffect(EffectFactory::createBuiltIn(id));
    lead.effect(0)->setBypassed(true);
    lead.effect(2)->setParameter(1, 0.66f);
    kv::Track& track0 = *score->track(0);
    // Two stale chains, so that the later count of 1 proves the copy removes all former chains and
    // not just one.
    track0.insertEffectChain(-1, staleChain("Old clean"));
    track0.insertEffectChain(-1, staleChain("Old drive"));

    // Per category, the ids of the entries; an empty list stands for one null entry.
    const std::vector<std::vector<std::string>> expected = {
        {"E01_OverdriveBlues", "E33_WahAutoWah"}, {"A01_ComboTop30"}, {}, {}};
    // The second round meets the chain written by the first. The count must stay 1, so repeated
    // copies replace and do not pile up.
    for (int round = 0; round < 2; ++round) {
        EngineSettingsCopy::copy(*conductor, *score);
        const std::string what = "copy " + std::to_string(round + 1);
        ASSERT_EQ(track0.effectChainCount(), 1) << what;
        const kv::EffectChain& chain = *track0.effectChain(0);
        EXPECT_EQ(chain.name(), lead.name()) << what;
        // The literal is checked as well, since two equally wrong names would pass the comparison
        // above.
        EXPECT_EQ(chain.name(), "Lead") << what;
        for (int c = 0; c < kv::EffectChain::CategoryCount; ++c) {
            // The expected table has four lists, one per category. If CategoryCount grows, the
            // table must grow too, or this index runs past its end.
            const std::vector<std::string>& ids = expected[c];
            const std::string where = what + " category " + std::to_string(c);
            if (ids.empty()) {
                EXPECT_EQ(chain.effectCount(c), 1) << where;
                EXPECT_EQ(chain.effect(c, 0), nullptr) << where;
                continue;
            }
            ASSERT_EQ(chain.effectCount(c), int(ids.size())) << where;
            for (int i = 0; i < int(ids.size()); ++i) {
                const kv::Effect* copied = chain.effect(c, i);
                ASSERT_NE(copied, nullptr) << where << " entry " << i;
                EXPECT_EQ(copied->id(), ids[i]) << where << " entry " << i;
                // With two arguments the engine chain is addressed by category and entry, the same
                // way as the score's chain.
                expectSameEffect(*copied, *lead.effect(c, i), where);
            }
        }
    }
    // Flat index 0, the bypassed amplifier, is now category 1 entry 0. Flat index 2, the wah with
    // 0.66, is category 0 entry 1, behind E01.
    EXPECT_TRUE(track0.effectChain(0)->effect(1, 0)->isBypassed());
    EXPECT_FLOAT_EQ(track0.effectChain(0)->effect(0, 1)->parameter(1), 0.66f);

    // A chain without inserts gives four null entries under its name.
    const kv::Track& track1 = *score->track(1);
    ASSERT_EQ(track1.effectChainCount(), 1);
    EXPECT_EQ(track1.effectChain(0)->name(), "Bass");
    for (int c = 0; c < kv::EffectChain::CategoryCount; ++c) {
        EXPECT_EQ(track1.effectChain(0)->effectCount(c), 1) << c;
        EXPECT_EQ(track1.effectChain(0)->effect(c, 0), nullptr) << c;
    }
}

// Pan and volume differ between the two musicians, so a copy that swaps tracks or writes one strip
// to both fails.
TEST_F(EngineSettingsCopyTest, ChannelStripValuesLandOnTheirOwnTrack)
{
    chainOf(0).getChannelStrip()->setParameter(kStripPan, 0.1f);
    chainOf(0).getChannelStrip()->setParameter(kStripVolume, 0.35f);
    chainOf(1).getChannelStrip()->setParameter(kStripPan, 0.9f);
    chainOf(1).getChannelStrip()->setParameter(kStripVolume, 0.7f);
    // Two parameters do not reach index 11 or 12, so the copy has to resize the strip before those
    // values can arrive.
    score->track(0)->channelStrip().setParameterCount(2);  // too few before the copy
    score->track(1)->channelStrip().setParameterCount(60); // too many

    EngineSettingsCopy::copy(*conductor, *score);

    for (int t = 0; t < 2; ++t) {
        const DevirozoEffect& engine = *chainOf(t).getChannelStrip();
        const kv::Effect& strip = score->track(t)->channelStrip();
        ASSERT_EQ(strip.parameterCount(), engine.getParameterCount()) << t;
        for (int p = 0; p < engine.getParameterCount(); ++p)
            EXPECT_FLOAT_EQ(strip.parameter(p), engine.getParameter(p)) << t << "/" << p;
    }
    EXPECT_FLOAT_EQ(score->track(0)->channelStrip().parameter(kStripPan), 0.1f);
    EXPECT_FLOAT_EQ(score->track(0)->channelStrip().parameter(kStripVolume), 0.35f);
    EXPECT_FLOAT_EQ(score->track(1)->channelStrip().parameter(kStripPan), 0.9f);
    EXPECT_FLOAT_EQ(score->track(1)->channelStrip().parameter(kStripVolume), 0.7f);
}

// The conductor keeps its two musicians while the score has no track or one, so the copy must be
// bounded by the score's tracks as well.
TEST_F(EngineSettingsCopyTest, ScoreWithFewerTracksThanMusiciansTakesWhatFits)
{
    chainOf(0).addEffect(EffectFactory::createBuiltIn("M11_DelayTapeDelay"));
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::unique_ptr<kv::Score> (*make)();
    };
    const Case cases[] = {
        {"no track", [] { return ScoreBuilder().bars(1).build(); }},
        {"one track", [] { return ScoreBuilder().bars(1).track("e-gtr6", "Only").build(); }},
    };
    for (const Case& k : cases) {
        std::unique_ptr<kv::Score> smaller = k.make();
        EngineSettingsCopy::copy(*conductor, *smaller);
        ASSERT_NE(smaller->masterTrack()->mastering().effect(kv::Mastering::Reverb), nullptr)
            << k.what;
        if (smaller->trackCount() == 1) {
            ASSERT_EQ(smaller->track(0)->effectChainCount(), 1) << k.what;
            // The delay is the only insert and belongs to category 2, so it is entry 0 there.
            const kv::Effect* delay = smaller->track(0)->effectChain(0)->effect(2, 0);
            ASSERT_NE(delay, nullptr) << k.what;
            EXPECT_EQ(delay->id(), "M11_DelayTapeDelay") << k.what;
        }
    }
}

// Uses TEST without the fixture, because the fixture's SetUp always builds its conductor.
TEST(EngineSettingsCopy, ConductorNeverBuiltCopiesOnlyItsMaster)
{
    std::unique_ptr<kv::Score> score = twoTracks();
    score->track(0)->insertEffectChain(-1, staleChain("Kept"));
    score->track(0)->channelStrip().setParameterCount(3);
    wyn::Conductor conductor("Document");
    ASSERT_EQ(conductor.getNbMusicians(), 0);

    EngineSettingsCopy::copy(conductor, *score);

    // The master may be null here; the mastering comparison is then skipped and only the track
    // checks count.
    if (const wyn::Master* master = conductor.getMaster()) {
        const kv::Effect* reverb = score->masterTrack()->mastering().effect(kv::Mastering::Reverb);
        ASSERT_NE(reverb, nullptr);
        expectSameEffect(*reverb, *master->getReverb(), "reverb");
    }
    // Without musicians there is nothing to copy to a track, so the planted chain and the strip's
    // three parameters must survive.
    ASSERT_EQ(score->track(0)->effectChainCount(), 1);
    EXPECT_EQ(score->track(0)->effectChain(0)->name(), "Kept");
    EXPECT_EQ(score->track(0)->channelStrip().parameterCount(), 3);
}

} // namespace
