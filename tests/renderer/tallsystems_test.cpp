// A system taller than a page (a 20-staff orchestral score): it is cut between its staves, every
// piece names its staves, pages fill in reading order, and nothing stands past a page's content
// area.

#include "filesystem/memorystream.h"
#include "kv/score.h"
#include "kv/scoreio.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "scorepages.h"
#include "support/rendererprobe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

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
    auto score = std::make_unique<kv::Score>();
    filesystem::MemoryStream stream(QByteArray::fromStdString(xml), false);
    score->load(stream);
    return score;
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
            if (last.lastStaff() == staves - 1 && next.firstStaff() == 0)
                EXPECT_LT(room, 2 * next.staffRect(0).height() + next.staffRect(1).height())
                    << "room left for the next system's first staves";
        }
    }
    EXPECT_GT(pieces, 2);
}

} // namespace
