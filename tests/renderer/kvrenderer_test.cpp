#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>

#include <limits>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Millimetres that the renderer converts to exactly `pixels` at 96 dpi.
double mmForPixels(int pixels)
{
    return (pixels + 0.5) * 25.4 / 96.0;
}

// A two-track, 40-bar score shown by one renderer: a guitar with notation and tablature and a
// bass with tablature only.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        score = testsupport::ScoreBuilder()
                    .bars(40)
                    .track("e-gtr6", "Lead")
                    .fill(0, 39, "8@1:3 8@2:5 4@3:0 4@4:2 4")
                    .track("e-bass4", "Bass")
                    .fill(0, 39, "2@1:3 2@2:5")
                    .build();
        view = std::make_unique<kv::ScoreView>();
        view->_setParentScore(score.get());
        view->insertAccordingToTrackIndex(0, 3);
        view->insertAccordingToTrackIndex(1, 2);
        // Page areas here are the margins and the tempo reserve only: no tuning block, no
        // page numbers (the decoration has tests of its own).
        stylesheet.setIntValue(QStringLiteral("Global/TuningMode"), 1);
        stylesheet.setBoolValue(QStringLiteral("Footer/drawPageNumber"), false);
        stylesheet.setBoolValue(QStringLiteral("Odd/drawOddFooter"), false);
        renderer = std::make_unique<KVRenderer>(nullptr, &stylesheet);
        renderer->resize(1000, 800);
        renderer->show();
        impl = RendererProbe::core(*renderer);
    }

    void TearDown() override { renderer.reset(); }

    void showView() { renderer->setScoreView(view.get()); }

    // Page content height made exactly `height` pixels by the paper height.
    void setFirstContentHeight(int height)
    {
        const QRect content = impl->firstPageContentRect();
        const int paper = impl->paperSizePixels().height() + height - content.height();
        renderer->setPaperSize(QSizeF(210.0, mmForPixels(paper)));
        ASSERT_EQ(impl->firstPageContentRect().height(), height);
    }

    KVRendererStylesheet stylesheet;
    std::unique_ptr<kv::Score> score;
    std::unique_ptr<kv::ScoreView> view;
    std::unique_ptr<KVRenderer> renderer;
    KVRendererImpl* impl = nullptr;
};

TEST_F(RendererTest, StaffListFollowsVisibleGroupsAndTheirTrackViews)
{
    showView();
    const QVector<StaffViewEntry> expected = {{0, 0, 1}, {0, 0, 2}, {1, 0, 2}};
    EXPECT_EQ(impl->staffEntries(), expected);
    EXPECT_TRUE(impl->severalTracksShown());

    view->trackViewGroup(1)->setVisible(false);
    renderer->refreshScoreView();
    EXPECT_EQ(impl->staffEntries().size(), 2);
    EXPECT_FALSE(impl->severalTracksShown()) << "two staves of one track";

    view->trackViewGroup(0)->setVisible(false);
    renderer->refreshScoreView();
    EXPECT_TRUE(impl->staffEntries().isEmpty());
    EXPECT_FALSE(impl->severalTracksShown());

    renderer->setScoreView(nullptr);
    EXPECT_TRUE(impl->staffEntries().isEmpty());
    EXPECT_TRUE(impl->systems().empty());
}

TEST_F(RendererTest, A4PageContentRectangles)
{
    showView();
    // 210 x 297 mm at 96 dpi, default margins 30/30/20/20 pixels, a global tempo mark reserve
    // of four staff spaces on the first page.
    EXPECT_EQ(impl->paperSizePixels(), QSize(793, 1122));
    EXPECT_EQ(impl->firstPageContentRect(), QRect(QPoint(30, 44), QPoint(762, 1101)));
    EXPECT_EQ(impl->oddPageContentRect(), QRect(QPoint(30, 20), QPoint(762, 1101)));
    EXPECT_EQ(impl->evenPageContentRect(), QRect(QPoint(30, 20), QPoint(762, 1101)));

    renderer->setLeftMargin(10.0f); // trunc(10 * 96 / 25.4) = 37
    renderer->setTopMargin(15.0f);  // 56
    EXPECT_EQ(impl->firstPageContentRect(), QRect(QPoint(37, 80), QPoint(762, 1101)));

    // Margins larger than the paper leave empty areas, never negative ones.
    renderer->setLeftMargin(300.0f);
    EXPECT_EQ(impl->firstPageContentRect().width(), 0);
}

TEST_F(RendererTest, SystemsAreJustifiedToTheContentWidth)
{
    showView();
    ASSERT_GT(impl->systems().size(), 2u);
    const int width = impl->firstPageContentRect().width();
    const int indent = impl->firstSystemIndent();
    for (size_t i = 0; i + 1 < impl->systems().size(); ++i) {
        const KVScoreSystem* system = impl->systems()[i];
        EXPECT_EQ(system->size().width(), width - (system->firstBar() == 0 ? indent : 0)) << i;
        // Bars fill the system without gaps.
        const int last = system->lastBar();
        EXPECT_EQ(system->barX(last) - system->position().x() + system->barWidth(last),
                  system->size().width())
            << i;
    }
    // The first system is indented.
    EXPECT_EQ(impl->systemRect(0).left() - impl->pageRect(0).left(),
              impl->firstPageContentRect().left() + indent);
}

TEST_F(RendererTest, SystemsWhoseInkFitsTheContentHeightStayOnePixelMoreMovesOn)
{
    score->modelPrivate()->setFullScoreSystemsLayout(QList<int>(10, 4));
    showView();
    const int systems = int(impl->systems().size());
    ASSERT_EQ(systems, 10) << "the stored layout: 40 bars at four bars per system";
    const int h = impl->systems()[0]->size().height();
    // Where the systems stand on a page that holds them all, from its content's top.
    setFirstContentHeight(10 * h);
    ASSERT_EQ(impl->pages().front(), (PageEntry{0, systems - 1}));
    const int contentTop = impl->systemRectInPage(0).top();
    const auto inkEnd = [&](int i) {
        const KVScoreSystem& system = *impl->systems()[size_t(i)];
        const int ink = system.inkHeight(system.inkOutline(1));
        EXPECT_GT(ink, 0);
        EXPECT_LE(ink, impl->systems()[size_t(i)]->size().height());
        return impl->systemRectInPage(i).top() - contentTop + ink;
    };
    // A page holds the systems whose ink ends inside it: the air under the last one's ink is
    // the bottom margin's.
    const struct
    {
        int contentHeight;
        int first;
    } cases[] = {{inkEnd(1), 2}, {inkEnd(1) - 1, 1}, {inkEnd(2), 3}, {inkEnd(2) - 1, 2}};
    for (const auto& c : cases) {
        setFirstContentHeight(c.contentHeight);
        // Pages after the first are taller by the tempo reserve: count the first one only.
        EXPECT_EQ(impl->pages().front(), (PageEntry{0, c.first - 1})) << c.contentHeight;
        int covered = 0;
        for (const PageEntry& page : impl->pages())
            covered += page.lastSystem - page.firstSystem + 1;
        EXPECT_EQ(covered, systems) << c.contentHeight;
    }
}

TEST_F(RendererTest, SystemsTallerThanAPageSplitBetweenTracksOnly)
{
    score->modelPrivate()->setFullScoreSystemsLayout(QList<int>(10, 4));
    showView();
    const int h = impl->systems()[0]->size().height();
    setFirstContentHeight(h - 1 - impl->globalTempoHeight()); // every page h - 1 high
    // Each system becomes the guitar's two staves and the bass's staff; a page holds the pieces
    // whose ink fits it, and no blank page follows the last.
    ASSERT_EQ(impl->systems().size(), 20u);
    for (size_t i = 0; i < impl->systems().size(); ++i) {
        const KVScoreSystem* system = impl->systems()[i];
        EXPECT_EQ(system->firstStaff(), i % 2 ? 2 : 0) << i;
        EXPECT_EQ(system->lastStaff(), i % 2 ? 2 : 1) << i;
        EXPECT_EQ(system->firstBar(), int(i / 2) * 4) << i;
    }
    int covered = 0;
    for (int p = 0; p < impl->pageCount(); ++p) {
        const PageEntry& page = impl->pages()[size_t(p)];
        ASSERT_LE(page.firstSystem, page.lastSystem) << "page " << p;
        covered += page.lastSystem - page.firstSystem + 1;
        const int contentTop = impl->contentRectOfPage(p).top();
        const KVScoreSystem& last = *impl->systems()[size_t(page.lastSystem)];
        const int inkEnd =
            impl->systemRectInPage(page.lastSystem).top() + last.inkHeight(last.inkOutline(1));
        if (page.lastSystem > page.firstSystem) {
            EXPECT_LE(inkEnd - contentTop, impl->contentRectOfPage(p).height()) << "page " << p;
        }
    }
    EXPECT_EQ(covered, 20);
    EXPECT_EQ(impl->pages().back().lastSystem, 19);
    // Staff-split pieces share one stored count.
    EXPECT_EQ(impl->layoutIndexOfSystem(impl->systems()[3]), 1);
}

TEST_F(RendererTest, PagesUseFirstEvenAndOddContentAreas)
{
    score->modelPrivate()->setFullScoreSystemsLayout(QList<int>(10, 4));
    showView();
    const int h = impl->systems()[0]->size().height();
    setFirstContentHeight(h);
    ASSERT_GE(impl->pageCount(), 4);
    // The first page's content starts below the tempo reserve, the others at the margin.
    for (int page = 0; page < 4; ++page) {
        const int system = impl->pages()[size_t(page)].firstSystem;
        const QRect area = page == 0  ? impl->firstPageContentRect()
                           : page % 2 ? impl->evenPageContentRect()
                                      : impl->oddPageContentRect();
        EXPECT_EQ(impl->systemRectInPage(system).top(), area.top()) << page;
        EXPECT_EQ(impl->systemRect(system).top(), impl->pageRect(page).top() + area.top()) << page;
        EXPECT_EQ(impl->pageOfSystem(impl->systems()[size_t(system)]), page);
    }
    // systemAt finds each system's rectangle relative to the viewport.
    const QRect second = impl->systemRect(1).translated(-impl->viewportPosition());
    EXPECT_EQ(impl->systemAt(second.left(), second.top()), impl->systems()[1]);
    EXPECT_EQ(impl->systemAt(second.right(), second.bottom()), impl->systems()[1]);
    EXPECT_EQ(impl->systemAt(-5000, -5000), nullptr);
}

TEST_F(RendererTest, TwoColumnSceneSizes)
{
    score->modelPrivate()->setFullScoreSystemsLayout(QList<int>(10, 4));
    showView();
    renderer->resize(400, 300);
    const int h = impl->systems()[0]->size().height();

    setFirstContentHeight(20 * h); // one page
    renderer->setPageModeTwoByColumn();
    ASSERT_EQ(impl->pageCount(), 1);
    const QSize page = impl->pageSize();
    EXPECT_EQ(impl->sceneSize(), QSize(page.width() + 80, page.height() + 80));

    // Ten systems, four per page: three pages in two columns and two rows.
    setFirstContentHeight(4 * h);
    ASSERT_EQ(impl->pageCount(), 3);
    const QSize sized = impl->pageSize();
    EXPECT_EQ(impl->sceneSize(), QSize(2 * sized.width() + 40 + 80, 2 * sized.height() + 40 + 80));
    EXPECT_EQ(impl->pageRect(1).left(), impl->pageRect(0).right() + 1 + 40);
    EXPECT_EQ(impl->pageRect(2).top(), impl->pageRect(0).bottom() + 1 + 40);

    // A scene narrower than the widget is centred.
    renderer->resize(4000, 300);
    EXPECT_EQ(impl->pageOffsetX(), (4000 - (2 * sized.width() + 40)) / 2);
}

TEST_F(RendererTest, SceneSizeChangesAreAnnounced)
{
    QSignalSpy spy(renderer.get(), &KVRenderer::sizeChanged);
    showView();
    EXPECT_EQ(spy.count(), 1);
    renderer->updateAll();
    EXPECT_EQ(spy.count(), 1) << "same scene size";
    renderer->setPageModeTwoByColumn();
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(RendererTest, ZoomKeepsTheCentreAndDegenerateValuesAreHarmless)
{
    showView();
    // Smaller than the page at every zoom below, so the viewport is never clamped.
    renderer->resize(300, 200);
    renderer->moveViewport(300, 500, true, true);
    const QPoint centre((renderer->rect().left() + renderer->rect().right()) / 2,
                        (renderer->rect().top() + renderer->rect().bottom()) / 2);
    const QPointF before = QPointF(impl->viewportPosition()) + QPointF(centre) / impl->zoom();
    QSignalSpy zoomSpy(renderer.get(), &KVRenderer::zoomChanged);
    for (float zoom : {1.5f, 0.75f, 2.0f, 1.1f}) {
        renderer->setZoom(zoom);
        const QPointF after = QPointF(impl->viewportPosition()) + QPointF(centre) / zoom;
        EXPECT_NEAR(after.x(), before.x(), 1.0) << zoom;
        EXPECT_NEAR(after.y(), before.y(), 1.0) << zoom;
    }
    EXPECT_EQ(zoomSpy.count(), 4);
    renderer->setZoom(1.1f);
    EXPECT_EQ(zoomSpy.count(), 4) << "the same zoom changes nothing";

    // A fit zoom computed on a widget of size 0 gives 0 or a NaN: the zoom stays positive and
    // the mappings stay finite.
    for (float zoom : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        renderer->setZoom(zoom);
        EXPECT_GT(impl->zoom(), 0.0f);
        EXPECT_LT(impl->mapToScene(QPoint(1000, 1000)).x(), 1000000);
    }
    renderer->setPageColumnCount(0);
    EXPECT_EQ(renderer->pageColumnCount(), 1);
    EXPECT_TRUE(impl->pageRect(3).isValid());

    // A hidden renderer stores the zoom without announcing it.
    renderer->hide();
    renderer->setZoom(1.25f);
    EXPECT_EQ(zoomSpy.count(), 5) << "one for the first degenerate zoom";
    EXPECT_FLOAT_EQ(renderer->zoom(), 1.25f);
}

TEST_F(RendererTest, CoordinateMapping)
{
    renderer->setZoom(1.5f);
    EXPECT_EQ(impl->mapFromScene(QPoint(3, 5)), QPoint(5, 8)); // 4.5 + 0.5, 7.5 + 0.5
    EXPECT_EQ(impl->mapToScene(QPoint(5, 8)), QPoint(3, 5));
    EXPECT_EQ(impl->mapFromScene(QRect(2, 2, 10, 4)), QRect(3, 3, 15, 6));
    EXPECT_EQ(impl->mapToScene(QRect(3, 3, 15, 6)), QRect(2, 2, 10, 4));
    EXPECT_EQ(impl->mapFromSceneF(QRectF(1, 2, 3, 4)), QRectF(1.5, 3, 4.5, 6));
}

TEST_F(RendererTest, DisplayModesGiveTheirPageAreas)
{
    showView();
    renderer->setHorizontalScreenMode();
    ASSERT_EQ(impl->systems().size(), 1u);
    EXPECT_EQ(impl->pageCount(), 1);
    const QSize natural = impl->systems()[0]->naturalSize();
    const int indent = impl->firstSystemIndent();
    EXPECT_EQ(impl->pageSize().width(), natural.width() + indent + 60);

    renderer->setParchmentMode();
    EXPECT_EQ(impl->pageCount(), 1);
    EXPECT_GE(impl->pageSize().width(), impl->paperSizePixels().width());
    int height = 0;
    for (const KVScoreSystem* system : impl->systems())
        height += system->size().height();
    EXPECT_EQ(impl->pageSize().height(), height + 40 + impl->globalTempoHeight());

    renderer->setMiniBrowserEnabled(false);
    renderer->setVerticalScreenMode();
    EXPECT_EQ(impl->firstPageContentRect().width(), 1000 - 60);

    // Only bit 0x4 of the render flags relayouts: a width set by hand survives the others.
    impl->systems()[0]->setRequestedSize(50, 0);
    renderer->setRenderFlags(renderer->renderFlags() | RenderPlaying);
    EXPECT_EQ(impl->systems()[0]->size().width(), 50);
    renderer->setRenderFlags(renderer->renderFlags() | RenderNaturalBarWidths);
    EXPECT_NE(impl->systems()[0]->size().width(), 50);
}

// In the vertical screen the systems span the widget: they start right of the mini browser's box
// in the bottom-left corner, and take the room back when the box is switched off.
TEST_F(RendererTest, VerticalScreenSystemsKeepClearOfTheMiniBrowser)
{
    showView();
    renderer->setVerticalScreenMode();
    const struct
    {
        bool miniBrowser;
        float zoom;
        int left; // scene pixels
    } cases[] = {{true, 1.0f, 130}, {true, 2.0f, 65}, {false, 1.0f, 30}, {true, 0.5f, 260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.miniBrowser << " at zoom " << c.zoom);
        renderer->setMiniBrowserEnabled(c.miniBrowser);
        renderer->setZoom(c.zoom);
        impl->processEvents();
        EXPECT_EQ(impl->firstPageContentRect().left(), c.left);
        EXPECT_EQ(impl->firstPageContentRect().right(), int(1000 / c.zoom) - 30 - 1);
        // The box covers widget x 5 to 124; the first bar starts right of it.
        const int firstBarX = impl->mapFromScene(impl->barRect(0, 0)).left();
        if (c.miniBrowser) {
            EXPECT_GE(firstBarX, 125);
        }
    }
}

// The staff entry nearest to a point between two staves wins; at equal distance the upper one.
TEST_F(RendererTest, BarAtFindsTheBarOrTheNearestStaff)
{
    showView();
    const QRect upper = impl->barRect(1, 0);
    const QRect lower = impl->barRect(1, 1);
    // Staves nest as close as their contents allow: at least a pixel lies between the bars.
    ASSERT_GE(lower.top() - upper.bottom(), 2);
    const QPoint view = impl->viewportPosition();
    const int x = upper.center().x();
    struct Case
    {
        int y;
        int staff;
    };
    std::vector<Case> cases = {
        {upper.center().y(), 0},
        {lower.center().y(), 1},
        {upper.bottom() + 1, 0},
        {lower.top(), 1},
        // Half-way: equally far from both edges.
        {upper.bottom() + (lower.top() - upper.bottom()) / 2, 0},
    };
    // Nearer to the lower bar than to the upper one.
    if (lower.top() - upper.bottom() > 2)
        cases.push_back({lower.top() - 1, 1});
    for (const Case& c : cases) {
        int bar = 99;
        int staff = 99;
        const KVScoreSystem* system = impl->barAt(x - view.x(), c.y - view.y(), bar, staff);
        EXPECT_EQ(system, impl->systemOfBar(1, 0)) << c.y;
        EXPECT_EQ(bar, 1) << c.y;
        EXPECT_EQ(staff, c.staff) << c.y;
    }
    // Outside every system nothing is found and the answers are left alone.
    int bar = 99;
    int staff = 99;
    EXPECT_EQ(impl->barAt(-view.x() - 5, -view.y() - 5, bar, staff), nullptr);
    EXPECT_EQ(bar, 99);
    EXPECT_EQ(staff, 99);
}

TEST_F(RendererTest, BarRectanglesAndPagesOfTheCursor)
{
    showView();
    const int last = impl->barCount() - 1;
    const int system = impl->systemIndexOfBar(last, 2);
    const int page = impl->pageIndexOfSystemIndex(system);
    ASSERT_GT(page, 0);
    EXPECT_EQ(impl->barRect(last, 2),
              impl->barRectInPage(last, 2).translated(impl->pageRect(page).topLeft()));
    EXPECT_EQ(impl->barRectInPage(last, 2),
              impl->systems()[size_t(system)]->barRect(last, 2).translated(
                  impl->systemRectInPage(system).topLeft()));
    EXPECT_TRUE(impl->barRect(last + 1, 0).isNull());
    EXPECT_EQ(impl->systemIndexOfBar(last + 1, 0), -1);

    // The cursor finds its staff through the score's active view.
    score->views().add(view.get());
    score->views().setActiveView(view.get());
    kv::ScoreCursor* cursor = view->cursor();
    cursor->moveToTrackAndBarIndex(0, 0, false);
    EXPECT_EQ(impl->cursorPage(), 1);
    cursor->moveToTrackAndBarIndex(0, last, false);
    EXPECT_EQ(impl->pageOfCursor(cursor), page + 1);
    renderer->setScoreView(nullptr);
    EXPECT_EQ(impl->cursorPage(), 0);
    // No system shows the cursor's bar any more.
    EXPECT_EQ(impl->pageOfCursor(cursor), 0);
    score->views().remove(view.get());
}

TEST_F(RendererTest, VisibilityOfBarsFollowsTheViewport)
{
    showView();
    renderer->moveViewport(0, 0, true, true);
    EXPECT_TRUE(impl->isBarVisible(0, 0, 0));
    EXPECT_TRUE(impl->isStaffBarFullyVisible(0, 0));
    const int last = impl->barCount() - 1;
    EXPECT_FALSE(impl->isBarVisible(last, 2, 0));
    EXPECT_FALSE(impl->isStaffBarFullyVisible(last, 2));
    EXPECT_FALSE(impl->isBarVisible(-1, 0, 0));
    EXPECT_FALSE(impl->isBarVisible(last + 1, 0, 0));
    // A track without a staff entry is never fully visible.
    EXPECT_FALSE(impl->isTrackBarFullyVisible(0, 7, 0));

    const QRect rect = impl->barRect(last, 2);
    renderer->moveViewport(rect.left() - 10, rect.top() - 10, false, true);
    EXPECT_TRUE(impl->isBarVisible(last, 2, 0));
    EXPECT_TRUE(impl->isStaffBarFullyVisible(last, 2));
    // The margin shrinks the visible area past the bar's top-left corner.
    EXPECT_FALSE(impl->isTrackBarFullyVisible(last, 1, 10));
}

// A document's view is made before its window has its size: the page it opens on starts at the
// top, and the cursor is followed once the view is shown at its real size.
TEST_F(RendererTest, AViewMadeBeforeItsWindowIsShownOpensAtThePageTop)
{
    renderer->hide();
    renderer->resize(100, 30);
    score->views().add(view.get());
    score->views().setActiveView(view.get());
    kv::ScoreCursor* cursor = view->cursor();
    cursor->moveToTrackAndBarIndex(0, 0, false);
    showView();
    renderer->setPageMode();
    EXPECT_EQ(impl->viewportPosition(), QPoint(0, 0));

    renderer->resize(1000, 800);
    renderer->show();
    renderer->grab();
    EXPECT_EQ(impl->viewportPosition(), QPoint(0, 0));

    cursor->moveToTrackAndBarIndex(0, impl->barCount() - 1, false);
    renderer->ensureCursorVisible(true);
    renderer->grab();
    EXPECT_GT(impl->viewportPosition().y(), 0);
    renderer->setScoreView(nullptr);
    score->views().remove(view.get());
}

TEST_F(RendererTest, HitZonesOfThePageComeFirst)
{
    showView();
    EXPECT_EQ(impl->hitZoneAt(QPoint(100, 100)), nullptr);
    const QPoint view = impl->viewportPosition();
    const QRect system = impl->systemRect(0);
    impl->addRendererHitZone({GlobalTempoZone, QRect(system.topLeft(), QSize(20, 10)), -1, 0});
    const HitZone* zone = impl->hitZoneAt(system.topLeft() - view + QPoint(19, 9));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->type, GlobalTempoZone);
    EXPECT_EQ(impl->hitZoneAt(system.topLeft() - view + QPoint(20, 9)), nullptr);
}

// Positions between beats move linearly from one beat to the next; the bar's end is its right
// edge less one.
TEST_F(RendererTest, XAtPositionFollowsTheBeatsOfTheBar)
{
    showView();
    renderer->moveViewport(0, 0, true, true);
    const kv::Voice* voice = score->modelPrivate()->track(0)->bar(2, 0)->voice(0);
    ASSERT_GE(voice->beatCount(), 2);
    const utils::rational first = voice->beat(0)->drawingOffset();
    const utils::rational second = voice->beat(1)->drawingOffset();
    KVScoreSystem* system = impl->systemOfBar(2, 0);
    const int x0 = impl->xAtPosition(0, 2, first);
    // The position is relative to the viewport: the system's origin was moved there.
    EXPECT_EQ(system->position(),
              impl->systemRect(impl->systemIndex(system)).topLeft() - impl->viewportPosition());
    EXPECT_EQ(x0, system->offsetX(2, first));
    const int x1 = impl->xAtPosition(0, 2, second);
    EXPECT_EQ(x1, system->offsetX(2, second));
    const int half = impl->xAtPosition(0, 2, (first + second) / 2);
    EXPECT_EQ(half, x0 + (x1 - x0 - 1) / 2);
    const utils::rational end =
        score->modelPrivate()->masterTrack()->masterBar(2)->theoricDuration();
    EXPECT_EQ(impl->xAtPosition(0, 2, end), system->barX(2) + system->barWidth(2) - 1);
}

TEST(RendererPositions, EmptyBarsSpreadTheirDurationAfterTheStartPart)
{
    auto score = testsupport::ScoreBuilder()
                     .bars(4)
                     .track("e-gtr6", "Lead")
                     .fill(0, 1, "4@1:3 4@2:5 4@3:0 4@4:2")
                     .build();
    kv::ScoreView view;
    view._setParentScore(score.get());
    view.insertAccordingToTrackIndex(0, 2);
    KVRendererStylesheet style;
    KVRenderer renderer(nullptr, &style);
    renderer.resize(1000, 800);
    renderer.show();
    renderer.setScoreView(&view);
    KVRendererImpl* impl = RendererProbe::core(renderer);
    KVScoreSystem* system = impl->systemOfBar(3, 0);
    ASSERT_NE(system, nullptr);
    ASSERT_FALSE(system->hasDrawingOffsets(3));
    const utils::rational whole(4);
    const int start = impl->xAtPosition(0, 3, utils::rational(0));
    EXPECT_EQ(start, system->barX(3) + system->signatureSpacing(3));
    const int right = system->barX(3) + system->barWidth(3) - 1;
    EXPECT_EQ(impl->xAtPosition(0, 3, whole / 2), int((right - start) * 0.5f + start));
    EXPECT_EQ(impl->xAtPosition(0, 3, whole * 3), right);
    EXPECT_EQ(impl->xAtPosition(0, 3, utils::rational(-1)), start);
}

} // namespace

TEST(TallSystems, PiecesCutBetweenTracksAreLaidOutOnceAndAsAFreshLiveSystem)
{
    // Five guitars with notation and tablature, one bar per system: a system is about four
    // times as tall as the page is made, so the split cuts it into pieces of one or two tracks.
    testsupport::ScoreBuilder builder;
    builder.bars(6);
    const char* rhythms[] = {"8@1:3 8@2:5 4@3:0 4@4:2 4", "2@1:12 4@1:15 4@5:0",
                             "16@2:2 16@3:4 8 4@5:3 2", "1@1:20", "4 4@5:1 4@5:3 4@1:0"};
    for (const char* rhythm : rhythms)
        builder.track("e-gtr6").fill(0, 5, rhythm);
    std::unique_ptr<kv::Score> score = builder.build();
    for (int t = 0; t < 5; t += 2) {
        for (int bar = 0; bar < 6; bar += 2)
            score->modelPrivate()->track(t)->bar(bar, 0)->voice(0)->beat(0)->setDynamic(1 + bar);
    }
    kv::ScoreView view;
    view._setParentScore(score.get());
    for (int t = 0; t < 5; ++t)
        view.insertAccordingToTrackIndex(t, 3);
    KVRendererStylesheet stylesheet;
    KVRenderer renderer(nullptr, &stylesheet);
    renderer.resize(1000, 800);
    renderer.show();
    KVRendererImpl* impl = RendererProbe::core(renderer);
    score->modelPrivate()->setFullScoreSystemsLayout(QList<int>(6, 1));
    renderer.setScoreView(&view);
    impl->ensureLayout();
    const int whole = impl->systems()[0]->size().height();
    const QRect content = impl->firstPageContentRect();
    const int paper = impl->paperSizePixels().height() + whole * 2 / 5 - content.height();
    renderer.setPaperSize(QSizeF(210.0, mmForPixels(paper)));
    impl->ensureLayout();

    // Each bar's system measures one probe per track after its first (a run of staves grown
    // by that track) and, after the first system, one of its first track, which tells whether
    // it begins in the room the system before left on its page; only pieces of a single track
    // are laid out afresh: a piece of several tracks is its last probe, made live.
    ASSERT_GT(impl->systems().size(), 6u);
    int single = 0;
    for (const KVScoreSystem* system : impl->systems())
        single += system->lastStaff() == system->firstStaff() + 1 ? 1 : 0;
    ASSERT_LT(single, int(impl->systems().size())) << "no piece of several tracks";
    const long long before = impl->fullSystemComputations();
    impl->relayoutSystems();
    EXPECT_EQ(impl->fullSystemComputations() - before, 6 * 4 + 5 + single);

    // An edit cuts the systems of the bars it changed again, and those after them, whose room
    // on the page it may change; the others keep their cut.
    const long long beforeEdit = impl->fullSystemComputations();
    score->modelPrivate()->track(1)->bar(3, 0)->voice(0)->beat(0)->setDynamic(8);
    impl->ensureLayout();
    int piecesFromBar3 = 0;
    for (const KVScoreSystem* system : impl->systems())
        piecesFromBar3 += system->firstBar() >= 3 ? 1 : 0;
    EXPECT_LE(impl->fullSystemComputations() - beforeEdit, (4 + 1) * 3 + piecesFromBar3);

    // Each piece has the records and draws the calls a live system of its range computes.
    for (KVScoreSystem* system : impl->systems()) {
        SCOPED_TRACE(testing::Message() << "bar " << system->firstBar() << " staves "
                                        << system->firstStaff() << ".." << system->lastStaff());
        KVScoreSystem fresh(impl, &view, impl->staffEntries(), true, system->firstBar(),
                            system->lastBar(), system->firstStaff(), system->lastStaff());
        fresh.compute();
        EXPECT_EQ(fresh.naturalSize(), system->naturalSize());
        // Justified to the page as the renderer's own pieces are.
        fresh.setSoftHorizontalResize(false);
        fresh.setRequestedSize(system->size().width(), 0);
        EXPECT_EQ(fresh.size(), system->size());
        for (int staff = system->firstStaff(); staff <= system->lastStaff(); ++staff) {
            const StaffLayout& a = system->staffLayout(staff);
            const StaffLayout& b = fresh.staffLayout(staff);
            EXPECT_EQ(
                std::tie(a.originY, a.contentTop, a.top, a.height, a.bandsAbove, a.bandsBelow),
                std::tie(b.originY, b.contentTop, b.top, b.height, b.bandsAbove, b.bandsBelow))
                << staff;
        }
        QStringList drawn[2];
        KVScoreSystem* both[2] = {system, &fresh};
        for (int i = 0; i < 2; ++i) {
            RecordingPaintDevice device(QSize(1200, 2400));
            {
                QPainter qpainter(&device);
                KVPainter painter(&qpainter, 1.0f, 96, false, false);
                both[i]->draw(&painter, 0, 0, 1200, 2400, 10, 10);
            }
            drawn[i] = device.log();
        }
        EXPECT_FALSE(drawn[1].isEmpty());
        EXPECT_EQ(drawn[0].size(), drawn[1].size());
        for (int i = 0; i < std::min(drawn[0].size(), drawn[1].size()); ++i) {
            if (drawn[0][i] != drawn[1][i]) {
                ADD_FAILURE() << "call " << i << ": " << drawn[0][i].toStdString() << " / "
                              << drawn[1][i].toStdString();
                break;
            }
        }
    }
}
