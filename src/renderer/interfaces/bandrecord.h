#pragma once

#include "events/rational.h"

#include <map>
#include <set>
#include <utility>

// One band of one staff and group: the positions that have an element and their data words,
// and, after the band layout, its row and the row's geometry.
struct BandRecord
{
    int kind = 0;
    // Row inside the group; 0 is the row farthest up.
    int row = 0;
    // Offset of the row from the top of the group, and the row's height, in pixels.
    int y = 0;
    int height = 0;
    // Registered as bar elements (the last registration decides).
    bool barLevel = false;
    // Occupies its whole bar when rows are shared: always for bar elements.
    bool wholeBar = false;
    // Bar index -> drawing offsets with an element; a bar element stands at offset 0.
    std::map<int, std::set<utils::rational>> offsets;
    // (bar, offset) -> data word; a data word of 0 is not stored.
    std::map<std::pair<int, utils::rational>, int> data;
    // (bar, offset) -> y from the top of the group of an element that stands off its row,
    // nearer the notes of its own beat; the others stand at y.
    std::map<std::pair<int, utils::rational>, int> raisedY;
    // (bar, offset) -> how far an element is set off its beat, to stand beside a mark on its
    // line (a word before a dynamic: "sempre pp").
    std::map<std::pair<int, utils::rational>, int> shiftedX;
    // A band of texts that would run into each other on one line takes two: the positions on
    // the line farther from the staff, and where each line stands from the band's y.
    std::set<std::pair<int, utils::rational>> outerLine;
    int innerLineY = 0;
    int outerLineY = 0;

    // The data word at a position, 0 when none was stored.
    int dataAt(int bar, const utils::rational& offset) const;
    // The y of the element at a position from the top of the group.
    int yAt(int bar, const utils::rational& offset) const;
    // How far the element at a position stands off its beat (0 when it stands at it).
    int xShiftAt(int bar, const utils::rational& offset) const;
    // The offsets of a bar, or null when the band has none there.
    const std::set<utils::rational>* offsetsIn(int bar) const;
    // True when an element stands at a position: one at its offset, or one that takes its bar.
    bool standsAt(int bar, const utils::rational& offset) const;
};

// The bands of one staff and group, by kind.
using BandKindMap = std::map<int, BandRecord>;

// Where an element set at x, whose ink reaches from x + span.first to x + span.second, stands in
// its system: moved left by as much as its ink runs past systemRight (the system's right edge),
// but never so far that its ink begins before barLeft (the start of its own bar's content), and
// never moved right. An element without a span ({0, 0}) stays at x.
int bandElementXInside(int x, std::pair<int, int> span, int barLeft, int systemRight);
