// Staff renderers over a fake system and a fake render context: what a staff lays out and draws
// for one small bar, without a widget, a renderer or a real system.

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/fakecontexts.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/staves/kvpitchedstaffrenderer.h"
#include "renderer/staves/kvstringedtablaturerenderer.h"
#include "support/scorebuilder.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::ScoreBuilder;
using utils::rational;

// One bar of a one-track score on a fake system: the bar at x 0, 240 wide with 60 of signature
// room, its drawing offsets at x 90, 140, 190 (quarter, quarter, half), staff space 10.
struct OneBar
{
    OneBar(std::unique_ptr<kv::Score> built, int viewType)
        : score(std::move(built)), system(&context, &view)
    {
        style.setIntValue("Global/spaceSizePixel", 10);
        context.reload();
        view._setParentScore(score.get());
        view.insertAccordingToTrackIndex(0, viewType);
        system.setBars(0, {BarLayout{0, 240, 60, 0, false}});
        system.setOffsets(0, {{rational(0), 90}, {rational(1), 140}, {rational(2), 190}});
        system.setStaves({{0, 0, viewType}});
        system.setCurrentStaff(0);
        system.setCurrentBar(0, 60);
    }

    const kv::Bar* bar() const { return score->track(0)->bar(0); }

    // What the system does for the staff before painting: notes prepared, beats placed at their
    // offsets' x with the staff's top line at y 0.
    void layOut(KVStaffRenderer& staff)
    {
        staff.prepareNotes(bar());
        staff.beginPlacement();
        for (const rational& offset : {rational(0), rational(1), rational(2)})
            staff.placeBeat(bar(), offset, system.offsetX(0, offset), 0);
        staff.endPlacement();
    }

    // The bar frame and every beat, both passes, on a recording device.
    void draw(KVStaffRenderer& staff)
    {
        device.nameGlyphPixmaps(&context, staff.scale());
        QPainter qpainter(&device);
        KVPainter painter(&qpainter, 1.0f, 96, false, false);
        staff.clearArcs();
        staff.prepareDrawing(&painter, score->track(0), 0, 0);
        staff.drawBar(
            &painter, bar(), 0, 0, 240,
            {.staffLines = true, .clef = true, .keySignature = true, .timeSignature = true});
        for (int pass = 0; pass < 2; ++pass) {
            for (const rational& offset : {rational(0), rational(1), rational(2)})
                staff.drawBeat(&painter, nullptr, 0, offset, bar(), system.offsetX(0, offset), 0,
                               pass == 0);
            staff.drawBarMarks(&painter, bar(), 0, 0, pass == 0);
        }
    }

    KVRendererStylesheet style;
    FakeRenderContext context{&style};
    std::unique_ptr<kv::Score> score;
    kv::ScoreView view;
    FakeSystemContext system;
    RecordingPaintDevice device{QSize(400, 200)};
};

// The glyphs of the calls of a kind, in order.
std::vector<RecordedCall> glyphs(const RecordingPaintDevice& device, int glyph)
{
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : device.calls(RecordedCall::Pixmap)) {
        if (call.glyph == glyph)
            found.push_back(call);
    }
    return found;
}

TEST(FakeSystemStaff, PitchedStaffLaysOutAndDrawsOneBar)
{
    OneBar one(ScoreBuilder().bars(1).track("piano").at(0).beats("4@72 4@76 2@79").build(), 1);
    KVPitchedStaffRenderer staff(&one.system);
    ASSERT_EQ(staff.lineSpacing(), 10);
    one.layOut(staff);
    one.draw(staff);

    // Five staff lines over the whole bar, one line spacing apart.
    const QStringList log = one.device.log();
    for (int k = 0; k < 5; ++k) {
        const QString line = QStringLiteral("line (0.5,%1.5)-(239.5,%1.5)").arg(10 * k);
        EXPECT_TRUE(log.contains(line)) << qPrintable(line) << "\n" << qPrintable(log.join('\n'));
    }
    // The clef of the first bar and the 4/4 time signature, and the clef's hit zone for the
    // staff entry.
    EXPECT_EQ(glyphs(one.device, Glyph::GClef).size(), 1u);
    EXPECT_EQ(glyphs(one.device, Glyph::digit_4).size(), 2u);
    ASSERT_EQ(one.system.hitZones.size(), 1u);
    EXPECT_EQ(one.system.hitZones[0].type, ClefZone);
    EXPECT_EQ(one.system.hitZones[0].staff, 0);

    // One head per beat, centred on the x the system gave its offset, higher for a higher
    // pitch; one stem per head.
    const std::vector<RecordedCall> quarters = glyphs(one.device, Glyph::quarter);
    const std::vector<RecordedCall> halves = glyphs(one.device, Glyph::half);
    ASSERT_EQ(quarters.size(), 2u);
    ASSERT_EQ(halves.size(), 1u);
    const std::vector<RecordedCall> heads = {quarters[0], quarters[1], halves[0]};
    const int xs[] = {90, 140, 190};
    for (size_t i = 0; i < heads.size(); ++i) {
        EXPECT_NEAR(heads[i].rect.center().x(), xs[i], 1.0) << i;
        if (i > 0) {
            EXPECT_LT(heads[i].rect.top(), heads[i - 1].rect.top()) << i;
        }
    }
    int stems = 0;
    for (const RecordedCall& call : one.device.calls(RecordedCall::Lines)) {
        const QPointF a = call.points.value(0);
        const QPointF b = call.points.value(1);
        if (a.x() == b.x() && a.x() > 60 && a.x() < 230)
            ++stems;
    }
    EXPECT_EQ(stems, 3);
}

TEST(FakeSystemStaff, TablatureStaffDrawsFretNumbersOnTheirStrings)
{
    OneBar one(ScoreBuilder().bars(1).track("e-gtr6").at(0).beats("4@0:3 4@1:5 2@4:0").build(), 2);
    KVStringedTablatureRenderer staff(&one.system);
    one.layOut(staff);
    one.draw(staff);

    // Six string lines, 15 apart (space 10 at the tablature's scale), and the tablature clef.
    const QStringList log = one.device.log();
    for (int k = 0; k < 6; ++k) {
        const QString line = QStringLiteral("line (0.5,%1.5)-(239.5,%1.5)").arg(15 * k);
        EXPECT_TRUE(log.contains(line)) << qPrintable(line) << "\n" << qPrintable(log.join('\n'));
    }
    EXPECT_EQ(glyphs(one.device, Glyph::tabClef).size(), 1u);

    // Each fret number, in beat order, over a gap cut in its string line at the x the system
    // gave its offset; string 0 is the lowest line.
    EXPECT_EQ(one.device.texts(), QStringList({"3", "5", "0"}));
    const std::vector<RecordedCall> gaps = one.device.calls(RecordedCall::Rects);
    const struct
    {
        int x;
        int string;
    } frets[] = {{90, 0}, {140, 1}, {190, 4}};
    ASSERT_GE(gaps.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        // The first rectangle is the closing bar line's.
        const QPointF centre = gaps[i + 1].rect.center();
        EXPECT_NEAR(centre.x(), frets[i].x, 1.0) << i;
        EXPECT_NEAR(centre.y(), (5 - frets[i].string) * 15, 1.0) << i;
    }
}

} // namespace
