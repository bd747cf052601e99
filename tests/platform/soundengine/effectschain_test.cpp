/*
 * Checks that an effects chain offers two views of the same inserts, one flat list in the order
 * they were added and one list per category, and that the flat order alone decides the sound. The
 * sound test sends a sine through a chain and through the same effects run one by one, and expects
 * equal samples. It then renders the reversed order to show that the order can be heard.
 */
#include "effects/devirozoeffect.h"
#include "effects/effectfactory.h"
#include "wyn/effectschain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using devirozo::EffectFactory;
using wyn::EffectsChain;

namespace {

TEST(EffectsChain, CategoryFollowsTheIdLetter)
{
    struct Case
    {
        const char* id;
        int category;
    };
    for (const Case& k :
         {Case{"E01_OverdriveBlues", 0}, Case{"E40_Volume", 0}, Case{"A01_ComboTop30", 1},
          Case{"A15_LightBassLight", 1}, Case{"M11_DelayTapeDelay", 2}, Case{"M16_ChannelStrip", 2},
          Case{"I00_Volume", 3}, Case{"I01_VolumeAndPan", 3}, Case{"", 3}, Case{"x", 3}})
        EXPECT_EQ(EffectsChain::categoryOf(k.id), k.category) << k.id;
}

TEST(EffectsChain, CategoriesListInsertsInChainOrderAndLeaveTheFlatListAlone)
{
    // The order added (A, E, M, E, I) differs from the category order (E, E, A, M, I), so a chain
    // that sorted its flat list would fail below.
    const std::vector<std::string> ids = {"A01_ComboTop30", "E01_OverdriveBlues",
                                          "M11_DelayTapeDelay", "E33_WahAutoWah", "I00_Volume"};
    EffectsChain chain("Lead");
    for (int c = 0; c < EffectsChain::CategoryCount; ++c)
        EXPECT_EQ(chain.effectCount(c), 0) << c;
    for (const std::string& id : ids)
        chain.addEffect(EffectFactory::createBuiltIn(id));

    ASSERT_EQ(chain.effectCount(), int(ids.size()));
    for (int i = 0; i < chain.effectCount(); ++i)
        EXPECT_EQ(chain.effect(i)->getEffectId(), ids[i]) << i;

    // The E effects were added second and fourth, hence flat positions 1 and 3 for category 0.
    const std::vector<std::vector<int>> flatIndexByCategory = {{1, 3}, {0}, {2}, {4}};
    for (int c = 0; c < EffectsChain::CategoryCount; ++c) {
        const std::vector<int>& expected = flatIndexByCategory[c];
        ASSERT_EQ(chain.effectCount(c), int(expected.size())) << c;
        // This compares pointers: both views must return the same object.
        for (int i = 0; i < int(expected.size()); ++i)
            EXPECT_EQ(chain.effect(c, i), chain.effect(expected[i])) << c << "/" << i;
        EXPECT_EQ(chain.effect(c, int(expected.size())), nullptr) << c;
        EXPECT_EQ(chain.effect(c, -1), nullptr) << c;
    }
    for (int c : {-1, EffectsChain::CategoryCount}) {
        EXPECT_EQ(chain.effectCount(c), 0) << c;
        EXPECT_EQ(chain.effect(c, 0), nullptr) << c;
    }
}

std::unique_ptr<DevirozoEffect> drivenHard(const char* id)
{
    auto effect = EffectFactory::createBuiltIn(id);
    effect->setParameter(0, 0.9f); // drive or gain: makes the order audible
    return effect;
}

// The category view must not regroup the processing: an amplifier added before a stomp box
// still runs first.
TEST(EffectsChain, ProcessesInsertsInTheOrderTheyWereAdded)
{
    constexpr int kFrames = 2048;
    auto sine = [] {
        std::vector<float> s(kFrames);
        for (int i = 0; i < kFrames; ++i)
            s[i] = 0.4f * float(std::sin(0.05 * i));
        return s;
    };
    auto throughChain = [&](const std::vector<const char*>& order) {
        std::vector<float> left = sine(), right = sine();
        EffectsChain chain("Lead");
        for (const char* id : order)
            chain.addEffect(drivenHard(id));
        chain.process(left.data(), right.data(), kFrames);
        return left;
    };
    auto byHand = [&](const std::vector<const char*>& order) {
        std::vector<float> left = sine(), right = sine();
        for (const char* id : order)
            drivenHard(id)->run(left.data(), right.data(), kFrames);
        // process() is expected to finish with a channel strip at its default settings although
        // none was added, so the reference needs one as its last step.
        EffectFactory::createBuiltIn("M16_ChannelStrip")->run(left.data(), right.data(), kFrames);
        return left;
    };
    // Regrouping by category would put the E effect ahead of the A effect, which is the stompFirst
    // order.
    const std::vector<const char*> ampFirst = {"A06_StackBritishStack", "E01_OverdriveBlues"};
    const std::vector<const char*> stompFirst = {"E01_OverdriveBlues", "A06_StackBritishStack"};
    const std::vector<float> chained = throughChain(ampFirst);
    EXPECT_EQ(chained, byHand(ampFirst));
    const std::vector<float> swapped = byHand(stompFirst);
    double difference = 0.0;
    for (int i = 0; i < kFrames; ++i)
        difference += std::fabs(chained[i] - swapped[i]);
    EXPECT_GT(difference, 1e-3); // otherwise the comparison above proves nothing
}

} // namespace
