#pragma once

#include "renderer/interfaces/kvrenderertypes.h"

#include <QList>
#include <QVector>

// What the stored bar counts per system of the shown view need before systems are built from
// them (KVRendererImpl::storedLayoutRepair).
struct StoredLayoutRepair
{
    enum Kind
    {
        // The counts are used as stored.
        None,
        // The counts are replaced by `counts` (bars missing or too many).
        Counts,
        // The counts are laid out anew: each system takes the bars that fit at their natural
        // widths, and the bars' width ratios go.
        Automatic,
        // A score of empty bars: perSystem bar groups a system, with width ratios from the bars'
        // natural widths.
        FixedCount,
    };
    Kind kind = None;
    QList<int> counts;
    int perSystem = 3;
};

// Where the cut of systems taller than a page stands, from one system range to the next
// (KVRendererImpl::splitTallRange): the room left on the page being filled, the pages begun, the
// systems on the current page, and the content heights taken when the cut began.
struct TallSplit
{
    int avail = 0;
    int pages = 0;
    int onPage = 0;
    int separator = 0;
    int firstHeight = 0;
    int evenHeight = 0;
    int oddHeight = 0;
};

// A full layout under way (KVRendererImpl, kvrendererslices.cpp): bars are measured in reading
// order, and each system is built, cut when taller than a page and placed on the pages as soon as
// the bars it holds are measured. The systems and pages made so far are a beginning of the
// finished layout.
struct LayoutProgress
{
    // The ranges of the systems: known from the start (the stored counts, or one range over every
    // bar in the horizontal screen mode), or filled with the bars that fit as bars are measured.
    bool automatic = false;
    // Known ranges are known only once every bar is measured (a score of empty bars, whose
    // counts come from the bars' natural widths).
    bool listReady = true;
    QVector<SystemRange> listed;
    QVector<BarGroup> groups;
    // The width automatic systems fill: the content width less the placement margin when the
    // layout began (the screen modes' page layout moves the content rectangle).
    int available = 0;
    // The next listed range, or the first group of the next automatic range.
    int next = 0;
    // What is left to write into the stored layout once every bar is measured or every system
    // is built.
    StoredLayoutRepair repair;
    TallSplit split;
    // The first slice lays out at least the page that shows this bar (the edit cursor's).
    int firstBar = 0;
    bool firstSliceDone = false;
    // Time spent laying out, over every slice, in nanoseconds.
    qint64 workNs = 0;
};
