#pragma once

#include <QRect>
#include <QString>
#include <QVector>

// Value types shared by the renderer, its layout driver and the score systems.

// One shown staff: the track, the staff of that track and the track-view type (1 standard
// notation, 2 tablature, 4 slash). Systems, hit tests and cursor lookups address a staff by its
// index in the renderer's list of these.
struct StaffViewEntry
{
    int trackIndex = 0;
    int staffIndex = 0;
    int trackViewType = 1;

    bool operator==(const StaffViewEntry&) const = default;
};

// Bit set of the renderer's drawing switches.
enum RenderFlag : int
{
    RenderDesignMode = 0x2,
    RenderNaturalBarWidths = 0x4,
    RenderPlaying = 0x8,
};
using RenderFlags = int;

// How pages are arranged: 0 pages, 1 one endless page of paper width, 2 one endless horizontal
// strip of the widget's height, 3 one endless vertical strip of the widget's width.
enum DisplayMode : int
{
    PageDisplay = 0,
    ParchmentDisplay = 1,
    HorizontalScreenDisplay = 2,
    VerticalScreenDisplay = 3,
};

// How the playing position is marked: 1 at the drawn beat, 2 proportionally through the bar,
// 3 at the exact position; anything else highlights the whole bar.
enum PlayingMarkerStyle : int
{
    MarkAtBeat = 1,
    MarkProportional = 2,
    MarkAtPosition = 3,
};

// One page of the page table: the indices of its first and last system, inclusive.
struct PageEntry
{
    int firstSystem = 0;
    int lastSystem = -1;

    bool operator==(const PageEntry&) const = default;
};

// One bar measured alone in a one-bar system over every shown staff.
struct BarMeasure
{
    // Bar 0, or the bar's time signature, key signature or free-time flag differs from the
    // previous bar's.
    int signatureChange = 0;
    // Width of clef, key and time signature when the bar begins a system.
    int startPartWidth = 0;
    // Natural width without the start part.
    int contentWidth = 0;
    int height = 0;
    // The bar's saved layout (KVScoreSystem::saveBarLayout) and where its positions count from
    // (KVScoreSystem::savedLayoutOrigin), handed to the systems built in the same layout pass.
    QVector<int> layoutCache;
    int layoutCacheOrigin = 0;
    // The renderer's layout pass that measured the bar.
    int layoutPass = 0;
};

// The bars and staff entries of one system, all inclusive.
struct SystemRange
{
    int firstBar = 0;
    int lastBar = -1;
    int firstStaff = 0;
    int lastStaff = -1;

    bool operator==(const SystemRange&) const = default;
};

// Bars that are never split across systems.
struct BarGroup
{
    int firstBar = 0;
    int lastBar = -1;

    bool operator==(const BarGroup&) const = default;
};

// What a clickable mark is: a clef, a tempo or volume automation, a fermata, a bank change (of a
// system) or the global tempo mark of the page.
enum HitZoneType : int
{
    ClefZone = 0,
    TempoZone = 1,
    VolumeZone = 2,
    FermataZone = 3,
    BankChangeZone = 4,
    GlobalTempoZone = 5,
};

// A clickable mark recorded while drawing. A system's zones are relative to the system, the
// renderer's page zones are in scene coordinates; staffIndex is negative for page zones, data
// carries the bank of a bank change.
struct HitZone
{
    int type = ClefZone;
    QRect rect;
    int staffIndex = -1;
    int data = 0;

    bool operator==(const HitZone&) const = default;
};

// A message shown over the view for a while; opacity follows its fade, rect is where it was
// last painted (widget pixels).
struct TimedMessage
{
    int id = 0;
    QString text;
    int startTime = 0;
    int durationMs = 0;
    float opacity = 1.0f;
    QString link;
    QRect rect;
};
