// Marks drawn from MusicXML as an engraving draws them: rhythm slashes instead of rests, the
// notehead each drum note is written with, chord names that stand clear of each other, and the
// rests of a second voice beside the notes of the first.
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/drawnsystem.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/staves/kvstandardnotationrenderer.h"
#include "support/musicxmlfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::onePartMusicXml;

std::string pitched(const char* step, int octave, int duration, const std::string& extra = {})
{
    static const char* types[] = {"", "eighth", "quarter", "", "half", "", "", "", "whole"};
    return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + extra +
           "<type>" + types[duration] + "</type></note>";
}

// The pitched staff renderer (kind 2) of a system.
KVStandardNotationRenderer* notationOf(const KVScoreSystem& system)
{
    for (KVStaffRenderer* r : system.staffRenderers()) {
        if (auto* n = dynamic_cast<KVStandardNotationRenderer*>(r); n && n->staffKind() == 2)
            return n;
    }
    return nullptr;
}

// Vertical lines longer than two spaces inside a bar, its bar lines left out: the stems.
int stemsInBar(const DrawnSystem& drawn, int bar)
{
    int count = 0;
    for (const RecordedCall& call : drawn.calls(RecordedCall::Lines)) {
        const QPointF a = call.points.value(0);
        const QPointF b = call.points.value(1);
        if (qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) > 2 * drawn.space() &&
            a.x() > drawn.barLeft(bar) + 2 && a.x() < drawn.barRight(bar) - 2)
            ++count;
    }
    return count;
}

TEST(EngravedMarks, SlashBarsDrawSlashesNotRests)
{
    const std::string wholeRest = "<note><rest/><duration>8</duration><type>whole</type></note>";
    const auto style = [](const char* stems) {
        return std::string("<attributes><measure-style><slash type=\"start\" use-stems=\"") +
               stems + "\"/></measure-style></attributes>";
    };
    DrawnSystem drawn(onePartMusicXml({style("no") + wholeRest,
                                       style("yes") + pitched("C", 5, 4) + pitched("D", 5, 2) +
                                           pitched("E", 5, 1) + pitched("F", 5, 1)}),
                      {1});
    drawn.draw();
    const struct
    {
        const char* name;
        int bar;
        int slashes;
        bool stems;
    } cases[] = {{"one slash a beat, no stems", 0, 4, false},
                 {"the written rhythm, with stems", 1, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t slashes = drawn.glyphsInBar(Glyph::slashHead, c.bar).size() +
                               drawn.glyphsInBar(Glyph::slashWholeHead, c.bar).size();
        EXPECT_EQ(slashes, size_t(c.slashes));
        for (const int rest :
             {Glyph::wholeRest, Glyph::halfRest, Glyph::quarterRest, Glyph::eighthRest})
            EXPECT_TRUE(drawn.glyphsInBar(rest, c.bar).empty()) << "rest glyph " << rest;
        EXPECT_EQ(stemsInBar(drawn, c.bar) > 0, c.stems);
    }
    // The half slash is hollow, the others filled.
    EXPECT_EQ(drawn.glyphsInBar(Glyph::slashWholeHead, 1).size(), 1u);
}

TEST(EngravedMarks, DrumNotesDrawTheHeadTheyAreWrittenWith)
{
    const struct
    {
        const char* head;
        int glyph;
    } heads[] = {{"x", Glyph::cross},          {"circle-x", Glyph::circleCross},
                 {"diamond", Glyph::harmonic}, {"triangle", Glyph::blackTriangle},
                 {"slash", Glyph::slashHead},  {"normal", Glyph::quarter}};
    std::string first;
    std::string second;
    for (size_t i = 0; i < std::size(heads); ++i) {
        const std::string hit = "<note><unpitched><display-step>C</display-step><display-octave>"
                                "5</display-octave></unpitched><duration>2</duration><type>"
                                "quarter</type><notehead>" +
                                std::string(heads[i].head) + "</notehead></note>";
        (i < 4 ? first : second) += hit;
    }
    second += "<note><rest/><duration>4</duration><type>half</type></note>";
    DrawnSystem drawn(onePartMusicXml({first, second}, "<clef><sign>percussion</sign></clef>"),
                      {1});
    drawn.draw();
    for (size_t i = 0; i < std::size(heads); ++i) {
        SCOPED_TRACE(heads[i].head);
        EXPECT_EQ(drawn.glyphsInBar(heads[i].glyph, i < 4 ? 0 : 1).size(), 1u);
    }
}

// A pitched note keeps the head shape it is written with, filled or hollow by its value.
TEST(EngravedMarks, PitchedNotesDrawTheHeadTheyAreWrittenWith)
{
    const struct
    {
        const char* head;
        int duration; // 2 a quarter, 4 a half
        int glyph;
    } heads[] = {
        {"x", 2, Glyph::cross},
        {"circle-x", 2, Glyph::circleCross},
        {"diamond", 2, Glyph::harmonic},
        {"triangle", 2, Glyph::blackTriangle},
        {"x", 4, Glyph::halfCross},
        {"diamond", 4, Glyph::whiteDiamond},
        {"triangle", 4, Glyph::whiteTriangle},
        {"circle-x", 4, Glyph::circleCross},
        {"square", 4, Glyph::whiteSquare},
        {"square", 2, Glyph::blackSquare},
        {"x", 2, Glyph::cross},
    };
    const auto barOf = [](size_t i) { return i < 4 ? 0 : i < 6 ? 1 : i < 8 ? 2 : 3; };
    std::string bars[4];
    for (size_t i = 0; i < std::size(heads); ++i)
        bars[barOf(i)] += pitched("B", 4, heads[i].duration,
                                  std::string("<notehead>") + heads[i].head + "</notehead>");
    DrawnSystem drawn(onePartMusicXml({bars[0], bars[1], bars[2], bars[3]}), {1});
    drawn.draw();
    for (size_t i = 0; i < std::size(heads); ++i) {
        SCOPED_TRACE(std::string(heads[i].head) + (heads[i].duration == 2 ? " quarter" : " half"));
        EXPECT_EQ(drawn.glyphsInBar(heads[i].glyph, barOf(i)).size(), 1u);
    }
    for (int bar = 0; bar < 4; ++bar) {
        EXPECT_TRUE(drawn.glyphsInBar(Glyph::quarter, bar).empty()) << bar;
        EXPECT_TRUE(drawn.glyphsInBar(Glyph::half, bar).empty()) << bar;
    }
}

// What a pitched part writes on its notes for the player's hands: the plucking finger as its
// letter, a finger as its digit, the string to play on in a circle, and the touched note of a
// harmonic as a hollow diamond.
TEST(EngravedMarks, PluckLettersStringNumbersAndTouchedHarmonics)
{
    const auto technical = [](const std::string& marks) {
        return "<notations><technical>" + marks + "</technical></notations>";
    };
    const std::string measure =
        pitched("C", 5, 2, technical("<pluck>a</pluck>")) +
        pitched("C", 5, 2, technical("<fingering>3</fingering>")) +
        pitched("C", 5, 2, technical("<string>5</string>")) + pitched("G", 4, 2) +
        pitched("C", 5, 2,
                "<chord/>" + technical("<harmonic><natural/><touching-pitch/></harmonic>"));
    DrawnSystem drawn(onePartMusicXml({measure}), {1});
    drawn.draw();
    EXPECT_EQ(drawn.glyphsInBar(Glyph::Fingering_a, 0).size(), 1u);
    EXPECT_EQ(drawn.glyphsInBar(Glyph::Fingering_4, 0).size(), 0u);
    EXPECT_EQ(drawn.glyphsInBar(Glyph::Fingering_3, 0).size(), 1u);
    EXPECT_EQ(drawn.texts("5").size(), 1u);
    EXPECT_EQ(drawn.calls(RecordedCall::Ellipse).size(), 1u);
    EXPECT_EQ(drawn.glyphsInBar(Glyph::emptyHarmonic, 0).size(), 1u);
    EXPECT_EQ(drawn.glyphsInBar(Glyph::harmonic, 0).size(), 0u);
}

// Several fingers written on one note are all drawn: a stack on each side it is placed on,
// reading from the note outwards in the order written, a substitution as two digits joined by
// a dash and an alternative in parentheses after the first.
TEST(EngravedMarks, EveryFingerWrittenOnANoteIsDrawn)
{
    const auto placed = [](const char* element, const char* side, const char* text) {
        return std::string("<") + element + " placement=\"" + side + "\">" + text + "</" + element +
               ">";
    };
    const struct
    {
        std::string marks;
        std::vector<int> above; // from the staff up
        std::vector<int> below; // from the staff down
    } cases[] = {
        {placed("fingering", "above", "0") + placed("fingering", "above", "1") +
             placed("fingering", "above", "2") + placed("fingering", "below", "3") +
             placed("fingering", "below", "4") + placed("fingering", "below", "5"),
         {Glyph::Fingering_0, Glyph::Fingering_1, Glyph::Fingering_2},
         {Glyph::Fingering_3, Glyph::Fingering_4, Glyph::Fingering_5}},
        {placed("pluck", "below", "a") + placed("pluck", "below", "m") +
             placed("pluck", "below", "i"),
         {},
         {Glyph::Fingering_a, Glyph::Fingering_m, Glyph::Fingering_i}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        DrawnSystem drawn(
            onePartMusicXml({pitched(
                "C", 5, 8, "<notations><technical>" + c.marks + "</technical></notations>")}),
            {1});
        drawn.draw();
        const double staffTop = drawn.lineTop(0);
        const double staffBottom = staffTop + 4 * drawn.space();
        std::vector<double> above;
        std::vector<double> below;
        for (const int glyph : c.above) {
            const auto at = drawn.glyphsInBar(glyph, 0);
            ASSERT_EQ(at.size(), 1u) << glyph;
            above.push_back(at[0].y());
        }
        for (const int glyph : c.below) {
            const auto at = drawn.glyphsInBar(glyph, 0);
            ASSERT_EQ(at.size(), 1u) << glyph;
            below.push_back(at[0].y());
        }
        // Each one a row of its own, clear of the staff and of the one before.
        for (size_t i = 0; i < above.size(); ++i) {
            EXPECT_LT(above[i], staffTop);
            if (i > 0) {
                EXPECT_LE(above[i], above[i - 1] - drawn.space());
            }
        }
        for (size_t i = 0; i < below.size(); ++i) {
            EXPECT_GT(below[i], staffBottom);
            if (i > 0) {
                EXPECT_GE(below[i], below[i - 1] + drawn.space());
            }
        }
    }

    // Two fingers joined on one row: the second right of the first, a dash between them for a
    // substitution, parentheses around the second for an alternative.
    for (const bool substitution : {true, false}) {
        SCOPED_TRACE(substitution ? "substitution" : "alternate");
        const std::string joint = substitution ? "substitution" : "alternate";
        DrawnSystem drawn(onePartMusicXml({pitched(
                              "C", 5, 8,
                              "<notations><technical><fingering>2</fingering>"
                              "<fingering " +
                                  joint + "=\"yes\">3</fingering></technical></notations>")}),
                          {1});
        drawn.draw();
        const auto two = drawn.glyphsInBar(Glyph::Fingering_2, 0);
        const auto three = drawn.glyphsInBar(Glyph::Fingering_3, 0);
        ASSERT_EQ(two.size(), 1u);
        ASSERT_EQ(three.size(), 1u);
        EXPECT_NEAR(two[0].y(), three[0].y(), 1.0);
        EXPECT_GT(three[0].x(), two[0].x() + drawn.space() / 2.0);
        int dashes = 0;
        for (const RecordedCall& call : drawn.calls(RecordedCall::Lines)) {
            const QPointF a = call.points.value(0);
            const QPointF b = call.points.value(1);
            if (qAbs(a.y() - b.y()) < 0.01 && std::min(a.x(), b.x()) > two[0].x() &&
                std::max(a.x(), b.x()) < three[0].x())
                ++dashes;
        }
        // The parentheses, drawn to the digits' size: glyphs on the row left and right of "3".
        int before = 0;
        int after = 0;
        for (const RecordedCall& call : drawn.calls(RecordedCall::Pixmap)) {
            const QRectF ink = call.rect;
            if (call.glyph == Glyph::Fingering_2 || call.glyph == Glyph::Fingering_3 ||
                qAbs(ink.center().y() - (three[0].y() + drawn.space() / 2.0)) > drawn.space())
                continue;
            if (ink.left() > two[0].x() && ink.right() <= three[0].x() + 1)
                ++before;
            else if (ink.left() > three[0].x() && ink.left() < three[0].x() + 2 * drawn.space())
                ++after;
        }
        EXPECT_EQ(dashes, substitution ? 1 : 0);
        EXPECT_EQ(before, substitution ? 0 : 1);
        EXPECT_EQ(after, substitution ? 0 : 1);
    }
}

// A note's fingers stand against the note, whatever the other notes of the system carry: a
// finger nearest the staff on one note stands level with the finger nearest the staff on a
// note with a stack of them, on either side and in either order of the bars.
TEST(EngravedMarks, FingersStandAgainstTheirNoteWhateverOtherNotesCarry)
{
    const auto fingering = [](const char* side, const char* finger, const char* joint = nullptr) {
        std::string attributes;
        if (side)
            attributes += std::string(" placement=\"") + side + "\"";
        if (joint)
            attributes += std::string(" ") + joint + "=\"yes\"";
        return "<fingering" + attributes + ">" + finger + "</fingering>";
    };
    const auto note = [](const std::string& marks) {
        return pitched("C", 5, 2, "<notations><technical>" + marks + "</technical></notations>");
    };
    const std::string plain = pitched("C", 5, 2);
    const std::string stack =
        note(fingering("above", "0") + fingering("above", "1") + fingering("above", "2") +
             fingering("below", "3") + fingering("below", "4") + fingering("below", "5"));
    const auto joined = [&](const char* side) {
        return note(fingering(side, "2") + fingering(side, "3", "substitution")) +
               note(fingering(side, "2") + fingering(side, "3", "alternate"));
    };
    const std::string plucked =
        note("<pluck placement=\"below\">a</pluck><pluck placement=\"below\">m</pluck>"
             "<pluck placement=\"below\">i</pluck>");
    // The stack and the joined fingers on neighbouring beats across the bar line.
    const struct
    {
        const char* name;
        std::vector<std::string> measures;
        int bar;   // the bar whose fingers are joined
        int glyph; // the stack's finger nearest the staff on their side
    } cases[] = {
        {"stack, then joined fingers under the staff",
         {plain + plain + plain + stack, joined(nullptr) + plain + plain},
         1,
         Glyph::Fingering_3},
        {"stack, then joined and plucking fingers under the staff",
         {plain + plain + plain + stack, joined(nullptr) + plain + plucked},
         1,
         Glyph::Fingering_3},
        {"joined fingers under the staff, then a stack",
         {plain + plain + joined(nullptr), stack + plain + plain + plain},
         0,
         Glyph::Fingering_3},
        {"stack, then joined fingers over the staff",
         {plain + plain + plain + stack, joined("above") + plain + plain},
         1,
         Glyph::Fingering_0},
        {"joined fingers over the staff, then a stack",
         {plain + plain + joined("above"), stack + plain + plain + plain},
         0,
         Glyph::Fingering_0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnSystem drawn(onePartMusicXml(c.measures), {1});
        drawn.draw();
        const auto nearest = drawn.glyphsInBar(c.glyph, 1 - c.bar);
        const auto alone = drawn.glyphsInBar(Glyph::Fingering_2, c.bar);
        ASSERT_EQ(nearest.size(), 1u);
        ASSERT_EQ(alone.size(), 2u);
        for (const QPointF& at : alone)
            EXPECT_NEAR(at.y(), nearest[0].y(), 1.0);
    }
}

// A triplet whose later notes the file writes with a multiple of its ratio (9:6) is one
// triplet: one bracket and one number, no label over each of those notes.
TEST(EngravedMarks, ATupletWrittenWithAMultipleOfItsRatioIsLabelledOnce)
{
    const auto eighth = [](const char* step, int actual, int normal) {
        return std::string("<note><pitch><step>") + step +
               "</step><octave>5</octave></pitch><duration>2</duration><type>eighth</type>"
               "<time-modification><actual-notes>" +
               std::to_string(actual) + "</actual-notes><normal-notes>" + std::to_string(normal) +
               "</normal-notes></time-modification></note>";
    };
    const std::string rest = "<note><pitch><step>G</step><octave>4</octave></pitch><duration>18"
                             "</duration><type>half</type><dot/></note>";
    for (const std::string& measure :
         {eighth("E", 3, 2) + eighth("D", 9, 6) + eighth("C", 9, 6) + rest,
          eighth("E", 9, 6) + eighth("D", 9, 6) + eighth("C", 3, 2) + rest}) {
        DrawnSystem drawn(onePartMusicXml({measure}, {}, 6), {1});
        drawn.draw();
        EXPECT_EQ(drawn.texts("3").size(), 1u);
        EXPECT_TRUE(drawn.texts("9:6").empty());
        EXPECT_TRUE(drawn.texts("9").empty());
    }
}

// Chord names of a pitched track, as a lead sheet writes them over its notes.
TEST(EngravedMarks, ChordNamesOfNeighbouringBeatsStandClear)
{
    const char* names[][2] = {{"C", "major-seventh"},
                              {"B", "dominant"},
                              {"E", "minor-seventh"},
                              {"A", "suspended-fourth"}};
    std::string measure;
    for (const auto& [root, kind] : names) {
        measure += std::string("<harmony><root><root-step>") + root + "</root-step></root><kind>" +
                   kind +
                   "</kind><degree><degree-value>11"
                   "</degree-value><degree-alter>1</degree-alter><degree-type>add</degree-type>"
                   "</degree></harmony>" +
                   pitched("A", 4, 2);
    }
    DrawnSystem drawn(onePartMusicXml({measure}), {1});
    const kv::Bar* bar = drawn.score->track(0)->bar(0);
    std::vector<std::pair<double, double>> boxes; // left and right of each name
    for (const kv::Beat* beat : bar->voice(0)->beats()) {
        ASSERT_TRUE(beat->hasChord());
        const double width =
            drawn.impl->chordNameLayoutRect(QString::fromStdString(beat->chord())).width();
        const double x = drawn.system->offsetX(0, beat->drawingOffset());
        boxes.emplace_back(x - width / 2, x + width / 2);
    }
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 1; i < boxes.size(); ++i)
        EXPECT_LT(boxes[i - 1].second, boxes[i].first) << "names " << i << " and " << i + 1;
    // And they are drawn, each root over its own beat, above the staff; a name that would run
    // past the system's end moves left to end there.
    drawn.draw();
    const double end = drawn.barRight(0) - drawn.origin.x();
    EXPECT_LE(boxes.back().second, end) << "the bar holds the name of its last beat";
    for (size_t i = 0; i < boxes.size(); ++i) {
        const std::vector<RecordedCall> roots = drawn.texts(QString::fromLatin1(names[i][0]));
        const double shift = std::min(0.0, end - boxes[i].second);
        const bool over = std::any_of(roots.begin(), roots.end(), [&](const RecordedCall& root) {
            const QPointF at = root.points.value(0);
            const double x = at.x() - drawn.origin.x();
            return x >= boxes[i].first + shift - 1 && x <= boxes[i].second + shift &&
                   at.y() < drawn.lineTop(0);
        });
        EXPECT_TRUE(over) << "name " << i + 1 << " drawn over its beat";
    }
}

// Rests of five to eight hooks side by side, as fast as they come: each stands clear of the
// next. Each is drawn as one stem (a polygon) and its hooks (eighth-rest glyphs).
TEST(EngravedMarks, HookedRestsStandClearOfEachOther)
{
    // A 1/16 bar of each: 8 128ths, 16 256ths, 32 512ths, 64 1024ths; 256 divisions a quarter.
    const struct
    {
        const char* type;
        int count;
    } cases[] = {{"128th", 8}, {"256th", 16}, {"512th", 32}, {"1024th", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::string measure;
        for (int i = 0; i < c.count; ++i)
            measure += "<note><rest/><duration>" + std::to_string(64 / c.count) +
                       "</duration><type>" + c.type + "</type></note>";
        DrawnSystem drawn(onePartMusicXml({measure}, {}, 256, {1, 16}), {1});
        drawn.draw();
        const QPointF shift = drawn.glyphShift(Glyph::eighthRest, 1.0f);
        const QSizeF hook = drawn.impl->glyphInkRect(1.0f, Glyph::eighthRest).size();
        std::vector<QRectF> rests; // the ink of each rest
        for (const RecordedCall& call : drawn.device.calls()) {
            if (call.kind == RecordedCall::Polygon)
                rests.push_back(call.points.boundingRect());
            else if (call.kind == RecordedCall::Pixmap && call.glyph == Glyph::eighthRest &&
                     !rests.empty())
                rests.back() |= QRectF(call.rect.topLeft() - shift, hook);
        }
        ASSERT_EQ(rests.size(), size_t(c.count));
        std::sort(rests.begin(), rests.end(),
                  [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
        for (size_t i = 1; i < rests.size(); ++i)
            EXPECT_LE(rests[i - 1].right(), rests[i].left()) << "rests " << i << " and " << i + 1;
        EXPECT_GT(rests.front().left(), drawn.barLeft(0));
        EXPECT_LT(rests.back().right(), drawn.barRight(0));
    }
}

// Horizontal lines shorter than three spaces above or below the staff inside a bar: the ledger
// lines.
int ledgerLinesInBar(const DrawnSystem& drawn, int bar)
{
    const double top = drawn.lineTop(bar);
    const double bottom = top + 4 * drawn.space();
    int count = 0;
    for (const RecordedCall& call : drawn.calls(RecordedCall::Lines)) {
        const QPointF a = call.points.value(0);
        const QPointF b = call.points.value(1);
        if (qAbs(a.y() - b.y()) < 0.01 && qAbs(a.x() - b.x()) < 3 * drawn.space() &&
            (a.y() < top - 1 || a.y() > bottom + 1) && a.x() > drawn.barLeft(bar) &&
            a.x() < drawn.barRight(bar))
            ++count;
    }
    return count;
}

// The same note written hidden.
std::string hidden(std::string note)
{
    return note.replace(0, 5, "<note print-object=\"no\">");
}

// Time a voice leaves unwritten, rests written hidden and notes written hidden draw nothing of
// their own (no head, stem, flag, dot, accidental or ledger line); the notes after them keep
// their time, and a written rest is drawn.
TEST(EngravedMarks, HiddenRestsNotesAndForwardsDrawNothing)
{
    const std::string voice2 = "<voice>2</voice>";
    const std::string upper =
        pitched("C", 5, 8, "<voice>1</voice>") + "<backup><duration>8</duration></backup>";
    const std::string halfRest = "<rest/><duration>4</duration><voice>2</voice><type>half</type>";
    // High enough for two ledger lines, with a sharp and a dot; then an eighth with a flag.
    const std::string dottedSharp =
        "<note><pitch><step>C</step><alter>1</alter><octave>6</octave></pitch><duration>3"
        "</duration><voice>2</voice><type>quarter</type><dot/><accidental>sharp</accidental>"
        "</note>";
    const std::string flagged = pitched("A", 5, 1, voice2);
    const std::string chordSharp =
        "<note print-object=\"no\"><chord/><pitch><step>C</step><alter>1</alter><octave>6"
        "</octave></pitch><duration>2</duration><voice>2</voice><type>quarter</type>"
        "<accidental>sharp</accidental></note>";
    const struct
    {
        const char* name;
        std::string voice2;
        size_t rests;
        size_t heads; // quarter heads of the lower voice
        int stems;
    } cases[] = {
        {"forward",
         pitched("G", 4, 2, voice2) + "<forward><duration>4</duration></forward>" +
             pitched("F", 4, 2, voice2),
         0, 2, 2},
        {"voice starting late",
         "<forward><duration>6</duration></forward>" + pitched("F", 4, 2, voice2), 0, 1, 1},
        {"rest written hidden",
         pitched("G", 4, 2, voice2) + "<note print-object=\"no\">" + halfRest + "</note>" +
             pitched("F", 4, 2, voice2),
         0, 2, 2},
        {"rest written shown",
         pitched("G", 4, 2, voice2) + "<note>" + halfRest + "</note>" + pitched("F", 4, 2, voice2),
         1, 2, 2},
        {"notes written hidden, alone in their voice",
         hidden(dottedSharp) + hidden(flagged) + hidden(pitched("G", 4, 2, voice2)) +
             hidden(pitched("F", 4, 2, voice2)),
         0, 0, 0},
        {"notes written hidden between shown ones",
         pitched("G", 4, 2, voice2) + hidden(dottedSharp) + hidden(flagged) +
             pitched("F", 4, 2, voice2),
         0, 2, 2},
        {"a note written hidden in a chord",
         pitched("G", 4, 2, voice2) + chordSharp + pitched("A", 4, 4, voice2) +
             pitched("F", 4, 2, voice2),
         0, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A bar after it, so that the end bar line stands elsewhere.
        DrawnSystem drawn(onePartMusicXml({upper + c.voice2, pitched("C", 5, 8)}), {1});
        drawn.draw();
        size_t rests = 0;
        for (int glyph = Glyph::wholeRest; glyph <= Glyph::sixtyFourthRest; ++glyph)
            rests += drawn.glyphsInBar(glyph, 0).size();
        EXPECT_EQ(rests, c.rests);
        // The last note of the lower voice stands where the bar's last quarter starts.
        const kv::Bar* bar = drawn.score->track(0)->bar(0);
        const kv::Voice* lower = bar->voice(1);
        ASSERT_GT(lower->beatCount(), 0);
        EXPECT_EQ(lower->beat(lower->beatCount() - 1)->soundingOffset(), utils::rational(3));
        EXPECT_EQ(drawn.glyphsInBar(Glyph::quarter, 0).size(), c.heads);
        EXPECT_EQ(stemsInBar(drawn, 0), c.stems);
        for (const int glyph :
             {Glyph::sharp, Glyph::augmentationDot, Glyph::flag, Glyph::flagMirrored})
            EXPECT_TRUE(drawn.glyphsInBar(glyph, 0).empty()) << "glyph " << glyph;
        EXPECT_EQ(ledgerLinesInBar(drawn, 0), 0);
    }
}

// A timpani roll written as one shown whole note with a tremolo, played by hidden thirty-second
// triplets in another voice: one head, and no stem, beam or tuplet number of the hidden notes.
TEST(EngravedMarks, ARollWrittenAsHiddenNotesShowsOneHead)
{
    std::string measure = "<note><pitch><step>G</step><octave>4</octave></pitch><duration>96"
                          "</duration><voice>1</voice><type>whole</type><notations><ornaments>"
                          "<tremolo type=\"single\">3</tremolo></ornaments></notations></note>"
                          "<backup><duration>96</duration></backup>";
    for (int i = 0; i < 48; ++i)
        measure += "<note print-object=\"no\"><pitch><step>G</step><octave>4</octave></pitch>"
                   "<duration>2</duration><voice>2</voice><type>32nd</type><time-modification>"
                   "<actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                   "</time-modification></note>";
    DrawnSystem drawn(
        onePartMusicXml({measure, "<note><rest/><duration>96</duration></note>"}, {}, 24), {1});
    drawn.draw();
    int notes = 0;
    for (int v = 0; v < 4; ++v)
        for (const kv::Beat* beat : drawn.score->track(0)->bar(0)->voice(v)->beats())
            notes += beat->noteCount();
    EXPECT_EQ(notes, 49); // the hidden notes are kept for playback
    size_t heads = 0;
    for (int glyph = Glyph::whole; glyph <= Glyph::quarter; ++glyph)
        heads += drawn.glyphsInBar(glyph, 0).size();
    EXPECT_EQ(heads, 1u);
    EXPECT_EQ(drawn.glyphsInBar(Glyph::whole, 0).size(), 1u);
    EXPECT_EQ(stemsInBar(drawn, 0), 0);
    EXPECT_TRUE(drawn.texts("3").empty());
    EXPECT_TRUE(drawn.texts("6").empty());
}

// The ink of the glyphs of some ids drawn inside a bar, with their ids.
std::vector<std::pair<int, QRectF>> inksInBar(const DrawnSystem& drawn, const std::vector<int>& ids,
                                              int bar)
{
    std::vector<std::pair<int, QRectF>> inks;
    for (const RecordedCall& call : drawn.calls(RecordedCall::Pixmap)) {
        if (std::find(ids.begin(), ids.end(), call.glyph) == ids.end())
            continue;
        const QRectF ink = drawn.glyphInk(call);
        if (ink.center().x() > drawn.barLeft(bar) && ink.center().x() < drawn.barRight(bar))
            inks.emplace_back(call.glyph, ink);
    }
    return inks;
}

// A note of one voice, a whole note unless type says otherwise; alter -1, 0 or 1 writes its
// accidental.
std::string voiceNote(const char* step, int octave, int voice, int alter = 0, int duration = 8,
                      const char* type = "whole", bool dot = false)
{
    static const char* const accidentals[] = {"flat", "", "sharp"};
    return std::string("<note><pitch><step>") + step + "</step>" +
           (alter ? "<alter>" + std::to_string(alter) + "</alter>" : "") + "<octave>" +
           std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>" + std::to_string(voice) + "</voice><type>" + type + "</type>" +
           (dot ? "<dot/>" : "") +
           (alter ? std::string("<accidental>") + accidentals[alter + 1] + "</accidental>" : "") +
           "</note>";
}

// On one staff at one moment, two heads a step apart never stand at the same x, whatever the
// voices' numbers; the accidentals of the moment stand in columns, none over another or over a
// head; and where an unlike unison stands side by side, each dot follows its own head.
TEST(EngravedMarks, SecondsAccidentalsAndDotsAmongThreeVoices)
{
    const std::string back = "<backup><duration>8</duration></backup>";
    const auto three = [&](const std::string& v1, const std::string& v2, const std::string& v3) {
        return v1 + back + v2 + back + v3;
    };
    const struct
    {
        const char* name;
        std::string measure;
        size_t heads;
        size_t accidentals;
    } cases[] = {
        {"voice 1 a second over voice 3",
         three(voiceNote("A", 4, 1), voiceNote("E", 5, 2), voiceNote("G", 4, 3)), 3, 0},
        {"voice 1 a second over voice 3, a sharp and a flat",
         three(voiceNote("A", 4, 1, 1), voiceNote("E", 5, 2), voiceNote("G", 4, 3, -1)), 3, 2},
        {"voice 1 a second over voice 2, both stems up",
         three(voiceNote("D", 5, 1), voiceNote("C", 5, 2), voiceNote("F", 4, 3)), 3, 0},
        {"voice 1 a second over voice 2, with accidentals",
         three(voiceNote("D", 5, 1, -1), voiceNote("C", 5, 2, 1), voiceNote("F", 4, 3, 1)), 3, 3},
        {"voice 2 a second over voice 3, with accidentals",
         three(voiceNote("G", 5, 1), voiceNote("B", 4, 2, -1), voiceNote("A", 4, 3, 1)), 3, 2},
        {"only voices 1 and 3, a second", voiceNote("A", 4, 1, 1) + back + voiceNote("G", 4, 3, -1),
         2, 2},
        {"a dotted half beside a quarter in unison",
         voiceNote("G", 4, 1, 0, 2, "quarter") + voiceNote("G", 4, 1, 0, 6, "half", true) + back +
             voiceNote("G", 4, 2, 0, 6, "half", true) + voiceNote("G", 4, 2, 0, 2, "quarter"),
         4, 0},
        {"a sharp on a head two voices share",
         voiceNote("F", 4, 1, 1, 2, "quarter") + voiceNote("B", 4, 1, 0, 6, "half", true) + back +
             voiceNote("F", 4, 2, 1, 2, "quarter") + voiceNote("D", 4, 2, 0, 6, "half", true),
         3, 1},
    };
    std::vector<std::string> measures;
    for (const auto& c : cases)
        measures.push_back(c.measure);
    DrawnSystem drawn(onePartMusicXml(measures), {1});
    drawn.draw();
    const double half = drawn.space() / 2.0;
    const std::vector<int> headIds = {Glyph::whole, Glyph::half, Glyph::quarter};
    const std::vector<int> accidentalIds = {Glyph::sharp, Glyph::flat, Glyph::natural,
                                            Glyph::doubleSharp, Glyph::doubleFlat};
    for (int bar = 0; bar < int(std::size(cases)); ++bar) {
        const auto& c = cases[bar];
        SCOPED_TRACE(c.name);
        const auto heads = inksInBar(drawn, headIds, bar);
        const auto accidentals = inksInBar(drawn, accidentalIds, bar);
        EXPECT_EQ(heads.size(), c.heads);
        const auto lineOf = [&](const QRectF& ink) {
            return int(std::lround((ink.center().y() - drawn.lineTop(bar)) / half));
        };
        const auto covers = [](const QRectF& a, const QRectF& b) {
            const QRectF common = a.intersected(b);
            return common.width() > 0.5 && common.height() > 0.5;
        };
        for (size_t i = 0; i < heads.size(); ++i) {
            for (size_t j = i + 1; j < heads.size(); ++j) {
                const QRectF& a = heads[i].second;
                const QRectF& b = heads[j].second;
                if (std::abs(lineOf(a) - lineOf(b)) == 1 &&
                    std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > 1.0)
                    ADD_FAILURE() << "heads a second apart at one x: lines " << lineOf(a) << " and "
                                  << lineOf(b);
            }
        }
        for (size_t i = 0; i < accidentals.size(); ++i) {
            for (size_t j = i + 1; j < accidentals.size(); ++j)
                EXPECT_FALSE(covers(accidentals[i].second, accidentals[j].second))
                    << "accidentals " << i << " and " << j;
            for (const auto& head : heads)
                EXPECT_FALSE(covers(accidentals[i].second, head.second))
                    << "accidental " << i << " over a head on line " << lineOf(head.second);
        }
        // The head just left of each dot is a dotted one: a half here.
        for (const auto& [id, dot] : inksInBar(drawn, {Glyph::augmentationDot}, bar)) {
            const std::pair<int, QRectF>* nearest = nullptr;
            for (const auto& head : heads) {
                if (head.second.right() <= dot.left() + 0.5 &&
                    std::abs(head.second.center().y() - dot.center().y()) <= drawn.space() &&
                    (!nearest || head.second.right() > nearest->second.right()))
                    nearest = &head;
            }
            ASSERT_NE(nearest, nullptr);
            EXPECT_EQ(nearest->first, int(Glyph::half)) << "dot at x " << dot.left();
        }
    }
}

// Beams stand as the file writes them; a file that writes none is beamed by its time signature.
TEST(EngravedMarks, BeamsStandAsWritten)
{
    // Eight eighths of a 4/4 bar, each with the beam written for it ("" for none).
    const auto measure = [](const std::vector<std::string>& beams) {
        std::string xml;
        for (size_t i = 0; i < beams.size(); ++i) {
            const std::string beam =
                beams[i].empty() ? "" : "<beam number=\"1\">" + beams[i] + "</beam>";
            xml += i == 5 && beams[i] == "rest"
                       ? "<note><rest/><duration>1</duration><type>eighth</type></note>"
                       : pitched("G", 4, 1, beam);
        }
        return xml;
    };
    const std::string b = "begin", c = "continue", e = "end";
    const struct
    {
        const char* name;
        std::vector<std::string> beams;
        std::string drawn; // "[" first of a beam, "=" inside, "]" last, "-" unbeamed
    } cases[] = {
        {"none written: by quarter", {"", "", "", "", "", "", "", ""}, "[][][][]"},
        {"by half bar", {b, c, c, e, b, c, c, e}, "[==][==]"},
        {"the whole bar", {b, c, c, c, c, c, c, e}, "[======]"},
        {"flags and a beam of three", {"", "", b, c, e, "", "", ""}, "--[=]---"},
        {"over a rest", {b, c, c, c, c, "rest", c, e}, "[======]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnSystem drawn(onePartMusicXml({measure(c.beams)}, {}, 2), {1});
        drawn.draw();
        KVStandardNotationRenderer* notation = notationOf(*drawn.system);
        ASSERT_NE(notation, nullptr);
        const kv::Bar* bar = drawn.score->track(0)->bar(0);
        drawn.system->setCurrentStaff(0);
        std::string shown;
        for (int i = 0; i < 8; ++i) {
            const NotationBeatLayout& l = notation->layoutAt(bar, 0, utils::rational(i, 2));
            shown += !l.has(BeamedFlag)     ? '-'
                     : l.has(BeamStartFlag) ? '['
                     : l.has(BeamEndFlag)   ? ']'
                                            : '=';
        }
        EXPECT_EQ(shown, c.drawn);
    }
}

// A rest written for a whole bar is one whole rest, whatever the time signature, also where no
// single value lasts the bar; rests the file writes one by one stay as written.
TEST(EngravedMarks, ARestOfAWholeBarIsOneWholeRest)
{
    const struct
    {
        const char* name;
        std::pair<int, int> time;
        std::string measure; // two divisions a quarter
        size_t wholeRests, otherRests;
    } cases[] = {
        {"9/8, a rest without a value", {9, 8}, "<note><rest/><duration>9</duration></note>", 1, 0},
        {"5/4, a bar rest",
         {5, 4},
         "<note><rest measure=\"yes\"/><duration>10</duration><type>whole</type></note>",
         1,
         0},
        {"3/4, a bar rest",
         {3, 4},
         "<note><rest measure=\"yes\"/><duration>6</duration><type>whole</type></note>",
         1,
         0},
        {"9/8, a whole and an eighth rest written",
         {9, 8},
         "<note><rest/><duration>8</duration><type>whole</type></note>"
         "<note><rest/><duration>1</duration><type>eighth</type></note>",
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnSystem drawn(onePartMusicXml({c.measure}, {}, 2, c.time), {1});
        drawn.draw();
        size_t others = 0;
        for (int glyph = Glyph::wholeRest + 1; glyph <= Glyph::sixtyFourthRest; ++glyph)
            others += drawn.glyphsInBar(glyph, 0).size();
        EXPECT_EQ(drawn.glyphsInBar(Glyph::wholeRest, 0).size(), c.wholeRests);
        EXPECT_EQ(others, c.otherRests);
        // The bar keeps its time.
        const kv::Voice* voice = drawn.score->track(0)->bar(0)->voice(0);
        EXPECT_EQ(voice->totalLength(), utils::rational(c.time.first * 4, c.time.second));
    }
}

// A rest of the lower voice under a half note of the upper voice that still sounds: it moves
// down out of the head's way.
TEST(EngravedMarks, SecondVoiceRestsClearTheFirstVoicesHeads)
{
    const std::string voice2 = "<voice>2</voice>";
    const std::string rest2 =
        "<note><rest/><duration>2</duration><voice>2</voice><type>quarter</type></note>";
    const struct
    {
        const char* name;
        std::string measure;
        utils::rational restOffset;
    } cases[] = {
        {"rest while the half note sounds",
         pitched("B", 4, 4, "<voice>1</voice>") + pitched("C", 5, 4, "<voice>1</voice>") +
             "<backup><duration>8</duration></backup>" + pitched("G", 4, 2, voice2) + rest2 +
             pitched("F", 4, 4, voice2),
         1},
        {"rest beside a note",
         pitched("B", 4, 2, "<voice>1</voice>") + pitched("C", 5, 6, "<voice>1</voice>") +
             "<backup><duration>8</duration></backup>" + rest2 + pitched("F", 4, 6, voice2),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnSystem drawn(onePartMusicXml({c.measure}), {1});
        drawn.draw();
        KVStandardNotationRenderer* notation = notationOf(*drawn.system);
        ASSERT_NE(notation, nullptr);
        const kv::Bar* bar = drawn.score->track(0)->bar(0);
        drawn.system->setCurrentStaff(0);
        const NotationBeatLayout& rest = notation->layoutAt(bar, 1, c.restOffset);
        ASSERT_TRUE(rest.isRest());
        ASSERT_FALSE(rest.frontHeadRects.isEmpty());
        const QRectF restBox = rest.frontHeadRects.begin().value();
        const NotationBeatLayout& upper = notation->layoutAt(bar, 0, 0);
        ASSERT_FALSE(upper.isRest());
        for (auto it = upper.frontHeadRects.cbegin(); it != upper.frontHeadRects.cend(); ++it)
            EXPECT_GE(restBox.top(), it.value().bottom()) << "head on line " << it.key();
    }
}

// A rest of one voice moves clear of what the other voice draws around it: heads, stems and
// beams, upward in the upper voice and downward in the lower one, a whole space at a time.
TEST(EngravedMarks, SecondVoiceRestsClearTheOtherVoicesInk)
{
    const std::string v1 = "<voice>1</voice>";
    const std::string v2 = "<voice>2</voice>";
    const auto rest = [](const std::string& voice) {
        return "<note><rest/><duration>2</duration>" + voice + "<type>quarter</type></note>";
    };
    const std::string backup = "<backup><duration>8</duration></backup>";
    const auto eighths = [](const std::string& voice, std::vector<std::pair<const char*, int>> ps) {
        std::string out;
        for (size_t i = 0; i < ps.size(); ++i) {
            const char* beam = i == 0 ? "begin" : i + 1 == ps.size() ? "end" : "continue";
            out += pitched(ps[i].first, ps[i].second, 1,
                           voice + "<beam number=\"1\">" + beam + "</beam>");
        }
        return out;
    };
    const struct
    {
        const char* name;
        std::string measure;
        int restVoice;
        bool down; // the rest stands under the other voice's ink
    } cases[] = {
        {"lower rest beside an upper chord",
         pitched("G", 4, 4, v1) + pitched("B", 4, 4, "<chord/>" + v1) + pitched("C", 5, 4, v1) +
             backup + rest(v2) + pitched("D", 4, 2, v2) + pitched("D", 4, 4, v2),
         1, true},
        {"lower rest under an upper beam",
         eighths(v1, {{"C", 4}, {"D", 4}, {"E", 4}, {"F", 4}}) + pitched("C", 5, 4, v1) + backup +
             rest(v2) + pitched("A", 3, 2, v2) + pitched("A", 3, 4, v2),
         1, true},
        {"upper rest over a lower beam",
         rest(v1) + pitched("C", 6, 2, v1) + pitched("C", 6, 4, v1) + backup +
             eighths(v2, {{"A", 5}, {"G", 5}, {"F", 5}, {"E", 5}}) + pitched("E", 5, 4, v2),
         0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnSystem drawn(onePartMusicXml({c.measure}), {1});
        drawn.draw();
        const std::vector<QPointF> rests = drawn.glyphsInBar(Glyph::quarterRest, 0);
        ASSERT_EQ(rests.size(), 1u);
        const QRectF restInk(rests.front(),
                             drawn.impl->glyphInkRect(1.0f, Glyph::quarterRest).size());
        // What the other voice draws over the rest's width: heads, stems and beams.
        std::vector<QRectF> ink;
        for (const int head : {Glyph::quarter, Glyph::half}) {
            for (const QPointF& p : drawn.glyphsInBar(head, 0))
                ink.emplace_back(p, drawn.impl->glyphInkRect(1.0f, head).size());
        }
        for (const RecordedCall& call : drawn.device.calls()) {
            if (call.kind == RecordedCall::Polygon)
                ink.push_back(call.points.boundingRect());
            else if (call.kind == RecordedCall::Rects && call.rect.width() < drawn.space())
                ink.push_back(call.rect); // a stem, not the page under the system
            else if (call.kind == RecordedCall::Lines && call.points.size() >= 2 &&
                     qAbs(call.points[0].x() - call.points[1].x()) < 0.01)
                ink.push_back(
                    QRectF(call.points[0], call.points[1]).normalized().adjusted(-0.5, 0, 0.5, 0));
        }
        double above = 1e9;
        double below = -1e9;
        for (const QRectF& box : ink) {
            if (box.right() <= restInk.left() || box.left() >= restInk.right())
                continue;
            EXPECT_FALSE(box.intersects(restInk.adjusted(0.5, 0.5, -0.5, -0.5)))
                << "ink at (" << box.x() << "," << box.y() << " " << box.width() << "x"
                << box.height() << ") on the rest at (" << restInk.x() << "," << restInk.y() << ")";
            above = std::min(above, box.top());
            below = std::max(below, box.bottom());
        }
        // The rest stands on its voice's side of the other voice's ink.
        if (c.down)
            EXPECT_GE(restInk.top(), above);
        else
            EXPECT_LE(restInk.bottom(), below);
    }
}

} // namespace

// Levels beyond ppp and fff are the single-letter glyph written as often as the score writes
// it, each level after the one before (all play at ppp or fff); a dynamic in the score's own
// letters is written as it stands.
TEST(EngravedMarks, EveryWrittenDynamicIsDrawn)
{
    const char* written[] = {"<ppp/>",    "<pppp/>",   "<ppppp/>",
                             "<pppppp/>", "<fff/>",    "<ffff/>",
                             "<fffff/>",  "<ffffff/>", "<other-dynamics>ffz</other-dynamics>"};
    std::vector<std::string> measures;
    for (const char* dynamic : written)
        measures.push_back(
            std::string("<direction placement=\"below\"><direction-type><dynamics>") + dynamic +
            "</dynamics></direction-type></direction>" + pitched("A", 4, 8));
    DrawnSystem drawn(onePartMusicXml(measures), {1});
    drawn.draw();
    KVBandRenderer* dynamics = drawn.system->bandRenderers().at(DynamicsBand);
    // Every glyph in drawing order: the letters of one dynamic side by side on one base line,
    // their ink under the staff.
    const struct
    {
        int glyph;
        std::vector<int> counts;
    } letters[] = {
        {Glyph::ppp, {1}}, {Glyph::p, {4, 5, 6}}, {Glyph::fff, {1}}, {Glyph::f, {4, 5, 6}}};
    for (const auto& l : letters) {
        SCOPED_TRACE(l.glyph);
        const std::vector<QPointF> all = drawn.glyphs(l.glyph);
        size_t at = 0;
        for (int count : l.counts) {
            ASSERT_LE(at + size_t(count), all.size());
            for (size_t i = at + 1; i < at + size_t(count); ++i) {
                EXPECT_GT(all[i].x(), all[i - 1].x() + 1);
                EXPECT_NEAR(all[i].y(), all[at].y(), 0.01);
            }
            EXPECT_GT(all[at].y() + dynamics->elementInkTop(l.glyph),
                      drawn.lineTop(0) + 4 * drawn.space());
            at += size_t(count);
        }
        EXPECT_EQ(at, all.size());
    }
    const kv::Track* track = drawn.score->track(0);
    EXPECT_EQ(track->bar(5)->voice(0)->beat(0)->dynamic(), 12);
    EXPECT_EQ(track->bar(8)->voice(0)->beat(0)->dynamicText(), "ffz");
    const std::vector<RecordedCall> text = drawn.texts(QStringLiteral("ffz"));
    ASSERT_EQ(text.size(), 1u);
    EXPECT_GT(text.front().points.value(0).x(), drawn.barLeft(8));
}

// "p < f": the hairpin stands on the line of the dynamics it starts and ends at, pointing at the
// middle of their letters, and stops short of both, under the staff or over it.
TEST(EngravedMarks, HairpinsStandOnTheLineOfTheirDynamics)
{
    const struct
    {
        std::string side;
        const char* step;
        int octave;
    } cases[] = {
        // Notes on the middle line and under (over) the staff: the line follows them.
        {"below", "A", 4},
        {"below", "C", 4},
        {"above", "A", 4},
        {"above", "A", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side + " " + c.step + std::to_string(c.octave));
        const bool above = c.side == "above";
        const auto direction = [&](const std::string& type) {
            return "<direction placement=\"" + c.side + "\"><direction-type>" + type +
                   "</direction-type></direction>";
        };
        const std::string note = pitched(c.step, c.octave, 2);
        const std::string measure = direction("<dynamics><p/></dynamics>") +
                                    direction("<wedge type=\"crescendo\"/>") + note + note + note +
                                    direction("<wedge type=\"stop\"/>") +
                                    direction("<dynamics><f/></dynamics>") + note;
        DrawnSystem drawn(onePartMusicXml({measure}), {1});
        drawn.draw();
        const std::vector<QPointF> p = drawn.glyphs(Glyph::p);
        const std::vector<QPointF> f = drawn.glyphs(Glyph::f);
        ASSERT_EQ(p.size(), 1u);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_NEAR(p.front().y(), f.front().y(), 0.01);
        QRectF pBox;
        QRectF fBox;
        for (const RecordedCall& call : drawn.calls(RecordedCall::Pixmap)) {
            if (call.glyph == Glyph::p)
                pBox = call.rect;
            if (call.glyph == Glyph::f)
                fBox = call.rect;
        }
        std::vector<QLineF> hairpin;
        for (const RecordedCall& call : drawn.calls(RecordedCall::Lines)) {
            const QLineF line(call.points.value(0), call.points.value(1));
            const bool side =
                above ? std::max(line.y1(), line.y2()) < drawn.lineTop(0)
                      : std::min(line.y1(), line.y2()) > drawn.lineTop(0) + 4 * drawn.space();
            if (call.pen.color() == QColor(110, 110, 110) && line.dx() != 0 && side)
                hairpin.push_back(line);
        }
        ASSERT_EQ(hairpin.size(), 2u);
        // Its tip, on the left of a crescendo, at the height of the letters, between them.
        const QPointF tip = hairpin[0].p1();
        EXPECT_EQ(tip, hairpin[1].p1());
        EXPECT_GT(tip.y(), pBox.top());
        EXPECT_LT(tip.y(), pBox.bottom());
        EXPECT_GT(tip.x(), pBox.center().x());
        EXPECT_LT(std::max(hairpin[0].x2(), hairpin[1].x2()), fBox.center().x());
        EXPECT_GT(std::max(hairpin[0].x2(), hairpin[1].x2()), tip.x() + 2 * drawn.space());
    }
}

// A glissando between notes of different pitches draws its line from the one head to the
// other, and its text only where the line leaves room for it beside the heads.
TEST(EngravedMarks, GlissandoLinesRunFromHeadToHead)
{
    const std::string measure =
        pitched("B", 4, 2, "<notations><glissando type=\"start\"/></notations>") +
        pitched("F", 5, 2, "<notations><glissando type=\"stop\"/></notations>") +
        pitched("B", 4, 4);
    DrawnSystem drawn(onePartMusicXml({measure}, {}, 2, {4, 4}), {1});
    drawn.draw();
    // From the middle line (B4) up to the top line (F5), left to right.
    const double top = drawn.lineTop(0);
    const double s = drawn.space();
    bool found = false;
    for (const RecordedCall& call : drawn.calls(RecordedCall::Lines)) {
        const QLineF line(call.points.value(0), call.points.value(1));
        if (line.dx() > 0 && std::abs(line.y1() - (top + 2 * s)) <= s / 2 &&
            std::abs(line.y2() - top) <= s / 2)
            found = true;
    }
    EXPECT_TRUE(found);
}

// A note of one voice in a bar of 16 divisions a quarter's quarter (a sixteenth is 1), with the
// stem the file writes ("" none) and the beam of level 1 ("" none).
std::string stemmed(const char* step, int octave, int voice, int duration, const char* stem,
                    const char* beam = "")
{
    const char* type = duration == 1   ? "16th"
                       : duration == 2 ? "eighth"
                       : duration == 4 ? "quarter"
                       : duration == 8 ? "half"
                                       : "whole";
    return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>" +
           std::to_string(voice) + "</voice><type>" + type + "</type>" +
           (*stem ? std::string("<stem>") + stem + "</stem>" : "") +
           (*beam ? std::string("<beam number=\"1\">") + beam + "</beam>" : "") + "</note>";
}

std::string restOf(int voice, int duration)
{
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration><voice>" +
           std::to_string(voice) + "</voice></note>";
}

const std::string backBar = "<backup><duration>16</duration></backup>";

// The polygons drawn inside a bar: the beams.
std::vector<QRectF> beamsInBar(const DrawnSystem& drawn, int bar)
{
    std::vector<QRectF> beams;
    for (const RecordedCall& call : drawn.calls(RecordedCall::Polygon)) {
        const QRectF box = call.points.boundingRect();
        if (box.center().x() > drawn.barLeft(bar) && box.center().x() < drawn.barRight(bar))
            beams.push_back(box);
    }
    return beams;
}

// Three voices on one staff: where the file writes a stem direction it holds, for every note of
// the voice and for its beams; where it writes none, the voices' own rule points the first two
// up and the third down.
TEST(EngravedMarks, ThreeVoicesKeepTheStemsTheFileWrites)
{
    // Voice 1 quarters high, voice 2 beamed eighths in the middle, voice 3 halves low.
    const auto measure = [](const char* s1, const char* s2, const char* s3) {
        std::string xml;
        for (int i = 0; i < 4; ++i)
            xml += stemmed("G", 5, 1, 4, s1);
        xml += backBar;
        for (int i = 0; i < 8; ++i)
            xml += stemmed(i % 2 ? "D" : "B", i % 2 ? 5 : 4, 2, 2, s2, i % 2 ? "end" : "begin");
        xml += backBar + stemmed("E", 4, 3, 8, s3) + stemmed("E", 4, 3, 8, s3);
        return xml;
    };
    const struct
    {
        const char* name;
        std::string measure;
        int directions[3]; // -1 up, +1 down, of voices 1 to 3
    } cases[] = {
        {"the middle voice written down", measure("up", "down", "down"), {-1, 1, 1}},
        {"only the middle voice written", measure("", "down", ""), {-1, 1, 1}},
        {"none written: by voice", measure("", "", ""), {-1, -1, 1}},
        {"all written up", measure("up", "up", "up"), {-1, -1, -1}},
        {"against the rule everywhere", measure("down", "up", "up"), {1, -1, -1}},
    };
    std::vector<std::string> measures;
    for (const auto& c : cases)
        measures.push_back(c.measure);
    DrawnSystem drawn(onePartMusicXml(measures, {}, 4), {1});
    drawn.draw();
    KVStandardNotationRenderer* notation = notationOf(*drawn.system);
    ASSERT_NE(notation, nullptr);
    drawn.system->setCurrentStaff(0);
    for (int b = 0; b < int(std::size(cases)); ++b) {
        const auto& c = cases[b];
        SCOPED_TRACE(c.name);
        const kv::Bar* bar = drawn.score->track(0)->bar(b);
        for (int voice = 0; voice < 3; ++voice) {
            const kv::Voice* v = bar->voice(voice);
            ASSERT_NE(v, nullptr);
            ASSERT_GT(v->beatCount(), 0);
            for (const kv::Beat* beat : v->beats()) {
                const NotationBeatLayout& l = notation->layoutAt(bar, voice, beat->drawingOffset());
                EXPECT_EQ(l.stemDirection, c.directions[voice])
                    << "voice " << voice + 1 << " at " << beat->drawingOffset().toFloat();
            }
        }
        // The middle voice's beams stand on the side its stems point to: over the staff's
        // middle line when up, under it when down.
        const double middle = drawn.lineTop(b) + 2 * drawn.space();
        const std::vector<QRectF> beams = beamsInBar(drawn, b);
        ASSERT_EQ(beams.size(), 4u);
        for (const QRectF& beam : beams)
            EXPECT_EQ(beam.center().y() > middle, c.directions[1] > 0) << beam.center().y();
    }
}

// Two voices' notes of different values on one head: each keeps a stem of its own, so that
// each reads as its own value; one stem never carries both a flag and a beam, and no voice's
// beam runs into another's flag.
TEST(EngravedMarks, NotesOfTwoVoicesOnOneHeadKeepTheirOwnStems)
{
    const std::string low = backBar + stemmed("E", 4, 3, 16, "");
    const struct
    {
        const char* name;
        std::string measure;
    } cases[] = {
        {"a quarter and a sixteenth, both stems up by voice",
         stemmed("C", 5, 1, 4, "") + restOf(1, 4) + restOf(1, 8) + backBar +
             stemmed("C", 5, 2, 1, "", "begin") + stemmed("D", 5, 2, 1, "", "continue") +
             stemmed("E", 5, 2, 1, "", "continue") + stemmed("F", 5, 2, 1, "", "end") +
             restOf(2, 4) + restOf(2, 8) + low},
        {"a flagged eighth and a beamed one",
         stemmed("C", 5, 1, 2, "") + restOf(1, 2) + restOf(1, 4) + restOf(1, 8) + backBar +
             stemmed("C", 5, 2, 2, "", "begin") + stemmed("D", 5, 2, 2, "", "end") + restOf(2, 4) +
             restOf(2, 8) + low},
        {"a quarter up and a sixteenth written down",
         stemmed("C", 5, 1, 4, "up") + restOf(1, 4) + restOf(1, 8) + backBar +
             stemmed("C", 5, 2, 1, "down", "begin") + stemmed("B", 4, 2, 1, "down", "continue") +
             stemmed("A", 4, 2, 1, "down", "continue") + stemmed("G", 4, 2, 1, "down", "end") +
             restOf(2, 4) + restOf(2, 8) + low},
    };
    std::vector<std::string> measures;
    for (const auto& c : cases)
        measures.push_back(c.measure);
    DrawnSystem drawn(onePartMusicXml(measures, {}, 4), {1});
    drawn.draw();
    KVStandardNotationRenderer* notation = notationOf(*drawn.system);
    ASSERT_NE(notation, nullptr);
    drawn.system->setCurrentStaff(0);
    for (int b = 0; b < int(std::size(cases)); ++b) {
        SCOPED_TRACE(cases[b].name);
        const kv::Bar* bar = drawn.score->track(0)->bar(b);
        const NotationBeatLayout& longer = notation->layoutAt(bar, 0, 0);
        const NotationBeatLayout& shorter = notation->layoutAt(bar, 1, 0);
        ASSERT_FALSE(longer.lines.empty());
        ASSERT_FALSE(shorter.lines.empty());
        // Two stems: apart, or one up and one down.
        EXPECT_TRUE(std::abs(longer.stemX - shorter.stemX) >= 1.0f ||
                    longer.stemDirection != shorter.stemDirection)
            << "stems at " << longer.stemX << " and " << shorter.stemX;
        const double x0 = drawn.origin.x();
        // Stems drawn within a pixel of a stem's x (strokes are drawn on whole pixels).
        const auto stemsAt = [&](float x) {
            int count = 0;
            for (const RecordedCall& call : drawn.calls(RecordedCall::Lines)) {
                const QPointF a = call.points.value(0);
                const QPointF b = call.points.value(1);
                count += qAbs(a.x() - b.x()) < 0.01 && qAbs(a.x() - (x0 + double(x))) <= 1.0 &&
                         qAbs(a.y() - b.y()) > 2 * drawn.space();
            }
            return count;
        };
        EXPECT_GE(stemsAt(longer.stemX), 1);
        EXPECT_GE(stemsAt(shorter.stemX), 1);
        // No flag touches a beam.
        const std::vector<QRectF> beams = beamsInBar(drawn, b);
        for (const auto& [id, flag] : inksInBar(drawn, {Glyph::flag, Glyph::flagMirrored}, b)) {
            for (const QRectF& beam : beams)
                EXPECT_FALSE(flag.intersects(beam)) << "flag at " << flag.x() << "," << flag.y()
                                                    << " beam at " << beam.x() << "," << beam.y();
        }
    }
}

// Marks of notes the score does not print are not printed either: the incoming half of a tie
// from a hidden note at the start of a system, the syllables of a hidden note, and the beam and
// bracket of a triplet across its hidden note.
TEST(EngravedMarks, HiddenNotesCarryNoMarks)
{
    const auto note = [](const std::string& inner, bool shown = true) {
        return std::string(shown ? "<note>" : "<note print-object=\"no\">") + inner + "</note>";
    };
    const std::string g4 = "<pitch><step>G</step><octave>4</octave></pitch>";
    const std::string whole = "<duration>8</duration><type>whole</type>";
    const auto tiedInto = [&](bool shown) {
        return std::vector<std::string>{
            note(g4 + whole + "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>",
                 shown),
            note(g4 + whole + "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>")};
    };
    // Arcs start as paths: those in the second bar, the first of the system drawn.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "tie from a shown note" : "tie from a hidden note");
        DrawnSystem drawn(onePartMusicXml(tiedInto(shown)), {1}, {}, 1, 1);
        drawn.draw();
        EXPECT_EQ(drawn.calls(RecordedCall::Path).size(), shown ? 1u : 0u);
    }

    const auto sung = [&](const char* syllable, bool shown) {
        return note(g4 +
                        "<duration>2</duration><type>quarter</type><lyric number=\"1\">"
                        "<syllabic>single</syllabic><text>" +
                        std::string(syllable) + "</text></lyric>",
                    shown);
    };
    {
        SCOPED_TRACE("lyrics");
        DrawnSystem drawn(onePartMusicXml({sung("la", true) + sung("hid", false) +
                                           sung("lo", true) + sung("lu", true)}),
                          {1});
        drawn.draw();
        EXPECT_EQ(drawn.texts("la").size(), 1u);
        EXPECT_EQ(drawn.texts("hid").size(), 0u);
    }

    // Three triplets of eighths: the middle note hidden, then the last, then all but the last.
    const auto triplet = [&](int i, bool shown) {
        const char* tuplet = i % 3 == 0   ? "<notations><tuplet type=\"start\"/></notations>"
                             : i % 3 == 2 ? "<notations><tuplet type=\"stop\"/></notations>"
                                          : "";
        const char* beam = i % 3 == 0 ? "begin" : i % 3 == 2 ? "end" : "continue";
        return note(g4 +
                        "<duration>1</duration><type>eighth</type><time-modification>"
                        "<actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                        "</time-modification><beam number=\"1\">" +
                        beam + "</beam>" + tuplet,
                    shown);
    };
    {
        SCOPED_TRACE("triplets");
        const std::string measure =
            triplet(0, true) + triplet(1, false) + triplet(2, true) + triplet(3, true) +
            triplet(4, true) + triplet(5, false) + triplet(6, false) + triplet(7, false) +
            triplet(8, true) + "<note><rest/><duration>3</duration><type>quarter</type></note>";
        DrawnSystem drawn(onePartMusicXml({measure}, {}, 3), {1});
        drawn.draw();
        KVStandardNotationRenderer* notation = notationOf(*drawn.system);
        ASSERT_NE(notation, nullptr);
        drawn.system->setCurrentStaff(0);
        const kv::Bar* bar = drawn.score->track(0)->bar(0);
        const auto at = [&](int i) -> const NotationBeatLayout& {
            return notation->layoutAt(bar, 0, utils::rational(i, 3));
        };
        // Around the hidden middle note: no beam, and the number alone.
        EXPECT_FALSE(at(0).has(BeamedFlag));
        EXPECT_FALSE(at(2).has(BeamedFlag));
        EXPECT_FALSE(at(0).tupletBracket);
        // Before the hidden last note: a beam and a bracket over the two shown notes only.
        EXPECT_TRUE(at(3).has(BeamStartFlag));
        EXPECT_TRUE(at(4).has(BeamEndFlag));
        EXPECT_TRUE(at(3).has(TupletStartFlag));
        EXPECT_TRUE(at(4).has(TupletEndFlag));
        // A number over each triplet with two shown notes, none over a single shown note.
        EXPECT_EQ(drawn.texts("3").size(), 2u);
        EXPECT_FALSE(at(8).has(TupletStartFlag) || at(8).has(TupletEndFlag));
        // One beam, and no bracket line over the staff reaches past the last shown note's stem.
        EXPECT_EQ(beamsInBar(drawn, 0).size(), 1u);
        const double lastStem = drawn.origin.x() + double(at(4).stemX);
        int brackets = 0;
        for (const RecordedCall& call : drawn.calls(RecordedCall::Lines)) {
            const QLineF line(call.points.value(0), call.points.value(1));
            if (std::abs(line.dy()) >= std::abs(line.dx()) ||
                std::max(line.y1(), line.y2()) > drawn.lineTop(0) - drawn.space())
                continue;
            ++brackets;
            EXPECT_LT(std::max(line.x1(), line.x2()), lastStem + drawn.space())
                << "a bracket line reaches " << std::max(line.x1(), line.x2());
        }
        EXPECT_GT(brackets, 0);
    }
}
