/*
 * Checks which band elements (dynamics, hairpins, octave signs, fingerings, ornaments, capo texts,
 * fermatas) the standard notation renderer collects around a staff, and how much room it reports
 * for a beat. A test writes a rhythm with ScoreBuilder, wraps it in Notation, edits the beats
 * through the score model and then collects, because the renderer reads the model while it
 * prepares and collects. The collected elements end up in the system's band entries, which
 * Notation turns into short strings that can be compared as lists. The extent tests skip the
 * bands: they prepare a bar and compare the measured extents with the layout record of the same
 * beat. Two tests hold a quick lookup against a plain walk over the beats, and the last one runs
 * the whole path over the example scores.
 */
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "filesystem/memorystream.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/nearestnotebeats.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/shownsystem.h"
#include "support/scorebuilder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;
using List = std::vector<std::string>;

// Distance between two staff lines in pixels. The expected values are multiples of it: a staff is
// 4 * Space = 40 high, and one step of a line number is half a space, 5 pixels.
constexpr int Space = 10;

// Track 0 shown alone in standard notation, a system over all its bars, and its notation
// staff renderer.
struct Notation
{
    // Builds the score from what the builder holds now, so the rhythm must be complete before this
    // call. Marks may still be set on the beats afterwards, as long as that happens before
    // collect() or prepareNotes(). The optional style function runs after the space size is set
    // and can therefore override it.
    explicit Notation(ScoreBuilder& builder,
                      const std::function<void(KVRendererStylesheet&)>& style = {})
        : shown(builder.build(), {1}, [&style](KVRendererStylesheet& s) {
              s.setIntValue("Global/spaceSizePixel", Space);
              if (style)
                  style(s);
          })
    {
        track = shown.score->track(0);
        // The system spans the first to the last bar, so bar numbers in the band entries are those
        // of the track.
        system = shown.system(0, track->barCount() - 1);
        // The cast is needed because the tests call methods of the notation renderer itself, such
        // as layoutAt and beatVerticalExtent.
        renderer =
            dynamic_cast<KVStandardNotationRenderer*>(system->staffRendererFor(track->type(), 1));
        // Staff 0 is also the index that collect() and elements() pass on, so what is collected
        // and what is read back belong to the same staff.
        system->setCurrentStaff(0);
    }

    // Prepares and collects every bar in order, as the system's band collection does.
    void collect()
    {
        // Bars go in ascending order because dynamics, hairpins and octave signs depend on the
        // beats before them. Within a bar the notes are prepared first, then the header is
        // collected, then the beats by rising offset.
        for (int b = 0; b < track->barCount(); ++b) {
            const kv::Bar* bar = track->bar(b);
            renderer->prepareNotes(bar);
            renderer->collectBarHeaderBandElements(0, bar->masterBar());
            for (const rational& offset : bar->beatDrawingOffsets())
                renderer->collectBandElements(0, offset, bar);
        }
    }

    // "kind/group bar:offset data" of every element.
    List elements() const
    {
        // The groups are walked one after the other, so a list holds everything above the staff
        // (group 0) before anything below it (group 2), whatever the bars. The expected lists must
        // follow that order. An offset is written by its numerator alone: 7/2 appears as "7", the
        // same as a whole offset of 7 would.
        List list;
        for (int group : {BandsAbove, BandsBelow}) {
            for (const auto& [kind, record] : system->bandEntries(0, group)) {
                // Tempo entries are left out, so no compared list has to mention them.
                if (kind == TempoAutomationBand)
                    continue;
                for (const auto& [bar, offsets] : record.offsets) {
                    for (const rational& offset : offsets)
                        list.push_back(std::to_string(kind) + "/" + std::to_string(group) + " " +
                                       std::to_string(bar) + ":" +
                                       std::to_string(offset.numerator()) + " " +
                                       std::to_string(record.dataAt(bar, offset)));
                }
            }
        }
        return list;
    }
    // Filters the text form instead of the band entries, so the order of elements() is kept and
    // both sides of the staff are searched. A kind without elements gives an empty list.
    List elementsOf(int kind) const
    {
        List all = elements();
        List some;
        // The slash closes the number: kind 1 gives "1/", which does not match "12/0 0:0 72" as a
        // bare "1" would.
        const std::string prefix = std::to_string(kind) + "/";
        for (const std::string& e : all) {
            // Searching backwards from position 0 can only match at the start, so this is a
            // "starts with" test.
            if (e.rfind(prefix, 0) == 0)
                some.push_back(e);
        }
        return some;
    }

    // Must stay declared before system: members are destroyed in reverse order, so the system goes
    // first, while the score it was made from still exists.
    ShownSystem shown;
    // Points into the score that shown holds; not owned here.
    kv::Track* track = nullptr;
    std::unique_ptr<KVScoreSystem> system;
    // Obtained from system and not owned; it is used only while system lives.
    KVStandardNotationRenderer* renderer = nullptr;
};

} // namespace

// The fret of the partial capo is set relative to the full capo but written as counted from the
// nut: capo 2 plus partial capo 3 gives "fret 5".
TEST(NotationBandElements, CapoTexts)
{
    struct Case
    {
        // One bit per string, starting from the highest string number. On six strings bit 0 is
        // string 6 and bit 2 is string 4, so 0x3 reads "strings 5,6" and 0x4 reads "string 4".
        // 0x3f sets all six bits.
        unsigned flags;
        const char* text;
    } cases[] = {
        {0x3, "Capo. fret 2, partial capo. fret 5 on strings 5,6"},
        {0x4, "Capo. fret 2, partial capo. fret 5 on string 4"},
        {0x3f, "Capo. fret 2"}, // every string held: a plain capo
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(1).track("e-gtr6");
        Notation n(builder);
        ASSERT_TRUE(n.track->setCapoFret(2));
        ASSERT_TRUE(n.track->setPartialCapo(3, c.flags));
        n.collect();
        // Capo texts belong to the bar's header, so the entry exists although the bar was given no
        // rhythm. at() throws when the band is absent, which fails the test.
        const BandRecord& capo = n.system->bandEntries(0, BandsAbove).at(CapoBand);
        // The element's integer packs two things, an index into the texts kept by the system and a
        // role. The words themselves have to be fetched through bandText.
        const int data = capo.dataAt(0, 0);
        EXPECT_EQ(n.system->bandText(BandTextWord::textIndex(data)).toStdString(), c.text);
        EXPECT_EQ(BandTextWord::role(data), 12);
    }
}

TEST(NotationBandElements, FermataBelowTooWhenTwoVoicesPlay)
{
    ScoreBuilder builder;
    // at(1, 1) writes voice 1 of bar 1, so bar 0 has one playing voice and bar 1 has two. That is
    // the only difference between the two fermatas.
    builder.bars(2).track("piano").at(0).beats("1@60").at(1).beats("1@60").at(1, 1).beats("1@48");
    Notation n(builder);
    kv::MasterTrack* master = n.shown.score->masterTrack();
    ASSERT_TRUE(master->masterBar(0)->addFermata({}));
    ASSERT_TRUE(master->masterBar(1)->addFermata({}));
    n.collect();
    // Kind 47 shows above in both bars with data 0, and a second time below in bar 1 with data 1.
    // The element below comes last because the groups are listed one after the other.
    EXPECT_EQ(n.elementsOf(FermataBand), (List{"47/0 0:0 0", "47/0 1:0 0", "47/2 1:0 1"}));
}

TEST(NotationBandElements, DynamicsShowOnlyWhenTheyChange)
{
    // ff, ff, p, rest, p | simile bar (ff) | p, f: the p after the simile bar repeats the
    // dynamic before the simile run, so it shows nothing although the simile bar holds ff.
    ScoreBuilder builder;
    // A token without "@" is a rest. Bar 0 has beats at 0, 1, 2, 3 (the rest) and 7/2, so the last
    // p is beat index 4.
    builder.bars(3)
        .track("piano")
        .at(0)
        .beats("4@60 4@60 4@60 8 8@60")
        .at(1)
        .beats("1@60")
        .at(2)
        .beats("2@60 2@60");
    Notation n(builder);
    const std::vector<kv::Beat*> first = n.track->bar(0)->voice(0)->beats();
    for (int i : {0, 1})
        ASSERT_TRUE(first[i]->setDynamic(11));
    ASSERT_TRUE(first[2]->setDynamic(7));
    ASSERT_TRUE(first[4]->setDynamic(7));
    // The simile bar's own beat is given ff as a trap: it must neither show a dynamic nor count as
    // the previous dynamic for bar 2.
    ASSERT_TRUE(n.track->bar(1)->voice(0)->beat(0)->setDynamic(11));
    ASSERT_TRUE(n.track->bar(1)->setSimileMark(kv::Bar::Simile));
    ASSERT_TRUE(n.track->bar(2)->voice(0)->beat(0)->setDynamic(7));
    ASSERT_TRUE(n.track->bar(2)->voice(0)->beat(1)->setDynamic(10));
    n.collect();
    // Three of the seven dynamics remain. The ff at offset 1 repeats the one before, the p at 7/2
    // repeats the p across the rest, and the p of bar 2 still compares with that p of bar 0. The
    // data of a plain dynamic is its glyph id.
    EXPECT_EQ(n.elementsOf(DynamicsBand),
              (List{"74/2 0:0 " + std::to_string(Glyph::ff), "74/2 0:2 " + std::to_string(Glyph::p),
                    "74/2 2:2 " + std::to_string(Glyph::f)}));
}

TEST(NotationBandElements, AccentedDynamicsAreWrittenAsTheyStand)
{
    // p, fp, sfp, p, sfz: "fp" and "sfp" leave the music at p, yet each is written out; the p
    // after them is no change; "sfz" is written out, not as the f it plays at.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@60 4@60 4@60 8@60 8@60");
    Notation n(builder);
    const std::vector<kv::Beat*> beats = n.track->bar(0)->voice(0)->beats();
    const struct
    {
        // The level the music has from this beat on, which later beats are compared with; mark
        // tells how it is written. An sfp therefore stores 7, the level of p.
        int dynamic;
        int mark;
    } written[] = {{7, kv::Beat::PlainDynamic},
                   {7, kv::Beat::Fp},
                   {7, kv::Beat::Sfp},
                   {7, kv::Beat::PlainDynamic},
                   {10, kv::Beat::Sfz}};
    for (std::size_t i = 0; i < beats.size(); ++i) {
        ASSERT_TRUE(beats[i]->setDynamic(written[i].dynamic));
        ASSERT_TRUE(beats[i]->setDynamicMark(written[i].mark));
    }
    n.collect();
    // A written mark carries an encoded element instead of a glyph id, so its data is made with
    // the same function for the comparison.
    const auto mark = [](int m) { return std::to_string(DynamicMarkElement::make(m)); };
    // The plain p at offset 3 is missing because the sfp before it already left the level at 7.
    // The sfz stands at 7/2 and thus reads "0:7".
    EXPECT_EQ(n.elementsOf(DynamicsBand),
              (List{"74/2 0:0 " + std::to_string(Glyph::p), "74/2 0:1 " + mark(kv::Beat::Fp),
                    "74/2 0:2 " + mark(kv::Beat::Sfp), "74/2 0:7 " + mark(kv::Beat::Sfz)}));
}

// previousDynamic answers from what was carried along while collecting;
// previousDynamicByWalkingBack finds the same answer from the score alone. The two must agree on
// each beat, so a change in what is carried shows up here.
TEST(NotationBandElements, CarriedDynamicEqualsTheWalkBack)
{
    // Two voices with scattered dynamics, rests and grace beats over many bars.
    std::mt19937 random(7);
    ScoreBuilder builder;
    builder.bars(24).track("piano");
    for (int b = 0; b < 24; ++b) {
        // Per bar, voice 0 has five ordinary beats and one grace beat, and voice 1 has a half note
        // and a half rest, so the voices change dynamics at different offsets.
        builder.at(b).beats("4@60 g8@62 4 8@64 8@65 4@67");
        builder.at(b, 1).beats("2@48 2");
    }
    Notation n(builder);
    for (int b = 0; b < 24; ++b) {
        for (int v = 0; v < 2; ++v) {
            for (kv::Beat* beat : n.track->bar(b)->voice(v)->beats()) {
                // About one beat in four gets a dynamic, from 5 to 12, since the second draw adds
                // 0 to 7.
                if (random() % 4 == 0)
                    beat->setDynamic(5 + int(random() % 8)); // rests may refuse it
            }
        }
    }
    int compared = 0;
    for (int b = 0; b < 24; ++b) {
        const kv::Bar* bar = n.track->bar(b);
        n.renderer->prepareNotes(bar);
        // Each offset is compared before it is collected. Collecting first would let the beat's
        // own dynamic into the carried state, and the answer would no longer be the one before the
        // beat.
        for (const rational& offset : bar->beatDrawingOffsets()) {
            for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(offset)) {
                if (beat->isGraced())
                    continue;
                EXPECT_EQ(n.renderer->previousDynamic(beat),
                          KVStandardNotationRenderer::previousDynamicByWalkingBack(beat))
                    << "bar " << b << " offset " << offset.toFloat();
                ++compared;
            }
            n.renderer->collectBandElements(0, offset, bar);
        }
    }
    // The rhythms hold 7 ordinary beats a bar, 168 over 24 bars. The bound makes sure that the
    // loops really compared beats and did not pass by finding none.
    EXPECT_GT(compared, 100);
}

TEST(NotationBandElements, FingeringLanesHighestPitchFirst)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("1@48,52,55,60,64,67");
    // Position 2 puts left-hand fingerings below the staff and position 0 puts right-hand ones
    // above, so the group alone tells the hands apart in the result.
    Notation n(builder, [](KVRendererStylesheet& s) {
        s.setIntValue("StandardNotation/leftFingeringPositionSN", 2);
        s.setIntValue("StandardNotation/rightFingeringPositionSN", 0);
    });
    kv::Beat* chord = n.track->bar(0)->voice(0)->beat(0);
    // The six notes get fingers 1, 2, 3, 4, 5 and 1 again, since 5 % 5 is 0.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(chord->note(i)->setLeftHandFingering(1 + i % 5));
    ASSERT_TRUE(chord->note(5)->setRightHandFingering(2));
    n.collect();
    List lanes;
    for (const std::string& e : n.elements()) {
        // stoi stops at the slash, so "64/2 0:0 ..." gives 64.
        const int kind = std::stoi(e);
        // Left lanes start at 64 and right lanes at 1, so the ranges are 64 to 73 and 1 to 10.
        // Dynamics start right after, at 74, and must stay outside.
        if ((kind >= FingeringLeft1Band && kind <= FingeringLeft1Band + 9) ||
            (kind >= FingeringRight1Band && kind <= FingeringRight1Band + 9))
            lanes.push_back(e.substr(0, e.find(' ')));
    }
    // Six left-hand fingerings below the staff: five lanes, the sixth shares lane 1; the
    // right hand above, on the lane nearest the staff there (lane 1).
    EXPECT_EQ(lanes, (List{"1/0", "64/2", "65/2", "66/2", "67/2", "68/2"}));
    // Lane 5 is the highest of the left-hand lanes used and so the nearest to a staff that lies
    // above them. Lanes are filled from there downwards, beginning with the highest note.
    const BandRecord& top = n.system->bandEntries(0, BandsBelow).at(FingeringLeft1Band + 4);
    EXPECT_EQ(top.dataAt(0, 0), n.renderer->leftFingeringGlyph(1)); // the highest note's
}

TEST(NotationBandElements, OrnamentsAndTechnicalMarksStandWhereTheScoreWritesThem)
{
    // One guitar note per case; kind/group of its element, 0 above the staff, 2 below. Without a
    // written side ornaments and pick strokes stand above and left-hand fingerings below (the
    // style's lane).
    const struct
    {
        const char* name;
        // A std::function, so that lambdas of different types fit into one array.
        std::function<void(kv::Note*)> set;
        int side;
        // For fingerings the lane depends on the side. Below the staff a single fingering takes
        // lane 5 (FingeringLeft1Band + 4), above it takes lane 1; each is the lane nearest the
        // staff on its side.
        int kind;
        int group;
    } cases[] = {
        {"trill", [](kv::Note* n) { n->setTrillFret(7); }, kv::Note::UsualSide, TrillBand,
         BandsAbove},
        {"trill below", [](kv::Note* n) { n->setTrillFret(7); }, kv::Note::Below, TrillBand,
         BandsBelow},
        {"mordent below", [](kv::Note* n) { n->setOrnament(3); }, kv::Note::Below, OrnamentBand,
         BandsBelow},
        {"vibrato below", [](kv::Note* n) { n->setVibrato(1); }, kv::Note::Below, VibratoBand,
         BandsBelow},
        {"pick stroke below", [](kv::Note* n) { n->parentBeat()->setPickStroke(1); },
         kv::Note::Below, PickStrokeBand, BandsBelow},
        {"fingering", [](kv::Note* n) { n->setLeftHandFingering(2); }, kv::Note::UsualSide,
         FingeringLeft1Band + 4, BandsBelow},
        {"fingering above", [](kv::Note* n) { n->setLeftHandFingering(2); }, kv::Note::Above,
         FingeringLeft1Band, BandsAbove},
    };
    // Every case gets a score of its own, so a mark or side set for one case cannot reach the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreBuilder builder;
        builder.bars(1).track("e-gtr6").at(0).beats("1@2:5");
        Notation n(builder, [](KVRendererStylesheet& s) {
            s.setIntValue("StandardNotation/leftFingeringPositionSN", 2);
        });
        kv::Note* note = n.track->bar(0)->voice(0)->beat(0)->note(0);
        c.set(note);
        // Ornaments and technical marks keep their sides in separate settings; the kind decides
        // which setter has to be called.
        const bool ornament =
            c.kind == TrillBand || c.kind == OrnamentBand || c.kind == VibratoBand;
        // The setter runs in every case, but its result counts only for a written side: asking for
        // the usual side, which a new note already has, may return false.
        ASSERT_TRUE(ornament
                        ? note->setOrnamentPlacement(c.side) || c.side == kv::Note::UsualSide
                        : note->setTechnicalPlacement(c.side) || c.side == kv::Note::UsualSide);
        n.collect();
        const List found = n.elementsOf(c.kind);
        // Must be an ASSERT: the next line reads front(), which is undefined on an empty list. One
        // element also means that the mark does not stand on both sides.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().substr(0, found.front().find(' ')),
                  std::to_string(c.kind) + "/" + std::to_string(c.group));
    }
}

TEST(NotationBandElements, OnlyTheFirstHammerOnOfAChord)
{
    ScoreBuilder builder;
    // String 1 goes from fret 5 up to 7 and string 2 from 7 down to 5, so the two origins of the
    // chord would be written with different letters.
    builder.bars(1).track("e-gtr6").at(0).beats("4@1:5,2:7 4@1:7,2:5 2");
    Notation n(builder, [](KVRendererStylesheet& s) { s.setIntValue("Staff/hopoMode", 1); });
    kv::Beat* beat = n.track->bar(0)->voice(0)->beat(0);
    beat->note(0)->setHopoOrigin(true);
    beat->note(1)->setHopoOrigin(true);
    n.collect();
    // Kinds are numbered by string from HopoString0Band, so string 1 is kind 12. The data is a
    // character code, and 72 is "H".
    EXPECT_EQ(n.elementsOf(HopoString0Band + 1), (List{"12/0 0:0 72"})); // H: fret 5 to 7
    EXPECT_TRUE(n.elementsOf(HopoString0Band + 2).empty());
}

TEST(NotationBandElements, HairpinsRunThroughRestsAndOttavasFollowTheLastNote)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@60 4 4@60 4");
    Notation n(builder);
    const std::vector<kv::Beat*> beats = n.track->bar(0)->voice(0)->beats();
    ASSERT_TRUE(beats[0]->setHairpin(1));
    ASSERT_TRUE(beats[2]->setHairpin(1));
    ASSERT_TRUE(beats[2]->setOttavia(-1));
    n.collect();
    // The rest at 1 lies between two crescendo notes and is part of the hairpin. The rest at 3 is
    // not, because no further crescendo note follows it.
    EXPECT_EQ(n.elementsOf(CrescendoBand), (List{"75/2 0:0 1", "75/2 0:1 1", "75/2 0:2 1"}));
    // An octave sign needs no note after it: the rest at 3 takes the sign of the note at 2. The
    // rest at 1 takes that of the note at 0, which has none.
    EXPECT_EQ(n.elementsOf(Ottava8vaBand), (List{"28/0 0:2 0", "28/0 0:3 0"}));
}

TEST(NotationBandElements, OttavasThatRaiseStandAboveAndThoseThatLowerBelow)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@60 4@60 4@60 4@60");
    Notation n(builder);
    const std::vector<kv::Beat*> beats = n.track->bar(0)->voice(0)->beats();
    // Beat i gets ottava value v; the element is kind/group, 0 above the staff, 2 below.
    const struct
    {
        // The sign of the value picks the side: -1 and -2 stand above, 1 and 2 below. The size
        // picks one or two octaves.
        int ottava, kind;
        const char* element;
    } cases[] = {{-1, Ottava8vaBand, "28/0 0:0 0"},
                 {1, Ottava8vbBand, "29/2 0:1 0"},
                 {-2, Ottava15maBand, "30/0 0:2 0"},
                 {2, Ottava15mbBand, "31/2 0:3 0"}};
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(beats[i]->setOttavia(cases[i].ottava));
    n.collect();
    for (const auto& c : cases)
        EXPECT_EQ(n.elementsOf(c.kind), (List{c.element})) << c.ottava;
}

TEST(NotationBandElements, DynamicsAndHairpinsStandOnTheSideTheScoreWrites)
{
    // p above with a hairpin above that runs through a rest, f written below, p on the usual
    // side: kind/group, 0 above the staff, 2 below.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@60 4 4@60 8@60 8@60");
    Notation n(builder);
    const std::vector<kv::Beat*> beats = n.track->bar(0)->voice(0)->beats();
    const struct
    {
        // 0 means no dynamic and, for the hairpin, no hairpin. The rows match the beats by index,
        // so the row of zeros belongs to the rest.
        int dynamic;
        int dynamicSide;
        int hairpin;
        int hairpinSide;
    } written[] = {{7, kv::Note::Above, 1, kv::Note::Above},
                   {0, kv::Note::UsualSide, 0, kv::Note::UsualSide},
                   {0, kv::Note::UsualSide, 1, kv::Note::Above},
                   {10, kv::Note::Below, 0, kv::Note::UsualSide},
                   {7, kv::Note::UsualSide, 0, kv::Note::UsualSide}};
    for (std::size_t i = 0; i < beats.size(); ++i) {
        ASSERT_TRUE(beats[i]->setDynamic(written[i].dynamic));
        ASSERT_TRUE(beats[i]->setDynamicPlacement(written[i].dynamicSide));
        ASSERT_TRUE(beats[i]->setHairpin(written[i].hairpin));
        ASSERT_TRUE(beats[i]->setHairpinPlacement(written[i].hairpinSide));
    }
    n.collect();
    // The p above comes first since group 0 is listed first. The last p is shown again because the
    // f at 3 lies between, and its usual side is below.
    EXPECT_EQ(n.elementsOf(DynamicsBand),
              (List{"74/0 0:0 " + std::to_string(Glyph::p), "74/2 0:3 " + std::to_string(Glyph::f),
                    "74/2 0:7 " + std::to_string(Glyph::p)}));
    // The rest at 1 has no side of its own, yet its part of the hairpin stands above with the
    // notes around it, so the line is not broken.
    EXPECT_EQ(n.elementsOf(CrescendoBand), (List{"75/0 0:0 1", "75/0 0:1 1", "75/0 0:2 1"}));
}

TEST(NotationBandElements, HairpinsAndOttavasRunThroughWholeBarsOfRests)
{
    ScoreBuilder builder;
    // Bars 1 to 10 get one whole-bar rest each, so the next note after bar 0 is ten bars away.
    builder.bars(12).track("piano").at(0).beats("4@60 4 4 4").fill(1, 10, "1");
    builder.at(11).beats("4@60 4 2@62");
    Notation n(builder);
    kv::Beat* first = n.track->bar(0)->voice(0)->beat(0);
    kv::Beat* last = n.track->bar(11)->voice(0)->beat(0);
    ASSERT_TRUE(first->setHairpin(1));
    ASSERT_TRUE(first->setOttavia(-1));
    ASSERT_TRUE(last->setHairpin(1));
    n.collect();
    // Every rest between the two crescendo notes is in the hairpin, and takes the octave sign
    // of the first note: the rests of bar 11 follow its last note, which has none.
    List crescendo{"75/2 0:0 1", "75/2 0:1 1", "75/2 0:2 1", "75/2 0:3 1"};
    List ottava{"28/0 0:0 0", "28/0 0:1 0", "28/0 0:2 0", "28/0 0:3 0"};
    // A whole-bar rest is a single beat at offset 0, so each of these bars adds exactly one
    // element to both bands.
    for (int b = 1; b <= 10; ++b) {
        crescendo.push_back("75/2 " + std::to_string(b) + ":0 1");
        ottava.push_back("28/0 " + std::to_string(b) + ":0 0");
    }
    // Only the first beat of bar 11 belongs to the hairpin: the rest and the half note after it
    // have no crescendo note following them.
    crescendo.push_back("75/2 11:0 1");
    EXPECT_EQ(n.elementsOf(CrescendoBand), crescendo);
    EXPECT_EQ(n.elementsOf(Ottava8vaBand), ottava);
}

// The notes around each bar as the table keeps them equal a walk beat by beat, also after an
// edit, and a pass over the score looks at each bar a bounded number of times however long its
// runs of rests.
TEST(NotationBandElements, NearestNotesAroundBarsEqualTheWalk)
{
    constexpr int Bars = 60;
    std::mt19937 random(11);
    ScoreBuilder builder;
    builder.bars(Bars).track("piano");
    for (int b = 0; b < Bars; ++b) {
        // Mixes runs of empty bars, bars with two voices, bars whose only note is a grace note,
        // and bars that start with a rest. Together they make the searches cross bars, skip voices
        // and differ on graces.
        switch (random() % 4) {
        case 0:
            builder.at(b).beats("1"); // runs of whole-bar rests
            break;
        case 1:
            builder.at(b).beats("4@60 g8@62 4 4 4");
            builder.at(b, 1).beats("2@48 2");
            break;
        case 2:
            builder.at(b).beats("4 g8@62 4 2"); // only a grace note
            break;
        default:
            builder.at(b).beats("2 4 4@64");
            break;
        }
    }
    Notation n(builder);
    NearestNoteBeats& table = n.system->context()->nearestNoteBeats();
    // Drops answers that are already in the table, so the first pass has to find them all. The
    // scan counter is read after this and subtracted later, which leaves earlier scans out of the
    // bound.
    table.clear();
    const long long scannedBefore = table.barsScanned();
    // The reference answer: steps beat by beat across bar lines, leaving out the starting beat
    // itself, until it meets a note. It returns null when the score ends first, and the table must
    // then do the same.
    auto walk = [](const kv::Beat* from, bool forward, bool skipGraces) -> const kv::Beat* {
        for (const kv::Beat* b = forward ? from->nextBeat(kv::Beat::CrossBars)
                                         : from->previousBeat(kv::Beat::CrossBars);
             b; b = forward ? b->nextBeat(kv::Beat::CrossBars)
                            : b->previousBeat(kv::Beat::CrossBars)) {
            if (!b->isRest() && !(skipGraces && b->isGraced()))
                return b;
        }
        return nullptr;
    };
    auto compare = [&](const char* when) {
        int compared = 0;
        for (int b = 0; b < Bars; ++b) {
            const kv::Bar* bar = n.track->bar(b);
            for (int v = 0; v < 2; ++v) {
                const kv::Voice* voice = bar->voice(v);
                if (voice->beatCount() == 0)
                    continue;
                // The answers lie outside the bar, so the walk back starts at the bar's first beat
                // and the walk forward at its last one.
                const kv::Beat* head = voice->beat(0);
                const kv::Beat* tail = voice->beat(voice->beatCount() - 1);
                EXPECT_EQ(table.lastBefore(bar, v, NearestNoteBeats::AnyBeat),
                          walk(head, false, false))
                    << when << " bar " << b << " voice " << v;
                // Asked again without graces: in a bar whose only note is a grace note this answer
                // lies further back than the one above.
                EXPECT_EQ(table.lastBefore(bar, v, NearestNoteBeats::SkipGraces),
                          walk(head, false, true))
                    << when << " bar " << b << " voice " << v;
                EXPECT_EQ(table.firstAfter(bar, v), walk(tail, true, false))
                    << when << " bar " << b << " voice " << v;
                ++compared;
            }
        }
        return compared;
    };
    // Voice 0 has beats in every bar and gives 60 comparisons by itself, so more than 60 means
    // that second voices were compared too.
    EXPECT_GT(compare("first pass"), Bars);
    // Once for the answers before (every voice at once), once a voice for those after.
    EXPECT_LE(table.barsScanned() - scannedBefore, 3 * Bars);

    // A rest far back becomes a note: the answers from its bar on are dropped and made again.
    int edited = 0;
    // Finds the first bar whose voice 0 begins with an ordinary rest, which is the kind of beat
    // that the edit can turn into a note.
    while (n.track->bar(edited)->voice(0)->beat(0)->isGraced() ||
           !n.track->bar(edited)->voice(0)->beat(0)->isRest())
        ++edited;
    ASSERT_LT(edited, Bars);
    ASSERT_TRUE(n.track->bar(edited)->voice(0)->beat(0)->addPitchedNote(70));
    // The table has to be told about the edit; otherwise it could go on giving answers found while
    // this beat was a rest. The second comparison covers the bars before the edited one too, since
    // the new note can be the first one after them.
    table.invalidateFrom(edited);
    compare("after the edit");
}

TEST(NotationBandElements, HorizontalExtentGrowsWithAccidentalsDotsArpeggioAndGhosts)
{
    ScoreBuilder builder;
    // The beats start at 0, 1 and 5/2, as the dotted quarter lasts 3/2.
    builder.bars(1).track("piano").at(0).beats("4@60,64 4.@61,65 8@60");
    Notation n(builder);
    kv::Beat* rich = n.track->bar(0)->voice(0)->beat(1);
    ASSERT_TRUE(rich->setArpeggio(kv::Beat::Up));
    ASSERT_TRUE(rich->note(0)->setAntiAccent(kv::Note::GhostNote));
    // Comes after the arpeggio and the ghost note are set, since the layout record is made here
    // from the notes as they are.
    n.renderer->prepareNotes(n.track->bar(0));
    const kv::Bar* bar = n.track->bar(0);
    int left = 0, right = 0, lead = 0;
    rational length;
    n.renderer->beatHorizontalExtent(0, bar, 0, &left, &right, &lead, &length);
    // The undecorated chord serves as the baseline: the decorated one has the same two-note shape,
    // so its extents can be stated as additions to these.
    const int plainLeft = left, plainRight = right;
    EXPECT_LT(plainLeft, 0);
    EXPECT_GT(plainRight, 0);
    EXPECT_EQ(lead, 0);
    EXPECT_EQ(length, rational(1));

    n.renderer->beatHorizontalExtent(1, bar, 0, &left, &right, &lead, &length);
    const KVStandardNotationRenderer& r = *n.renderer;
    const NotationBeatLayout& record = r.layoutAt(bar, 0, 1);
    ASSERT_GT(record.accidentalsWidth, 0); // the sharp of C#4
    // From the heads outwards: the style's space before and after accidentals in pixels, the
    // accidentals, half a space, and the wave of the arpeggio. The style sum is cut to whole
    // pixels before the rest is added, and the order of rounding matters for an exact match.
    const int expectedLead =
        int((r.style().accidentalSpaceAfter + r.style().accidentalSpaceBefore) * Space) +
        record.accidentalsWidth + Space / 2 + int(r.glyphInkRect(Glyph::arpeggio).width());
    EXPECT_EQ(lead, expectedLead);
    // left is negative, so the opening parenthesis is subtracted to reach further out.
    EXPECT_EQ(left, plainLeft - int(r.glyphBox(Glyph::OpenParenthesisGhost).width()));
    // The dot adds one space and the closing parenthesis its own width. The parenthesis is part of
    // the measured extent only, not of the record's right edge.
    EXPECT_EQ(right, plainRight + Space + int(r.glyphBox(Glyph::CloseParenthesisGhost).width()));
    EXPECT_EQ(record.right, r.layoutAt(bar, 0, 0).right + Space)
        << "the record keeps heads and dots";

    // An unbeamed eighth reaches at least as far as its flag.
    n.renderer->beatHorizontalExtent(rational(5, 2), bar, 0, &left, &right, &lead, &length);
    EXPECT_GE(right, int(r.glyphInkRect(Glyph::flag).width()));

    // No record: everything zero.
    n.renderer->beatHorizontalExtent(0, bar, 2, &left, &right, &lead, &length);
    // Voice 2 has no beats. The outputs still held the values of the eighth, so this shows that
    // they are overwritten; beatVerticalExtent, in contrast, leaves its outputs alone.
    EXPECT_EQ(std::vector<int>({left, right, lead}), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(length, rational(0));
}

TEST(NotationBandElements, VerticalExtentCoversStemsMarksAndTuplets)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("2@84 4@64 8t3@64 8t3@64 8t3@64");
    Notation n(builder);
    kv::Beat* marked = n.track->bar(0)->voice(0)->beat(1);
    ASSERT_TRUE(marked->note(0)->setAccentFlags(kv::Note::Staccato | kv::Note::Tenuto));
    const kv::Bar* bar = n.track->bar(0);
    n.renderer->prepareNotes(bar);
    const KVStandardNotationRenderer& r = *n.renderer;

    // C6 (line -4) points down: from above its head to the stem's end below it.
    int a = -1, b = -1, top = 0, bottom = 0;
    n.renderer->beatVerticalExtent(0, bar, 0, &a, &b, &top, &bottom);
    const NotationBeatLayout& high = r.layoutAt(bar, 0, 0);
    // The head's middle is at line -4, which is -20 pixels, and its upper edge half a space
    // higher, at -25.
    EXPECT_EQ(high.topLineY, float((-5 * Space) / 2));
    EXPECT_EQ(top, (-5 * Space) / 2);
    // The extent never ends above the staff's bottom line at 40, even when the stem is shorter
    // than that.
    EXPECT_EQ(bottom, std::max(int(high.bottomLineY) + high.stemLength, 4 * Space));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 4 * Space);

    // E4 (line 7) points up; its two marks go below the staff, the staccato dot in the space
    // under the head (line 9), the tenuto line a space further (line 11): the extent ends
    // with the tenuto's box, less than a space below its middle, not two spaces under the
    // staff.
    top = bottom = 0;
    n.renderer->beatVerticalExtent(2, bar, 0, &a, &b, &top, &bottom);
    const NotationBeatLayout& low = r.layoutAt(bar, 0, 2);
    EXPECT_GT(low.bottom, (11 * Space) / 2);
    EXPECT_LT(low.bottom, (11 * Space) / 2 + Space);
    EXPECT_EQ(bottom, low.bottom);

    // A tuplet takes three more spaces on the stem's side: above the up stem of E4.
    int tupletTop = 0, tupletBottom = 0;
    n.renderer->beatVerticalExtent(3, bar, 0, &a, &b, &tupletTop, &tupletBottom);
    const NotationBeatLayout& tuplet = r.layoutAt(bar, 0, 3);
    ASSERT_TRUE(tuplet.has(TupletFlag));
    EXPECT_EQ(tupletTop, std::min((7 * Space) / 2 - tuplet.stemLength, 0) - 3 * Space);

    // Without a record nothing is written.
    int untouchedTop = 7, untouchedBottom = 9, ua = 5, ub = 6;
    // Voice 3 has no record. The four odd starting values make any write visible.
    n.renderer->beatVerticalExtent(0, bar, 3, &ua, &ub, &untouchedTop, &untouchedBottom);
    EXPECT_EQ(std::vector<int>({ua, ub, untouchedTop, untouchedBottom}),
              std::vector<int>({5, 6, 7, 9}));
}

TEST(NotationBandElements, ALoneFlaggedStemReachesAsFarAsItIsDrawn)
{
    // B4 points down. A lone eighth's stem is drawn as long as a quarter's, its flag along it,
    // so the two reach equally far under the staff; the staff keeps no room for a longer stem.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@71 8@71 8 4@59 8@59 8");
    Notation n(builder);
    const kv::Bar* bar = n.track->bar(0);
    KVStandardNotationRenderer& r = *n.renderer;
    r.prepareNotes(bar);
    // Placement is a bracket: begin, then all offsets of the prepared bar, then end. The extents
    // are measured after it, so they can be compared with stems as they are drawn.
    r.beginPlacement();
    for (const rational& offset : bar->beatDrawingOffsets())
        r.placeBeat(bar, offset, 0, 0);
    r.endPlacement();
    const auto extent = [&](const rational& offset) {
        int a = 0, b = 0, top = 0, bottom = 0;
        r.beatVerticalExtent(offset, bar, 0, &a, &b, &top, &bottom);
        return std::pair{top, bottom};
    };
    // The rest after the eighth keeps it from being beamed. With a beam the comparison would be
    // about another kind of stem.
    ASSERT_FALSE(r.layoutAt(bar, 0, 1).has(BeamedFlag));
    // To the pixel: the drawn stem ends where its head is attached, not at the head's middle.
    EXPECT_NEAR(extent(1).second, extent(0).second, 1) << "stem down";
    // B3 points up, under the staff: the same over it.
    EXPECT_NEAR(extent(rational(5, 2)).first, extent(2).first, 1) << "stem up";
}

TEST(NotationBandElements, ExampleScoresPrepareCollectAndMeasure)
{
    // Has to run before the first load, which relies on the registered importers.
    kv::registerScoreImporters();
    for (const char* name :
         {"ember-road", "study-in-a-minor", "harbour-lights", "backbeat-groove"}) {
        // The path starts from an environment variable that must name the source tree. If the file
        // cannot be opened, the ASSERT ends the whole test, so the remaining scores are not tried.
        QFile file(qEnvironmentVariable("PLENORA_SOURCE_DIR") + "/src/resources/examples/" + name +
                   ".kvx");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        filesystem::MemoryStream stream(file.readAll(), false);
        auto score = std::make_unique<kv::Score>();
        score->load(stream);
        ASSERT_GT(score->trackCount(), 0) << name;
        // One entry per track, each 1 for standard notation. The count is taken before the score
        // is moved into shown; from then on it is reached through shown.score.
        std::vector<int> types(size_t(score->trackCount()), 1);
        ShownSystem shown(std::move(score), types);
        auto system = shown.system(0, shown.score->barCount() - 1);
        int records = 0;
        // entry counts staves, not tracks; trackIndex leads from one to the other. The current
        // staff and the collecting calls use entry.
        for (int entry = 0; entry < system->staves().size(); ++entry) {
            const kv::Track* track = shown.score->track(system->staves()[entry].trackIndex);
            auto* notation = dynamic_cast<KVStandardNotationRenderer*>(
                system->staffRendererFor(track->type(), 1));
            ASSERT_TRUE(notation) << name;
            system->setCurrentStaff(entry);
            for (int b = 0; b < track->barCount(); ++b) {
                const kv::Bar* bar = track->bar(b);
                notation->prepareNotes(bar);
                notation->collectBarHeaderBandElements(entry, bar->masterBar());
                for (const rational& offset : bar->beatDrawingOffsets()) {
                    notation->collectBandElements(entry, offset, bar);
                    for (const kv::Beat* beat : bar->findBeatAtDrawingOffset(offset)) {
                        const int voice = beat->parentVoice()->index();
                        const NotationBeatLayout& r = notation->layoutAt(bar, voice, offset);
                        // Rests need a line as well, so no beat may have an empty record. The
                        // ASSERT stops at the first one.
                        ASSERT_FALSE(r.lines.empty()) << name << " bar " << b;
                        EXPECT_EQ(r.isRest(), beat->isRest());
                        // Each accidental has a line and a position kept in separate containers,
                        // which must stay of equal size.
                        EXPECT_EQ(r.sharpPositions.size(), r.sharpLines.size());
                        EXPECT_EQ(r.flatPositions.size(), r.flatLines.size());
                        EXPECT_EQ(r.naturalPositions.size(), r.naturalLines.size());
                        EXPECT_GE(r.accidentalsWidth, 0);
                        EXPECT_TRUE(r.stemDirection == 1 || r.stemDirection == -1);
                        // left and right start on the wrong side of zero, so the checks below fail
                        // if beatHorizontalExtent does not write them.
                        int left = 1, right = -1, lead = -1, top = 0, bottom = 0, a = 0, c = 0;
                        rational length;
                        notation->beatHorizontalExtent(offset, bar, voice, &left, &right, &lead,
                                                       &length);
                        notation->beatVerticalExtent(offset, bar, voice, &a, &c, &top, &bottom);
                        EXPECT_LE(left, 0);
                        EXPECT_GE(right, 0);
                        EXPECT_EQ(length, beat->drawingLength());
                        EXPECT_LE(top, bottom);
                        ++records;
                    }
                }
            }
        }
        // Without this count a score in which no beat was found would pass unnoticed.
        EXPECT_GT(records, 0) << name;
    }
}
