#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

constexpr int Space = 10;

// One track shown in standard notation with a system over its bars; prepare() runs note
// preparation on a bar of it.
struct Prepared
{
    explicit Prepared(ScoreBuilder& builder,
                      const std::function<void(KVRendererStylesheet&)>& style = {})
    {
        stylesheet.setIntValue("Global/spaceSizePixel", Space);
        if (style)
            style(stylesheet);
        score = builder.build();
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        view->insertAccordingToTrackIndex(0, 1);
        renderer = std::make_unique<KVRenderer>(nullptr, &stylesheet);
        renderer->setScoreView(view.get());
        system = std::make_unique<KVScoreSystem>(RendererProbe::core(*renderer), view.get(),
                                                 RendererProbe::core(*renderer)->staffEntries(),
                                                 false, 0, score->track(0)->barCount() - 1, -1, -1);
        system->compute();
        notation = dynamic_cast<KVStandardNotationRenderer*>(
            system->staffRendererFor(score->track(0)->type(), 1));
    }
    ~Prepared()
    {
        system.reset();
        renderer.reset();
    }

    kv::Bar* bar(int index = 0) const { return score->track(0)->bar(index); }
    kv::Beat* beat(int voice, int index, int barIndex = 0) const
    {
        return bar(barIndex)->voice(voice)->beat(index);
    }
    void prepare(int barIndex = 0)
    {
        system->setCurrentStaff(0);
        notation->prepareNotes(bar(barIndex));
    }
    const NotationBeatLayout& at(int voice, rational offset, int barIndex = 0) const
    {
        return notation->layoutAt(bar(barIndex), voice, offset);
    }

    KVRendererStylesheet stylesheet;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<KVRenderer> renderer;
    std::unique_ptr<KVScoreSystem> system;
    KVStandardNotationRenderer* notation = nullptr;
};

std::vector<int> stems(const Prepared& p, int voice)
{
    std::vector<int> directions;
    for (const kv::Beat* beat : p.bar()->voice(voice)->beats())
        directions.push_back(p.notation->layoutOfBeat(beat).stemDirection);
    return directions;
}

} // namespace

TEST(NotationPrepare, StemDirectionByVoiceCount)
{
    // Piano pitches in treble clef: E4 line 8, E5 line 1, F5 line 0, A3 and C6 far away.
    struct Case
    {
        std::vector<const char*> voices;
        std::vector<std::vector<int>> expected; // per voice, +1 down, -1 up
    } cases[] = {
        {{"4@64,76"}, {{-1}}},           // as many above the middle as below: up
        {{"4@64,76,77"}, {{1}}},         // one more above: down
        {{"4@84", "4@45"}, {{-1}, {1}}}, // voice 1 down whatever its pitch
        {{"4@84", "4@45", "4@84"}, {{-1}, {-1}, {1}}},
        {{"4@84", "4@84", "4@45", "4@45"}, {{-1}, {-1}, {1}, {1}}},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(1).track("piano");
        for (size_t v = 0; v < c.voices.size(); ++v)
            builder.at(0, int(v)).beats(c.voices[v]);
        Prepared p(builder);
        p.prepare();
        for (size_t v = 0; v < c.voices.size(); ++v) {
            EXPECT_EQ(stems(p, int(v)), c.expected[v]) << c.voices[0] << " voice " << v;
            EXPECT_EQ(p.at(int(v), 0).has(StemDownFlag), c.expected[v][0] > 0);
        }
    }
}

TEST(NotationPrepare, BeamedGroupFollowsItsFarthestNoteAndFlips)
{
    // E4 (line 8, 4 from the middle) alone points up; C6 (line -4, 8 from it) alone points
    // down, and the beamed pair follows C6. The quarter after it stays up.
    for (int flipped = 0; flipped <= 2; ++flipped) {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats("8@64 8@84 4@64 2");
        Prepared p(builder);
        for (int i = 0; i < flipped; ++i)
            ASSERT_TRUE(p.beat(0, i)->setAttribute(0x43020001, 1));
        p.prepare();
        const int group = flipped == 1 ? -1 : 1;
        EXPECT_EQ(stems(p, 0), (std::vector<int>{group, group, -1, -1})) << flipped << " flipped";
    }
    // A lone beat flips by itself.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@64 4@64 2");
    Prepared p(builder);
    ASSERT_TRUE(p.beat(0, 1)->setAttribute(0x43020001, 1));
    p.prepare();
    EXPECT_EQ(stems(p, 0), (std::vector<int>{-1, 1, -1}));
}

TEST(NotationPrepare, StemLengthsGrowWithFlagsAndShrinkForGraces)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("g16@64 4@64 8@64 32@64 8. 4 4");
    Prepared p(builder);
    p.prepare();
    const float size = p.notation->style().stemLineSize;
    const float extra = p.notation->style().stemSecondariesSpace;
    const int base = Space + int(1.5f * Space * size);
    const std::vector<kv::Beat*> beats = p.bar()->voice(0)->beats();
    EXPECT_EQ(p.notation->layoutOfBeat(beats[1]).stemLength, base);
    EXPECT_EQ(p.notation->layoutOfBeat(beats[2]).stemLength, base);
    EXPECT_EQ(p.notation->layoutOfBeat(beats[3]).stemLength, base + int(Space * extra * 2));
    EXPECT_EQ(p.notation->layoutOfBeat(beats[0]).stemLength,
              int(RendererProbe::core(*p.renderer)->graceNoteScaleFactor() * float(base)));
    const NotationBeatLayout& rest = p.notation->layoutOfBeat(beats[4]);
    EXPECT_TRUE(rest.isRest());
    EXPECT_EQ(rest.noteValue, 5);
    EXPECT_EQ(rest.dots, 1);
    EXPECT_EQ(rest.stemDirection, -1);
}

TEST(NotationPrepare, RestsAvoidOtherVoicesAndEqualRestsMerge)
{
    // Voice 0 holds C5 (line 3, stem up) over a quarter rest of voice 1: with exactly two
    // records the rest tries -2, 2, -3, 3 ... first; 2 would touch the chord, 3 is free.
    {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats("4@72 2.@72").at(0, 1).beats("4 2.@60");
        Prepared p(builder);
        p.prepare();
        const NotationBeatLayout& rest = p.at(1, 0);
        ASSERT_TRUE(rest.isRest());
        const int restPosition = p.notation->restLine(rest);
        EXPECT_EQ(rest.restOffsetY, (3 + 2 - restPosition) * Space);
        EXPECT_EQ(rest.sharedOffsetCount, 1);
        EXPECT_FALSE(rest.has(MergedRestFlag));
    }
    // Two equal rests share one position; the second is marked merged.
    {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats("4 2.@72").at(0, 1).beats("4 2.@60");
        Prepared p(builder);
        p.prepare();
        const NotationBeatLayout& first = p.at(0, 0);
        const NotationBeatLayout& second = p.at(1, 0);
        EXPECT_EQ(first.restOffsetY, (-2 + 2 - p.notation->restLine(first)) * Space);
        EXPECT_EQ(second.restOffsetY, first.restOffsetY);
        EXPECT_FALSE(first.has(MergedRestFlag));
        EXPECT_TRUE(second.has(MergedRestFlag));
    }
    // A single voice keeps its rests where they are.
    {
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats("4 2.@72");
        Prepared p(builder);
        p.prepare();
        EXPECT_EQ(p.at(0, 0).restOffsetY, 0);
    }
}

TEST(NotationPrepare, BarStateAccidentalsAcrossVoicesAndTies)
{
    // F#4 and F4 share line 7. Voice 0: F#, rest, F#, rest; voice 1: rest, F, rest, rest.
    ScoreBuilder builder;
    builder.bars(2)
        .track("piano")
        .at(0)
        .beats("4@66 4 4@66 4")
        .at(0, 1)
        .beats("4 4@65 4 4")
        .at(1)
        .beats("4@66 4@66 4@66 4@66");
    Prepared p(builder);
    // Bar 1: the first F# is tied over from bar 0, the third is tied to the second.
    p.beat(0, 0, 1)->note(0)->setTieDestination(true);
    p.beat(0, 2, 1)->note(0)->setTieDestination(true);
    p.prepare(0);
    p.prepare(1);
    EXPECT_EQ(p.at(0, 0).sharpLines, QVector<int>{7});
    EXPECT_EQ(p.at(1, 1).naturalLines, QVector<int>{7}) << "the other voice's F undoes it";
    EXPECT_EQ(p.at(0, 2).sharpLines, QVector<int>{7}) << "and the F# needs its sharp again";
    // A tied-over note shows nothing and leaves the bar state alone.
    EXPECT_TRUE(p.at(0, 0, 1).sharpLines.isEmpty());
    EXPECT_EQ(p.at(0, 1, 1).sharpLines, QVector<int>{7});
    EXPECT_TRUE(p.at(0, 2, 1).sharpLines.isEmpty());
    EXPECT_TRUE(p.at(0, 3, 1).sharpLines.isEmpty());
}

// A tied note spelled on another step than the note it continues shows its own accidental; on
// the same step it shows none.
TEST(NotationPrepare, ATieToAnotherStepShowsTheDestinationsAccidental)
{
    const struct
    {
        const char* name;
        int pitch;
        kv::Note::Spelling origin, destination;
        int sharps, flats; // drawn on the tied note
    } cases[] = {
        {"Ab4 tied into G#4", 68, {5, kv::Flat}, {4, kv::Sharp}, 1, 0},
        {"F#4 tied into Gb4", 66, {3, kv::Sharp}, {4, kv::Flat}, 0, 1},
        {"G#4 tied into G#4", 68, {4, kv::Sharp}, {4, kv::Sharp}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreBuilder builder;
        const std::string pitch = std::to_string(c.pitch);
        builder.bars(1).track("piano").at(0).beats("2@" + pitch + " 2@" + pitch);
        Prepared p(builder);
        ASSERT_TRUE(p.beat(0, 0)->note(0)->setSpelling(c.origin));
        kv::Note* tied = p.beat(0, 1)->note(0);
        ASSERT_TRUE(tied->setSpelling(c.destination));
        tied->setTieDestination(true);
        ASSERT_EQ(tied->tieOrigin(), p.beat(0, 0)->note(0));
        p.prepare();
        const int line = tied->displayedStaffLine();
        const NotationBeatLayout& r = p.at(0, 2);
        EXPECT_EQ(r.sharpLines, c.sharps ? QVector<int>{line} : QVector<int>{});
        EXPECT_EQ(r.flatLines, c.flats ? QVector<int>{line} : QVector<int>{});
        EXPECT_TRUE(r.naturalLines.isEmpty());
    }
}

TEST(NotationPrepare, FrontAndBackNotesOnOneLine)
{
    // Guitar: F#3 (string 1 fret 9) and F3 (string 0 fret 13) are both written on line 7.
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6").at(0).beats("4@1:9,0:13 4@1:9,0:9");
    Prepared p(builder);
    p.prepare();
    const NotationBeatLayout& both = p.at(0, 0);
    EXPECT_EQ(both.lines, (std::set<int>{7}));
    EXPECT_EQ(both.backLines, (std::set<int>{7}));
    ASSERT_TRUE(both.frontNotes.contains(7) && both.backNotes.contains(7));
    EXPECT_EQ(both.frontNotes[7]->string(), 1);
    EXPECT_EQ(both.notes.size(), 2u) << "a stringed chord keeps both notes";
    EXPECT_EQ(both.sharpLines, QVector<int>{7});
    EXPECT_EQ(both.naturalLines, QVector<int>{7});
    EXPECT_TRUE(both.has(DisplacedHeadsFlag));

    // A pitched chord keeps the later note in front and marks the line as doubled.
    ScoreBuilder piano;
    piano.bars(1).track("piano").at(0).beats("4@60,61");
    Prepared q(piano);
    q.prepare();
    const NotationBeatLayout& unison = q.at(0, 0);
    EXPECT_EQ(unison.frontNotes.value(10)->pitch(), 61);
    EXPECT_EQ(unison.backLines, (std::set<int>{10}));
    EXPECT_TRUE(unison.backNotes.isEmpty());
}

TEST(NotationPrepare, HarmonicsSoundWhereTheirDiamondsStand)
{
    // String 0 (E2): a natural harmonic over fret 7 sounds B3 (written B4, line 4); an
    // artificial one on fret 2 touched 12 frets higher sounds F#3 (written F#4, line 7) above
    // the fretted F#2 (written on line 14).
    struct Case
    {
        const char* beats;
        int type;
        float fret;
        bool concert;
        std::set<int> lines;
        int diamondLine;
        int diamond;
    } cases[] = {
        {"4@0:7", 0, 7.0f, false, {4}, 4, Glyph::harmonic},
        {"2@0:7", 0, 7.0f, false, {4}, 4, Glyph::emptyHarmonic},
        {"4@0:2", 1, 12.0f, false, {7, 14}, 7, Glyph::harmonic},
        // Sounding a whole tone higher in notation: written C#5 (line 3) unless concert tone.
        {"4@0:7", 0, 7.0f, true, {4}, 4, Glyph::harmonic},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        builder.bars(1).track("e-gtr6").at(0).beats(c.beats);
        Prepared p(builder);
        kv::Note* note = p.beat(0, 0)->note(0);
        ASSERT_TRUE(note->setHarmonic({c.type, c.fret}));
        if (c.concert) {
            ASSERT_TRUE(p.score->track(0)->setStandardNotationSounding({"D", 2}));
            p.prepare();
            EXPECT_EQ(p.at(0, 0).lines, (std::set<int>{3}));
            p.score->modelPrivate()->setConcertTone(true);
        }
        p.prepare();
        const NotationBeatLayout& r = p.at(0, 0);
        EXPECT_EQ(r.lines, c.lines) << c.beats << " type " << c.type;
        EXPECT_EQ(r.frontGlyphs.value(c.diamondLine, -1), c.diamond) << c.beats;
    }
}

TEST(NotationPrepare, HarmonicAccidentalIsThatOfTheSoundingNote)
{
    // Fret 2 of string 0 is F#2 (written F#3, line 14); touched 7 frets higher it sounds the
    // fifth above the octave, C#4 (written C#5, line 3), with its own sharp.
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6").at(0).beats("4@0:2");
    Prepared p(builder);
    ASSERT_TRUE(p.beat(0, 0)->note(0)->setHarmonic({1, 7.0f}));
    p.prepare();
    const NotationBeatLayout& r = p.at(0, 0);
    EXPECT_EQ(r.lines, (std::set<int>{3, 14}));
    EXPECT_EQ(r.sharpLines, (QVector<int>{14, 3}));
}

// A head written black or hollow is drawn so whatever its note value, grace heads in their
// small size; a plain head filled by its value keeps the default head (no glyph of its own).
TEST(NotationPrepare, WrittenHeadFills)
{
    using N = kv::Note;
    const struct
    {
        const char* beat; // one B4 on the middle line
        int shape, fill;
        int head; // -1: no glyph of its own
    } cases[] = {
        {"4@71", N::NormalHead, N::HollowHead, Glyph::half},
        {"8@71", N::NormalHead, N::HollowHead, Glyph::half},
        {"2@71", N::NormalHead, N::FilledHead, Glyph::quarter},
        {"1@71", N::NormalHead, N::FilledHead, Glyph::quarter},
        {"1@71", N::NormalHead, N::HollowHead, Glyph::whole},
        {"4@71", N::NormalHead, N::FillByValue, -1},
        {"4@71", N::CrossHead, N::HollowHead, Glyph::halfCross},
        {"2@71", N::CrossHead, N::FilledHead, Glyph::cross},
        {"4@71", N::DiamondHead, N::HollowHead, Glyph::whiteDiamond},
        {"2@71", N::DiamondHead, N::FilledHead, Glyph::harmonic},
        {"8@71", N::TriangleHead, N::HollowHead, Glyph::whiteTriangle},
        {"2@71", N::TriangleHead, N::FilledHead, Glyph::blackTriangle},
        {"4@71", N::SquareHead, N::HollowHead, Glyph::whiteSquare},
        {"2@71", N::SquareHead, N::FilledHead, Glyph::blackSquare},
        {"2@71", N::SquareHead, N::FillByValue, Glyph::whiteSquare},
        {"g8@71", N::NormalHead, N::HollowHead, Glyph::halfGrace},
        {"g8@71", N::TriangleHead, N::HollowHead, Glyph::whiteTriangleGrace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.beat) + " shape " + std::to_string(c.shape) + " fill " +
                     std::to_string(c.fill));
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats(c.beat);
        kv::Beat* beat = builder.lastBeat();
        ASSERT_TRUE(beat->note(0)->setHeadShape(c.shape));
        ASSERT_TRUE(beat->note(0)->setHeadFill(c.fill));
        Prepared p(builder);
        p.prepare();
        const NotationBeatLayout& r = p.notation->layoutOfBeat(p.beat(0, 0));
        EXPECT_EQ(r.frontGlyphs.value(4, -1), c.head);
    }
}

TEST(NotationPrepare, DrumHeadsAndGraceHeads)
{
    // 38 snare and 37 side stick share line 3; a grace snare gets the small quarter head; the
    // kit's cymbals bring their own heads.
    ScoreBuilder builder;
    builder.bars(1).track("drums").at(0).beats("g8@38 2@38,37 4@38 4@66 8@42 2@42 8@46 8@52");
    Prepared p(builder);
    p.prepare();
    const std::vector<kv::Beat*> beats = p.bar()->voice(0)->beats();
    const NotationBeatLayout& grace = p.notation->layoutOfBeat(beats[0]);
    EXPECT_EQ(grace.frontGlyphs.value(3), int(Glyph::quarterGrace));
    const NotationBeatLayout& chord = p.notation->layoutOfBeat(beats[1]);
    EXPECT_EQ(chord.frontGlyphs.value(3), int(Glyph::half));
    EXPECT_EQ(chord.backGlyphs.value(3), int(Glyph::halfCross));
    EXPECT_EQ(chord.frontNotes.value(3)->pitch(), 37);
    const struct
    {
        int beat;
        int line;
        Glyph::Id head;
    } cymbals[] = {{4, -1, Glyph::cross},
                   {5, -1, Glyph::halfCross},
                   {6, -2, Glyph::circleCross},
                   {7, -4, Glyph::chinaCross}};
    for (const auto& c : cymbals)
        EXPECT_EQ(p.notation->layoutOfBeat(beats[c.beat]).frontGlyphs.value(c.line), int(c.head))
            << "beat " << c.beat;
    // No accidentals on drums, whatever the pitch.
    const NotationBeatLayout& plain = p.notation->layoutOfBeat(beats[3]);
    EXPECT_TRUE(plain.sharpLines.isEmpty() && plain.flatLines.isEmpty());
    EXPECT_EQ(plain.accidentalsWidth, 0);
}

// Heads of two voices at one offset: a second apart, or in unison with different heads or
// dots, they stand side by side with the stem-up voice on the right; like heads in unison are
// drawn as one; a chord with a second keeps the room its displaced column takes. The beat's
// extents hold every head, so the next beat keeps clear of them.
TEST(NotationPrepare, HeadsOfVoicesAtOneOffset)
{
    // Treble clef: D5 74 line 2, C5 72 line 3, B4 71 line 4, E5 76 line 1.
    enum Expect
    {
        Alone,
        Beside,
        Shared,
        Apart
    };
    const struct
    {
        const char* upper; // voice 0, stems up
        const char* lower; // voice 1, stems down; "" for a voice alone
        Expect expect;
    } cases[] = {
        {"4@72", "4@71", Beside},    // a second
        {"4@71", "4@72", Beside},    // a second with the voices crossed
        {"2@71", "4@71", Beside},    // unison of a half and a quarter
        {"4.@71", "4@71", Beside},   // unison, one of them dotted
        {"4@71", "4@71", Shared},    // unison of quarters
        {"8@71", "4@71", Shared},    // unison of black heads
        {"4@74", "4@71", Apart},     // a third: each on its own line, no shift
        {"4@76", "4@72,71", Apart},  // a third above a chord with a second
        {"4@74", "4@72,71", Beside}, // a second above a chord with a second
        {"4@72,71", "", Alone},      // a chord with a second, stem up
        {"4@67,69", "", Alone},      // stem down: G4 and A4 on lines 6 and 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.upper) + " | " + c.lower);
        ScoreBuilder builder;
        builder.bars(1).track("piano").at(0).beats(c.upper);
        if (*c.lower)
            builder.at(0, 1).beats(c.lower);
        Prepared p(builder);
        p.prepare();
        constexpr int X = 100;
        p.notation->placeBeat(p.bar(), 0, X, 50);
        const int voices = *c.lower ? 2 : 1;
        double lefts[2] = {1e9, 1e9};
        double rights[2] = {-1e9, -1e9};
        for (int v = 0; v < voices; ++v) {
            const NotationBeatLayout& r = p.at(v, 0);
            for (const QRectF& rect : r.frontHeadRects) {
                lefts[v] = std::min(lefts[v], rect.left());
                rights[v] = std::max(rights[v], rect.right());
            }
            for (const QRectF& rect : r.backHeadRects) {
                lefts[v] = std::min(lefts[v], rect.left());
                rights[v] = std::max(rights[v], rect.right());
            }
            int left = 0, right = 0, lead = 0;
            rational length;
            p.notation->beatHorizontalExtent(0, p.bar(), v, &left, &right, &lead, &length);
            // Within the two pixels that heads meeting at a stem share.
            EXPECT_LE(X + left, lefts[v] + 2.0) << "voice " << v;
            EXPECT_GE(X + right, rights[v] - 2.0) << "voice " << v;
        }
        if (c.expect == Alone)
            continue;
        const NotationBeatLayout& up = p.at(0, 0);
        const NotationBeatLayout& down = p.at(1, 0);
        ASSERT_FALSE(up.has(StemDownFlag));
        ASSERT_TRUE(down.has(StemDownFlag));
        switch (c.expect) {
        case Beside:
            EXPECT_GE(lefts[0], rights[1] - 0.5);
            EXPECT_LE(lefts[0], rights[1] + 1.0) << "the heads touch";
            EXPECT_GT(up.stemX, down.stemX);
            break;
        case Shared: {
            const int line = *up.lines.begin();
            // The stem-up head is drawn half a pixel left of its rectangle.
            EXPECT_NEAR(up.frontHeadRects.value(line).left() - 0.5,
                        down.frontHeadRects.value(line).left(), 0.01);
            break;
        }
        default:
            EXPECT_EQ(up.voiceShift, 0.0f);
            EXPECT_LT(lefts[0], rights[1]) << "the heads share the column";
            break;
        }
    }
}

TEST(NotationPrepare, AccidentalColumnsForSecondsAndFarLines)
{
    // G#4 and F#4 a second apart need two columns; C#4 and C#6 share one.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@66,68 4@61,85 4@60 4@72");
    Prepared p(builder);
    p.prepare();
    const NotationBeatLayout& second = p.at(0, 0);
    ASSERT_EQ(second.sharpPositions.size(), 2);
    EXPECT_EQ(second.sharpLines, (QVector<int>{6, 7}));
    EXPECT_LT(second.sharpPositions[1].x(), second.sharpPositions[0].x());
    EXPECT_EQ(second.accidentalsWidth, -int(second.sharpPositions[1].x()));

    const NotationBeatLayout& apart = p.at(0, 1);
    ASSERT_EQ(apart.sharpPositions.size(), 2);
    EXPECT_EQ(apart.sharpPositions[0].x(), apart.sharpPositions[1].x());
    EXPECT_EQ(apart.sharpPositions[0].x(), second.sharpPositions[0].x());
    EXPECT_LT(apart.accidentalsWidth, second.accidentalsWidth);
    EXPECT_GT(apart.accidentalsWidth, 0);

    EXPECT_EQ(p.at(0, 3).accidentalsWidth, 0) << "no accidental, no width";
}

// A triple sharp is a sharp left of a double sharp on its written step, a triple flat a flat
// left of a double flat; the bar then remembers the triple.
TEST(NotationPrepare, TripleSharpsAndFlatsStackTwoSigns)
{
    // G###4 (sounds A#4), A###4 again, Abbb4 (sounds F#4) and G x4 (sounds A4), a quarter each.
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("4@70 4@70 4@66 4@69");
    Prepared p(builder);
    ASSERT_TRUE(p.beat(0, 0)->note(0)->setSpelling({4, kv::DoubleSharp, false, 1}));
    ASSERT_TRUE(p.beat(0, 1)->note(0)->setSpelling({4, kv::DoubleSharp, false, 1}));
    ASSERT_TRUE(p.beat(0, 2)->note(0)->setSpelling({5, kv::DoubleFlat, false, -1}));
    ASSERT_TRUE(p.beat(0, 3)->note(0)->setSpelling({4, kv::DoubleSharp}));
    EXPECT_EQ(p.beat(0, 0)->note(0)->displayedAlteration(), 3);
    EXPECT_EQ(p.beat(0, 2)->note(0)->displayedAlteration(), -3);
    p.prepare();
    const int gLine = p.beat(0, 0)->note(0)->displayedStaffLine();
    const int aLine = p.beat(0, 2)->note(0)->displayedStaffLine();
    EXPECT_EQ(gLine, aLine + 1);

    const NotationBeatLayout& sharp = p.at(0, 0);
    EXPECT_EQ(sharp.sharpLines, QVector<int>{gLine});
    EXPECT_EQ(sharp.doubleSharpLines, QVector<int>{gLine});
    ASSERT_EQ(sharp.sharpPositions.size(), 1);
    ASSERT_EQ(sharp.doubleSharpPositions.size(), 1);
    EXPECT_LT(sharp.sharpPositions[0].x(), sharp.doubleSharpPositions[0].x()) << "sharp first";
    EXPECT_EQ(sharp.accidentalsWidth, -int(sharp.sharpPositions[0].x()));

    const NotationBeatLayout& again = p.at(0, 1);
    EXPECT_TRUE(again.sharpLines.isEmpty() && again.doubleSharpLines.isEmpty())
        << "the bar's triple sharp holds";

    const NotationBeatLayout& flat = p.at(0, 2);
    EXPECT_EQ(flat.flatLines, QVector<int>{aLine});
    EXPECT_EQ(flat.doubleFlatLines, QVector<int>{aLine});
    ASSERT_EQ(flat.flatPositions.size(), 1);
    ASSERT_EQ(flat.doubleFlatPositions.size(), 1);
    EXPECT_LT(flat.flatPositions[0].x(), flat.doubleFlatPositions[0].x()) << "flat first";

    const NotationBeatLayout& doubleSharp = p.at(0, 3);
    EXPECT_TRUE(doubleSharp.sharpLines.isEmpty());
    EXPECT_EQ(doubleSharp.doubleSharpLines, QVector<int>{gLine}) << "after the triple sharp";
}

TEST(NotationPrepare, FingeringsBesideTheHeadsWidenTheColumns)
{
    const auto build = [](ScoreBuilder& builder) {
        builder.bars(1).track("e-gtr6").at(0).beats("4@1:9 4@1:10");
    };
    ScoreBuilder off;
    build(off);
    Prepared plain(off, [](KVRendererStylesheet& s) {
        s.setIntValue("StandardNotation/leftFingeringPositionSN", 0);
        s.setIntValue("StandardNotation/rightFingeringPositionSN", 0);
    });
    ScoreBuilder on;
    build(on);
    Prepared beside(on, [](KVRendererStylesheet& s) {
        s.setIntValue("StandardNotation/leftFingeringPositionSN", 1);
        s.setIntValue("StandardNotation/rightFingeringPositionSN", 0);
    });
    for (Prepared* p : {&plain, &beside}) {
        ASSERT_TRUE(p->beat(0, 0)->note(0)->setLeftHandFingering(2));
        ASSERT_TRUE(p->beat(0, 1)->note(0)->setLeftHandFingering(3));
        p->prepare();
    }
    // F#4 (sharp) then G4 (no accidental).
    const NotationBeatLayout& a = plain.at(0, 0);
    const NotationBeatLayout& b = beside.at(0, 0);
    EXPECT_EQ(a.leftFingerings.value(7), 2);
    EXPECT_TRUE(a.leftFingeringPositions.isEmpty());
    EXPECT_EQ(a.accidentalsWidth, -int(a.sharpPositions[0].x()));
    ASSERT_TRUE(b.leftFingeringPositions.contains(7));
    EXPECT_LT(b.leftFingeringPositions.value(7).x(), b.sharpPositions[0].x());
    EXPECT_EQ(b.leftFingeringPositions.value(7).y(), Space + 7 * Space / 2);
    EXPECT_GT(b.accidentalsWidth, a.accidentalsWidth);
    EXPECT_EQ(plain.at(0, 1).accidentalsWidth, 0);
    EXPECT_GT(beside.at(0, 1).accidentalsWidth, 0);
}

TEST(NotationPrepare, TuningOffsetFollowsTheStyleAndIsWrittenOnlyOnChange)
{
    for (bool impact : {false, true}) {
        ScoreBuilder builder;
        builder.bars(1).track("e-gtr6").at(0).beats("4@0:0");
        Prepared p(builder, [impact](KVRendererStylesheet& s) {
            s.setBoolValue("StandardNotation/translatedTuningImpactNotation", impact);
        });
        kv::ScoreModel* model = p.score->modelPrivate();
        EXPECT_TRUE(model->setUseTuningOffset(impact));
        p.prepare();
        EXPECT_EQ(model->useTuningOffset(), !impact);
        // Preparing again finds the value in place and writes nothing.
        EXPECT_FALSE(model->setUseTuningOffset(!impact));
    }
}

TEST(NotationPrepare, ArticulationsTremoloAndRhythmFlags)
{
    ScoreBuilder builder;
    builder.bars(1).track("piano").at(0).beats("8t3@60 8t3@62 8t3@64 4@65,67 2");
    Prepared p(builder);
    kv::Beat* chord = p.beat(0, 3);
    ASSERT_TRUE(chord->note(0)->setAccentFlags(kv::Note::Accent | kv::Note::Staccato));
    ASSERT_TRUE(chord->note(1)->setAccentFlags(kv::Note::StrongAccent));
    ASSERT_TRUE(chord->note(1)->setAntiAccent(kv::Note::GhostNote));
    ASSERT_TRUE(chord->setTremolo(rational(1, 4)));
    ASSERT_TRUE(chord->setArpeggio(kv::Beat::Up));
    p.prepare();
    const NotationBeatLayout& r = p.notation->layoutOfBeat(chord);
    EXPECT_TRUE(r.has(StaccatoFlag) && r.has(StrongAccentFlag) && r.has(GhostFlag));
    EXPECT_FALSE(r.has(AccentFlag)) << "a strong accent replaces the accent";
    EXPECT_TRUE(r.has(TremoloQuarterFlag) && !r.has(TremoloHalfFlag));
    EXPECT_TRUE(r.has(ArpeggioFlag) && r.has(ArpeggioDownFlag));
    const NotationBeatLayout& first = p.notation->layoutOfBeat(p.beat(0, 0));
    const NotationBeatLayout& last = p.notation->layoutOfBeat(p.beat(0, 2));
    EXPECT_TRUE(first.has(TupletFlag) && first.has(TupletStartFlag) && first.has(BeamStartFlag));
    EXPECT_TRUE(last.has(TupletEndFlag) && last.has(BeamEndFlag));
    EXPECT_EQ(first.tuplet, (std::pair<int, int>{3, 2}));
    EXPECT_EQ(first.length, rational(1, 3));
    EXPECT_EQ(r.clef, kv::Bar::Treble);
}
