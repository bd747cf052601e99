#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/automationcontainer.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/drawnsystem.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "support/musicxmlfixture.h"
#include "support/scorebuilder.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::ScoreBuilder;

// The clef's vertical extent on a staff entry, as the stacking starts from it.
std::pair<int, int> clefExtent(KVScoreSystem& system, int entry, const kv::Bar* bar)
{
    system.setCurrentStaff(entry);
    const VerticalExtent clef =
        system.staffRendererOfEntry(system.firstStaff() + entry)->clefHeight(bar);
    return {clef.top, clef.bottom};
}

// The middle of a note's head on the system's first staff, from the staff's top line.
int headMiddle(KVScoreSystem& system, const kv::Note* note)
{
    system.setCurrentStaff(0);
    KVStaffRenderer* staff = system.staffRendererOfEntry(system.firstStaff());
    return staff->yOfLine(staff->lineOfNote(note)) + staff->lineZeroOffset();
}

// One bar of four quarters of a piano, all inside the staff.
std::unique_ptr<kv::Score> barOfQuartersInsideTheStaff()
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@71 4@72 4@71 4@72");
    return builder.build();
}

// An element written on a beat of a one-bar test: its band kind, the beat (-1 for every beat)
// and its text.
struct Mark
{
    int kind;
    int beat;
    const char* text = "";
};

} // namespace

TEST(ScoreSystemStacking, OneStaffSitsBetweenHalfInsertSizes)
{
    // Whole notes inside the staff: the staff reaches from its clef (or one space above, room
    // for the bar numbers of the first staff) to its five-space extent, which carries the
    // staff's room under its lines.
    ScoreBuilder builder;
    builder.bars(2).track("piano").fill(0, 1, "1@71");
    ShownSystem shown(builder.build(), {1});
    auto system = shown.system(0, 1);
    const int space = shown.impl->spaceSize();
    const int margin = space * 1 / 2; // "System/insertSize" 1, halved
    const auto [clefTop, clefBottom] = clefExtent(*system, 0, shown.score->track(0)->bar(0, 0));
    const StaffLayout& staff = system->staffLayout(0);
    const int top = std::min(clefTop, -space);
    const int bottom = std::max(clefBottom, 5 * space);
    EXPECT_EQ(staff.top, top);
    EXPECT_EQ(staff.height, bottom - top);
    EXPECT_EQ(staff.linesHeight, 5 * space);
    EXPECT_EQ(staff.originY, margin - top);
    EXPECT_EQ(staff.bandsAbove, 0);
    EXPECT_EQ(staff.bandsBelow, 0);
    EXPECT_EQ(system->naturalHeight(), margin + staff.height + margin);
}

TEST(ScoreSystemStacking, AGrandStaffKeepsTheSameTrackGapAndBracketRoom)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano");
    builder.score().track(0)->setStaffCount(2);
    builder.at(0).beats("1@71").at(0, 0, 1).beats("1@50").track("piano").at(0).beats("1@71");
    ShownSystem shown(builder.build(), {1, 1});
    auto system = shown.system(0, 0);
    ASSERT_EQ(system->staves().size(), 3);
    const int space = shown.impl->spaceSize();
    const int bracket = int(0.8f * float(space)); // "System/bracketCurveHeight"
    const int margin = space / 2;
    const auto edgeTop = [&](int s) {
        return system->staffLayout(s).originY + system->staffLayout(s).top;
    };
    const auto edgeBottom = [&](int s) { return edgeTop(s) + system->staffLayout(s).height; };
    EXPECT_EQ(edgeTop(0), margin + bracket) << "bracket room opens the grand staff";
    EXPECT_EQ(edgeTop(1), edgeBottom(0) + space) << "insertSizeSameTrack 1";
    EXPECT_EQ(edgeTop(2), edgeBottom(1) + bracket + space) << "closing room, insertSize 1";
    EXPECT_EQ(system->naturalHeight(), edgeBottom(2) + margin) << "a single staff has no bracket";
}

TEST(ScoreSystemStacking, ARepeatPlayedMoreThanTwiceReservesTwoSpacesAboveEveryStaff)
{
    // Otherwise only the first staff keeps a space above it, for the bar numbers.
    for (int count : {2, 4}) {
        ScoreBuilder builder;
        builder.bars(2).track("piano").fill(0, 1, "1@71").track("e-gtr6").fill(0, 1, "1@3:0");
        builder.repeat(0, 1, count);
        ShownSystem shown(builder.build(), {1, 2});
        auto system = shown.system(0, 1);
        for (int s = 0; s < 2; ++s) {
            const int room = (count > 2 ? 2 : s == 0 ? 1 : 0) * shown.impl->spaceSize();
            EXPECT_LE(system->staffLayout(s).contentTop, -room) << "repeat " << count;
            EXPECT_LE(system->staffLayout(s).top, -room) << "repeat " << count;
        }
        // The tablature's own extent reaches half a space above its lines, no more.
        if (count == 2) {
            EXPECT_GT(system->staffLayout(1).top, -shown.impl->spaceSize());
        }
    }
}

TEST(ScoreSystemStacking, BandsAboveTakeRoomAndClearTheNotesUnderThem)
{
    // A tempo change puts the tempo band above the first staff; the high note sits under it.
    const auto score = [](bool tempoChange) {
        ScoreBuilder builder;
        builder.bars(2).track("piano").fill(0, 1, "4@71 4@88 4@71 4@71").track("piano");
        builder.fill(0, 1, "1@60");
        auto built = builder.build();
        if (tempoChange) {
            kv::AutomationContainer& tempo = built->masterTrack()->automations();
            tempo.setAutomation(kv::Automation::Tempo, 0, 0.0, 120.0);
            tempo.setAutomation(kv::Automation::Tempo, 1, 0.0, 90.0);
        }
        return built;
    };
    // Without bar numbers, which would rise over the tempo mark at a bar's start.
    const auto noNumbers = [](KVRendererStylesheet& s) {
        s.setIntValue("System/barIndexDrawType", 2);
    };
    ShownSystem plain(score(false), {1, 1}, noNumbers);
    ShownSystem shown(score(true), {1, 1}, noNumbers);
    auto without = plain.system(0, 1);
    auto with = shown.system(0, 1);
    const StaffLayout& first = with->staffLayout(0);
    const auto& bands = with->bandEntries(0, BandsAbove);
    ASSERT_EQ(bands.count(TempoAutomationBand), 1u);
    EXPECT_GT(first.bandsAbove, 0);
    EXPECT_EQ(first.bandsAbove, with->bandGroupHeight(0, BandsAbove));
    EXPECT_EQ(with->staffLayout(1).bandsAbove, 0) << "the tempo belongs to the first staff";
    // The staves move down by the bands' height; the second staff keeps its own layout.
    EXPECT_EQ(first.originY, without->staffLayout(0).originY + first.bandsAbove);
    EXPECT_EQ(with->staffLayout(1).originY - first.originY,
              without->staffLayout(1).originY - without->staffLayout(0).originY);
    EXPECT_EQ(with->naturalHeight(), without->naturalHeight() + first.bandsAbove);
    // Every row ends above the highest note of the staff (relative to the top line).
    for (const auto& [kind, band] : bands)
        EXPECT_LE(band.y + band.height - first.bandsAbove + first.top, first.contentTop)
            << "band " << kind;
}

TEST(ScoreSystemStacking, LyricsBelowPushTheNextStaffDown)
{
    const auto score = [](bool lyrics) {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats("2@71 2@72").track("piano");
        builder.at(0).beats("1@60");
        auto built = builder.build();
        if (lyrics)
            built->track(0)->bar(0)->voice(0)->beat(0)->setLyrics(0, "la");
        return built;
    };
    // Without bar numbers, which would rise over the tempo mark at a bar's start.
    const auto noNumbers = [](KVRendererStylesheet& s) {
        s.setIntValue("System/barIndexDrawType", 2);
    };
    ShownSystem plain(score(false), {1, 1}, noNumbers);
    ShownSystem shown(score(true), {1, 1}, noNumbers);
    auto without = plain.system(0, 0);
    auto with = shown.system(0, 0);
    const StaffLayout& first = with->staffLayout(0);
    EXPECT_GT(first.bandsBelow, 0);
    EXPECT_EQ(first.bandsBelow, with->bandGroupHeight(0, BandsBelow));
    EXPECT_EQ(first.bandsAbove, 0);
    EXPECT_EQ(first.originY, without->staffLayout(0).originY) << "nothing above moves";
    // The next staff stands under the lyrics: it moves down by their height at least, and by
    // no more than the space the lyrics keep from the notes above them.
    const int moved = with->staffLayout(1).originY - without->staffLayout(1).originY;
    EXPECT_GE(moved, first.bandsBelow);
    EXPECT_LE(moved, first.bandsBelow + shown.impl->spaceSize());
    EXPECT_EQ(with->naturalHeight(), without->naturalHeight() + moved);
    EXPECT_EQ(with->staffRectWithExtents(0).bottom(),
              with->staffRect(0).bottom() + first.bandsBelow);

    // Drawn upside, the same lyrics take room above the staff instead.
    ShownSystem upside(score(true), {1, 1}, [](KVRendererStylesheet& s) {
        s.setBoolValue("System/drawLyricsUpside", true);
    });
    auto above = upside.system(0, 0);
    EXPECT_GT(above->staffLayout(0).bandsAbove, 0);
    EXPECT_EQ(above->staffLayout(0).bandsBelow, 0);
}

TEST(ScoreSystemStacking, EachVerseKeepsItsOwnLineWhereSyllablesAreMissing)
{
    // Each verse's syllables stand at one height along the staff, each verse under the one
    // before, where a syllable of one verse is hidden or missing and where another verse's
    // syllables fill the gap.
    const auto lyric = [](const std::string& number, const std::string& text,
                          const std::string& attributes = {}) {
        return "<lyric" + (number.empty() ? std::string() : " number=\"" + number + "\"") +
               attributes + "><syllabic>single</syllabic><text>" + text + "</text></lyric>";
    };
    const auto quarter = [](const std::string& lyrics) {
        return "<note><pitch><step>A</step><octave>4</octave></pitch><duration>1</duration>"
               "<type>quarter</type>" +
               lyrics + "</note>";
    };
    const std::string hidden = " print-object=\"no\"";
    // Syllables by line: the model's lines as the file's numbers give them, with the beats that
    // print a syllable of each.
    const auto builtMissingFirst = [] {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats("4@69 4@69 4@69 4@69");
        auto score = builder.build();
        kv::Voice* voice = score->track(0)->bar(0)->voice(0);
        voice->beat(0)->setLyrics(1, "la");
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                voice->beat(i)->setLyrics(0, "la");
            voice->beat(i)->setLyrics(2, "la");
        }
        return score;
    };
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<kv::Score>()> score;
        std::vector<std::set<int>> lines; // per line, the beats with a syllable
    } cases[] = {
        {"the first syllable of verse 1 missing",
         builtMissingFirst,
         {{1, 2, 3}, {0}, {0, 1, 2, 3}}},
        {"syllables hidden by turns in verses 1, 2 and 3",
         [&] {
             return testsupport::onePartMusicXml(
                 {quarter(lyric("1", "I1") + lyric("2", "I2", hidden) + lyric("3", "I3")) +
                  quarter(lyric("1", "J1", hidden) + lyric("2", "J2") + lyric("3", "J3", hidden)) +
                  quarter(lyric("1", "K1") + lyric("2", "K2", hidden) + lyric("3", "K3")) +
                  quarter(lyric("1", "L1", hidden) + lyric("2", "L2") + lyric("3", "L3", hidden))},
                 {}, 1);
         },
         {{0, 2}, {1, 3}, {0, 2}}},
        {"verses of one number told apart by name",
         [&] {
             return testsupport::onePartMusicXml(
                 {quarter(lyric("1", "Verse1A", " name=\"Verse\"") +
                          lyric("1", "Chorus1A", " name=\"Chorus\"") +
                          lyric("1", "AnotherChorus1A", " name=\"Chorus\"") +
                          lyric("2", "Chorus2A", " name=\"Chorus\"")) +
                  quarter(lyric("1", "1B") + lyric("2", "2B")) +
                  quarter(lyric("1", "Verse1C", " name=\"Verse\"") +
                          lyric("2", "Chorus2C", " name=\"Chorus\"")) +
                  quarter(lyric("1", "Chorus1D", " name=\"Chorus\"")) +
                  quarter(lyric("", "VerseE", " name=\"Verse\"")) + quarter(lyric("", "NoneF"))},
                 {}, 1, {6, 4});
         },
         {{0, 1, 2, 3, 4, 5}, {0}, {0}, {0, 1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownSystem shown(c.score(), {1});
        auto system = shown.system(0, 0);
        const BandKindMap& below = system->bandEntries(0, BandsBelow);
        std::set<std::pair<utils::rational, int>> positions;
        size_t syllables = 0;
        int previousBottom = INT_MIN;
        for (size_t line = 0; line < c.lines.size(); ++line) {
            SCOPED_TRACE(line);
            const auto found = below.find(LyricsLine0Band - int(line));
            ASSERT_NE(found, below.end());
            const BandRecord& band = found->second;
            std::set<int> beats;
            std::set<int> ys;
            if (const std::set<utils::rational>* offsets = band.offsetsIn(0)) {
                for (const utils::rational& offset : *offsets) {
                    beats.insert(offset.numerator() / offset.denominator());
                    ys.insert(band.yAt(0, offset));
                    positions.insert({offset, band.yAt(0, offset)});
                }
            }
            syllables += beats.size();
            ASSERT_EQ(beats, c.lines[line]);
            ASSERT_EQ(ys.size(), 1u) << "one height along the staff";
            EXPECT_GE(*ys.begin(), previousBottom) << "under the verse before";
            previousBottom = *ys.begin() + band.height - 1;
        }
        size_t expected = 0;
        for (const std::set<int>& line : c.lines)
            expected += line.size();
        EXPECT_EQ(syllables, expected);
        EXPECT_EQ(positions.size(), syllables) << "each syllable in a place of its own";
    }
}

TEST(ScoreSystemStacking, UpdateVerticalLayoutKeepsTheBarRecords)
{
    ScoreBuilder builder;
    builder.bars(3).track("piano").fill(0, 2, "8@60 8@62 4@64 2@84").track("e-gtr6");
    builder.fill(0, 2, "4@1:0 4@1:2 2@2:3");
    ShownSystem shown(builder.build(), {1, 3});
    auto system = shown.system(0, 2, true);
    system->addHitZone(ClefZone, QRect(1, 2, 3, 4), 0, 0);
    const std::vector<BarLayout> bars = system->bars();
    const std::vector<OffsetSpacing> spacings = system->offsetSpacings();
    const auto sets = system->offsetSets();
    const std::vector<StaffLayout> staves = system->staffLayouts();
    const int height = system->naturalHeight();
    system->updateVerticalLayout();
    EXPECT_EQ(system->bars(), bars);
    EXPECT_EQ(system->offsetSpacings(), spacings);
    EXPECT_EQ(system->offsetSets(), sets);
    ASSERT_EQ(system->hitZones().size(), 1) << "hit zones stay until the next drawing";
    EXPECT_EQ(system->staffLayouts(), staves) << "the same stacking again";
    EXPECT_EQ(system->naturalHeight(), height);
}

TEST(ScoreSystemStacking, StavesNestWhereTheirLowAndHighNotesStandInDifferentBars)
{
    // The first staff reaches far down in bar 1 only, the second far up in bar 2 only: the
    // second staff stands under the first staff's low note and over its own high note's room,
    // not under both added up. Lyrics under bar 2 alone stand under that bar's notes, not
    // under the low note of bar 1.
    const auto score = [](bool lyrics) {
        ScoreBuilder builder;
        builder.bars(2).track("piano").at(0).beats("1@45").at(1).beats("1@71");
        builder.track("piano").at(0).beats("1@64").at(1).beats("1@93");
        auto built = builder.build();
        if (lyrics)
            built->track(0)->bar(1)->voice(0)->beat(0)->setLyrics(0, "la");
        return built;
    };
    for (const bool lyrics : {false, true}) {
        SCOPED_TRACE(lyrics ? "lyrics under bar 2" : "no lyrics");
        ShownSystem shown(score(lyrics), {1, 1});
        auto system = shown.system(0, 1);
        const int space = shown.impl->spaceSize();
        const StaffLayout& upper = system->staffLayout(0);
        const StaffLayout& lower = system->staffLayout(1);
        const int distance = lower.originY - upper.originY;
        // Each staff's whole room one under the other, as a system of blocks would stack them.
        const int blocks = upper.top + upper.height + upper.bandsBelow + space - lower.top;
        EXPECT_LT(distance, blocks);
        // The low note stays above the second staff's lines, the high note under the first
        // staff's room.
        EXPECT_GT(distance, upper.top + upper.height);
        EXPECT_GT(distance + lower.top, upper.linesHeight);
        if (!lyrics)
            continue;
        // The lyrics stand under bar 2's own notes, well above the low note of bar 1.
        const BandRecord& line = system->bandEntries(0, BandsBelow).at(LyricsLine0Band);
        const int lyricsTop = upper.top + upper.height + line.yAt(1, utils::rational(0));
        EXPECT_GE(lyricsTop, upper.linesHeight);
        EXPECT_LT(lyricsTop, upper.top + upper.height - space);
        EXPECT_GT(distance, lyricsTop + line.height);
    }
}

TEST(ScoreSystemStacking, ADynamicStandsUnderTheNotesOfItsOwnBeat)
{
    // One bar with a low note on its last beat and a dynamic on every beat. A dynamic's ink
    // begins under the notes its own ink reaches over: close under the lines on the first two
    // beats, under the low note's head on the last two.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@71 4@72 4@71 4@50");
    auto score = builder.build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    for (int i = 0; i < 4; ++i)
        voice->beat(i)->setDynamic(i % 2 == 0 ? 5 : 8);
    const kv::Note* low = voice->beat(3)->note(0);
    ShownSystem shown(std::move(score), {1});
    auto system = shown.system(0, 0);
    const StaffLayout& layout = system->staffLayout(0);
    const int ls = layout.linesHeight / 4;
    const int lowHeadBottom = headMiddle(*system, low) + ls / 2;
    const BandKindMap& below = system->bandEntries(0, BandsBelow);
    ASSERT_EQ(below.count(DynamicsBand), 1u);
    const BandRecord& band = below.at(DynamicsBand);
    KVBandRenderer* renderer = system->bandRenderers().at(DynamicsBand);
    std::vector<int> ink;
    for (int i = 0; i < 4; ++i) {
        const utils::rational offset(i);
        ASSERT_TRUE(band.offsetsIn(0) && band.offsetsIn(0)->count(offset)) << i;
        ink.push_back(layout.top + layout.height + band.yAt(0, offset) +
                      renderer->elementInkTop(band.dataAt(0, offset)));
    }
    for (int i : {0, 1}) {
        EXPECT_GE(ink[i], layout.linesHeight + ls / 2) << i;
        EXPECT_LE(ink[i], layout.linesHeight + 2 * ls) << i;
        EXPECT_LT(ink[i], lowHeadBottom) << i << " higher than the low note of its bar";
    }
    EXPECT_EQ(ink[2], ink[3]);
    EXPECT_GT(ink[3], lowHeadBottom) << "clear of the low note beside it";
}

TEST(ScoreSystemStacking, LyricsUnderADynamicStandWhereItsInkEnds)
{
    // A lyrics line under every beat and one dynamic. The lyrics stand at one height along the
    // staff, under its lowest note (under the staff on the third beat). A dynamic under a note
    // in the staff fits between the lines and that height: the lyrics stay where they stand
    // without it. A dynamic under the low note goes lower: the lyrics go under its ink, not
    // under the whole box of its row.
    const struct
    {
        int beat;
        bool fits;
    } cases[] = {{0, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beat);
        const auto shown = [&](bool dynamic) {
            ScoreBuilder builder;
            builder.bars(1).track("piano").at(0).beats("4@67 4@67 4@57 4@67");
            auto score = builder.build();
            kv::Voice* voice = score->track(0)->bar(0)->voice(0);
            for (int i = 0; i < 4; ++i)
                voice->beat(i)->setLyrics(0, "la");
            if (dynamic)
                voice->beat(c.beat)->setDynamic(5);
            return std::make_unique<ShownSystem>(std::move(score), std::vector<int>{1});
        };
        const auto plainScore = shown(false);
        const auto markedScore = shown(true);
        auto plain = plainScore->system(0, 0);
        auto marked = markedScore->system(0, 0);
        // Tops of the lyrics and the dynamic's ink from the staff's top line.
        const auto lyricsTop = [](KVScoreSystem& system) {
            const StaffLayout& layout = system.staffLayout(0);
            return layout.top + layout.height +
                   system.bandEntries(0, BandsBelow).at(LyricsLine0Band).yAt(0, utils::rational(0));
        };
        const StaffLayout& layout = marked->staffLayout(0);
        const BandRecord& band = marked->bandEntries(0, BandsBelow).at(DynamicsBand);
        KVBandRenderer* renderer = marked->bandRenderers().at(DynamicsBand);
        const utils::rational offset(c.beat);
        const int y = layout.top + layout.height + band.yAt(0, offset);
        const int inkTop = y + renderer->elementInkTop(band.dataAt(0, offset));
        const int inkBottom = y + renderer->elementInkBottom(band.dataAt(0, offset));
        const int ls = markedScore->impl->spaceSize();
        const int lines = 4 * ls;
        EXPECT_GT(inkTop, lines) << "under the lines";
        EXPECT_LE(inkBottom, lyricsTop(*marked)) << "over the lyrics";
        EXPECT_LE(lyricsTop(*marked) - inkBottom, ls / 2 + 1) << "the lyrics follow its ink";
        if (c.fits) {
            EXPECT_LE(inkTop, lines + ls) << "close under the lines";
            EXPECT_EQ(lyricsTop(*marked), lyricsTop(*plain));
            EXPECT_EQ(marked->naturalHeight(), plain->naturalHeight());
        } else {
            EXPECT_GT(lyricsTop(*marked), lyricsTop(*plain));
        }
    }
}

TEST(ScoreSystemStacking, ADynamicAboveStandsOverTheNotesOfItsOwnBeatUnderItsText)
{
    // Dynamics written above the staff on the first beat, which also holds a text, and on the
    // last, which holds a note high over the staff: each stands just over the notes of its own
    // beat, the first under its text and lower than the high note.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@71 4@72 4@71 4@93");
    auto score = builder.build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    for (int i : {0, 3}) {
        voice->beat(i)->setDynamic(i == 0 ? 7 : 10);
        voice->beat(i)->setDynamicPlacement(kv::Note::Above);
    }
    voice->beat(0)->setFreeText("come accompagnamento");
    const kv::Note* high = voice->beat(3)->note(0);
    ShownSystem shown(std::move(score), {1});
    auto system = shown.system(0, 0);
    const StaffLayout& layout = system->staffLayout(0);
    const int ls = layout.linesHeight / 4;
    const int highHeadTop = headMiddle(*system, high) - ls / 2;
    ASSERT_LT(highHeadTop, -2 * ls);
    EXPECT_TRUE(system->bandEntries(0, BandsBelow).empty());
    const BandKindMap& above = system->bandEntries(0, BandsAbove);
    ASSERT_EQ(above.count(DynamicsBand), 1u);
    ASSERT_EQ(above.count(FreeTextBand), 1u);
    // Tops and bottoms of the elements, from the staff's top line.
    const int groupTop = layout.top - layout.bandsAbove;
    const auto span = [&](int kind, int beat) {
        const BandRecord& band = above.at(kind);
        const utils::rational offset(beat);
        EXPECT_TRUE(band.offsetsIn(0) && band.offsetsIn(0)->count(offset)) << kind << " " << beat;
        const int top = groupTop + band.yAt(0, offset);
        return std::pair{top, top + band.height};
    };
    const auto [firstTop, firstBottom] = span(DynamicsBand, 0);
    const auto [lastTop, lastBottom] = span(DynamicsBand, 3);
    const auto [textTop, textBottom] = span(FreeTextBand, 0);
    EXPECT_LE(firstBottom, 0) << "over the lines";
    EXPECT_GE(firstBottom, -2 * ls) << "close over the lines";
    EXPECT_GT(firstTop, highHeadTop) << "lower than the high note of its bar";
    EXPECT_LE(lastBottom, highHeadTop) << "over the high note of its own beat";
    EXPECT_LE(textBottom, firstTop) << "under the text of its beat";
    EXPECT_LT(textTop, firstTop);
}

TEST(ScoreSystemStacking, ADynamicStandsClearOfASlurOnItsSide)
{
    // A slur joins four notes, the third far from the staff on the slur's side; a dynamic on
    // that side of the second note stands beyond the slur's arc, which reaches past the farthest
    // of them, and a dynamic after the slur comes back to its own note.
    const struct
    {
        int side;
        int farPitch;
    } cases[] = {{kv::Note::Above, 88}, {kv::Note::Below, 55}};
    for (const auto& c : cases) {
        const bool above = c.side == kv::Note::Above;
        SCOPED_TRACE(above ? "above" : "below");
        ScoreBuilder builder;
        builder.bars(2)
            .track("piano")
            .at(0)
            .beats("4@71 4@72 4@" + std::to_string(c.farPitch) + " 4@71")
            .at(1)
            .beats("1@71");
        auto score = builder.build();
        kv::Voice* voice = score->track(0)->bar(0)->voice(0);
        ASSERT_TRUE(voice->beat(0)->setSlurStarts(1));
        ASSERT_TRUE(
            voice->beat(0)->setSlurPlacement(0, above ? kv::Beat::SlurAbove : kv::Beat::SlurBelow));
        ASSERT_TRUE(voice->beat(3)->setSlurEnds(1));
        kv::Beat* after = score->track(0)->bar(1)->voice(0)->beat(0);
        for (kv::Beat* beat : {voice->beat(1), after}) {
            beat->setDynamic(beat == after ? 10 : 7);
            beat->setDynamicPlacement(c.side);
        }
        const kv::Note* far = voice->beat(2)->note(0);
        ShownSystem shown(std::move(score), {1});
        auto system = shown.system(0, 1);
        const StaffLayout& layout = system->staffLayout(0);
        const int ls = layout.linesHeight / 4;
        const int farHead = headMiddle(*system, far) + (above ? -ls / 2 : ls / 2);
        const BandRecord& band =
            system->bandEntries(0, above ? BandsAbove : BandsBelow).at(DynamicsBand);
        // The edge of the element that faces the staff, from the staff's top line.
        const auto edge = [&](int bar, int beat) {
            const int y = band.yAt(bar, utils::rational(beat));
            return above ? layout.top - layout.bandsAbove + y + band.height
                         : layout.top + layout.height + y;
        };
        if (above) {
            EXPECT_LE(edge(0, 1), farHead - 3 * ls / 2) << "over the slur";
            EXPECT_GE(edge(1, 0), -2 * ls) << "back over its own note after the slur";
        } else {
            EXPECT_GE(edge(0, 1), farHead + 3 * ls / 2) << "under the slur";
            EXPECT_LE(edge(1, 0), layout.linesHeight + 2 * ls) << "back under its own note";
        }
    }
}

TEST(ScoreSystemStacking, ElementsAboveStandSideBySideOrOneOverTheOtherByTheirInk)
{
    // Texts and dynamics written above a bar of notes inside the staff. Elements that do not
    // overlap stand side by side, each near the lines; an element whose ink would run into one
    // nearer the notes stands over it. The room above the staff ends at the highest ink.
    const struct
    {
        const char* name;
        Mark lower;
        Mark upper;
        bool stacked;
    } cases[] = {
        {"a text and a dynamic on other beats",
         {DynamicsBand, 3},
         {FreeTextBand, 0, "dolce"},
         false},
        {"a text over the dynamic of its beat",
         {DynamicsBand, 0},
         {FreeTextBand, 0, "dolce"},
         true},
        {"a long text and the text of the next beat",
         {FreeTextBand, 0, "come accompagnamento"},
         {FreeTextBand, 1, "dolce"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = barOfQuartersInsideTheStaff();
        kv::Voice* voice = score->track(0)->bar(0)->voice(0);
        for (const Mark& mark : {c.lower, c.upper}) {
            kv::Beat* beat = voice->beat(mark.beat);
            if (mark.kind == DynamicsBand) {
                beat->setDynamic(7);
                beat->setDynamicPlacement(kv::Note::Above);
            } else {
                beat->setFreeText(mark.text);
            }
        }
        ShownSystem shown(std::move(score), {1});
        auto system = shown.system(0, 0);
        const StaffLayout& layout = system->staffLayout(0);
        const int ls = layout.linesHeight / 4;
        const BandKindMap& above = system->bandEntries(0, BandsAbove);
        ASSERT_TRUE(above.count(c.lower.kind) && above.count(c.upper.kind));
        // Top and bottom of an element's box, from the staff's top line.
        const auto box = [&](const Mark& mark) {
            const BandRecord& band = above.at(mark.kind);
            const int top =
                layout.top - layout.bandsAbove + band.yAt(0, utils::rational(mark.beat));
            const int line = band.outerLine.empty() ? band.height : band.height / 2;
            return std::pair{top, top + line};
        };
        const auto [lowerTop, lowerBottom] = box(c.lower);
        const auto [upperTop, upperBottom] = box(c.upper);
        EXPECT_LE(lowerBottom, ls) << "over the notes";
        if (c.stacked) {
            EXPECT_LT(upperTop, lowerTop);
            EXPECT_LE(upperBottom, lowerTop + (c.lower.kind == DynamicsBand ? ls : 0))
                << "over the ink of the lower one";
        } else {
            EXPECT_GT(upperBottom, lowerTop + ls) << "beside the other, not over its row";
            EXPECT_GE(upperBottom, -ls) << "near the lines";
        }
        // Nothing stands higher than the room above the staff, and its top holds ink (a
        // dynamic's box begins a little over its letters).
        int highest = INT_MAX;
        for (const auto& [kind, band] : above) {
            for (const auto& [bar, offsets] : band.offsets) {
                for (const utils::rational& offset : offsets)
                    highest = std::min(highest, band.yAt(bar, offset));
            }
        }
        EXPECT_GE(highest, -ls);
        EXPECT_LE(highest, ls);
    }
}

TEST(ScoreSystemStacking, ATextUnderTheStaffStandsClearOfASlurUnderIt)
{
    // A slur under four notes, the third low under the staff, and a text written under the
    // first: the text stands under the slur's arc, which reaches past the low note.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@71 4@72 4@55 4@71");
    auto score = builder.build();
    kv::Voice* voice = score->track(0)->bar(0)->voice(0);
    ASSERT_TRUE(voice->beat(0)->setSlurStarts(1));
    ASSERT_TRUE(voice->beat(0)->setSlurPlacement(0, kv::Beat::SlurBelow));
    ASSERT_TRUE(voice->beat(3)->setSlurEnds(1));
    voice->beat(0)->setFreeText("cresc.");
    ASSERT_TRUE(voice->beat(0)->setTextPlacement(kv::Note::Below));
    const kv::Note* low = voice->beat(2)->note(0);
    ShownSystem shown(std::move(score), {1});
    auto system = shown.system(0, 0);
    const StaffLayout& layout = system->staffLayout(0);
    const int ls = shown.impl->spaceSize();
    const int lowHead = headMiddle(*system, low) + ls / 2;
    const BandRecord& text = system->bandEntries(0, BandsBelow).at(FreeTextBand);
    EXPECT_TRUE(system->bandEntries(0, BandsAbove).empty());
    EXPECT_GE(layout.top + layout.height + text.yAt(0, utils::rational(0)), lowHead + 3 * ls / 2);
}

TEST(ScoreSystemStacking, ElementsBelowStandSideBySideOrOneUnderTheOtherByTheirInk)
{
    // Dynamics, texts and lyrics under a bar of notes inside the staff. A text beside a dynamic
    // stands on the dynamic's line, not in a row of its own under it; a text whose ink would
    // run into the dynamic stands under it; a lyrics line under a dynamic stays straight.
    const struct
    {
        const char* name;
        Mark dynamic;
        Mark other;
        bool stacked;
    } cases[] = {
        {"a text beside a dynamic", {DynamicsBand, 0}, {FreeTextBand, 2, "cresc."}, false},
        {"a text at the dynamic's beat", {DynamicsBand, 0}, {FreeTextBand, 0, "cresc."}, true},
        {"a lyrics line under a dynamic", {DynamicsBand, 1}, {LyricsLine0Band, -1, "la"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = barOfQuartersInsideTheStaff();
        kv::Voice* voice = score->track(0)->bar(0)->voice(0);
        voice->beat(c.dynamic.beat)->setDynamic(7);
        if (c.other.kind == FreeTextBand) {
            voice->beat(c.other.beat)->setFreeText(c.other.text);
            ASSERT_TRUE(voice->beat(c.other.beat)->setTextPlacement(kv::Note::Below));
        } else {
            for (int i = 0; i < 4; ++i)
                voice->beat(i)->setLyrics(0, c.other.text);
        }
        ShownSystem shown(std::move(score), {1});
        auto system = shown.system(0, 0);
        const StaffLayout& layout = system->staffLayout(0);
        const int ls = shown.impl->spaceSize();
        const BandKindMap& below = system->bandEntries(0, BandsBelow);
        ASSERT_TRUE(below.count(DynamicsBand) && below.count(c.other.kind));
        const int groupTop = layout.top + layout.height;
        // The dynamic's ink, from the staff's top line.
        const BandRecord& dynamics = below.at(DynamicsBand);
        KVBandRenderer* letters = system->bandRenderers().at(DynamicsBand);
        const utils::rational at(c.dynamic.beat);
        const int data = dynamics.dataAt(0, at);
        const int inkTop = groupTop + dynamics.yAt(0, at) + letters->elementInkTop(data);
        const int inkBottom = groupTop + dynamics.yAt(0, at) + letters->elementInkBottom(data);
        EXPECT_GE(inkTop, layout.linesHeight) << "under the lines";
        EXPECT_LE(inkTop, layout.linesHeight + 2 * ls) << "close under the lines";
        // The tops of the other elements, from the staff's top line.
        const BandRecord& other = below.at(c.other.kind);
        std::vector<int> tops;
        for (const auto& [bar, offsets] : other.offsets) {
            for (const utils::rational& offset : offsets)
                tops.push_back(groupTop + other.yAt(bar, offset));
        }
        ASSERT_FALSE(tops.empty());
        EXPECT_EQ(*std::min_element(tops.begin(), tops.end()),
                  *std::max_element(tops.begin(), tops.end()))
            << "one line";
        int lowest = inkBottom;
        if (c.stacked) {
            EXPECT_GE(tops.front(), inkBottom) << "under the dynamic's ink";
            EXPECT_LE(tops.front(), inkBottom + ls) << "close under it";
        } else {
            EXPECT_LT(tops.front(), inkBottom) << "beside the dynamic, not under its line";
        }
        lowest = std::max(lowest, tops.front() + other.height / (other.outerLine.empty() ? 1 : 2));
        // The room under the staff ends at the lowest ink, a little air included.
        EXPECT_GE(groupTop + layout.bandsBelow, lowest - 1);
        EXPECT_LE(groupTop + layout.bandsBelow, lowest + ls);
    }
}

TEST(ScoreSystemStacking, ATextAtTheSystemsEndEndsAtItsRightEdge)
{
    // A long text under the last beat of each of two bars, and a dynamic under the third beat of
    // the second. The first text runs on over the bar line and keeps its place, half a space
    // before its beat; the one at the system's end moves left until its ink ends at the system's
    // right edge, and stands clear of the dynamic and the other text it now reaches over.
    const QString text = QStringLiteral("mezza voce e dolce");
    ScoreBuilder builder;
    builder.bars(2).track("piano").fill(0, 1, "4@71 4@72 4@71 4@72");
    auto score = builder.build();
    for (int bar = 0; bar < 2; ++bar) {
        kv::Beat* last = score->track(0)->bar(bar)->voice(0)->beat(3);
        last->setFreeText(text.toStdString());
        ASSERT_TRUE(last->setTextPlacement(kv::Note::Below));
    }
    score->track(0)->bar(1)->voice(0)->beat(2)->setDynamic(7);
    DrawnSystem d(std::move(score), {1});
    d.draw();
    const int ls = d.space();
    std::vector<QRectF> texts;
    std::vector<double> xs;
    for (const RecordedCall& call : d.texts(text)) {
        const QPointF at = call.points.value(0);
        xs.push_back(at.x());
        texts.push_back(QFontMetricsF(call.font).tightBoundingRect(text).translated(at));
    }
    ASSERT_EQ(texts.size(), 2u);
    const utils::rational lastBeat(3);
    ASSERT_GT(texts[0].right(), d.barRight(0)) << "the first text runs over its bar line";
    EXPECT_EQ(xs[0], d.system->offsetX(0, lastBeat) - ls / 2) << "keeps its place";
    EXPECT_LT(xs[1], d.system->offsetX(1, lastBeat) - ls / 2) << "moves left";
    EXPECT_LE(texts[1].right(), d.barRight(1));
    EXPECT_GE(texts[1].right(), d.barRight(1) - ls) << "ends at the system's edge";
    EXPECT_GE(texts[1].left(), d.barLeft(1));
    // Nothing else drawn (the glyphs' ink, the first text) meets the moved text.
    std::vector<QRectF> ink{texts[0]};
    for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
        if (call.glyph >= 0)
            ink.push_back(d.glyphInk(call));
    }
    ASSERT_GT(ink.size(), 9u);
    for (const QRectF& other : ink)
        EXPECT_FALSE(texts[1].intersects(other))
            << other.x() << "," << other.y() << " " << other.width() << "x" << other.height();
}

TEST(ScoreSystemStacking, AStaffTheScoreHidesInEveryBarTakesNoRoomAndDrawsNothing)
{
    // Two staves hidden in both bars, a third hidden in the first bar only: the system shows
    // the third alone, where a system of that staff alone stands.
    ScoreBuilder builder;
    builder.bars(2).track("piano").fill(0, 1, "1").track("piano").fill(0, 1, "1");
    builder.track("piano").at(0).beats("1").at(1).beats("1@64");
    std::unique_ptr<kv::Score> score = builder.build();
    const auto hide = [&score](int track, int bar) {
        score->track(track)->bar(bar, 0)->setAttribute(kv::attr::BarStaffHidden, utils::Variant(1));
    };
    for (int bar : {0, 1}) {
        hide(0, bar);
        hide(1, bar);
    }
    hide(2, 0);
    DrawnSystem hidden(std::move(score), {1, 1, 1});
    KVScoreSystem& system = *hidden.system;
    EXPECT_EQ(std::vector<bool>(
                  {system.isEntryHidden(0), system.isEntryHidden(1), system.isEntryHidden(2)}),
              std::vector<bool>({true, true, false}));
    for (int s : {0, 1}) {
        EXPECT_EQ(system.staffLayout(s).height, 0) << s;
        EXPECT_EQ(system.staffLayout(s).linesHeight, 0) << s;
    }

    ScoreBuilder alone;
    alone.bars(2).track("piano").at(0).beats("1").at(1).beats("1@64");
    DrawnSystem single(alone.build(), {1});
    EXPECT_EQ(system.staffLayout(2).originY, single.system->staffLayout(0).originY);
    EXPECT_EQ(system.naturalHeight(), single.system->naturalHeight());

    // Staff lines, notes and bar numbers: exactly what the staff alone draws.
    hidden.draw();
    single.draw();
    for (const RecordedCall::Kind kind : {RecordedCall::Lines, RecordedCall::Pixmap})
        EXPECT_EQ(hidden.calls(kind).size(), single.calls(kind).size()) << int(kind);
    EXPECT_EQ(hidden.texts("2").size(), 1u) << "the bar number stands over the staff shown";

    // Where the score hides every staff of a system, the system shows them all.
    const std::unique_ptr<KVScoreSystem> first = hidden.ShownSystem::system(0, 0);
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(first->isEntryHidden(s)) << s;

    // In the renderer's system of the second bar, the cursor on a hidden staff shows nowhere
    // (it would stand on the staff shown under it); on the shown staff it does.
    hidden.score->views().add(hidden.view.get());
    hidden.score->views().setActiveView(hidden.view.get());
    KVRendererImpl& impl = *hidden.impl;
    impl.refreshScoreView();
    // A cursor move may rebuild the renderer's systems: the system and its place are looked up
    // again after each move, never kept across one.
    const auto laidIndex = [&impl] {
        impl.ensureLayout();
        return impl.systemIndexOfBar(1, 2);
    };
    ASSERT_GE(laidIndex(), 0);
    const auto laid = [&]() -> KVScoreSystem& { return *impl.systems()[size_t(laidIndex())]; };
    ASSERT_TRUE(laid().isEntryHidden(0) && laid().isEntryHidden(1) && !laid().isEntryHidden(2));
    kv::ScoreCursor* cursor = hidden.view->cursor();
    const auto cursorFills = [&] {
        const QRect placed = impl.systemRect(laidIndex());
        const QPoint viewport = impl.viewportPosition();
        hidden.device.clear();
        {
            QPainter qpainter(&hidden.device);
            KVPainter painter(&qpainter, 1.0f, 96, false, false);
            laid().drawCursor(&painter, cursor, placed.left() - viewport.x(),
                              placed.top() - viewport.y());
        }
        const std::vector<RecordedCall> rects = hidden.calls(RecordedCall::Rects);
        return std::count_if(rects.begin(), rects.end(), [](const RecordedCall& call) {
            return call.brush.style() != Qt::NoBrush;
        });
    };
    for (int t : {0, 1, 2}) {
        cursor->moveToTrackAndBarIndex(t, 1);
        ASSERT_TRUE(cursor->setBeatIndex(0)) << t;
        const bool shown = t == 2;
        EXPECT_EQ(cursorFills() > 0, shown) << t;
        EXPECT_EQ(laid().cursorRect(cursor).isEmpty(), !shown) << t;
    }

    // A click anywhere in the system lands on the staff shown: over it, on its lines, under it
    // and where the hidden staves would stand.
    const QRect placed = impl.systemRect(laidIndex());
    const QPoint viewport = impl.viewportPosition();
    const QRect lines = laid().staffLinesRect(2).translated(placed.topLeft());
    const int x = placed.left() + laid().barRect(1, 2).center().x();
    for (const int y : {placed.top(), placed.top() + laid().staffLayout(0).originY,
                        lines.center().y(), placed.bottom()}) {
        int bar = -1;
        int staff = -1;
        const KVScoreSystem* hit = impl.barAt(x - viewport.x(), y - viewport.y(), bar, staff);
        EXPECT_EQ(hit, &laid()) << y;
        EXPECT_EQ(std::pair(bar, staff), std::pair(1, 2)) << y;
    }

    // A selection of the bar shows on the shown staff only.
    for (int t : {0, 2}) {
        cursor->selectBar(1, 0, t);
        ASSERT_TRUE(cursor->isMultiSelection()) << t;
        RecordingPaintDevice painted(hidden.renderer->size());
        hidden.renderer->render(&painted);
        const std::vector<RecordedCall> rects = painted.calls(RecordedCall::Rects);
        const auto selection = std::count_if(rects.begin(), rects.end(), [](const auto& call) {
            const QColor c = call.brush.color();
            return c == QColor(0, 44, 255, 40) || c == QColor(128, 128, 128, 32);
        });
        EXPECT_EQ(selection, t == 2 ? 1 : 0) << t;
        cursor->endMultiSelection();
    }
    hidden.renderer->setScoreView(nullptr);
    hidden.score->views().remove(hidden.view.get());
}

TEST(ScoreSystemStacking, AHiddenBarWithNotesShowsItsStaff)
{
    // Notes written into a bar the score hides are not kept out of sight.
    for (const char* rhythm : {"1", "1@71"}) {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats(rhythm).track("piano").at(0).beats("1@64");
        std::unique_ptr<kv::Score> score = builder.build();
        score->track(0)->bar(0, 0)->setAttribute(kv::attr::BarStaffHidden, utils::Variant(1));
        ShownSystem shown(std::move(score), {1, 1});
        EXPECT_EQ(shown.system(0, 0)->isEntryHidden(0), std::string(rhythm) == "1") << rhythm;
    }
}

TEST(ScoreSystemStacking, HairpinsEndToEndUnderTheStaffStandOnOneLine)
{
    // A crescendo to the third eighth and a diminuendo from the fifth: the two close ends meet,
    // and neither pushes the other down; "< >" reads on one line, also where the notes under
    // the diminuendo reach far under the staff.
    for (const char* second : {"8@71 8@72 8@71 8@72", "8@55 8@53 8@55 8@53"}) {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats(std::string("8@71 8@72 8@71 8@72 ") + second);
        auto score = builder.build();
        kv::Voice* voice = score->track(0)->bar(0)->voice(0);
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(voice->beat(i)->setHairpin(i < 3 ? 1 : i == 3 ? 0 : 2));
        ShownSystem shown(std::move(score), {1});
        auto system = shown.system(0, 0);
        const BandRecord& hairpins = system->bandEntries(0, BandsBelow).at(CrescendoBand);
        std::set<int> heights;
        for (const auto& [bar, offsets] : hairpins.offsets) {
            for (const utils::rational& offset : offsets)
                heights.insert(hairpins.yAt(bar, offset));
        }
        EXPECT_EQ(heights.size(), 1u) << second;
    }
}

TEST(ScoreSystemStacking, AHiddenStaffFirstBetweenOrLastLeavesTheOthersWhereTheyStandAlone)
{
    // Two staves that nest (a low note in the upper one's first bar, a high note in the lower
    // one's second) and an empty staff the score hides in both bars, before, between or after
    // them: the two stand where a system of the two alone puts them, the lower one tucked under
    // the upper one, not under the hidden staff's place.
    const auto score = [](int hidden) {
        ScoreBuilder builder;
        builder.bars(2);
        for (int entry = 0, shown = 0; entry < (hidden < 0 ? 2 : 3); ++entry) {
            builder.track("piano");
            if (entry == hidden)
                builder.fill(0, 1, "1");
            else if (shown++ == 0)
                builder.at(0).beats("1@45").at(1).beats("1@71");
            else
                builder.at(0).beats("1@64").at(1).beats("1@93");
        }
        auto built = builder.build();
        for (int bar : {0, 1}) {
            if (hidden >= 0)
                built->track(hidden)->bar(bar, 0)->setAttribute(kv::attr::BarStaffHidden,
                                                                utils::Variant(1));
        }
        return built;
    };
    ShownSystem alone(score(-1), {1, 1});
    const auto expected = alone.system(0, 1);
    const StaffLayout& upper = expected->staffLayout(0);
    const StaffLayout& lower = expected->staffLayout(1);
    ASSERT_LT(lower.originY - upper.originY,
              upper.top + upper.height + upper.bandsBelow + alone.impl->spaceSize() - lower.top)
        << "the staves nest";
    for (const int hidden : {0, 1, 2}) {
        SCOPED_TRACE(hidden == 0 ? "first hidden" : hidden == 1 ? "middle hidden" : "last hidden");
        ShownSystem shown(score(hidden), {1, 1, 1});
        const auto system = shown.system(0, 1);
        ASSERT_TRUE(system->isEntryHidden(hidden));
        std::vector<int> origins;
        for (int s = 0; s < 3; ++s) {
            if (s != hidden)
                origins.push_back(system->staffLayout(s).originY);
        }
        EXPECT_EQ(origins, (std::vector<int>{upper.originY, lower.originY}));
        EXPECT_EQ(system->naturalHeight(), expected->naturalHeight());
    }
}

TEST(ScoreSystemStacking, ADynamicUnderTheStaffClearsTheInkOfTheNotesOverIt)
{
    // Notes that reach under the staff, with a dynamic on the first beat of the top staff: the
    // dynamic's letters, as drawn, meet no ink drawn over or beside them (heads, accidentals,
    // ledger lines, stems, beams, articulations, the notes of another voice or of the staff
    // under it).
    const struct
    {
        const char* name;
        const char* beats;
        int dynamic;
        const char* otherVoice = "";
        const char* lowerStaff = "";
        int accents = 0;
    } cases[] = {
        {"a chord whose lower head hangs under the lines", "4@62,66 4@62,66 4@71 4@71", 7},
        {"a low note alone", "4@62 4@71 4@71 4@71", 7},
        {"a low sharp", "4@61 4@71 4@71 4@71", 7},
        {"a note on ledger lines", "4@50 4@71 4@71 4@71", 7},
        {"a wide dynamic by a low note on the next beat", "8@71 8@57 4@71 4@71 4@71", 6},
        {"a low note of another voice", "4@71 4@71 4@71 4@71", 7, "4@55 4@67 4@67 4@67"},
        {"a grace note before the beat", "g8@55 4@71 4@71 4@71 4@71", 7},
        {"beamed notes under the staff", "8@57 8@59 8@60 8@62 2@71", 7},
        {"stems down under the staff", "8@74 8@72 8@74 8@72 2@71", 7},
        {"an accent under a low head", "4@64 4@71 4@71 4@71", 7, "", "", kv::Note::Accent},
        {"high notes of the staff under it", "4@67 4@67 4@67 4@67", 7, "", "4@64 8@67 8@69 2@60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreBuilder builder;
        builder.bars(1).track("piano");
        if (*c.lowerStaff)
            builder.score().track(0)->setStaffCount(2);
        builder.at(0).beats(c.beats);
        if (*c.otherVoice)
            builder.at(0, 1).beats(c.otherVoice);
        if (*c.lowerStaff)
            builder.at(0, 0, 1).beats(c.lowerStaff);
        auto score = builder.build();
        kv::Voice* voice = score->track(0)->bar(0)->voice(0);
        kv::Beat* marked = voice->beat(0)->isGraced() ? voice->beat(1) : voice->beat(0);
        marked->setDynamic(c.dynamic);
        if (c.accents)
            marked->note(0)->setAccentFlags(c.accents);
        DrawnSystem d(std::move(score), std::vector<int>(1, 1));
        d.draw();
        std::vector<QRectF> ink;
        std::vector<QRectF> letters;
        for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
            if (call.glyph < 0)
                continue;
            const QRectF box = d.glyphInk(call);
            if (call.glyph >= Glyph::ppp && call.glyph <= Glyph::fff)
                letters.push_back(box);
            else
                ink.push_back(box);
        }
        for (const RecordedCall& call : d.calls(RecordedCall::Lines)) {
            for (int i = 0; i + 1 < call.points.size(); i += 2)
                ink.push_back(QRectF(call.points[i], call.points[i + 1]).normalized());
        }
        for (const RecordedCall& call : d.calls(RecordedCall::Polygon))
            ink.push_back(call.points.boundingRect());
        for (const RecordedCall& call : d.calls(RecordedCall::Path))
            ink.push_back(call.path.boundingRect());
        ASSERT_EQ(letters.size(), 1u);
        for (const QRectF& other : ink) {
            EXPECT_FALSE(other.intersects(letters[0]))
                << other.x() << "," << other.y() << " " << other.width() << "x" << other.height();
        }
    }
}
