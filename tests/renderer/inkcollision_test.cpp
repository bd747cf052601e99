// Beside the vertical check of the page density tests (no staff reaches into the next one): on
// the pages of the real scores of the shared corpus (PLENORA_CORPUS_DIR/real-scores, skipped
// without it), no two marks of one staff overlap side by side: the ink boxes of its note heads,
// accidentals, dots, dynamics, fingerings, chord names and lyrics stay apart. The overlaps the
// layout still makes are listed by score, bar and kinds; any other fails the test.

#include "kv/score.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "scorefile.h"
#include "scorepages.h"
#include "support/rendererprobe.h"
#include "support/scorebuilder.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

enum class Mark
{
    Head,
    Accidental,
    Dot,
    Dynamic,
    Fingering,
    ChordName,
    Lyric,
};

const char* markName(Mark mark)
{
    switch (mark) {
    case Mark::Head:
        return "head";
    case Mark::Accidental:
        return "accidental";
    case Mark::Dot:
        return "dot";
    case Mark::Dynamic:
        return "dynamic";
    case Mark::Fingering:
        return "fingering";
    case Mark::ChordName:
        return "chord name";
    case Mark::Lyric:
        return "lyric";
    }
    return "?";
}

std::optional<Mark> markOfGlyph(int id)
{
    using namespace Glyph;
    if ((id >= DeadNote && id <= invalidQuarter) || (id >= quarterGrace && id <= wholeGrace) ||
        (id >= crossGrace && id <= wholeMuteGrace) || (id >= slashHead && id <= SlashDeadNote))
        return Mark::Head;
    if ((id >= neutral && id <= natural) || (id >= sharpGrace && id <= naturalGrace))
        return Mark::Accidental;
    if (id == augmentationDot)
        return Mark::Dot;
    if (id >= ppp && id <= fff)
        return Mark::Dynamic;
    if (id >= Fingering_p && id <= Fingering_0)
        return Mark::Fingering;
    return std::nullopt;
}

struct InkBox
{
    Mark mark;
    QRectF box;
};

bool sameFont(const QFont& a, const QFont& b)
{
    return a.family() == b.family() && a.pointSizeF() == b.pointSizeF() && a.bold() == b.bold() &&
           a.italic() == b.italic();
}

// The ink box of a glyph drawn as a pixmap: the pixmap is the glyph's ink from its top-left
// corner (with a margin on its right and bottom), wherever the glyph's box put it.
QRectF glyphInk(KVRendererImpl& impl, const RecordedCall& call)
{
    return QRectF(call.rect.topLeft(), impl.glyphInkRect(1.0f, unsigned(call.glyph)).size());
}

// The ink boxes of the marks drawn on a page, in page coordinates.
std::vector<InkBox> inkOfPage(ScorePages& pages, KVRendererImpl& impl, int page)
{
    RecordingPaintDevice device(pages.pageSize(page).expandedTo(QSize(1, 1)));
    device.nameGlyphPixmaps(&impl, 1.0f);
    pages.paintPage(page, &device);
    const QFont lyric = impl.font(Lyric, 1.0f);
    const QFont chord = impl.font(Chord, 1.0f);
    const QFont chordSmall = impl.font(Chord, 0.9f);
    std::vector<InkBox> boxes;
    for (const RecordedCall& call : device.calls()) {
        if (call.kind == RecordedCall::Pixmap && call.glyph >= 0) {
            const std::optional<Mark> mark = markOfGlyph(call.glyph);
            const QRectF ink = glyphInk(impl, call);
            if (mark && !ink.isEmpty())
                boxes.push_back({*mark, ink});
        } else if (call.kind == RecordedCall::Text && !call.text.trimmed().isEmpty()) {
            const bool isLyric = sameFont(call.font, lyric);
            if (isLyric || sameFont(call.font, chord) || sameFont(call.font, chordSmall)) {
                // The text's own box, turned as it was drawn (a track name stands upright).
                const QPointF at = call.transform.inverted().map(call.points.value(0));
                const QRectF box = QFontMetricsF(call.font).tightBoundingRect(call.text);
                boxes.push_back({isLyric ? Mark::Lyric : Mark::ChordName,
                                 call.transform.mapRect(box.translated(at))});
            }
        }
    }
    return boxes;
}

// "score bar N: kind/kind" for every pair of marks of one staff whose ink boxes overlap by more
// than two pixels (a third of a space) each way: the boxes are rectangles, and the heads of a
// second meet at their stem. The same mark drawn twice at one place (a head two voices share)
// is one mark.
QStringList overlapsOf(const QString& name, kv::Score& score)
{
    QStringList found;
    KVRendererStylesheet stylesheet;
    ScorePages pages(score, &stylesheet, PageDisplay, 1.0f);
    KVRendererImpl& impl = *RendererProbe::core(pages.renderer());
    impl.setSystemImagesEnabled(false);
    for (int page = 0; page < pages.pageCount(); ++page) {
        const std::vector<InkBox> boxes = inkOfPage(pages, impl, page);
        const PageEntry& entry = impl.pages()[size_t(page)];
        for (int i = entry.firstSystem; i <= entry.lastSystem; ++i) {
            const KVScoreSystem& system = *impl.systems()[size_t(i)];
            const QPoint origin = impl.systemRectInPage(i).topLeft();
            for (int staff = system.firstStaff(); staff <= system.lastStaff(); ++staff) {
                const QRect room = system.staffRectWithExtents(staff).translated(origin);
                std::vector<const InkBox*> own;
                for (const InkBox& b : boxes) {
                    if (room.contains(b.box.center().toPoint()))
                        own.push_back(&b);
                }
                std::sort(own.begin(), own.end(), [](const InkBox* a, const InkBox* b) {
                    return a->box.left() < b->box.left();
                });
                for (size_t a = 0; a < own.size(); ++a) {
                    for (size_t b = a + 1;
                         b < own.size() && own[b]->box.left() < own[a]->box.right() - 1; ++b) {
                        const QRectF& p = own[a]->box;
                        const QRectF& q = own[b]->box;
                        if (own[a]->mark == own[b]->mark && p == q)
                            continue;
                        const QRectF common = p.intersected(q);
                        if (common.width() <= 2 || common.height() <= 2)
                            continue;
                        int bar = system.firstBar();
                        for (int n = system.firstBar(); n <= system.lastBar(); ++n) {
                            if (common.center().x() >= system.barRect(n, staff).left() + origin.x())
                                bar = n;
                        }
                        Mark first = std::min(own[a]->mark, own[b]->mark);
                        Mark second = std::max(own[a]->mark, own[b]->mark);
                        const QString what = QStringLiteral("%1 bar %2: %3/%4")
                                                 .arg(name)
                                                 .arg(bar + 1)
                                                 .arg(markName(first), markName(second));
                        if (!found.contains(what))
                            found << what;
                    }
                }
            }
        }
    }
    return found;
}

} // namespace

TEST(InkCollisions, AGlyphsInkBoxHoldsThePixelsItDraws)
{
    // The boxes the check compares are where the glyphs' pixels land: a dynamic's box stands
    // well above its letters, a head's and an accidental's a little off theirs.
    auto score = testsupport::ScoreBuilder().bars(1).track("piano").at(0).beats("1@60").build();
    KVRendererStylesheet stylesheet;
    ScorePages pages(*score, &stylesheet, PageDisplay, 1.0f);
    KVRendererImpl& impl = *RendererProbe::core(pages.renderer());
    for (const int glyph : {int(Glyph::quarter), int(Glyph::half), int(Glyph::sharp),
                            int(Glyph::flat), int(Glyph::natural), int(Glyph::p), int(Glyph::pp),
                            int(Glyph::mf), int(Glyph::fff), int(Glyph::augmentationDot)}) {
        SCOPED_TRACE(glyph);
        RecordingPaintDevice device(QSize(200, 200));
        device.nameGlyphPixmaps(&impl, 1.0f);
        {
            QPainter qpainter(&device);
            KVPainter painter(&qpainter, 1.0f, 96, false, false);
            impl.drawGlyph(&painter, 1.0f, 60.0, 80.0, glyph, false);
        }
        ASSERT_EQ(device.calls().size(), 1u);
        const RecordedCall& call = device.calls().front();
        ASSERT_EQ(call.glyph, glyph);
        const QImage image = impl.glyphPixmap(1.0f, glyph, false)->toImage();
        QRect drawn;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 128)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(drawn.isEmpty());
        const QRectF pixels = QRectF(drawn).translated(call.rect.topLeft());
        const QRectF ink = glyphInk(impl, call);
        EXPECT_NEAR(ink.top(), pixels.top(), 1.0);
        EXPECT_NEAR(ink.bottom(), pixels.bottom(), 1.0);
        EXPECT_NEAR(ink.left(), pixels.left(), 1.0);
        EXPECT_NEAR(ink.right(), pixels.right(), 1.0);
    }
}

TEST(InkCollisions, NoTwoMarksOfAStaffOverlapSideBySideInTheRealScores)
{
    const QDir dir(qEnvironmentVariable("PLENORA_CORPUS_DIR") + "/real-scores");
    const QStringList names =
        dir.entryList({"*.xml", "*.mxl", "*.musicxml"}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        GTEST_SKIP() << "no real scores";
    // What the layout still does, by score, bar and kinds (none at present).
    const QSet<QString> known = {};
    QStringList unexpected;
    QSet<QString> seen;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        const std::unique_ptr<kv::Score> score = readScoreFile(dir.filePath(name), &error);
        ASSERT_TRUE(score) << error.toStdString();
        for (const QString& overlap : overlapsOf(name, *score)) {
            std::printf("%s%s\n", qPrintable(overlap), known.contains(overlap) ? " (known)" : "");
            seen.insert(overlap);
            if (!known.contains(overlap))
                unexpected << overlap;
        }
    }
    // A mended one can leave the list.
    for (const QString& overlap : known) {
        if (!seen.contains(overlap))
            std::printf("no longer seen: %s\n", qPrintable(overlap));
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join("\n").toStdString();
}
