/*
 * Draws single systems of small built scores into a recording device and compares the recorded
 * texts, pixmaps, lines, paths and rectangles with positions worked out from the layout. A test
 * builds a score with ScoreBuilder, changes its model, then moves it into a DrawnSystem together
 * with a view type per track and a function that fills in the stylesheet. Model changes mostly
 * come before that move, while render flags, printing, multi-rests and band renderers are set on
 * the DrawnSystem before drawing. After the draw, the tests read the recorded calls back through
 * helpers such as calls(), texts() and glyphs(), and take expected places from barLeft(),
 * lineTop() and signatureSpacing(). The second half adds spy band renderers that log the order of
 * calls, and checks on names, tuning letters and signatures.
 */
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/guitartuning.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/drawnsystem.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/textfontrole.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "support/scorebuilder.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ScoreBuilder;

// Staff space in pixels, written to the stylesheet by style(), so that expected places can be
// plain multiples of it. It is an int, so fractions truncate: Space / 3 is 3 and 3 * Space / 4 is
// 7. A new value here changes these roundings in the expected rectangles too.
constexpr int Space = 10;

// Gives the settings function that a DrawnSystem takes. Tests that need more settings call
// style()(s) first inside their own lambda and then add theirs, so a key set twice keeps the
// test's value.
std::function<void(KVRendererStylesheet&)> style(int barIndexDrawType = 0)
{
    // Captures by value: the returned function is called after style() has ended, when its
    // parameter no longer exists.
    return [=](KVRendererStylesheet& s) {
        s.setIntValue("Global/spaceSizePixel", Space);
        s.setIntValue("System/barIndexDrawType", barIndexDrawType);
    };
}

// Builds a guitar score with the same four beats in each bar. fill() takes the first and last bar
// index, both included, hence bars - 1; the callers pass at least 3 bars, so the range is never
// empty.
std::unique_ptr<kv::Score> quarters(int bars, bool anacrusis = false)
{
    ScoreBuilder builder;
    builder.bars(bars).track("e-gtr6", "Lead").fill(0, bars - 1, "4@1:3 4@2:5 4@3:0 4@4:2");
    if (anacrusis)
        builder.anacrusis();
    return builder.build();
}

} // namespace

TEST(SystemDrawing, BarNumbers)
{
    // Draw type 0 numbers the bars one by one, 1 only the system's first bar, and 2 none. In the
    // case {0, true, 1, {"1", "", "2"}, {{3, 2}}, {2}} the system holds bars 1 to 3: the pickup
    // bar 0 is not counted, so bar 1 is "1"; bar 2 is marked uncounted and stays blank; bar 3
    // carries the stored number 2. With type 1 and an uncounted first bar nothing is written, and
    // the next bar does not take the number over.
    struct Case
    {
        int drawType;
        bool anacrusis;
        int firstBar;
        std::vector<QString> numbers; // per bar of the system, empty for none
        // The numbers the score gives its bars (by index), and the bars it does not count.
        std::map<int, int> numbered = {};
        std::vector<int> uncounted = {};
    } cases[] = {
        {0, false, 0, {"1", "2", "3"}},
        {1, false, 0, {"1", "", ""}},
        {1, false, 1, {"2", "", ""}},
        {2, false, 0, {"", "", ""}},
        {0, true, 0, {"", "1", "2"}},
        {0, false, 0, {"84", "85", "86"}, {{0, 84}, {1, 85}, {2, 86}}},
        {1, false, 1, {"85", "", ""}, {{0, 84}, {1, 85}, {2, 86}}},
        {0, true, 1, {"1", "", "2"}, {{3, 2}}, {2}},
        {1, true, 2, {"", "", ""}, {{3, 2}}, {2}},
        {0, false, 0, {"", "1", "2"}, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.drawType << " anacrusis " << c.anacrusis << " from "
                     << c.firstBar << " numbered " << c.numbered.size() << " uncounted "
                     << c.uncounted.size());
        // Five bars are enough for the highest first bar in the table: a system from bar 2 ends at
        // firstBar + 2 = 4, the last index.
        std::unique_ptr<kv::Score> score = quarters(5, c.anacrusis);
        // The attributes go onto the master bars while the test still owns the score; the
        // DrawnSystem below takes it over by move, and score is empty afterwards.
        for (const auto& [bar, number] : c.numbered)
            score->masterTrack()->masterBar(bar)->setAttribute(kv::attr::MasterBarNumber,
                                                               utils::Variant(number));
        for (int bar : c.uncounted)
            score->masterTrack()->masterBar(bar)->setAttribute(kv::attr::MasterBarUncounted,
                                                               utils::Variant(1));
        DrawnSystem d(std::move(score), {1}, style(c.drawType), c.firstBar, c.firstBar + 2);
        d.draw();
        size_t numbers = 0;
        // toInt() gives 0 for text that is not a whole number, so other text in the system drops
        // out and only positive numbers are counted.
        for (const RecordedCall& call : d.calls(RecordedCall::Text))
            numbers += call.text.toInt() > 0;
        size_t found = 0;
        for (int i = 0; i < 3; ++i) {
            const int bar = c.firstBar + i;
            // An empty expectation is not looked up here. Such a bar is covered by the comparison
            // of totals after the loop, where a number too many makes the two counts differ.
            if (c.numbers[size_t(i)].isEmpty())
                continue;
            const auto drawn = d.texts(c.numbers[size_t(i)]);
            ASSERT_EQ(drawn.size(), 1u) << bar;
            ++found;
            const QPointF at = drawn[0].points.value(0);
            // Just after the bar line, or half a space after the signatures that open the bar.
            const int signature = d.system->signatureSpacing(bar);
            // The x place has two cases. With signatures taking 40 pixels the number starts at
            // barLeft + 40 + 5; with no signature it starts at barLeft - 2. The comparison is
            // exact, so a change to either offset in the drawing code has to be repeated here.
            EXPECT_DOUBLE_EQ(at.x(), d.barLeft(bar) + (signature > 0 ? signature + Space / 2 : -2));
            EXPECT_DOUBLE_EQ(at.y(), d.lineTop(bar) - 2);
            EXPECT_EQ(drawn[0].pen.color(), QColor(Qt::darkGray)) << "grey on screen";
        }
        EXPECT_EQ(numbers, found) << "no other number";
    }
}

// A bar number stands over the staff clear of what the staff holds where it stands (high notes
// with their ledger lines, a key signature that opens the system) and inside the system's room.
TEST(SystemDrawing, BarNumbersStandClearOfWhatIsUnderThem)
{
    struct Case
    {
        const char* name;
        const char* rhythm;
        int key;
        // A text over the last beat of every bar, running on past the next bar line.
        const char* lastBeatText = "";
        // A slur from the last beat of every bar to the first of the next, over the bar line.
        bool slurOverBarLines = false;
    } cases[] = {
        {"notes inside the staff", "4@67 4@69 4@71 4@72", 0},
        {"high notes at the bars' starts", "4@96 4@72 4@93 4@72", 0},
        {"a sharp key and notes on the top line", "4@77 4@77 4@81 4@77", 4},
        {"a long text on each bar's last beat", "8@67 8@69 8@71 8@72 8@67 8@69 8@71 8@72", 0,
         "dolcissimo e molto legato"},
        {"slurs over the bar lines", "4@72 4@74 4@76 4@79", 0, "", true},
    };
    // One staff, and two whose bars are spaced by the beats of both.
    for (const int staves : {1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", staves " << staves);
            ScoreBuilder builder;
            builder.bars(3).track("piano").fill(0, 2, c.rhythm);
            // The second track holds one long note per bar against the shorter beats of the first,
            // so the two staves bring different beat offsets into the same bars.
            if (staves == 2)
                builder.track("piano").fill(0, 2, "1@48");
            if (c.key != 0)
                builder.keySignature(0, c.key);
            auto score = builder.build();
            // The condition tests the first character of the text: for the default "" it is the
            // terminating zero, so the loop ends before its first bar and the score stays as
            // built.
            for (int bar = 0; *c.lastBeatText && bar < 3; ++bar) {
                kv::Voice* voice = score->track(0)->bar(bar)->voice(0);
                voice->beat(voice->beatCount() - 1)->setFreeText(c.lastBeatText);
            }
            // Stops one bar early because each pass also touches bar + 1: with three bars, slurs
            // run from bar 0 to 1 and from bar 1 to 2.
            for (int bar = 0; c.slurOverBarLines && bar < 2; ++bar) {
                kv::Voice* voice = score->track(0)->bar(bar)->voice(0);
                voice->beat(voice->beatCount() - 1)->setSlurStarts(1);
                score->track(0)->bar(bar + 1)->voice(0)->beat(0)->setSlurEnds(1);
            }
            // The parentheses matter: this makes a vector of `staves` entries, each 1 for
            // notation. In braces, 2 and 1 would be two view types instead.
            DrawnSystem d(std::move(score), std::vector<int>(size_t(staves), 1), style());
            d.draw();
            // Everything else drawn: the ink of the glyphs (a pixmap carries a margin around it),
            // and the lines.
            std::vector<QRectF> ink;
            for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
                // The smaller ink rectangle is used only if the recorded size equals that of the
                // glyph's own pixmap at scale 1. A pixmap without a glyph id, or drawn at another
                // size, counts with its whole rectangle, because the ink size looked up at scale 1
                // would not fit it.
                const bool named =
                    call.glyph >= 0 &&
                    call.rect.size().toSize() == d.impl->glyphPixmap(1.0f, call.glyph, false)
                                                     ->deviceIndependentSize()
                                                     .toSize();
                ink.push_back(named
                                  ? QRectF(call.rect.topLeft() - d.glyphShift(call.glyph, 1.0f),
                                           d.impl->glyphInkRect(1.0f, unsigned(call.glyph)).size())
                                  : call.rect);
            }
            for (const RecordedCall& call : d.calls(RecordedCall::Lines)) {
                for (int i = 0; i + 1 < call.points.size(); i += 2)
                    ink.push_back(QRectF(call.points[i], call.points[i + 1]).normalized());
            }
            // A slur counts with its whole bounding box, so the empty corners beside the curve are
            // kept clear of numbers as well.
            for (const RecordedCall& call : d.calls(RecordedCall::Path))
                ink.push_back(call.path.boundingRect());
            for (const RecordedCall& call : d.calls(RecordedCall::Text)) {
                // Only the free text joins the ink. The bar numbers are recorded as texts too, and
                // a number in the list would intersect its own box. tightBoundingRect() is
                // relative to the text's baseline origin, so it is moved to the recorded point.
                if (*c.lastBeatText && call.text == QLatin1String(c.lastBeatText))
                    ink.push_back(QFontMetricsF(call.font).tightBoundingRect(call.text).translated(
                        call.points.value(0)));
            }
            for (int bar = 0; bar < 3; ++bar) {
                const QString number = QString::number(bar + 1);
                const auto drawn = d.texts(number);
                ASSERT_EQ(drawn.size(), 1u) << bar;
                const QPointF at = drawn[0].points.value(0);
                // The box of the visible digits, not the full font height, placed at the recorded
                // baseline point. It is measured with the font of the recorded call, so a change
                // of font size in the drawing code is followed here.
                const QRectF box =
                    QFontMetricsF(drawn[0].font).tightBoundingRect(number).translated(at);
                for (const QRectF& other : ink)
                    EXPECT_FALSE(box.intersects(other))
                        << "bar " << bar << " number " << box.x() << "," << box.y() << " "
                        << box.width() << "x" << box.height() << " over " << other.x() << ","
                        << other.y() << " " << other.width() << "x" << other.height();
                // y grows downwards, so the top of the digits may touch the system's upper edge
                // but not pass it; this keeps a number that was pushed up by high notes from
                // leaving the system.
                EXPECT_GE(box.top(), d.origin.y()) << "inside the system";
            }
        }
}

TEST(SystemDrawing, MultiRestOnTheNotationStaffOnly)
{
    ScoreBuilder builder;
    // Only bars 0 and 5 get a note. Bars 1 to 4 stay empty and form one rest of four bars, which
    // is where the "4" looked up below comes from.
    builder.bars(6).track("e-gtr6", "Lead").fill(0, 0, "1@1:0").fill(5, 5, "1@1:0");
    DrawnSystem d(builder.build(), {3}, style());
    d.view->setMultiRest(true);
    d.impl->refreshScoreView();
    // The system made by the constructor predates the multi-rest setting, so a new one is taken
    // after the refresh. The qualified name is needed because the member `system` hides the base
    // class function of the same name. Bar 1 stays visible and stands for the run, while bars 2 to
    // 4 collapse into it.
    d.system = d.ShownSystem::system(0, 5, true);
    for (int bar = 2; bar <= 4; ++bar)
        ASSERT_TRUE(d.system->isBarCollapsed(bar)) << bar;
    d.draw();
    const auto count = d.texts("4");
    ASSERT_EQ(count.size(), 1u) << "once, on the notation staff";
    // The rest keeps two spaces (20 pixels) from the end of the signatures on the left and from
    // the bar line on the right. These two edges serve both for centring the count and for finding
    // the rest's rectangles.
    const int left = d.barLeft(1) + d.system->signatureSpacing(1) + 2 * Space;
    const int right = d.barRight(1) - 2 * Space;
    const QRectF box = d.impl->textRect(BigBold, 1.0f, QStringLiteral("4"));
    EXPECT_NEAR(count[0].points.value(0).x(), (left + right) / 2 - box.width() / 2, 0.5);
    // A smaller y is higher on the page, so the baseline of the count lies above the staff's top
    // line.
    EXPECT_LT(count[0].points.value(0).y(), d.lineTop(1, 0));
    // The rest bar and its two end strokes, all black, on the notation staff.
    const int centre = d.lineTop(1, 0) + 2 * Space;
    std::vector<QRectF> rects;
    for (const RecordedCall& call : d.calls(RecordedCall::Rects)) {
        // Colour and horizontal range pick the rest's parts out of all filled rectangles; one that
        // reaches past either edge of the rest is left out.
        if (call.brush.color() == Qt::black && call.rect.left() >= left &&
            call.rect.right() <= right)
            rects.push_back(call.rect);
    }
    // The vectors are compared in order, so the parts must be drawn as long bar, left stroke,
    // right stroke. With a space of 10 the integer divisions give a bar 7 high that starts 3 above
    // the middle line, and strokes 3 wide and 20 high that start 10 above it.
    const std::vector<QRectF> expected = {
        QRectF(left, centre - 3 * Space / 4 / 2, right - left, 3 * Space / 4),
        QRectF(left, centre - Space, Space / 3, 2 * Space),
        QRectF(right - Space / 3, centre - Space, Space / 3, 2 * Space)};
    EXPECT_EQ(rects, expected);
}

TEST(SystemDrawing, ABarOfRestShowsAWholeRestInItsMiddle)
{
    // Bar 1 rests for the whole 3/4 bar, written as a dotted half; bar 2 has a half rest beside
    // a note; bar 3 rests in two voices.
    ScoreBuilder builder;
    // Four bars of 3/4, with indices from 0. Bar 0 is filled with notes, so the system's opening
    // signatures do not fall into one of the bars that are checked for rests.
    builder.bars(4, 3, 4).track("piano", "Piano").at(0).beats("4@60 4@62 4@64");
    builder.at(1).beats("2.").at(2).beats("2 4@67").at(3).beats("2.").at(3, 1).beats("2.");
    DrawnSystem d(builder.build(), {1}, style());
    d.draw();
    const QRectF ink = d.impl->glyphInkRect(1.0f, Glyph::wholeRest);
    const QPointF shift = d.glyphShift(Glyph::wholeRest, 1.0f);
    for (int bar : {1, 3}) {
        SCOPED_TRACE(bar);
        EXPECT_TRUE(d.glyphsInBar(Glyph::halfRest, bar).empty());
        const auto whole = d.glyphsInBar(Glyph::wholeRest, bar);
        ASSERT_FALSE(whole.empty());
        const double left = whole[0].x() + shift.x();
        const double start = d.barLeft(bar) + d.system->signatureSpacing(bar);
        // The middle is taken between the end of the bar's signatures and its right bar line, not
        // between the two bar lines. Dividing by 2.0 keeps the half pixel that an int division
        // would drop.
        EXPECT_NEAR(left + ink.width() / 2, (start + d.barRight(bar)) / 2.0, 1.0);
        // Hanging from the second line (two voices' rests stand apart).
        if (bar == 1) {
            EXPECT_NEAR(whole[0].y() + shift.y(), d.lineTop(bar) + Space, 1.0);
        }
    }
    // The counter-check: a rest that shares its bar with a note keeps its written value and is not
    // turned into a whole rest.
    EXPECT_TRUE(d.glyphsInBar(Glyph::wholeRest, 2).empty());
    EXPECT_EQ(d.glyphsInBar(Glyph::halfRest, 2).size(), 1u);
}

TEST(SystemDrawing, SimileMarks)
{
    auto score = quarters(4);
    // Bar 1 repeats one bar, while bars 2 and 3 form a pair for the two-bar mark. The marks are
    // set on the model before the score is moved into the DrawnSystem.
    score->modelPrivate()->track(0)->bar(1, 0)->setSimileMark(kv::Bar::Simile);
    score->modelPrivate()->track(0)->bar(2, 0)->setSimileMark(kv::Bar::DoubleSimileFirst);
    score->modelPrivate()->track(0)->bar(3, 0)->setSimileMark(kv::Bar::DoubleSimileSecond);
    DrawnSystem d(std::move(score), {1}, style());
    d.draw();
    // Adds the glyph's left anchor to the recorded places, so that the comparisons below are about
    // the point the mark is placed by and not about a corner of its pixmap.
    const auto anchored = [&](int glyph) {
        std::vector<QPointF> points = d.glyphs(glyph);
        for (QPointF& p : points)
            p += d.impl->glyphLeftAnchor(1.0f, unsigned(glyph));
        return points;
    };
    // An int on purpose of the checks below: with a width of 101 the mark is expected at barLeft +
    // 50. The tolerance of 0.01 would not forgive an extra half pixel.
    const int width = d.barRight(1) - d.barLeft(1);
    const auto single = anchored(Glyph::simileMark);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_NEAR(single[0].x(), d.barLeft(1) + width / 2, 0.01);
    // Two spaces below the top line is the middle line of a five-line staff.
    EXPECT_NEAR(single[0].y(), d.lineTop(1) + 2 * Space, 0.01);
    // The two-bar mark sits on the bar line before its second bar.
    const auto twoBars = anchored(Glyph::simileMarkDouble);
    // One mark for the pair: bars 2 and 3 both carry a double simile value, yet a single glyph may
    // be drawn.
    ASSERT_EQ(twoBars.size(), 1u);
    EXPECT_NEAR(twoBars[0].x(), d.barLeft(3), 0.01);
    EXPECT_NEAR(twoBars[0].y(), d.lineTop(3) + 2 * Space, 0.01);
}

TEST(SystemDrawing, RepairedRecordsKeepBeatsOnTheFramesOrigin)
{
    // The score loses its last bar after the system was built: the layout repairs the system
    // before drawing, which puts the position back, and drawing must still place the beats from
    // the given origin.
    DrawnSystem d(quarters(4), {1}, style());
    ASSERT_EQ(d.system->lastBar(), 3);
    // Removes one bar starting at index 3 behind the system's back. Its records still include that
    // bar, so they must first report themselves incomplete and then be repaired before drawing;
    // the test makes the repair call itself to have its result.
    d.score->modelPrivate()->removeBars(3, 1);
    EXPECT_FALSE(d.system->recordsComplete());
    ASSERT_TRUE(d.system->repairRecords());
    d.draw(300, 70);
    EXPECT_EQ(d.system->lastBar(), 2);
    EXPECT_EQ(d.system->position(), QPoint(300, 70));
    for (int bar = 0; bar <= 2; ++bar) {
        // The offsets are read for the bars that remain, 0 to 2. A beat placed from the old
        // position, while the bars stand at the new origin (300, 70), would fall outside the range
        // between the end of its bar's signatures and the right bar line.
        for (const utils::rational& offset : d.system->offsetSets()[size_t(bar)]) {
            const int x = d.system->offsetX(bar, offset);
            EXPECT_GT(x, d.barLeft(bar) + d.system->signatureSpacing(bar)) << bar;
            EXPECT_LT(x, d.barRight(bar)) << bar;
        }
        // Ties the computed places to the drawing: a vertical line must really have been recorded
        // at the left edge of the bar, so correct layout numbers alone do not pass.
        EXPECT_FALSE(d.verticalLinesAt(d.barLeft(bar)).empty()) << bar;
    }
}

TEST(SystemDrawing, BarsOutsideTheClipAreSkipped)
{
    DrawnSystem d(quarters(3), {1}, style());
    // This test calls the system's draw() itself to pass its own clip. The origin is set to match
    // the position (0, 0) given there, and must be set before barRight() and barLeft() are used.
    d.origin = QPoint(0, 0);
    QPainter qpainter(&d.device);
    KVPainter painter(&qpainter, 1.0f, 96, false, false);
    // One pixel short of the first bar's right edge, so that the clip ends inside bar 0 and does
    // not touch bar 1.
    const int right = d.barRight(0) - 1;
    d.system->draw(&painter, 0, 0, right, 800, 0, 0);
    EXPECT_TRUE(d.system->barLayout(0).drawnFlag);
    EXPECT_FALSE(d.system->barLayout(1).drawnFlag);
    EXPECT_FALSE(d.system->barLayout(2).drawnFlag);
    // The flags alone could be wrong about what was painted, so the recorded lines are checked as
    // well, at the left edge of the last bar.
    EXPECT_TRUE(d.verticalLinesAt(d.barLeft(2)).empty());
}

TEST(SystemDrawing, BracesForOneTracksStavesAndBracketsForNotationWithTablature)
{
    struct Case
    {
        bool piano;
        int mode;
        int paths; // a brace is one path, a bracket two hooks
    } cases[] = {{true, 1, 1}, {false, 1, 2}, {false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.piano << " mode " << c.mode);
        ScoreBuilder builder;
        builder.bars(2).track(c.piano ? "piano" : "e-gtr6", "Track");
        // Two staves of one piano track are to be joined by a brace. The guitar keeps one staff
        // and reaches two lines of music through view type 3, notation with tablature, which asks
        // for a bracket.
        if (c.piano)
            builder.currentTrack().setStaffCount(2);
        DrawnSystem d(builder.build(), {c.piano ? 1 : 3}, [&](KVRendererStylesheet& s) {
            style()(s);
            s.setIntValue("System/bracketExtendMode", c.mode);
        });
        d.draw();
        // Only shapes that begin left of the first bar count, as a brace or bracket stands in
        // front of the staves; paths within the bars are ignored.
        int paths = 0;
        for (const RecordedCall& call : d.calls(RecordedCall::Path))
            paths += call.path.boundingRect().left() < d.barLeft(0) ? 1 : 0;
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(SystemDrawing, EditModeShowsTheButtonsAndNoBarNumbers)
{
    DrawnSystem d(quarters(3), {1}, style());
    // The flag is set after the system was built but before it is drawn; the assertion below makes
    // sure the system sees it, since the missing bar numbers would otherwise be tested in the
    // wrong mode.
    d.impl->setRenderFlags(RenderDesignMode);
    ASSERT_TRUE(d.system->isEditMode());
    d.draw();
    std::vector<QPointF> buttons;
    std::vector<QPointF> handles;
    const QSizeF pull = d.impl->pullPixmap().size();
    const auto& s = *d.system;
    const int first = s.firstStaff();
    // The guitar's clef carries its octave 8 as a pixmap too: buttons are told by their size.
    const QSizeF buttonSize(s.moreBarsButtonRect(first).size());
    // Sorts the pixmaps that are not glyphs into two lists: the pull pixmap's size marks a width
    // handle, the button size marks a button, and what fits neither is dropped. The handle test
    // comes first, so equal sizes would count as handles.
    for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
        if (call.glyph >= 0)
            continue;
        if (call.pixmapSize == pull)
            handles.push_back(call.rect.topLeft());
        else if (call.rect.size() == buttonSize)
            buttons.push_back(call.rect.topLeft());
    }
    // One width handle per bar: the last one drags the width of the score's last system.
    std::vector<QPointF> expectedHandles;
    for (int bar = 0; bar <= 2; ++bar)
        expectedHandles.emplace_back(s.resizeHandleRect(bar, 0).topLeft());
    EXPECT_EQ(handles, expectedHandles);
    // Compared in order and as a whole: the three buttons must be drawn once, as more bars, fewer
    // bars and reset widths, for the first staff only.
    const std::vector<QPointF> expected = {QPointF(s.moreBarsButtonRect(first).topLeft()),
                                           QPointF(s.fewerBarsButtonRect(first).topLeft()),
                                           QPointF(s.resetWidthsButtonRect(first).topLeft())};
    EXPECT_EQ(buttons, expected);
    for (const RecordedCall& call : d.calls(RecordedCall::Text))
        EXPECT_EQ(call.text.toInt(), 0) << "no bar number in edit mode";
}

namespace {

// Logs every band call with the staff entry and bar the system is at, and checks that the call
// came to a renderer of the drawing system.
class SpyBandRenderer : public KVBandRenderer
{
public:
    // Keeps references to the log and to the caller's pointer variable, not copies, so both must
    // outlive the spy. Pass a named variable of type const KVScoreSystem*: the result of get()
    // would be a temporary, and the reference would dangle. The gain is that assigning to that
    // variable changes which system the spy expects.
    SpyBandRenderer(SystemContext* system, std::string name, std::vector<std::string>& log,
                    const KVScoreSystem* const& expected)
        : KVBandRenderer(system), m_name(std::move(name)), m_log(log), m_expected(expected)
    {
    }
    void beginBand(KVPainter*) override { add("begin"); }
    void endBand(KVPainter*) override { add("end"); }
    void beginBar(KVPainter*) override { add("bar " + std::to_string(system()->currentBar())); }
    void nextElement(KVPainter*) override { add("next"); }
    // Logs the call and keeps its rectangle in rows, because the order of calls and the places
    // drawn are checked separately. A bar element has no beat, so its offset stays at the default
    // value.
    void renderBarElement(KVPainter*, int x, int y, int width, int height, int bar, int staff,
                          int) override
    {
        add("barElement " + std::to_string(bar) + " staff " + std::to_string(staff));
        rows.push_back({bar, staff, {}, QRect(x, y, width, height)});
    }
    void renderBeatElement(BandElement e) override
    {
        // std::to_string() writes a float with six decimals, so offset 2 in bar 0 appears as
        // "beatElement 0:2.000000"; the expected strings must be spelled the same way.
        add("beatElement " + std::to_string(e.bar) + ":" + std::to_string(e.offset.toFloat()) +
            " staff " + std::to_string(e.staff));
        rows.push_back({e.bar, e.staff, e.offset, QRect(e.x, e.y, e.width, e.height)});
    }

    struct Row
    {
        int bar;
        int staff;
        // Beat offset within the bar; meaningful only for rows stored by renderBeatElement().
        utils::rational offset;
        QRect rect;
    };
    std::vector<Row> rows;

private:
    // All logging goes through here, so each call is also checked to come while the renderer's
    // system is the expected one. The suffix is the staff entry at the time of the call, as in
    // "marker begin s0"; without a system it is -1 and the test fails at the check instead of
    // crashing.
    void add(const std::string& call)
    {
        EXPECT_EQ(system(), m_expected) << m_name << " " << call;
        m_log.push_back(m_name + " " + call + " s" +
                        std::to_string(system() ? system()->currentStaffEntry() : -1));
    }

    std::string m_name;
    std::vector<std::string>& m_log;
    const KVScoreSystem* const& m_expected;
};

} // namespace

TEST(SystemDrawing, BandsFollowTheProtocolStaffByStaff)
{
    // A section marker over bar 1 (a bar element above the first staff), a free text at the
    // second beat of bar 0 and a lyric at the first beat of bar 1 (beat elements above and
    // below), on a track shown as notation and tablature.
    ScoreBuilder builder;
    builder.bars(2).track("e-gtr6", "Lead").fill(0, 1, "2@1:3 2@2:5").section(1, "A", "Verse");
    auto score = builder.build();
    kv::Track* track = score->track(0);
    track->bar(0, 0)->voice(0)->beat(1)->setFreeText("rit.");
    ASSERT_TRUE(track->bar(1, 0)->voice(0)->beat(0)->setLyrics(0, "la"));
    DrawnSystem d(std::move(score), {3}, style());
    // One track of view type 3 gives two staff entries, notation and tablature. The expected log
    // below is built for two passes, so the test stops here if that does not hold.
    ASSERT_EQ(d.system->staves().size(), 2);

    std::vector<std::string> log;
    const KVScoreSystem* drawing = d.system.get();
    SpyBandRenderer marker(d.system.get(), "marker", log, drawing);
    SpyBandRenderer lyrics(d.system.get(), "lyrics", log, drawing);
    SpyBandRenderer text(d.system.get(), "text", log, drawing);
    // Maps a band kind to its renderer. The system is given the map's address, so the map and the
    // spies must stay alive until the draw is over.
    const std::map<int, KVBandRenderer*> renderers = {
        {MarkerBand, &marker}, {LyricsLine0Band, &lyrics}, {FreeTextBand, &text}};
    d.system->setBandRenderers(&renderers);
    d.draw();

    // Every renderer, in kind order (marker 49, lyrics 54, free text 63).
    const auto all = [](const std::string& call, int staff) {
        // Gives the entries of a call that all three renderers receive, in the order in which the
        // map sorts their kinds: all("next", 0) is "marker next s0", "lyrics next s0", "text next
        // s0".
        std::vector<std::string> calls;
        for (const char* name : {"marker", "lyrics", "text"})
            calls.push_back(std::string(name) + " " + call + " s" + std::to_string(staff));
        return calls;
    };
    std::vector<std::string> expected;
    const auto add = [&](std::vector<std::string> calls) {
        expected.insert(expected.end(), calls.begin(), calls.end());
    };
    // The order for one staff is begin, then per bar its start, its bar elements and one "next"
    // per beat offset, and end after the last bar. Elements of a beat follow the "next" that
    // reached it on all three renderers: the free text at offset 2 comes after two rounds of
    // "next" in bar 0, and the lyric at offset 0 after one round in bar 1.
    for (int s = 0; s < 2; ++s) {
        const std::string staff = " s" + std::to_string(s);
        add(all("begin", s));
        add(all("bar 0", s));
        add(all("next", s)); // offset 0
        add(all("next", s)); // offset 2: the free text
        add({"text beatElement 0:2.000000 staff " + std::to_string(s) + staff});
        add(all("bar 1", s));
        // The section marker belongs to the first staff only, while the free text and the lyric
        // are expected again on the tablature staff.
        if (s == 0)
            add({"marker barElement 1 staff 0 s0"});
        add(all("next", s));
        add({"lyrics beatElement 1:0.000000 staff " + std::to_string(s) + staff});
        add(all("next", s));
        add(all("end", s));
    }
    EXPECT_EQ(log, expected);

    // Where the elements were drawn: bar elements over the bar, beat elements at their offset,
    // rows above the staff's top line or below its bottom line.
    for (const SpyBandRenderer* spy : {&marker, &text, &lyrics}) {
        for (const SpyBandRenderer::Row& row : spy->rows) {
            SCOPED_TRACE(testing::Message() << row.bar << " staff " << row.staff);
            // Rows hold the staff counted from the system's first one, while lineTop() and
            // staffLinesRect() are asked with that first staff added.
            const int staff = d.system->firstStaff() + row.staff;
            const int top = d.lineTop(row.bar, staff);
            const int bottom = top + d.system->staffLinesRect(staff).height();
            if (spy == &marker) {
                EXPECT_EQ(row.rect.left(), d.barLeft(row.bar, staff));
                // QRect::right() is left + width - 1, so 1 is added to get the edge itself. A bar
                // element must span the bar from line to line.
                EXPECT_EQ(row.rect.right() + 1, d.barRight(row.bar, staff));
            } else {
                EXPECT_EQ(row.rect.left(), d.system->offsetX(row.bar, row.offset));
            }
            EXPECT_GT(row.rect.height(), 0);
            if (spy == &lyrics)
                EXPECT_GE(row.rect.top(), bottom);
            else
                EXPECT_LE(row.rect.bottom(), top);
        }
    }
    EXPECT_EQ(marker.rows.size(), 1u);

    // A staff without bands starts no bar on the renderers, but still counts the offsets.
    DrawnSystem plain(ScoreBuilder().bars(1).track("piano").at(0).beats("2@60 2@62").build(), {1},
                      style());
    // Points the shared variable at the second system, so that the new spies expect that one. New
    // spies are needed because a spy is bound to its system in the constructor.
    drawing = plain.system.get();
    log.clear();
    SpyBandRenderer plainMarker(plain.system.get(), "marker", log, drawing);
    SpyBandRenderer plainLyrics(plain.system.get(), "lyrics", log, drawing);
    SpyBandRenderer plainText(plain.system.get(), "text", log, drawing);
    const std::map<int, KVBandRenderer*> plainRenderers = {
        {MarkerBand, &plainMarker}, {LyricsLine0Band, &plainLyrics}, {FreeTextBand, &plainText}};
    plain.system->setBandRenderers(&plainRenderers);
    plain.draw();
    expected.clear();
    // One bar with two half notes gives two "next" rounds but no "bar 0" entry. Renderers that
    // count offsets can rely on "next" even where the staff has no bands.
    for (const char* call : {"begin", "next", "next", "end"})
        add(all(call, 0));
    EXPECT_EQ(log, expected);
}

TEST(SystemDrawing, TrackNamesWiderThanTheFirstSystemMarginEndInDots)
{
    struct Case
    {
        bool horizontal;
        std::string name;
        bool cut;
    } cases[] = {
        {true, "Lead", false},
        {true, "A lead guitar with a name far wider than the margin", true},
        {false, "A lead guitar with a name far wider than the margin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.horizontal ? " horizontal" : " vertical"));
        ScoreBuilder builder;
        builder.bars(2).track("e-gtr6", c.name);
        DrawnSystem d(builder.build(), {1}, [&](KVRendererStylesheet& s) {
            style()(s);
            s.setIntValue("Global/firstSystemMarginMillimeter", 10);
            s.setIntValue("Global/TuningMode", -1);
            s.setBoolValue("System/showTrackNameSingle", true);
            s.setIntValue("System/trackNameModeSingle", 0);
            s.setBoolValue("System/horizontalTrackNameOnFirstSystem", c.horizontal);
        });
        d.draw();
        const QString full = QString::fromStdString(c.name);
        QString drawn;
        // Finds the drawn name among all texts by its full form or by its dots. If nothing
        // matches, drawn stays empty and the checks below fail.
        for (const QString& text : d.device.texts()) {
            if (text == full || text.endsWith(QStringLiteral("...")))
                drawn = text;
        }
        // The name is measured with the font role it was drawn in, as horizontal and vertical
        // names have their own. For both directions the length along the text is held against the
        // same margin of 10 mm in pixels.
        const TextFontRole role = c.horizontal ? HorizontalTrackName : VerticalTrackName;
        const int room = d.impl->millimetersToPixels(10, 0.0).width();
        if (!c.cut) {
            EXPECT_EQ(drawn, full);
            continue;
        }
        ASSERT_TRUE(drawn.endsWith(QStringLiteral("..."))) << drawn.toStdString();
        const QString kept = drawn.chopped(3);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_TRUE(full.startsWith(kept));
        // As many characters as fit in the margin.
        EXPECT_LE(d.impl->textRect(role, 1.0f, kept).width(), room);
        // Together with the check above this pins the cut to one place: the kept letters fit, and
        // one more would not. The measure is taken without the three dots.
        EXPECT_GT(d.impl->textRect(role, 1.0f, full.left(kept.size() + 1)).width(), room);
        EXPECT_FALSE(d.system->staffLayout(0).nameRect.isEmpty());
    }
}

TEST(SystemDrawing, ATrackWithoutAShortNameIsNamedInFull)
{
    // A style that writes short names: a track without one shows its full name; a hidden
    // name shows nothing.
    struct Case
    {
        const char* shortName;
        bool hidden;
        QString drawn; // empty: no name drawn
    } cases[] = {
        {"Pno.", false, QStringLiteral("Pno.")},
        {"", false, QStringLiteral("Piano")},
        {"", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "\"" << c.shortName << "\"" << (c.hidden ? " hidden" : ""));
        ScoreBuilder builder;
        builder.bars(2).track("piano", "Piano");
        std::unique_ptr<kv::Score> score = builder.build();
        score->track(0)->setShortName(c.shortName);
        score->track(0)->setNameHidden(c.hidden);
        DrawnSystem d(std::move(score), {1}, [&](KVRendererStylesheet& s) {
            style()(s);
            s.setIntValue("Global/TuningMode", -1);
            s.setBoolValue("System/showTrackNameSingle", true);
            s.setIntValue("System/trackNameModeSingle", 2);
            s.setBoolValue("System/shortTrackNameOnFirstSystem", true);
            s.setBoolValue("System/shortTrackNameOnOtherSystems", true);
        });
        d.draw();
        // Stays a null QString when neither name was drawn, which compares equal to the empty
        // expectation of the hidden case. That case has no short name either, so it shows that
        // hiding wins over falling back to the full name.
        QString drawn;
        for (const QString& text : d.device.texts()) {
            if (text == QStringLiteral("Piano") || text == QStringLiteral("Pno."))
                drawn = text;
        }
        EXPECT_EQ(drawn, c.drawn);
        // The layout must agree with the drawing: a name rectangle exists exactly when a name is
        // written, so a hidden name leaves no rectangle behind.
        EXPECT_EQ(d.system->staffLayout(0).nameRect.isEmpty(), c.drawn.isEmpty());
    }
}

TEST(SystemDrawing, AFittedFirstSystemIndentationHoldsTheNamesItWrites)
{
    const std::string longName = "A lead guitar with a name far wider than any indentation, "
                                 "wider than a third of the page";
    struct Case
    {
        const char* what;
        std::string name;
        // A value from 0 up is a margin in millimetres that is kept as it is, even if a name needs
        // more or none is shown.
        int marginMM; // -1 fits the names
        bool shown;
        int tuningMode;
    } cases[] = {
        {"a short name", "Lead", -1, true, -1},
        {"a long name", "Lead guitar and violoncello", -1, true, -1},
        {"a name wider than the widest indentation", longName, -1, true, -1},
        {"no name", "Lead", -1, false, -1},
        {"a name before tuning letters", "Lead", -1, true, 1},
        {"a stored margin", "Lead", 30, true, -1},
        {"a stored margin without names", "Lead", 12, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder builder;
        builder.bars(2).track("e-gtr6", c.name);
        // The case with tuning letters uses view type 3 so that there is a tablature staff for
        // them to stand at; the others draw notation alone.
        DrawnSystem d(builder.build(), {c.tuningMode == -1 ? 1 : 3}, [&](KVRendererStylesheet& s) {
            style()(s);
            s.setIntValue("Global/firstSystemMarginMillimeter", c.marginMM);
            s.setIntValue("Global/TuningMode", c.tuningMode);
            s.setFloatValue("Global/TuningSpaceInFrontOfStaff", 2.0f);
            s.setBoolValue("System/showTrackNameSingle", c.shown);
            s.setIntValue("System/trackNameModeSingle", 0);
            s.setBoolValue("System/horizontalTrackNameOnFirstSystem", true);
        });
        d.draw();
        const int sp = d.space();
        const int indent = d.impl->firstSystemIndent();
        const int widest = d.system->firstSystemMaximumIndent();
        if (c.marginMM >= 0) {
            // A value the stylesheet stores is kept, names or not.
            EXPECT_EQ(indent, d.impl->millimetersToPixels(c.marginMM, 0).width());
            continue;
        }
        const QRectF name = d.system->staffLayout(0).nameRect;
        if (!c.shown) {
            EXPECT_TRUE(name.isEmpty());
            // With no name to fit, the indentation falls back to its lower limit instead of
            // shrinking to nothing.
            EXPECT_EQ(indent, KVScoreSystem::MinimumIndentSpaces * sp);
            continue;
        }
        ASSERT_FALSE(name.isEmpty());
        // The name stands inside the indentation, clear of the bracket in front of the staves
        // and of the tuning letters.
        EXPECT_GE(name.left(), -indent);
        EXPECT_LE(name.right(), d.system->headerStartX() - 2 * sp);
        for (const RecordedCall& call : d.calls(RecordedCall::Text)) {
            const double x = call.points.value(0).x();
            // Tuning letters are told by their length of at most two characters, such as "E" or
            // "D#", and by standing before the first bar. Recorded places include the origin, so
            // it is taken off before comparing with the name rectangle.
            if (call.text.size() <= 2 && x < d.barLeft(0)) {
                EXPECT_GT(x - d.origin.x(), name.right()) << call.text.toStdString();
            }
        }
        QString drawn;
        for (const QString& text : d.device.texts()) {
            if (text.startsWith(QStringLiteral("Lead")) ||
                text.startsWith(QStringLiteral("A lead")))
                drawn = text;
        }
        if (c.name == longName) {
            // Cut with its dots to the widest indentation.
            EXPECT_EQ(indent, widest);
            EXPECT_TRUE(drawn.endsWith(QStringLiteral("..."))) << drawn.toStdString();
        } else {
            // The whole name, with no more room before it than the narrowest indentation needs.
            EXPECT_EQ(drawn, QString::fromStdString(c.name));
            // The upper limit follows the name's left edge. For a left edge at -143.2 the distance
            // rounds up to 144, and one pixel is allowed on top, so the indentation may be at most
            // 145; a shorter name is limited by the minimum indentation instead.
            EXPECT_LE(indent, std::max(KVScoreSystem::MinimumIndentSpaces * sp,
                                       int(std::ceil(-name.left())) + 1));
            EXPECT_LT(indent, widest);
        }
    }
}

TEST(SystemDrawing, TuningLettersInFrontOfTheFirstSystem)
{
    // Open strings as MIDI pitches from the lowest up: 40 is an E and 64 the E two octaves above.
    // The other tuning differs only in its lowest string, 38, a D.
    const std::vector<int> standard = {40, 45, 50, 55, 59, 64};
    const std::vector<int> dropD = {38, 45, 50, 55, 59, 64};
    struct Case
    {
        // The mode is read as bits, where 1 writes the letters and 4 next to it leaves out strings
        // that match the standard tuning. So 1 | 4 gives a single "D" for the lowered string and
        // nothing for standard tuning. -1 must be treated as a value of its own, meaning no
        // letters: tested as bits, it would have both set.
        int mode;
        std::vector<int> tuning;
        std::vector<int> strings; // the strings written, from the lowest up
        QStringList letters;
    } cases[] = {
        {1 | 4, dropD, {0}, {"D"}},
        {1 | 4, standard, {}, {}},
        {1, dropD, {0, 1, 2, 3, 4, 5}, {"D", "A", "D", "G", "B", "E"}},
        {1, {39, 44, 49, 54, 58, 63}, {0, 1, 2, 3, 4, 5}, {"D#", "G#", "C#", "F#", "A#", "D#"}},
        {4, dropD, {}, {}}, // without bit 1 the letters stay out of the system
        {-1, dropD, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " low string " << c.tuning[0]);
        ScoreBuilder builder;
        builder.bars(2).track("e-gtr6", "Lead");
        ASSERT_TRUE(builder.currentTrack().setTuning(kv::GuitarTuning(c.tuning, "")));
        DrawnSystem d(builder.build(), {3}, [&](KVRendererStylesheet& s) {
            style()(s);
            s.setIntValue("Global/firstSystemMarginMillimeter", 10);
            s.setIntValue("Global/TuningMode", c.mode);
            s.setFloatValue("Global/TuningSpaceInFrontOfStaff", 2.0f);
            s.setBoolValue("System/showTrackNameSingle", false);
        });
        d.draw();
        std::vector<RecordedCall> letters;
        for (const RecordedCall& call : d.calls(RecordedCall::Text)) {
            if (call.points.value(0).x() < d.barLeft(0))
                letters.push_back(call);
        }
        // An assertion that ends the test, because the loop below uses the index of a drawn letter
        // to read c.strings and c.letters. The letters must also be drawn from the lowest string
        // up, as they are compared by index.
        ASSERT_EQ(letters.size(), c.strings.size());
        // Entry 1 is the tablature staff, string 0 on its bottom line; the letters stand the
        // tuning space left of the names' edge (one space before the staves).
        d.system->setCurrentStaff(1);
        const int w = d.system->staffRendererOfEntry(1)->lineSpacing();
        const int top = d.lineTop(0, 1);
        // One space leads to the edge of the names and two more come from the
        // TuningSpaceInFrontOfStaff value of 2.0 set above, 30 pixels in all to the left of
        // headerStartX().
        const int x = d.origin.x() + d.system->headerStartX() - Space - 2 * Space;
        for (size_t i = 0; i < letters.size(); ++i) {
            const int s = c.strings[i];
            EXPECT_EQ(letters[i].text, c.letters[qsizetype(i)]);
            EXPECT_DOUBLE_EQ(letters[i].points.value(0).x(), x);
            // Six lines have five gaps, so string 0 lies five line spacings below the top line and
            // string 5 on it. The baseline sits half a spacing lower: with a spacing of 12, string
            // 0 is expected at top + 60 + 6.
            EXPECT_DOUBLE_EQ(letters[i].points.value(0).y(), top + w * (5 - s) + w / 2);
        }
    }
}

TEST(SystemDrawing, PrintedSystemsNumberTheirFirstBarInBlackWithoutBackground)
{
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printing" : "screen");
        // The system starts at bar 1 of five, so its numbers are 2 to 4. Draw type 0 asks for a
        // number on each bar; when printing, only the first one remains.
        DrawnSystem d(quarters(5), {1}, style(0), 1, 3);
        d.impl->setPrinting(printing);
        d.draw();
        // Printing is switched off again before pageBrush() is read below, so both rounds compare
        // with the brush of the same mode.
        d.impl->setPrinting(false);
        QStringList numbers;
        for (const RecordedCall& call : d.calls(RecordedCall::Text)) {
            if (call.text.toInt() > 0) {
                numbers << call.text;
                EXPECT_EQ(call.pen.color(), printing ? QColor(Qt::black) : QColor(Qt::darkGray));
            }
        }
        const QStringList expected = printing ? QStringList{"2"} : QStringList{"2", "3", "4"};
        EXPECT_EQ(numbers, expected);
        // The page brush fills the system on screen only.
        const QBrush page = d.impl->pageBrush();
        bool background = false;
        for (const RecordedCall& call : d.calls(RecordedCall::Rects)) {
            // A rectangle counts as the background only if it has the page brush, starts at the
            // system's origin and is as wide as the system, give or take a pixel. Smaller fills in
            // the same colour are thus not mistaken for it.
            background = background || (call.brush == page && call.rect.topLeft() == d.origin &&
                                        call.rect.width() >= d.system->size().width() - 1);
        }
        EXPECT_EQ(background, !printing);
    }
}

namespace {

// The ink of every named glyph drawn, with its id (a pixmap carries a margin around the ink).
std::vector<std::pair<int, QRectF>> glyphInk(const DrawnSystem& d)
{
    std::vector<std::pair<int, QRectF>> ink;
    for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
        // Pixmaps without a glyph id, such as buttons, have no ink rectangle to look up.
        if (call.glyph < 0)
            continue;
        const QPointF corner = call.rect.topLeft() - d.glyphShift(call.glyph, 1.0f) -
                               d.impl->glyphBox(1.0f, unsigned(call.glyph)).topLeft();
        ink.emplace_back(call.glyph,
                         QRectF(corner, d.impl->glyphInkRect(1.0f, unsigned(call.glyph)).size()));
    }
    return ink;
}

bool isSignatureGlyph(int id)
{
    // Relies on the order of the glyph ids: clefs and accidentals must form one unbroken range and
    // time signature glyphs another. Accidentals in front of notes fall into the first range too,
    // so a caller has to tell them from a key signature by their place.
    return (id >= Glyph::CClef && id <= Glyph::natural) ||
           (id >= Glyph::digit_0 && id <= Glyph::timeSignatureCBarre);
}

} // namespace

// Clef, key and time signature are drawn inside the room the bar reserves for them, at the
// system's start and where they change inside a system, on notation and on tablature.
TEST(SystemDrawing, SignaturesStayInsideTheRoomReservedForThem)
{
    struct Case
    {
        const char* name;
        const char* instrument;
        int viewType;
        const char* rhythm;
        // Applied after the bars are filled and before the score is built; it puts the signatures
        // and clefs of the case into the builder.
        std::function<void(ScoreBuilder&)> changes;
        int first = 0; // the system's first bar
    } cases[] = {
        {"notation with a key", "piano", 1, "4@62 4@69 4@62 4@69",
         [](ScoreBuilder& b) { b.keySignature(0, 3); }},
        {"a key and time change", "piano", 1, "4@62 4@69 4@62 4@69",
         [](ScoreBuilder& b) { b.keySignature(0, 3).keySignature(1, -2).timeSignature(1, 12, 8); }},
        {"a clef change", "piano", 1, "4@62 4@69 4@62 4@69",
         [](ScoreBuilder& b) { b.currentTrack().bar(1, 0)->setClef(kv::Bar::Bass); }},
        {"tablature", "e-gtr6", 2, "4@1:3 4@2:5 4@3:10 4@4:12",
         [](ScoreBuilder& b) { b.timeSignature(1, 12, 8); }},
        {"notation and tablature", "e-gtr6", 3, "4@1:3 4@2:5 4@3:10 4@4:12",
         [](ScoreBuilder& b) { b.keySignature(0, -4).timeSignature(1, 6, 8); }},
        {"a later system's clef and key", "piano", 1, "4@66 4@71 4@66 4@71",
         [](ScoreBuilder& b) { b.keySignature(0, 6).keySignature(1, 6).keySignature(2, 6); }, 1},
        {"a later tablature system", "e-gtr6", 2, "4@1:3 4@2:5 4@3:10 4@4:12", [](ScoreBuilder&) {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreBuilder builder;
        builder.bars(3).track(c.instrument).fill(0, 2, c.rhythm);
        c.changes(builder);
        // With first = 1 the system holds bars 1 and 2 only, so the clef and key at its start are
        // repeated ones and not those of the score's opening.
        DrawnSystem d(builder.build(), {c.viewType}, style(), c.first, 2);
        d.draw();
        const auto ink = glyphInk(d);
        for (int bar = c.first; bar < 3; ++bar) {
            // Right edge of the room that the layout sets aside for signatures in this bar.
            const int reserved = d.barLeft(bar) + d.system->signatureSpacing(bar);
            // Where the ink of the bar's first beat begins, its accidentals included.
            const OffsetSpacing& first = d.system->offsetSpacing(bar, utils::rational(0));
            const int firstBeat = d.barLeft(bar) + first.x + first.left - first.lead;
            for (const auto& [id, rect] : ink) {
                // Keeps the signature glyphs that begin between this bar's left edge and its first
                // beat. This drops the glyphs of earlier bars, and also later signatures and the
                // accidentals in front of notes, which begin at or after the first beat's ink.
                if (!isSignatureGlyph(id) || rect.left() < d.barLeft(bar) ||
                    rect.left() >= firstBeat)
                    continue;
                // Only the right edge is checked, as the filter above already fixes the left one.
                // A glyph that begins in the reserved room but runs out towards the first beat is
                // reported.
                EXPECT_LE(rect.right(), reserved)
                    << "bar " << bar << " glyph " << id << " at " << rect.left() << " reserved "
                    << d.barLeft(bar) << ".." << reserved << " first beat " << firstBeat;
            }
        }
    }
}

// An accidental on a note far below or above its staff stands inside that staff's room, so
// that it cannot reach into the staff below or above.
TEST(SystemDrawing, AccidentalsStayInsideTheRoomOfTheirStaff)
{
    // The third staff is tried with both extremes. Below a staff with notes far above its lines,
    // it gets first notes far under its own staff and then notes far over it, which lean towards
    // the staff above.
    for (const char* accidentals : {"4@37 4@39 4@42 4@44", "4@97 4@99 4@102 4@104"}) {
        SCOPED_TRACE(accidentals);
        ScoreBuilder builder;
        builder.bars(2).track("piano").fill(0, 1, "4@37 4@39 4@42 4@44");
        builder.track("piano").fill(0, 1, "4@97 4@99 4@102 4@104");
        builder.track("piano").fill(0, 1, accidentals);
        DrawnSystem d(builder.build(), {1, 1, 1}, style());
        d.draw();
        std::vector<QRectF> rooms;
        for (int staff = 0; staff < 3; ++staff) {
            const QRect room = d.system->barRect(0, staff);
            // barRect() is relative to the system, so the origin is added to compare with recorded
            // places. The width of 2000 is nominal, since only top and bottom are used below.
            rooms.emplace_back(d.origin.x(), d.origin.y() + room.top(), 2000, room.height());
        }
        int seen = 0;
        for (const auto& [id, rect] : glyphInk(d)) {
            if (id != Glyph::sharp && id != Glyph::flat)
                continue;
            ++seen;
            // An accidental must fit from top to bottom into one of the rooms; one that lies
            // across the border of two rooms fits neither and fails. The 0.01 absorbs rounding of
            // the coordinates.
            const bool inside = std::any_of(rooms.begin(), rooms.end(), [&](const QRectF& room) {
                return room.top() <= rect.top() + 0.01 && rect.bottom() <= room.bottom() + 0.01;
            });
            EXPECT_TRUE(inside) << "accidental at " << rect.left() << "," << rect.top() << " to "
                                << rect.bottom();
        }
        // Three staves, two bars and four notes give 24. All the pitches are black keys, so each
        // needs an accidental, and bar 1 writes them again. Without this count the test would pass
        // if no accidental were drawn at all.
        EXPECT_EQ(seen, 24);
    }
}
