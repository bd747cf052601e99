#pragma once

#include <vector>

// Where the room of the pages goes, as the layout left it: per page its systems, per system its
// bars and staves, per staff its band rows. Plain numbers in scene pixels at zoom 1, copied out
// of the layout by KVRenderer::layoutReport(); it refers to nothing of the renderer.
struct LayoutReport
{
    // One band kind in a band row and the number of bars where it has elements.
    struct BandUse
    {
        int kind = 0;
        int bars = 0;

        bool operator==(const BandUse&) const = default;
    };
    // A row of bands above or below a staff; y from the top of its group of bands. Rows are in
    // row order, their kinds in kind order.
    struct BandRow
    {
        int row = 0;
        int y = 0;
        int height = 0;
        std::vector<BandUse> kinds;

        bool operator==(const BandRow&) const = default;
    };
    // A staff of a system: the fields of its stacked layout (see StaffLayout).
    struct Staff
    {
        int originY = 0;
        int top = 0;
        int height = 0;
        int linesHeight = 0;
        int contentTop = 0;
        int bandsAbove = 0;
        int bandsBelow = 0;
        std::vector<BandRow> rowsAbove;
        std::vector<BandRow> rowsBelow;

        bool operator==(const Staff&) const = default;
    };
    // Bars and staff entries are 0-based and inclusive.
    struct System
    {
        int firstBar = 0;
        int lastBar = -1;
        int firstStaff = 0;
        int lastStaff = -1;
        int height = 0;
        // Where the system's ink ends, from the top of its page's content rectangle: systems may
        // stand closer than their heights, and a page holds a system where its ink fits.
        int inkBottom = 0;
        // The bars' natural widths, and the widths their beats take alone, summed.
        int naturalWidth = 0;
        int beatsWidth = 0;
        std::vector<Staff> staves;

        bool operator==(const System&) const = default;
    };
    // The page's content rectangle and the systems it holds; firstSystem is the index of its
    // first system in the whole layout.
    struct Page
    {
        int firstSystem = 0;
        int contentWidth = 0;
        int contentHeight = 0;
        std::vector<System> systems;

        bool operator==(const Page&) const = default;
    };
    std::vector<Page> pages;

    bool operator==(const LayoutReport&) const = default;
};
