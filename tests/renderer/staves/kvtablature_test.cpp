#include "renderer/staves/kvstringedtablaturerenderer.h"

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
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/tablaturetestscore.h"
#include "support/scorebuilder.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tablaturetest;
using testsupport::ScoreBuilder;
using utils::rational;

} // namespace

TEST(Tablature, SettingsStartAtZeroAndChangesGiveTheirRelayoutLevel)
{
    // Without a system and before any sheet the settings are plain zeros; the built-in values
    // arrive only with a sheet, as the 88 below shows.
    const KVStringedTablatureRenderer bare(nullptr);
    EXPECT_EQ(bare.style().deadNoteLetter, 0);
    EXPECT_FALSE(bare.style().drawSecondTrillNote);
    EXPECT_EQ(bare.staffKind(), 4);

    Tab t(guitar("4@0:3"));
    EXPECT_EQ(t.tab->style().deadNoteLetter, 88) << "the built-in value";
    // The cases are not independent: they run in order on one renderer, and each change stays in
    // force for the next. The step from 3 to 7 depends on the one before it, so reordering the
    // table changes the expected levels.
    struct Case
    {
        const char* what;
        StyleFn change;
        int level;
    } cases[] = {
        {"nothing", [](KVRendererStylesheet&) {}, 6},
        {"dead-note letter",
         [](KVRendererStylesheet& st) { st.setIntValue("TablatureNotation/deadNoteLetter", 120); },
         6},
        {"forced rhythm",
         [](KVRendererStylesheet& st) {
             st.setBoolValue("TablatureNotation/forceRhythmicBand", true);
         },
         2},
        {"clef at each system",
         [](KVRendererStylesheet& st) {
             // The flag is inverted rather than set, so this is a real change whatever the default
             // is.
             st.setBoolValue("Global/showClefAtEachSystemStart",
                             !st.boolValue("Global/showClefAtEachSystemStart"));
         },
         2},
        {"right fingering 0 -> 3",
         [](KVRendererStylesheet& st) {
             st.setIntValue("TablatureNotation/rightFingeringPositionTAB", 3);
         },
         1},
        {"right fingering 3 -> 7 stays 'not 0'",
         [](KVRendererStylesheet& st) {
             // The setting is kept only as "0 or not 0", so going from 3 to 7 leaves nothing to
             // report and gives 6, while the step from 0 to 3 gave 1.
             st.setIntValue("TablatureNotation/rightFingeringPositionTAB", 7);
         },
         6},
        {"placement of voice 4",
         [](KVRendererStylesheet& st) {
             st.setIntValue("TablatureNotation/tabRhythmPlacementVoice4", 1);
         },
         1},
        {"staff key of the base",
         [](KVRendererStylesheet& st) { st.setIntValue("Staff/hopoMode", 3); }, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.restyle(c.change), c.level) << c.what;
    // A level of 6 does not mean that the change was ignored: the new letter has been stored.
    EXPECT_EQ(t.tab->style().deadNoteLetter, 120);
    EXPECT_TRUE(t.tab->style().rightFingeringBelow);
    // Voices are counted from 0 here, so 3 is the fourth voice.
    EXPECT_EQ(t.tab->rhythmPlacement(3), 1);
}

TEST(Tablature, StaffExtentGrowsOnlyForShownNonEmptyRhythmLanes)
{
    // Line spacing 15: six strings span 75, half a spacing is 7, a lane 37.5.
    struct Case
    {
        // A lane adds 37.5 outside the half spacing and the sum is cut to whole pixels: 75 + 7 +
        // 37.5 gives 119 below, -7 - 37.5 gives -44 above. The placements are 0 for above, 1 for
        // below and 2 for none. With notation shown as well, lanes count only if the rhythm is
        // forced.
        const char* what;
        int types;
        StyleFn style;
        std::string instrument;
        bool secondVoice;
        int top;
        int bottom;
    } cases[] = {
        {"no lane", 2, placements(2), "e-gtr6", false, -7, 82},
        {"voice 1 below", 2, placements(1), "e-gtr6", false, -7, 119},
        {"voice 1 above", 2, placements(0), "e-gtr6", false, -44, 82},
        {"lane of an empty voice", 2, placements(2, 0), "e-gtr6", false, -7, 82},
        {"lane of voice 2 with beats", 2, placements(2, 0), "e-gtr6", true, -44, 82},
        {"notation shown too", 3, placements(1, 0), "e-gtr6", true, -7, 82},
        {"notation shown, rhythm forced", 3, placements(1, 0, 2, 2, true), "e-gtr6", true, -44,
         119},
        {"four strings", 2, placements(2), "e-bass4", false, -7, 52},
        {"slash staff: five spacings, never lanes", 4, placements(1), "e-bass4", false, -7, 82},
    };
    for (const Case& c : cases) {
        // The second voice gets a beat only when the case asks for it. This separates a lane that
        // is merely switched on from one that has something to show.
        Tab t(guitar("4@0:3", c.secondVoice ? "4@1:2" : "", c.instrument), c.types, c.style);
        const auto [top, bottom] = t.tab->staffExtent(t.bar());
        EXPECT_EQ(top, c.top) << c.what;
        EXPECT_EQ(bottom, c.bottom) << c.what;
    }
    Tab t(guitar("4@0:3"));
    // In contrast to staffExtent, this covers the lines alone, without the half spacing or lanes:
    // five gaps of 15 are 75.
    const auto [top, bottom] = t.tab->linesExtent(t.bar());
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 75);
    EXPECT_EQ(t.tab->lineCount(t.bar()), 6);
    EXPECT_EQ(t.tab->clefLine(t.bar()), 5);
    EXPECT_EQ(t.tab->lineOfNote(t.note(0)), 6 - 1 - 0);
    EXPECT_EQ(t.tab->noteAt(rational(), t.bar(), 0, 5), t.note(0));
    EXPECT_EQ(t.tab->noteAt(rational(), t.bar(), 0, 4), nullptr);
    EXPECT_EQ(t.tab->lineAtY(4 * 15 + 3), 4);
    EXPECT_EQ(t.tab->lineAtY(4 * 15 - 3), 4) << "a quarter spacing above snaps down";
}

TEST(Tablature, FretTextsAndHiddenTieDestinations)
{
    // Beats on string 2: 0 fret 5, 1 fret 5, 2 fret 5, 3 fret 7.
    struct Case
    {
        // displayed is the bare number and text is what gets printed around it. They differ on
        // purpose for harmonics, where "<12>" goes with 7, and for dead notes. hidden applies to
        // tied notes that carry nothing worth showing.
        const char* what;
        int beat;
        std::function<void(Tab&)> setup;
        StyleFn style;
        QString text;
        int displayed;
        bool hidden;
    } cases[] = {
        {"plain", 3, {}, {}, "7", 7, false},
        {"tied in the middle of the bar",
         2,
         [](Tab& t) { t.note(2)->setTieDestination(true); },
         {},
         "(5)",
         5,
         true},
        {"tied on the bar's first beat",
         0,
         [](Tab& t) {
             // Tied back into the previous bar of a two-bar score is not needed: the first
             // beat alone decides.
             t.note(0)->setTieDestination(true);
         },
         {},
         "(5)",
         5,
         false},
        {"tied shown like a ghost note", 2, [](Tab& t) { t.note(2)->setTieDestination(true); },
         [](KVRendererStylesheet& st) {
             // Showing tied notes like ghost notes leaves the text as it is and only stops the
             // note from being hidden.
             st.setBoolValue("TablatureNotation/showTiedNotesLikeGhostNotes", true);
         },
         "(5)", 5, false},
        {"tied with vibrato",
         2,
         [](Tab& t) {
             t.note(2)->setTieDestination(true);
             t.note(2)->setVibrato(1);
         },
         {},
         "(5)",
         5,
         false},
        {"tied with an incomplete hammer-on",
         2,
         [](Tab& t) {
             t.note(2)->setTieDestination(true);
             t.note(2)->setHopoOrigin(true);
             // Taking away the note on the next beat leaves the hammer-on without a target, and
             // the tied note then has to stay visible.
             t.beat(3)->removeNote(0);
         },
         {},
         "(5)",
         5,
         false},
        {"tied and bent, origin not bent",
         2,
         [](Tab& t) {
             t.note(2)->setTieDestination(true);
             // Only the tied note is bent, so the bend would be lost from view if its number were
             // left out. In the next case the origin is bent too, and the note is hidden again.
             t.note(2)->setBend({1, 0, 0, 100, false});
         },
         {},
         "(5)",
         5,
         false},
        {"tied and bent after a bent origin",
         2,
         [](Tab& t) {
             t.note(1)->setBend({1, 0, 0, 100, false});
             t.note(2)->setTieDestination(true);
             t.note(2)->setBend({1, 0, 0, 100, false});
         },
         {},
         "(5)",
         5,
         true},
        {"ghost note",
         3,
         [](Tab& t) { t.note(3)->setAntiAccent(kv::Note::GhostNote); },
         {},
         "(7)",
         7,
         false},
        {"natural harmonic at 12",
         3,
         [](Tab& t) {
             // For harmonic type 0 the text is the harmonic's own fret; a whole number is printed
             // without decimals, and 2.4 keeps its one decimal.
             t.note(3)->setHarmonic({0, 12.0f});
         },
         {},
         "<12>",
         7,
         false},
        {"natural harmonic at 2.4",
         3,
         [](Tab& t) {
             t.note(3)->setHarmonic({0, 2.4f});
         },
         {},
         "<2.4>",
         7,
         false},
        {"artificial harmonic shows the fret",
         3,
         [](Tab& t) {
             t.note(3)->setHarmonic({1, 12.0f});
         },
         {},
         "7",
         7,
         false},
        {"dead note", 3, [](Tab& t) { t.note(3)->setDead(true); },
         [](KVRendererStylesheet& st) { st.setIntValue("TablatureNotation/deadNoteLetter", 120); },
         "x", 7, false},
        {"dead ghost note", 3,
         [](Tab& t) {
             // Both marks combine: the letter replaces the number first, and the parentheses then
             // go around the letter.
             t.note(3)->setDead(true);
             t.note(3)->setAntiAccent(kv::Note::GhostNote);
         },
         [](KVRendererStylesheet& st) { st.setIntValue("TablatureNotation/deadNoteLetter", 120); },
         "(x)", 7, false},
        {"partial capo, relative", 3, [](Tab& t) { t.track()->setPartialCapo(2, 0b111); },
         [](KVRendererStylesheet& st) {
             // Bit n of the mask stands for string n. 0b111 covers strings 0 to 2, so the 7 on
             // string 2 becomes 7 - 2 = 5. The mask 0b110000 further down covers only strings 4
             // and 5 and leaves it at 7.
             st.setBoolValue("TablatureNotation/showCapoRelative", true);
         },
         "5", 5, false},
        {"partial capo, not relative",
         3,
         [](Tab& t) { t.track()->setPartialCapo(2, 0b111); },
         {},
         "7",
         7,
         false},
        {"partial capo on other strings", 3, [](Tab& t) { t.track()->setPartialCapo(2, 0b110000); },
         [](KVRendererStylesheet& st) {
             st.setBoolValue("TablatureNotation/showCapoRelative", true);
         },
         "7", 7, false},
        {"full capo never changes the number", 3, [](Tab& t) { t.track()->setCapoFret(3); },
         [](KVRendererStylesheet& st) {
             st.setBoolValue("TablatureNotation/showCapoRelative", true);
         },
         "7", 7, false},
    };
    for (const Case& c : cases) {
        // Each case changes the score, so it starts from a new one. With one note per beat, the
        // beat number also picks the note.
        Tab t(guitar("4@2:5 4@2:5 4@2:5 4@2:7"), 2, c.style);
        // Cases that need no change leave the function empty, and calling an empty std::function
        // throws.
        if (c.setup)
            c.setup(t);
        // The note is fetched after the setup, because the setup may add or remove notes.
        const kv::Note* note = t.note(c.beat);
        EXPECT_EQ(t.tab->fretText(note), c.text) << c.what;
        EXPECT_EQ(t.tab->displayedFret(note, false), c.displayed) << c.what;
        EXPECT_EQ(t.tab->isHiddenTieDestination(note), c.hidden) << c.what;
    }
}

TEST(Tablature, TrillFretIsShownRelativeToThePartialCapoToo)
{
    Tab t(guitar("4@2:7"), 2, [](KVRendererStylesheet& st) {
        st.setBoolValue("TablatureNotation/showCapoRelative", true);
    });
    // Only bit 2 is set, for the string of this note. The capo fret is taken off both numbers: the
    // trill fret 9 becomes 7 and the fretted 7 becomes 5.
    t.track()->setPartialCapo(2, 0b100);
    t.note(0)->setTrillFret(9);
    EXPECT_EQ(t.tab->displayedFret(t.note(0), true), 7);
    EXPECT_EQ(t.tab->displayedFret(t.note(0), false), 5);
}

TEST(Tablature, FretNumbersAreDrawnOnTheirStringsOverACleanedLine)
{
    // A chord on strings 0, 2 and 5 and a hidden tied note; y = 100 is the top line.
    Tab t(guitar("4@0:3,2:12,5:0 4@2:12"));
    // The tied note is in the second beat and has no sign of its own, so it is one of those left
    // out. Both beats are drawn to show that it leaves neither a number nor a gap in the line.
    t.note(1)->setTieDestination(true);
    t.drawBeat(rational(0));
    t.drawBeat(rational(1));
    EXPECT_EQ(t.texts(), (QStringList{"3", "12", "0"})) << "the tied 12 is hidden";
    const std::vector<RecordedCall> texts = t.calls(RecordedCall::Text);
    const std::vector<RecordedCall> fills = t.calls(RecordedCall::Rects);
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_EQ(fills.size(), 3u) << "one cleared band per number";
    // A string's y is 100 + (5 - string) x 15: string 0 is at 175, string 2 at 145 and string 5 at
    // 100, in the order in which the numbers are drawn.
    const int stringYs[] = {100 + 75, 100 + 45, 100};
    for (int i = 0; i < 3; ++i) {
        // The band reaches from 2 pixels above the string to 2 below, just enough to interrupt the
        // line behind the number.
        EXPECT_DOUBLE_EQ(fills[size_t(i)].rect.top(), stringYs[i] - 2) << i;
        EXPECT_DOUBLE_EQ(fills[size_t(i)].rect.height(), 4) << i;
        // The number's rectangle is centred on the string.
        const QRectF r = t.tab->textRect(Fret, texts[size_t(i)].text);
        const double baseline = texts[size_t(i)].points.value(0).y();
        // The baseline is not the middle of the text, so the centre is worked out from the text's
        // rectangle; half a pixel is allowed for rounding.
        EXPECT_NEAR(baseline + r.top() + r.height() / 2, stringYs[i], 0.51) << i;
    }
    // "12" starts with a 1 and moves left by s/4 - s/6 = 1.
    const QRectF r12 = t.tab->textRect(Fret, "12");
    // The shift uses whole-number division: 15 / 4 - 15 / 6 is 3 - 2 = 1. left() is taken off
    // because the rectangle need not start at the drawing position.
    EXPECT_NEAR(texts[1].points.value(0).x(), 100 - r12.width() / 2 - 1 - r12.left(), 1e-6);
}

TEST(Tablature, InvalidFretsAreRedOnScreen)
{
    // Fret 30 does not exist on the guitar.
    Tab t(guitar("4@0:30"));
    t.drawBeat(rational(0));
    ASSERT_EQ(t.calls(RecordedCall::Text).size(), 1u);
    EXPECT_EQ(t.calls(RecordedCall::Text)[0].pen.color(), QColor(Qt::red));
    // The colour is the only difference; the string is still cleared behind the number as for a
    // valid fret.
    EXPECT_DOUBLE_EQ(t.calls(RecordedCall::Rects)[0].rect.height(), 4);
}

TEST(Tablature, TheShortestRestIsDrawnAmongVoices)
{
    // Voices sounding at one offset share the staff, so only the shortest rest is drawn. Rests of
    // equal length are all kept, one note in another voice suppresses the rest, and an empty voice
    // takes no part in the choice.
    struct Case
    {
        const char* what;
        std::string_view voice0;
        std::string_view voice1;
        std::vector<int> glyphs;
    } cases[] = {
        {"quarter and eighth rests", "4", "8", {Glyph::eighthRest}},
        {"equal rests both stay", "4", "4", {Glyph::quarterRest, Glyph::quarterRest}},
        {"a note beat hides the rest", "4", "4@0:3", {}},
        {"a dotted half rest with its dot", "2.", "", {Glyph::halfRest, Glyph::augmentationDot}},
    };
    for (const Case& c : cases) {
        Tab t(guitar(c.voice0, c.voice1));
        t.drawBeat(rational(0));
        EXPECT_EQ(t.glyphs(), c.glyphs) << c.what;
    }
    // With standard notation shown, the tablature draws no rests.
    Tab shown(guitar("4"), 3);
    shown.drawBeat(rational(0));
    EXPECT_TRUE(shown.glyphs().empty());
}

TEST(Tablature, BrushAndArpeggioMarksStandLeftOfTheNumbers)
{
    // Strings 0 to 5, line spacing 15: the mark spans the top line - 7 to the bottom + 7.
    Tab t(guitar("4@0:3,1:2,2:0,3:0,4:1,5:0"));
    t.beat(0)->setBrushDirection(kv::Beat::Up);
    t.drawBeat(rational(0));
    const KVStringedTablatureRenderer::BeatMarks& m = t.tab->lastBeatMarks();
    ASSERT_TRUE(m.hasMark);
    EXPECT_FALSE(m.arpeggio);
    // The mark stands 4 pixels from the number box and is centred on its own width of 7. 7 / 2 is
    // 3 in whole numbers, so it lies 7 pixels left of the box.
    EXPECT_EQ(m.markX, m.fretBox.left() - 4 - 7 / 2);
    EXPECT_EQ(m.markTop, 100 - 7);
    EXPECT_EQ(m.markBottom, 175 + 7);
    // An upward brush: the shaft runs from L = 12 above the top to the bottom, the head's
    // tip points up at top - L.
    const std::vector<RecordedCall> lines = t.calls(RecordedCall::Lines);
    ASSERT_FALSE(lines.empty());
    // The shaft is the last line drawn for the beat. It begins 12 above the mark's top, at 81, and
    // ends at the mark's bottom, at 182.
    EXPECT_DOUBLE_EQ(lines.back().points.value(0).y(), 93 - 12);
    EXPECT_DOUBLE_EQ(lines.back().points.value(1).y(), 182);
    const std::vector<RecordedCall> polygons = t.calls(RecordedCall::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    // The third corner of the polygon is its tip, here and in the downward case below.
    EXPECT_NEAR(polygons[0].points.value(2).y(), 93 - 12, 0.5) << "snapped to pixel centres";

    // A downward arpeggio: one glyph per string and the head below the bottom.
    Tab a(guitar("4@1:2,2:0,3:0"), 2,
          [](KVRendererStylesheet& st) { st.setBoolValue("Global/drawArpeggioArrow", true); });
    a.beat(0)->setArpeggio(kv::Beat::Down);
    a.drawBeat(rational(0));
    const std::vector<int> glyphs = a.glyphs();
    // Three strings are played, so three glyphs are stacked.
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), int(Glyph::arpeggio)), 3);
    ASSERT_TRUE(a.tab->lastBeatMarks().arpeggio);
    const std::vector<RecordedCall> heads = a.calls(RecordedCall::Polygon);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_GT(heads[0].points.value(2).y(), a.tab->lastBeatMarks().markBottom);
}

TEST(Tablature, CircleSurroundsHalfAndWholeNotesWhenTheRhythmIsShown)
{
    const StyleFn circle = [](KVRendererStylesheet& st) {
        st.setBoolValue("TablatureNotation/circleAroundHalfAndWhole", true);
    };
    Tab half(guitar("2@2:5 2@2:7"), 2, circle);
    half.drawBeat(rational(0));
    ASSERT_EQ(half.calls(RecordedCall::Ellipse).size(), 1u);
    const QRect box = half.tab->lastBeatMarks().fretBox;
    const QRectF ellipse = half.calls(RecordedCall::Ellipse)[0].rect;
    // The box has integer edges, so this division drops a half pixel and the expected centre is a
    // whole number.
    EXPECT_NEAR(ellipse.center().x(), (box.left() + box.right()) / 2, 1e-6);
    // A circle through the corners of a square is the square root of 2 times as wide as its side;
    // the side is the box widened by 2.
    EXPECT_NEAR(ellipse.width(), (box.right() - box.left() + 2) * std::sqrt(2.0), 1e-6);

    Tab quarter(guitar("4@2:5"), 2, circle);
    quarter.drawBeat(rational(0));
    EXPECT_TRUE(quarter.calls(RecordedCall::Ellipse).empty());
    Tab notation(guitar("2@2:5"), 3, circle);
    notation.drawBeat(rational(0));
    EXPECT_TRUE(notation.calls(RecordedCall::Ellipse).empty()) << "rhythm not shown";
}

TEST(Tablature, ClefInTheScoresFirstBarAndAtSystemStartsWhenAsked)
{
    // The columns are the setting, the first bar of the system, the bar drawn and the expected
    // clef. Bar 2 in a system starting at bar 1 gets no clef even with the setting on, because
    // only the first bar of a system counts.
    struct Case
    {
        bool eachSystem;
        int systemFirst;
        int drawnBar;
        bool clef;
    } cases[] = {
        {false, 0, 0, true}, {false, 1, 1, false}, {true, 1, 1, true}, {true, 1, 2, false}};
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.bars(3).track("e-gtr6").fill(0, 2, "1@0:3");
        Tab t(b.build(), 2, [&](KVRendererStylesheet& st) {
            st.setBoolValue("Global/showClefAtEachSystemStart", c.eachSystem);
        });
        t.useSystem(c.systemFirst, 2);
        // Whatever was recorded while the system was set up is dropped, so the count below covers
        // this one bar.
        t.device.clear();
        // The caller's clef choice is replaced either way.
        t.tab->drawBar(t.painter.get(), t.bar(c.drawnBar), 50, 100, 200,
                       {.staffLines = true, .clef = !c.clef});
        const std::vector<int> glyphs = t.glyphs();
        EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), int(Glyph::tabClef)), c.clef ? 1 : 0)
            << c.eachSystem << " " << c.systemFirst << " " << c.drawnBar;
    }
}

TEST(Tablature, SlashStaffMiddleLineFollowsTheStyle)
{
    for (bool noLine : {false, true}) {
        Tab t(guitar("4@0:3"), 4, [&](KVRendererStylesheet& st) {
            st.setBoolValue("TablatureNotation/noBarLineForSlashs", noLine);
        });
        t.tab->drawBar(t.painter.get(), t.bar(), 50, 100, 200, {.staffLines = true, .clef = true});
        int middle = 0;
        for (const RecordedCall& line : t.calls(RecordedCall::Lines)) {
            // The middle line lies at 100 + 75 / 2 = 137 in whole numbers and runs the full bar,
            // from 50 to 50 + 200. Position, length and the default line colour together tell it
            // from other strokes at that height.
            if (line.points.value(0).y() == 100 + 5 * 15 / 2 && line.points.value(0).x() == 50 &&
                line.points.value(1).x() == 250)
                middle += line.pen.color() == QColor(180, 180, 180) ? 1 : 0;
        }
        EXPECT_EQ(middle, noLine ? 0 : 1) << noLine;
        // The call asks for a clef, yet a slash staff draws none, whatever the line setting.
        const std::vector<int> glyphs = t.glyphs();
        EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), int(Glyph::tabClef)), 0);
    }
}

TEST(Tablature, CursorRectangleOfABeat)
{
    Tab t(guitar("g8@0:3 4@0:5"));
    const rational principal = t.beat(1)->drawingOffset();
    // The beat and position are the same as in the check with 1 below; the 0 as second argument
    // alone makes the rectangle empty.
    EXPECT_EQ(t.tab->beatRect(nullptr, 0, principal, t.bar(), 100, 50), QRectF(0, 0, 0, 0));
    const int line = t.impl->cursorLine();
    // The rectangle is 22.5 wide and about 19.95 high, and it is centred on the cursor line, not
    // on the beat's note.
    const double w = 1.5 * 15;
    // 1.33f is widened from float, so the expected height carries the same rounding as a
    // calculation done in float.
    const double h = double(1.33f) * 15;
    EXPECT_EQ(t.tab->beatRect(nullptr, 1, principal, t.bar(), 100, 50),
              QRectF(100 - w / 2 - 1, 50 + line * 15 - h / 2, w, h));
    // The grace rectangle loses 2 on each side: it runs from 89.75 to 108.25 where the full one
    // runs from 87.75 to 110.25, so both keep the same centre.
    EXPECT_EQ(t.tab->beatRect(nullptr, 1, t.beat(0)->drawingOffset(), t.bar(), 100, 50),
              QRectF(100 - w / 2 + 1, 50 + line * 15 - h / 2 + 2, w - 4, h - 4))
        << "a grace beat's rectangle shrinks";
}
