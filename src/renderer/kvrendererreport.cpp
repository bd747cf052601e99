/*
 * Turns the finished layout into plain data: layoutReport() walks the pages and their systems,
 * systemReport() copies the measures of one system and its staves, and bandRows() groups the bands
 * above or below a staff by row. Nothing is painted, and the report holds copies of the numbers.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/layoutreport.h"

#include <map>

namespace {

// The band rows of one side of a staff in row order; a row takes its place and height from the
// first kind found in it.
std::vector<LayoutReport::BandRow> bandRows(const std::map<int, BandRecord>& bands)
{
    // The map merges kinds sharing a row and keeps the rows sorted. If kinds 2 and 5 are in row 0
    // and kind 3 in row 1, two rows result, and row 0 takes its place from kind 2, the lowest.
    std::map<int, LayoutReport::BandRow> rows;
    for (const auto& [kind, band] : bands) {
        auto [at, added] = rows.try_emplace(band.row);
        LayoutReport::BandRow& row = at->second;
        if (added) {
            row.row = band.row;
            row.y = band.y;
            row.height = band.height;
        }
        row.kinds.push_back({kind, int(band.offsets.size())});
    }
    std::vector<LayoutReport::BandRow> ordered;
    ordered.reserve(rows.size());
    for (auto& [index, row] : rows)
        ordered.push_back(std::move(row));
    return ordered;
}

LayoutReport::System systemReport(const KVScoreSystem& system)
{
    LayoutReport::System out;
    out.firstBar = system.firstBar();
    out.lastBar = system.lastBar();
    out.firstStaff = system.firstStaff();
    out.lastStaff = system.lastStaff();
    out.height = system.size().height();
    for (int bar = system.firstBar(); bar <= system.lastBar(); ++bar) {
        out.naturalWidth += system.barLayout(bar).naturalWidth;
        // The spacings of all bars stand in one list, where a bar's run starts at first and has
        // one entry per offset. The offset sets are counted from the system's first bar: if that
        // is 8, bar 10 uses set 2.
        const int first = system.firstOffsetSpacing(bar);
        const int count = int(system.offsetSets()[size_t(bar - system.firstBar())].size());
        for (int i = 0; i < count; ++i)
            out.beatsWidth += system.offsetSpacings()[size_t(first + i)].width;
    }
    for (int i = 0; i < int(system.staffLayouts().size()); ++i) {
        const StaffLayout& layout = system.staffLayouts()[size_t(i)];
        LayoutReport::Staff staff;
        staff.originY = layout.originY;
        staff.top = layout.top;
        staff.height = layout.height;
        staff.linesHeight = layout.linesHeight;
        staff.contentTop = layout.contentTop;
        staff.bandsAbove = layout.bandsAbove;
        staff.bandsBelow = layout.bandsBelow;
        staff.rowsAbove = bandRows(system.bandEntries(i, BandsAbove));
        staff.rowsBelow = bandRows(system.bandEntries(i, BandsBelow));
        out.staves.push_back(std::move(staff));
    }
    return out;
}

} // namespace

// Makes any pending layout first, so the report matches what would be painted.
LayoutReport KVRendererImpl::layoutReport()
{
    ensureLayout();
    LayoutReport report;
    report.pages.reserve(m_pages.size());
    for (int p = 0; p < pageCount(); ++p) {
        const PageEntry& entry = m_pages[size_t(p)];
        const QRect content = contentRectOfPage(p);
        LayoutReport::Page page;
        page.firstSystem = entry.firstSystem;
        page.contentWidth = content.width();
        page.contentHeight = content.height();
        for (int s = entry.firstSystem; s <= entry.lastSystem; ++s) {
            page.systems.push_back(systemReport(*m_systems[size_t(s)]));
            const KVScoreSystem& system = *m_systems[size_t(s)];
            // Measured from the top of the page's content area: a system at 150 with ink 80 high
            // and content starting at 50 gives 180.
            page.systems.back().inkBottom =
                systemRectInPage(s).top() + system.inkHeight(system.inkOutline(1)) - content.top();
        }
        report.pages.push_back(std::move(page));
    }
    return report;
}
