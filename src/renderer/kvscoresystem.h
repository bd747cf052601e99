#pragma once

#include "events/rational.h"
#include "renderer/kvrenderertypes.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QVector>

#include <utility>

class KVPainter;
class KVRendererImpl;
class KVRendererStylesheet;

namespace kv {
class Note;
class ScoreCursor;
class ScoreView;
} // namespace kv

// One system: a run of bars across a run of the renderer's staff entries, with bar widths,
// the vertical stacking of the staves and the drawing.
//
// This is the plain form the page layout needs: bars are frames with staff lines, a start part
// (clef, key and time signature) where a system begins or a signature changes, and a content
// width that grows with the bar's beat count; beats are drawn as fret numbers, note heads and
// rests at even steps. Justification stretches the content widths to the requested width.
//
// A measuring system (live false) lays out its bars and is never drawn; the renderer builds one
// per bar to measure it. Coordinates are scene pixels relative to the system's origin unless
// said otherwise. GUI thread only.
class KVScoreSystem
{
public:
    // firstStaff / lastStaff -1 mean every staff entry. caches, when given, holds one saved bar
    // layout (saveBarLayout) per bar of the range, in bar order.
    KVScoreSystem(KVRendererImpl* renderer, kv::ScoreView* view,
                  const QVector<StaffViewEntry>& staffEntries, bool live, int firstBar, int lastBar,
                  int firstStaff, int lastStaff, const QList<QVector<int>>* caches = nullptr);
    ~KVScoreSystem();

    KVScoreSystem(const KVScoreSystem&) = delete;
    KVScoreSystem& operator=(const KVScoreSystem&) = delete;

    int firstBar() const { return m_firstBar; }
    int lastBar() const { return m_lastBar; }
    int firstStaff() const { return m_firstStaff; }
    int lastStaff() const { return m_lastStaff; }
    bool isLive() const { return m_live; }

    // Header width + natural width; natural height.
    QSize naturalSize() const;
    // Per axis the requested size when one is set (and the natural one is not 0), unless the
    // axis is soft and the request is smaller than the natural size; the header width is added.
    QSize size() const;
    bool sameSizeForAllBars() const { return m_sameSizeForAllBars; }
    void setSoftHorizontalResize(bool soft);
    void setSoftResize(bool soft);
    // Width includes the header; 0 means natural.
    void setRequestedSize(int width, int height);
    void setRequestedWidth(int width);
    void setRequestedHeight(int height);

    // Re-reads the keys the system holds; the lowest invalidation level among those that
    // changed (6 when none did).
    int applyStylesheet(const KVRendererStylesheet* stylesheet);

    // False outside the system. natural includes the start part.
    bool barMetrics(int bar, int& startPart, int& natural) const;
    // The bar's layout for reuse by a later system: natural content width, beat count and the
    // start-part width shown when the bar begins a system.
    bool saveBarLayout(int bar, QVector<int>& layout) const;
    // Re-places bars and beats after a size change.
    void updatePositions();
    // Rebuilds the staff stacking keeping the bar widths.
    void updateVerticalLayout();

    // Bar geometry: x of the bar's left edge from the drawing origin, its width, its rectangle
    // on one staff entry (relative to the system), its start-part width (0 outside).
    int barX(int bar) const;
    int barWidth(int bar) const;
    QRect barRect(int bar, int staffEntry) const;
    int signatureSpacing(int bar) const;
    // Hidden inside a multi-rest: no width.
    bool isBarCollapsed(int bar) const;
    // No beat on any of the system's staves.
    bool isBarEmpty(int bar) const;
    // The staff's lines grown by the room kept above and below it.
    QRect staffRectWithExtents(int staffEntry) const;
    // The edit cursor's bar on the cursor's staff, relative to the system; empty when the
    // cursor is elsewhere.
    QRect cursorRect() const;
    // Line of a note on a staff: the string counted from the top on tablature, the staff line
    // (half spaces down from the top line) on notation.
    int lineOfNote(const kv::Note* note, int staffEntry) const;

    // Drawing offsets of a bar: where the system places beats, in musical time from the bar's
    // start. Here these are the offsets of the first voice's beats on any of the system's staves,
    // spread evenly over the bar's content. None in a collapsed bar.
    bool hasDrawingOffsets(int bar) const;
    // offset itself when it is a drawing offset, else the one before it, else the first one. The
    // bar must have drawing offsets.
    utils::rational floorDrawingOffset(int bar, const utils::rational& offset) const;
    bool hasNextDrawingOffset(int bar, const utils::rational& offset) const;
    utils::rational nextDrawingOffset(int bar, const utils::rational& offset) const;
    // x of a drawing offset from the drawing origin, like barX.
    int offsetX(int bar, const utils::rational& offset) const;
    // The hit zone containing a point relative to the system, or null; this plain system records
    // no zones.
    const HitZone* hitZoneAt(const QPoint& point) const;
    // Fills the edit cursor's bar on the cursor's staff with the system's origin at (x, y).
    void drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor, int x, int y) const;
    bool dragInProgress() const { return false; }

    // Draws the system with its drawing origin at (x, y) (scene coordinates of the painter);
    // the clip is in the same coordinates.
    void draw(KVPainter* painter, int clipX, int clipY, int clipW, int clipH, int x, int y);
    // Records the drawing origin without drawing.
    void setDrawPosition(int clipX, int clipY, int clipW, int clipH, int x, int y);
    QPoint drawPosition() const { return m_origin; }

private:
    struct Bar
    {
        int startPart = 0; // start part shown in this system
        int fullStart = 0; // start part when the bar begins a system
        int content = 0;   // natural content width
        int beats = 0;     // most beats of one voice on any staff
        bool collapsed = false;
        int multiRest = 0; // bars of the multi-rest this bar begins, 0 none
        int x = 0;         // left edge from the origin
        int width = 0;     // placed width
    };
    struct Staff
    {
        int entry = 0;
        int top = 0;
        int height = 0;
        int lines = 5;
        int above = 0;
        int below = 0;
    };

    void measureBars(const QList<QVector<int>>* caches);
    void layoutVertically();
    int naturalWidth() const;
    const Bar* barAt(int bar) const;
    int staffSlot(int staffEntry) const;
    void drawStaff(KVPainter* painter, const Staff& staff, int x, int y) const;
    // Highest and lowest note line on a notation staff, at least the staff's own lines.
    std::pair<int, int> lineRange(int staffEntry) const;
    void drawLedger(KVPainter* painter, double x, double y) const;
    void drawBeats(KVPainter* painter, const Staff& staff, int bar, int x, int y) const;
    // The bar's drawing offsets, ascending.
    QVector<utils::rational> drawingOffsets(int bar) const;

    KVRendererImpl* m_renderer;
    kv::ScoreView* m_view;
    QVector<StaffViewEntry> m_entries;
    bool m_live;
    int m_firstBar;
    int m_lastBar;
    int m_firstStaff;
    int m_lastStaff;
    int m_space = 6;
    bool m_sameSizeForAllBars = false;
    bool m_softHorizontal = false;
    bool m_softVertical = false;
    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
    int m_naturalHeight = 0;
    QVector<Bar> m_bars;
    QVector<Staff> m_staves;
    QVector<HitZone> m_hitZones;
    QPoint m_origin;
};
