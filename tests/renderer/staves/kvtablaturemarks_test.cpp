#include "renderer/staves/kvstringedtablaturerenderer.h"

#include "kv/masterbar.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/staves/tablaturetestscore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tablaturetest;
using testsupport::ScoreBuilder;
using utils::rational;

// The elements the tablature registers for every offset of a bar (and the score's first bar
// header), as "kind@offset data" in kind order, one list per group; text data is shown as
// its text.
struct Registered
{
    std::vector<std::string> above;
    std::vector<std::string> below;
};

Registered registered(Tab& t, int barIndex = 0)
{
    t.system->bandMap().clear();
    kv::Bar* bar = t.bar(barIndex);
    t.tab->collectBarHeaderBandElements(t.entry, bar->masterBar());
    for (const rational& offset : bar->beatDrawingOffsets())
        t.tab->collectBandElements(t.entry, offset, bar);
    const auto list = [&](int group) {
        std::vector<std::string> out;
        for (const auto& [kind, band] : t.system->bandEntries(t.entry, group)) {
            const std::set<rational>* offsets = band.offsetsIn(barIndex);
            for (const rational& offset : offsets ? *offsets : std::set<rational>()) {
                const int data = band.dataAt(barIndex, offset);
                const bool text = kind == TapSlapPopBand || kind == ArtificialHarmonicBand ||
                                  kind == CapoBand || kind == BankChangeBand;
                std::string item = std::to_string(kind) + "@" + std::to_string(offset.numerator()) +
                                   "/" + std::to_string(offset.denominator()) + " ";
                item += text ? t.system->bandText(data).toStdString() : std::to_string(data);
                out.push_back(item);
            }
        }
        return out;
    };
    return {list(BandsAbove), list(BandsBelow)};
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The arcs of the tablature's list, as "start-end" with their end points.
std::vector<ArcRecord> arcs(Tab& t)
{
    return {t.tab->arcs().begin(), t.tab->arcs().end()};
}

// Draws every beat position of a bar at the system's x, as the system does.
void drawBar(Tab& t, int barIndex = 0, int y = 100)
{
    t.tab->clearArcs();
    for (const rational& offset : t.bar(barIndex)->beatDrawingOffsets())
        t.drawBeat(offset, barIndex, t.system->offsetX(barIndex, offset), y);
}

} // namespace

TEST(TablatureMarks, BendHeightsBySpacing)
{
    Tab t(guitar("4@0:3"));
    // Line spacing 15.
    const std::pair<int, int> cases[] = {{0, 0},    {50, 24},   {100, 37},  {150, 60}, {200, 82},
                                         {250, 93}, {300, 105}, {400, 105}, {25, 17},  {199, 82}};
    for (const auto& [amount, height] : cases)
        EXPECT_EQ(t.tab->bendHeight(amount), height) << amount;
}

TEST(TablatureMarks, HammerOnChainsMakeOneArcOrOnePerPair)
{
    // 5 h 7 p 5 on string 2 (below the middle of six strings), then a plain 3.
    for (int hopoMode : {0, 2}) {
        Tab t(guitar("4@2:5 4@2:7 4@2:5 4@2:3"), 2,
              [&](KVRendererStylesheet& st) { st.setIntValue("Staff/hopoMode", hopoMode); });
        t.note(0)->setHopoOrigin(true);
        t.note(1)->setHopoOrigin(true);
        drawBar(t);
        const std::vector<ArcRecord> list = arcs(t);
        const int x0 = t.system->offsetX(0, rational(0));
        const int x1 = t.system->offsetX(0, rational(1));
        const int x2 = t.system->offsetX(0, rational(2));
        const int sy = 100 + 3 * 15;
        const int u = 10;
        if (hopoMode == 0) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].start, QPointF(x0, sy + u));
            EXPECT_EQ(list[0].end, QPointF(x2, sy + u)) << "one arc over the chain";
            const int d = std::max((x2 - x0) / 3, 7);
            EXPECT_EQ(list[0].control1, QPointF(x0 + d, sy + 2 * u)) << "bends below";
        } else {
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[0].end.x(), x1);
            EXPECT_EQ(list[1].start.x(), x1);
            EXPECT_EQ(list[1].end.x(), x2);
        }
        EXPECT_FALSE(list[0].highlighted);
    }
    // On a high string the arc stands above it.
    Tab high(guitar("4@4:5 4@4:7"));
    high.note(0)->setHopoOrigin(true);
    drawBar(high);
    ASSERT_EQ(arcs(high).size(), 1u);
    EXPECT_EQ(arcs(high)[0].start.y(), 100 + 1 * 15 - 10);
}

TEST(TablatureMarks, AHammerOnWithoutDestinationGetsTheErrorArc)
{
    Tab t(guitar("4@2:5 4@3:7"));
    t.note(0)->setHopoOrigin(true);
    drawBar(t);
    const std::vector<ArcRecord> list = arcs(t);
    ASSERT_EQ(list.size(), 1u);
    const int x = t.system->offsetX(0, rational(0));
    const int sy = 100 + 3 * 15;
    EXPECT_TRUE(list[0].highlighted);
    EXPECT_EQ(list[0].start, QPointF(x, sy));
    EXPECT_EQ(list[0].end, QPointF(x + 30, sy)) << "two spacings long";
    EXPECT_EQ(list[0].control1, QPointF(x + 5, sy + 7)) << "below the string line";
}

TEST(TablatureMarks, ShiftSlidesRiseOrFallTowardsTheirEnd)
{
    struct Case
    {
        const char* rhythm;
        bool rises;
    } cases[] = {{"4@2:5 4@2:7", true}, {"4@2:7 4@2:5", false}};
    for (const Case& c : cases) {
        Tab t(guitar(c.rhythm));
        t.note(0)->setSlideFlags(kv::Note::ShiftSlide);
        t.drawBeat(rational(0), 0, t.system->offsetX(0, rational(0)));
        const std::vector<RecordedCall> lines = t.calls(RecordedCall::Lines);
        ASSERT_EQ(lines.size(), 1u) << c.rhythm;
        const QPointF a = lines[0].points.value(0);
        const QPointF b = lines[0].points.value(1);
        EXPECT_LT(a.x(), b.x());
        EXPECT_EQ(b.y() < a.y(), c.rises) << c.rhythm;
        EXPECT_LT(b.x(), t.system->offsetX(0, rational(1))) << "stops short of the end note";
    }
    // Out upwards and in from below on one note: two lines of 1.5 spacings (of which the
    // middle 60 % are drawn).
    Tab t(guitar("4@2:5"));
    t.note(0)->setSlideFlags(kv::Note::SlideOutUp | kv::Note::SlideInFromBelow);
    t.drawBeat(rational(0));
    const std::vector<RecordedCall> lines = t.calls(RecordedCall::Lines);
    ASSERT_EQ(lines.size(), 2u);
    for (const RecordedCall& line : lines) {
        EXPECT_NEAR(line.points.value(1).x() - line.points.value(0).x(), 0.6 * 22.5, 1e-9);
        EXPECT_LT(line.points.value(1).y(), line.points.value(0).y()) << "both rise";
    }
}

TEST(TablatureMarks, TiesAcrossSystemsGetAnArcOnEachSide)
{
    ScoreBuilder builder;
    builder.bars(2).track("e-gtr6").at(0).beats("2@2:5 2@2:7").at(1).beats("1@2:7");
    Tab t(builder.build());
    t.note(0, 0, 1)->setTieDestination(true);
    const int bottom = 160;
    t.useSystem(0, 0);
    t.tab->drawTieArcs(t.note(1), 90, 110, bottom, false);
    ASSERT_EQ(arcs(t).size(), 1u);
    EXPECT_EQ(arcs(t)[0].start, QPointF(100, bottom - 3));
    EXPECT_EQ(arcs(t)[0].end.x(), t.system->barX(0) + t.system->barWidth(0));
    EXPECT_GT(arcs(t)[0].control1.y(), arcs(t)[0].start.y()) << "bends downwards";

    t.useSystem(1, 1);
    t.tab->drawTieArcs(t.note(0, 0, 1), 90, 110, bottom, true);
    ASSERT_EQ(arcs(t).size(), 1u);
    EXPECT_EQ(arcs(t)[0].start.x(), t.system->barX(1) + t.system->signatureSpacing(1));
    EXPECT_EQ(arcs(t)[0].end, QPointF(100, bottom - 3));
    EXPECT_TRUE(arcs(t)[0].grayed);
    // The same arc again is not listed twice and stays greyed only when both are.
    t.tab->drawTieArcs(t.note(0, 0, 1), 90, 110, bottom, false);
    ASSERT_EQ(arcs(t).size(), 1u);
    EXPECT_FALSE(arcs(t)[0].grayed);

    // With standard notation shown the notation draws the ties.
    Tab shown(guitar("2@2:5 2@2:5"), 3);
    shown.note(1)->setTieDestination(true);
    shown.tab->drawTieArcs(shown.note(1), 90, 110, bottom, false);
    EXPECT_TRUE(arcs(shown).empty());
}

TEST(TablatureMarks, CapoTextsInTheFirstBarOnly)
{
    ScoreBuilder builder;
    builder.bars(2).track("e-gtr6").fill(0, 1, "1@0:3");
    Tab t(builder.build());
    t.track()->setCapoFret(3);
    EXPECT_EQ(registered(t, 0).above, (std::vector<std::string>{"37@0/1 Capo. fret 3"}));
    EXPECT_TRUE(registered(t, 1).above.empty());
    // Strings 1 to 3 of six are the indices 5, 4 and 3.
    t.track()->setPartialCapo(2, 0b111000);
    EXPECT_EQ(
        registered(t, 0).above,
        (std::vector<std::string>{"37@0/1 Capo. fret 3, partial capo. fret 5 on strings 1,2,3"}));
    t.track()->setLetRingThroughout(true);
    EXPECT_TRUE(contains(registered(t, 0).above, "22@0/1 0"));

    ScoreBuilder slash;
    slash.bars(1).track("e-gtr6").at(0).beats("1@0:3");
    Tab s(slash.build(), 4);
    s.track()->setCapoFret(3);
    EXPECT_TRUE(registered(s).above.empty()) << "a slash staff shows no capo";
}

TEST(TablatureMarks, TechniqueTextsAndLanes)
{
    // Beats: 0 slapped, 1 popped, 2 tapped note, 3 natural and artificial harmonics.
    const auto build = [](bool minimal) {
        Tab t(guitar("4@0:3 4@0:3 4@1:5 4@2:12,3:7"), 2, [=](KVRendererStylesheet& st) {
            st.setBoolValue("TablatureNotation/minimalInformationForHarmonic", minimal);
        });
        t.beat(0)->setSlapped(true);
        t.beat(1)->setPopped(true);
        t.note(2)->setTapped(true);
        t.beat(3)->note(0)->setHarmonic({0, 12.0f});
        t.beat(3)->note(1)->setHarmonic({1, 12.0f});
        return registered(t).above;
    };
    const std::vector<std::string> minimal = build(true);
    EXPECT_TRUE(contains(minimal, "33@0/1 S"));
    EXPECT_TRUE(contains(minimal, "33@1/1 P"));
    EXPECT_TRUE(contains(minimal, "33@2/1 T"));
    EXPECT_TRUE(contains(minimal, "35@3/1 A.H."));
    EXPECT_EQ(std::count_if(minimal.begin(), minimal.end(),
                            [](const std::string& s) { return s.rfind("35@", 0) == 0; }),
              1)
        << "a natural harmonic registers nothing";
    const std::vector<std::string> full = build(false);
    EXPECT_FALSE(contains(full, "35@3/1 A.H.")) << "the label is drawn beside the number";
}

TEST(TablatureMarks, PalmMuteAndLetRingRunThroughRests)
{
    Tab t(guitar("4@0:3 4 4@0:3 4"));
    t.note(0)->setPalmMute(true);
    t.beat(2)->note(0)->setPalmMute(true);
    t.note(0)->setLetRing(true);
    const std::vector<std::string> above = registered(t).above;
    EXPECT_TRUE(contains(above, "20@1/1 0")) << "rest between two palm-muted notes";
    EXPECT_FALSE(contains(above, "20@3/1 0")) << "no palm-muted note after it";
    EXPECT_FALSE(contains(above, "21@1/1 0")) << "let ring only before it";
    EXPECT_TRUE(contains(above, "21@0/1 0"));
}

TEST(TablatureMarks, HammerOnLettersWithTheirMode)
{
    Tab t(guitar("4@2:5 4@2:7 4@2:5"), 2,
          [](KVRendererStylesheet& st) { st.setIntValue("Staff/hopoMode", 1); });
    t.note(0)->setHopoOrigin(true);
    t.note(1)->setHopoOrigin(true);
    const std::vector<std::string> above = registered(t).above;
    EXPECT_TRUE(contains(above, "13@0/1 72")) << "H from 5 to 7";
    EXPECT_TRUE(contains(above, "13@1/1 80")) << "P from 7 to 5";
}

TEST(TablatureMarks, NoBankChangeOnTheScoresFirstBeat)
{
    ScoreBuilder builder;
    builder.bars(2).track("e-gtr6").fill(0, 1, "g8@0:3 2@0:3 2@0:3");
    Tab t(builder.build());
    for (int bar : {0, 1}) {
        t.beat(1, 0, bar)->setBank("some-bank");
        t.beat(2, 0, bar)->setBank("some-bank");
    }
    const auto banks = [](const std::vector<std::string>& list) {
        int n = 0;
        for (const std::string& s : list)
            n += s.rfind("77@", 0) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(banks(registered(t, 0).above), 1) << "the principal counts from its grace";
    EXPECT_EQ(banks(registered(t, 1).above), 2);
}

TEST(TablatureMarks, SimileBarsRegisterNothing)
{
    Tab t(guitar("4@0:3"));
    t.beat(0)->setSlapped(true);
    t.bar()->setSimileMark(kv::Bar::Simile);
    const Registered r = registered(t);
    EXPECT_TRUE(r.above.empty() && r.below.empty());
}

TEST(TablatureMarks, FingeringsStayInsideTheirHandsLanes)
{
    // Seven fingered strings of a seven-string guitar: the lanes below run out after five
    // right-hand kinds (6 to 10); nothing spills into the hammer-on lanes.
    Tab t(guitar("4@0:1,1:1,2:1,3:1,4:1,5:1,6:1", {}, "e-gtr7"), 2, [](KVRendererStylesheet& st) {
        st.setIntValue("TablatureNotation/rightFingeringPositionTAB", 1);
        st.setIntValue("TablatureNotation/leftFingeringPositionTAB", 0);
    });
    for (kv::Note* note : t.beat(0)->notes()) {
        note->setRightHandFingering(1);
        note->setLeftHandFingering(1);
    }
    const Registered r = registered(t);
    std::vector<std::string> kinds;
    for (const std::string& s : r.below)
        kinds.push_back(s.substr(0, s.find('@')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"6", "7", "8", "9", "10"}));
    kinds.clear();
    for (const std::string& s : r.above)
        kinds.push_back(s.substr(0, s.find('@')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"69", "70", "71", "72", "73"}));
}

TEST(TablatureMarks, CursorColours)
{
    Tab t(guitar("4@0:3"));
    const QRectF rect = t.tab->beatRect(nullptr, 1, rational(0), t.bar(), 100, 100);
    t.renderer->activateWindow();
    t.renderer->setFocus();
    const bool focused = t.renderer->hasFocus();
    t.tab->drawCursor(t.painter.get(), nullptr, 1, rational(0), t.bar(), 100, 100);
    const std::vector<RecordedCall> fills = t.calls(RecordedCall::Rects);
    ASSERT_FALSE(fills.empty());
    // The painter snaps fills to device pixels.
    EXPECT_NEAR(fills[0].rect.left(), rect.left(), 1.0);
    EXPECT_NEAR(fills[0].rect.top(), rect.top(), 1.0);
    EXPECT_NEAR(fills[0].rect.width(), rect.width(), 1.0);
    EXPECT_NEAR(fills[0].rect.height(), rect.height(), 1.0);
    EXPECT_EQ(fills[0].brush.color(),
              focused ? QColor(255, 255, 0, 64) : QColor(128, 128, 128, 64));

    // An inactive tablature cursor draws nothing without a notation cursor note.
    t.device.clear();
    t.tab->drawCursor(t.painter.get(), nullptr, 0, rational(0), t.bar(), 100, 100);
    EXPECT_TRUE(t.device.calls().empty());
}

TEST(TablatureMarks, DebugTooltipNamesTheNearestOffsetAndItsWhammyBar)
{
    Tab t(guitar("4@0:3 4@0:5"));
    kv::Beat::WhammyBar whammy;
    whammy.type = 1;
    whammy.destination = -100;
    t.beat(1)->setWhammyBar(whammy);
    const int x1 = t.system->offsetX(0, rational(1));
    const QString html = t.tab->debugHtml(QPoint(x1 - 2, 0), 0, t.entry);
    EXPECT_TRUE(html.startsWith("<p><b>Tablature/Slash</b><br/></p><b>Offset</b>: 1/1<br/>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<b>Whammy</b>:true <i>(type <b>Dive</b> origin 0, middle 0, "
                              "destination -100)</i><br/><b>Whammy extend</b>: false<br/>"))
        << html.toStdString();
}

namespace {

using Arrow = KVStringedTablatureRenderer::BendArrow;

// Whether the painter drew something ending at an arrow's head: the first corner of a filled
// head or the far end of a line.
bool drawnTo(const Tab& t, const QPointF& head)
{
    const auto same = [](const QPointF& a, const QPointF& b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
    };
    for (const RecordedCall& call : t.device.calls()) {
        if (call.kind == RecordedCall::Path && !call.path.isEmpty() &&
            same(QPointF(call.path.elementAt(0)), head))
            return true;
        if (call.kind == RecordedCall::Lines && call.points.size() >= 2 &&
            same(call.points.value(1), head))
            return true;
    }
    return false;
}

// The drawn texts other than fret numbers.
QStringList labels(const Tab& t)
{
    QStringList found;
    for (const QString& text : t.texts()) {
        bool number = false;
        text.toInt(&number);
        if (!number)
            found << text;
    }
    return found;
}

} // namespace

TEST(TablatureMarks, BendArrowsByType)
{
    // One bent note on string 2 of six, three spacings of 15 below the top line at y 100.
    // Without a tie the arrow spans two spacings; types 2, 6 and 7 start above the fret
    // number, the others half a spacing right of the beat.
    const int top = 100;
    const int sy = top + 3 * 15;
    const int up = sy - 9;           // s/2 + 2 above the string
    const int full = top - 37;       // bendHeight(100) above the top line
    const int half = top - 24;       // bendHeight(50)
    const int oneAndHalf = top - 60; // bendHeight(150)
    struct Case
    {
        kv::Note::Bend bend;
        // Arrows relative to the beat x.
        std::vector<Arrow> arrows;
        QStringList texts;
    } cases[] = {
        {{1, 0, 0, 100}, {{Arrow::Up, {7, sy}, {37, full}, 100, true}}, {"full"}},
        {{2, 100, 0, 100}, {{Arrow::Straight, {0, up}, {0, full}, 100, true}}, {"full"}},
        {{3, 100, 0, 100}, {{Arrow::Dotted, {7, full}, {37, full}, 0, false}}, {}},
        {{4, 100, 0, 0}, {{Arrow::Release, {7, full}, {37, sy}, 0, false}}, {}},
        {{5, 0, 100, 0},
         {{Arrow::Up, {7, sy}, {22, full}, 100, true},
          {Arrow::Release, {22, full}, {37, sy}, 0, false}},
         {"full"}},
        {{6, 50, 0, 150},
         {{Arrow::Straight, {0, up}, {0, half}, 50, true},
          {Arrow::Up, {0, half}, {30, oneAndHalf}, 150, true}},
         {QString(QChar(0x00BD)), QString("1") + QChar(0x00BD)}},
        {{7, 100, 0, 0},
         {{Arrow::Straight, {0, up}, {0, full}, 100, true},
          {Arrow::Release, {0, full}, {30, up}, 0, false}},
         {"full"}},
    };
    for (const Case& c : cases) {
        Tab t(guitar("4@2:5 4@2:7"));
        t.note(0)->setBend(c.bend);
        const int bx = t.system->offsetX(0, rational(0));
        std::vector<Arrow> expected = c.arrows;
        for (Arrow& a : expected) {
            a.from.rx() += bx;
            a.to.rx() += bx;
        }
        EXPECT_EQ(t.tab->bendArrows(t.beat(0), top), expected) << "type " << c.bend.type;
        t.drawBeat(rational(0), 0, bx, top);
        EXPECT_EQ(labels(t), c.texts) << "type " << c.bend.type;
        for (const Arrow& a : expected)
            EXPECT_TRUE(drawnTo(t, a.to))
                << "type " << c.bend.type << " head at " << a.to.x() << "," << a.to.y();
    }

    // The arrows take the grey pen of a reduced beat, black otherwise.
    Tab t(guitar("4@2:5"));
    t.note(0)->setBend({2, 100, 0, 100});
    for (bool reduced : {true, false}) {
        t.device.clear();
        t.tab->drawBends(t.painter.get(), t.beat(0), top, reduced);
        const std::vector<RecordedCall> lines = t.calls(RecordedCall::Lines);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].pen.color(), reduced ? t.tab->grayedPen().color() : QColor(Qt::black));
    }
}

TEST(TablatureMarks, UniformChordBendsLabelOnlyTheFirstArrow)
{
    // Two strings released alike: both arrows end at the first note's string.
    Tab t(guitar("4@2:5,4:7 4@2:5"));
    const std::vector<kv::Note*> notes = t.beat(0)->notes();
    ASSERT_EQ(notes.size(), 2u);
    for (kv::Note* note : notes)
        note->setBend({1, 0, 0, 100});
    std::vector<Arrow> arrows = t.tab->bendArrows(t.beat(0), 100);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_TRUE(arrows[0].label);
    EXPECT_FALSE(arrows[1].label);
    t.drawBeat(rational(0), 0, t.system->offsetX(0, rational(0)), 100);
    EXPECT_EQ(labels(t), QStringList{"full"});

    for (kv::Note* note : notes)
        note->setBend({4, 100, 0, 0});
    arrows = t.tab->bendArrows(t.beat(0), 100);
    ASSERT_EQ(arrows.size(), 2u);
    const double firstString = t.tab->stringY(100, t.bar(), notes[0]->string());
    EXPECT_EQ(arrows[0].to.y(), firstString);
    EXPECT_EQ(arrows[1].to.y(), firstString) << "the first note's destination level";

    // Different bends are drawn and labelled each on their own.
    notes[0]->setBend({1, 0, 0, 100});
    notes[1]->setBend({1, 0, 0, 50});
    arrows = t.tab->bendArrows(t.beat(0), 100);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_TRUE(arrows[0].label && arrows[1].label);
    EXPECT_NE(arrows[0].to.y(), arrows[1].to.y());
}

TEST(TablatureMarks, TiedBendsRunAlongTheirTieChain)
{
    // A bend held over two tied notes ends a spacing before the next fresh note.
    Tab t(guitar("4@2:5 4@2:5 4@2:5 4@2:7"));
    t.note(0)->setBend({1, 0, 0, 100});
    t.note(1)->setTieDestination(true);
    t.note(2)->setTieDestination(true);
    const int s = 15;
    const auto x = [&](int beat) { return double(t.system->offsetX(0, rational(beat))); };
    std::vector<Arrow> arrows = t.tab->bendArrows(t.beat(0), 100);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].to.x(), x(3) - s);
    EXPECT_TRUE(t.tab->bendArrows(t.beat(1), 100).empty()) << "tied notes draw no arrow";

    // A stopper on a tied note ends it a spacing before that note; a tied note bending again
    // ends it at its own beat.
    t.note(2)->setBend({0, 0, 0, 0, true});
    EXPECT_EQ(t.tab->bendArrows(t.beat(0), 100)[0].to.x(), x(2) - s);
    t.note(2)->setBend({4, 100, 0, 0});
    EXPECT_EQ(t.tab->bendArrows(t.beat(0), 100)[0].to.x(), x(2));

    // Types 2 and 6 draw a dotted line at the pre-bent level along the tie.
    t.note(0)->setBend({2, 100, 0, 100});
    t.note(2)->setBend({});
    arrows = t.tab->bendArrows(t.beat(0), 100);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[1].kind, Arrow::Dotted);
    EXPECT_EQ(arrows[1].from, arrows[0].to);
    EXPECT_EQ(arrows[1].to, QPointF(x(3) - s, arrows[0].to.y()));
}

TEST(TablatureMarks, TiedBendsAcrossSystems)
{
    ScoreBuilder builder;
    builder.bars(2).track("e-gtr6").at(0).beats("2@2:5 2@2:5").at(1).beats("2@2:5 2@2:7");
    Tab t(builder.build());
    t.note(1)->setBend({1, 0, 0, 100});
    t.note(0, 0, 1)->setTieDestination(true);

    // Up to the end of the system less a spacing.
    t.useSystem(0, 0);
    std::vector<Arrow> arrows = t.tab->bendArrows(t.beat(1), 100);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].to.x(), t.system->barX(0) + t.system->barWidth(0) - 15);

    // The next system carries the bend on from its first beat, at the beat itself.
    t.useSystem(1, 1);
    const int bx = t.system->offsetX(1, rational(0));
    arrows = t.tab->bendArrows(t.beat(0, 0, 1), 100);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0], (Arrow{Arrow::Up, {double(bx), 145}, {double(bx + 30), 63}, 100, true}));

    // Within one system the tied note draws nothing of its own.
    t.useSystem(0, 1);
    EXPECT_TRUE(t.tab->bendArrows(t.beat(0, 0, 1), 100).empty());
}
