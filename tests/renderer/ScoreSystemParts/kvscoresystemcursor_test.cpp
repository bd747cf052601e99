#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/drawnsystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/staves/kvstaffrenderer.h"
#include "support/scorebuilder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

constexpr int Space = 10;
// The cursor line used throughout: the middle line, where no fixture note sits.
constexpr int MiddleLine = 4;

const QColor kUnfocused(128, 128, 128, 64);
const QColor kMarked(100, 100, 100, 64);

std::function<void(KVRendererStylesheet&)> style()
{
    return [](KVRendererStylesheet& s) { s.setIntValue("Global/spaceSizePixel", Space); };
}

// The filled rectangles, outlines left out.
std::vector<RecordedCall> fills(const RecordingPaintDevice& device)
{
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : device.calls(RecordedCall::Rects)) {
        if (call.brush.style() != Qt::NoBrush)
            found.push_back(call);
    }
    return found;
}

// A system with its cursor: the score's cursor drawn over the system at its origin.
struct CursorSystem : DrawnSystem
{
    CursorSystem(std::unique_ptr<kv::Score> built, const std::vector<int>& types, int first = 0,
                 int last = -1)
        : DrawnSystem(std::move(built), types, style(), first, last)
    {
        impl->setCursorLine(MiddleLine);
        renderer->activateWindow();
        renderer->setFocus();
        // Best effort: an offscreen window may never become active; the focus is what counts.
        (void)QTest::qWaitForWindowActive(renderer.get());
        draw();
    }

    kv::ScoreCursor* cursor() const { return view->cursor(); }
    kv::Bar* bar(int index, int track = 0) const { return score->track(track)->bar(index, 0); }

    // The fills the cursor drawing made.
    std::vector<RecordedCall> drawCursor()
    {
        device.clear();
        {
            QPainter qpainter(&device);
            KVPainter painter(&qpainter, 1.0f, 96, false, false);
            system->drawCursor(&painter, cursor(), origin.x(), origin.y());
        }
        return fills(device);
    }

    // The box the staff renderer of a staff entry draws for the cursor standing at (x, y).
    QRectF expectedBox(int entry, const rational& offset, const kv::Bar* shown, int x, int y)
    {
        system->setCurrentStaff(entry);
        const StaffViewEntry& e = system->staves()[entry];
        KVStaffRenderer* r =
            system->staffRendererFor(score->track(e.trackIndex)->type(), e.trackViewType);
        return r->beatRect(cursor(), 1, offset, shown, x, y);
    }

    // The colour an active cursor box is filled with.
    QColor activeFill(const QColor& voiceColour) const
    {
        return renderer->hasFocus() ? voiceColour : kUnfocused;
    }
};

void expectBox(const QRectF& got, const QRectF& expected)
{
    // The painter snaps fills to device pixels.
    EXPECT_NEAR(got.left(), expected.left(), 1.0);
    EXPECT_NEAR(got.top(), expected.top(), 1.0);
    EXPECT_NEAR(got.width(), expected.width(), 1.0);
    EXPECT_NEAR(got.height(), expected.height(), 1.0);
}

} // namespace

TEST(SystemCursor, ColourOfTheCursorsVoice)
{
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6", "Lead").at(0).beats("4@0:0 4@0:0 4@0:0 4@0:0");
    for (int voice = 1; voice < 4; ++voice)
        builder.at(0, voice).beats("2@0:0 2@0:0");
    CursorSystem d(builder.build(), {1});
    const struct
    {
        int voice;
        QColor colour;
    } cases[] = {{0, QColor(255, 184, 0, 64)},
                 {1, QColor(18, 170, 10, 64)},
                 {2, QColor(130, 10, 15, 64)},
                 {3, QColor(111, 86, 175, 64)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voice);
        d.cursor()->moveToTrackAndBarIndex(0, 0);
        ASSERT_TRUE(d.cursor()->setVoiceIndex(c.voice));
        ASSERT_TRUE(d.cursor()->isBeatValid());
        cursorColor() = QColor(Qt::black);
        const auto fills = d.drawCursor();
        EXPECT_EQ(cursorColor(), c.colour);
        EXPECT_EQ(voiceCursorColor(c.voice), c.colour);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.back().brush.color(), d.activeFill(c.colour));
    }
    // Voices the table does not know take the first voice's colour.
    EXPECT_EQ(voiceCursorColor(7), QColor(255, 184, 0, 64));
    EXPECT_EQ(voiceCursorColor(-1), QColor(255, 184, 0, 64));

    // An invalid bar draws nothing and leaves the colour alone.
    d.cursor()->invalidateTrack();
    cursorColor() = QColor(Qt::black);
    EXPECT_TRUE(d.drawCursor().empty());
    EXPECT_EQ(cursorColor(), QColor(Qt::black));
}

TEST(SystemCursor, StandsOnTheBeatTheSimileCentreOrTheVoicesEnd)
{
    // Bar 0 is complete, bar 1 a simile bar, bar 2 holds two quarters of the guitar while the
    // bass plays on, so the guitar's voice ends on one of the bar's offsets.
    ScoreBuilder builder;
    builder.bars(3)
        .track("e-gtr6", "Lead")
        .fill(0, 1, "4@0:0 4@0:0 4@0:0 4@0:0")
        .at(2)
        .beats("4@0:0 4@0:0")
        .track("e-bass4", "Bass")
        .fill(0, 2, "4@0:0 4@0:0 4@0:0 4@0:0");
    auto score = builder.build();
    score->modelPrivate()->track(0)->bar(1, 0)->setSimileMark(kv::Bar::Simile);
    CursorSystem d(std::move(score), {1, 1});
    ASSERT_TRUE(d.system->hasDrawingOffset(2, rational(2)));
    ASSERT_FALSE(d.system->hasDrawingOffset(0, rational(4)));

    const auto [insertWidth, insertLeft] = d.system->cursorInsertWidth(d.cursor());
    ASSERT_GT(insertWidth, 0);
    const QRect simile = d.system->barRect(1, 0);
    const struct
    {
        const char* name;
        int bar;
        int beat; // -1: after the voice's last beat
        rational offset;
        int x;
        int y;
    } cases[] = {
        {"on a beat", 0, 2, rational(2), d.system->offsetX(0, rational(2)), d.lineTop(0)},
        {"simile, whatever the beat", 1, 3, rational(-1),
         d.origin.x() + (simile.left() + simile.right()) / 2,
         d.origin.y() + (simile.top() + simile.bottom()) / 2},
        {"simile, after its beats", 1, -1, rational(-1),
         d.origin.x() + (simile.left() + simile.right()) / 2,
         d.origin.y() + (simile.top() + simile.bottom()) / 2},
        {"voice ends on an offset", 2, -1, rational(-1), d.system->offsetX(2, rational(2)),
         d.lineTop(2)},
        {"complete voice: where the next beat would go", 0, -1, rational(-1),
         d.barRight(0) + insertLeft - d.system->scaleToRequestedWidth(insertWidth), d.lineTop(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.cursor()->moveToTrackAndBarIndex(0, c.bar);
        ASSERT_TRUE(d.cursor()->setBeatIndex(c.beat));
        ASSERT_EQ(d.cursor()->isBeatValid(), c.beat >= 0);
        const auto fills = d.drawCursor();
        ASSERT_EQ(fills.size(), 1u) << "only the guitar's staff";
        expectBox(fills[0].rect, d.expectedBox(0, c.offset, d.bar(c.bar), c.x, c.y));
        EXPECT_NEAR(fills[0].rect.center().x(), c.x, 1.5);
        EXPECT_EQ(d.system->currentStaffEntry(), 0) << "the cursor's staff is current";
    }
    EXPECT_EQ(d.system->position(), d.origin);
}

TEST(SystemCursor, BothViewsOfATrackShowTheCursorOnlyOneAsActive)
{
    ScoreBuilder builder;
    builder.bars(1).track("e-gtr6", "Lead").at(0).beats("4@0:0 4@1:2 4@0:0 4@0:0");
    CursorSystem d(builder.build(), {3});
    ASSERT_EQ(d.system->staves().size(), 2);
    const int x = d.system->offsetX(0, rational(1));
    // The cursor on the second beat's note, seen from each view in turn.
    for (const int viewType : {1, 2}) {
        SCOPED_TRACE(viewType);
        d.cursor()->setTrackViewType(viewType);
        ASSERT_TRUE(d.cursor()->selectNote(d.bar(0)->voice(0)->beat(1)->notes().front()));
        const int active = viewType == 1 ? 0 : 1;
        const int other = 1 - active;
        const auto fills = d.drawCursor();
        ASSERT_EQ(fills.size(), 2u) << d.device.log().join(QChar(10)).toStdString();
        const auto onStaff = [&](int entry) {
            for (const RecordedCall& call : fills) {
                const QRect staff = d.system->staffRect(entry).translated(d.origin);
                if (staff.contains(call.rect.center().toPoint()))
                    return call;
            }
            ADD_FAILURE() << "nothing drawn on staff entry " << entry;
            return RecordedCall();
        };
        const RecordedCall box = onStaff(active);
        expectBox(box.rect, d.expectedBox(active, rational(1), d.bar(0), x, d.lineTop(0, active)));
        EXPECT_NE(box.brush.color(), kMarked);
        // The other view marks the cursor's note, at the same x.
        const RecordedCall mark = onStaff(other);
        EXPECT_EQ(mark.brush.color(), kMarked);
        EXPECT_NEAR(mark.rect.center().x(), x, 1.5);
    }
}

TEST(SystemCursor, MultiRestShowsTheCursorOnItsFirstBarWithinTheSystem)
{
    // Bars 1 to 4 rest: shown as one multi-rest from bar 1; bar 3 holds whole rests.
    ScoreBuilder builder;
    builder.bars(6).track("e-gtr6", "Lead").fill(0, 0, "1@0:0").fill(3, 3, "4 4 4 4");
    builder.fill(5, 5, "1@0:0");
    CursorSystem d(builder.build(), {1});
    d.view->setMultiRest(true);
    d.impl->refreshScoreView();
    d.system = d.ShownSystem::system(0, 5, true);
    d.draw();
    for (int bar = 2; bar <= 4; ++bar)
        ASSERT_TRUE(d.system->isBarCollapsed(bar)) << bar;

    // Without a beat the cursor stands in the rest's first bar.
    d.cursor()->moveToTrackAndBarIndex(0, 4);
    ASSERT_FALSE(d.cursor()->isBeatValid());
    auto fills = d.drawCursor();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_GE(fills[0].rect.center().x(), d.barLeft(1));
    EXPECT_LT(fills[0].rect.center().x(), d.barRight(1));
    EXPECT_NEAR(fills[0].rect.center().y(),
                d.expectedBox(0, rational(-1), d.bar(1), 0, d.lineTop(1)).center().y(), 1.0);

    // On a beat hidden in the rest it is not shown at all.
    d.cursor()->moveToTrackAndBarIndex(0, 3);
    ASSERT_TRUE(d.cursor()->isBeatValid());
    EXPECT_TRUE(d.drawCursor().empty());

    // A system that begins inside the rest: its first bars are collapsed and the walk back
    // stops at the system's first bar instead of reading bars it does not hold.
    d.system = d.ShownSystem::system(3, 5, true);
    d.draw();
    ASSERT_TRUE(d.system->isBarCollapsed(3));
    ASSERT_TRUE(d.system->isBarCollapsed(4));
    d.cursor()->moveToTrackAndBarIndex(0, 4);
    EXPECT_TRUE(d.drawCursor().empty());
    // A bar outside the system draws nothing either.
    d.cursor()->moveToTrackAndBarIndex(0, 1);
    EXPECT_TRUE(d.drawCursor().empty());
}

TEST(SystemCursor, RendererPaintsTheCursorThroughItsSystem)
{
    ScoreBuilder builder;
    builder.bars(8).track("e-gtr6", "Lead").fill(0, 7, "4@0:0 4@0:0 4@0:0 4@0:0");
    builder.at(5, 1).beats("2@0:0 2@0:0");
    CursorSystem d(builder.build(), {1});
    d.score->views().add(d.view.get());
    d.score->views().setActiveView(d.view.get());
    kv::ScoreCursor* cursor = d.cursor();
    cursor->moveToTrackAndBarIndex(0, 5);
    ASSERT_TRUE(cursor->setVoiceIndex(1));
    ASSERT_TRUE(cursor->setBeatIndex(1));
    d.impl->refreshScoreView();

    const int index = d.impl->systemIndexOfBar(5, 0);
    ASSERT_GE(index, 0);
    KVScoreSystem* system = d.impl->systems()[size_t(index)];
    const QPoint origin = d.impl->systemRect(index).topLeft() - d.impl->viewportPosition();

    RecordingPaintDevice painted(d.renderer->size());
    d.renderer->render(&painted);
    RecordingPaintDevice direct(d.renderer->size());
    {
        QPainter qpainter(&direct);
        KVPainter painter(&qpainter, 1.0f, 96, true, false);
        system->drawCursor(&painter, cursor, origin.x(), origin.y());
    }
    const auto expected = fills(direct);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].brush.color(), d.activeFill(QColor(18, 170, 10, 64)));
    EXPECT_NEAR(expected[0].rect.center().x(), system->offsetX(5, rational(2)), 1.5);

    std::vector<RecordedCall> cursorFills;
    for (const RecordedCall& call : fills(painted)) {
        EXPECT_NE(call.brush.color(), QColor(255, 255, 0, 64))
            << "no stand-in box: " << call.toString().toStdString();
        if (call.brush.color() == expected[0].brush.color())
            cursorFills.push_back(call);
    }
    ASSERT_EQ(cursorFills.size(), 1u) << painted.log().join('\n').toStdString();
    expectBox(cursorFills[0].rect, expected[0].rect);
    d.renderer->setScoreView(nullptr);
    d.score->views().remove(d.view.get());
}
