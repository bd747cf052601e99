#pragma once

// Sizes shared by both halves of the tracks panel, in pixels.
namespace trackspanel {

// One bar column of the bar overview; also its horizontal scroll step.
constexpr int BarCellWidth = 24;
// One track row in both halves; also the vertical scroll and wheel step.
constexpr int RowHeight = 21;
// Quantum of a resize drag on a panel header.
constexpr int DragRowStep = 21;
constexpr int MasterRowHeight = 21;
// The track column: its rows, tool bar, master row and footer.
constexpr int TrackColumnWidth = 407 - BarCellWidth / 2;
constexpr int HeaderHeight = 19;
constexpr int FooterHeight = 16;
constexpr int ScrollBarThickness = 16;
constexpr int MinimumRowCount = 1;
// Stored row count meaning "every track".
constexpr int AllRows = -1;

// Height of either half of the panel with `rows` track rows: header, rows, master row and footer
// (the bar overview has its ruler, grid, section ruler and scroll bar in the same heights).
constexpr int panelHeight(int rows)
{
    return rows * RowHeight + MasterRowHeight + HeaderHeight + FooterHeight;
}

} // namespace trackspanel
