#include "kv/bar.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/drawnsystem.h"
#include "renderer/glyphid.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/kvrendererstylesheet.h"
#include "renderer/textfontrole.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::ScoreBuilder;

constexpr int Space = 10;

std::function<void(KVRendererStylesheet&)> style(int barIndexDrawType = 0)
{
    return [=](KVRendererStylesheet& s) {
        s.setIntValue("Global/spaceSizePixel", Space);
        s.setIntValue("System/barIndexDrawType", barIndexDrawType);
    };
}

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
    struct Case
    {
        int drawType;
        bool anacrusis;
        int firstBar;
        std::vector<QString> numbers; // per bar of the system, empty for none
    } cases[] = {
        {0, false, 0, {"1", "2", "3"}}, {1, false, 0, {"1", "", ""}}, {1, false, 1, {"2", "", ""}},
        {2, false, 0, {"", "", ""}},    {0, true, 0, {"", "1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.drawType << " anacrusis " << c.anacrusis
                                        << " from " << c.firstBar);
        DrawnSystem d(quarters(5, c.anacrusis), {1}, style(c.drawType), c.firstBar, c.firstBar + 2);
        d.draw();
        size_t numbers = 0;
        for (const RecordedCall& call : d.calls(RecordedCall::Text))
            numbers += call.text.toInt() > 0;
        size_t found = 0;
        for (int i = 0; i < 3; ++i) {
            const int bar = c.firstBar + i;
            if (c.numbers[size_t(i)].isEmpty())
                continue;
            const auto drawn = d.texts(c.numbers[size_t(i)]);
            ASSERT_EQ(drawn.size(), 1u) << bar;
            ++found;
            const QPointF at = drawn[0].points.value(0);
            EXPECT_DOUBLE_EQ(at.x(), d.barLeft(bar) + d.system->signatureSpacing(bar) - 2);
            EXPECT_DOUBLE_EQ(at.y(), d.lineTop(bar) - 2);
            EXPECT_EQ(drawn[0].pen.color(), QColor(Qt::darkGray)) << "grey on screen";
        }
        EXPECT_EQ(numbers, found) << "no other number";
    }
}

TEST(SystemDrawing, MultiRestOnTheNotationStaffOnly)
{
    ScoreBuilder builder;
    builder.bars(6).track("e-gtr6", "Lead").fill(0, 0, "1@1:0").fill(5, 5, "1@1:0");
    DrawnSystem d(builder.build(), {3}, style());
    d.view->setMultiRest(true);
    d.impl->refreshScoreView();
    d.system = d.ShownSystem::system(0, 5, true);
    for (int bar = 2; bar <= 4; ++bar)
        ASSERT_TRUE(d.system->isBarCollapsed(bar)) << bar;
    d.draw();
    const auto count = d.texts("4");
    ASSERT_EQ(count.size(), 1u) << "once, on the notation staff";
    const int left = d.barLeft(1) + d.system->signatureSpacing(1) + 2 * Space;
    const int right = d.barRight(1) - 2 * Space;
    const QRectF box = d.impl->textRect(BigBold, 1.0f, QStringLiteral("4"));
    EXPECT_NEAR(count[0].points.value(0).x(), (left + right) / 2 - box.width() / 2, 0.5);
    EXPECT_LT(count[0].points.value(0).y(), d.lineTop(1, 0));
    // The rest bar and its two end strokes, all black, on the notation staff.
    const int centre = d.lineTop(1, 0) + 2 * Space;
    std::vector<QRectF> rects;
    for (const RecordedCall& call : d.calls(RecordedCall::Rects)) {
        if (call.brush.color() == Qt::black && call.rect.left() >= left &&
            call.rect.right() <= right)
            rects.push_back(call.rect);
    }
    const std::vector<QRectF> expected = {
        QRectF(left, centre - 3 * Space / 4 / 2, right - left, 3 * Space / 4),
        QRectF(left, centre - Space, Space / 3, 2 * Space),
        QRectF(right - Space / 3, centre - Space, Space / 3, 2 * Space)};
    EXPECT_EQ(rects, expected);
}

TEST(SystemDrawing, SimileMarks)
{
    auto score = quarters(4);
    score->modelPrivate()->track(0)->bar(1, 0)->setSimileMark(kv::Bar::Simile);
    score->modelPrivate()->track(0)->bar(2, 0)->setSimileMark(kv::Bar::DoubleSimileFirst);
    score->modelPrivate()->track(0)->bar(3, 0)->setSimileMark(kv::Bar::DoubleSimileSecond);
    DrawnSystem d(std::move(score), {1}, style());
    d.draw();
    const auto anchored = [&](int glyph) {
        std::vector<QPointF> points = d.glyphs(glyph);
        for (QPointF& p : points)
            p += d.impl->glyphLeftAnchor(1.0f, unsigned(glyph));
        return points;
    };
    const int width = d.barRight(1) - d.barLeft(1);
    const auto single = anchored(Glyph::simileMark);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_NEAR(single[0].x(), d.barLeft(1) + width / 2, 0.01);
    EXPECT_NEAR(single[0].y(), d.lineTop(1) + 2 * Space, 0.01);
    // The two-bar mark sits on the bar line before its second bar.
    const auto twoBars = anchored(Glyph::simileMarkDouble);
    ASSERT_EQ(twoBars.size(), 1u);
    EXPECT_NEAR(twoBars[0].x(), d.barLeft(3), 0.01);
    EXPECT_NEAR(twoBars[0].y(), d.lineTop(3) + 2 * Space, 0.01);
}

TEST(SystemDrawing, RepairedRecordsKeepBeatsOnTheFramesOrigin)
{
    // The score loses its last bar after the system was built: drawing repairs the system,
    // which puts the position back, and must still place the beats from the given origin.
    DrawnSystem d(quarters(4), {1}, style());
    ASSERT_EQ(d.system->lastBar(), 3);
    d.score->modelPrivate()->removeBars(3, 1);
    d.draw(300, 70);
    EXPECT_EQ(d.system->lastBar(), 2);
    EXPECT_EQ(d.system->position(), QPoint(300, 70));
    for (int bar = 0; bar <= 2; ++bar) {
        for (const utils::rational& offset : d.system->offsetSets()[size_t(bar)]) {
            const int x = d.system->offsetX(bar, offset);
            EXPECT_GT(x, d.barLeft(bar) + d.system->signatureSpacing(bar)) << bar;
            EXPECT_LT(x, d.barRight(bar)) << bar;
        }
        EXPECT_FALSE(d.verticalLinesAt(d.barLeft(bar)).empty()) << bar;
    }
}

TEST(SystemDrawing, BarsOutsideTheClipAreSkipped)
{
    DrawnSystem d(quarters(3), {1}, style());
    d.origin = QPoint(0, 0);
    QPainter qpainter(&d.device);
    KVPainter painter(&qpainter, 1.0f, 96, false, false);
    const int right = d.barRight(0) - 1;
    d.system->draw(&painter, 0, 0, right, 800, 0, 0);
    EXPECT_TRUE(d.system->barLayout(0).drawnFlag);
    EXPECT_FALSE(d.system->barLayout(1).drawnFlag);
    EXPECT_FALSE(d.system->barLayout(2).drawnFlag);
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
        if (c.piano)
            builder.currentTrack().setStaffCount(2);
        DrawnSystem d(builder.build(), {c.piano ? 1 : 3}, [&](KVRendererStylesheet& s) {
            style()(s);
            s.setIntValue("System/bracketExtendMode", c.mode);
        });
        d.draw();
        int paths = 0;
        for (const RecordedCall& call : d.calls(RecordedCall::Path))
            paths += call.path.boundingRect().left() < d.barLeft(0) ? 1 : 0;
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(SystemDrawing, EditModeShowsTheButtonsAndNoBarNumbers)
{
    DrawnSystem d(quarters(3), {1}, style());
    d.impl->setRenderFlags(RenderDesignMode);
    ASSERT_TRUE(d.system->isEditMode());
    d.draw();
    std::vector<QPointF> buttons;
    std::vector<QPointF> handles;
    const QSizeF pull = d.impl->pullPixmap().size();
    for (const RecordedCall& call : d.calls(RecordedCall::Pixmap)) {
        if (call.glyph < 0)
            (call.pixmapSize == pull ? handles : buttons).push_back(call.rect.topLeft());
    }
    const auto& s = *d.system;
    // One width handle per bar: the last one drags the width of the score's last system.
    std::vector<QPointF> expectedHandles;
    for (int bar = 0; bar <= 2; ++bar)
        expectedHandles.emplace_back(s.resizeHandleRect(bar, 0).topLeft());
    EXPECT_EQ(handles, expectedHandles);
    const int first = s.firstStaff();
    const std::vector<QPointF> expected = {QPointF(s.moreBarsButtonRect(first).topLeft()),
                                           QPointF(s.fewerBarsButtonRect(first).topLeft()),
                                           QPointF(s.resetWidthsButtonRect(first).topLeft())};
    EXPECT_EQ(buttons, expected);
    for (const RecordedCall& call : d.calls(RecordedCall::Text))
        EXPECT_EQ(call.text.toInt(), 0) << "no bar number in edit mode";
}
