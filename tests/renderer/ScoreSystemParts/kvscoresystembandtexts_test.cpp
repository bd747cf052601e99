/*
 * Checks which texts and marks a system collects into the band map of its first staff entry, and
 * at which bar, offset and side of the staff they land. Each case sets properties on master bars
 * or beats, has the system laid out, then clears the band map and runs only the collecting step it
 * is about. elements() flattens the map into sorted strings that are compared as a whole, so a
 * surplus element fails as surely as a lacking one. Pickup changes are read from their band
 * directly, because they need the full offset and a special data value.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/bands/kvbandmap.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/chorddiagram.h"
#include "kv/effectchain.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/shownsystem.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

// Kinds whose data word holds a band text.
bool isTextKind(int kind)
{
    return kind == MarkerBand || kind == FreeTextBand || kind == VariationBand ||
           kind == TimerBand || kind == ChordNameBand || kind == BarreBand ||
           (kind >= LyricsLine4Band && kind <= LyricsLine0Band);
}

// The elements of staff entry 0 as "kind/group bar:offset text-or-data", by group and kind.
std::vector<std::string> elements(const KVScoreSystem& system)
{
    std::vector<std::string> list;
    for (int group : {BandsAbove, BandsBelow}) {
        for (const auto& [kind, record] : system.bandEntries(0, group)) {
            // Tempo elements are left out, so the expected lists need not mention them.
            if (kind == TempoAutomationBand)
                continue;
            for (const auto& [bar, offsets] : record.offsets) {
                for (const rational& offset : offsets) {
                    const int data = record.dataAt(bar, offset);
                    // The low 16 bits are the text's id and the bits above carry something else,
                    // so they are masked off before the lookup.
                    std::string value = isTextKind(kind)
                                            ? system.bandText(data & 0xffff).toStdString()
                                            : std::to_string(data);
                    // Only the numerator of the offset is printed, so 3 and 3/2 would look alike.
                    // Cases with such offsets have to tell them apart themselves.
                    list.push_back(std::to_string(kind) + "/" + std::to_string(group) + " " +
                                   std::to_string(bar) + ":" + std::to_string(offset.numerator()) +
                                   " " + value);
                }
            }
        }
    }
    return list;
}

using List = std::vector<std::string>;

// Collects the beat texts of every offset of every bar of staff entry 0 into an emptied band
// map (the system's layout has collected them once already).
void collectAllBeatTexts(KVScoreSystem& system, const kv::Track& track)
{
    // Without this the elements from the layout, including those of the master bars, would stay in
    // the map and show up in the lists.
    system.bandMap().clear();
    for (int b = system.firstBar(); b <= system.lastBar(); ++b) {
        for (const rational& offset : track.bar(b)->beatDrawingOffsets())
            system.collectBeatTexts(0, offset, *track.bar(b));
    }
}

} // namespace

TEST(BandTexts, MasterBarElementsOfTheFirstStaff)
{
    ScoreBuilder builder;
    builder.bars(4)
        .section(0, "A", "Intro")
        .section(1, "B", "")
        .section(2, "", "Bridge")
        .direction(2, kv::Direction::Coda)
        .track("piano");
    ShownSystem shown(builder.build(), {1});
    kv::MasterTrack* master = shown.score->masterTrack();
    master->masterBar(1)->setAlternateEndingMask(1);
    // Triplet feel is stored for each bar but shown only on a change. Bars 0 and 1 are both
    // Eighth, so only bar 0 gets an element; bar 2 has none set and yields the change back with
    // data 0.
    ASSERT_TRUE(master->masterBar(0)->setTripletFeel(kv::MasterBar::Eighth));
    ASSERT_TRUE(master->masterBar(1)->setTripletFeel(kv::MasterBar::Eighth));
    ASSERT_TRUE(master->masterBar(3)->setTripletFeel(kv::MasterBar::Sixteenth));
    // Bars 1 and 2 are both in free time, so one element at bar 1 is expected and none at bar 2.
    master->masterBar(1)->setFreeTime(true);
    master->masterBar(2)->setFreeTime(true);
    auto system = shown.system(0, 3);
    // The beats are not collected again after clearing, so the list holds master bar elements
    // only.
    system->bandMap().clear();
    for (int b = 0; b < 4; ++b)
        system->collectMasterBarBands(*master->masterBar(b));
    EXPECT_EQ(elements(*system), (List{
                                     "43/0 1:0 0",        // alternate endings
                                     "44/0 2:0 0",        // direction
                                     "48/0 1:0 0",        // free time starts, not repeated
                                     "49/0 0:0 [A]Intro", // section letter then text
                                     "49/0 1:0 [B]",
                                     "49/0 2:0 Bridge",
                                     "76/0 0:0 1", // triplet feel of the first bar
                                     "76/0 2:0 0", // changes back to none
                                     "76/0 3:0 2",
                                 }));
    // elements() masks these upper bits away, so the marker's are checked here on their own. The
    // mask leaves out the text id, whose value depends on the order in which texts were stored.
    EXPECT_EQ(system->bandEntries(0, BandsAbove).at(MarkerBand).dataAt(0, 0) & 0xff0000, 0x110000);
}

TEST(BandTexts, TimersLyricsFreeTextsAndVariations)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@60 4@62 4@64 4@65");
    ShownSystem shown(builder.build(), {1});
    kv::Track* track = shown.score->track(0);
    const std::vector<kv::Beat*> beats = track->bar(0)->voice(0)->beats();
    ASSERT_TRUE(beats[0]->setTimer(59));
    // The hour part appears only when needed: 59 seconds become 0:59 and 3600 become 1:00:00.
    ASSERT_TRUE(beats[1]->setTimer(3600));
    ASSERT_TRUE(beats[0]->setLyrics(0, "la"));
    ASSERT_TRUE(beats[0]->setLyrics(2, "lo"));
    beats[2]->setFreeText("rit.");
    beats[3]->setFreeText("dolce");
    ASSERT_TRUE(beats[3]->setTextPlacement(kv::Note::Below));
    ASSERT_TRUE(beats[0]->setVariation(0)); // the first beat starts as it is: nothing
    // The same variation as on the first beat, but here it is written out. An effect chain without
    // a name is shown by its number counted from 1, hence "Variation 1".
    ASSERT_TRUE(beats[2]->setVariation(0));
    auto chain = std::make_unique<kv::EffectChain>();
    chain->setName("Crunch");
    // The track's own chains are removed first, so that the two inserted below have the indices 0
    // and 1.
    track->eraseEffectChains();
    ASSERT_TRUE(track->insertEffectChain(-1, std::make_unique<kv::EffectChain>()));
    // Index -1 appends, so the named chain becomes variation 1. The name is set beforehand,
    // because the track takes ownership here and the local pointer is empty afterwards.
    ASSERT_TRUE(track->insertEffectChain(-1, std::move(chain)));
    ASSERT_TRUE(beats[3]->setVariation(1));

    auto system = shown.system(0, 0);
    collectAllBeatTexts(*system, *track);
    EXPECT_EQ(elements(*system), (List{
                                     "45/0 0:2 Variation 1", "45/0 0:3 Crunch", "62/0 0:0 0:59",
                                     "62/0 0:1 1:00:00", "63/0 0:2 rit.",
                                     "52/2 0:0 lo", // lyrics line 2 below the staff
                                     "54/2 0:0 la",
                                     "63/2 0:3 dolce", // a text written below the staff
                                 }));

    // Lyrics above the staff, or none at all.
    ShownSystem upside(
        ScoreBuilder().bars(1).track("piano").at(0).beats("1@60").build(), {1},
        [](KVRendererStylesheet& s) { s.setBoolValue("System/drawLyricsUpside", true); });
    kv::Beat* beat = upside.score->track(0)->bar(0)->voice(0)->beat(0);
    ASSERT_TRUE(beat->setLyrics(4, "hey"));
    auto above = upside.system(0, 0);
    collectAllBeatTexts(*above, *upside.score->track(0));
    EXPECT_EQ(elements(*above), (List{"50/0 0:0 hey"}));

    ShownSystem hidden(ScoreBuilder().bars(1).track("piano").at(0).beats("1@60").build(), {1},
                       [](KVRendererStylesheet& s) { s.setBoolValue("System/hideLyrics", true); });
    // The beat does hold a lyric, so the empty list comes from the style setting and not from a
    // lack of text.
    ASSERT_TRUE(hidden.score->track(0)->bar(0)->voice(0)->beat(0)->setLyrics(0, "la"));
    auto none = hidden.system(0, 0);
    collectAllBeatTexts(*none, *hidden.score->track(0));
    EXPECT_TRUE(elements(*none).empty());
}

TEST(BandTexts, BarresRunThroughRestsAndChordsNeedADiagram)
{
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6").at(0).beats("4@0:5 4 4@0:5 8@0:12 8@0:12");
    ShownSystem shown(builder.build(), {1});
    kv::Track* track = shown.score->track(0);
    const std::vector<kv::Beat*> beats = track->bar(0)->voice(0)->beats();
    // The first number is the fret, printed in Roman numerals. A second number of 3 gives the half
    // barre "1/2B V", while 0 further down gives the full one, "B XII".
    ASSERT_TRUE(beats[0]->setBarre(5, 3));
    // The same barre on both sides of the rest is what lets it run through beat 1, which has no
    // barre of its own.
    ASSERT_TRUE(beats[2]->setBarre(5, 3));
    ASSERT_TRUE(beats[3]->setBarre(12, 0));
    beats[3]->setChord("Am");
    // This beat starts at 7/2. Neither a name nor a diagram is expected there, so a chord name
    // alone produces no element.
    beats[4]->setChord("Zz"); // no diagram of that name
    ASSERT_TRUE(track->setDiagram("Am", kv::chord::Diagram(6)));
    auto system = shown.system(0, 0);
    collectAllBeatTexts(*system, *track);
    // Offsets in eighths print as their numerators: 0, 1, 2, 3 (quarters) then 7/2.
    EXPECT_EQ(elements(*system), (List{
                                     "36/0 0:0 1/2B V",
                                     "36/0 0:1 1/2B V", // the rest inside the barre
                                     "36/0 0:2 1/2B V",
                                     "36/0 0:3 B XII",
                                     "41/0 0:3 0", // the diagram drawn in the score
                                     "42/0 0:3 Am",
                                 }));
}

TEST(BandTexts, PickupChangesAreComparedWithThePreviousBeat)
{
    ScoreBuilder builder;
    // The beats start at 0, 1/2, 1, 3/2, 2, 5/2 and 3, so changes on beats 2 and 3 are reported at
    // offsets 1 and 3/2.
    builder.bars(1).track("e-gtr6").at(0).beats("8@0:0 8@0:0 8@0:0 8@0:0 8@0:0 8@0:0 4");
    ShownSystem shown(builder.build(), {1});
    const std::vector<kv::Beat*> beats = shown.score->track(0)->bar(0)->voice(0)->beats();
    // The first beat has nothing to compare with.
    ASSERT_TRUE(beats[0]->setPickupVolume(0, 80));
    ASSERT_TRUE(beats[0]->setPickupVolume(1, 20));
    // Same knobs as the beat before, though primary and secondary differ: no change.
    ASSERT_TRUE(beats[1]->setPickupVolume(0, 80));
    ASSERT_TRUE(beats[1]->setPickupVolume(1, 20));
    // A tone knob moves.
    ASSERT_TRUE(beats[2]->setPickupTone(1, 50));
    // The selector moves (and a knob): the position text wins.
    ASSERT_TRUE(beats[3]->setPickupPosition(3));
    // Two things change on this beat but only one element is expected, since a bar and offset hold
    // a single data word in this band.
    ASSERT_TRUE(beats[3]->setPickupVolume(0, 10));
    // The same position again is no change.
    ASSERT_TRUE(beats[4]->setPickupPosition(3));
    auto system = shown.system(0, 0);
    collectAllBeatTexts(*system, *shown.score->track(0));
    const auto& pickups = system->bandEntries(0, BandsAbove).at(PickupBand);
    std::vector<std::string> found;
    for (const rational& offset : *pickups.offsetsIn(0)) {
        const int data = pickups.dataAt(0, offset);
        // The data value -1 marks a knob change, which has no text, so it is tested before the
        // lookup. The denominator is printed as well, to keep 3/2 apart from 3.
        found.push_back(std::to_string(offset.numerator()) + "/" +
                        std::to_string(offset.denominator()) + " " +
                        (data == -1 ? std::string("knob") : system->bandText(data).toStdString()));
    }
    EXPECT_EQ(found, (List{"1/1 knob", "3/2 Pickup pos. 3"}));
}

TEST(BandTexts, RomanNumerals)
{
    // The cases cover the subtractive pairs: 1994 is taken apart as 1000 + 900 + 90 + 4, giving M,
    // CM, XC and IV.
    const std::pair<int, const char*> cases[] = {
        {1, "I"},    {4, "IV"},  {5, "V"},   {9, "IX"},         {12, "XII"},
        {14, "XIV"}, {40, "XL"}, {90, "XC"}, {1994, "MCMXCIV"}, {0, ""},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(toRomanNumerals(n).toStdString(), text) << n;
}
