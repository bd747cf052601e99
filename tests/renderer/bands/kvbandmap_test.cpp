#include "renderer/bands/kvbandmap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using utils::rational;

// A system of bars whose beats stand at whole quarters, `spacing` pixels apart; lane sizes per
// kind.
struct FakeHost : KVBandMap::Host
{
    int first = 0;
    int last = 1;
    std::vector<std::set<rational>> barOffsets{{0, 1, 2, 3}, {0, 1, 2, 3}};
    int spacing = 100;
    std::map<int, int> heights;
    std::map<int, int> extents;
    std::vector<int> currentStaves;

    int firstBar() const override { return first; }
    int lastBar() const override { return last; }
    void setCurrentStaff(int staff) override { currentStaves.push_back(staff); }
    bool advanceDrawingOffset(int& bar, rational& offset) const override
    {
        const std::set<rational>& offsets = barOffsets[size_t(bar - first)];
        auto next = offsets.upper_bound(offset);
        if (next != offsets.end()) {
            offset = *next;
            return true;
        }
        if (bar == last)
            return false;
        ++bar;
        offset = *barOffsets[size_t(bar - first)].begin();
        return true;
    }
    int offsetX(int bar, const rational& offset) const override
    {
        return bar * 1000 + int(offset.toFloat() * float(spacing));
    }
    int laneHeight(int kind) override { return heights.count(kind) ? heights[kind] : 9; }
    int laneExtent(int kind) override { return extents.count(kind) ? extents[kind] : 10; }
    // Spans by data word.
    std::map<int, std::pair<int, int>> spans;
    std::pair<int, int> elementSpan(int, int data) override
    {
        return spans.count(data) ? spans[data] : std::pair<int, int>(0, 0);
    }
};

struct Element
{
    int kind;
    int bar;
    int beat; // -1 for a bar element
    int group = BandsAbove;
};

// kind -> row after laying out staff 0.
std::map<int, int> rowsOf(KVBandMap& map, FakeHost& host, int group = BandsAbove)
{
    map.layoutBands(0, host);
    std::map<int, int> rows;
    for (const auto& [kind, band] : map.bandEntries(0, group))
        rows[kind] = band.row;
    return rows;
}

void add(KVBandMap& map, const std::vector<Element>& elements)
{
    for (const Element& e : elements) {
        if (e.beat < 0)
            map.addBarBandElement(0, e.bar, e.kind, e.group, 0);
        else
            map.addBeatBandElement(0, e.bar, e.kind, e.group, rational(e.beat), 0, false);
    }
}

} // namespace

TEST(BandKinds, NamesFollowTheKindNumbers)
{
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "SLIDE"},
        {1, "FINGERING_RIGHT_1"},
        {10, "FINGERING_RIGHT_10"},
        {11, "HOPO_STRING_0"},
        {18, "HOPO_STRING_7"},
        {19, "PICKSTROKE"},
        {33, "TSP"},
        {41, "GRAPHIC_CHORD"},
        {49, "MARKER"},
        {50, "LYRICS_LINE_4"},
        {54, "LYRICS_LINE_0"},
        {55, "TEMPO_AUTOMATION"},
        {61, "AUTOMATION_PLAYINGSTYLE"},
        {63, "FREE_TEXT"},
        {64, "FINGERING_LEFT_1"},
        {73, "FINGERING_LEFT_10"},
        {76, "TRIPLET_FEEL"},
        {77, "<UNKNOW BAND TYPE>"},
        {-1, "<UNKNOW BAND TYPE>"},
        {500, "<UNKNOW BAND TYPE>"},
    };
    for (const auto& [kind, name] : cases)
        EXPECT_EQ(bandKindName(kind).toStdString(), name) << kind;
}

TEST(BandKinds, TextWordsPackIndexRoleAndFrame)
{
    const int word = BandTextWord::make(513, 13, true);
    EXPECT_EQ(BandTextWord::textIndex(word), 513);
    EXPECT_EQ(BandTextWord::role(word), 13);
    EXPECT_TRUE(BandTextWord::framed(word));
    EXPECT_EQ((word >> 16) & 0xff, 14);
    const int plain = BandTextWord::make(7);
    EXPECT_EQ(BandTextWord::role(plain), -1);
    EXPECT_FALSE(BandTextWord::framed(plain));
    EXPECT_EQ(plain, 7);
}

TEST(BandMap, RegistrationsKeepOffsetsDataAndLevel)
{
    KVBandMap map;
    EXPECT_TRUE(map.addBarBandElement(1, 3, FermataBand, BandsBelow, 1));
    EXPECT_TRUE(map.addBarBandElement(1, 4, FermataBand, BandsBelow, 0));
    const BandRecord& fermata = map.bandEntries(1, BandsBelow).at(FermataBand);
    EXPECT_TRUE(fermata.barLevel);
    EXPECT_TRUE(fermata.wholeBar);
    EXPECT_EQ(fermata.kind, FermataBand);
    EXPECT_EQ(fermata.offsets.at(3), std::set<rational>{rational()});
    EXPECT_EQ(fermata.dataAt(3, rational()), 1);
    EXPECT_EQ(fermata.dataAt(4, rational()), 0);
    EXPECT_EQ(fermata.data.size(), 1u) << "a data word of 0 is not stored";

    // The same beat twice keeps one offset and the last non-zero word.
    map.addBeatBandElement(0, 2, ChordNameBand, BandsAbove, rational(1, 2), 5, false);
    map.addBeatBandElement(0, 2, ChordNameBand, BandsAbove, rational(1, 2), 6, false);
    map.addBeatBandElement(0, 2, ChordNameBand, BandsAbove, rational(1, 2), 0, true);
    const BandRecord& chord = map.bandEntries(0, BandsAbove).at(ChordNameBand);
    EXPECT_EQ(chord.offsets.at(2).size(), 1u);
    EXPECT_EQ(chord.dataAt(2, rational(1, 2)), 6);
    EXPECT_TRUE(chord.wholeBar) << "the last registration's flag";
    EXPECT_FALSE(chord.barLevel);

    // Kinds without a renderer and the unused group are refused.
    for (int kind : {57, 58, 59, 60, 61, -1, 78})
        EXPECT_FALSE(map.addBeatBandElement(0, 0, kind, BandsAbove, rational(), 0, false)) << kind;
    EXPECT_FALSE(map.addBarBandElement(0, 0, PalmMuteBand, 1, 0));
    EXPECT_TRUE(map.bandEntries(0, 1).empty());
    EXPECT_EQ(map.bandEntries(0, BandsAbove).size(), 1u);

    // Erasing bars keeps the records and their data.
    map.eraseBars(0, 0, 5);
    EXPECT_EQ(map.bandEntries(0, BandsAbove).at(ChordNameBand).offsetsIn(2), nullptr);
    EXPECT_EQ(map.bandEntries(0, BandsAbove).at(ChordNameBand).dataAt(2, rational(1, 2)), 6);
}

TEST(BandMap, TextsAreInternedAndBeatsAreNot)
{
    KVBandMap map;
    EXPECT_EQ(map.internBandText("Am"), 0);
    EXPECT_EQ(map.internBandText("C"), 1);
    EXPECT_EQ(map.internBandText("Am"), 0);
    EXPECT_EQ(map.bandText(1), "C");
    EXPECT_EQ(map.bandText(9), QString());

    kv::ScoreModelIndex beat(nullptr, 0, 2, 1, 0, 0);
    EXPECT_EQ(map.registerBandBeat(beat), 0);
    EXPECT_EQ(map.registerBandBeat(beat), 1);
    EXPECT_EQ(map.bandBeat(1).bar, 2);

    map.clear();
    EXPECT_EQ(map.bandTextCount(), 0);
    EXPECT_EQ(map.bandBeatCount(), 0);
    EXPECT_EQ(map.internBandText("C"), 0);
}

TEST(BandMap, RowAssignment)
{
    struct Case
    {
        const char* name;
        std::vector<Element> elements;
        std::map<int, int> rows;
        std::map<int, int> extents = {};
    };
    const std::vector<Case> cases = {
        {"non-adjacent beats share a row",
         {{PalmMuteBand, 0, 0}, {LetRingBand, 0, 2}},
         {{PalmMuteBand, 0}, {LetRingBand, 0}}},
        {"the same beat never shares",
         {{PalmMuteBand, 0, 1}, {LetRingBand, 0, 1}},
         {{LetRingBand, 0}, {PalmMuteBand, 1}}},
        {"a bar band does not share with a band in its bar",
         {{AutoLetRingBand, 0, -1}, {ChordNameBand, 0, 3}},
         {{ChordNameBand, 0}, {AutoLetRingBand, 1}}},
        {"a bar band shares with bands of other bars",
         {{AutoLetRingBand, 0, -1}, {ChordNameBand, 1, 3}},
         {{AutoLetRingBand, 0}, {ChordNameBand, 0}}},
        {"a vibrato reaches to the next beat",
         {{VibratoBand, 0, 0}, {PalmMuteBand, 0, 1}},
         {{VibratoBand, 0}, {PalmMuteBand, 1}},
         {{VibratoBand, 0}, {PalmMuteBand, 0}}},
        {"bands of different bars share",
         {{VibratoBand, 0, 3}, {PalmMuteBand, 1, 0}},
         {{VibratoBand, 0}, {PalmMuteBand, 0}}},
        {"adjacent beats share while their marks fit",
         {{PickStrokeBand, 0, 0}, {TapSlapPopBand, 0, 1}},
         {{PickStrokeBand, 0}, {TapSlapPopBand, 0}},
         {{PickStrokeBand, 90}, {TapSlapPopBand, 108}}},
        {"adjacent beats whose marks touch do not",
         {{PickStrokeBand, 0, 0}, {TapSlapPopBand, 0, 1}},
         {{TapSlapPopBand, 0}, {PickStrokeBand, 1}},
         {{PickStrokeBand, 100}, {TapSlapPopBand, 100}}},
        {"lyrics and free texts keep rows of their own",
         {{LyricsLine0Band, 0, 0},
          {LyricsLine4Band, 1, 0},
          {FreeTextBand, 0, 2},
          {PalmMuteBand, 1, 3}},
         {{FreeTextBand, 0}, {LyricsLine0Band, 1}, {LyricsLine4Band, 2}, {PalmMuteBand, 3}}},
        {"a third band takes the first row that fits",
         {{SlideBand, 0, 0}, {PickStrokeBand, 0, 0}, {PalmMuteBand, 0, 2}},
         {{PickStrokeBand, 0}, {SlideBand, 1}, {PalmMuteBand, 1}}},
    };
    for (const Case& c : cases) {
        KVBandMap map;
        FakeHost host;
        host.extents = c.extents;
        add(map, c.elements);
        EXPECT_EQ(rowsOf(map, host), c.rows) << c.name;
        EXPECT_EQ(host.currentStaves, std::vector<int>{0}) << c.name;
    }
}

TEST(BandMap, RowsStackFromTheHighestKindWithTheTallestHeight)
{
    KVBandMap map;
    FakeHost host;
    host.heights = {{PalmMuteBand, 11}, {LetRingBand, 4}, {FreeTextBand, 14}, {FermataBand, 6}};
    add(map, {{PalmMuteBand, 0, 0},
              {LetRingBand, 0, 2},
              {FreeTextBand, 1, 0},
              {FermataBand, 0, -1, BandsBelow}});
    map.layoutBands(0, host);
    const BandKindMap& above = map.bandEntries(0, BandsAbove);
    // The free text (row 0) stands on top; palm mute and let ring share the row below it, as
    // tall as the taller of them.
    EXPECT_EQ(above.at(FreeTextBand).row, 0);
    EXPECT_EQ(above.at(FreeTextBand).y, 0);
    EXPECT_EQ(above.at(FreeTextBand).height, 15);
    for (int kind : {PalmMuteBand, LetRingBand}) {
        EXPECT_EQ(above.at(kind).row, 1);
        EXPECT_EQ(above.at(kind).y, 15);
        EXPECT_EQ(above.at(kind).height, 12);
    }
    EXPECT_EQ(map.bandGroupHeight(0, BandsAbove), 27);
    EXPECT_EQ(map.bandGroupHeight(0, BandsBelow), 7);
    EXPECT_EQ(map.bandGroupHeight(1, BandsAbove), 0);
    EXPECT_EQ(map.bandGroupHeight(0, 1), 0);

    // Only the bands with something at the place count; the fermata spans its bar.
    EXPECT_EQ(map.bandGroupHeightAt(0, BandsAbove, 0, rational(0)), 27);
    EXPECT_EQ(map.bandGroupHeightAt(0, BandsAbove, 0, rational(1)), 0);
    EXPECT_EQ(map.bandGroupHeightAt(0, BandsAbove, 1, rational(0)), 15);
    EXPECT_EQ(map.bandGroupHeightAt(0, BandsBelow, 0, rational(3)), 7);
    EXPECT_EQ(map.bandGroupHeightAt(0, BandsBelow, 1, rational(0)), 0);
}

TEST(BandMap, UnderTheStaffTheMarksOfTheNotesStandBeforeTheLyrics)
{
    // Row 0 is the row nearest the staff under it: the fermata first, then the other rows by
    // kind (dynamics, trill, octave line), and the lyrics lines last, their verses in order.
    // Above the staff these rows keep the order of their kinds.
    KVBandMap map;
    FakeHost host;
    add(map, {{LyricsLine0Band, 0, 0, BandsBelow},
              {LyricsLine0Band - 1, 0, 0, BandsBelow},
              {FermataBand, 0, -1, BandsBelow},
              {TrillBand, 0, 0, BandsBelow},
              {Ottava8vbBand, 0, 0, BandsBelow},
              {DynamicsBand, 0, 0, BandsBelow},
              {LyricsLine0Band, 0, 0, BandsAbove},
              {FermataBand, 0, -1, BandsAbove}});
    const std::map<int, int> below = rowsOf(map, host, BandsBelow);
    EXPECT_EQ(below, (std::map<int, int>{{Ottava8vbBand, 3},
                                         {TrillBand, 2},
                                         {FermataBand, 0},
                                         {LyricsLine0Band - 1, 5},
                                         {LyricsLine0Band, 4},
                                         {DynamicsBand, 1}}));
    const std::map<int, int> above = rowsOf(map, host, BandsAbove);
    EXPECT_EQ(above, (std::map<int, int>{{FermataBand, 1}, {LyricsLine0Band, 0}}));
}

TEST(BandMap, OverTheStaffDynamicsStandRightOverTheMarksOfTheNotes)
{
    // The last row stands nearest the staff above it: the notes' own marks (ornaments,
    // fingerings, fermatas), then the dynamics with their hairpins, then texts, chord names and
    // endings by kind.
    KVBandMap map;
    FakeHost host;
    add(map, {{FreeTextBand, 0, 0},
              {AlternateEndingsBand, 0, -1},
              {ChordNameBand, 0, 0},
              {DynamicsBand, 0, 0},
              {CrescendoBand, 0, 1},
              {FermataBand, 0, -1},
              {FingeringLeft1Band, 0, 0},
              {OrnamentBand, 0, 0},
              {TrillBand, 0, 0}});
    EXPECT_EQ(rowsOf(map, host), (std::map<int, int>{{FreeTextBand, 0},
                                                     {AlternateEndingsBand, 1},
                                                     {ChordNameBand, 2},
                                                     {DynamicsBand, 3},
                                                     {CrescendoBand, 3},
                                                     {FermataBand, 4},
                                                     {FingeringLeft1Band, 5},
                                                     {OrnamentBand, 6},
                                                     {TrillBand, 7}}));
}

TEST(BandMap, EachFingeringLaneOfAHandTakesItsOwnRowInLaneOrder)
{
    // Lanes of one hand never share a row, even in different bars, so a lane's row stands
    // where its number puts it: on either side the higher lane higher up (under the staff row 0
    // is nearest it, over the staff the last row). The other hand's lanes may share those rows.
    const std::map<int, int> rows{{FingeringLeft1Band, 3},
                                  {FingeringLeft1Band + 1, 2},
                                  {FingeringLeft1Band + 2, 1},
                                  {FingeringLeft1Band + 4, 0},
                                  {FingeringRight1Band + 4, 3}};
    for (const int group : {BandsBelow, BandsAbove}) {
        KVBandMap map;
        FakeHost host;
        // Three lanes on a beat of bar 0, the fifth lane alone in bar 1, the right hand after it.
        add(map, {{FingeringLeft1Band, 0, 3, group},
                  {FingeringLeft1Band + 1, 0, 3, group},
                  {FingeringLeft1Band + 2, 0, 3, group},
                  {FingeringLeft1Band + 4, 1, 0, group},
                  {FingeringRight1Band + 4, 1, 2, group}});
        EXPECT_EQ(rowsOf(map, host, group), rows) << group;
    }
}

TEST(BandMap, RowHelpers)
{
    BandKindMap bands;
    bands[20].row = 1;
    bands[20].height = 5;
    bands[33].row = 0;
    bands[33].height = 8;
    bands[45].row = 1;
    bands[45].height = 7;
    EXPECT_EQ(KVBandMap::rowCount(bands), 2);
    EXPECT_EQ(KVBandMap::rowHeight(bands, 1), 7);
    EXPECT_EQ(KVBandMap::rowHeight(bands, 4), 0);
    EXPECT_EQ(KVBandMap::rowLowestKind(bands, 1), 20);
    EXPECT_EQ(KVBandMap::rowLowestKind(bands, 3), -1);
    KVBandMap::swapRows(bands, 0, 1);
    EXPECT_EQ(bands[20].row, 0);
    EXPECT_EQ(bands[45].row, 0);
    EXPECT_EQ(bands[33].row, 1);
    KVBandMap::setRowGeometry(bands, 0, 12, 3);
    EXPECT_EQ(bands[45].y, 12);
    EXPECT_EQ(bands[45].height, 3);
    EXPECT_EQ(bands[33].height, 8);
    EXPECT_EQ(KVBandMap::rowCount(BandKindMap()), 0);
}

TEST(BandRows, TextsThatWouldRunIntoEachOtherTakeASecondLine)
{
    // Texts on beats 0, 1 and 2 of a bar (x 0, 100, 200), lines 10 high: a text that would
    // start before the one in front of it ends goes to the line farther from the staff, above
    // the staff on top and under it at the bottom; one that overlaps both stays where it is.
    struct Case
    {
        const char* name;
        int group;
        std::vector<std::pair<int, int>> spans; // per beat
        int height;
        std::vector<int> lineOf; // per beat: the element's y from the band's y
    } cases[] = {
        {"apart", BandsAbove, {{-5, 80}, {-5, 80}, {-5, 80}}, 10, {0, 0, 0}},
        {"second over the first", BandsAbove, {{-5, 150}, {-5, 80}, {-5, 80}}, 20, {10, 0, 10}},
        {"second under the first", BandsBelow, {{-5, 150}, {-5, 80}, {-5, 80}}, 20, {0, 10, 0}},
        {"third overlaps both", BandsAbove, {{-5, 250}, {-5, 250}, {-5, 80}}, 20, {10, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.heights[FreeTextBand] = 9;
        KVBandMap map;
        for (int beat = 0; beat < 3; ++beat) {
            host.spans[beat + 1] = c.spans[size_t(beat)];
            map.addBeatBandElement(0, 0, FreeTextBand, c.group, rational(beat), beat + 1, false);
        }
        map.layoutBands(0, host);
        const BandRecord& band = map.bandEntries(0, c.group).at(FreeTextBand);
        EXPECT_EQ(band.height, c.height);
        for (int beat = 0; beat < 3; ++beat)
            EXPECT_EQ(band.yAt(0, rational(beat)) - band.y, c.lineOf[size_t(beat)]) << beat;
    }
}

TEST(BandRecord, AnElementRunningPastTheSystemsEndMovesLeftInsideIt)
{
    // A bar whose content starts at 100 in a system ending at 500.
    const struct
    {
        const char* name;
        int x;
        std::pair<int, int> span;
        int placed;
    } cases[] = {
        {"fits", 400, {-5, 90}, 400},
        {"ends at the edge", 410, {-5, 90}, 410},
        {"runs 30 past the edge", 440, {-5, 90}, 410},
        {"wider than its bar's room: begins at the bar's content", 150, {-5, 600}, 105},
        {"already begins before its bar's content: never moves right", 102, {-50, 450}, 102},
        {"no span", 600, {0, 0}, 600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bandElementXInside(c.x, c.span, 100, 500), c.placed) << c.name;
}
