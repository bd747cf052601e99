#pragma once

#include "events/rational.h"
#include "renderer/interfaces/kvrenderertypes.h"
#include "renderer/interfaces/scoresystemrecords.h"
#include "renderer/interfaces/systemcontext.h"
#include "renderer/staves/staffkind.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

#include <array>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

class KVBandMap;
class KVBandRenderer;
class KVBandRenderers;
class KVDrumStaffRenderer;
class KVPainter;
class KVPitchedStaffRenderer;
class KVRendererStylesheet;
class KVStaffRenderer;
class KVStringedStaffRenderer;
class KVStringedTablatureRenderer;
class SystemHost;
struct BandRecord;
struct VolumeRamp;

namespace kv {
class Bar;
class Beat;
class MasterBar;
class Note;
struct ScoreModelIndex;
class ScoreCursor;
class ScoreView;
class Track;
} // namespace kv

// Width of a duration's spacing in staff spaces; d in quarter notes (a quarter is 1).
float rhythmSpacingWidth(float d);

// One system: a run of bars across a run of the renderer's staff entries. It owns one staff
// renderer per staff kind, measures its bars, places their beats, stacks the staves and keeps
// the records that every geometry query reads: one BarLayout per bar, one sorted set of drawing
// offsets per bar with one OffsetSpacing per offset (a single flat list, bar by bar), one
// StaffLayout per staff entry and the hit zones of the last drawing.
//
// Records of bar B and staff entry S (an index of the renderer's staff list) are found at
// B - firstBar() and S - firstStaff(); queries documented with a precondition do not check it.
// Layout positions are relative to the system; position() (the drawing origin, set by draw,
// setDrawPosition and cursorRect) is added by barX and offsetX only.
//
// A measuring system (live false) lays out its bars and is never drawn: it neither clears the
// renderer's cached image of it nor places beats. GUI thread only.
//
// Operations are spread over:
//   kvscoresystem.cpp         construction, staff renderers, current staff, style, sizes
//   kvscoresystemqueries.cpp  bar, staff and offset records, rectangles, cursor rectangle,
//                             note lines, hit zones
//   kvscoresystemlayout.cpp   per-bar layout and bar headers, bar widths, beat placement
//   kvscoresystemspacing.cpp  rhythmic spacing of a bar's drawing offsets, insert cursor width
//   kvscoresystemcache.cpp    the bar layout cache: writing and reading back
//   kvscoresystemstacking.cpp compute, vertical layout: band collection and staff stacking
//   kvscoresystemdrawing.cpp  drawing
//   kvscoresystemdecorations.cpp  system line, brackets, track names, tuning letters
//   kvscoresystembands.cpp    the band map: registration, band layout, tempo band
//   kvscoresystemcursor.cpp   the score cursor
class KVScoreSystem : public SystemContext
{
public:
    // staffEntries is the renderer's staff list; firstStaff or lastStaff -1 takes every entry.
    // Sets up the staff renderers and reads the style; the system has no layout until compute.
    KVScoreSystem(SystemHost* host, kv::ScoreView* view,
                  const QVector<StaffViewEntry>& staffEntries, bool live, int firstBar, int lastBar,
                  int firstStaff, int lastStaff);
    // Drops the renderer's cached image of the system and deletes the staff renderers.
    ~KVScoreSystem();

    KVScoreSystem(const KVScoreSystem&) = delete;
    KVScoreSystem& operator=(const KVScoreSystem&) = delete;

    SystemHost* host() const { return m_host; }
    RenderContext* context() const override;
    kv::ScoreView* scoreView() const override { return m_scoreView; }
    // Lays the system out again when its records no longer match the score (a bar range past
    // the score's end, missing bar or staff records); false when nothing can be drawn. Run when
    // the layout is made; drawing only checks recordsComplete.
    bool repairRecords();
    bool recordsComplete() const;
    // The entries firstStaff() to lastStaff(); index 0 is firstStaff().
    const QVector<StaffViewEntry>& staves() const override { return m_staves; }
    bool isLive() const { return m_live; }
    int firstBar() const override { return m_firstBar; }
    int lastBar() const override { return m_lastBar; }
    int firstStaff() const override { return m_firstStaff; }
    int lastStaff() const { return m_lastStaff; }
    bool sameSizeForAllBars() const { return m_style.sameSizeForAllBars; }
    const Style& style() const override { return m_style; }
    int headerSpaces() const { return m_headerSpaces; }

    // Staff renderers. The kind of an (instrument type, view type) pair; NoStaff for a stringed
    // track in an unknown view.
    static StaffKind staffRendererKind(int instrumentType, int viewType);
    KVStaffRenderer* staffRendererFor(int instrumentType, int viewType) const;
    // The renderer of the cursor's track and view type; null when the cursor's bar is outside
    // the system.
    KVStaffRenderer* staffRendererAtCursor(const kv::ScoreCursor* cursor) const override;
    // The renderer of a staff entry of the renderer's list, or null.
    KVStaffRenderer* staffRendererOfEntry(int staff) const;
    // Tablature, drum, stringed and pitched, in that order.
    const std::vector<KVStaffRenderer*>& staffRenderers() const { return m_staffRenderers; }

    // Makes a staff entry current (0-based inside the system); staff renderers read it back.
    void setCurrentStaff(int entry);
    int currentTrack() const override { return m_currentTrack; }
    int currentStaffEntry() const override { return m_currentEntry; }
    bool isCurrentTrackAlone() const override { return m_alone; }
    int currentViewType() const override { return m_currentViewType; }
    bool currentTrackShowsNotation() const override { return m_showsNotation; }
    bool currentTrackShowsTablature() const { return m_showsTablature; }
    bool currentTrackShowsSlash() const override { return m_showsSlash; }
    // The bar being drawn and its signature spacing, read by the band renderers.
    int currentBar() const override { return m_currentBar; }
    int currentSignatureSpacing() const override { return m_currentSignatureSpacing; }
    void setCurrentBar(int bar, int signatureSpacing) override;

    // The instrument category of the entry's track (0-based inside the system), followed by
    // "_Track<index>" when the track has more than one staff.
    QString staffGroupKey(int entry) const;
    // The runs of staff entries (0-based inside the system, first and last) that one bracket or
    // brace may join, in order; a run of one entry has none.
    std::vector<std::pair<int, int>> bracketRuns() const;

    // Re-reads the System keys and lets the staff renderers re-read theirs; the smallest
    // relayout level among the keys that changed, 6 when none did.
    int applyStylesheet(const KVRendererStylesheet* stylesheet);

    // Sizes. The header (headerStartX) is left of the bars and not part of the natural width.
    int headerStartX() const;
    // The indentation in pixels that the names this system writes as the score's first system
    // need in front of its staves (kvscoresystemdecorations.cpp): at least
    // MinimumIndentSpaces staff spaces, also with no names, and at most
    // firstSystemMaximumIndent, to which a longer name is cut.
    int firstSystemNamesIndent() const;
    static constexpr int MinimumIndentSpaces = 5;
    // A third of the width between the page margins.
    int firstSystemMaximumIndent() const;
    int naturalWidth() const { return m_naturalWidth; }
    int naturalHeight() const { return m_naturalHeight; }
    int requestedWidth() const { return m_requestedWidth; }
    int requestedHeight() const { return m_requestedHeight; }
    // value x requestedWidth / naturalWidth when a request applies to the width, else value.
    int scaleToRequestedWidth(int value) const;
    QSize scaledSize(int width, int height) const;
    // How far a staff entry (0-based inside the system) moves down when the system is
    // stretched vertically.
    int extraStaffOffset(int trackView) const;
    // Header width + natural width; natural height.
    QSize naturalSize() const;
    // Header width + scaled width; scaled height.
    QSize size() const;
    // Width includes the header; each re-places the content when a value changes.
    void setRequestedSize(int width, int height);
    void setRequestedWidth(int width);
    void setRequestedHeight(int height);
    void setSoftHorizontalResize(bool soft);
    void setSoftResize(bool soft);

    // How far the system's ink reaches up and down along its width, for setting systems one
    // under the other: top[i] is the highest point of the first staff with all that stands over
    // it, bottom[i] the lowest point of the last staff with all that stands under it, between
    // x = i * step and x = (i + 1) * step from the system's left edge, in system coordinates
    // (y from the system's top). INT_MAX and INT_MIN where nothing is drawn. linesTop and
    // linesBottom are the first staff's top line and the last staff's bottom line.
    struct InkOutline
    {
        int step = 1;
        std::vector<int> top;
        std::vector<int> bottom;
        int linesTop = 0;
        int linesBottom = 0;
        // The lowest ink, from the system's top.
        int lowest() const
        {
            int y = linesBottom;
            for (const int b : bottom)
                y = std::max(y, b);
            return y;
        }
    };
    InkOutline inkOutline(int step) const;
    // The system's height down to the lowest ink of its outline, at most its height: a page
    // holds a system where its ink fits.
    int inkHeight(const InkOutline& outline) const;
    // The rows of the system's rectangle above y are shared with the system set above it on the
    // page: draw leaves them unfilled, so that its background does not cover the other's ink.
    void setBackgroundTop(int y);
    int backgroundTop() const { return m_backgroundTop; }

    // Full recompute and vertical recompute (kvscoresystemstacking.cpp). updateVerticalLayout
    // keeps the bar, offset and hit-zone records and restacks staves and bands.
    // measured[i], when given and not null, is bar firstBar() + i measured alone over the same
    // staff entries for the score and style as they are now: compute reads its saved layout back
    // instead of laying the bar out again, unless the bar is split before a coda here.
    void compute(std::span<const BarMeasure* const> measured = {});
    void updateVerticalLayout();
    // Turns a measuring system into a live one with the records a live system of its range
    // computes: the bars' horizontal layout is kept, beats are placed and staves stacked again.
    void makeLive();

    // Per-bar layout (kvscoresystemlayout.cpp): fills the record's natural width and signature
    // spacing and appends the bar's offset set and spacing records. With a cache written by
    // saveBarLayout the offsets are read back instead of measured; a malformed cache is
    // ignored and the bar measured. cacheOrigin is where the cache's positions count from,
    // relative to the start of the bar's content (savedLayoutOrigin of the system that wrote it).
    void layoutBar(int bar, BarLayout& record, const QVector<int>* cache = nullptr,
                   int cacheOrigin = 0);
    // Where the bar's content starts: after its signature part, the room of a repeat sign and
    // the margin before the first note.
    int contentStart(int bar, int signatureSpacing) const;
    // The bar is laid out with the room of a coda split before its content.
    bool splitsBeforeCoda(int bar) const;
    // The bar is shown from one track and staff with at most one voice holding beats: its
    // beats are spaced along that voice rather than in proportion to their offsets.
    bool isSingleStaffSourceBar(int bar) const;
    // Rhythmic spacing (kvscoresystemspacing.cpp). x enters as the left limit of the bar's
    // first beat and leaves as the end of its content.
    void layoutBarProportional(int bar, BarLayout& record, int& x);
    void layoutBarReferenceVoice(int bar, BarLayout& record, int& x);
    // The steps of each spacing method, over one bar.
    class ProportionalBarSpacing;
    class ReferenceVoiceBarSpacing;
    // The band renderer of dynamics, null when the system has none.
    KVBandRenderer* dynamicsBandRenderer();
    // Widens the beats of a bar that carry chord names so that the names stand clear of each
    // other (kvscoresystemchordnames.cpp).
    void reserveChordNames(int bar, std::map<utils::rational, OffsetSpacing>& records);
    // The insert cursor for the next insert rhythm: its width and the smallest head left (0 or
    // less) of the staves.
    struct InsertExtent
    {
        int width = 0;
        int left = 0;
    };
    InsertExtent cursorInsertWidth(const kv::ScoreCursor* cursor);

    // Bar widths and the placement of every beat (kvscoresystemlayout.cpp); resets position()
    // to (0, 0).
    void updatePositions();
    double barWidthRatio(int bar) const;
    int barWidth(int bar) const override;
    int barX(int bar) const override;
    // x of a beat anchor. The part of the bar before its first beat keeps its natural width; a
    // bar wider than natural gives the extra to the room its rhythm gives (OffsetSpacing::rhythm),
    // not to the room made for ink, which keeps its natural width until the rhythm catches up.
    int offsetX(int bar, const utils::rational& offset) const override;
    QRect barRect(int bar, int staff) const override;
    int lastResizableBar() const override;

    // Records (kvscoresystemqueries.cpp).
    const BarLayout& barLayout(int bar) const override;
    const StaffLayout& staffLayout(int staff) const override;
    const std::vector<BarLayout>& bars() const override { return m_bars; }
    const std::vector<OffsetSpacing>& offsetSpacings() const { return m_offsetSpacings; }
    const std::vector<StaffLayout>& staffLayouts() const { return m_staffLayouts; }
    const std::vector<std::set<utils::rational>>& offsetSets() const { return m_offsetSets; }
    int naturalBarWidth(int bar) const;
    bool isBarCollapsed(int bar) const override;
    // An entry whose staff the score hides in every bar of the system: it keeps its place in
    // the staff list, takes no room and draws nothing. The first and last entries shown.
    bool isEntryHidden(int entry) const;
    int firstShownEntry() const;
    int lastShownEntry() const;
    // The entries first..last narrowed to those shown; none when all are hidden.
    std::optional<std::pair<int, int>> shownEntriesOf(int first, int last) const;
    // 0 outside the system.
    int signatureSpacing(int bar) const override;
    struct BarMetrics
    {
        int signatureSpacing = 0;
        int naturalWidth = 0;
    };
    // Empty outside the system.
    std::optional<BarMetrics> barMetrics(int bar) const;
    bool hasDrawingOffsets(int bar) const override;
    bool isBarEmpty(int bar) const;
    bool hasDrawingOffset(int bar, const utils::rational& offset) const override;
    // offset when it is one of the bar's, else the greatest below it, else the first. The
    // bar's set must not be empty.
    utils::rational floorDrawingOffset(int bar, const utils::rational& offset) const;
    // offset must be one of the bar's.
    bool hasNextDrawingOffset(int bar, const utils::rational& offset) const;
    utils::rational nextDrawingOffset(int bar, const utils::rational& offset) const;
    // Steps to the next offset, into the next bar with offsets after the last one; false (and
    // nothing changed) outside the system, off the bar's set or at the system's last offset.
    bool advanceDrawingOffset(int& bar, utils::rational& offset) const override;
    int firstOffsetSpacing(int bar) const;
    const OffsetSpacing& offsetSpacing(int bar, const utils::rational& offset) const override;
    // The offsets of a bar slot in ascending order, copied from its set on first use (a bar's
    // set never changes once pushed; compute() clears both), so that a rank is a binary search.
    const std::vector<utils::rational>& offsetOrder(size_t slot) const;
    int offsetLeadingRoom(int bar, const utils::rational& offset) const override;
    // Rectangles relative to the system (y from its top, x from its left edge).
    QRect staffLinesRect(int staff) const;
    QRect staffRect(int staff) const override;
    QRect staffRectWithExtents(int staff) const;
    // The cursor's beat rectangle relative to the viewport; empty when the cursor has no
    // renderer here, its bar is invalid, its staff is hidden here or the renderer cannot place
    // it. Moves position() to the system's place in the viewport.
    QRectF cursorRect(const kv::ScoreCursor* cursor);
    // The line of a note on a staff entry (strings from the top on tablature); 0 outside the
    // system or without an instrument.
    int lineOfNote(int staff, const kv::Note* note) const;
    // Writes the bar's horizontal layout for reuse; false (and an empty vector) outside
    // (kvscoresystemcache.cpp).
    bool saveBarLayout(int bar, QVector<int>& cache) const;
    // Where the positions saveBarLayout writes count from, relative to the start of the bar's
    // content: the first beat's distance from it, or minus that start for a bar without beats.
    // 0 outside the system.
    int savedLayoutOrigin(int bar) const;
    void addHitZone(int type, const QRect& rect, int staff, int data) override;
    // The first zone, in recording order, containing the point (relative to position()).
    const HitZone* hitZoneAt(const QPoint& point) const;
    const QVector<HitZone>& hitZones() const { return m_hitZones; }
    bool dragInProgress() const { return m_dragging; }

    // Drawing (kvscoresystemdrawing.cpp). The origin (x, y) and the clip are in the painter's
    // scene coordinates.
    void draw(KVPainter* painter, int clipX, int clipY, int clipW, int clipH, int x, int y);
    void setDrawPosition(int clipX, int clipY, int clipW, int clipH, int x, int y);
    QPoint position() const override { return m_position; }
    void setPosition(const QPoint& position) { m_position = position; }

    // The system's own band renderers, made on first use; the stacking asks them for sizes.
    KVBandRenderers& ownBandRenderers();
    // The band renderers the drawing calls, by band kind: the system's own set unless tests
    // set a map of theirs (null goes back to the own set). A set map must outlive every draw
    // that uses it.
    const std::map<int, KVBandRenderer*>& bandRenderers();
    void setBandRenderers(const std::map<int, KVBandRenderer*>* renderers)
    {
        m_bandRenderers = renderers;
    }

    // --- Cursor (kvscoresystemcursor.cpp) ---
    // Draws the score cursor on every shown staff entry of the cursor's track and staff, through
    // the entry's staff renderer, in the colour of the cursor's voice (set in cursorColor()).
    // (dx, dy) is the system's drawing origin and becomes position(). A cursor bar hidden in a
    // multi-rest shows on the rest's first bar when the cursor has no beat, and not at all when
    // it has one; nothing is drawn for an invalid bar or a bar outside the system.
    void drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor, int dx, int dy);
    // --- end of cursor ---

    // Bands (kvscoresystembands.cpp): the annotation lanes of each staff entry (0-based inside
    // the system), kept in a KVBandMap and emptied by compute. Registrations refuse kinds
    // without a renderer and groups other than 0 (above) and 2 (below).
    bool addBarBandElement(int staff, int bar, int kind, int group, int data) override;
    bool addBeatBandElement(int staff, int bar, int kind, int group, const utils::rational& offset,
                            int data, bool wholeBar) override;
    int internBandText(const QString& text) override;
    int registerBandBeat(const kv::Beat& beat) override;
    QString bandText(int index) const override;
    kv::ScoreModelIndex bandBeat(int index) const override;
    VolumeRamp volumeRamp(int index) const override;
    const std::map<int, BandRecord>& bandEntries(int staff, int group) const override;
    int bandGroupHeight(int staff, int group) const;
    int bandGroupHeightAt(int staff, int group, int bar, const utils::rational& offset) const;
    // Where a band element stands at natural widths: x is its column's natural x in the bar,
    // span its ink; kept inside the system's natural width, after its bar's signatures, as the
    // drawing keeps it inside the system (bandElementXInSystem). What stands clear of it here
    // stands clear on the page.
    int naturalBandElementX(int bar, int x, std::pair<int, int> span) const;
    // Rows, heights and stacking of one staff entry's bands.
    void layoutBands(int staff);
    // Puts the tempo band above staff entry 0 on every bar when the tempo changes around the
    // system.
    void collectTempoAutomations();
    const KVBandMap& bandMap() const { return *m_bandMap; }
    KVBandMap& bandMap() { return *m_bandMap; }

    // Mouse handling and bar-width editing (kvscoresystemmouse.cpp). Points are in the
    // coordinates of position() (scene pixels relative to the viewport when the renderer routes
    // an event); bar and staff are the renderer's, -1 for none. Buttons and modifiers are Qt's
    // bit sets. Edit mode: design mode, not playing, page or parchment display.
    bool isEditMode() const override;
    // The edit-mode buttons after the last bar of a staff, and the width handle of a bar.
    QRect moreBarsButtonRect(int staff) const;
    QRect fewerBarsButtonRect(int staff) const;
    QRect resetWidthsButtonRect(int staff) const;
    QRect resizeHandleRect(int bar, int staff) const override;
    // The last bar's handle drags the width of the score's last system.
    bool hasLastSystemHandle() const;
    void mousePressEvent(int buttons, int modifiers, int x, int y, int bar, int staff);
    void mouseMoveEvent(int buttons, int modifiers, int x, int y, int bar, int staff);
    void mouseReleaseEvent();
    void mouseDoubleClickEvent(int x, int y, int bar, int staff);
    void hoverEvent(int buttons, int modifiers, int x, int y, int bar, int staff);
    bool dragsLastSystemWidth() const { return m_draggingEnd; }
    int draggedBar() const { return m_draggedBar; }
    // Unsets the stored width ratios of the system's bars.
    void resetBarWidths();
    // The note drawn at a staff position, asking the other voices too in a multi-voice edition.
    kv::Note* noteAt(const utils::rational& offset, int bar, int staff, int voice, int line) const;
    // Moves the score's cursor to the beat nearest to the point (after the last beat of an
    // incomplete voice right of it) and, with setLine, to the line under it. Without
    // useClickedStaff the cursor keeps its track and staff; without anyViewType a staff of
    // another view type is refused.
    void placeCursorAt(int x, int y, int bar, int staff, bool useClickedStaff, bool anyViewType,
                       bool setLine);
    // Rich text for the debug tool tip at a point (kvscoresystemtooltip.cpp).
    QString debugHtml(const QPoint& point) const;

    // Band texts (kvscoresystembandtexts.cpp), run by the band collection: the master-bar
    // elements of staff entry 0 (alternate endings, directions, section markers, triplet feel,
    // free time), and the text elements of every beat of a bar at one drawing offset on a
    // staff entry (free texts, variations, lyrics, timers; on stringed tracks pickup changes,
    // chords, wah-wah and barres, the barre running on through rests).
    void collectMasterBarBands(const kv::MasterBar& masterBar);
    void collectBeatTexts(int staff, const utils::rational& offset, const kv::Bar& bar);

private:
    // Width a last-system drag may use: the paper width less the page margins and, on the first
    // system, its margin.
    int usableWidth() const;
    int firstSystemMarginPixels() const;
    // The handle under a point: its bar, or -2 for the last-system handle, -1 for none.
    int handleAt(int x, int y) const;
    void dragTo(int modifiers, int x);
    kv::Track* track(int index) const;
    kv::Bar* barOf(int staff, int bar) const;
    int barSlot(int bar) const { return bar - m_firstBar; }
    int staffSlot(int staff) const { return staff - m_firstStaff; }
    bool containsBar(int bar) const { return bar >= m_firstBar && bar <= m_lastBar; }
    bool naturalMode() const;
    kv::MasterBar* masterBar(int bar) const;
    // Reads a cache written by saveBarLayout with the first offset at start, with the layout's
    // natural width and tail ink; false, with nothing appended, when the cache is malformed.
    bool readBarLayout(int bar, const QVector<int>& cache, int start, BarLayout& layout);

    // Vertical stacking (kvscoresystemstacking.cpp).
    // The beats' vertical extent at one drawing offset of a staff, relative to its top line: the
    // top of the staff's frame there (its top line, or a lane over it that the beats use), and
    // how high and how low the beats' ink reaches (what the bands above and below must clear).
    struct OffsetExtent
    {
        int bar = 0;
        utils::rational offset;
        int frameTop = 0;
        int inkTop = 0;
        int inkBottom = 0;
    };
    // The band elements of an entry over a bar range, and the vertical extents of its beats.
    void collectStaffBands(int entry, int firstBar, int lastBar,
                           std::vector<OffsetExtent>& extents);
    // Stacks the staves from y down, each with its bands above and below it; returns the y below
    // the last staff. The steps below run in this order for each staff shown.
    int stackStaves(int y, int firstBar, int lastBar);
    // The columns of the staves' outlines: every drawing offset of the bars, in bar and offset
    // order, with the column's natural x in the system, which stretching the system only
    // spreads: what stands clear here stands clear on the page, at every zoom.
    struct StackColumns
    {
        std::vector<std::pair<int, utils::rational>> positions;
        std::map<std::pair<int, utils::rational>, size_t> indexOf;
        // The first column of each bar, by bar slot, and one past the last column.
        std::vector<size_t> firstOfBar;
        std::vector<int> xs;
        size_t size() const { return positions.size(); }
        bool empty() const { return positions.empty(); }
    };
    StackColumns stackColumns(int firstBar, int lastBar) const;
    // A bar of the range ends a repeat played more than twice: its count needs room over every
    // staff.
    bool playsARepeatMoreThanTwice(int firstBar, int lastBar) const;
    // Whether an entry opens or closes a run of entries of one track (a grand staff), which
    // takes room for the bracket's curve.
    struct TrackGroupEdges
    {
        bool opens = false;
        bool closes = false;
    };
    TrackGroupEdges trackGroupEdges(int entry) const;
    // One staff as the stacking measures it, in pixels from its top line.
    struct StaffMeasure
    {
        KVStaffRenderer* renderer = nullptr;
        int clefTop = 0;
        int clefBottom = 0;
        // The staff's room, and the extent of its last bar.
        int top = 0;
        int bottom = 0;
        int lastTop = 0;
        int lastBottom = 0;
        // The frame and ink of all columns (OffsetExtent).
        int frameTop = 0;
        int inkTop = 0;
        int inkBottom = 0;
        // The heights of the band groups over and under the staff.
        int above = 0;
        int below = 0;
        // The staff has fewer than five lines: its room holds the time signature.
        bool fewLines = false;
        std::vector<OffsetExtent> extents;
        // The extents with the slurs over the notes where bands above stand.
        std::vector<OffsetExtent> clearOfSlurs;
        // The staff's lines, clef changes and content, then what its bands add.
        StaffOutline outline;
        // A space over and under the lines or the notes of each column, whichever reaches
        // farther: where the ink of a band may end over the staff and begin under it (an
        // accidental or a slur reaches a little past the heads).
        StaffOutline clearance;
        // Half a space under the lines or under the ink of each column, whichever is lower:
        // where the ink of a dynamic under the staff may begin.
        std::vector<int> inkFloors;
        // The staff's room under its lines, or half a space under its notes: where a row under
        // the staff may begin.
        std::vector<int> laneFloors;
        // How high the slurs over the notes reach (slurReach), where bands above stand.
        std::vector<int> slursAbove;
        // The top of the lines or notes of each column.
        std::vector<int> notesTops(int space) const;
    };
    StaffMeasure measureStaff(int entry, int firstBar, int lastBar, const StackColumns& columns,
                              const std::vector<OffsetExtent>& extents);
    // Fits the staff's room to its content, the repeat count's row (in spaces over the lines)
    // and the bands over it, which stand over the slurs too.
    void fitStaffRoom(int entry, const StackColumns& columns, int repeatRoom, StaffMeasure& m);
    // The staff's room in its record, with its top line where y puts the top of its bands.
    void recordStaffRoom(StaffLayout& layout, const StaffMeasure& m, int y) const;
    // Sets the bands under (over) the staff element by element by their ink and sizes the room
    // they take; returns the edge of their ink per column, from the top of the group (INT_MIN
    // (INT_MAX) where none stands).
    std::vector<int> stackBandsUnderStaff(int entry, const StackColumns& columns,
                                          const StaffMeasure& m, StaffLayout& layout);
    std::vector<int> stackBandsOverStaff(int entry, const StackColumns& columns,
                                         const StaffMeasure& m, StaffLayout& layout, int y);
    // Where the ink of a dynamic under the staff may begin, per column.
    std::vector<int> dynamicFloors(int entry, const StackColumns& columns,
                                   const std::vector<int>& inkFloors);
    // Completes the staff's outline with the ink of its bands, the repeat count's row (INT_MAX
    // for none) and its clef; returns what stands over each column but the clef.
    std::vector<int> completeOutline(StaffMeasure& m, const StaffLayout& layout,
                                     const std::vector<int>& belowEdges,
                                     const std::vector<int>& aboveEdges, int repeatRow) const;
    // Places the bar numbers over the first staff shown; returns how far the staff moves down
    // for them.
    int placeBarNumbersOver(int entry, const StackColumns& columns, const StaffMeasure& m,
                            std::vector<int> beatsTop, const StaffLayout& layout);
    // Stand-in extents from the notes' staff positions, for a renderer that reports no beat
    // vertical extent; the sentinels stay where the offset has no notes.
    struct NoteExtent
    {
        int frameTop = INT_MAX;
        int inkTop = INT_MAX;
        int inkBottom = INT_MIN;
    };
    NoteExtent noteExtentAt(KVStaffRenderer* r, const kv::Bar* bar,
                            const utils::rational& offset) const;
    // How far the slurs over the notes (below: under them) reach at each column, from the
    // highest content top (lowest content bottom) of the columns a slur spans and two spaces
    // more; INT_MAX (INT_MIN) where no slur stands on that side. Shaped over the columns' natural
    // x, the reach falls from there toward the slur's ends as an arc does, to the content of its
    // first and last columns.
    std::vector<int> slurReach(int entry,
                               const std::map<std::pair<int, utils::rational>, size_t>& columnOf,
                               const std::vector<int>& content, bool below,
                               const std::vector<int>& shapedOver = {});
    // Moves the rows of an entry's bands above so that they sit on the staff and clear the
    // content under them.
    void placeBandsAbove(int entry, const std::vector<OffsetExtent>& offsetTops, int contentTop,
                         int top, int lastTop, int above);
    // Where the elements of an entry's bands on one side stand once stacked, from the top of
    // the group: per column, the edge of the ink farthest from the staff by it (the top of the
    // highest over the staff, the bottom of the lowest under it; INT_MAX or INT_MIN where none
    // stands), and the farthest edge of all of it.
    struct StackedBands
    {
        std::vector<int> edges;
        int farthest = 0;
    };
    // What the bands stand on, per column, from the top of the group. Over the staff every
    // element stands over the lanes' values (a space over the notes and their slurs). Under it
    // the top of a lane stands under `lanes` (the staff's room or its notes), a text's under
    // `texts` (also under the slurs by it), a dynamic's or hairpin's ink under `dynamics`.
    struct BandFloors
    {
        std::vector<int> lanes;
        std::vector<int> texts;
        std::vector<int> dynamics;
    };
    // Sets every element of an entry's bands on one side (BandsAbove or BandsBelow) as near the
    // staff as its ink clears the floors of the columns by it and the ink of the elements set
    // before it, nearest the notes first: side by side where they do not overlap, one beyond
    // the other where they do. A text or chord name stands on its own; a hairpin with the
    // dynamics at its ends; every other band, whose elements join into lines and runs, at one
    // height. The columns come with their index by position and their natural x, at which what
    // stands clear stands clear on the page.
    StackedBands stackBands(int entry, int side, const StackColumns& columns,
                            const BandFloors& floors);
    // Places the bar numbers over the first staff's outline (its highest point at each drawing
    // offset, relative to its top line) and under roomTop, the top of the room above the staff;
    // returns the top of the room the numbers need.
    int placeBarNumbers(const std::vector<int>& outlineTop, int roomTop);
    // The top (from the top of the first staff's bands above) of the highest row whose element
    // in the bar before `bar` reaches past x (from `bar`'s left edge); INT_MAX when none does.
    // firstColumnBefore is the spacing column of that bar's first drawing offset.
    int bandRowReachingInto(int bar, size_t firstColumnBefore, int x);
    // The top (from the top of the first staff's bands above) of the highest element of `bar`
    // whose ink begins left of x (from the bar's left edge); INT_MAX when none does. firstColumn
    // is the spacing column of the bar's first drawing offset.
    int bandInkTopLeftOf(int bar, size_t firstColumn, int x);
    // Where the ink of a chord name begins from the top of its row, as the chord band draws it
    // on the bottom of a row of rowHeight: above the row (negative) when its sharps and flats or
    // its raised figures stand higher than the row's letters.
    int chordNameInkTop(int data, int rowHeight) const;
    // The number a bar shows and where it starts, from the bar's left edge; an empty text when
    // it shows none.
    QString barNumberText(int bar) const;
    int barNumberX(int bar) const;
    void resetArcs(int firstBar);
    void dropNotationRecords();
    // Drawing steps (kvscoresystemdrawing.cpp).
    void drawDebugFrame(KVPainter* painter, const QRect& clip);
    void drawStaffEntry(KVPainter* painter, const QRect& clip, int entry);
    void drawEditButtons(KVPainter* painter, int bar);
    void drawBarNumber(KVPainter* painter, int bar, int x, int y);
    // Room of the coda gap at a bar, 0 without one.
    int codaRoom(int bar) const;
    // Bars of the multi-rest that a bar begins in this system; 0 when it begins none.
    int multiRestCount(int bar, const kv::Bar* modelBar) const;
    void drawSimileBar(KVPainter* painter, KVStaffRenderer* r, const kv::Bar* bar, int barLeft,
                       int lineTop, int width);
    void drawMultiRest(KVPainter* painter, KVStaffRenderer* r, const kv::Bar* bar, int barLeft,
                       int lineTop, int width, int count);
    void drawBandLaneBoxes(KVPainter* painter, int entry, int bar, int barLeft, int width,
                           int aboveTop, int belowTop);
    void drawVoiceBoxes(KVPainter* painter, KVStaffRenderer* r, const kv::Bar* bar,
                        const utils::rational& offset, int x, int y);
    // The system line, brackets, track names and tuning letters (kvscoresystemdecorations.cpp).
    // Entries are 0-based inside the system; top, bottom (staff lines) and x are in the
    // painter's coordinates.
    void drawDecorations(KVPainter* painter);
    int staffLinesBottom(int entry);
    void drawBracket(KVPainter* painter, int first, int last, int top, int bottom, int h);
    // headerX is the header start in the painter's coordinates.
    void drawTrackName(KVPainter* painter, int first, int last, int top, int bottom, int headerX);
    // How far before the header start a track name stands: the right edge of a horizontal name,
    // the middle of a vertical one; the tuning letters move it further left. Where the names
    // are drawn and the room the first system's indentation keeps for them.
    int trackNameInset(bool horizontal) const;
    struct TrackNameText
    {
        QString name;
        bool shown = false;
    };
    // The name the run of one track's entries starting at entry first writes, on the score's
    // first system and on the first system of a page or not.
    TrackNameText trackNameText(int first, bool firstSystem, bool firstOnPage) const;
    // "Global/TuningMode" (-1: none; bit 0: tuning letters in front of the first system).
    int tuningMode() const;
    // How far the tuning letters of the first system move the names left.
    int tuningLettersOffset() const;
    void drawTuningLetters(KVPainter* painter, int first, int last, int x, bool differentOnly);

    SystemHost* m_host;
    kv::ScoreView* m_scoreView;
    QVector<StaffViewEntry> m_staves;
    bool m_live;
    int m_firstBar;
    int m_lastBar;
    int m_firstStaff;
    int m_lastStaff;
    // Mouse state of bar-width dragging.
    QPoint m_pressPoint;
    bool m_dragging = false;
    bool m_draggingEnd = false;
    int m_draggedBar = -1;
    QList<double> m_dragRatios;
    QPoint m_position;
    int m_currentTrack = -1;
    int m_currentEntry = -1;
    int m_currentBar = -1;
    bool m_alone = false;
    int m_currentViewType = 0;
    bool m_showsNotation = false;
    bool m_showsTablature = false;
    bool m_showsSlash = false;
    int m_currentSignatureSpacing = 0;
    int m_naturalWidth = 0;
    int m_naturalHeight = 0;
    int m_requestedWidth = -1;
    int m_requestedHeight = -1;
    bool m_softHorizontal = true;
    bool m_softVertical = true;
    double m_ratioSum = 1.0;
    std::vector<BarLayout> m_bars;
    std::vector<OffsetSpacing> m_offsetSpacings;
    std::vector<StaffLayout> m_staffLayouts;
    // Per entry, whether it is hidden (isEntryHidden); made with the layout.
    std::vector<bool> m_hiddenEntries;
    QVector<HitZone> m_hitZones;
    std::vector<std::set<utils::rational>> m_offsetSets;
    mutable std::vector<std::vector<utils::rational>> m_offsetOrders;
    std::vector<KVStaffRenderer*> m_staffRenderers;
    std::unique_ptr<KVStringedTablatureRenderer> m_tablatureRenderer;
    std::unique_ptr<KVDrumStaffRenderer> m_drumRenderer;
    std::unique_ptr<KVStringedStaffRenderer> m_stringedRenderer;
    std::unique_ptr<KVPitchedStaffRenderer> m_pitchedRenderer;
    int m_headerSpaces = 3;
    int m_backgroundTop = 0;
    Style m_style;
    std::unique_ptr<KVBandMap> m_bandMap;
    std::unique_ptr<KVBandRenderers> m_ownBandRenderers;
    const std::map<int, KVBandRenderer*>* m_bandRenderers = nullptr;
};

// n in Roman numerals ("XII"); empty for 0 and negative n.
QString toRomanNumerals(int n);

// The cursor's fill colour for each voice (0 to 3), all translucent; voiceCursorColor gives the
// voice 0 colour for any other index.
const std::array<QColor, 4>& voiceCursorColors();
const QColor& voiceCursorColor(int voice);
