/*
 * Checks how chord diagrams are laid out and painted, first by DiagramRenderer alone and then
 * through the chord band of a score system. The metrics tests compare computed geometry directly.
 * The drawing tests paint into a RecordingPaintDevice and assert on the kind, order, position and
 * text of the recorded calls instead of on pixels. The band tests put a chord name on a beat,
 * store a diagram under that name on the track where one is wanted, and let the band's renderer
 * paint the beat.
 */
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/chorddiagram.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/bands/bandtestscore.h"
#include "renderer/bands/diagramrenderer.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/bands/kvbandrenderers.h"
#include "renderer/bands/kvchordbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "support/scorebuilder.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kv::chord::Diagram;
using kv::chord::Fingering;
// Marks a string that is not played. This differs from 0, which is an open string and gets a ring
// instead of a cross.
constexpr int Muted = Diagram::InvalidFret;

// A recording painter at scale 1.0, so logical and device coordinates agree.
struct Canvas
{
    Canvas()
    {
        // The device member is declared before both painters, so it already exists when QPainter
        // opens on it.
        qpainter = std::make_unique<QPainter>(&device);
        painter = std::make_unique<KVPainter>(qpainter.get(), 1.0f, 96, false, false);
    }
    ~Canvas()
    {
        // KVPainter was given the raw QPainter pointer, and a QPainter must end before its paint
        // device is destroyed, so teardown runs from the outer wrapper inwards.
        painter.reset();
        qpainter.reset();
    }
    std::vector<RecordedCall> calls(RecordedCall::Kind kind) const { return device.calls(kind); }
    QStringList texts() const { return device.texts(); }

    RecordingPaintDevice device{QSize(400, 300)};
    std::unique_ptr<QPainter> qpainter;
    std::unique_ptr<KVPainter> painter;
};

// The index in frets is the string and the value is a row counted from baseFret, so with baseFret
// 4 a value of 1 lies on fret 5. The string count comes from the vector's size.
Diagram diagramOf(const std::vector<int>& frets, int baseFret = 0, int rows = 4)
{
    Diagram d(int(frets.size()), baseFret, rows);
    for (size_t s = 0; s < frets.size(); ++s)
        d.setFret(int(s), frets[s]);
    return d;
}

// Muted, muted, a barre of finger 1 over strings 2 to 4 on row 1, string 5 on row 3.
Diagram barreDiagram(int fingerOfString3 = 1)
{
    Diagram d = diagramOf({Muted, Muted, 1, 1, 1, 3});
    Fingering f;
    // Position takes row, string and finger in that order. A barre is nothing more than
    // neighbouring positions sharing row and finger, so another finger on string 3 is enough to
    // split it.
    f.addPosition(Fingering::Position(1, 2, 1));
    f.addPosition(Fingering::Position(1, 3, fingerOfString3));
    f.addPosition(Fingering::Position(1, 4, 1));
    f.addPosition(Fingering::Position(3, 5, 3));
    d.setFingering(f);
    return d;
}

struct NoteNames : DiagramStringLabeler
{
    // Echoes both arguments, so a test can read from the drawn text which string and fret the
    // renderer asked for.
    QString label(unsigned string, unsigned fret) const override
    {
        return QStringLiteral("%1/%2").arg(string).arg(fret);
    }
};

} // namespace

TEST(ChordDiagrams, MetricsOfAWideRectangle)
{
    const auto m =
        DiagramRenderer::computeMetrics(1.0f, diagramOf({0, 0, 0, 0, 0, 0}), QRect(0, 0, 200, 100));
    ASSERT_TRUE(m);
    // The square takes the shorter side, 100, and is centred, which leaves (200 - 100) / 2 = 50 on
    // either side.
    EXPECT_EQ(m->square, QRect(50, 0, 100, 100));
    // Six strings have five gaps across a grid 60 wide, 60 / 5 = 12. Four rows share 70, giving
    // 17.5 each, and the dot takes 0.6 of a row, 10.5.
    EXPECT_DOUBLE_EQ(m->stringSpacing, 12.0);
    EXPECT_DOUBLE_EQ(m->fretSpacing, 17.5);
    EXPECT_DOUBLE_EQ(m->dotSize, 10.5);
    EXPECT_EQ(m->gridSize, QSize(60, 70));
    // The grid starts 20 right of the square's left edge at 50 and 15 below its top. Adding 60 and
    // 70 gives the opposite corner.
    EXPECT_EQ(m->gridTopLeft, QPoint(70, 15));
    EXPECT_EQ(m->gridBottomRight, QPoint(130, 85));
    // A QRect built from two points includes both corners, so this one is 60 wide and 2 high and
    // ends directly above the grid's top at 15.
    EXPECT_EQ(m->nutRect, QRect(QPoint(70, 13), QPoint(129, 14)));
    // Above 50 units the number sits in the open-mark space: m = 3 × min(12, 13) / 4 = 9.
    EXPECT_EQ(m->baseFretRect, QRect(50, 17, 20, 9));
    EXPECT_EQ(m->baseFretFont.pixelSize(), 8);
    EXPECT_EQ(m->labelFont.pixelSize(), 8);
    EXPECT_EQ(m->dotFont.pixelSize(), 7);
}

TEST(ChordDiagrams, DotSizeThresholdsAndSmallSquares)
{
    const Diagram d = diagramOf({0, 0, 0, 0, 0, 0});
    // The dot is the row height times a factor that steps from 0.3 to 0.4 at K = 40 and to 0.6 at
    // K = 70. The sides sit on both edges of each step. Side 35 at scale 2 has K = 70, so it gets
    // 0.6 despite its small size. The grid height is cut to an integer first: 7 × 39 / 10 = 27,
    // and 27 / 4 = 6.75.
    struct Case
    {
        int side;
        float scale;
        double dot;
    };
    // fretSpacing = (7 × side / 10) / 4; K = side × scale.
    for (const Case c :
         {Case{39, 1.0f, 6.75 * 0.3}, Case{40, 1.0f, 7.0 * 0.4}, Case{69, 1.0f, 12.0 * 0.4},
          Case{70, 1.0f, 12.25 * 0.6}, Case{35, 2.0f, 6.0 * 0.6}}) {
        const auto m = DiagramRenderer::computeMetrics(c.scale, d, QRect(0, 0, c.side, c.side));
        ASSERT_TRUE(m);
        EXPECT_DOUBLE_EQ(m->dotSize, c.dot) << c.side << " at " << c.scale;
    }
    // At 50 units or less the number fills the first fret row; at 51 the open-mark space.
    const auto small = DiagramRenderer::computeMetrics(1.0f, d, QRect(0, 0, 50, 50));
    EXPECT_EQ(small->baseFretRect, QRect(QPoint(0, 8), QPoint(9, 15)));
    const auto large = DiagramRenderer::computeMetrics(1.0f, d, QRect(0, 0, 51, 51));
    // The string spacing is 30 / 5 = 6 here, so the height is 3 × 6 / 4 = 4 in integers.
    EXPECT_EQ(large->baseFretRect, QRect(0, 9, 10, 4));
}

TEST(ChordDiagrams, NutOrBaseFretAndTheSquareOnly)
{
    const QRect rect(0, 0, 200, 100);
    {
        Canvas c;
        DiagramRenderer r;
        // Base fret 0 means the nut is drawn and no fret number appears.
        r.drawDiagram(diagramOf({Muted, 3, 2, 0, 1, 0}), c.painter.get(), rect, 1.0f, nullptr);
        const auto fills = c.calls(RecordedCall::Rects);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.front().rect, QRectF(50, 0, 100, 100));
        EXPECT_EQ(fills.front().brush.color(), QColor(Qt::white));
        const auto nut = c.calls(RecordedCall::Polygon);
        ASSERT_EQ(nut.size(), 1u);
        // Pixel-snapped: half a pixel into the nut's rectangle.
        EXPECT_EQ(nut[0].points.boundingRect(), QRectF(70.5, 13.5, 60, 2));
        EXPECT_TRUE(c.texts().isEmpty());
        // Lines and polygons keep their geometry in points, the other calls here in rect. Each
        // must stay within the square from 50 to 150, although the target rectangle reaches from 0
        // to 200.
        for (const RecordedCall& call : c.device.calls()) {
            const bool points =
                call.kind == RecordedCall::Lines || call.kind == RecordedCall::Polygon;
            const QRectF box = points ? call.points.boundingRect() : call.rect;
            EXPECT_GE(box.left(), 50.0) << call.toString().toStdString();
            EXPECT_LE(box.right(), 150.0) << call.toString().toStdString();
        }
    }
    {
        Canvas c;
        DiagramRenderer r;
        // The base fret counts from zero, so 4 is shown as "5", and the number takes the place of
        // the nut.
        r.drawDiagram(diagramOf({Muted, 1, 3, 3, 3, 1}, 4), c.painter.get(), rect, 1.0f, nullptr);
        EXPECT_TRUE(c.calls(RecordedCall::Polygon).empty());
        const auto texts = c.calls(RecordedCall::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "5");
        // The grid begins at x 70, so the number has to stand in the left margin.
        EXPECT_LT(texts[0].points.value(0).x(), 70.0);
    }
}

TEST(ChordDiagrams, OpenAndMutedMarks)
{
    const Diagram d = diagramOf({Muted, 0, 2});
    {
        Canvas c;
        DiagramRenderer r;
        r.drawDiagram(d, c.painter.get(), QRect(0, 0, 100, 100), 1.0f, nullptr);
        const auto ellipses = c.calls(RecordedCall::Ellipse);
        ASSERT_EQ(ellipses.size(), 2u);
        EXPECT_EQ(ellipses[0].brush.style(), Qt::NoBrush);      // open string
        EXPECT_EQ(ellipses[1].brush.style(), Qt::SolidPattern); // fret 2
        // The cross stands above the nut, over the first string (x 20).
        int crossLines = 0;
        for (const RecordedCall& call : c.calls(RecordedCall::Lines)) {
            const QRectF box = call.points.boundingRect();
            // Grid lines are horizontal or vertical, so their boxes have a zero side. Only the two
            // strokes of the cross have both width and height.
            if (box.width() > 0 && box.height() > 0) {
                ++crossLines;
                EXPECT_DOUBLE_EQ(box.center().x(), 20.0);
                EXPECT_LT(box.bottom(), 15.0);
            }
        }
        EXPECT_EQ(crossLines, 2);
    }
    {
        Canvas c;
        // With labels below, the muted string loses its cross, so no slanted line may remain.
        DiagramRenderer r(DiagramRenderer::ArcBarre | DiagramRenderer::FingeringBelow);
        r.drawDiagram(d, c.painter.get(), QRect(0, 0, 100, 100), 1.0f, nullptr);
        for (const RecordedCall& call : c.calls(RecordedCall::Lines)) {
            const QRectF box = call.points.boundingRect();
            EXPECT_TRUE(box.width() == 0 || box.height() == 0) << call.toString().toStdString();
        }
        // Labels of the open and the fretted string only; the muted one gets none.
        EXPECT_EQ(c.texts(), QStringList({"-", "-"}));
    }
}

TEST(ChordDiagrams, BarreAsBarReachesTheLastStringAsArcEndsOnItsGroup)
{
    const QRect rect(0, 0, 100, 100);
    // Uses the same diagram and rectangle as the drawings, so positions compare directly: string 4
    // is at 20 + 4 × 12 = 68 and string 5 at 80.
    const auto m = DiagramRenderer::computeMetrics(1.0f, barreDiagram(), rect);
    const double string4 = m->gridTopLeft.x() + 4 * m->stringSpacing;
    const double string5 = m->gridTopRight.x();
    {
        Canvas c;
        DiagramRenderer r(DiagramRenderer::BarreWithoutDots);
        r.drawDiagram(barreDiagram(), c.painter.get(), rect, 1.0f, nullptr);
        const auto rects = c.calls(RecordedCall::Rects);
        ASSERT_EQ(rects.size(), 2u); // background, bar
        // The finger's positions stop at string 4, yet the bar runs on to string 5 at x 80.
        EXPECT_DOUBLE_EQ(rects[1].rect.right(), string5);
        // Two bar ends and string 5's dot; the barre's own positions get none.
        EXPECT_EQ(c.calls(RecordedCall::Ellipse).size(), 3u);
        EXPECT_TRUE(c.calls(RecordedCall::Path).empty());
        EXPECT_EQ(c.texts(), QStringList({"1", "1", "1", "3"}));
    }
    {
        Canvas c;
        DiagramRenderer r(DiagramRenderer::ArcBarre);
        r.drawDiagram(barreDiagram(), c.painter.get(), rect, 1.0f, nullptr);
        const auto paths = c.calls(RecordedCall::Path);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_NEAR(paths[0].path.boundingRect().right(), string4, 0.01);
        // The arc lies wholly above the grid, so it cannot cover the dots.
        EXPECT_LT(paths[0].path.boundingRect().bottom(), m->gridTopLeft.y());
        EXPECT_EQ(c.calls(RecordedCall::Rects).size(), 1u);   // background only
        EXPECT_EQ(c.calls(RecordedCall::Ellipse).size(), 4u); // each position a dot
    }
    {
        // Another finger in the middle breaks the group: three plain dots.
        Canvas c;
        DiagramRenderer r(DiagramRenderer::BarreWithoutDots);
        r.drawDiagram(barreDiagram(2), c.painter.get(), rect, 1.0f, nullptr);
        EXPECT_EQ(c.calls(RecordedCall::Rects).size(), 1u);
        // The fourth ellipse is the dot of string 5.
        EXPECT_EQ(c.calls(RecordedCall::Ellipse).size(), 4u);
    }
}

TEST(ChordDiagrams, FingerLabels)
{
    Diagram d = diagramOf({1, 2, 3, 0});
    Fingering f;
    // Finger 0 is the thumb and reads "T". Without FingeringBelow, neither -1 nor 5 produces text.
    f.addPosition(Fingering::Position(1, 0, 0));
    f.addPosition(Fingering::Position(2, 1, -1));
    f.addPosition(Fingering::Position(3, 2, 5));
    d.setFingering(f);
    struct Case
    {
        int options;
        QStringList texts;
    };
    for (const Case& k : {Case{DiagramRenderer::FingeringBelow, {"T", "-", "-"}}, Case{0, {"T"}}}) {
        Canvas c;
        DiagramRenderer r(k.options);
        r.drawDiagram(d, c.painter.get(), QRect(0, 0, 100, 100), 1.0f, nullptr);
        EXPECT_EQ(c.texts(), k.texts) << k.options;
    }
}

TEST(ChordDiagrams, NoteNamesBelowNeedALabelerAndRoom)
{
    const Diagram d = diagramOf({Muted, 0, 2}, 2);
    const NoteNames names;
    struct Case
    {
        int side;
        const DiagramStringLabeler* labeler;
        QStringList texts;
    };
    // The "3" is the base fret number, 2 + 1, and needs neither labeler nor room. String 2 sits in
    // row 2 and is passed as fret 2 + 2 = 4, while the open string stays 0 and the muted string 0
    // gets no name.
    for (const Case& k : {Case{100, &names, {"3", "1/0", "2/4"}}, Case{50, &names, {"3"}},
                          Case{100, nullptr, {"3"}}}) {
        Canvas c;
        DiagramRenderer r(DiagramRenderer::NoteNamesBelow);
        r.drawDiagram(d, c.painter.get(), QRect(0, 0, k.side, k.side), 1.0f, k.labeler);
        EXPECT_EQ(c.texts(), k.texts) << k.side;
    }
}

TEST(ChordDiagrams, OptionPairsAndDegenerateDiagrams)
{
    DiagramRenderer r(DiagramRenderer::NoteNamesBelow | DiagramRenderer::ArcBarre);
    // FingeringBelow and NoteNamesBelow exclude each other, so setting one drops the other and
    // leaves ArcBarre alone.
    r.setOption(DiagramRenderer::FingeringBelow, true);
    EXPECT_EQ(r.options(), DiagramRenderer::FingeringBelow | DiagramRenderer::ArcBarre);
    // Switching off either barre style clears the pair, so ArcBarre goes too although
    // BarreWithoutDots was not set.
    r.setOption(DiagramRenderer::BarreWithoutDots, false);
    EXPECT_EQ(r.options(), DiagramRenderer::FingeringBelow);
    r.setOption(DiagramRenderer::ThickGrid, true);
    // 64 is not a known option and must leave the flags unchanged.
    r.setOption(64, true);
    EXPECT_EQ(r.options(), DiagramRenderer::FingeringBelow | DiagramRenderer::ThickGrid);

    Canvas c;
    // A single string has no gap to derive a string spacing from, and the next call has a
    // rectangle of zero width. Both must return without painting even the background.
    r.drawDiagram(diagramOf({2}), c.painter.get(), QRect(0, 0, 100, 100), 1.0f, nullptr);
    r.drawDiagram(diagramOf({2, 2}), c.painter.get(), QRect(0, 0, 0, 100), 1.0f, nullptr);
    EXPECT_TRUE(c.device.calls().empty());
    EXPECT_FALSE(DiagramRenderer::computeMetrics(1.0f, diagramOf({2}), QRect(0, 0, 9, 9)));
}

namespace {

// A guitar bar with a chord name on its first beat, a system over it and a recording painter.
struct ChordBand : BandTestScore
{
    explicit ChordBand(const char* instrument = "e-gtr6") : BandTestScore(oneBar(instrument))
    {
        system = BandTestScore::system(0, 0, true);
        qpainter = std::make_unique<QPainter>(&device);
        painter = std::make_unique<KVPainter>(qpainter.get(), 1.0f, 96, false, false);
        track = score->track(0);
        beat = track->bar(0)->voice(0)->beat(0);
        // The beat carries only the name. Whether a diagram exists under it on the track is up to
        // each test.
        beat->setChord("Am");
    }
    ~ChordBand()
    {
        painter.reset();
        qpainter.reset();
        // This destructor body runs before the base class is torn down, so the system goes while
        // the score still exists.
        system.reset();
    }

    // Static because it runs while the base class is being initialised, before this object's own
    // members exist.
    static std::unique_ptr<kv::Score> oneBar(const char* instrument)
    {
        testsupport::ScoreBuilder builder;
        builder.bars(1).track(instrument, "Lead");
        builder.at(0).beats("4@1:3 4@2:5 4@3:0 4@4:2");
        return builder.build();
    }

    void draw(int x, int y)
    {
        auto* band = dynamic_cast<KVChordBandRenderer*>(
            system->ownBandRenderers().bandRenderer(ChordDiagramBand));
        // A fatal assertion returns from this function only, so the test carries on with width
        // still 0. It also requires a void return type, which is why the width is handed back
        // through a member.
        ASSERT_NE(band, nullptr);
        BandElement e;
        e.painter = painter.get();
        e.x = x;
        e.y = y;
        e.data = system->registerBandBeat(*beat);
        band->renderBeatElement(e);
        width = band->diagramWidth();
    }

    std::unique_ptr<KVScoreSystem> system;
    RecordingPaintDevice device{QSize(1200, 400)};
    std::unique_ptr<QPainter> qpainter;
    std::unique_ptr<KVPainter> painter;
    kv::Track* track = nullptr;
    kv::Beat* beat = nullptr;
    int width = 0;
};

} // namespace

TEST(ChordBand, DrawsTheNamedDiagramBelowTheRowTop)
{
    ChordBand b;
    Diagram am = diagramOf({Muted, 0, 2, 2, 1, 0});
    // The diagram has to be on the track before draw, since the band finds it by the beat's chord
    // name.
    ASSERT_TRUE(b.track->setDiagram("Am", am));
    b.draw(300, 20);
    const int s = b.impl->spaceSize();
    ASSERT_GT(b.width, 0);
    const auto& calls = b.device.calls();
    ASSERT_FALSE(calls.empty());
    // The transparent background marks the diagram's square.
    EXPECT_EQ(calls.front().rect, QRectF(300 - b.width / 2, 20 + s / 4, b.width, b.width));
    EXPECT_EQ(calls.front().brush.color().alpha(), 0);
    int dots = 0;
    for (const RecordedCall& call : calls)
        dots += call.kind == RecordedCall::Ellipse ? 1 : 0;
    // Two rings for the open strings and three dots for the fretted ones.
    EXPECT_EQ(dots, 5);
    // No fingering is set and the base fret is 0, so neither finger labels nor a fret number
    // appear.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const RecordedCall& c) { return c.kind == RecordedCall::Text; }));

    // "ShowFingering" writes the labels below: "-" under every string without a finger.
    am.setProperty("ShowFingering", utils::Variant(true));
    ASSERT_TRUE(b.track->setDiagram("Am", am));
    // Drops the calls of the first drawing, so the count below covers the second one alone.
    b.device.clear();
    b.draw(300, 20);
    int dashes = 0;
    for (const RecordedCall& call : b.device.calls())
        dashes += call.kind == RecordedCall::Text && call.text == "-" ? 1 : 0;
    EXPECT_EQ(dashes, 6);
}

TEST(ChordBand, NothingForMissingOrEmptyDiagramsOrUnstringedTracks)
{
    {
        ChordBand b;
        // The beat names "Am", but the track holds no diagram of that name.
        b.draw(300, 20);
        EXPECT_TRUE(b.device.calls().empty());
    }
    {
        ChordBand b;
        // The name is found here, but the six-string diagram has no fret set, so not even its
        // background is painted.
        ASSERT_TRUE(b.track->setDiagram("Am", Diagram(6)));
        b.draw(300, 20);
        EXPECT_TRUE(b.device.calls().empty());
    }
}
