/*
 * Sends mouse events to a laid-out score system and checks what reaches the score cursor and the
 * bars' width attributes, then checks the system's debug HTML and the integer cache of notation
 * layouts. A test first calls show(), which builds the score, registers its view and processes
 * events. Most tests then get a positioned system from systemOf() and take pointer coordinates
 * from that system's own geometry, so they do not depend on exact layout widths. A gesture can
 * change the score and cause systems to be rebuilt, so events are processed and the system is
 * fetched again before the next gesture.
 */
#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/kvstandardnotationrenderer.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

// These equal Qt::LeftButton and Qt::AltModifier; the handlers are given buttons and modifiers as
// plain numbers.
constexpr int kLeft = 0x1;
constexpr int kAlt = 0x08000000;

// One guitar tablature; bar 1 holds only two beats, the others are full.
class SystemMouseTest : public ::testing::Test
{
protected:
    // The types value becomes the only entry in the staff type list given to ShownSystem. Tests
    // that inspect standard notation pass 1, the mouse tests keep 2. The return type must stay
    // void because ASSERT_FALSE expands to a bare return.
    void show(int bars, int types = 2)
    {
        ScoreBuilder builder;
        builder.bars(bars).track("e-gtr6", "Lead");
        // The short bar 1 is what lets the cursor test press to the right of an incomplete voice.
        for (int bar = 0; bar < bars; ++bar)
            builder.at(bar).beats(bar == 1 ? "4@1:3 4@2:5" : "4@1:3 4@2:5 4@3:0 4@4:2");
        shown = std::make_unique<ShownSystem>(builder.build(), std::vector<int>{types});
        impl = shown->impl;
        // The view has to be in the collection before it is made active. The collection is given a
        // raw pointer while shown keeps ownership, so TearDown has to take the view out again.
        shown->score->views().add(shown->view.get());
        shown->score->views().setActiveView(shown->view.get());
        impl->processEvents();
        ASSERT_FALSE(impl->systems().empty());
    }

    // The view is removed before shown is reset, otherwise the collection would be left with a
    // pointer to a destroyed view. The null check covers a test that ends before show() has
    // created anything.
    void TearDown() override
    {
        if (shown)
            shown->score->views().remove(shown->view.get());
        shown.reset();
    }

    // The renderer's system showing a bar, placed where the renderer shows it.
    KVScoreSystem* systemOf(int bar)
    {
        // The pointer belongs to the renderer's current layout, so callers fetch it again after
        // processing events instead of keeping it.
        KVScoreSystem* system = impl->systemOfBar(bar, 0);
        place(system);
        return system;
    }
    void place(KVScoreSystem* system)
    {
        // Subtracting the viewport position turns the system's place in the whole layout into its
        // place on screen. For example, a system at y 900 with the view scrolled by 300 is put at
        // y 600.
        system->setPosition(impl->systemRect(impl->systemIndex(system)).topLeft() -
                            impl->viewportPosition());
    }

    int beatX(KVScoreSystem* system, int bar, int beat)
    {
        const kv::Beat* b = track()->bar(bar, 0)->voice(0)->beat(beat);
        return system->offsetX(bar, b->drawingOffset());
    }
    int staffMiddle(KVScoreSystem* system, int bar)
    {
        // barRect() is relative to the system, while mouse events use the coordinates the system
        // is positioned in, hence the translation.
        return system->barRect(bar, 0).translated(system->position()).center().y();
    }

    kv::Track* track() const { return shown->score->track(0); }
    kv::ScoreCursor* cursor() const { return shown->score->cursor(); }
    double ratioOf(int bar) const
    {
        // Reads the ratio stored in the score, as opposed to the system's own barWidthRatio(). The
        // fallback of -1.0 makes a missing attribute fail a comparison instead of passing for a
        // real ratio.
        return track()->bar(bar, 0)->attribute(kv::attr::BarWidthRatio).getDouble(-1.0);
    }

    std::unique_ptr<ShownSystem> shown;
    // Points into shown and is valid only as long as shown lives.
    KVRendererImpl* impl = nullptr;
};

TEST_F(SystemMouseTest, APressPutsTheCursorOnTheNearestBeatOrReadyToInsert)
{
    show(4);
    KVScoreSystem* system = systemOf(0);
    const int y = staffMiddle(system, 0);
    struct Case
    {
        const char* what;
        int bar;
        int x;
        // A value of -1 means that the cursor must end up on no existing beat.
        int beat;
    };
    const int x1 = beatX(system, 0, 1);
    const int x2 = beatX(system, 0, 2);
    // The two midpoint cases sit on either side of the halfway line. With beats at x 100 and 160
    // the middle is 130, so 128 must choose beat 1 and 133 beat 2. The margins also absorb the
    // rounding of the integer division. The last two cases press 2 pixels inside the bar's right
    // edge and differ only in whether the voice is full.
    const Case cases[] = {
        {"on a beat", 0, x2, 2},
        {"nearer the earlier beat", 0, x1 + (x2 - x1) / 2 - 2, 1},
        {"nearer the later beat", 0, x1 + (x2 - x1) / 2 + 3, 2},
        {"right of a full voice: its last beat", 0,
         system->barRect(0, 0).translated(system->position()).right() - 2, 3},
        {"right of an incomplete voice: after its last beat", 1,
         system->barRect(1, 0).translated(system->position()).right() - 2, -1},
    };
    for (const Case& c : cases) {
        // Fetched for each case, since the bar may lie on another system and the previous press
        // may have caused a rebuild.
        system = systemOf(c.bar);
        system->mousePressEvent(kLeft, 0, c.x, y, c.bar, 0);
        EXPECT_EQ(cursor()->barIndex(), c.bar) << c.what;
        if (c.beat < 0)
            EXPECT_FALSE(cursor()->isBeatValid()) << c.what;
        else
            EXPECT_EQ(cursor()->beatIndex(), c.beat) << c.what;
        EXPECT_FALSE(cursor()->isMultiSelection()) << c.what;
    }
}

TEST_F(SystemMouseTest, DraggingTenPixelsBeginsASelection)
{
    show(4);
    KVScoreSystem* system = systemOf(0);
    const int y = staffMiddle(system, 0);
    const int x = beatX(system, 0, 0);
    const int x2 = beatX(system, 0, 2);
    system->mousePressEvent(kLeft, 0, x, y, 0, 0);
    // The press's cursor move may have built the system anew.
    impl->processEvents();
    system = systemOf(0);
    // 5 across and 4 down add up to 9 pixels, still short of the ten needed, so this counts as a
    // click with a shaky hand.
    system->mouseMoveEvent(kLeft, 0, x + 5, y + 4, 0, 0);
    EXPECT_FALSE(cursor()->isMultiSelection());
    system->mouseMoveEvent(kLeft, 0, x2, y, 0, 0);
    ASSERT_TRUE(cursor()->isMultiSelection());
    const kv::ScoreCursor::SelectionRange range = cursor()->selectionRange();
    // The selection runs from the beat that was pressed to the beat under the pointer.
    EXPECT_EQ(range.first.beatIndex, 0);
    EXPECT_EQ(range.last.beatIndex, 2);
    // Without the button nothing is selected.
    system->mousePressEvent(kLeft, 0, x, y, 0, 0);
    EXPECT_FALSE(cursor()->isMultiSelection());
    impl->processEvents();
    system = systemOf(0);
    // The same movement that selected above, now with no button held.
    system->mouseMoveEvent(0, 0, x2, y, 0, 0);
    EXPECT_FALSE(cursor()->isMultiSelection());
}

// The steps build on one another: the ratios written by the earlier releases are still in the
// score when the final double click removes two of them.
TEST_F(SystemMouseTest, DraggingAHandleWritesTheBarWidthRatios)
{
    show(4);
    shown->renderer->setRenderFlags(RenderDesignMode);
    KVScoreSystem* system = systemOf(0);
    ASSERT_EQ(system->firstBar(), 0);
    // At least three bars are needed, or there would be no other bar to check for staying
    // unchanged. Since the first bar is 0, indexes into the ratio vectors equal bar indexes.
    ASSERT_GE(system->lastBar(), 2);
    const int bars = system->lastBar() - system->firstBar() + 1;
    // Captures system by reference, so it reads the new system whenever the variable is
    // reassigned.
    auto ratios = [&] {
        std::vector<double> r;
        for (int b = system->firstBar(); b <= system->lastBar(); ++b)
            r.push_back(system->barWidthRatio(b));
        return r;
    };
    // Leaves the button down so that the ratios can be checked in mid-drag; the caller has to send
    // the release. The target is measured from the bar's right edge, not from the handle: with the
    // edge at 200 and dx 12 the pointer goes to 212. The move passes -1 for bar and staff, so the
    // drag must go on without a bar under the pointer.
    auto drag = [&](int dx, int modifiers) {
        const QPoint handle = system->resizeHandleRect(0, 0).center();
        system->mousePressEvent(kLeft, modifiers, handle.x(), handle.y(), 0, 0);
        EXPECT_TRUE(system->dragInProgress());
        const int right = system->barRect(0, 0).translated(system->position()).right();
        system->mouseMoveEvent(kLeft, modifiers, right + dx, handle.y(), -1, -1);
        place(system);
    };

    // A plain drag: bar 0 grows, bar 1 shrinks by as much, the others stay.
    const std::vector<double> before = ratios();
    drag(12, 0);
    const std::vector<double> plain = ratios();
    EXPECT_GT(plain[0], before[0]);
    EXPECT_LT(plain[1], before[1]);
    for (int i = 2; i < bars; ++i)
        EXPECT_DOUBLE_EQ(plain[size_t(i)], before[size_t(i)]);
    system->mouseReleaseEvent();
    EXPECT_FALSE(system->dragInProgress());
    // The release writes a ratio for every bar of the system, including those the drag did not
    // change.
    for (int b = 0; b < bars; ++b)
        EXPECT_DOUBLE_EQ(ratioOf(b), plain[size_t(b)]) << b;

    // Alt: the other bars give up the room evenly and the sum stays.
    impl->processEvents();
    system = systemOf(0);
    const std::vector<double> start = ratios();
    drag(12, kAlt);
    const std::vector<double> alt = ratios();
    EXPECT_GT(alt[0], start[0]);
    // The even split is floating-point arithmetic, so the sums are compared with a tolerance.
    EXPECT_NEAR(std::accumulate(alt.begin(), alt.end(), 0.0),
                std::accumulate(start.begin(), start.end(), 0.0), 1e-9);
    system->mouseReleaseEvent();

    // Squeezing bar 1 below its minimum is refused.
    impl->processEvents();
    system = systemOf(0);
    const std::vector<double> unsqueezed = ratios();
    // This would leave bar 1 about 5 pixels: if it is 150 wide, dx is 145. The exact comparison
    // below shows that the move is dropped entirely, not limited to the smallest allowed width.
    drag(system->barRect(1, 0).width() - 5, 0);
    EXPECT_EQ(ratios(), unsqueezed);
    system->mouseReleaseEvent();

    // A double click on the handle forgets the two bars' ratios.
    impl->processEvents();
    system = systemOf(0);
    const QPoint handle = system->resizeHandleRect(0, 0).center();
    system->mouseDoubleClickEvent(handle.x(), handle.y(), 0, 0);
    EXPECT_FALSE(track()->bar(0, 0)->hasAttribute(kv::attr::BarWidthRatio));
    EXPECT_FALSE(track()->bar(1, 0)->hasAttribute(kv::attr::BarWidthRatio));
    // Bar 2 still has the ratio from the earlier releases, because the handle of bar 0 concerns
    // only bars 0 and 1.
    EXPECT_TRUE(track()->bar(2, 0)->hasAttribute(kv::attr::BarWidthRatio));
}

TEST_F(SystemMouseTest, TheLastBarsHandleSetsTheLastSystemsWidth)
{
    show(3);
    shown->renderer->setRenderFlags(RenderDesignMode);
    KVScoreSystem* system = systemOf(2);
    ASSERT_EQ(system->lastBar(), 2);
    ASSERT_TRUE(system->hasLastSystemHandle());
    const QPoint handle = system->resizeHandleRect(2, 0).center();
    system->mousePressEvent(kLeft, 0, handle.x(), handle.y(), 2, 0);
    ASSERT_TRUE(system->dragsLastSystemWidth());
    // A pointer 400 pixels right of the system's left edge must give a width of exactly 400.
    const int x = system->position().x() + 400;
    system->mouseMoveEvent(kLeft, 0, x, handle.y(), -1, -1);
    EXPECT_EQ(system->size().width(), 400);
    const int width = system->size().width();
    system->mouseReleaseEvent();
    const QMargins margins = impl->margins();
    // The attribute stores a share of the usable line width, not pixels. With 900 usable pixels, a
    // width of 400 is stored as 400 / 900, about 0.444. The cast to double below prevents an
    // integer division that would give 0.
    const int usable = impl->paperSizePixels().width() - margins.left() - margins.right() -
                       impl->firstSystemIndent();
    EXPECT_DOUBLE_EQ(track()->bar(2, 0)->attribute(kv::attr::BarLastSystemWidth).getDouble(-1.0),
                     double(width) / usable);

    impl->processEvents();
    system = systemOf(2);
    const QPoint again = system->resizeHandleRect(2, 0).center();
    system->mouseDoubleClickEvent(again.x(), again.y(), 2, 0);
    EXPECT_FALSE(track()->bar(2, 0)->hasAttribute(kv::attr::BarLastSystemWidth));
}

TEST_F(SystemMouseTest, HandlesExistOnlyInDesignModeAndNotOnALoneBar)
{
    show(4);
    KVScoreSystem* system = systemOf(0);
    const QPoint handle = system->resizeHandleRect(0, 0).center();
    // Outside design mode the handle is plain score: a double click selects the bar.
    system->mouseDoubleClickEvent(handle.x(), handle.y(), 0, 0);
    EXPECT_TRUE(cursor()->isMultiSelection());
    EXPECT_EQ(cursor()->barIndex(), 0);

    shown->renderer->setRenderFlags(RenderDesignMode);
    auto lone = shown->system(1, 1, true);
    // Positioned by hand, because place() looks the system up in the renderer's own list.
    lone->setPosition(QPoint(0, 0));
    // Bar 0 lies before this system's only bar, so the range of resizable bars is empty.
    EXPECT_EQ(lone->lastResizableBar(), 0);
    EXPECT_FALSE(lone->hasLastSystemHandle());
    const QPoint nothing = lone->resizeHandleRect(1, 0).center();
    lone->mousePressEvent(kLeft, 0, nothing.x(), nothing.y(), 1, 0);
    EXPECT_FALSE(lone->dragInProgress());
}

TEST_F(SystemMouseTest, TheDebugTextDescribesTheBarUnderThePoint)
{
    show(4, 1);
    KVScoreSystem* system = systemOf(0);
    const QRect bar = system->barRect(1, 0).translated(system->position());
    // No events are processed afterwards, so the debug text has to show the new ratio straight
    // away.
    track()->bar(1, 0)->setAttribute(kv::attr::BarWidthRatio, utils::Variant(0.25));
    const QString html = system->debugHtml(bar.center());
    // Values that depend on the layout are left out of these fragments; only their labels are
    // checked.
    for (const char* line :
         {"<b>Empty or full of rest</b>=no<br/>", "<b>Natural system size</b>=",
          "<b>Current system size</b>=", "<b>Bar hPos</b>=", "<b>Bar ratio</b>= 0.25",
          "<b>Offsets</b>:<br/>&nbsp;&nbsp;&nbsp;&nbsp;0/1<br/>", "<b>Directed</b>: ",
          "<b>Standard notation</b><br/>", "<b>Bar</b>: 1<br/><b>StaffIndex</b>: 0<br/>",
          "<b>Offset</b>: ", "<hr/><b>Voice</b>: 0<br/>",
          "<b>Absolute X</b>: ", "<b>Stem down</b>: ", "<b>Notes</b>: front 1 / back 0<br/>",
          "&nbsp;&nbsp;&nbsp;&nbsp;<b>front line ", "0 automation covering bar<br/>"})
        EXPECT_TRUE(html.contains(QLatin1String(line))) << line << "\n" << html.toStdString();
    EXPECT_FALSE(html.contains("Rectangle"));

    // A clef zone inside the bar comes first; a zone outside every bar tells nothing.
    system->addHitZone(ClefZone, bar.translated(-system->position()).adjusted(2, 2, -30, -2), 0, 0);
    EXPECT_TRUE(system->debugHtml(bar.center() - QPoint(10, 0)).startsWith("Rectangle ("));
    EXPECT_TRUE(system->debugHtml(bar.center() - QPoint(10, 0)).contains("type Clef"));
    EXPECT_EQ(system->debugHtml(QPoint(-100, -100)), "<p><i>No information</i></p>");
}

TEST_F(SystemMouseTest, TheNotationCacheRestoresEveryRecordItem)
{
    show(2, 1);
    KVScoreSystem* system = systemOf(0);
    auto* notation = dynamic_cast<KVStandardNotationRenderer*>(system->staffRendererOfEntry(0));
    ASSERT_NE(notation, nullptr);
    const kv::Bar* bar = track()->bar(0, 0);
    // Two voices' records of the first bar, with values of every kind and every flag bit the
    // cache keeps.
    kv::Note* note = bar->voice(0)->beat(1)->note(0);
    ASSERT_NE(note, nullptr);
    // Drops the records made by the normal layout, so that the entry holds only what is created
    // here.
    notation->removeBarEntry(bar);
    // Voice 1 is created before voice 0 on purpose: the voices must keep their order of creation,
    // which the checks at the end rely on.
    notation->noteLayout(bar, 1, rational(1, 2), -3);
    NotationBeatLayout& record = notation->noteLayout(bar, 0, rational(1, 4), 4);
    notation->noteLayout(bar, 0, rational(1, 4), 5);
    NotationBarEntry* entry = notation->barEntry(bar);
    ASSERT_NE(entry, nullptr);
    // Filled so that the test can show that restoring leaves this map empty.
    entry->beatsByOffset[rational(1, 4)] = {bar->voice(0)->beat(1), nullptr, nullptr, nullptr};
    // The null note checks that a line without a note survives the round trip.
    record.notes = {{4, note}, {5, nullptr}};
    record.frontNotes.insert(4, note);
    record.backNotes.insert(5, note);
    record.frontGlyphs.insert(4, 17);
    record.tuplet = {3, 2};
    record.length = rational(1, 8);
    record.top = -7;
    record.flags = 0x7FFFFFFFu;
    record.alignShift = 1.5f;
    record.sharpLines = {3, -2};
    record.naturalPositions = {QPointF(2.5, -1.25)};
    record.frontHeadRects.insert(4, QRectF(1.5, 2.25, 8, 6));
    record.leftFingeringPositions.insert(4, QPointF(-3, 7.5));
    record.stemX = 12.75f;
    record.stringNumbers = {1, 3};

    // The cache keeps floating items in single precision.
    auto narrow = [](LineMap<QRectF>& rects) {
        for (QRectF& r : rects)
            r = QRectF(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    };
    std::vector<NotationBeatLayout> saved;
    for (const auto& voice : entry->voices) {
        for (const auto& r : voice->layouts) {
            // A copy of the record, so spoiling the live one below does not touch the expected
            // values.
            saved.push_back(*r);
            narrow(saved.back().frontHeadRects);
        }
    }
    QVector<int> cache;
    notation->saveBarLayout(bar, cache);
    EXPECT_EQ(cache.first(), 1);
    // A marker behind the saved data: restoring must stop right in front of it, which allows more
    // data to follow in the same cache.
    cache.append(12345);
    int position = 0;
    // Spoils a live record, so that the comparison passes only if the value really comes from the
    // cache.
    entry->voices.front()->layouts.front()->stemX = -1.0f;
    notation->restoreBarLayout(bar, cache, position);
    EXPECT_EQ(position, cache.size() - 1);

    NotationBarEntry* restored = notation->barEntry(bar);
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->beatsByOffset.empty());
    std::vector<NotationBeatLayout> read;
    for (const auto& voice : restored->voices)
        for (const auto& r : voice->layouts)
            read.push_back(*r);
    ASSERT_EQ(read.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        const NotationBeatLayout& a = saved[i];
        const NotationBeatLayout& b = read[i];
        EXPECT_EQ(a.flags, b.flags) << i;
        EXPECT_EQ(a.offset, b.offset) << i;
        EXPECT_EQ(a.notes, b.notes) << i;
        EXPECT_EQ(a.frontNotes, b.frontNotes) << i;
        EXPECT_EQ(a.lines, b.lines) << i;
        EXPECT_EQ(a.frontHeadRects, b.frontHeadRects) << i;
        EXPECT_EQ(a.sharpLines, b.sharpLines) << i;
        EXPECT_EQ(a.naturalPositions, b.naturalPositions) << i;
        EXPECT_EQ(a.leftFingeringPositions, b.leftFingeringPositions) << i;
        EXPECT_EQ(a.stemX, b.stemX) << i;
        EXPECT_EQ(a.alignShift, b.alignShift) << i;
        EXPECT_EQ(a.stringNumbers, b.stringNumbers) << i;
        EXPECT_EQ(a.top, b.top) << i;
        EXPECT_EQ(a.noteValue, b.noteValue) << i;
        EXPECT_EQ(a.backNotes, b.backNotes) << i;
        EXPECT_EQ(a.frontGlyphs, b.frontGlyphs) << i;
        EXPECT_EQ(a.tuplet, b.tuplet) << i;
        EXPECT_EQ(a.length, b.length) << i;
        EXPECT_EQ(a.backLines, b.backLines) << i;
    }
    ASSERT_EQ(restored->voices.size(), 2u);
    EXPECT_EQ(restored->voices[0]->voice, 1);
    // The second record read is the one of voice 0, because voice 1 came first with a single
    // record. Its note must be the very same object, not an equal one.
    EXPECT_EQ(read[1].frontNotes.value(4), note);
    EXPECT_EQ(read[1].flags, 0x7FFFFFFFu);

    // A bar without records writes only its count.
    QVector<int> empty;
    notation->saveBarLayout(track()->bar(1, 0), empty);
    notation->removeBarEntry(track()->bar(1, 0));
    // Cleared so that the comparison sees only what is saved after the entry was removed.
    empty.clear();
    notation->saveBarLayout(track()->bar(1, 0), empty);
    EXPECT_EQ(empty, QVector<int>{0});
    position = 0;
    // Restoring from an empty save must consume just the count, even for a bar that has records at
    // the moment.
    notation->restoreBarLayout(bar, empty, position);
    EXPECT_EQ(position, 1);
}

} // namespace
