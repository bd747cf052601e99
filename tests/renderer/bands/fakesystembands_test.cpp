// Band renderers over the fake system and render context: no widget, no renderer core, no score
// system.

#include "renderer/bands/kvbanddrawing.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/bands/kvbandrenderers.h"
#include "renderer/fakecontexts.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/recordingpaintdevice.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using utils::rational;

// One staff entry of a fake system, its own band renderers and a recording painter.
struct FakeBands
{
    explicit FakeBands(FakeRenderContext* context) : system(context), renderers(&system)
    {
        system.setStaves({StaffViewEntry{}});
        qpainter = std::make_unique<QPainter>(&device);
        painter = std::make_unique<KVPainter>(qpainter.get(), 1.0f, 96, false, false);
    }
    ~FakeBands()
    {
        painter.reset();
        qpainter.reset();
    }

    KVBandDrawing drawing()
    {
        return KVBandDrawing(&system, painter.get(), 0, renderers.bandRenderers());
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> found;
        for (const RecordedCall& call : device.calls(RecordedCall::Lines))
            found.push_back(call.toString().toStdString());
        return found;
    }

    FakeSystemContext system;
    KVBandRenderers renderers;
    RecordingPaintDevice device{QSize(600, 200)};
    std::unique_ptr<QPainter> qpainter;
    std::unique_ptr<KVPainter> painter;
};

std::string line(int x1, int y1, int x2, int y2)
{
    return QStringLiteral("line (%1,%2)-(%3,%4)").arg(x1).arg(y1).arg(x2).arg(y2).toStdString();
}

// The two lines of a crescendo (type 1) or decrescendo (type 2) hairpin whose first and last
// elements stand at x1 and x2, its opening beginning at y (the row's top and the room above
// the hairpin that brings it to the dynamics' letters).
std::vector<std::string> hairpin(int type, int x1, int x2, int y, int s)
{
    const int left = x1 - 2 * s;
    const int right = x2 + 2 * s;
    const int half = int(float(s) * 1.6f * 0.5f);
    const int full = int(float(s) * 1.6f);
    if (type == 1)
        return {line(left, y + half, right, y), line(left, y + half, right, y + full)};
    return {line(left, y, right, y + half), line(left, y + full, right, y + half)};
}

// Draws a hairpin band over bar 0: every offset in `visited` is visited at x = 100 + 50 *
// offset; `elements` maps the offsets with a hairpin element to its type.
void drawHairpins(FakeBands& bands, const std::vector<int>& visited,
                  const std::map<int, int>& elements, int top)
{
    for (const auto& [offset, type] : elements)
        bands.system.addBeatBandElement(0, 0, CrescendoBand, BandsAbove, rational(offset), type,
                                        false);
    KVBandDrawing drawing = bands.drawing();
    drawing.beginStaff();
    drawing.beginBar();
    for (int offset : visited)
        drawing.drawBeatElements(0, rational(offset), 100 + 50 * offset, 20, -5,
                                 KVBandDrawing::Lanes{top, top + 100});
    drawing.endStaff();
}

} // namespace

TEST(FakeSystemBands, HairpinRunsJoinConsecutiveOffsets)
{
    struct Case
    {
        const char* name;
        std::vector<int> visited;
        std::map<int, int> elements;
        std::vector<std::vector<std::string>> hairpins;
    };
    FakeRenderContext context;
    const int s = context.spaceSize();
    FakeBands probe(&context);
    // No dynamic in these systems: the hairpins stand at the top of their row.
    const int y = 30 + probe.renderers.bandRenderer(CrescendoBand)->elementInkTop(1);
    EXPECT_EQ(y, 30);
    const std::vector<Case> cases = {
        {"three consecutive offsets: one hairpin",
         {0, 1, 2},
         {{0, 1}, {1, 1}, {2, 1}},
         {hairpin(1, 100, 200, y, s)}},
        {"an offset without the mark between two: two hairpins",
         {0, 1, 2, 3},
         {{0, 2}, {1, 2}, {3, 2}},
         {hairpin(2, 100, 150, y, s), hairpin(2, 250, 250, y, s)}},
        {"a crescendo followed by a decrescendo: two hairpins",
         {0, 1, 2},
         {{0, 1}, {1, 1}, {2, 2}},
         {hairpin(1, 100, 150, y, s), hairpin(2, 200, 200, y, s)}},
    };
    for (const Case& c : cases) {
        FakeBands bands(&context);
        drawHairpins(bands, c.visited, c.elements, 30);
        std::vector<std::string> expected;
        for (const std::vector<std::string>& pin : c.hairpins)
            expected.insert(expected.end(), pin.begin(), pin.end());
        EXPECT_EQ(bands.lines(), expected) << c.name;
    }
}

TEST(FakeSystemBands, AnOttavaOfOneBeatShowsWhereItEnds)
{
    struct Case
    {
        const char* name;
        int kind;
        std::vector<int> elements;
        // Where the run's end tick stands relative to the first element's line start, and
        // which way it points; no tick when the run is the mark alone.
        bool ticked;
        int tickDy1;
        int tickDy2;
    };
    FakeRenderContext context;
    const int s = context.spaceSize();
    const std::vector<Case> cases = {
        {"8va over one note", Ottava8vaBand, {0}, true, 0, s},
        {"15mb under one note: the tick points up", Ottava15mbBand, {0}, true, -s, 0},
        {"8va over three notes", Ottava8vaBand, {0, 1, 2}, true, 0, s},
        {"palm mute of one beat: the mark alone", PalmMuteBand, {0}, false, 0, 0},
        {"palm mute of two beats", PalmMuteBand, {0, 1}, true, -s / 2, s / 2},
    };
    for (const Case& c : cases) {
        FakeBands bands(&context);
        for (int offset : c.elements)
            bands.system.addBeatBandElement(0, 0, c.kind, BandsAbove, rational(offset), 0, false);
        KVBandDrawing drawing = bands.drawing();
        drawing.beginStaff();
        drawing.beginBar();
        for (int offset : {0, 1, 2, 3})
            drawing.drawBeatElements(0, rational(offset), 100 + 50 * offset, 20, -5,
                                     KVBandDrawing::Lanes{30, 130});
        drawing.endStaff();
        const std::vector<RecordedCall> lines = bands.device.calls(RecordedCall::Lines);
        if (!c.ticked) {
            EXPECT_TRUE(lines.empty()) << c.name;
            continue;
        }
        ASSERT_GE(lines.size(), 2u) << c.name;
        // The line runs right from past the mark and ends in the tick.
        const QLineF first(lines.front().points.value(0), lines.front().points.value(1));
        const QLineF tick(lines.back().points.value(0), lines.back().points.value(1));
        EXPECT_EQ(first.y1(), first.y2()) << c.name;
        EXPECT_EQ(tick.x1(), tick.x2()) << c.name;
        EXPECT_GT(tick.x1(), first.x1()) << c.name;
        EXPECT_EQ(tick.y1() - first.y1(), c.tickDy1) << c.name;
        EXPECT_EQ(tick.y2() - first.y1(), c.tickDy2) << c.name;
        if (c.elements.size() == 1)
            EXPECT_EQ(tick.x1() - first.x1(), s) << c.name;
        else
            EXPECT_EQ(tick.x1(), 100 + 50 * c.elements.back() + 10) << c.name;
    }
}

TEST(FakeSystemBands, FreeTextIsMeasuredOverTheSystemAndDrawnAtItsBeat)
{
    FakeRenderContext context;
    FakeBands bands(&context);
    KVBandRenderer* r = bands.renderers.bandRenderer(FreeTextBand);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->laneExtent(), 0) << "no free text in the system";

    // The widest text of the kind, above or below the staff, sizes the lane.
    const QString shortText = QStringLiteral("rit.");
    const QString longText = QStringLiteral("a tempo, molto espressivo");
    const int shortWord = BandTextWord::make(bands.system.internBandText(shortText));
    const int longWord = BandTextWord::make(bands.system.internBandText(longText));
    bands.system.addBeatBandElement(0, 0, FreeTextBand, BandsAbove, rational(0), shortWord, false);
    bands.system.addBeatBandElement(0, 0, FreeTextBand, BandsBelow, rational(1), longWord, false);
    const QFontMetrics metrics(context.layoutFont(FreeText, 1.0f));
    EXPECT_EQ(r->laneExtent(), metrics.boundingRect(longText).width());
    EXPECT_EQ(r->laneHeight(), std::max(metrics.boundingRect(longText).height(),
                                        metrics.boundingRect(shortText).height()));

    // A free text starts half a space left of its beat, its box's top on the row's top.
    BandElement e;
    e.painter = bands.painter.get();
    e.x = 120;
    e.y = 40;
    e.height = 12;
    e.data = shortWord;
    r->renderBeatElement(e);
    const std::vector<RecordedCall> texts = bands.device.calls(RecordedCall::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, shortText);
    const QRectF rect = context.textRect(FreeText, 1.0f, shortText);
    const QPointF at(120 - context.spaceSize() / 2, 40 - rect.y());
    EXPECT_NEAR(texts[0].points.value(0).x(), at.x(), 0.5);
    EXPECT_NEAR(texts[0].points.value(0).y(), at.y(), 0.5);
    EXPECT_TRUE(bands.device.calls(RecordedCall::Rects).empty()) << "an unframed text";
}

TEST(FakeSystemBands, EverySystemHasItsOwnRenderers)
{
    FakeRenderContext context;
    FakeRenderContext larger;
    larger.space = 2 * context.spaceSize();
    FakeBands first(&context);
    FakeBands second(&larger);

    // Distinct objects of the same classes, each answering for its own system.
    for (int kind = 0; kind < BandKindCount; ++kind) {
        KVBandRenderer* a = first.renderers.bandRenderer(kind);
        KVBandRenderer* b = second.renderers.bandRenderer(kind);
        if (kind >= 57 && kind <= 61) {
            EXPECT_TRUE(!a && !b) << kind;
            continue;
        }
        ASSERT_TRUE(a && b) << kind;
        EXPECT_NE(a, b) << kind;
        EXPECT_EQ(typeid(*a), typeid(*b)) << kind;
        EXPECT_EQ(a->system(), &first.system) << kind;
        EXPECT_EQ(b->system(), &second.system) << kind;
    }
    const int s = context.spaceSize();
    // A dynamic in each system (in a bar of its own): its hairpins line up with the letters,
    // at its own size.
    for (FakeBands* bands : {&first, &second})
        bands->system.addBeatBandElement(0, 5, DynamicsBand, BandsBelow, rational(0), 1, false);
    const int firstTop = first.renderers.bandRenderer(CrescendoBand)->elementInkTop(1);
    const int secondTop = second.renderers.bandRenderer(CrescendoBand)->elementInkTop(1);
    EXPECT_GT(secondTop, firstTop);
    EXPECT_EQ(first.renderers.bandRenderer(CrescendoBand)->laneHeight(),
              firstTop + int(float(s) * 1.6f));
    EXPECT_EQ(second.renderers.bandRenderer(CrescendoBand)->laneHeight(),
              secondTop + int(float(2 * s) * 1.6f));

    // A run left open in one system survives another system's whole drawing in between.
    first.system.addBeatBandElement(0, 0, CrescendoBand, BandsAbove, rational(0), 1, false);
    first.system.addBeatBandElement(0, 0, CrescendoBand, BandsAbove, rational(1), 1, false);
    const KVBandDrawing::Lanes lanes{30, 130};
    KVBandDrawing drawing = first.drawing();
    drawing.beginStaff();
    drawing.beginBar();
    drawing.drawBeatElements(0, rational(0), 100, 20, -5, lanes);
    drawHairpins(second, {0}, {{0, 2}}, 60);
    drawing.drawBeatElements(0, rational(1), 150, 20, -5, lanes);
    drawing.endStaff();
    EXPECT_EQ(first.lines(), hairpin(1, 100, 150, 30 + firstTop, s));
    EXPECT_EQ(second.lines(), hairpin(2, 100, 100, 60 + secondTop, 2 * s));
}

// A run far longer than the painted area (a system stretched by the width a file stores) draws
// the waves and dashes that reach the area, joined as the whole run would draw them there, and
// no others: their number follows the area's width, not the run's length. The painter is moved
// as a page painted in strips moves it, to show the middle of the run.
TEST(FakeSystemBands, LongRunsDrawOnlyWhatReachesThePaintedArea)
{
    constexpr int Length = 1'000'000;
    FakeRenderContext context;
    const int s = context.spaceSize();
    const struct
    {
        const char* name;
        int kind;
        RecordedCall::Kind drawn;
        // The step from one wave or dash to the next.
        int step;
    } cases[] = {
        {"vibrato", VibratoBand, RecordedCall::Path, int(1.1f * float(s))},
        {"wide right-hand vibrato", RightHandWideVibratoBand, RecordedCall::Path,
         int(1.8f * float(s))},
        {"trill", TrillBand, RecordedCall::Path, s},
        {"palm mute", PalmMuteBand, RecordedCall::Lines, 8},
    };
    for (const auto& c : cases) {
        for (const int shift : {0, Length / 2}) {
            SCOPED_TRACE(std::string(c.name) + " shifted by " + std::to_string(shift));
            FakeBands bands(&context);
            const int width = bands.device.width();
            // One bar the run's length wide; two elements, the second reaching to its end.
            bands.system.setBars(0, {{0, Length}});
            for (int offset : {0, 1})
                bands.system.addBeatBandElement(0, 0, c.kind, BandsAbove, rational(offset), 0,
                                                false);
            bands.qpainter->translate(-shift, 0);
            KVBandDrawing drawing = bands.drawing();
            drawing.beginStaff();
            drawing.beginBar();
            drawing.drawBeatElements(0, rational(0), 100, 20, -5, KVBandDrawing::Lanes{30, 130});
            drawing.drawBeatElements(0, rational(1), 150, 2 * Length, -5,
                                     KVBandDrawing::Lanes{30, 130});
            drawing.endStaff();

            std::vector<QRectF> pieces;
            for (const RecordedCall& call : bands.device.calls(c.drawn)) {
                const QRectF box = c.drawn == RecordedCall::Path
                                       ? call.path.boundingRect()
                                       : QRectF(call.points.value(0), call.points.value(1));
                if (box.width() > 0) // not the end tick of the dashes
                    pieces.push_back(box);
            }
            ASSERT_FALSE(pieces.empty());
            EXPECT_LE(int(pieces.size()), width / c.step + 4);
            std::sort(pieces.begin(), pieces.end(),
                      [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
            // The area is covered from the run's start (before the second element) or from its
            // left edge to its right edge, the pieces following each other at their step.
            EXPECT_LE(pieces.front().left(), shift == 0 ? 150.0 : 0.0);
            EXPECT_GE(pieces.back().right() + c.step, double(width));
            for (size_t i = 1; i < pieces.size(); ++i)
                EXPECT_NEAR(pieces[i].left() - pieces[i - 1].left(), c.step, 1.0) << i;
        }
    }
}
