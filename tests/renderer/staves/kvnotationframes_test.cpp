#include "kv/bar.h"
#include "kv/keysignature.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/timesignature.h"
#include "kv/track.h"
#include "renderer/drawnsystem.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvrenderertypes.h"
#include "renderer/interfaces/textfontrole.h"
#include "renderer/kvrendererimpl.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::ScoreBuilder;

constexpr int Space = 10;

void spaced(KVRendererStylesheet& stylesheet)
{
    stylesheet.setIntValue("Global/spaceSizePixel", Space);
}

// A guitar shown as standard notation, quarters in every bar, after `setup` shaped the score.
DrawnSystem notation(int bars, const std::function<void(ScoreBuilder&)>& setup = {},
                     const std::function<void(KVRendererStylesheet&)>& style = spaced)
{
    ScoreBuilder builder;
    builder.bars(bars).track("e-gtr6", "Lead").fill(0, bars - 1, "4@1:3 4@2:5 4@3:0 4@4:2");
    if (setup)
        setup(builder);
    return DrawnSystem(builder.build(), {1}, style);
}

} // namespace

TEST(BarFrames, ClefAtTheStartWithItsHitZone)
{
    auto d = notation(2);
    d.draw();
    const std::vector<QPointF> clefs = d.glyphs(Glyph::GClef);
    ASSERT_EQ(clefs.size(), 1u) << "only bar 0 shows a clef";
    // The clef stands half a line spacing into the bar, its anchor on the G line (line 6).
    const QPointF anchor = d.impl->glyphLeftAnchor(1.0f, Glyph::GClef);
    EXPECT_DOUBLE_EQ(clefs[0].x(), d.barLeft(0) + Space / 2);
    EXPECT_NEAR(clefs[0].y() + anchor.y(), d.lineTop(0) + 3 * Space, 0.01);
    ASSERT_FALSE(d.system->hitZones().isEmpty());
    const HitZone& zone = d.system->hitZones().front();
    EXPECT_EQ(zone.type, ClefZone);
    EXPECT_EQ(zone.staffIndex, 0);
    EXPECT_EQ(zone.rect.topLeft(), (clefs[0] - QPointF(d.origin)).toPoint());
    EXPECT_EQ(zone.rect.size(), d.impl->glyphInkRect(1.0f, Glyph::GClef).size().toSize());
}

// A score file may change the clef between two beats (MusicXML's reader puts it on a beat): the
// clef shows, smaller, in the room before the first beat it applies to; of several changes
// before one beat, the clef in force there.
TEST(BarFrames, AClefChangedInsideTheBarShowsBeforeTheFirstBeatItAppliesTo)
{
    using utils::rational;
    constexpr float MidBarScale = 0.75f;
    const struct
    {
        const char* name;
        std::vector<kv::Bar::ClefChange> changes; // in quarters; the beats stand at 0, 1, 2, 3
        int beforeBeat;                           // -1: drawn nowhere
    } cases[] = {
        {"on a beat", {{rational(2), kv::Bar::Bass}}, 2},
        {"halfway between two beats", {{rational(3, 2), kv::Bar::Bass}}, 2},
        {"just after a beat", {{rational(17, 16), kv::Bar::Bass}}, 2},
        {"just after the first beat", {{rational(1, 16), kv::Bar::Bass}}, 1},
        {"two changes before one beat",
         {{rational(5, 4), kv::Bar::Alto}, {rational(3, 2), kv::Bar::Bass}},
         2},
        {"after the last beat", {{rational(7, 2), kv::Bar::Bass}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = notation(1, [&](ScoreBuilder& builder) {
            ASSERT_TRUE(builder.score().track(0)->bar(0, 0)->setClefChanges(c.changes));
        });
        d.device.nameGlyphPixmaps(d.impl, MidBarScale);
        d.draw();
        std::vector<QPointF> heads = d.glyphs(Glyph::quarter);
        ASSERT_EQ(heads.size(), 4u);
        std::sort(heads.begin(), heads.end(),
                  [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const std::vector<QPointF> bass = d.glyphs(Glyph::FClef, MidBarScale);
        EXPECT_TRUE(d.glyphs(Glyph::CClef, MidBarScale).empty()) << "the alto clef gave way";
        if (c.beforeBeat < 0) {
            EXPECT_TRUE(bass.empty());
            continue;
        }
        ASSERT_EQ(bass.size(), 1u);
        const double right = bass[0].x() + d.impl->glyphInkRect(MidBarScale, Glyph::FClef).right();
        EXPECT_GT(bass[0].x(), heads[size_t(c.beforeBeat) - 1].x());
        EXPECT_LT(right, heads[size_t(c.beforeBeat)].x()) << "in the room kept before the beat";
    }
}

TEST(BarFrames, KeyChangesCancelTheOldKeyBeforeTheNewOne)
{
    // 3 sharps, 2 flats, 4 sharps, 1 sharp, C.
    const int keys[] = {3, -2, 4, 1, 0};
    auto d = notation(5, [&](ScoreBuilder& b) {
        for (int bar = 0; bar < 5; ++bar)
            b.keySignature(bar, keys[bar]);
    });
    d.draw();
    struct Expected
    {
        int naturals;
        int glyph;
        int count;
    } expected[] = {
        {0, Glyph::sharp, 3}, {3, Glyph::flat, 2}, // min(3, 7 - 2) naturals
        {2, Glyph::sharp, 4},                      // min(2, 7 - 4)
        {3, Glyph::sharp, 1},                      // the old key's accidentals 1 to 3
        {1, Glyph::sharp, 0},
    };
    // The signature's glyphs, apart from the accidentals of the notes.
    const auto signature = [&](int glyph, int bar) {
        return d.glyphs(glyph, 1.0f, d.barLeft(bar),
                        d.barLeft(bar) + d.system->signatureSpacing(bar));
    };
    for (int bar = 0; bar < 5; ++bar) {
        SCOPED_TRACE(bar);
        const auto naturals = signature(Glyph::natural, bar);
        const auto sharps = signature(Glyph::sharp, bar);
        const auto flats = signature(Glyph::flat, bar);
        EXPECT_EQ(int(naturals.size()), expected[bar].naturals);
        const auto& key = expected[bar].glyph == Glyph::sharp ? sharps : flats;
        EXPECT_EQ(int(key.size()), expected[bar].count);
        EXPECT_EQ(int((expected[bar].glyph == Glyph::sharp ? flats : sharps).size()), 0);
        // Naturals come first, then the new key, each row spaced a line spacing.
        if (!naturals.empty() && !key.empty()) {
            EXPECT_LT(naturals.back().x(), key.front().x());
        }
        for (const auto* row : {&naturals, &key}) {
            for (size_t i = 1; i < row->size(); ++i)
                EXPECT_DOUBLE_EQ((*row)[i].x() - (*row)[i - 1].x(), Space);
        }
    }
    // Going from 4 sharps to 1, the naturals stand where the old key's sharps 1 to 3 stood.
    const auto old = signature(Glyph::sharp, 2);
    const auto naturals = signature(Glyph::natural, 3);
    ASSERT_EQ(old.size(), 4u);
    ASSERT_EQ(naturals.size(), 3u);
    const double lift = d.impl->glyphLeftAnchor(1.0f, Glyph::natural).y() -
                        d.impl->glyphLeftAnchor(1.0f, Glyph::sharp).y();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(naturals[size_t(i)].y() + lift, old[size_t(i + 1)].y(), 1.0) << i;
}

TEST(BarFrames, TimeSignatureGlyphs)
{
    using Symbol = kv::TimeSignature::Symbol;
    // The symbol is drawn where the score writes it, or for every 4/4 and 2/2 when the style asks.
    struct Case
    {
        int numerator;
        int denominator;
        bool symbols;
        Symbol written;
        std::vector<int> glyphs;
    } cases[] = {
        {4, 4, false, Symbol::None, {Glyph::digit_4, Glyph::digit_4}},
        {4, 4, true, Symbol::None, {Glyph::timeSignatureC}},
        {2, 2, true, Symbol::None, {Glyph::timeSignatureCBarre}},
        {4, 4, false, Symbol::Common, {Glyph::timeSignatureC}},
        {2, 2, false, Symbol::Cut, {Glyph::timeSignatureCBarre}},
        {3, 4, true, Symbol::None, {Glyph::digit_3, Glyph::digit_4}},
        {12, 8, false, Symbol::None, {Glyph::digit_1, Glyph::digit_2, Glyph::digit_8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.numerator << "/" << c.denominator << " " << int(c.written));
        ScoreBuilder builder;
        builder.bars(1, c.numerator, c.denominator).track("e-gtr6");
        builder.score().masterTrack()->masterBar(0)->setTimeSignature(
            kv::TimeSignature(c.numerator, c.denominator, c.written));
        DrawnSystem d(builder.build(), {1}, [&](KVRendererStylesheet& s) {
            spaced(s);
            s.setBoolValue("Staff/drawTimeSignatureC", c.symbols);
        });
        d.draw();
        std::vector<int> drawn;
        for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
            if (call.glyph >= Glyph::digit_0 && call.glyph <= Glyph::timeSignatureCBarre)
                drawn.push_back(call.glyph);
        }
        EXPECT_EQ(drawn, c.glyphs);
        if (c.numerator == 12) {
            // "1" and "2" side by side, centred over the "8".
            const QPointF one = d.glyphs(Glyph::digit_1).at(0);
            const QPointF two = d.glyphs(Glyph::digit_2).at(0);
            const QPointF eight = d.glyphs(Glyph::digit_8).at(0);
            const auto width = [&](int g) { return int(d.impl->glyphInkRect(1.0f, g).width()); };
            EXPECT_NEAR(two.x(), one.x() + width(Glyph::digit_1), 0.01);
            EXPECT_NEAR(one.y(), two.y(), 0.01);
            EXPECT_NEAR(eight.y() - one.y(), 2 * Space, 0.01);
            const double pair = one.x() + (width(Glyph::digit_1) + width(Glyph::digit_2)) / 2;
            EXPECT_NEAR(pair, eight.x() + width(Glyph::digit_8) / 2, 1.0);
        }
    }
}

TEST(BarFrames, RepeatSignsCountsAndTheFinalBar)
{
    // Bars 1-2 repeated three times, bar 3 repeated twice right after, a double bar at bar 4,
    // the end of the score at bar 5.
    auto d = notation(6, [](ScoreBuilder& b) {
        b.repeat(1, 2, 3).repeat(3, 3, 2);
        b.score().masterTrack()->masterBar(4)->setDoubleBar(true);
    });
    d.draw();
    const int thick = Space / 2; // "Staff/repeatWidth" 0.5
    const int gap = Space / 2;   // "Staff/repeatSpace" 0.5

    // Thick lines: bar 1's start, bar 2's and bar 3's ends, the final bar; bar 3's start
    // shares bar 2's.
    std::vector<double> thickLefts;
    for (const RecordedCall& call : d.calls(RecordedCall::Rects)) {
        if (qRound(call.rect.width()) == thick && call.brush.color() == Qt::black)
            thickLefts.push_back(call.rect.left());
    }
    const int sig1 = d.system->signatureSpacing(1);
    const std::vector<double> expectedThick = {
        double(d.barLeft(1) + sig1 + 1), double(d.barRight(2) + 1 - thick),
        double(d.barRight(3) + 1 - thick), double(d.barRight(5) + 1 - thick)};
    EXPECT_EQ(thickLefts, expectedThick);

    // Dots: two per repeat sign, none at the final bar.
    EXPECT_EQ(d.glyphs(Glyph::augmentationDot).size(), 8u);
    EXPECT_TRUE(d.glyphsInBar(Glyph::augmentationDot, 5).empty());

    // Only the count of three is written, centred on the end line, above the staff.
    EXPECT_TRUE(d.texts("2x").empty());
    const auto three = d.texts("3x");
    ASSERT_EQ(three.size(), 1u);
    const QRectF r = d.impl->textRect(BigBold, 1.0f, QStringLiteral("3x"));
    EXPECT_NEAR(three[0].points.value(0).x(), d.barRight(2) + 1 + r.x() - r.width() / 2, 0.5);
    EXPECT_NEAR(three[0].points.value(0).y(), d.lineTop(2) - 3 * Space / 2, 0.5);

    // Bar lines: bars 3 and 4 follow repeat ends and have no opening line of their own; the
    // double bar's inner line; the system's closing line.
    EXPECT_TRUE(d.verticalLinesAt(d.barLeft(3)).empty());
    EXPECT_TRUE(d.verticalLinesAt(d.barLeft(4)).empty());
    for (int bar : {0, 1, 2, 5})
        EXPECT_FALSE(d.verticalLinesAt(d.barLeft(bar)).empty()) << bar;
    EXPECT_EQ(d.verticalLinesAt(d.barRight(4) - gap).size(), 1u);
    EXPECT_FALSE(d.verticalLinesAt(d.barRight(5)).empty());
    // Bar 3's staff lines move right under the shared thick line.
    bool shifted = false;
    for (const RecordedCall& call : d.calls(RecordedCall::Lines)) {
        const QPointF a = call.points.value(0);
        if (qAbs(a.y() - (d.lineTop(3) + 0.5)) < 0.01 &&
            qAbs(a.x() - (d.barLeft(3) + (thick - 1) / 2 + 0.5)) < 0.01)
            shifted = true;
    }
    EXPECT_TRUE(shifted);
}

TEST(BarFrames, NoRepeatCountBeforeTheMatchingEnding)
{
    for (const bool onOwnBar : {false, true}) {
        auto d = notation(3, [&](ScoreBuilder& b) {
            b.repeat(0, 0, 3);
            // Ending 3 follows the repeat, or the repeated bar's own highest ending is 3.
            b.score().masterTrack()->masterBar(onOwnBar ? 0 : 1)->setAlternateEndingMask(0x4);
        });
        d.draw();
        EXPECT_TRUE(d.texts("3x").empty()) << onOwnBar;
    }
}

TEST(BarFrames, FreeTimeAndKeyChangesEndWithDoubleBars)
{
    // Bars 0 and 1 in free time, bar 2 not; a key change at bar 3.
    auto d = notation(4, [](ScoreBuilder& b) {
        b.score().masterTrack()->masterBar(0)->setFreeTime(true);
        b.score().masterTrack()->masterBar(1)->setFreeTime(true);
        b.keySignature(3, 2);
    });
    d.draw();
    const int gap = Space / 2;
    // Between the two free-time bars the line is dashed; elsewhere solid.
    const auto between = d.verticalLinesAt(d.barLeft(1));
    ASSERT_FALSE(between.empty());
    EXPECT_EQ(between.front().pen.style(), Qt::DashLine);
    EXPECT_EQ(d.verticalLinesAt(d.barLeft(2)).front().pen.style(), Qt::SolidLine);
    // Free time ending (bar 1) and the bar before the key change (bar 2) end with double bars;
    // bar 0, still in free time after it, does not.
    EXPECT_EQ(d.verticalLinesAt(d.barRight(1) - gap).size(), 1u);
    EXPECT_EQ(d.verticalLinesAt(d.barRight(2) - gap).size(), 1u);
    EXPECT_TRUE(d.verticalLinesAt(d.barRight(0) - gap).empty());
    // The free-time parentheses stand around the signature of bar 0 only.
    EXPECT_EQ(d.glyphs(Glyph::OpenParenthesisFreeTime).size(), 1u);
    EXPECT_EQ(d.glyphs(Glyph::CloseParenthesisFreeTime).size(), 1u);
    EXPECT_LT(d.glyphs(Glyph::OpenParenthesisFreeTime)[0].x(), d.barRight(0));
}

TEST(BarFrames, MultiStaffTrackDrawsEachBarLineOnceThroughTheTrack)
{
    ScoreBuilder builder;
    builder.bars(2).track("piano", "Piano");
    builder.currentTrack().setStaffCount(2);
    builder.repeat(0, 0, 3);
    DrawnSystem d(builder.build(), {1}, spaced);
    ASSERT_EQ(d.impl->staffEntries().size(), 2);
    d.draw();
    // The first staff's opening line runs down to the second staff's top line, the second
    // staff's through its own lines; the system line joins both from the first top line to the
    // last bottom line.
    const auto lines = d.verticalLinesAt(d.barLeft(0));
    std::vector<std::pair<double, double>> spans;
    for (const RecordedCall& call : lines)
        spans.emplace_back(call.points.value(0).y(), call.points.value(1).y());
    std::sort(spans.begin(), spans.end());
    const std::vector<std::pair<double, double>> expected = {
        {d.lineTop(0, 0) + 0.5, d.lineTop(0, 1) + 0.5},
        {d.lineTop(0, 0) + 0.5, d.lineTop(0, 1) + 4 * Space + 0.5},
        {d.lineTop(0, 1) + 0.5, d.lineTop(0, 1) + 4 * Space + 0.5}};
    EXPECT_EQ(spans, expected);
    // The count is written once, over the first staff.
    ASSERT_EQ(d.texts("3x").size(), 1u);
    EXPECT_LT(d.texts("3x")[0].points.value(0).y(), d.lineTop(0, 0));
}

TEST(BarFrames, TablatureStavesGetFramesWithoutKeyOrTimeNextToNotation)
{
    for (const int types : {2, 3}) {
        SCOPED_TRACE(types);
        DrawnSystem d(ScoreBuilder().bars(2).track("e-gtr6").keySignature(0, 2).build(), {types},
                      spaced);
        d.draw();
        const int tab = types == 3 ? 1 : 0;
        const int ls = int(Space * 1.5);
        // Six string lines on the tablature staff.
        int strings = 0;
        for (const RecordedCall& call : d.calls(RecordedCall::Lines)) {
            const QPointF a = call.points.value(0);
            const QPointF b = call.points.value(1);
            if (qAbs(a.y() - b.y()) < 0.01 && a.x() > d.barLeft(0, tab) &&
                a.x() < d.barLeft(0, tab) + 5 && a.y() >= d.lineTop(0, tab) &&
                a.y() <= d.lineTop(0, tab) + 5 * ls + 1)
                ++strings;
        }
        EXPECT_EQ(strings, 6);
        EXPECT_EQ(d.glyphs(Glyph::tabClef, 1.5f).size(), 1u);
        // The key and time are drawn once, on the notation staff when there is one, else not
        // at all: tablature draws no key signature.
        EXPECT_EQ(d.glyphs(Glyph::sharp).size(), types == 3 ? 2u : 0u);
        size_t digits = 0;
        for (const QPointF& p : d.glyphs(Glyph::digit_4, 1.5f))
            digits += p.y() >= d.lineTop(0, tab) - ls && p.y() < d.lineTop(0, tab) + 6 * ls;
        EXPECT_EQ(digits, types == 3 ? 0u : 2u);
    }
}

TEST(BarFrames, TablatureRepeatStartsKeepTheirThinLineInSight)
{
    // Repeat starts at the system's start (after the clefs) and in its middle, on a guitar
    // shown as notation and tablature: on the tablature staff the thin line stands one gap
    // right of the thick line, at the tablature's own spacing, and nothing drawn later (the
    // fret numbers clear their background) covers it between the outer strings.
    ScoreBuilder builder;
    builder.bars(3).track("e-gtr6").fill(0, 2, "4@0:12 4@5:12 4@2:5 4@3:7");
    builder.repeat(0, 0, 2).repeat(2, 2, 2);
    DrawnSystem d(builder.build(), {3}, spaced);
    d.draw();
    const int tab = 1;
    const int ls = int(Space * 1.5);
    const int thick = ls / 2; // "Staff/repeatWidth" 0.5 of the tablature's spacing
    const int gap = ls / 2;   // "Staff/repeatSpace" 0.5
    const std::vector<RecordedCall>& calls = d.device.calls();
    for (const int bar : {0, 2}) {
        SCOPED_TRACE(bar);
        const int top = d.lineTop(bar, tab);
        const int bottom = top + 5 * ls;
        const double tx = d.barLeft(bar, tab) + d.system->signatureSpacing(bar);
        size_t thickAt = calls.size();
        for (size_t i = 0; i < calls.size(); ++i) {
            const RecordedCall& c = calls[i];
            if (c.kind == RecordedCall::Rects && c.brush.color() == Qt::black &&
                qRound(c.rect.left()) == tx + 1 && qRound(c.rect.width()) == thick &&
                qAbs(c.rect.top() - top) < 0.5)
                thickAt = i;
        }
        ASSERT_LT(thickAt, calls.size()) << "thick line";
        const double xt = tx + thick + gap;
        EXPECT_GT(xt, calls[thickAt].rect.right()) << "the thin line stands clear of the thick";
        size_t thinAt = calls.size();
        for (size_t i = thickAt; i < calls.size(); ++i) {
            const RecordedCall& c = calls[i];
            if (c.kind == RecordedCall::Lines && qAbs(c.points.value(0).x() - xt) < 0.01 &&
                qAbs(c.points.value(1).x() - xt) < 0.01 && c.points.value(0).y() <= top + 1 &&
                c.points.value(1).y() >= bottom) {
                thinAt = i;
                break;
            }
        }
        ASSERT_LT(thinAt, calls.size()) << "thin line at " << xt;
        for (size_t i = thinAt + 1; i < calls.size(); ++i) {
            const RecordedCall& c = calls[i];
            if (c.kind == RecordedCall::Rects && c.rect.left() <= xt && c.rect.right() >= xt &&
                c.rect.bottom() > top && c.rect.top() < bottom)
                ADD_FAILURE() << "covered by " << c.toString().toStdString();
        }
    }
}
