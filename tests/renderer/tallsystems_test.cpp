// A system taller than a page (a 20-staff orchestral score): it is cut between its staves, every
// piece names its staves, pages fill in reading order, and nothing a system draws stands past a
// page's content area.

#include "filesystem/memorystream.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "scorepages.h"
#include "support/rendererprobe.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The score a MusicXML text reads as.
std::unique_ptr<kv::Score> scoreOf(const std::string& xml)
{
    auto score = std::make_unique<kv::Score>();
    filesystem::MemoryStream stream(QByteArray::fromStdString(xml), false);
    score->load(stream);
    return score;
}

// parts one-staff parts of bars 4/4 bars of eighths.
std::unique_ptr<kv::Score> orchestra(int parts, int bars)
{
    kv::registerScoreImporters();
    std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>";
    for (int p = 1; p <= parts; ++p)
        xml += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Instrument " +
               std::to_string(p) + "</part-name></score-part>";
    xml += "</part-list>";
    const char* steps = "CDEFGAB";
    for (int p = 0; p < parts; ++p) {
        xml += "<part id=\"P" + std::to_string(p + 1) + "\">";
        for (int m = 0; m < bars; ++m) {
            xml += "<measure number=\"" + std::to_string(m + 1) + "\">";
            if (m == 0)
                xml += "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4"
                       "</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
                       "</attributes>";
            for (int q = 0; q < 8; ++q)
                xml += std::string("<note><pitch><step>") + steps[(q + m + p) % 7] +
                       "</step><octave>" + std::to_string(q % 3 == 0 ? 5 : 4) +
                       "</octave></pitch><duration>1</duration><type>eighth</type></note>";
            xml += "</measure>";
        }
        xml += "</part>";
    }
    xml += "</score-partwise>";
    return scoreOf(xml);
}

// A generated full score. Each part writes, besides its notes, what the letter of kinds at its
// place (taken in turn) says: 'd' dynamics and hairpins under every other bar, 'l' two verses of
// lyrics, 'w' words and, on the first part, a tempo mark, 'o' an octave line over high notes,
// 'b' a bass clef and low notes, 'p' a piano on two staves, 't' a guitar on a tablature staff,
// 'c' chord names, 'g' a treble clef an octave down. The notes of the other parts climb and fall so
// that each bar reaches furthest on other staves. Page sizes are in tenths of 1.75 mm.
struct FullScore
{
    const char* name;
    int parts;
    int bars;
    const char* kinds;
    int notesPerBar; // 4 or 8
    bool title;
    int pageHeight;
    int pageWidth;
};

std::unique_ptr<kv::Score> fullScore(const FullScore& f)
{
    kv::registerScoreImporters();
    const std::string kinds = f.kinds;
    const auto kindOf = [&](int p) { return kinds[size_t(p) % kinds.size()]; };
    std::string xml = "<?xml version=\"1.0\"?><score-partwise version=\"4.0\">";
    if (f.title)
        xml += "<work><work-title>Symphony in a Title Long Enough for Two Lines of the Page"
               "</work-title></work><identification><creator type=\"composer\">A Composer"
               "</creator><creator type=\"lyricist\">A Poet</creator></identification>";
    xml += "<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>"
           "<page-layout><page-height>" +
           std::to_string(f.pageHeight) + "</page-height><page-width>" +
           std::to_string(f.pageWidth) + "</page-width></page-layout></defaults><part-list>";
    for (int p = 0; p < f.parts; ++p)
        xml += "<score-part id=\"P" + std::to_string(p + 1) + "\"><part-name>" +
               (kindOf(p) == 'g' ? "Guitar " : "Part ") + std::to_string(p + 1) +
               "</part-name></score-part>";
    xml += "</part-list>";
    const char* steps = "CDEFGAB";
    const char* dynamics[] = {"pp", "mf", "ff", "sfz", "p", "fff"};
    const std::string type = f.notesPerBar == 8 ? "eighth" : "quarter";
    const std::string duration = f.notesPerBar == 8 ? "1" : "2";
    const auto note = [&](char step, int octave, const std::string& inside) {
        return std::string("<note><pitch><step>") + step + "</step><octave>" +
               std::to_string(octave) + "</octave></pitch><duration>" + duration +
               "</duration><type>" + type + "</type>" + inside + "</note>";
    };
    for (int p = 0; p < f.parts; ++p) {
        const char kind = kindOf(p);
        xml += "<part id=\"P" + std::to_string(p + 1) + "\">";
        for (int m = 0; m < f.bars; ++m) {
            xml += "<measure number=\"" + std::to_string(m + 1) + "\">";
            if (m == 0) {
                xml += "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4"
                       "</beat-type></time>";
                if (kind == 'p')
                    xml += "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line>"
                           "</clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>";
                else if (kind == 't')
                    xml += "<clef><sign>TAB</sign><line>5</line></clef><staff-details>"
                           "<staff-lines>6</staff-lines></staff-details>";
                else if (kind == 'b')
                    xml += "<clef><sign>F</sign><line>4</line></clef>";
                else
                    xml += "<clef><sign>G</sign><line>2</line></clef>";
                xml += "</attributes>";
                if (p == 0)
                    xml += "<direction placement=\"above\"><direction-type><metronome>"
                           "<beat-unit>quarter</beat-unit><per-minute>120</per-minute>"
                           "</metronome></direction-type><direction-type><words>Allegro con "
                           "brio</words></direction-type><sound tempo=\"120\"/></direction>";
            }
            if (kind == 'd' && m % 2 == 0)
                xml += std::string("<direction placement=\"below\"><direction-type><dynamics><") +
                       dynamics[(m + p) % 6] +
                       "/></dynamics></direction-type></direction><direction "
                       "placement=\"below\"><direction-type><wedge type=\"" +
                       (m % 4 == 0 ? "crescendo" : "diminuendo") +
                       "\"/></direction-type></direction>";
            if (kind == 'd' && m % 2 == 1)
                xml += "<direction placement=\"below\"><direction-type><wedge type=\"stop\"/>"
                       "</direction-type></direction>";
            if (kind == 'o' && m % 4 == 0)
                xml += "<direction placement=\"above\"><direction-type><octave-shift "
                       "type=\"down\" size=\"8\"/></direction-type></direction>";
            if (kind == 'w' && m % 3 == 0)
                xml += "<direction placement=\"above\"><direction-type><words>dolce "
                       "espressivo</words></direction-type></direction>";
            for (int q = 0; q < f.notesPerBar; ++q) {
                const char step = steps[(q + m + p) % 7];
                if (kind == 'c' && q % 4 == 0)
                    xml += std::string("<harmony><root><root-step>") + steps[(q + m) % 7] +
                           "</root-step></root><kind>" + (q == 0 ? "minor-seventh" : "dominant") +
                           "</kind></harmony>";
                int octave = 3 + (q * 3 + m * 5 + p * 7) % 4;
                std::string inside;
                if (kind == 'o')
                    octave = 6 + q % 2;
                else if (kind == 'b')
                    octave = 2 + q % 2;
                else if (kind == 'g')
                    octave = 5;
                else if (kind == 't')
                    inside = "<notations><technical><string>" + std::to_string(1 + (q + m) % 6) +
                             "</string><fret>" + std::to_string((q * 5 + m) % 13) +
                             "</fret></technical></notations>";
                else if (kind == 'l')
                    inside = std::string("<lyric number=\"1\"><text>") +
                             (q % 3 == 0 ? "glory" : "la") +
                             "</text></lyric><lyric number=\"2\"><text>" +
                             (q % 2 ? "excelsis" : "in") + "</text></lyric>";
                if (kind == 't')
                    octave = 3 + q % 2;
                xml += note(step, octave, kind == 'p' ? inside + "<staff>1</staff>" : inside);
            }
            if (kind == 'p') {
                xml += "<backup><duration>8</duration></backup>";
                for (int q = 0; q < 4; ++q)
                    xml += std::string("<note><pitch><step>") + steps[(q + m) % 7] +
                           "</step><octave>" + std::to_string(1 + (q + m) % 3) +
                           "</octave></pitch><duration>2</duration><type>quarter</type>"
                           "<staff>2</staff></note>";
            }
            xml += "</measure>";
        }
        xml += "</part>";
    }
    xml += "</score-partwise>";
    return scoreOf(xml);
}

// Where one call of a display list puts ink.
QRectF inkOf(const RecordedCall& call)
{
    switch (call.kind) {
    case RecordedCall::Lines:
    case RecordedCall::Polygon:
        return call.points.boundingRect();
    case RecordedCall::Rects:
    case RecordedCall::Ellipse:
    case RecordedCall::Pixmap:
        return call.rect;
    case RecordedCall::Path:
        return call.path.boundingRect();
    case RecordedCall::Text:
        return QFontMetricsF(call.font).tightBoundingRect(call.text).translated(
            call.points.value(0));
    }
    return {};
}

// How far the ink each system draws reaches past the content area of its page, down and up,
// at most (0 when none does), with the system that reaches furthest.
struct Overrun
{
    int below = 0;
    int above = 0;
    std::string where;
};

Overrun inkPastContent(ScorePages& pages)
{
    KVRendererImpl* impl = RendererProbe::core(pages.renderer());
    // The cached images of the systems would record as one pixmap each.
    impl->setSystemImagesEnabled(false);
    const QColor background = impl->pageBrush().color();
    Overrun worst;
    for (int p = 0; p < impl->pageCount(); ++p) {
        // The page painted first, as on screen: its systems are then drawn where it drew them,
        // and a tie or slur from the page before starts where that page left it.
        pages.paintPage(p);
        const QRect page = impl->pageRect(p);
        const QRect content = impl->contentRectOfPage(p);
        const PageEntry& entry = impl->pages()[size_t(p)];
        for (int i = entry.firstSystem; i <= entry.lastSystem; ++i) {
            KVScoreSystem* system = impl->systems()[size_t(i)];
            const QRect rect = impl->systemRect(i).translated(-page.topLeft());
            // Drawn alone and unclipped, as the page draws it at the zoom.
            const float zoom = impl->zoom();
            RecordingPaintDevice device(page.size() * 2 * zoom);
            {
                QPainter qp(&device);
                KVPainter painter(&qp, zoom, 96, true, false);
                system->draw(&painter, -page.width(), -page.height(), 3 * page.width(),
                             3 * page.height(), rect.left(), rect.top());
            }
            double top = content.top();
            double bottom = content.bottom() + 1;
            std::string furthest;
            for (const RecordedCall& call : device.calls()) {
                // The system's background is no ink.
                if (call.kind == RecordedCall::Rects && call.brush.color() == background)
                    continue;
                const QRectF ink =
                    QTransform::fromScale(1.0 / zoom, 1.0 / zoom).mapRect(inkOf(call));
                if (!ink.isNull() && (ink.top() < top || ink.bottom() > bottom)) {
                    top = std::min(top, ink.top());
                    bottom = std::max(bottom, ink.bottom());
                    furthest = call.toString().left(80).toStdString();
                }
            }
            const int below = int(std::ceil(bottom)) - (content.bottom() + 1);
            const int above = content.top() - int(std::floor(top));
            if (below > worst.below || above > worst.above)
                worst.where = "page " + std::to_string(p + 1) + " system " + std::to_string(i) +
                              " (bars " + std::to_string(system->firstBar() + 1) + "-" +
                              std::to_string(system->lastBar() + 1) + ", staves " +
                              std::to_string(system->firstStaff() + 1) + "-" +
                              std::to_string(system->lastStaff() + 1) + "): " + furthest;
            worst.below = std::max(worst.below, below);
            worst.above = std::max(worst.above, above);
        }
    }
    return worst;
}

TEST(TallSystems, CutSystemsNameEveryPieceFillPagesInOrderAndStayInsideThePage)
{
    std::unique_ptr<kv::Score> score = orchestra(20, 24);
    KVRendererStylesheet style;
    ScorePages pages(*score, &style, PageDisplay, 1.0f);
    KVRendererImpl* impl = RendererProbe::core(pages.renderer());
    const int staves = int(impl->staffEntries().size());
    ASSERT_EQ(staves, 20);
    const auto& systems = impl->systems();
    int pieces = 0;
    for (int p = 0; p < impl->pageCount(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        RecordingPaintDevice device(pages.pageSize(p));
        pages.paintPage(p, &device);
        const QRect content = impl->contentRectOfPage(p).translated(impl->pageRect(p).topLeft());
        const PageEntry& page = impl->pages()[size_t(p)];
        for (int i = page.firstSystem; i <= page.lastSystem; ++i) {
            const KVScoreSystem& system = *systems[size_t(i)];
            const QRect rect = impl->systemRect(i);
            // The system's ink, not only its box, ends inside the content area.
            const int inkBottom = rect.top() + system.inkHeight(system.inkOutline(4)) - 1;
            EXPECT_LE(inkBottom, content.bottom()) << "system " << i;
            EXPECT_GE(rect.top(), content.top()) << "system " << i;
            const bool piece = system.firstStaff() > 0 || system.lastStaff() < staves - 1;
            if (!piece)
                continue;
            ++pieces;
            for (int s = system.firstStaff(); s <= system.lastStaff(); ++s)
                EXPECT_FALSE(system.staffLayout(s).nameRect.isEmpty())
                    << "system " << i << " staff " << s << " has no name";
        }
        // Pages fill in order: a page that ends with the last piece of a system and has room
        // for the next system's first staves holds them.
        if (p + 1 < impl->pageCount()) {
            const KVScoreSystem& last = *systems[size_t(page.lastSystem)];
            const KVScoreSystem& next = *systems[size_t(page.lastSystem + 1)];
            const int room = content.bottom() - impl->systemRect(page.lastSystem).bottom();
            if (last.lastStaff() == staves - 1 && next.firstStaff() == 0) {
                EXPECT_LT(room, 2 * next.staffRect(0).height() + next.staffRect(1).height())
                    << "room left for the next system's first staves";
            }
        }
    }
    EXPECT_GT(pieces, 2);
}

struct InkCase
{
    FullScore score;
    const char* style; // a style file, or empty for the built-in style
    float zoom;
};

class TallSystemInk : public ::testing::TestWithParam<InkCase>
{
};

// Every page of a score whose systems are as tall as a page or taller, and whose staves reach
// furthest in different bars: the ink of every system stays inside its page's content area,
// clear of the footer and of the page's top margin.
TEST_P(TallSystemInk, SystemsInkStaysInsideTheContentArea)
{
    const InkCase& c = GetParam();
    std::unique_ptr<kv::Score> score = fullScore(c.score);
    std::unique_ptr<KVRendererStylesheet> style =
        *c.style ? KVRendererStylesheet::load(QString::fromUtf8(c.style))
                 : std::make_unique<KVRendererStylesheet>();
    ASSERT_TRUE(style);
    ScorePages pages(*score, style.get(), PageDisplay, c.zoom);
    ASSERT_GT(pages.pageCount(), 1);
    const Overrun overrun = inkPastContent(pages);
    EXPECT_EQ(overrun.below, 0) << overrun.where;
    // A bracket's hook over a piece's first staff may touch the margin's last row.
    EXPECT_LE(overrun.above, 1) << overrun.where;
}

const FullScore kStringsAndVoices{"strings_and_voices", 12, 24, "dwlob", 4, true, 1683, 1190};
const FullScore kRich{"rich", 20, 24, "dlcowtpb", 8, true, 1683, 1190};
const FullScore kChoirAndOrchestra{"choir", 24, 16, "ddddlwbo", 4, false, 1683, 1190};
const FullScore kPianosLandscape{"pianos_landscape", 22, 16, "pptc", 4, true, 1190, 1683};
const FullScore kGuitars{"guitars", 18, 24, "g", 8, true, 1683, 1190};
const FullScore kShortPaper{"short_paper", 16, 24, "dwlob", 4, true, 1400, 1190};
const char* const kClassic = ":/styles/Classic Style.kvs";

INSTANTIATE_TEST_SUITE_P(
    Scores, TallSystemInk,
    ::testing::Values(InkCase{kStringsAndVoices, "", 1.0f},
                      InkCase{kStringsAndVoices, kClassic, 1.0f}, InkCase{kRich, "", 1.0f},
                      InkCase{kRich, kClassic, 1.0f}, InkCase{kChoirAndOrchestra, "", 2.0f},
                      InkCase{kChoirAndOrchestra, kClassic, 1.0f},
                      InkCase{kPianosLandscape, "", 1.0f},
                      InkCase{kPianosLandscape, kClassic, 0.5f}, InkCase{kGuitars, "", 1.0f},
                      InkCase{kGuitars, kClassic, 1.0f}, InkCase{kShortPaper, "", 1.0f},
                      InkCase{kShortPaper, kClassic, 1.0f}),
    [](const ::testing::TestParamInfo<InkCase>& info) {
        return std::string(info.param.score.name) + (*info.param.style ? "_classic" : "_default");
    });

} // namespace
