#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/shownscore.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A guitar and a bass tablature, shown by a visible renderer.
class PaintTest : public ::testing::Test
{
protected:
    void show(int bars)
    {
        if (shown)
            shown->renderer->setScoreView(nullptr);
        shown = std::make_unique<Shown>(bars);
        score = shown->score.get();
        renderer = shown->renderer.get();
        impl = shown->impl;
        renderer->setScoreView(shown->view.get());
    }

    void TearDown() override
    {
        KVRenderer::setDrawShadow(true);
        shown.reset();
    }

    // The widget as painted; written beside the test when a probe fails.
    QImage grab(const char* name)
    {
        QImage image = renderer->grab().toImage();
        lastGrab = image;
        lastName = name;
        return image;
    }

    void expectPixel(const QImage& image, QPoint at, QColor expected, int tolerance = 4)
    {
        const QColor got = image.pixelColor(at);
        const bool near = std::abs(got.red() - expected.red()) <= tolerance &&
                          std::abs(got.green() - expected.green()) <= tolerance &&
                          std::abs(got.blue() - expected.blue()) <= tolerance;
        EXPECT_TRUE(near) << lastName << " at (" << at.x() << "," << at.y() << "): got "
                          << got.name().toStdString() << ", expected "
                          << expected.name().toStdString();
        if (!near)
            image.save(QStringLiteral("paint-%1.png").arg(QLatin1String(lastName)));
    }

    // Page 0 relative to the widget (zoom 1).
    QRect page() const { return impl->pageRect(0).translated(-impl->viewportPosition()); }

    std::unique_ptr<Shown> shown;
    kv::Score* score = nullptr;
    KVRenderer* renderer = nullptr;
    KVRendererImpl* impl = nullptr;
    QImage lastGrab;
    const char* lastName = "";
};

const QColor kBackground(97, 99, 98);
const QColor kPaper(245, 245, 245);

// Colour c with alpha drawn over the background.
QColor over(QColor c, int alpha)
{
    auto mix = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha)) / 255; };
    return QColor(mix(c.red(), kBackground.red()), mix(c.green(), kBackground.green()),
                  mix(c.blue(), kBackground.blue()));
}

TEST_F(PaintTest, PagesShowPaperShadowsOrFramesOverTheBackground)
{
    show(120);
    QRect p = page();
    ASSERT_GT(p.left(), 40);
    QImage image = grab("shadow");
    expectPixel(image, QPoint(p.left() - 30, p.top() + 100), kBackground);
    expectPixel(image, p.topLeft() + QPoint(5, 5), kPaper);
    // The left shadow ends at the page in the middle colour (45, 45, 45, 132).
    expectPixel(image, QPoint(p.left() - 1, p.top() + 100), over(QColor(45, 45, 45), 132), 6);
    // Below the page the shadow starts black and opaque, whatever red the style gives.
    renderer->moveViewport(impl->viewportPosition().x(), impl->pageRect(0).bottom() - 400, false,
                           true);
    p = page();
    image = grab("shadow-bottom");
    expectPixel(image, QPoint(p.center().x(), p.bottom() + 1), QColor(0, 0, 0), 16);
    expectPixel(image, QPoint(p.center().x(), p.bottom() + 19), over(QColor(90, 90, 90), 10), 8);

    KVRenderer::setDrawShadow(false);
    renderer->refresh();
    image = grab("frame");
    expectPixel(image, QPoint(p.left() - 1, p.bottom() - 100), QColor(0, 0, 0), 30);
    expectPixel(image, QPoint(p.left() - 3, p.bottom() - 100), kBackground);
    expectPixel(image, QPoint(p.center().x(), p.bottom() + 3), kBackground);

    renderer->setEnabled(false);
    image = grab("disabled");
    expectPixel(image, QPoint(p.left() + 5, p.bottom() - 5), over(kPaper, 64), 4);
}

TEST_F(PaintTest, SystemImagesAreCachedAndTheLeastRecentlyDrawnGoesFirst)
{
    show(400);
    ASSERT_GT(impl->systems().size(), 51u);
    QImage target(10, 10, QImage::Format_ARGB32);
    auto paintSystems = [&](int first, int last) {
        QPainter qp(&target);
        KVPainter painter(&qp, impl->zoom(), 96, true, false);
        const QRect clip = (impl->systemRect(first) | impl->systemRect(last))
                               .translated(-impl->viewportPosition());
        impl->paintPageContent(&painter, clip.adjusted(0, 1, 0, -1));
    };
    const auto& systems = impl->systems();
    renderer->refresh();
    paintSystems(0, 49);
    EXPECT_EQ(impl->systemImageCount(), 50);
    paintSystems(0, 0);
    paintSystems(50, 50);
    EXPECT_EQ(impl->systemImageCount(), 51);
    // The next paint keeps 50: system 1 was drawn longest ago.
    paintSystems(50, 50);
    EXPECT_EQ(impl->systemImageCount(), 50);
    EXPECT_TRUE(impl->hasSystemImage(systems[0]));
    EXPECT_FALSE(impl->hasSystemImage(systems[1]));
    EXPECT_TRUE(impl->hasSystemImage(systems[2]));
    EXPECT_TRUE(impl->hasSystemImage(systems[50]));

    // Zoomed beyond 2999 pixels a system is drawn directly.
    renderer->refresh();
    renderer->setZoom(5.0f);
    ASSERT_GT(impl->mapFromScene(impl->systemRect(0)).width(), 2999);
    paintSystems(0, 0);
    EXPECT_FALSE(impl->hasSystemImage(systems[0]));
}

TEST_F(PaintTest, PlayingBarHighlightsTheBarOnEveryStaff)
{
    show(40);
    grab("playing");
    EXPECT_FALSE(impl->isRepaintPending());
    renderer->setPlayingBar(2);
    ASSERT_EQ(impl->playingBarRects().size(), 2);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(impl->playingBarRects()[s],
                  impl->barRect(2, s).translated(-impl->viewportPosition()));
    EXPECT_TRUE(impl->isRepaintPending());
    grab("playing");
    renderer->setPlayingBar(2);
    EXPECT_FALSE(impl->isRepaintPending());
    renderer->setPlayingBar(-1);
    EXPECT_TRUE(impl->playingBarRects().isEmpty());
    EXPECT_TRUE(impl->isRepaintPending());
}

TEST_F(PaintTest, PlayingMarksFollowTheirStyle)
{
    show(40);
    const kv::Voice* voice = score->modelPrivate()->track(0)->bar(2, 0)->voice(0);
    const utils::rational second = voice->beat(1)->drawingOffset();
    const utils::rational whole =
        score->modelPrivate()->masterTrack()->masterBar(2)->theoricDuration();
    const QRect b = impl->barRect(2, 0).translated(-impl->viewportPosition());
    KVScoreSystem* system = impl->systemOfBar(2, 0);

    // A track filter of 0 marks every staff; the guitar's mark comes first.
    renderer->setPlayingPosition(0, 2, second, MarkAtBeat, 3);
    ASSERT_EQ(impl->playingMarkRects().size(), 2);
    const int x = system->offsetX(2, second);
    EXPECT_EQ(impl->playingMarkRects()[0],
              QRect(QPoint(x - 1, b.top()), QPoint(x + 1, b.bottom())));
    // The bass (track 1) alone.
    renderer->setPlayingPosition(1, 2, second, MarkAtBeat, 3);
    EXPECT_EQ(impl->playingMarkRects().size(), 1);

    // Proportional marks run through the bar after its start part.
    const int sig = system->signatureSpacing(2);
    for (const auto& [offset, fraction] :
         {std::pair{utils::rational(0), 0.0}, std::pair{whole / 2, 0.5}, std::pair{whole, 1.0}}) {
        renderer->setPlayingPosition(0, 2, offset, MarkProportional, 1);
        ASSERT_EQ(impl->playingMarkRects().size(), 2);
        const int expected = b.left() + sig + int((b.right() - b.left() - sig + 1) * fraction);
        EXPECT_EQ(impl->playingMarkRects()[0].left(), expected) << fraction;
    }
    // Any other style marks the whole bar.
    renderer->setPlayingPosition(0, 2, whole / 2, PlayingMarkerStyle(0), 1);
    EXPECT_EQ(impl->playingMarkRects().size(), 2);
    EXPECT_TRUE(impl->playingMarkRects().contains(b));
    renderer->clearPlayingPosition();
    EXPECT_TRUE(impl->playingMarkRects().isEmpty());
}

TEST_F(PaintTest, MiniBrowserScalesTheSceneIntoItsBox)
{
    show(4);
    ASSERT_EQ(impl->pageCount(), 1);
    QRect box;
    QPoint offset;
    float scale = 0;
    bool clipped = true;
    impl->miniBrowserGeometry(box, offset, scale, clipped);
    // A tall page: 80 pixels high, centred horizontally; bottom-left by default.
    const QSize scene = impl->sceneSize();
    EXPECT_FALSE(clipped);
    EXPECT_FLOAT_EQ(scale, 80.0f / scene.height());
    const float aspect = float(scene.width()) / scene.height();
    EXPECT_EQ(offset, QPoint((120 - int(aspect * 80)) / 2, 0));
    EXPECT_EQ(box, QRect(5, 800 - 1 - 85, 120, 80));

    // Several pages need a scale below 0.04: only the area around the viewport is shown.
    show(60);
    ASSERT_GE(impl->pageCount(), 2);
    impl->miniBrowserGeometry(box, offset, scale, clipped);
    EXPECT_TRUE(clipped);
    EXPECT_FLOAT_EQ(scale, 0.04f);
    const QPoint v = impl->viewportPosition();
    const int vw = int(1000 * 0.04f);
    const int vh = int(800 * 0.04f);
    EXPECT_EQ(offset, QPoint((120 - vw) / 2 - int((v.x() + vw / 2) * 0.04f),
                             (80 - vh) / 2 - int((vh / 2 + v.y()) * 0.04f)));
}

// The page count of a PDF file.
int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s])"));
    int count = 0;
    auto it = page.globalMatch(QString::fromLatin1(bytes));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

TEST_F(PaintTest, PrintsThePrinterPageRangeAndRestoresTheView)
{
    show(160);
    const int n = impl->pageCount();
    ASSERT_GE(n, 3);
    renderer->setZoom(1.5f);
    renderer->moveViewport(100, 300, true, true);
    const QPoint viewport = impl->viewportPosition();
    const QSize size = renderer->size();
    QTemporaryDir folder;
    const struct
    {
        int from;
        int to;
        int pages;
    } cases[] = {{0, 0, n}, {2, 2, 1}, {n + 2, n + 6, 1}, {1, 2, 2}};
    for (const auto& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        const QString path = folder.filePath(QStringLiteral("out-%1-%2.pdf").arg(c.from).arg(c.to));
        printer.setOutputFileName(path);
        if (c.from > 0)
            printer.setFromTo(c.from, c.to);
        EXPECT_TRUE(renderer->print(&printer));
        EXPECT_EQ(pdfPages(path), c.pages) << c.from << "-" << c.to;
        EXPECT_FLOAT_EQ(impl->zoom(), 1.5f);
        EXPECT_EQ(impl->viewportPosition(), viewport);
        EXPECT_EQ(renderer->size(), size);
        EXPECT_FALSE(impl->isVectorMode());
        EXPECT_FALSE(impl->isPrinting());
        EXPECT_FALSE(impl->updatesBlocked());
    }

    // A printer that cannot be painted on prints nothing and leaves the view as it was.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    broken.setOutputFileName(folder.filePath(QStringLiteral("missing/folder/out.pdf")));
    EXPECT_FALSE(renderer->print(&broken));
    EXPECT_FLOAT_EQ(impl->zoom(), 1.5f);
    EXPECT_EQ(impl->viewportPosition(), viewport);
    EXPECT_FALSE(impl->isPrinting());
}

// Messages fade in and out over a third of their time, at most the style's transition time,
// and go when their time is up; a negative time keeps them.
TEST_F(PaintTest, TimedMessagesFadeAndExpire)
{
    show(4);
    shown->stylesheet.setIntValue("Global/textTransitionTime", 500);
    const int first = renderer->showMessage("Loop on", 3000);
    EXPECT_EQ(renderer->showMessage("Short", 2), first + 1);
    renderer->showMessage("Stays", -1);
    ASSERT_EQ(impl->messages().size(), 3u);
    const int start = impl->messages()[0]->startTime;
    EXPECT_FLOAT_EQ(impl->messages()[0]->opacity, 0.0f);
    const struct
    {
        int age;
        float opacity;
    } cases[] = {{250, 0.5f}, {500, 1.0f}, {1500, 1.0f}, {2500, 1.0f}, {2750, 0.5f}, {3000, 0.0f}};
    for (const auto& c : cases) {
        impl->advanceMessages(start + c.age);
        ASSERT_FALSE(impl->messages().empty());
        EXPECT_FLOAT_EQ(impl->messages()[0]->opacity, c.opacity) << c.age;
        EXPECT_EQ(impl->messages()[0]->text, "Loop on");
    }
    EXPECT_FALSE(impl->advanceMessages(start + 3000));
    EXPECT_TRUE(impl->advanceMessages(start + 3001));
    ASSERT_EQ(impl->messages().size(), 1u);
    EXPECT_EQ(impl->messages()[0]->text, "Stays");
    EXPECT_FLOAT_EQ(impl->messages()[0]->opacity, 1.0f);
    impl->advanceMessages(start + 100000);
    EXPECT_EQ(impl->messages().size(), 1u);

    // Painted at the top of the view, where a click finds it.
    const QImage image = grab("message");
    const QRect rect = impl->messages()[0]->rect;
    ASSERT_FALSE(rect.isNull());
    EXPECT_EQ(rect.topLeft(), QPoint(0, 0));
    expectPixel(image, rect.center() + QPoint(100, 0), QColor(119, 183, 255));
}

// Layout is made once per change, before painting: opening lays out once, the event loop lays
// out a change before the paint it asks for, and painting laid-out pages lays out nothing.
TEST_F(PaintTest, LayoutRunsOncePerChangeAndNeverWhilePainting)
{
    show(40);
    // Opening lays out once: the stored layout the layout repaired asks for no second pass.
    EXPECT_TRUE(impl->isLayoutCurrent());
    QCoreApplication::processEvents();
    const long long opened = impl->systemComputations();
    ASSERT_GT(opened, 0);

    grab("laid-out");
    QImage page(impl->pageRect(0).size(), QImage::Format_RGB32);
    {
        QPainter qp(&page);
        KVPainter painter(&qp, 1.0f, 96, true, false);
        impl->paintPageContent(&painter, QRect(QPoint(0, 0), page.size()));
    }
    EXPECT_EQ(impl->systemComputations(), opened) << "painting laid out";

    // A change queues a relayout; the event loop makes it before the paint.
    ASSERT_TRUE(shown->bar(0, 5)->voice(0)->beat(0)->setDynamic(10));
    EXPECT_FALSE(impl->isLayoutCurrent());
    QCoreApplication::processEvents();
    EXPECT_TRUE(impl->isLayoutCurrent());
    const long long edited = impl->systemComputations();
    EXPECT_GT(edited, opened);
    grab("edited");
    EXPECT_EQ(impl->systemComputations(), edited) << "painting laid out";
}

// The dynamic in force at a bar's start follows an edit far before it: the value kept with the
// layout is dropped from the changed bar on.
TEST_F(PaintTest, AnEditEarlyInTheScoreChangesTheDynamicCarriedFarAfter)
{
    show(50);
    kv::Bar* first = shown->bar(0, 0);
    kv::Bar* later = shown->bar(0, 40);
    ASSERT_TRUE(first->voice(0)->beat(0)->setDynamic(10));
    impl->ensureLayout();
    DynamicsInForce& dynamics = impl->dynamicsInForce();
    EXPECT_EQ(dynamics.atBarStart(later, 0), 10);
    const long long computed = dynamics.barsComputed();
    EXPECT_EQ(dynamics.atBarStart(later, 0), 10);
    EXPECT_EQ(dynamics.barsComputed(), computed) << "asked again, computed again";

    ASSERT_TRUE(shown->bar(0, 3)->voice(0)->beat(2)->setDynamic(7));
    impl->ensureLayout();
    EXPECT_EQ(dynamics.atBarStart(later, 0), 7);
    EXPECT_EQ(dynamics.atBarStart(shown->bar(0, 3), 0), 10);
    EXPECT_EQ(dynamics.atBarStart(shown->bar(0, 4), 0), 7);
    // Only the bars from the edit on were computed again.
    EXPECT_LE(dynamics.barsComputed() - computed, 50 - 3);

    ASSERT_TRUE(shown->bar(0, 3)->voice(0)->beat(2)->setDynamic(0));
    EXPECT_EQ(dynamics.atBarStart(later, 0), 10) << "dropped at the change, before any layout";
}

} // namespace
