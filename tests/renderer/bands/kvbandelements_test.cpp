/*
 * Checks the drawing of the band renderers by handing them elements directly and comparing the
 * recorded paint calls with geometry worked out in the test. A Drawing joins a small score, a
 * system over it and a painter whose output lands in a RecordingPaintDevice as calls with kind,
 * points, pen, brush, text or glyph. Tests take a renderer from the system through begin(), feed
 * it beat or bar elements and then read the log. Bands that draw runs need the whole sequence of
 * beginBand(), nextElement(), renderBeatElement() and endBand(), which run() supplies, while marks
 * and bar bands are drawn by a direct call. The log grows until device.clear(), so a test that
 * draws several cases on one Drawing clears it in between or counts on the sum.
 */
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/bands/bandpens.h"
#include "renderer/bands/bandtestscore.h"
#include "renderer/bands/kvalternateendingsrenderer.h"
#include "renderer/bands/kvbandrenderer.h"
#include "renderer/bands/kvbandrenderers.h"
#include "renderer/bands/kvtempoautomationbandrenderer.h"
#include "renderer/bands/kvtextbandrenderer.h"
#include "renderer/bands/kvwholewhammybarbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"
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

using utils::rational;

// A guitar of three 4/4 bars of quarters, a system over them and a recording painter.
struct Drawing : BandTestScore
{
    // The members are built in the order they depend on each other: the QPainter opens on the
    // device, and the KVPainter wraps the raw QPainter pointer. The trailing arguments fix zoom 1
    // and 96 dpi, on which the pixel values in the tests rest.
    Drawing() : BandTestScore(threeBars())
    {
        system = BandTestScore::system(0, 2, true);
        device.nameGlyphPixmaps(impl);
        qpainter = std::make_unique<QPainter>(&device);
        painter = std::make_unique<KVPainter>(qpainter.get(), 1.0f, 96, false, false);
        s = impl->spaceSize();
    }
    // Takes the chain down in reverse: the KVPainter uses the QPainter through a raw pointer, and
    // a QPainter has to end before its device is destroyed. The explicit resets keep this order
    // even if the members below are moved around.
    ~Drawing()
    {
        painter.reset();
        qpainter.reset();
        system.reset();
    }

    // Static because the result feeds the base class constructor, which runs before any member of
    // Drawing exists.
    static std::unique_ptr<kv::Score> threeBars()
    {
        testsupport::ScoreBuilder builder;
        builder.bars(3).track("e-gtr6", "Lead");
        // The same four quarters go into each bar, so beat i stands at offset rational(i), and
        // rational(3) is the last beat of a bar. The tests for waves, slides and hammer-on letters
        // rely on that.
        for (int bar = 0; bar < 3; ++bar)
            builder.at(bar).beats("4@1:3 4@2:5 4@3:0 4@4:2");
        return builder.build();
    }

    // Looks the renderer up in the system as it stands now, so a test that swaps the system must
    // do so first. Tests that draw another run call this again, so that the new run does not start
    // from what the previous one left behind.
    KVBandRenderer* begin(int kind)
    {
        KVBandRenderer* r = system->ownBandRenderers().bandRenderer(kind);
        r->beginBand(painter.get());
        return r;
    }

    // Width 20 and height 12 are fixed and enter the expected values: a line that ends at the
    // middle of an element at x 200 ends at 200 + 20 / 2 = 210. The meaning of data depends on the
    // band: a text index, a packed text word, a hairpin type, a letter, a glyph or a registered
    // beat.
    BandElement element(int x, int y, int data = 0, int bar = 0, rational offset = rational())
    {
        BandElement e;
        e.painter = painter.get();
        e.x = x;
        e.y = y;
        e.width = 20;
        e.height = 12;
        e.bar = bar;
        e.offset = offset;
        e.data = data;
        return e;
    }

    // Feeds elements to a run renderer; gaps[i] offsets without an element come before
    // element i.
    void run(KVBandRenderer* r, const std::vector<BandElement>& elements,
             const std::vector<int>& gaps = {})
    {
        for (size_t i = 0; i < elements.size(); ++i) {
            // The gaps list may be shorter than the elements, or empty; an element without an
            // entry follows the previous one directly.
            const int skipped = i < gaps.size() ? gaps[i] : 0;
            // One nextElement() belongs to the element itself, hence the <=. A gap of 1 gives two
            // calls in a row with no element drawn between them, which is how the renderer learns
            // that a beat carries no mark.
            for (int k = 0; k <= skipped; ++k)
                r->nextElement(painter.get());
            r->renderBeatElement(elements[i]);
        }
        // Without this the last run would stay open: the renderer cannot tell from the last
        // element that no other follows.
        r->endBand(painter.get());
    }

    std::vector<RecordedCall> calls(RecordedCall::Kind kind) const { return device.calls(kind); }
    // Counts Pixmap calls since the last clear. It depends on nameGlyphPixmaps() in the
    // constructor, which lets a recorded pixmap be matched to a glyph.
    int glyphCount(int glyph) const
    {
        int count = 0;
        for (const RecordedCall& call : calls(RecordedCall::Pixmap))
            count += call.glyph == glyph ? 1 : 0;
        return count;
    }

    std::unique_ptr<KVScoreSystem> system;
    RecordingPaintDevice device{QSize(1200, 400)};
    std::unique_ptr<QPainter> qpainter;
    std::unique_ptr<KVPainter> painter;
    // The space size at zoom 1, the unit of most expected distances. It is read once in the
    // constructor, so a test that changes the zoom must ask impl again.
    int s = 0;
};

// Must match the text of RecordedCall::toString() character for character, since the tests compare
// strings. It takes whole pixels, so an expected coordinate has to be truncated just as the
// renderer does it.
QString line(int x1, int y1, int x2, int y2)
{
    return QStringLiteral("line (%1,%2)-(%3,%4)").arg(x1).arg(y1).arg(x2).arg(y2);
}

} // namespace

TEST(LineBands, PalmMuteOverConsecutiveBeatsIsOneGlyphAndOneDashedLine)
{
    Drawing d;
    KVBandRenderer* r = d.begin(PalmMuteBand);
    d.run(r, {d.element(100, 10), d.element(150, 10), d.element(200, 10)});
    EXPECT_EQ(d.glyphCount(Glyph::PM), 1);

    const QRectF ink = d.impl->glyphInkRect(1.0f, Glyph::PM);
    const double anchor = d.impl->glyphLeftAnchor(1.0f, Glyph::PM).x();
    // The glyph's ink is centred on the first beat at 100, and the line starts half a space beyond
    // it. The two terms are truncated separately; truncating their sum once could move the start
    // by a pixel and shift each dash after it.
    const int x1 = 100 - int(ink.width() * 0.5) + int(double(d.s / 2) + ink.width() - anchor);
    const int y = 10 + int(ink.height() * 0.5);
    const int x2 = 200 + 20 / 2;
    QStringList expected;
    // Dashes are 4 pixels long and start 8 apart. The last one is cut at x2 = 210: a dash starting
    // at 208 ends at 210, not at 212.
    for (int x = x1; x < x2; x += 8)
        expected << line(x, y, std::min(x + 4, x2), y);
    // The closing tick comes after the dashes in the log and is centred on the line, half a space
    // to each side.
    expected << line(x2, y - d.s / 2, x2, y + d.s / 2);
    QStringList lines;
    for (const RecordedCall& call : d.calls(RecordedCall::Lines))
        lines << call.toString();
    EXPECT_EQ(lines, expected);

    // A beat without the mark breaks the run: a second glyph and line.
    d.device.clear();
    r = d.begin(PalmMuteBand);
    // The 1 in the gaps stands before the third element, so the runs are 100 to 150 and 250 to
    // 300.
    d.run(r, {d.element(100, 10), d.element(150, 10), d.element(250, 10), d.element(300, 10)},
          {0, 0, 1, 0});
    EXPECT_EQ(d.glyphCount(Glyph::PM), 2);
    int ticks = 0;
    // Dashes are horizontal and at least one pixel long, so a line whose two points share their x
    // can only be a tick. Counting ticks therefore counts the finished runs.
    for (const RecordedCall& call : d.calls(RecordedCall::Lines))
        ticks += call.points.value(0).x() == call.points.value(1).x() ? 1 : 0;
    EXPECT_EQ(ticks, 2);
}

TEST(LineBands, OttavaTickGoesDownAndDashesFollowTheResolution)
{
    Drawing d;
    KVBandRenderer* r = d.begin(Ottava8vaBand);
    d.run(r, {d.element(100, 10), d.element(300, 10)});
    const std::vector<RecordedCall> lines = d.calls(RecordedCall::Lines);
    ASSERT_GE(lines.size(), 3u);
    // The tick is drawn after the dashes, so it is the last line in the log. Its x is the middle
    // of the last element, 300 + 20 / 2 = 310.
    const RecordedCall& tick = lines.back();
    EXPECT_EQ(tick.points.value(0).x(), 310);
    EXPECT_EQ(tick.points.value(1).x(), 310);
    // y grows downwards, so a positive difference of one space means that the tick hangs below its
    // first point, which lies on the dashed line.
    EXPECT_EQ(tick.points.value(1).y() - tick.points.value(0).y(), d.s);
    EXPECT_EQ(tick.points.value(0).y(), lines.front().points.value(0).y());
    // Dashes of 4 pixels with 4-pixel gaps at 96 dpi.
    EXPECT_EQ(lines[0].points.value(1).x() - lines[0].points.value(0).x(), 4);
    EXPECT_EQ(lines[1].points.value(0).x() - lines[0].points.value(0).x(), 8);

    // The unit grows with the resolution and never falls to 0, so the dash loop always ends.
    for (const auto& [dpi, unit] : {std::pair{96, 1}, {300, 3}, {600, 6}, {72, 1}, {0, 1}})
        EXPECT_EQ(BandPens::dashUnit(dpi), unit) << dpi;
}

TEST(LineBands, LinesBelowTheStaffTickUpwards)
{
    for (const int kind : {Ottava8vbBand, Ottava15mbBand}) {
        Drawing d;
        KVBandRenderer* r = d.begin(kind);
        d.run(r, {d.element(100, 10), d.element(300, 10)});
        const std::vector<RecordedCall> lines = d.calls(RecordedCall::Lines);
        ASSERT_GE(lines.size(), 3u) << kind;
        const RecordedCall& tick = lines.back();
        const double lineY = lines.front().points.value(0).y();
        // The tick is again drawn from top to bottom, so here its second point lies on the line
        // and the first one a space above it. Swapping the points would look the same on screen
        // but fail here.
        EXPECT_EQ(tick.points.value(0).y(), lineY - d.s) << kind;
        EXPECT_EQ(tick.points.value(1).y(), lineY) << kind;
    }
}

TEST(LineBands, BarreTextsJoinOnlyWhenEqual)
{
    Drawing d;
    // Elements carry the index of an interned text rather than the text, so a run goes on as long
    // as the next element brings the same index.
    const int half = d.system->internBandText("1/2 CV");
    const int full = d.system->internBandText("CV");
    // A text alone on its beat has no line to draw; each run that goes on ends in a hook.
    struct Case
    {
        // Text indices, one for each consecutive beat. For {half, half, full, full} the text
        // changes once, giving two runs of two beats: two texts and two hooks. For {half, full}
        // each run has one beat, so there are two texts and no hook.
        std::vector<int> words;
        int texts;
        int hooks;
    };
    for (const Case& c : {Case{{half, half}, 1, 1}, Case{{half, full}, 2, 0},
                          Case{{half, half, full, full}, 2, 2}, Case{{full}, 1, 0}}) {
        d.device.clear();
        KVBandRenderer* r = d.begin(BarreBand);
        std::vector<BandElement> elements;
        for (size_t i = 0; i < c.words.size(); ++i)
            elements.push_back(d.element(100 + int(i) * 60, 20, c.words[i]));
        d.run(r, elements);
        EXPECT_EQ(int(d.calls(RecordedCall::Text).size()), c.texts);
        int hooks = 0;
        // The hook is the vertical line of a run, told from the horizontal ones by its two equal x
        // values.
        for (const RecordedCall& call : d.calls(RecordedCall::Lines))
            hooks += call.points.value(0).x() == call.points.value(1).x() ? 1 : 0;
        EXPECT_EQ(hooks, c.hooks);
    }
}

TEST(LineBands, HairpinGeometry)
{
    Drawing d;
    const int s = d.s;
    // The tip lies half the opening below the top. With a space of 6 the opening is int(9.6) = 9
    // and the tip is at int(4.8) = 4, so the upper line falls 4 pixels and the lower one rises 5.
    const int half = int(float(s) * 1.6f * 0.5f);
    const int full = int(float(s) * 1.6f);
    KVBandRenderer* r = d.begin(CrescendoBand);
    // With no dynamic in the system the hairpin stands at the top of its row; with one, it
    // points at the middle of the dynamics' letters on its row.
    EXPECT_EQ(r->elementInkTop(1), 0);
    EXPECT_EQ(r->laneHeight(), full);
    d.system->addBeatBandElement(0, 2, DynamicsBand, BandsBelow, rational(0), 1, false);
    // The renderer from before the dynamic was added now gives another answer without a new
    // beginBand(). elementInkTop() therefore follows the present content of the system and must be
    // asked again after a change to it.
    const int y = 10 + r->elementInkTop(1);
    EXPECT_GT(y, 10);
    // Type 1 opens to the right. A run of one beat still gets a width, two spaces to each side of
    // its x: with a space of 6 it reaches from 88 to 112.
    d.run(r, {d.element(100, 10, 1)});
    QStringList lines;
    for (const RecordedCall& call : d.calls(RecordedCall::Lines))
        lines << call.toString();
    EXPECT_EQ(lines, (QStringList{line(100 - 2 * s, y + half, 100 + 2 * s, y),
                                  line(100 - 2 * s, y + half, 100 + 2 * s, y + full)}));

    // A decrescendo over four beats closes two spaces after the last one.
    d.device.clear();
    r = d.begin(CrescendoBand);
    // Type 2 is the mirror image: both lines start apart, two spaces before the first beat, and
    // meet at the tip. The beats at 140 and 180 leave no trace in the result, since only the ends
    // of the run set the geometry.
    d.run(r, {d.element(100, 10, 2), d.element(140, 10, 2), d.element(180, 10, 2),
              d.element(220, 10, 2)});
    lines.clear();
    for (const RecordedCall& call : d.calls(RecordedCall::Lines))
        lines << call.toString();
    EXPECT_EQ(lines, (QStringList{line(100 - 2 * s, y, 220 + 2 * s, y + half),
                                  line(100 - 2 * s, y + full, 220 + 2 * s, y + half)}));

    // A change of type starts a new hairpin; an unknown type draws nothing.
    d.device.clear();
    r = d.begin(CrescendoBand);
    d.run(r, {d.element(100, 10, 1), d.element(140, 10, 2), d.element(180, 10, 7)});
    // Types 1 and 2 give a hairpin of two lines each and type 7 gives none, hence 4. Were the
    // types merged into one run, there would be only 2.
    EXPECT_EQ(d.calls(RecordedCall::Lines).size(), 4u);
}

TEST(LineBands, WavesStartOnePeriodEarlyAndNeverFewerThanTwo)
{
    Drawing d;
    struct Case
    {
        int kind;
        // Period and amplitude are given in spaces and turned into pixels below.
        float period;
        float amplitude;
        bool filled;
    };
    for (const Case& c :
         {Case{VibratoBand, 1.1f, 1.6f, true}, Case{RightHandVibratoBand, 1.3f, 2.2f, false}}) {
        d.device.clear();
        KVBandRenderer* r = d.begin(c.kind);
        // The last beat of the last bar: the wave reaches the bar's end.
        BandElement e = d.element(d.system->offsetX(2, rational(3)), 40, 0, 2, rational(3));
        d.run(r, {e});
        // The period is truncated to whole pixels before it is used, so the waves step by an
        // integer: 1.1 spaces of 6 pixels make 6, not 6.6.
        const int p = int(c.period * float(d.s));
        const int x1 = e.x + p / 2;
        const QRect bar = d.system->barRect(2, d.system->firstStaff());
        // The rectangle of a bar is relative to the system, so the system's position is added to
        // bring its right edge into the coordinates used for drawing.
        const int x2 = bar.x() + bar.width() + d.system->position().x();
        // Rounds up, so that a begun period counts as a whole one: 40 pixels at a period of 6 give
        // (40 + 5) / 6 = 7. A result of 1 is raised to 2.
        int n = (x2 - x1 + p - 1) / p;
        if (n < 2)
            ++n;
        const std::vector<RecordedCall> paths = d.calls(RecordedCall::Path);
        ASSERT_EQ(int(paths.size()), n) << c.kind;
        const int y = 40 + int(float(d.s) * c.amplitude * 0.5f);
        // Each wave is a path of its own, and the first starts one period before x1. The last of n
        // then starts at x1 + (n - 2) * p, which for 7 waves of 6 pixels is x1 + 30.
        EXPECT_EQ(paths.front().path.elementAt(0), QPointF(x1 - p, y)) << c.kind;
        EXPECT_EQ(paths.back().path.elementAt(0).x, double(x1 - p + (n - 1) * p)) << c.kind;
        EXPECT_EQ(paths.front().brush.style() != Qt::NoBrush, c.filled) << c.kind;
    }

    // A run shorter than one period still draws two waves.
    d.device.clear();
    KVBandRenderer* trill = d.begin(TrillBand);
    // One element 20 pixels wide leaves little room after the trill glyph, so the lower limit on
    // the number of waves decides here.
    d.run(trill, {d.element(100, 40)});
    EXPECT_EQ(d.glyphCount(Glyph::trill), 1);
    EXPECT_EQ(d.calls(RecordedCall::Path).size(), 2u);
}

TEST(BeatMarks, TextWordsChooseRoleAndFrame)
{
    Drawing d;
    const int index = d.system->internBandText("1:05");
    struct Case
    {
        int kind;
        // The word packs the text index with an optional role and frame flag into the int that an
        // element carries as data. Made from the index alone, it leaves the role to the band:
        // TimerBand then uses Timer and FreeTextBand uses FreeText.
        int word;
        TextFontRole role;
        bool centred;
        bool framed;
    };
    for (const Case& c :
         {Case{TimerBand, BandTextWord::make(index), Timer, true, false},
          Case{TimerBand, BandTextWord::make(index, Timer, true), Timer, true, true},
          Case{TapSlapPopBand, BandTextWord::make(index, Big), Big, true, false},
          Case{FreeTextBand, BandTextWord::make(index), FreeText, false, false}}) {
        d.device.clear();
        KVBandRenderer* r = d.begin(c.kind);
        r->renderBeatElement(d.element(200, 30, c.word));
        const QRectF rect = d.impl->textRect(c.role, 1.0f, "1:05");
        // The distance from the beat's x back to the origin of the text. For centred text it
        // includes the rectangle's own left offset: with x 1 and width 20 it is 11, so the text
        // starts at 189 and its rectangle spans 190 to 210 around the beat at 200. Other text
        // starts half a space before the beat.
        const double m = c.centred ? rect.width() * 0.5 + rect.x() : double(d.s / 2);
        const std::vector<RecordedCall> texts = d.calls(RecordedCall::Text);
        ASSERT_EQ(texts.size(), 1u) << c.kind;
        EXPECT_EQ(texts[0].font.pixelSize(), d.impl->font(c.role, 1.0f).pixelSize()) << c.kind;
        EXPECT_NEAR(texts[0].points.value(0).x(), 200 - m, 1e-3) << c.kind;
        // The point of a text is on its baseline and rect.y() is measured from there. Subtracting
        // it puts the top of the rectangle at 30: with rect.y() = -9 the baseline is at 39.
        EXPECT_NEAR(texts[0].points.value(0).y(), 30 - rect.y(), 1e-3) << c.kind;
        const std::vector<RecordedCall> frames = d.calls(RecordedCall::Rects);
        EXPECT_EQ(frames.size(), c.framed ? 1u : 0u) << c.kind;
        if (c.framed) {
            EXPECT_NEAR(frames[0].rect.width(), rect.width() + 4, 1e-3);
        }
    }
}

TEST(BeatMarks, HammerOnLettersStandMidwayToTheNextBeat)
{
    Drawing d;
    struct Case
    {
        int bar;
        int beat;
        // The x up to which the letter is centred: the next beat in the bar, the first beat of the
        // next bar or, for the last beat of the system, its right edge.
        int nextX;
    };
    const int endOfSystem = d.system->barX(2) + d.system->barWidth(2);
    for (const Case& c : {Case{0, 1, d.system->offsetX(0, rational(2))},
                          Case{0, 3, d.system->offsetX(1, rational(0))}, Case{2, 3, endOfSystem}}) {
        d.device.clear();
        KVBandRenderer* r = d.begin(HopoString0Band);
        const int x = d.system->offsetX(c.bar, rational(c.beat));
        // This band takes the letter itself as data, not the index of an interned text.
        r->renderBeatElement(d.element(x, 50, 'H', c.bar, rational(c.beat)));
        const std::vector<RecordedCall> texts = d.calls(RecordedCall::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "H");
        const QRectF rect = d.impl->textRect(Normal, 1.0f, "H");
        // The midpoint is an integer division and the result is truncated again: for beats at 100
        // and 151 it is 125, and a letter 9 wide starts at int(120.5) = 120. The rectangle's left
        // offset plays no part here, unlike for the centred words.
        EXPECT_EQ(texts[0].points.value(0).x(), int((c.nextX + x) / 2 - rect.width() * 0.5))
            << c.bar << ":" << c.beat;
    }
}

TEST(BeatMarks, GlyphElementsLineUpWithTheRenderersGlyph)
{
    Drawing d;
    KVBandRenderer* r = d.begin(FingeringRight1Band);
    // With data 0 the renderer falls back to its own glyph, which is the p for this band; any
    // glyph given as data, as in the next call, takes its place.
    r->renderBeatElement(d.element(100, 20));
    r->renderBeatElement(d.element(200, 20, Glyph::Fingering_i));
    EXPECT_EQ(d.glyphCount(Glyph::Fingering_p), 1);
    EXPECT_EQ(d.glyphCount(Glyph::Fingering_i), 1);

    // A slide on the bar's last beat is centred between its beat and the bar's end.
    d.device.clear();
    KVBandRenderer* slide = d.begin(SlideBand);
    const int x = d.system->offsetX(0, rational(3));
    // Beat and bar offset are passed because the renderer has to find where the slide ends, and
    // after the last beat that is the edge of the bar instead of another beat.
    slide->renderBeatElement(d.element(x, 20, 0, 0, rational(3)));
    ASSERT_EQ(d.glyphCount(Glyph::slide), 1);
    const QRect bar = d.system->barRect(0, d.system->firstStaff());
    const int centre = (x + bar.x() + bar.width() + d.system->position().x()) / 2;
    const RecordedCall drawn = d.calls(RecordedCall::Pixmap).front();
    const QRectF box = d.impl->glyphBox(1.0f, Glyph::slide);
    // Where the glyph's box starts; the pixmap starts at its ink, inside the box.
    EXPECT_NEAR(drawn.rect.x() - (d.impl->glyphInkRect(1.0f, Glyph::slide).x() - box.x()),
                centre - int(box.width() * 0.5), 1.0);
}

TEST(BeatMarks, PickupWahFadeAndBankChange)
{
    Drawing d;
    KVBandRenderer* pickup = d.begin(PickupBand);
    // A data of -1 leaves the square without a text. The 5-pixel square starts 2 pixels left of
    // and 1 above the given point, so (100, 20) becomes (98, 19).
    pickup->renderBeatElement(d.element(100, 20, -1));
    const std::vector<RecordedCall> squares = d.calls(RecordedCall::Rects);
    ASSERT_EQ(squares.size(), 1u);
    EXPECT_EQ(squares[0].rect, QRectF(98, 19, 5, 5));
    EXPECT_EQ(squares[0].brush.color(), QColor(240, 169, 36));
    EXPECT_TRUE(d.calls(RecordedCall::Text).empty());

    d.device.clear();
    KVBandRenderer* wah = d.begin(WahWahBand);
    wah->renderBeatElement(d.element(100, 20, 0));
    EXPECT_TRUE(d.device.calls().empty()) << "data 0 draws nothing";
    wah->renderBeatElement(d.element(100, 20, 1));
    EXPECT_EQ(d.calls(RecordedCall::Lines).size(), 2u);
    // The log still holds the two lines of the previous call; counting a different kind of call
    // keeps the cases apart.
    wah->renderBeatElement(d.element(100, 20, 2));
    EXPECT_EQ(d.calls(RecordedCall::Ellipse).size(), 1u);

    d.device.clear();
    KVBandRenderer* fade = d.begin(FadeInBand);
    fade->renderBeatElement(d.element(100, 20, 3));
    ASSERT_EQ(d.calls(RecordedCall::Path).size(), 1u);
    // A QPainterPath counts a move or a line as one element and a cubic as three. The number
    // therefore depends on how the shape is built, not just on how it looks.
    EXPECT_EQ(d.calls(RecordedCall::Path)[0].path.elementCount(), 4 * 4);

    d.device.clear();
    // Moves the system away from the origin so that the hit zone shows its coordinates: the
    // element at (130, 60) is stored as (100, 20), relative to the system. With the system at (0,
    // 0) both would be the same.
    d.system->setPosition(QPoint(30, 40));
    KVBandRenderer* bank = d.begin(BankChangeBand);
    bank->renderBeatElement(d.element(130, 60, 9));
    ASSERT_EQ(d.system->hitZones().size(), 1);
    EXPECT_EQ(d.system->hitZones()[0].type, BankChangeZone);
    EXPECT_EQ(d.system->hitZones()[0].rect, QRect(100, 20, 4, 4));
    EXPECT_EQ(d.system->hitZones()[0].data, 9);
    EXPECT_EQ(d.calls(RecordedCall::Rects).size(), 1u);
}

TEST(BarBands, AlternateEndingLabels)
{
    struct Case
    {
        // Bit i stands for ending i + 1. 0b10111 has bits 0, 1, 2 and 4 set: the first three join
        // to "1-3." and the last stands alone as "5.". In 0b10000101 no two set bits are
        // neighbours, so each number is written out.
        unsigned mask;
        const char* label;
    };
    const std::vector<Case> cases = {
        {0b10111u, "1-3. 5."},     {0b10u, "2."}, {0b1u, "1."}, {0b11111111u, "1-8."},
        {0b10000101u, "1. 3. 8."}, {0u, ""},
    };
    kv::MasterBar bar(nullptr);
    for (const Case& c : cases) {
        bar.setAlternateEndingMask(c.mask);
        EXPECT_EQ(KVAlternateEndingsRenderer::label(bar).toStdString(), c.label) << c.mask;
    }
}

TEST(BarBands, EndingsDrawTheirBracketOrGoOn)
{
    Drawing d;
    // Bars 1 and 2 get the same mask, so the first opens the bracket and the second continues it.
    // The drawing calls below pass only the bar index and a data of 0, so the renderer takes the
    // mask from the score.
    d.score->masterTrack()->masterBar(1)->setAlternateEndingMask(0b10111u);
    d.score->masterTrack()->masterBar(2)->setAlternateEndingMask(0b10111u);
    KVBandRenderer* r = d.begin(AlternateEndingsBand);
    r->renderBarElement(d.painter.get(), 200, 10, 150, 12, 1, 0, 0);
    std::vector<RecordedCall> texts = d.calls(RecordedCall::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1-3. 5.");
    EXPECT_EQ(d.calls(RecordedCall::Rects).size(), 2u) << "the bracket's top and its hook";

    // The next bar with the same endings only carries the line on, from one space before it.
    d.device.clear();
    r->renderBarElement(d.painter.get(), 350, 10, 150, 12, 2, 0, 0);
    EXPECT_TRUE(d.calls(RecordedCall::Text).empty());
    const std::vector<RecordedCall> rects = d.calls(RecordedCall::Rects);
    ASSERT_EQ(rects.size(), 1u);
    // Bar 2 starts at 200 + 150 = 350. Starting a space earlier makes its line overlap the end of
    // the one before, so no gap shows at the barline.
    EXPECT_EQ(rects[0].rect.x(), 350 - d.s);
}

TEST(BarBands, TripletFeelWritesThreeOnlyOverTheTripletFeels)
{
    Drawing d;
    KVBandRenderer* r = d.begin(TripletFeelBand);
    struct Case
    {
        int feel;
        int glyph;
        bool three;
    };
    for (const Case& c :
         {Case{1, Glyph::tripletFeel8th, true}, Case{2, Glyph::tripletFeel16th, true},
          Case{0, Glyph::noTriplet, false}, Case{5, Glyph::tripletScottish8th, false}}) {
        d.device.clear();
        // The feel arrives as data, so the same bar serves for each case and the score stays
        // unchanged.
        r->renderBarElement(d.painter.get(), 100, 10, 200, 30, 0, 0, c.feel);
        EXPECT_EQ(d.glyphCount(c.glyph), 1) << c.feel;
        const std::vector<RecordedCall> texts = d.calls(RecordedCall::Text);
        EXPECT_EQ(texts.size(), c.three ? 1u : 0u) << c.feel;
        if (c.three) {
            EXPECT_EQ(texts[0].text, "3");
        }
    }
    d.device.clear();
    r->renderBarElement(d.painter.get(), 100, 10, 200, 30, 0, 0, 9);
    EXPECT_TRUE(d.device.calls().empty()) << "an unknown feel draws nothing";
}

TEST(BarBands, SectionTextsFrameTheirBracketedLetter)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        const char* rest;
    };
    for (const Case& c : {Case{"[A]Intro", "A", "Intro"}, Case{"[B]", "B", ""},
                          Case{"[]", "", "[]"}, Case{"AB", "", "AB"}, Case{"Verse", "", "Verse"}}) {
        // Only a non-empty bracket at the start is split off. "[]" has nothing to frame and stays
        // whole in the rest, and "[B]" leaves an empty rest.
        const auto [prefix, rest] = KVTextBandRenderer::splitPrefix(c.text);
        EXPECT_EQ(prefix.toStdString(), c.prefix) << c.text;
        EXPECT_EQ(rest.toStdString(), c.rest) << c.text;
    }

    Drawing d;
    KVBandRenderer* r = d.begin(MarkerBand);
    r->renderBarElement(d.painter.get(), 100, 10, 200, 20, 0, 0,
                        BandTextWord::make(d.system->internBandText("[A]Intro")));
    QStringList texts;
    for (const RecordedCall& call : d.calls(RecordedCall::Text))
        texts << call.text;
    // The letter is drawn before the rest, as two separate texts. The single rectangle below is
    // the letter's frame; the rest has none.
    EXPECT_EQ(texts, (QStringList{"A", "Intro"}));
    EXPECT_EQ(d.calls(RecordedCall::Rects).size(), 1u);
}

TEST(BarBands, DirectionsGreyJumpsWithoutTarget)
{
    Drawing d;
    kv::MasterTrack* track = d.score->masterTrack();
    track->masterBar(1)->setDirection(kv::Direction::Segno, true);
    track->masterBar(1)->setDirection(kv::Direction::DaSegnoAlCoda, true);
    track->masterBar(2)->setDirection(kv::Direction::DaCapoAlCoda, true);
    KVBandRenderer* r = d.begin(DirectionBand);
    r->renderBarElement(d.painter.get(), 100, 10, 200, 40, 1, 0, 0);
    // The segno is the target of the jump: both drawn normally.
    EXPECT_EQ(d.glyphCount(Glyph::Segno), 1);
    // The score has no coda yet, but this jump stays normal because its segno exists. The
    // da-capo-al-coda below has no sign to return to and is judged by the coda instead.
    EXPECT_EQ(d.glyphCount(Glyph::DSalCoda), 1);
    for (const RecordedCall& call : d.calls(RecordedCall::Pixmap))
        EXPECT_FALSE(call.grayed) << call.toString().toStdString();
    // No coda anywhere: the da-capo-al-coda is greyed.
    d.device.clear();
    r->renderBarElement(d.painter.get(), 300, 10, 200, 40, 2, 0, 0);
    const std::vector<RecordedCall> jumps = d.calls(RecordedCall::Pixmap);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].glyph, Glyph::DCalCoda);
    EXPECT_TRUE(jumps[0].grayed);

    // Coda and double coda stack upward in the left column.
    track->masterBar(0)->setDirection(kv::Direction::Coda, true);
    track->masterBar(0)->setDirection(kv::Direction::DoubleCoda, true);
    d.device.clear();
    r->renderBarElement(d.painter.get(), 100, 10, 200, 40, 0, 0, 0);
    const std::vector<RecordedCall> codas = d.calls(RecordedCall::Pixmap);
    ASSERT_EQ(codas.size(), 3u);
    // The coda is drawn first, as call 0, and the double coda follows as calls 1 and 2. A smaller
    // y is higher up, so the comparison below places the pair above the coda.
    EXPECT_EQ(codas[1].rect.y(), codas[2].rect.y()) << "the double coda's two glyphs side by side";
    EXPECT_LT(codas[1].rect.y(), codas[0].rect.y()) << "stacked above the coda";
}

TEST(WhammyBand, ValueTexts)
{
    // A value of 100 is written as 1, and the size is cut down to quarters: 290 becomes 2 and
    // three quarters, while 10 is less than a quarter and gives an empty text, as 0 does. The sign
    // is dropped, so -50 and 50 read alike.
    const std::vector<std::pair<int, QString>> cases = {
        {0, ""},          {10, ""},       {25, "\u00bc"},     {50, "\u00bd"},
        {-50, "\u00bd"},  {75, "\u00be"}, {100, "1"},         {150, "1\u00bd"},
        {290, "2\u00be"}, {-200, "2"},    {1225, "12\u00bc"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(KVWholeWhammyBarBandRenderer::valueText(value), text) << value;
}

TEST(WhammyBand, ValuesMapOntoTheRow)
{
    const int s = 6;
    const int top = 100;
    // U = trunc(6 x 400 x 8 / 1200) = 16: 0 lies 16 pixels down, +400 at the top, -800 at the
    // bottom of the 48-pixel row.
    EXPECT_NEAR(KVWholeWhammyBarBandRenderer::valueY(0, top, s), top + 16, 1e-9);
    EXPECT_NEAR(KVWholeWhammyBarBandRenderer::valueY(400, top, s), top, 1e-9);
    EXPECT_NEAR(KVWholeWhammyBarBandRenderer::valueY(-800, top, s), top + 8 * s, 1e-9);
    // Monotonic between them.
    double previous = KVWholeWhammyBarBandRenderer::valueY(-800, top, s);
    // y grows downwards, so each higher value must give a strictly smaller y. The loop begins at
    // -700 because previous already holds the position of -800.
    for (int v = -700; v <= 400; v += 100) {
        const double y = KVWholeWhammyBarBandRenderer::valueY(v, top, s);
        EXPECT_LT(y, previous) << v;
        previous = y;
    }
}

namespace {

// Places a tempo at the very start of a bar. The automation is returned so that a test can go on
// to give it a text or hide it.
kv::Automation* addTempo(Drawing& d, int bar, double value, int unit = kv::Automation::QuarterUnit,
                         bool linear = false)
{
    kv::Automation* a =
        d.score->masterTrack()->automations().setAutomation(kv::Automation::Tempo, bar, 0.0, value);
    a->setUnit(unit);
    a->setLinear(linear);
    return a;
}

// Makes the one call from which the renderer draws the tempos of the whole system, not just those
// of the given bar. The width of 100 does not limit it: labels and ramps take their x from the
// system's layout. The log is not cleared here.
void drawTempo(Drawing& d, int bar = 0)
{
    KVBandRenderer* r = d.begin(TempoAutomationBand);
    r->renderBarElement(d.painter.get(), 0, 10, 100, 40, bar, 0, 0);
}

// The recorded texts in drawing order, so comparing the vector also checks the order of labels.
std::vector<QString> texts(const Drawing& d)
{
    std::vector<QString> found;
    for (const RecordedCall& call : d.calls(RecordedCall::Text))
        found.push_back(call.text);
    return found;
}

} // namespace

TEST(TempoBand, UnitsPickNoteFlagAndDot)
{
    struct Case
    {
        int unit;
        int quarters, halves, flags, dots;
    };
    const Case cases[] = {
        {kv::Automation::EighthUnit, 1, 0, 1, 0},        {kv::Automation::QuarterUnit, 1, 0, 0, 0},
        {kv::Automation::DottedQuarterUnit, 1, 0, 0, 1}, {kv::Automation::HalfUnit, 0, 1, 0, 0},
        {kv::Automation::DottedHalfUnit, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Drawing d;
        // The tempo at the start of the score gets no label, so the glyphs counted below belong to
        // the tempo of bar 1 alone.
        addTempo(d, 0, 120);
        addTempo(d, 1, 90, c.unit)->setText("Slower");
        drawTempo(d);
        // An eighth has no notehead of its own here: it is the quarter glyph with a flag. A dotted
        // unit adds the dot glyph to the plain note.
        EXPECT_EQ(d.glyphCount(Glyph::quarter), c.quarters);
        EXPECT_EQ(d.glyphCount(Glyph::half), c.halves);
        EXPECT_EQ(d.glyphCount(Glyph::flag), c.flags);
        EXPECT_EQ(d.glyphCount(Glyph::augmentationDot), c.dots);
        EXPECT_EQ(texts(d), std::vector<QString>{QStringLiteral("= 90 Slower")});
        // The stem is a line at zoom 1.
        EXPECT_EQ(d.calls(RecordedCall::Lines).size(), 1u);
    }
}

TEST(TempoBand, DrawsOnlyOnTheFirstBarAndSkipsTheInitialTempo)
{
    Drawing d;
    addTempo(d, 0, 120);
    drawTempo(d);
    EXPECT_TRUE(d.device.calls().empty() || texts(d).empty());
    EXPECT_EQ(d.glyphCount(Glyph::quarter), 0);

    addTempo(d, 2, 90);
    drawTempo(d, 1);
    EXPECT_TRUE(texts(d).empty());
    drawTempo(d, 0);
    // Nothing was cleared since the start, so a single label also shows that the initial tempo and
    // the call for bar 1 wrote no text.
    EXPECT_EQ(texts(d), std::vector<QString>{QStringLiteral("= 90")});
}

TEST(TempoBand, LinearRampDrawsSignAndDashedLineUpToTheNextTempo)
{
    struct Case
    {
        double from;
        // Speeds are compared after conversion to the same unit, so the numbers alone do not tell
        // whether the tempo rises or falls.
        int fromUnit;
        double to;
        int sign; // -1: none
        bool line;
    };
    const Case cases[] = {
        {120, kv::Automation::QuarterUnit, 90, Glyph::rall, true},
        {60, kv::Automation::QuarterUnit, 90, Glyph::accel, true},
        // A half at 60 is a quarter at 120: no change, and a ramp from the start draws nothing.
        {60, kv::Automation::HalfUnit, 120, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Drawing d;
        addTempo(d, 0, c.from, c.fromUnit, true);
        addTempo(d, 2, c.to);
        drawTempo(d);
        EXPECT_EQ(d.glyphCount(Glyph::rall), c.sign == Glyph::rall ? 1 : 0);
        EXPECT_EQ(d.glyphCount(Glyph::accel), c.sign == Glyph::accel ? 1 : 0);
        const auto paths = d.calls(RecordedCall::Path);
        ASSERT_EQ(paths.size(), c.line ? 1u : 0u);
        if (!c.line)
            continue;
        const int w = d.s;
        // The ramp leaves the bar-0 tempo's x, past the sign.
        const int start = int(w / 2.0 + d.impl->glyphInkRect(1.0f, unsigned(c.sign)).width() +
                              d.impl->xAtPosition(0, 0, rational(0)));
        // The line stops one space short of the target tempo's x, which leaves room before its
        // label. If that end falls into a gap, the last dash ends up to 4 pixels earlier, hence
        // the lower bound of 4.5 with the tolerance.
        const int ax = d.impl->xAtPosition(0, 2, rational(0));
        const QRectF box = paths.front().path.boundingRect();
        EXPECT_NEAR(box.left(), start, 0.5);
        // Dashes of 4 pixels with gaps of 4: the last one ends at most a gap short of the end.
        EXPECT_LE(box.right(), ax - w + 0.5);
        EXPECT_GE(box.right(), ax - w - 4.5);
        // The dashes are all parts of one path, so their number shows in the element count and not
        // in the number of calls.
        EXPECT_GT(paths.front().path.elementCount(), 20);
        // The row starts at y 10 and 2 * w / 3 is an integer division: with a space of 6 the line
        // lies at 10 + 12 + 4 = 26.
        EXPECT_NEAR(box.center().y(), 10 + 2 * w + 2 * w / 3, 0.5);
        EXPECT_FALSE(paths.front().hints.testFlag(QPainter::Antialiasing));
    }
}

TEST(TempoBand, HiddenTempoKeepsItsRampButDrawsNoLabel)
{
    Drawing d;
    addTempo(d, 0, 120, kv::Automation::QuarterUnit, true);
    // The tempo falls at both steps, so any ramp drawn would bring its own rall sign. One sign and
    // one path together mean exactly one ramp.
    addTempo(d, 1, 100, kv::Automation::QuarterUnit, true)->setVisible(false);
    addTempo(d, 2, 80);
    drawTempo(d);
    // Only bar 2's tempo shows; the hidden one still draws the ramp leading to it (from bar 0)
    // but not the one leaving it.
    EXPECT_EQ(texts(d), std::vector<QString>{QStringLiteral("= 80")});
    EXPECT_EQ(d.glyphCount(Glyph::quarter), 1);
    EXPECT_EQ(d.glyphCount(Glyph::rall), 1);
    EXPECT_EQ(d.calls(RecordedCall::Path).size(), 1u);
}

namespace {

kv::Beat* beatAt(Drawing& d, int bar, int index)
{
    return d.score->track(0)->bar(bar)->voice(0)->beat(index);
}

// Values use the scale of the labels, where 100 is written as 1. The type selects the shape and
// with it which values count: type 1 is labelled with its destination and type 2 with its middle.
// The extend flag marks a beat that carries on the bar of an earlier one.
void setWhammy(kv::Beat* beat, int type, float o, float m, float dst, bool extend = false)
{
    kv::Beat::WhammyBar w;
    w.type = type;
    w.extend = extend;
    w.origin = o;
    w.middle = m;
    w.destination = dst;
    beat->setWhammyBar(w);
}

void drawWhammy(Drawing& d, kv::Beat* beat, int x)
{
    // An element can carry only an int, so the beat is registered first and its number passed as
    // data. The number belongs to this system, so the same system must do the drawing.
    const int data = d.system->registerBandBeat(*beat);
    KVBandRenderer* r = d.begin(WholeWhammyBarBand);
    // The x is free to choose and sets just the start of the figure; its end comes from the
    // system's layout, through the bar and offset.
    r->renderBeatElement(d.element(x, 20, data, beat->bar()->index(), beat->drawingOffset()));
}

} // namespace

TEST(WhammyBand, LinesAndLabelsByType)
{
    struct Case
    {
        int type;
        int o, m, dst;
        std::vector<Qt::PenStyle> styles;
        std::vector<QString> labels;
    };
    const QString half(QChar(0x00bd));
    // Type 5 goes from -50 through 0 to 100: a dotted line back to zero, then a solid one up, with
    // a label for each end. Type 3 holds its value, so it has a single dashed line and no label.
    // Type 0 draws nothing even with values set.
    const Case cases[] = {
        {1, 0, 0, -200, {Qt::SolidLine}, {QStringLiteral("2")}},
        {2, 0, -150, 0, {Qt::SolidLine, Qt::SolidLine}, {QStringLiteral("1") + half}},
        {3, 50, 0, 50, {Qt::DashLine}, {}},
        {4, -100, 0, 0, {Qt::DotLine, Qt::DotLine}, {QStringLiteral("1")}},
        {5, -50, 0, 100, {Qt::DotLine, Qt::SolidLine}, {half, QStringLiteral("1")}},
        {0, -50, 0, 100, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Drawing d;
        kv::Beat* beat = beatAt(d, 0, 1);
        setWhammy(beat, c.type, float(c.o), float(c.m), float(c.dst));
        drawWhammy(d, beat, 300);
        const auto lines = d.calls(RecordedCall::Lines);
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(lines.size(), c.styles.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].pen.style(), c.styles[i]) << i;
        EXPECT_EQ(texts(d), c.labels);
    }
}

TEST(WhammyBand, DiveEndsAtTheNextBeatOrOneSpaceBeforeItsDip)
{
    const int s = Drawing().s;
    for (bool nextDips : {false, true}) {
        SCOPED_TRACE(nextDips);
        Drawing d;
        kv::Beat* beat = beatAt(d, 0, 1);
        setWhammy(beat, 1, 0, 0, -200);
        if (nextDips)
            setWhammy(beatAt(d, 0, 2), 2, 0, -100, 0);
        drawWhammy(d, beat, 300);
        // If the next beat has a dip of its own, the dive ends a space before it, so that the two
        // figures do not touch.
        const int endX =
            d.system->offsetX(0, beatAt(d, 0, 2)->drawingOffset()) - (nextDips ? s : 0);
        const int top = 20;
        // Zero lies below the top of the row by the truncated height of 400 units: with a space of
        // 6 that is 16 pixels, so y is 36.
        const int zero = top + int(s * 400.0 * 8.0 / 1200.0);
        const int bottom = int(KVWholeWhammyBarBandRenderer::valueY(-200, top, s));
        EXPECT_EQ(d.device.log().filter(QStringLiteral("line")),
                  QStringList{line(300, zero, endX, bottom)});
        const auto label = d.calls(RecordedCall::Text);
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label.front().text, QStringLiteral("2"));
    }
}

TEST(WhammyBand, ExtensionPastTheSystemEndsAtItsLastBar)
{
    Drawing d;
    kv::Beat* beat = beatAt(d, 1, 2);
    setWhammy(beat, 3, 100, 0, 100);
    for (int bar = 1; bar < 3; ++bar) {
        for (int i = 0; i < 4; ++i) {
            // Marks the beats after the starting one: beat 3 of bar 1 and the four of bar 2. The
            // extension thus runs through the last beat of the system and finds no beat to stop
            // at.
            if (bar > 1 || i > 2)
                setWhammy(beatAt(d, bar, i), 0, 0, 0, 0, true);
        }
    }
    drawWhammy(d, beat, 300);
    const auto lines = d.calls(RecordedCall::Lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines.front().points[1].x(), d.system->barX(2) + d.system->barWidth(2), 0.5);

    d.device.clear();
    KVBandRenderer* r = d.begin(WholeWhammyBarBand);
    // A data of -1 refers to no registered beat, and the renderer must pass over it without
    // drawing.
    r->renderBeatElement(d.element(300, 20, -1));
    EXPECT_TRUE(d.device.calls().empty());
}

TEST(TempoBand, RampToATempoPastTheSystemEndsAtItsRightEdge)
{
    Drawing d;
    // Replaces the system by one that ends with bar 1, so that the tempo in bar 2 lies outside it.
    // This has to come before begin(), which takes its renderer from the current system.
    d.system = std::make_unique<KVScoreSystem>(d.impl, d.view.get(), d.impl->staffEntries(), true,
                                               0, 1, -1, -1);
    d.system->compute();
    // As wide as a system of a page, so that the ramp has room after its label.
    d.system->setSoftHorizontalResize(false);
    d.system->setRequestedWidth(600);
    addTempo(d, 0, 120, kv::Automation::QuarterUnit, true);
    addTempo(d, 2, 90);
    drawTempo(d);
    // Neither end of the ramp is labelled: the first tempo is the initial one and the second is
    // not in this system. The line itself must still be drawn.
    EXPECT_TRUE(texts(d).empty());
    const auto paths = d.calls(RecordedCall::Path);
    ASSERT_EQ(paths.size(), 1u);
    const int end = d.system->barX(1) + d.system->barWidth(1) - d.s;
    EXPECT_LE(paths.front().path.boundingRect().right(), end + 0.5);
    EXPECT_GE(paths.front().path.boundingRect().right(), end - 4.5);
}

TEST(TempoBand, StemIsAFilledRectangleAboveZoomOne)
{
    Drawing d;
    // The stored s still belongs to zoom 1 from here on, so the height below is compared with a
    // fresh spaceSize().
    d.impl->setZoom(1.5f);
    addTempo(d, 0, 120);
    addTempo(d, 1, 90);
    drawTempo(d);
    EXPECT_TRUE(d.calls(RecordedCall::Lines).empty());
    const auto rects = d.calls(RecordedCall::Rects);
    ASSERT_EQ(rects.size(), 1u);
    // A rectangle built upwards from the notehead has a negative height, so only its size is
    // compared: the stem is two spaces long.
    EXPECT_NEAR(std::abs(rects.front().rect.height()), 2 * d.impl->spaceSize(), 0.5);
}
