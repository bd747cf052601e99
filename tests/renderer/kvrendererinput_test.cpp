/*
 * Drives the score renderer with synthetic mouse, key and timer input and checks scrolling, hover
 * fades, cursor moves, zone signals, layout buttons and message links. Each test first calls
 * show(), which builds a Shown with a number of bars and makes its view the active one; renderer
 * and impl then point into that object. Input goes either through QTest to the widget or straight
 * to the implementation's handlers, and the tests advance scrolling and fading by calling tick().
 * Two coordinate systems meet throughout: at zoom 1 a scene position less the viewport position
 * gives the widget position. TearDown() restores the static switches of KVRenderer, so one test's
 * settings do not reach the next.
 */
#include "kv/scorecursor.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/shownscore.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Receives the links the desktop services would open.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // The name and the single QUrl parameter must stay as they are: QDesktopServices finds this
    // slot through the string "open" at run time, so a rename would still compile.
    void open(const QUrl& url) { opened.append(url); }
};

class InputTest : public ::testing::Test
{
protected:
    // Call this once, before anything else in a test, because the helpers dereference what it
    // sets. The resize comes before the view is set, so the first layout already sees the final
    // widget size.
    void show(int bars, QSize size = QSize(1000, 800))
    {
        shown = std::make_unique<Shown>(bars);
        shown->renderer->resize(size);
        renderer = shown->renderer.get();
        impl = shown->impl;
        renderer->setScoreView(shown->view.get());
        // The cursor finds its staff through the score's active view.
        shown->score->views().add(shown->view.get());
        shown->score->views().setActiveView(shown->view.get());
        impl->processEvents();
    }

    void TearDown() override
    {
        // These switches are static and outlive the renderer, so they are put back even for tests
        // that never touched them.
        KVRenderer::setSmoothScrolling(false);
        KVRenderer::setMouseEditingEnabled(true);
        // The score's collection was given a plain pointer to the view, so the view is taken out
        // while both still exist. The check covers a test that ended before show() built anything.
        if (shown)
            shown->score->views().remove(shown->view.get());
        shown.reset();
    }

    // Calls the timer handler directly, so a test decides exactly how many steps run instead of
    // waiting for real time. The null event means the handler must not read its argument.
    void tick() { impl->timerEvent(nullptr); }

    kv::ScoreCursor* cursor() const { return shown->score->cursor(); }

    // The centre of a bar of a staff entry in widget pixels (zoom 1).
    QPoint barCentre(int bar, int staff) const
    {
        // The viewport moves during the tests, so the result holds only until the next scroll. Ask
        // again afterwards instead of keeping the point.
        return impl->barRect(bar, staff).center() - impl->viewportPosition();
    }

    void move(QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        // A move event has no button that caused it, hence NoButton; the buttons held during the
        // move go in the separate argument, which is what makes it a drag.
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(renderer->mapToGlobal(at)),
                          Qt::NoButton, buttons, modifiers);
        impl->mouseMoveEvent(&event);
    }

    // Owns the score, view and renderer. The two pointers below are borrowed from it and are valid
    // only until TearDown() resets it.
    std::unique_ptr<Shown> shown;
    KVRenderer* renderer = nullptr;
    KVRendererImpl* impl = nullptr;
};

TEST_F(InputTest, SmoothScrollingEasesIntoTheTargetAndPlainScrollingJumps)
{
    show(60, QSize(600, 400));
    // The scene must be clearly taller than the 400 pixel view, or the move to 500 would be
    // clamped and the distances below would not fit.
    ASSERT_GT(impl->sceneRect().height(), 1000);
    impl->moveViewport(impl->viewportPosition().x(), 500, true, false);
    const int start = impl->viewportPosition().y();
    ASSERT_EQ(start, 500);

    KVRenderer::setSmoothScrolling(true);
    // A target is a distance from the present position, and a positive y moves the viewport up:
    // 100 takes it from 500 to 400.
    impl->setScrollTarget(QPoint(0, 100));
    std::vector<int> steps;
    int y = start;
    for (int i = 0; i < 10; ++i) {
        tick();
        steps.push_back(y - impl->viewportPosition().y());
        y = impl->viewportPosition().y();
    }
    // Each tick covers part of what is left, so the steps shrink: 30 of 100, then 21 of 70, then
    // 15 of 49. The first nine add up to exactly 100, and the tenth is 0 because the target is
    // reached.
    EXPECT_EQ(steps, (std::vector<int>{30, 21, 15, 10, 7, 6, 4, 4, 3, 0}));
    EXPECT_EQ(impl->viewportPosition().y(), start - 100);
    EXPECT_EQ(impl->scrollDone(), impl->scrollTarget());

    KVRenderer::setSmoothScrolling(false);
    impl->setScrollTarget(QPoint(0, -100));
    tick();
    // The new target counts from 400, not from the earlier target, so -100 ends at 500 again, this
    // time in a single tick.
    EXPECT_EQ(impl->viewportPosition().y(), start);

    // A target beyond the scene stops at its edge.
    impl->setScrollTarget(QPoint(0, 100000));
    tick();
    EXPECT_EQ(impl->viewportPosition().y(), impl->sceneRect().top());
}

TEST_F(InputTest, ViewportMovesAreAnnouncedAndEndTheHoverFade)
{
    show(60, QSize(600, 400));
    QSignalSpy moved(impl, &KVRendererImpl::viewportMoved);
    const QPoint at = impl->viewportPosition();
    // The position is the same in both calls. Without the last argument nothing is announced; with
    // it the signal comes even though nothing moved.
    impl->moveViewport(at.x(), at.y(), true, false);
    EXPECT_EQ(moved.count(), 0);
    impl->moveViewport(at.x(), at.y(), true, true);
    EXPECT_EQ(moved.count(), 1);

    impl->setPlayingPosition(-1, 0, utils::rational(0), MarkAtBeat, 2);
    const QList<QRect> marks = impl->playingMarkRects();
    ASSERT_FALSE(marks.isEmpty());
    impl->moveViewport(at.x(), at.y() + 40, true, false);
    // The marks are kept in widget coordinates, so moving the viewport down by 40 must shift them
    // up by 40 to stay on the same notes.
    EXPECT_EQ(impl->playingMarkRects().first(), marks.first().translated(0, -40));
    EXPECT_TRUE(impl->viewportMovedSincePaint());
    // A level of -1 means that no fade is running, as distinct from 0, where a fade in starts.
    EXPECT_FLOAT_EQ(impl->fadeLevel(), -1.0f);
}

TEST_F(InputTest, ScenesNarrowerThanTheViewAreCentred)
{
    // The view is made large enough to leave room around the two bars in both directions, since
    // the height is centred as well as the width.
    show(2, QSize(1600, 3000));
    const QRect scene = impl->sceneRect();
    const QSize visible = impl->visibleSceneSize();
    ASSERT_LT(scene.width(), visible.width());
    QPoint p(500, 700);
    EXPECT_TRUE(impl->clampViewport(p));
    // Centring needs a negative viewport position: a scene 1000 wide in a view 1600 wide would
    // start at -300, leaving 300 pixels on each side.
    EXPECT_EQ(p.x(), -((visible.width() - scene.width()) / 2));
    EXPECT_EQ(p.y(), -((visible.height() - scene.height()) / 2));
    // The result tells whether the point was changed, so a point that is already clamped gives
    // false.
    EXPECT_FALSE(impl->clampViewport(p));
}

TEST_F(InputTest, HoverOverAZoneFadesInAndOutWithTheTick)
{
    show(4);
    const QRect zone(100, 100, 40, 20);
    // Zones are registered in scene coordinates, hence the added viewport position, while
    // hoverZoneRect() answers in widget coordinates.
    impl->addRendererHitZone({GlobalTempoZone, zone.translated(impl->viewportPosition()), -1, 0});
    move(zone.center(), Qt::NoButton);
    EXPECT_EQ(impl->hoverZoneRect(), zone);
    EXPECT_FLOAT_EQ(impl->fadeLevel(), 0.0f);
    EXPECT_TRUE(impl->isFadingIn());
    for (int i = 0; i < 10; ++i)
        tick();
    // Ten ticks give 0.3, so each adds 0.03. The next 40 would bring the sum to 1.5, which shows
    // that the level stops at 1.
    EXPECT_NEAR(impl->fadeLevel(), 0.3f, 1e-4);
    for (int i = 0; i < 40; ++i)
        tick();
    EXPECT_FLOAT_EQ(impl->fadeLevel(), 1.0f);

    // Away from the zone it fades out and ends.
    move(QPoint(600, 600), Qt::NoButton);
    EXPECT_FALSE(impl->isFadingIn());
    for (int i = 0; i < 40; ++i)
        tick();
    EXPECT_FLOAT_EQ(impl->fadeLevel(), -1.0f);

    QSignalSpy globalTempo(impl, &KVRendererImpl::globalTempoDblClicked);
    QTest::mouseDClick(renderer, Qt::LeftButton, {}, zone.center());
    ASSERT_EQ(globalTempo.count(), 1);
    EXPECT_EQ(globalTempo.first().at(0).toPoint(), zone.center());
}

TEST_F(InputTest, APressClicksPlacesTheCursorOrGrabsThePage)
{
    show(60, QSize(600, 400));
    QSignalSpy clicks(renderer, &KVRenderer::click);
    const QPoint at = barCentre(1, 0);
    QTest::mousePress(renderer, Qt::LeftButton, {}, at);
    QTest::mouseRelease(renderer, Qt::LeftButton, {}, at);
    ASSERT_EQ(clicks.count(), 1);
    // The click signal carries the scene position, unlike the zone signals, which carry the widget
    // position.
    EXPECT_EQ(clicks.first().at(0).toPoint(), at + impl->viewportPosition());
    EXPECT_EQ(cursor()->barIndex(), 1);
    EXPECT_EQ(cursor()->trackIndex(), 0);
    EXPECT_FALSE(cursor()->isMultiSelection());

    // With Meta the page follows the pointer with inertia and nothing is clicked.
    impl->moveViewport(impl->viewportPosition().x(), 400, true, false);
    const QPoint before = impl->viewportPosition();
    QTest::mousePress(renderer, Qt::LeftButton, Qt::MetaModifier, QPoint(300, 300));
    EXPECT_EQ(clicks.count(), 1);
    move(QPoint(300, 200), Qt::LeftButton);
    // Dragging only sets the distance still to go: the pointer went up by 100, so the target is
    // 100 ahead of what is done. The viewport itself moves at the next tick, by +100, and the page
    // follows the pointer.
    EXPECT_EQ(impl->scrollTarget() - impl->scrollDone(), QPoint(0, -100));
    tick();
    EXPECT_EQ(impl->viewportPosition(), before + QPoint(0, 100));
    QTest::mouseRelease(renderer, Qt::LeftButton, {}, QPoint(300, 200));

    // Ctrl+click acts as a double click: outside design mode the whole bar is selected.
    QTest::mousePress(renderer, Qt::LeftButton, Qt::ControlModifier, barCentre(2, 1));
    // The click signal is emitted here too; only the press with Meta was kept from it.
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_TRUE(cursor()->isMultiSelection());
    EXPECT_EQ(cursor()->barIndex(), 2);
    EXPECT_EQ(cursor()->trackIndex(), 1);
}

TEST_F(InputTest, TheMiniBrowserCentresTheViewUnderThePointer)
{
    show(60, QSize(600, 400));
    QRect box;
    QPoint origin;
    float scale = 1.0f;
    bool clipped = false;
    impl->miniBrowserGeometry(box, origin, scale, clipped);
    const QSize visible = impl->visibleSceneSize();
    // Where the box, as it is now, puts the view (a large scene shows around the viewport).
    auto expected = [&](QPoint at) {
        impl->miniBrowserGeometry(box, origin, scale, clipped);
        // Undoes the drawing of the box: take off the box corner and the offset of the scene in
        // it, divide by the scale, then go back half a view so that the point lands in the middle.
        // At a scale of 0.04, 4 pixels in the box are 100 in the scene.
        QPoint p(int((at.x() - box.x() - origin.x()) / scale) - visible.width() / 2,
                 int((at.y() - box.y() - origin.y()) / scale) - visible.height() / 2);
        impl->clampViewport(p);
        return p;
    };
    QSignalSpy clicks(renderer, &KVRenderer::click);
    const QPoint low(box.center().x(), box.bottom() - 5);
    // Must be worked out before the press, because the press moves the viewport and with it the
    // part of the scene a clipped box shows.
    QPoint target = expected(low);
    QTest::mousePress(renderer, Qt::LeftButton, {}, low);
    EXPECT_EQ(impl->viewportPosition(), target);
    EXPECT_EQ(clicks.count(), 0);
    // Dragging keeps centring, also while mouse editing is off.
    KVRenderer::setMouseEditingEnabled(false);
    const QPoint high(box.center().x(), box.top() + 20);
    target = expected(high);
    move(high, Qt::LeftButton);
    EXPECT_EQ(impl->viewportPosition(), target);
    QTest::mouseRelease(renderer, Qt::LeftButton, {}, high);

    // Switched off, the box is score like any other place.
    impl->setMiniBrowserEnabled(false);
    QTest::mousePress(renderer, Qt::LeftButton, {}, low);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(InputTest, DoubleClicksOnZonesEmitTheirSignalsInsteadOfReachingTheSystem)
{
    show(8);
    KVScoreSystem* system = impl->systems().front();
    const QRect bar = system->barRect(1, 1);
    // Relative to the system, like the bar rectangle it is derived from; the system's place and
    // the viewport are added only when the mouse position is made.
    const QRect firstZone(bar.left() + 4, bar.top() + 4, 12, 12);
    // The cursor waits in another system, which a move of the cursor does not rebuild.
    ASSERT_GT(impl->systems().size(), 1u);
    const int away = impl->systems().back()->firstBar();
    struct Case
    {
        int type;
        const char* signal;
    };
    const Case cases[] = {{ClefZone, SIGNAL(clefDblClicked(QPoint, int, int))},
                          {TempoZone, SIGNAL(tempoDblClicked(QPoint, int, int))},
                          {VolumeZone, SIGNAL(volumeDblClicked(QPoint, int, int))},
                          {FermataZone, SIGNAL(fermataDblClicked(QPoint, int, int))},
                          {BankChangeZone, SIGNAL(bankChangeDblClicked(QPoint, int, int, int))}};
    for (const Case& c : cases) {
        // Earlier zones stay: each case has its own place.
        const QRect zone = firstZone.translated(14 * c.type, 0);
        const QPoint at = impl->systemRect(0).topLeft() + zone.center() - impl->viewportPosition();
        system = impl->systems().front();
        system->addHitZone(c.type, zone, 1, 7);
        cursor()->moveToTrackAndBarIndex(0, away);
        QSignalSpy spy(impl, c.signal);
        // Handed straight to the handler so that only the double click arrives; a press before it
        // would itself place the cursor and spoil the check at the end.
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at),
                          QPointF(renderer->mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton, {});
        impl->mouseDoubleClickEvent(&event);
        ASSERT_EQ(spy.count(), 1) << c.type;
        EXPECT_EQ(spy.first().at(0).toPoint(), at) << c.type;
        EXPECT_EQ(spy.first().at(1).toInt(), 1) << c.type;
        // This signal has one more argument: the 7 given to addHitZone() comes between the two
        // numbers that the other signals carry side by side.
        if (c.type == BankChangeZone) {
            EXPECT_EQ(spy.first().at(2).toInt(), 7);
            EXPECT_EQ(spy.first().at(3).toInt(), 1);
        } else {
            EXPECT_EQ(spy.first().at(2).toInt(), 1) << c.type;
        }
        EXPECT_EQ(cursor()->barIndex(), away) << "the system saw the double click " << c.type;
    }
}

TEST_F(InputTest, BarCountButtonsMoveBarsBetweenSystemsInDesignMode)
{
    show(8);
    renderer->setRenderFlags(RenderDesignMode);
    // The layout lists the bars of each system from the top; system is the index of the one whose
    // button is pressed, and more chooses between its two buttons.
    struct Case
    {
        const char* what;
        QList<int> layout;
        int system;
        bool more;
        QList<int> expected;
    };
    // Every layout adds up to the 8 bars shown, before and after. Bars are exchanged with the last
    // system, not with the neighbour: {3, 3, 2} with one more on system 0 gives {4, 3, 1}, and the
    // middle 3 stays.
    const Case cases[] = {
        {"more bars take one from the last system", {3, 3, 2}, 0, true, {4, 3, 1}},
        {"the last system disappears when emptied", {3, 4, 1}, 1, true, {3, 5}},
        {"more bars on the last system do nothing", {3, 3, 2}, 2, true, {3, 3, 2}},
        {"fewer bars give the last system one", {3, 3, 2}, 0, false, {2, 3, 3}},
        {"fewer bars on the last system append one", {3, 3, 2}, 2, false, {3, 3, 1, 1}},
        {"a one-bar system keeps its bar", {3, 1, 4}, 1, false, {3, 1, 4}},
    };
    for (const Case& c : cases) {
        impl->setSystemsLayout(c.layout, false);
        impl->rebuildSystems(false);
        impl->processEvents();
        // Makes sure that the starting layout was taken over unchanged, so that a difference after
        // the click comes from the button.
        ASSERT_EQ(impl->storedSystemsLayout(), c.layout) << c.what;
        ASSERT_GT(int(impl->systems().size()), c.system) << c.what;
        KVScoreSystem* system = impl->systems()[size_t(c.system)];
        // The button rectangles are used below as widget positions, so the system is first told
        // where it stands in the widget.
        system->setPosition(impl->systemRect(c.system).topLeft() - impl->viewportPosition());
        const QRect button = c.more ? system->moreBarsButtonRect(system->firstStaff())
                                    : system->fewerBarsButtonRect(system->firstStaff());
        ASSERT_FALSE(button.isEmpty()) << c.what;
        QTest::mousePress(renderer, Qt::LeftButton, {}, button.center());
        QTest::mouseRelease(renderer, Qt::LeftButton, {}, button.center());
        EXPECT_EQ(impl->storedSystemsLayout(), c.expected) << c.what;
    }

    // Outside design mode the buttons are not there.
    renderer->setRenderFlags(0);
    impl->setSystemsLayout({3, 3, 2}, false);
    impl->rebuildSystems(false);
    KVScoreSystem* system = impl->systems().front();
    system->setPosition(impl->systemRect(0).topLeft() - impl->viewportPosition());
    QTest::mousePress(renderer, Qt::LeftButton, {},
                      system->moreBarsButtonRect(system->firstStaff()).center());
    EXPECT_EQ(impl->storedSystemsLayout(), (QList<int>{3, 3, 2}));
}

TEST_F(InputTest, UpAndDownMoveTheCursorLineAndWrapOnTablature)
{
    show(4);
    cursor()->moveToTrackAndBarIndex(0, 1);
    cursor()->setTrackViewType(2);
    ASSERT_EQ(impl->cursorLine(), 0);
    QTest::keyClick(renderer, Qt::Key_Up);
    // The staff has six lines, 0 to 5, so going up from 0 wraps to 5 and going down from 5 wraps
    // back to 0.
    EXPECT_EQ(impl->cursorLine(), 5);
    QTest::keyClick(renderer, Qt::Key_Down);
    EXPECT_EQ(impl->cursorLine(), 0);
    QTest::keyClick(renderer, Qt::Key_Down);
    EXPECT_EQ(impl->cursorLine(), 1);

    // Shift extends a selection, a plain key ends it.
    QTest::keyClick(renderer, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(cursor()->isMultiSelection());
    QTest::keyClick(renderer, Qt::Key_Up);
    EXPECT_FALSE(cursor()->isMultiSelection());
}

TEST_F(InputTest, EveryCursorLineMoveIsPaintedAtOnce)
{
    show(4);
    cursor()->moveToTrackAndBarIndex(0, 1);
    cursor()->setTrackViewType(2);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int line;
    } keys[] = {{Qt::Key_Down, {}, 1}, {Qt::Key_Up, {}, 0}, {Qt::Key_Down, Qt::ShiftModifier, 1}};
    // The cursor line carries over from one key to the next: 0 to 1, back to 0, then to 1 with
    // Shift.
    for (const auto& k : keys) {
        // Painting clears the pending repaint, so one found after the key can only come from that
        // key.
        renderer->grab();
        ASSERT_FALSE(impl->isRepaintPending());
        QTest::keyClick(renderer, k.key, k.modifiers);
        EXPECT_EQ(impl->cursorLine(), k.line);
        EXPECT_TRUE(impl->isRepaintPending()) << "key " << k.key << " line " << k.line;
    }
}

TEST_F(InputTest, MessagesOpenOnlyWebLinks)
{
    show(4);
    LinkCatcher catcher;
    // The schemes that must not open are caught as well, so a wrongly followed link would be
    // counted here instead of starting a real application.
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    impl->showMessage("web", -1, "https://example.org/news");
    impl->showMessage("local", -1, "file:///etc/passwd");
    // Messages get their rectangles when painted. Nothing is painted here, so they are placed by
    // hand, 10 pixels apart, to give each press one certain target.
    impl->messages()[0]->rect = QRect(0, 0, 200, 30);
    impl->messages()[1]->rect = QRect(0, 40, 200, 30);
    QSignalSpy clicks(renderer, &KVRenderer::click);
    QTest::mousePress(renderer, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mousePress(renderer, Qt::LeftButton, {}, QPoint(50, 50));
    // Handlers apply to the whole application and point at the local catcher. They are removed
    // before the assertion below, because a failing ASSERT leaves the function at once.
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl("https://example.org/news"));
    // The message takes the click.
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(InputTest, ADragBeyondTheBorderScrollsEveryTick)
{
    show(60, QSize(600, 400));
    cursor()->moveToTrackAndBarIndex(0, 1);
    QTest::mousePress(renderer, Qt::LeftButton, {}, barCentre(1, 0));
    move(barCentre(2, 0), Qt::LeftButton);
    // 131 px below the inner area's last row (the widget less 100 px on each side).
    move(QPoint(300, 430), Qt::LeftButton);
    ASSERT_TRUE(cursor()->isMultiSelection());
    const int y0 = impl->viewportPosition().y();
    // No further move event is sent: the pointer rests at y = 430, and each call scrolls by the
    // same 131 again, 262 after two.
    impl->continuousMouseMoveEvents();
    EXPECT_EQ(impl->viewportPosition().y(), y0 + 131);
    impl->continuousMouseMoveEvents();
    EXPECT_EQ(impl->viewportPosition().y(), y0 + 262);
    QTest::mouseRelease(renderer, Qt::LeftButton, {}, QPoint(300, 430));
}

TEST_F(InputTest, FollowingKeepsThePlayingSystemAndTheNextInView)
{
    show(60, QSize(1000, 800));
    impl->moveViewport(0, 0, true, false);
    // Bars of the first system: it and the next are visible, nothing scrolls.
    impl->setScrollTarget(QPoint(3, 3));
    impl->ensurePositionVisible(1, 0, utils::rational(0));
    // The (3, 3) set before serves as a marker: it shows that a visible position actively clears
    // the target instead of merely leaving it.
    EXPECT_EQ(impl->scrollTarget(), QPoint(0, 0));

    // A system far below is brought to the middle.
    const int last = impl->barCount() - 1;
    impl->ensurePositionVisible(last, 0, utils::rational(0));
    // Negative y scrolls down, so this asks for more than one whole view height of 800.
    EXPECT_LT(impl->scrollTarget().y(), -800);

    // Positions no system shows leave the target alone.
    impl->setScrollTarget(QPoint(5, 7));
    impl->ensurePositionVisible(last + 10, 0, utils::rational(0));
    // Here the bar exists but staff 99 does not, so both halves of the position are tried. The odd
    // target (5, 7) would reveal a reset to zero as well as a scroll.
    impl->ensurePositionVisible(1, 99, utils::rational(0));
    impl->scrollToBar(last + 10, 0);
    EXPECT_EQ(impl->scrollTarget(), QPoint(5, 7));
}

TEST_F(InputTest, TheCursorIsFollowedByWholeSystemsUnlessHidden)
{
    show(60, QSize(1000, 800));
    impl->moveViewport(0, 0, true, false);
    const int last = impl->barCount() - 1;
    cursor()->moveToTrackAndBarIndex(0, last);
    cursor()->firstBeat();
    impl->followCursor();
    const QPoint target = impl->scrollTarget();
    ASSERT_NE(target, QPoint());
    // Setting the target starts the scroll from the present position, so the following tick can be
    // checked for where it ends and not just for what was requested.
    impl->setScrollTarget(target);
    tick();
    EXPECT_TRUE(impl->isTrackBarFullyVisible(last, 0, 0));

    // Hidden: no follow.
    impl->setScrollTarget(QPoint());
    cursor()->moveToTrackAndBarIndex(0, 0);
    renderer->hide();
    impl->followCursor();
    EXPECT_EQ(impl->scrollTarget(), QPoint());
}

TEST_F(InputTest, DebugToolTipsDescribeTheSystemUnderThePoint)
{
    show(8);
    const QString text = impl->debugToolTipText(barCentre(2, 0));
    // The text goes on with an address that differs from run to run, so only the part up to 0x is
    // compared.
    EXPECT_TRUE(text.startsWith("<b>System</b>: 0x")) << text.toStdString();
    EXPECT_TRUE(text.contains("Bar: 2<br/>StaffIndex: 0<br/><hr/>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<b>Bar hPos</b>=")) << text.toStdString();
    // A point over no system gives an empty text, not a partly filled one.
    EXPECT_TRUE(impl->debugToolTipText(QPoint(-5000, -5000)).isEmpty());
}

} // namespace

#include "kvrendererinput_test.moc"
