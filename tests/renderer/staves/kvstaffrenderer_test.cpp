/*
 * Checks the staff renderers at different depths: beat layout and style handling of the base class
 * through PlainRenderer, sizes and line mapping on a small fake system built by Staves, and the
 * glyph tables and record store of standard notation. Scores are written as beat strings for
 * ScoreBuilder, and answers are compared with tables of expected numbers. The drum line offset
 * belongs to the staff the fake system has current, so a test selects a staff before it asks. A
 * changed style sheet must be applied again before results are read, because the renderer compares
 * it with the values it took from the last one.
 */
#include "renderer/staves/kvstaffrenderer.h"

#include "kv/beat.h"
#include "kv/voice.h"
#include "renderer/staves/kvbeatgrouping.h"

#include "kv/bar.h"
#include "kv/instrument.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/fakecontexts.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/staves/kvdrumstaffrenderer.h"
#include "renderer/staves/kvpitchedstaffrenderer.h"
#include "renderer/staves/kvstandardnotationrenderer.h"
#include "renderer/staves/kvstringedstaffrenderer.h"
#include "renderer/staves/kvstringedtablaturerenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <set>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

// The base behaviour alone, without a system.
struct PlainRenderer : KVStaffRenderer
{
    // The null system is allowed because the tests on this type pass bars and sheets in directly;
    // without a system the line spacing comes out as 0.
    PlainRenderer() : KVStaffRenderer(nullptr, 1.0f) {}
    StaffKind staffKind() const override { return NoStaff; }
};

// A score with one track per instrument, each shown in notation, on a fake system over its
// first bar that owns one staff renderer of each kind.
struct Staves
{
    explicit Staves(int space, const std::vector<std::string>& instruments = {"piano"})
    {
        // The space size goes into the sheet before the context is made from it, so that the
        // context, the system and the renderers start out with the requested size.
        stylesheet.setIntValue("Global/spaceSizePixel", space);
        context = std::make_unique<FakeRenderContext>(&stylesheet);
        ScoreBuilder builder;
        builder.bars(1);
        for (const std::string& id : instruments)
            builder.track(id);
        score = builder.build();
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        QVector<StaffViewEntry> entries;
        for (size_t t = 0; t < instruments.size(); ++t) {
            view->insertAccordingToTrackIndex(int(t), 1);
            entries.append({int(t), 0, 1});
        }
        system = std::make_unique<FakeSystemContext>(context.get(), view.get());
        system->setBars(0, {BarLayout()});
        system->setStaves(entries);
        // Staff 0 is made current before the renderers exist, which gives a test with one
        // instrument a usable current staff without further setup.
        system->setCurrentStaff(0);
        renderers.push_back(std::make_unique<KVStringedTablatureRenderer>(system.get()));
        renderers.push_back(std::make_unique<KVDrumStaffRenderer>(system.get()));
        renderers.push_back(std::make_unique<KVStringedStaffRenderer>(system.get()));
        renderers.push_back(std::make_unique<KVPitchedStaffRenderer>(system.get()));
    }

    // The renderer of a kind: 4 tablature, 1 drum, 3 stringed, 2 pitched.
    KVStaffRenderer* kind(int k) const
    {
        // The search goes by what staffKind() reports, so the order in which the constructor adds
        // the renderers has no influence.
        for (const std::unique_ptr<KVStaffRenderer>& r : renderers) {
            if (r->staffKind() == k)
                return r.get();
        }
        // Callers dereference the result at once, so they may pass only the four kinds listed
        // above.
        return nullptr;
    }

    // The order of these members matters. Each object is handed raw pointers to ones declared
    // above it, and destruction runs from the bottom up, so the renderers go before the system and
    // the system before the view and the context.
    KVRendererStylesheet stylesheet;
    std::unique_ptr<FakeRenderContext> context;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<FakeSystemContext> system;
    std::vector<std::unique_ptr<KVStaffRenderer>> renderers;
};

// Beams every beamable neighbour of a voice, whatever the time signature.
struct BeamAllRenderer : PlainRenderer
{
    void barRhythmicLayout(const kv::Bar&, BeatLayoutRecords& records) override
    {
        // Writing i + 1 < size() instead of i < size() - 1 keeps the loop from running on an empty
        // voice, where the unsigned subtraction would wrap around. joinBeam itself leaves beats
        // that cannot be beamed alone, as two half notes stay "--" below.
        for (size_t i = 0; i + 1 < records.size(); ++i)
            KVBeatGrouping::joinBeam(records[i], records[i + 1]);
    }
};

// Beam flags: "[" first of a group, "=" inside, "]" last, "-" unbeamed.
std::string beams(const BeatLayoutRecords& records)
{
    std::string s;
    // The order of the questions decides the sign: an unbeamed record is "-" whatever its other
    // flags say, and a record that both starts and ends a group would show as "[".
    for (const BeatLayoutRecord& r : records)
        s += !r.beamed ? '-' : r.beamStart ? '[' : r.beamEnd ? ']' : '=';
    return s;
}

} // namespace

TEST(StaffRenderer, BeatLayoutsGoThroughTheRenderersRhythmicLayout)
{
    // Voice 0: eight eighths; voice 1: two grace eighths before a quarter, then a half and a
    // quarter; voices 2 and 3 empty.
    auto score = ScoreBuilder()
                     .bars(1)
                     .track("piano")
                     .at(0)
                     .beats("8@60 8@62 8@64 8@65 8@67 8@69 8@71 8@72")
                     .at(0, 1)
                     .beats("g8@50 g8@52 4@53 2@55 4@57")
                     .build();
    const kv::Bar& bar = *score->track(0)->bar(0);
    PlainRenderer plain;
    plain.buildBeatLayouts(bar);
    EXPECT_EQ(beams(plain.voices()[0]), "[][][][]") << "4/4 beams eighths by quarter";
    BeamAllRenderer all;
    all.buildBeatLayouts(bar);
    EXPECT_EQ(beams(all.voices()[0]), "[======]") << "the override decides";
    // The other grouping steps still run after it: the grace pair forms a group.
    const BeatLayoutRecords& graces = all.voices()[1];
    // The size must be right before the records are indexed; ASSERT leaves the test here, where
    // EXPECT would go on and read past the end.
    ASSERT_EQ(graces.size(), 5u);
    EXPECT_TRUE(graces[0].graceStart && graces[1].graceEnd);
    EXPECT_FALSE(graces[2].inGraceGroup);
    EXPECT_TRUE(all.voices()[2].empty() && all.voices()[3].empty());
    // A second bar replaces the records.
    auto other = ScoreBuilder().bars(1).track("piano").at(0).beats("2@60 2@62").build();
    // The renderer is deliberately the same one as above, still holding eight records in voice 0
    // and five in voice 1. Voice 1 is empty in the new bar, so records that were merely
    // overwritten would show up there.
    all.buildBeatLayouts(*other->track(0)->bar(0));
    EXPECT_EQ(beams(all.voices()[0]), "--");
    EXPECT_TRUE(all.voices()[1].empty());
}

TEST(StaffRenderer, ClefGlyphAndLineByTheBarsClef)
{
    auto score = ScoreBuilder().bars(1).track("piano").build();
    kv::Bar* bar = score->track(0)->bar(0);
    PlainRenderer r;
    // Clefs 3 and 4 share a glyph and differ only in their line, 4 against 2, so glyph and line
    // have to be looked up separately. Clef 0 has no glyph but still gets a line.
    struct Case
    {
        int clef;
        int glyph;
        int line;
    } cases[] = {
        {0, Glyph::missing, 4}, {1, Glyph::GClef, 6}, {2, Glyph::FClef, 2},
        {3, Glyph::CClef, 4},   {4, Glyph::CClef, 2}, {5, Glyph::neutral, 4},
    };
    for (const Case& c : cases) {
        // The same bar is reused for each clef; a refused setClef would leave the previous clef in
        // place and make the checks below meaningless, hence the ASSERT.
        ASSERT_TRUE(bar->setClef(c.clef)) << c.clef;
        EXPECT_EQ(r.clefGlyph(bar), c.glyph) << "clef " << c.clef;
        EXPECT_EQ(r.clefLine(bar), c.line) << "clef " << c.clef;
    }
    EXPECT_EQ(r.lineCount(bar), 5);
}

TEST(StaffRenderer, FingeringGlyphsByHandAndMode)
{
    PlainRenderer r;
    KVRendererStylesheet sheet;
    using namespace Glyph;
    // Left hand: finger 1 is the thumb, p when leftFingeringMode is set.
    const int left[] = {missing,     Fingering_t, Fingering_1, Fingering_2,
                        Fingering_3, Fingering_4, Fingering_0, missing};
    sheet.setIntValue("Staff/leftFingeringMode", 0);
    r.applyStylesheet(&sheet);
    // Finger numbers are one ahead of the printed digits: finger 2 gives the digit 1 and finger 5
    // the digit 4, while 6 gives the digit 0. Both ends, 0 and 7, have no glyph.
    for (int finger = 0; finger <= 7; ++finger)
        EXPECT_EQ(r.leftFingeringGlyph(finger), left[finger]) << "left " << finger;
    sheet.setIntValue("Staff/leftFingeringMode", 1);
    r.applyStylesheet(&sheet);
    EXPECT_EQ(r.leftFingeringGlyph(1), Fingering_p);

    // Rows are modes and columns are finger numbers. Modes 0 to 2 differ only in finger 5, which
    // is c, x or e; mode 3 changes the thumb as well, and mode 4 shows nothing.
    const int right[5][7] = {
        {missing, Fingering_p, Fingering_i, Fingering_m, Fingering_a, Fingering_c, missing},
        {missing, Fingering_p, Fingering_i, Fingering_m, Fingering_a, Fingering_x, missing},
        {missing, Fingering_p, Fingering_i, Fingering_m, Fingering_a, Fingering_e, missing},
        {missing, Fingering_t, Fingering_i, Fingering_m, Fingering_a, Fingering_o, missing},
        {missing, missing, missing, missing, missing, missing, missing},
    };
    for (int mode = 0; mode <= 4; ++mode) {
        sheet.setIntValue("Staff/fingeringMode", mode);
        r.applyStylesheet(&sheet);
        for (int finger = 0; finger <= 6; ++finger)
            EXPECT_EQ(r.rightFingeringGlyph(finger), right[mode][finger])
                << "mode " << mode << " finger " << finger;
    }
    // A negative mode must not be used as a table index; it gives no glyph, even for finger 2,
    // which has one in modes 0 to 3.
    sheet.setIntValue("Staff/fingeringMode", -1);
    r.applyStylesheet(&sheet);
    EXPECT_EQ(r.rightFingeringGlyph(2), missing);
}

TEST(StaffRenderer, StaffKeysGiveTheirLevelsAndTheGreyPen)
{
    // The level is the return value of applyStylesheet. 6 is the answer when nothing changed, and
    // also for changes such as colours. When two keys change together the lower number wins:
    // drawSlOnSlides alone gives 3, with hopoMode it gives 1.
    struct Case
    {
        const char* what;
        std::function<void(KVRendererStylesheet&)> change;
        int level;
    } cases[] = {
        {"nothing", [](KVRendererStylesheet&) {}, 6},
        {"repeatWidth", [](KVRendererStylesheet& s) { s.setFloatValue("Staff/repeatWidth", 2.f); },
         6},
        {"staffLinesColor",
         [](KVRendererStylesheet& s) { s.setColorValue("Staff/staffLinesColor", Qt::red); }, 6},
        {"drawSlOnSlides",
         [](KVRendererStylesheet& s) { s.setBoolValue("Staff/drawSlOnSlides", true); }, 3},
        {"hopoMode and drawSlOnSlides",
         [](KVRendererStylesheet& s) {
             s.setIntValue("Staff/hopoMode", 2);
             s.setBoolValue("Staff/drawSlOnSlides", true);
         },
         1},
        {"GrayedOpacity",
         [](KVRendererStylesheet& s) { s.setFloatValue("Global/GrayedOpacity", 0.9f); }, 6},
    };
    for (const Case& c : cases) {
        // Each case needs its own renderer and sheet, since the answer depends on what was applied
        // before.
        PlainRenderer r;
        EXPECT_FALSE(r.staffLinesColor().isValid()) << "invalid before the first sheet";
        KVRendererStylesheet sheet;
        r.applyStylesheet(&sheet);
        EXPECT_EQ(r.staffLinesColor(), QColor(180, 180, 180, 255));
        // Applying the unchanged sheet proves the starting point, so that a lower level after the
        // change can only come from the change.
        EXPECT_EQ(r.applyStylesheet(&sheet), 6);
        c.change(sheet);
        EXPECT_EQ(r.applyStylesheet(&sheet), c.level) << c.what;
        // The previous call must have stored the new values; otherwise the same difference would
        // be reported again here.
        EXPECT_EQ(r.applyStylesheet(&sheet), 6) << c.what << ", applied twice";
    }

    // The grey is 255 x (1 - opacity) with the opacity limited to 0..1: 0.2 gives 204, while 1.5
    // counts as 1 and gives 0, and -0.5 counts as 0 and gives 255.
    struct Grey
    {
        float opacity;
        int grey;
    } greys[] = {{1.0f, 0}, {0.0f, 255}, {0.2f, 204}, {1.5f, 0}, {-0.5f, 255}};
    for (const Grey& g : greys) {
        PlainRenderer r;
        KVRendererStylesheet sheet;
        sheet.setFloatValue("Global/GrayedOpacity", g.opacity);
        r.applyStylesheet(&sheet);
        EXPECT_EQ(r.grayedPen().color(), QColor(g.grey, g.grey, g.grey, 255))
            << "opacity " << g.opacity;
    }
}

TEST(StaffRenderer, BaseAnswersAndDebugText)
{
    PlainRenderer r;
    // The point does not appear in the text; only the bar index and the staff index do.
    EXPECT_EQ(r.debugHtml(QPoint(3, 4), 12, 2),
              "<p><i>No information for barIndex 12 staffIndex 2</i></p>");
    const auto [left, right] = r.headExtent(4);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    // The base class answers with an empty rectangle, so a null bar is acceptable here.
    EXPECT_EQ(r.beatRect(nullptr, 1, utils::rational(0), nullptr, 10, 10), QRectF(0, 0, 0, 0));
    EXPECT_EQ(r.lineOfNote(nullptr), 0);
    EXPECT_FALSE(r.drawsBends());
    EXPECT_EQ(r.lineSpacing(), 0) << "no system, no space";
}

TEST(StaffRenderer, LineSpacingTruncatesTheScaledSpace)
{
    // 9 is odd on purpose: 9 x 1.5 = 13.5 shows that the fraction is cut off and not rounded up to
    // 14.
    Staves staves(9);
    EXPECT_EQ(staves.kind(4)->lineSpacing(), 13) << "9 x 1.5";
    EXPECT_EQ(staves.kind(2)->lineSpacing(), 9);
}

TEST(StandardNotation, LineMappingExtentsAndGlyphTables)
{
    Staves staves(8);
    KVStaffRenderer* pitched = staves.kind(2);
    // With a space of 8, neighbouring lines and gaps are 4 pixels apart. y 11 is nearest to 12 and
    // gives 3, y 6 lies midway between 1 and 2 and gives 1, and y -3 gives 0 although -4 is the
    // position of line -1.
    struct Line
    {
        int y;
        int line;
    } lines[] = {{11, 3}, {6, 1}, {-3, 0}, {0, 0}, {16, 4}};
    for (const Line& l : lines)
        EXPECT_EQ(pitched->lineAtY(l.y), l.line) << "y " << l.y;
    // Unlike lineAtY, this direction is plain multiplication by 4 and goes on above the staff.
    EXPECT_EQ(pitched->yOfLine(3), 12);
    EXPECT_EQ(pitched->yOfLine(-1), -4);

    // Extents include 0; a caller widens its own bounds with them.
    const auto widen = [](int& low, int& high, int extentLow, int extentHigh) {
        low = std::min(low, extentLow);
        high = std::max(high, extentHigh);
    };
    // The top starts far outside and the bottom well inside, so one call shows both outcomes: -50
    // is kept and 10 grows to 40, which is five spaces of 8.
    int top = -50;
    int bottom = 10;
    VerticalExtent v = pitched->staffExtent(nullptr);
    widen(top, bottom, v.top, v.bottom);
    EXPECT_EQ(top, -50);
    EXPECT_EQ(bottom, 40);
    // Now the roles are swapped: the lines begin at 0 and pull the top up from 5, while the bottom
    // of 100 already encloses them.
    top = 5;
    bottom = 100;
    v = pitched->linesExtent(nullptr);
    widen(top, bottom, v.top, v.bottom);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 100);
    // right is carried over from the clef to the time signature. It grows from 28, which is 3.5
    // spaces, to 32, which is 4 spaces, so the second check works only because the time signature
    // is the wider one.
    int left = 0;
    int right = 0;
    HorizontalExtent h = pitched->clefWidth(nullptr);
    widen(left, right, h.left, h.right);
    EXPECT_EQ(right, 28);
    h = pitched->timeSignatureWidth(nullptr);
    widen(left, right, h.left, h.right);
    EXPECT_EQ(right, 32);
    top = 0;
    bottom = 0;
    v = staves.kind(1)->staffExtent(nullptr);
    widen(top, bottom, v.top, v.bottom);
    EXPECT_EQ(bottom, 32) << "drum staves reach 4 spaces";

    using namespace Glyph;
    // Note values count upwards as notes get shorter: 2 is a whole, 3 a half, 5 an eighth, 12 a
    // 1024th. Heads from the quarter on share one glyph. Values outside 0..12 give missing for
    // both heads and rests.
    struct Head
    {
        int value;
        bool rest;
        int glyph;
    } heads[] = {{2, true, wholeRest},
                 {3, true, halfRest},
                 {4, true, quarterRest},
                 {5, true, eighthRest},
                 {6, true, sixteenthRest},
                 {8, true, sixtyFourthRest},
                 {2, false, whole},
                 {3, false, half},
                 {9, false, quarter},
                 {13, true, missing},
                 {13, false, missing},
                 {-1, false, missing},
                 // Values without a glyph of their own are sized by the glyph they are drawn
                 // in the place of: 128th to 1024th rests by the 64th rest, breve and long
                 // rests by the whole rest, breve and long heads by the whole head.
                 {9, true, sixtyFourthRest},
                 {12, true, sixtyFourthRest},
                 {1, true, wholeRest},
                 {0, true, wholeRest},
                 {1, false, whole},
                 {0, false, whole},
                 {12, false, quarter}};
    for (const Head& h : heads)
        EXPECT_EQ(KVStandardNotationRenderer::headOrRestGlyph(h.value, h.rest), h.glyph)
            << h.value << (h.rest ? " rest" : " head");
    // The eighth, value 5, has no extra flag, and each shorter value adds one: value - 5 from 6 to
    // 12, so a 1024th has 7. Value 13 is out of range and falls back to 0.
    const int flags[] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0};
    for (int value = 0; value <= 13; ++value)
        EXPECT_EQ(KVStandardNotationRenderer::extraFlagCount(value), flags[value]) << value;

    // Pitched staves draw the fingers as digits and the plucking fingers as their letters.
    const int digits[] = {missing,     Fingering_1, Fingering_2, Fingering_3,
                          Fingering_4, Fingering_5, Fingering_0, missing};
    // Finger 6 is the open digit 0 for the left hand but has no letter for the right, so the two
    // tables end differently.
    const int letters[] = {missing,     Fingering_p, Fingering_i, Fingering_m,
                           Fingering_a, Fingering_c, missing,     missing};
    for (int finger = 0; finger <= 7; ++finger) {
        EXPECT_EQ(pitched->leftFingeringGlyph(finger), digits[finger]) << finger;
        EXPECT_EQ(pitched->rightFingeringGlyph(finger), letters[finger]) << finger;
    }
}

TEST(StandardNotation, DrumStavesWithFewLinesAreCentred)
{
    // Track 0 a one-line cowbell, track 1 a five-line drum kit.
    Staves staves(8, {"cowbell", "drums"});
    staves.score->track(0)->setStaffCount(1);
    KVStaffRenderer* drum = staves.kind(1);
    // The missing lines are shared equally above and below: (5 - lines) x 4 pixels, so one line
    // sits at 16, the middle of a five-line staff.
    struct Case
    {
        int lines;
        int offset;
    } cases[] = {{1, 16}, {3, 8}, {5, 0}};
    for (const Case& c : cases) {
        // The score hands out its instrument as const; the cast lets the test change the line
        // count in place and keep the system it has already built.
        kv::Instrument* instrument =
            const_cast<kv::Instrument*>(staves.score->track(0)->instrument());
        instrument->setLineCount(c.lines);
        // lineZeroOffset() has no bar argument and goes by the current staff, so the staff is
        // selected again once its line count has changed.
        staves.system->setCurrentStaff(0);
        EXPECT_EQ(drum->lineCount(staves.score->track(0)->bar(0)), c.lines);
        EXPECT_EQ(drum->lineZeroOffset(), c.offset) << c.lines << " lines";
        // The y of line 0 maps back to line 0.
        EXPECT_EQ(drum->lineAtY(c.offset), 0) << c.lines << " lines";
    }
    staves.system->setCurrentStaff(1);
    EXPECT_EQ(drum->lineZeroOffset(), 0) << "a five-line kit";
}

TEST(StandardNotation, RestLinesFollowTheStaffLineCount)
{
    Staves staves(8, {"cowbell"});
    auto* drum = static_cast<KVStandardNotationRenderer*>(staves.kind(1));
    kv::Instrument* instrument = const_cast<kv::Instrument*>(staves.score->track(0)->instrument());
    staves.system->setCurrentStaff(0);
    // This list gives the columns of restLines below, so both must stay in the same order. 1 is a
    // breve, and 13 is past the last value.
    const int values[] = {2, 3, 4, 5, 6, 12, 1, 13};
    struct Case
    {
        int lines;
        int restLines[8];
    } cases[] = {
        {1, {0, 0, 0, -1, -1, -1, 0, 0}},
        {2, {0, 1, 0, 0, 0, 0, 0, 0}},
        {5, {1, 2, 2, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        instrument->setLineCount(c.lines);
        for (int i = 0; i < 8; ++i) {
            // A fresh record holding only the note value shows that restLine needs nothing else
            // from the beat; the line count comes from the instrument.
            NotationBeatLayout record;
            record.noteValue = values[i];
            EXPECT_EQ(drum->restLine(record), c.restLines[i])
                << c.lines << " lines, note value " << values[i];
        }
    }
    // Spans are counted from the rest's own line. An eighth reaches one line to each side, a
    // quarter and the rests from the sixteenth on reach two, and whole, half and breve rests stay
    // on their line. The out-of-range 13 is treated like the eighth.
    struct Span
    {
        int value;
        int low;
        int high;
    } spans[] = {{2, 0, 0},   {3, 0, 0},   {4, -2, 2},  {5, -1, 1}, {6, -2, 2},
                 {10, -2, 2}, {12, -2, 2}, {13, -1, 1}, {1, 0, 0}};
    for (const Span& s : spans) {
        NotationBeatLayout record;
        // Starting from 9, a value that no case expects, shows that restSpan writes both results
        // each time, also for 13.
        record.noteValue = s.value;
        int low = 9;
        int high = 9;
        KVStandardNotationRenderer::restSpan(record, &low, &high);
        EXPECT_EQ(std::make_pair(low, high), std::make_pair(s.low, s.high)) << s.value;
    }
    NotationBeatLayout grace;
    grace.graceType = 1;
    grace.noteValue = 5;
    EXPECT_EQ(KVStandardNotationRenderer::layoutGlyph(grace), Glyph::quarterGrace);
    // The record keeps its note value 5, so only the grace type and the rest flag account for the
    // change from a small quarter head to an eighth rest.
    grace.graceType = 0;
    grace.flags = RestFlag;
    EXPECT_EQ(KVStandardNotationRenderer::layoutGlyph(grace), Glyph::eighthRest);
}

TEST(StandardNotation, NotationRecordsAreFoundOrAppendedAndLookupsCreateNothing)
{
    Staves staves(8);
    auto* notation = static_cast<KVStandardNotationRenderer*>(staves.kind(2));
    const kv::Bar* bar = staves.score->track(0)->bar(0);
    const rational half(1, 2);

    // Nothing prepared (the system's own layout prepared the bar: drop its entry): the empty
    // records, no entries.
    notation->removeBarEntry(bar);
    // These checks compare addresses. There are two shared empty records: layoutAt answers with
    // one, the two lookups by offset with the other, so a caller testing for "nothing there" must
    // use the matching one.
    EXPECT_EQ(&notation->layoutAt(bar, 0, rational(0)), &emptyLayout());
    EXPECT_EQ(&notation->layoutAtOffset(rational(0), bar, 0), &startupEmptyLayout());
    EXPECT_EQ(&notation->anyLayoutAtOffset(rational(0), bar), &startupEmptyLayout());
    EXPECT_FALSE(notation->hasLayout(bar, 0, rational(0)));
    EXPECT_EQ(notation->barEntry(bar), nullptr);
    EXPECT_EQ(notation->voiceEntry(bar, 0), nullptr);
    EXPECT_TRUE(notation->barEntries().empty()) << "lookups create nothing";

    // A second head on a taken line goes to the back lines.
    NotationBeatLayout& chord = notation->noteLayout(bar, 0, rational(0), 4);
    EXPECT_EQ(&notation->noteLayout(bar, 0, rational(0), 6), &chord);
    EXPECT_EQ(&notation->noteLayout(bar, 0, rational(0), 4), &chord);
    EXPECT_EQ(chord.lines, (std::set<int>{4, 6}));
    EXPECT_EQ(chord.backLines, (std::set<int>{4}));
    EXPECT_EQ(chord.offset, rational(0));
    // Rest and note requests share the record and switch its rest flag.
    EXPECT_EQ(&notation->restLayout(bar, 0, rational(0)), &chord);
    EXPECT_TRUE(chord.isRest());
    notation->noteLayout(bar, 0, rational(0), 8);
    EXPECT_FALSE(chord.isRest());

    NotationBeatLayout& rest = notation->restLayout(bar, 1, half);
    EXPECT_TRUE(rest.lines.empty()) << "a rest adds no line";
    // Both voices belong to one bar entry, so the second voice has not opened another.
    ASSERT_EQ(notation->barEntries().size(), 1u);
    EXPECT_EQ(notation->barEntry(bar)->voices.size(), 2u);
    EXPECT_EQ(&notation->layoutAt(bar, 1, half), &rest);
    EXPECT_EQ(&notation->layoutAtOffset(half, bar, 1), &rest);
    EXPECT_EQ(&notation->anyLayoutAtOffset(half, bar), &rest);
    // chord was obtained before the record in voice 1 was added and must still be the same object:
    // callers keep these references, so adding records may not move existing ones.
    EXPECT_EQ(&notation->anyLayoutAtOffset(rational(0), bar), &chord);
    EXPECT_EQ(&notation->layoutAt(bar, 1, rational(0)), &emptyLayout()) << "no such offset";
    EXPECT_EQ(&notation->layoutAt(bar, 3, half), &emptyLayout()) << "no such voice";

    notation->removeBarEntry(bar);
    // The second removal finds no entry and must do nothing. chord and rest are not read from here
    // on, because the entry holding them is gone.
    notation->removeBarEntry(bar);
    EXPECT_TRUE(notation->barEntries().empty());
    EXPECT_FALSE(notation->hasLayout(bar, 1, half));
}

TEST(StandardNotation, DisplacedHeadsBeatOrderAndCacheReaders)
{
    // A head is displaced when two neighbouring lines are both taken or any back line exists. In
    // {2, 4, 5} the first pair is two apart and only the second pair touches, so every
    // neighbouring pair has to be looked at.
    struct Heads
    {
        std::set<int> lines;
        std::set<int> backLines;
        bool displaced;
    } heads[] = {
        {{4, 5}, {}, true}, {{4, 6}, {}, false}, {{4}, {4}, true},
        {{4}, {}, false},   {{}, {}, false},     {{2, 4, 5}, {}, true},
    };
    for (const Heads& h : heads) {
        NotationBeatLayout record;
        record.lines = h.lines;
        record.backLines = h.backLines;
        EXPECT_EQ(KVStandardNotationRenderer::hasDisplacedHeads(record), h.displaced)
            << h.lines.size() << " lines, " << h.backLines.size() << " back";
    }

    auto score =
        ScoreBuilder().bars(2).track("piano").at(0).beats("4@60 4@62").at(1).beats("4@64").build();
    kv::Beat* a = score->track(0)->bar(0)->voice(0)->beat(0);
    kv::Beat* b = score->track(0)->bar(0)->voice(0)->beat(1);
    kv::Beat* c = score->track(0)->bar(1)->voice(0)->beat(0);
    // The sign is the reverse of the usual comparison: 1 means that the first beat comes earlier.
    EXPECT_EQ(compareBeats(a, a), 0);
    EXPECT_EQ(compareBeats(a, b), 1);
    EXPECT_EQ(compareBeats(b, a), -1);
    // b has index 1 in its bar and c has index 0, so the bar must be compared before the position
    // within the bar.
    EXPECT_EQ(compareBeats(b, c), 1);
    EXPECT_EQ(compareBeats(c, a), -1);

    // The integers are read in sequence: 3 and 4 form a fraction, 2 is the number of points, four
    // floats stored by their bits give the coordinates, and 5 and 0 form the last fraction. These
    // floats convert to double exactly, so the points can be compared directly.
    const QVector<int> cache{3,
                             4,
                             2,
                             std::bit_cast<int>(1.5f),
                             std::bit_cast<int>(-2.0f),
                             std::bit_cast<int>(0.25f),
                             std::bit_cast<int>(8.0f),
                             5,
                             0};
    int position = 0;
    EXPECT_EQ(readRational(cache, position), rational(3, 4));
    QVector<QPointF> points;
    readPointVector(points, cache, position);
    EXPECT_EQ(points, (QVector<QPointF>{QPointF(1.5, -2.0), QPointF(0.25, 8.0)}));
    // Each reader moves the position past what it used: 2 for the fraction, then 1 for the count
    // and 4 for the coordinates.
    EXPECT_EQ(position, 7);
    // A zero denominator in a damaged cache reads as a whole number instead of throwing.
    EXPECT_EQ(readRational(cache, position), rational(5));
    // The bad fraction still uses up both integers, so whatever follows it would be read from the
    // right place.
    EXPECT_EQ(position, 9);
}
