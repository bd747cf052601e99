#pragma once

#include "renderer/interfaces/staffoutline.h"

#include <QRectF>

#include <climits>

#include <vector>

// The plain layout records of a KVScoreSystem. Widths and positions are pixels of the unscaled
// score.

// One bar of a system, in bar order.
struct BarLayout
{
    // Natural x of the bar: the natural widths of the system's earlier bars added up.
    int x = 0;
    // Natural width; 0 for a bar collapsed into a multi-rest.
    int naturalWidth = 0;
    // Width of the bar's signature part (clef, key and time signature changes).
    int signatureSpacing = 0;
    // x of the time signature's centre from the bar's left edge, the same on every staff: after
    // the widest clef and key; INT_MIN when the bar shows no time signature.
    int timeSignatureColumn = INT_MIN;
    // Width imposed when every bar of the system has the same size; 0 when none.
    int forcedWidth = 0;
    // Room after the last beat that its ink (a long chord name or syllable) takes beyond its
    // duration: it does not stretch when the bar is wider than its natural width.
    int tailInk = 0;
    // Base line of the bar's number relative to the first staff's top line: above what the
    // staff holds under the number (notes, bands, clef, key and time signature).
    int numberBaseline = -2;
    // The last drawing of the system drew the bar.
    bool drawnFlag = false;

    bool operator==(const BarLayout&) const = default;
};

// One drawing offset of one bar: where the beats sounding there are anchored and how much
// room they take.
struct OffsetSpacing
{
    // Natural x of the beat anchor from the bar's left edge.
    int x = 0;
    // Left extent of the beats relative to x (0 or negative).
    int left = 0;
    // Right extent minus left extent.
    int width = 0;
    // Extra room the beats need before their left extent (a brush stroke, an arpeggio), >= 0.
    int lead = 0;
    // The room the rhythm alone gives the step from the rhythm beat before this one (0 for the
    // bar's first): it stretches when the bar is wider than its natural width, while the room
    // made beyond it for ink (a long chord name, an accidental) does not. GraceBeat: a grace
    // note, which keeps its distance to the beat after it; BetweenBeats: a beat set between the
    // rhythm beats around it, which keeps its share of the room between them.
    int rhythm = 0;
    enum : int
    {
        GraceBeat = -1,
        BetweenBeats = -2,
    };

    bool operator==(const OffsetSpacing&) const = default;
};

// The vertical layout of one staff entry of a system.
struct StaffLayout
{
    // y of the staff's top line from the top of the system.
    int originY = 0;
    // Highest point of the staff's content relative to originY (0 or negative).
    int contentTop = 0;
    // Top extent used for stacking, relative to originY (never above contentTop).
    int top = 0;
    // Height from top to the bottom extent.
    int height = 0;
    // Height of the staff lines themselves.
    int linesHeight = 0;
    // Heights of the bands drawn above and below the staff. The bands below are placed from the
    // bottom of the staff's room (top + height); an element stands higher where the notes by it
    // leave room, so its y in the group may be negative.
    int bandsAbove = 0;
    int bandsBelow = 0;
    // How high and how low the staff's content and bands reach relative to originY, column by
    // column (StaffOutline); the next staff tucks under it.
    StaffOutline reach;
    // The track name drawn for the staff, in system coordinates; empty when none.
    QRectF nameRect;

    bool operator==(const StaffLayout&) const = default;
};
