#pragma once

#include "events/rational.h"
#include "renderer/interfaces/dynamicsinforce.h"
#include "renderer/interfaces/kvrenderertypes.h"
#include "renderer/interfaces/nearestnotebeats.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/interfaces/textfontrole.h"
#include "renderer/kvchordnametypesetter.h"
#include "renderer/renderereventqueue.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class KVGlyphCache;
class KVPainter;
class KVRenderer;
class KVTextFonts;
class KVRendererStylesheet;
class KVScoreSystem;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QPrinter;
class QResizeEvent;
class QThread;
class QTimer;
class QTimerEvent;
class QWheelEvent;
struct LayoutProgress;
struct LayoutReport;
struct StoredLayoutRepair;
struct TallSplit;

namespace kv {
class Note;
class Score;
class ScoreCursor;
class ScoreView;
class Track;
} // namespace kv

// The implementation behind the KVRenderer widget: the whole view state of one score view
// (staff list, display mode, zoom and viewport, page geometry, systems, style values) and the
// operations on it. Systems read it through its accessors. Created and used on the GUI thread.
//
// Operations are spread over:
//   kvrendererimpl.cpp      construction, score view and staff list, zoom, resize, display
//                           mode, stylesheet, note selection, render flags, coordinate mapping,
//                           glyph source
//   kvrendererdrawing.cpp   font file reader, text fonts, text, number and curve drawing, page
//                           brush
//   kvrendererchordnames.cpp chord-name typesetting
//   kvrendererstyle.cpp     style values read from the stylesheet and the relayout they need
//   kvrendererviewport.cpp  viewport clamping and moves, the animation tick, cursor centring
//   kvrendererhittests.cpp  bar rectangles, hit zones, bar and position lookups, visibility
//   kvrendererpages.cpp     page geometry: content areas, justification, page distribution,
//                           scene size, page and system rectangles, lookups
//   kvrendererdecoration.cpp header and footer texts, the global tempo mark
//   kvrendererblocks.cpp    the chord-diagram and tuning blocks of the first page
//   kvrenderersystems.cpp   bar measurements, bar groups and multi-rests, system ranges and the
//                           stored layout, full and partial updates
//   kvrendererslices.cpp    a full layout made step by step, at once or in slices between events
//   kvrendererpaint.cpp     repaint requests and painting of pages and systems
//   kvrendererevents.cpp    score-event subscriptions, their handlers and the relayout queue
//   kvrendererinput.cpp     keyboard and mouse input, the drag auto-scroll, debug tool tips
//   kvrendererreport.cpp    the layout copied out as plain numbers
class KVRendererImpl : public QObject, public SystemHost
{
    Q_OBJECT

public:
    // A null stylesheet selects the process-wide default stylesheet.
    KVRendererImpl(KVRenderer* widget, KVRendererStylesheet* stylesheet);
    ~KVRendererImpl() override;

    KVRendererImpl(const KVRendererImpl&) = delete;
    KVRendererImpl& operator=(const KVRendererImpl&) = delete;

    // The stylesheet every renderer built without one shares; lives until the process ends.
    static KVRendererStylesheet* defaultStylesheet();
    // Process-wide switches.
    static void setSmoothScrolling(bool on);
    static bool smoothScrolling();
    static void setDrawShadow(bool on);
    static bool drawShadow();
    static void setMouseEditingEnabled(bool on);
    static bool mouseEditingEnabled();

    // Score view and staff list.
    void setScoreView(kv::ScoreView* view);
    kv::ScoreView* scoreView() const { return m_scoreView; }
    void refreshScoreView();
    const QVector<StaffViewEntry>& staffEntries() const override { return m_staffEntries; }
    bool severalTracksShown() const { return m_severalTracksShown; }
    void rebuildStaffEntries();

    // View state.
    KVRenderer* widget() const { return m_widget; }
    KVRendererStylesheet* stylesheet() const override { return m_stylesheet; }
    void setStylesheet(KVRendererStylesheet* stylesheet);
    float zoom() const override { return m_zoom; }
    void setZoom(float zoom);
    DisplayMode displayMode() const override { return m_displayMode; }
    void setDisplayMode(DisplayMode mode);
    RenderFlags renderFlags() const override { return m_renderFlags; }
    void setRenderFlags(RenderFlags flags);
    bool updatesBlocked() const { return m_updatesBlocked; }
    // While blocked, nothing is painted and queued relayouts wait.
    void setUpdatesBlocked(bool blocked);
    bool isPrinting() const override { return m_printing; }
    // Set by print() for the length of a print job; drawing reads it to leave out what only the
    // screen shows.
    void setPrinting(bool printing) { m_printing = printing; }
    bool hideEditingMarks() const override { return m_hideEditingMarks; }
    bool hasFocus() const override;
    QSize dpi() const override { return m_dpi; }
    int spaceSize() const override { return m_spaceSize; }
    float graceNoteScaleFactor() const override { return m_graceNoteScaleFactor; }
    float grayedOpacity() const override { return m_grayedOpacity; }
    float fontSizeAdjustment() const override { return m_fontSizeAdjustment; }
    bool isDebugging() const override { return m_debugger; }
    int cursorLine() const override { return m_cursorLine; }
    bool miniBrowserEnabled() const { return m_miniBrowserEnabled; }
    void selectNote(kv::Note* note);
    const QPixmap& morePixmap() const override { return m_morePixmap; }
    const QPixmap& lessPixmap() const override { return m_lessPixmap; }
    const QPixmap& zeroPixmap() const override { return m_zeroPixmap; }
    const QPixmap& pullPixmap() const override { return m_pullPixmap; }

    // Coordinate mapping between scene pixels and widget pixels (kvrendererimpl.cpp).
    QPoint mapFromScene(const QPoint& p) const;
    QRect mapFromScene(const QRect& r) const;
    QRectF mapFromSceneF(const QRectF& r) const;
    QPoint mapToScene(const QPoint& p) const;
    QRect mapToScene(const QRect& r) const;
    QRectF mapToSceneF(const QRectF& r) const;
    QSize sceneSize() const;
    QSize visibleSceneSize() const;

    // Music font, glyphs and text fonts: forwarded to the glyph cache and the text fonts
    // (kvrendererimpl.cpp, kvrendererdrawing.cpp).
    // Decides which music font files may be read; the default reads compiled-in fonts only.
    // Takes effect from the next font load.
    void setFontFileReader(std::function<QByteArray(const QString& path)> reader);
    void reloadSVGFont(const QString& path);
    QString svgFontPath() const;
    QString svgFontData() const;
    bool isSvgFontLoaded() const;
    bool isVectorMode() const override;
    void setVectorMode(bool on, bool clear) override;
    void ensureGlyph(float scale, int id);
    KVGlyphCache& glyphCache() { return *m_glyphs; }
    KVTextFonts& textFonts() { return *m_textFonts; }
    QFont& font(TextFontRole role, float scale) override;
    // The font at zoom 1: what layout measures with (see KVTextFonts::layoutFont).
    QFont& layoutFont(TextFontRole role, float scale) override;
    QRectF textRect(TextFontRole role, float scale, const QString& text) override;
    QRectF numberRect(TextFontRole role, float scale, int number) override;
    void ensureFonts(float scale);
    void applyFont(TextFontRole role, KVPainter* painter, float scale) override;
    QRectF measureText(const QString& text, const QFont& font) const;
    // Rich text with its font sizes rescaled for the output resolution.
    QString scaleHtmlFontSizes(const QString& html) const;
    // Draw in the painter's current font (see applyFont) at a base-line origin in scene units.
    void drawText(KVPainter* painter, const QPointF& point, const QString& text) override;
    void drawNumber(KVPainter* painter, const QPointF& point, int number);
    // Fills the crescent of a tie or slur in the pen's colour; weight grows with the resolution.
    void drawCurve(KVPainter* painter, const QPointF& start, const QPointF& end,
                   const QPointF& control1, const QPointF& control2, int weight) override;
    // Solid white while printing, else the paper colour.
    const QBrush& pageBrush() const override;
    // Empties the glyph and text caches.
    void clearCaches();
    const QRectF& glyphInkRect(float scale, unsigned id) override;
    const QRectF& glyphBox(float scale, unsigned id) override;
    const QPointF& glyphLeftAnchor(float scale, unsigned id) override;
    const QPointF& glyphRightAnchor(float scale, unsigned id) override;
    const QPointF& glyphTopLeftAnchor(float scale, unsigned id) override;
    const QPointF& glyphTopRightAnchor(float scale, unsigned id) override;
    const QPixmap* glyphPixmap(float scale, int id, bool grayed) override;
    void drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                         const QPointF& device) override;
    // The glyph with its box's top-left corner at the scene point (x, y): painter->drawGlyphAt.
    void drawGlyph(KVPainter* painter, float scale, double x, double y, int id, bool grayed);
    // Chord names typeset in the style of "Global/chordNameStyle" (kvrendererchordnames.cpp);
    // smallChordFont is accepted for the callers' sake and not used.
    QList<ChordNameRun> layoutChordName(const QFont& chordFont, const QFont& smallChordFont,
                                        const QString& name);
    QRectF chordNameRect(const QFont& chordFont, const QFont& smallChordFont,
                         const QString& name) override;
    // The box of a chord name in the chord font at zoom 1, for layout.
    QRectF chordNameLayoutRect(const QString& name) override;
    void drawChordName(KVPainter* painter, const QFont& chordFont, const QFont& smallChordFont,
                       const QPointF& position, const QString& name) override;

    // Style values (kvrendererstyle.cpp).
    bool allowMultirests() const override { return m_allowMultirests; }
    // "Global/stretchFactor", "Global/rhythmPower" and "Global/showClefAtEachSystemStart",
    // read by the systems' bar layout.
    float stretchFactor() const override { return m_stretchFactor; }
    float rhythmPower() const override { return m_rhythmPower; }
    bool showClefAtEachSystemStart() const override { return m_showClefAtEachSystemStart; }
    int placementMargin() const { return m_placementMargin; }
    int firstSystemMarginMM() const override { return m_firstSystemMarginMM; }
    int firstSystemIndent() const override { return m_firstSystemIndent; }
    bool useSystemSignSeparator() const { return m_useSystemSignSeparator; }

    // Viewport (kvrendererviewport.cpp).
    QPoint viewportPosition() const override { return m_viewportPos; }
    void moveViewport(int x, int y, bool clamp, bool force);
    // Brings a viewport position into the scene; true when it changed.
    bool clampViewport(QPoint& position) const;
    void ensureCursorVisible(bool immediate);
    QPoint cursorCenteredViewport();
    QPoint viewportCenteredOn(int bar, int staffEntry);
    // Scroll targets, run by the animation tick. followCursor shows the edit cursor (whole bars
    // and systems when they fit, else centred); ensurePositionVisible keeps a playing position's
    // system and the next one in view; scrollToBar centres a bar that is not fully visible. A
    // bar or staff that no system shows leaves the target as it is.
    void followCursor();
    void ensurePositionVisible(int bar, int staffEntry, const utils::rational& offset);
    void scrollToBar(int bar, int staffEntry);
    // The offset still to scroll since the last target was set (the viewport moves by minus
    // it) and the part of it already scrolled. Setting a target starts it afresh.
    void setScrollTarget(const QPoint& offset);
    QPoint scrollTarget() const { return m_scrollTarget; }
    QPoint scrollDone() const { return m_scrollDone; }
    // The viewport moved since the last paint; painting clears it.
    bool viewportMovedSincePaint() const { return m_viewportMovedFlag; }
    // Hover highlight of a clickable zone: fade level 0 to 1, -1 when no fade runs.
    float fadeLevel() const { return m_fadeLevel; }
    bool isFadingIn() const { return m_fadingIn; }
    QRect hoverZoneRect() const { return m_hoverZoneRect; }

    // Page geometry (kvrendererpages.cpp).
    void setLeftMargin(float mm);
    void setRightMargin(float mm);
    void setTopMargin(float mm);
    void setBottomMargin(float mm);
    QMargins margins() const override;
    void setPaperSize(const QSizeF& mm);
    QSize paperSizePixels() const override { return m_paperSizePixels; }
    QSize pageSize() const { return m_pageSize; }
    QSize millimetersToPixels(double width, double height) const override;
    int globalTempoHeight() const;
    int barCount() const override;
    int pageColumnCount() const { return m_pageColumnCount; }
    void setPageColumnCount(int count);
    void computeContentAreas();
    // What the vertical screen's systems leave free for the mini browser, in scene pixels beyond
    // the page margins: nothing in the other modes or with the box switched off.
    QMargins miniBrowserRoom() const;
    // Page decoration of the page and parchment modes (kvrendererdecoration.cpp,
    // kvrendererblocks.cpp). Header and footer heights, the reserved blocks and the content
    // rectangles from them.
    void layoutHeaderAndFooter();
    // A header or footer template with its %NAME% fields filled in: PAGE and PAGES (any case)
    // the page number and count, score property names the score's texts. A field the score
    // leaves empty empties the whole text; an unknown field vanishes. Cut as a template is
    // (KVPageTemplate).
    QString expandTemplate(int pageIndex, const QString& text) const;
    int firstHeaderHeight() const { return m_firstHeaderHeight; }
    int firstFooterHeight() const { return m_firstFooterHeight; }
    int oddHeaderHeight() const { return m_oddHeaderHeight; }
    int oddFooterHeight() const { return m_oddFooterHeight; }
    int evenHeaderHeight() const { return m_evenHeaderHeight; }
    int evenFooterHeight() const { return m_evenFooterHeight; }
    // pageRect is the page in painter coordinates, contentRect the content rectangle of the
    // page's kind, exposed the area being painted.
    void drawHeaderAndFooter(KVPainter* painter, int pageIndex, const QRect& pageRect,
                             const QRect& contentRect, const QRect& exposed);
    // The first page's tempo mark; records a GlobalTempoZone page hit zone.
    void drawGlobalTempo(KVPainter* painter, const QRect& pageRect, const QRect& firstContentRect,
                         const QRect& exposed);
    int chordDiagramsBlockHeight();
    // Diagrams per row of the chord block: as few rows as perRow allows, balanced, the first
    // row the fullest.
    static std::vector<int> chordRowSizes(int count, int perRow);
    void drawChordDiagramsBlock(KVPainter* painter, const QRect& pageRect,
                                const QRect& firstContentRect, const QRect& exposed);
    int tuningBlockHeight() const;
    void drawTuningBlock(KVPainter* painter, const QRect& pageRect, const QRect& firstContentRect,
                         const QRect& exposed);
    void layoutPages();
    // The pages laid out so far: all of them unless a layout is under way (isLayingOut).
    int pageCount() const { return int(m_pages.size()); }
    const std::vector<PageEntry>& pages() const override { return m_pages; }
    QRect pageRect(int page) const;
    QPoint contentOrigin(int page) const;
    QRect firstPageContentRect() const { return m_firstPageContentRect; }
    QRect oddPageContentRect() const { return m_oddPageContentRect; }
    QRect evenPageContentRect() const { return m_evenPageContentRect; }
    QRect contentRectOfPage(int page) const;
    QRect sceneRect() const { return m_sceneRect; }
    int pageOffsetX() const { return m_pageOffsetX; }
    int systemIndex(const KVScoreSystem* system) const override;
    int pageIndexOfSystemIndex(int system) const;
    int pageOfSystem(const KVScoreSystem* system) const override;
    QRect systemRectInPage(int system) const;
    QRect systemRect(int system) const override;
    // (x, y) relative to the viewport in scene pixels.
    KVScoreSystem* systemAt(int x, int y) const;
    KVScoreSystem* systemEndZoneAt(int x, int y) const;
    bool cursorLocation(int& bar, int& trackViewIndex) const override;
    // The system showing a bar on a staff entry, or null.
    KVScoreSystem* systemOfBar(int bar, int staffEntry) const override;

    // Hit tests and geometry lookups (kvrendererhittests.cpp). A point "relative to the
    // viewport" is a widget position divided by the zoom.
    int systemIndexOfBar(int bar, int staffEntry) const;
    // A bar of a staff entry relative to its page, and in scene coordinates; null when no system
    // shows it.
    QRect barRectInPage(int bar, int staffEntry) const;
    QRect barRect(int bar, int staffEntry) const;
    // The page's zones first, then the zones of the system under the point.
    const HitZone* hitZoneAt(const QPoint& point) const;
    // The system under a point and the bar and staff entry there, or the nearest staff above or
    // below (ties to the upper staff); bar and staff -1 when the point lies beside every bar.
    // Null, leaving bar and staff alone, outside every system.
    KVScoreSystem* barAt(int x, int y, int& bar, int& staffEntry) const;
    // x relative to the viewport of a position in a bar of a staff entry.
    int xAtPosition(int staffEntry, int bar, const utils::rational& offset) override;
    // 1-based page of the cursor's system, 0 when no system shows it.
    int pageOfCursor(const kv::ScoreCursor* cursor) const;
    int cursorPage() const;
    bool isBarVisible(int bar, int staffEntry, int margin) const;
    // Every staff of the track shows the bar strictly inside the visible area less margin.
    bool isTrackBarFullyVisible(int bar, int track, int margin) const;
    bool isStaffBarFullyVisible(int bar, int staffEntry) const;
    // Zones of the page decoration (the global tempo mark), in scene coordinates; recorded
    // while a page is painted.
    const QVector<HitZone>& rendererHitZones() const { return m_rendererHitZones; }
    void addRendererHitZone(const HitZone& zone);

    // Systems (kvrenderersystems.cpp).
    const std::vector<KVScoreSystem*>& systems() const { return m_systems; }
    const QVector<BarMeasure>& barMeasures() const override { return m_barMeasures; }
    const QVector<SystemRange>& systemRanges() const { return m_systemRanges; }
    BarMeasure measureBar(int bar);
    void measureBars(int first, int last);
    void remeasureAllBars();
    bool multiRestsShown() const;
    bool isMultiRestBeginCandidate(int bar) const override;
    bool isMultiRestCandidate(int bar) const override;
    bool isBarHiddenInMultiRest(int bar) const;
    // Bars of the multi-rest that a bar begins; 0 when it begins none.
    int multiRestLength(int bar) const;
    QVector<BarGroup> barGroups() const;
    QVector<SystemRange> buildSystemRanges(bool automatic, int fromBar);
    // The natural width of a group of bars in a system, with the start part of a group that
    // opens the system.
    int naturalGroupWidth(const BarGroup& group, bool opensSystem) const;
    // The last of the groups from first on (before group `limit`; all when negative) that a
    // system holds at their natural widths after indent pixels within `available` pixels (by
    // default the first page's content width less the placement margin); first itself even when
    // it alone is wider.
    int lastGroupThatFits(const QVector<BarGroup>& groups, int first, int indent, int limit = -1,
                          std::optional<int> available = std::nullopt) const;
    void splitTallSystems();
    void computeSystemRanges();
    int defaultBarCountBySystem() const;
    QList<int> storedSystemsLayout() const;
    void setSystemsLayout(const QList<int>& counts, bool undoable);
    void setSystemsLayoutAndResetAttributes(const QList<int>& counts, int firstBar, int lastBar);
    int layoutIndexOfSystem(const KVScoreSystem* system) const;
    void resetLayoutFromBar(int bar, bool undoable);
    void applyFixedBarCountLayout(int fromBar, int groupsPerSystem, bool undoable);
    // What the stored counts need before systems are built from them (nothing is written).
    StoredLayoutRepair storedLayoutRepair() const;
    void repairStoredLayout();
    void rebuildSystems(bool remeasure);
    void relayoutSystems();
    // Lays every bar out again, at once.
    void updateAll();
    void updateAllUnlessBlocked();
    void updateBarRange(int first, int last);
    void updateBar(int bar);
    void updateBars(int first, int last);
    void relayoutSystemsVertically();
    void updateSystemPositions();
    void applyInvalidation(int level);
    void selectNoteUnderCursor() override;
    // Number of systems built by the last full or partial update.
    int systemsBuiltByLastUpdate() const { return m_systemsBuilt; }

    // A full layout step by step (kvrendererslices.cpp). Bars are measured in reading order and
    // each system is built and placed on the pages as soon as its bars are measured, so that the
    // systems and pages made so far always begin the finished layout. updateAll makes it at
    // once. With layout in slices on, a score view shown or a display mode set is laid out from
    // the event loop instead (layOutAgain): the first slice lays out at least the page that shows
    // the edit cursor (or, for a cursor far on, what the viewport shows), every later slice a few
    // tens of milliseconds' worth, so that events are served in between; a change of the score
    // meanwhile starts it again. Painting shows what is laid out and never lays out. What needs
    // the whole layout completes it first (ensureLayout, printing, the page count of the facade);
    // what needs a bar lays out towards that bar (layOutThrough: cursor moves, the view centred
    // on the cursor, playing positions) for one slice's time, and a follow of the cursor waits
    // until a system shows its bar.
    void setLayoutInSlices(bool on) { m_layoutInSlices = on; }
    bool layoutInSlices() const { return m_layoutInSlices; }
    // What one slice (and one layOutThrough) lays out before it yields: by default a few tens of
    // milliseconds' work; a budget of bars measured instead when bars > 0, so that a test drives
    // the layout slice by slice whatever the machine's speed.
    void setSliceBarBudget(int bars) { m_sliceBarBudget = bars; }
    // A full layout is under way.
    bool isLayingOut() const { return m_progress != nullptr; }
    // Lays everything out again: in slices when they are on, else at once (updateAll). Showing a
    // score view and changing the display mode do so.
    void layOutAgain();
    // Lays out until a system shows the bar (or the layout is complete). With layout in slices
    // on, for one slice's time at most: a bar farther on is laid out by the slices that follow.
    void layOutThrough(int bar);
    // Completes a full layout under way; a change of the score queued meanwhile lays everything
    // out again at once.
    void finishLayout();
    // Slices run since construction.
    long long layoutSlices() const { return m_layoutSlices; }
    // A layout is under way and no system shows the edit cursor's bar yet.
    bool cursorAwaitsLayout() const;

    // Score events and the relayout queue (kvrendererevents.cpp).
    void connectToDocumentSignals(kv::Score* score);
    void disconnectFromDocumentSignals(kv::Score* score);
    // Handler of one followed score event: one specialisation per type of
    // KVRendererSubscriptions (kvrenderersubscriptions.h).
    template <typename E>
    void onEvent(const E& event);
    // Queues one relayout request, merged with the queue (RendererEvent's types).
    void pushEvent(int type, int firstBar, int lastBar) override;
    void relayoutBar(int bar) override;
    void coalesceEvents();
    // Carries out the queued requests; requests pushed meanwhile wait for the next drain.
    void processEvents();
    // Brings the layout up to date: drains the queue when it holds requests and repairs the
    // systems' records. A drain is also posted to the event loop whenever a request is queued
    // (ahead of the paint the change asks for); painting never lays out, so code that paints
    // synchronously (grab, render, printing, tools) calls this first.
    void ensureLayout();
    bool isLayoutCurrent() const { return m_eventQueue.isEmpty(); }
    // Systems computed (measured, laid out or stacked again) since construction: painting pages
    // that are laid out adds nothing.
    long long systemComputations() const { return m_systemComputations; }
    // Of those, the systems laid out in full: bars measured and placed, then staves stacked.
    long long fullSystemComputations() const { return m_fullSystemComputations; }
    void countSystemComputation(bool full) override
    {
        ++m_systemComputations;
        m_fullSystemComputations += full ? 1 : 0;
    }
    // Bars laid out (measured alone or in a system) and bars whose saved layout a system read
    // back instead, since construction.
    long long barLayoutsComputed() const { return m_barLayoutsComputed; }
    long long barLayoutsReadBack() const { return m_barLayoutsReadBack; }
    void countBarLayout(bool readBack) override
    {
        ++(readBack ? m_barLayoutsReadBack : m_barLayoutsComputed);
    }
    const QVector<RendererEvent>& eventQueue() const { return m_eventQueue.events(); }
    bool isProcessingEvents() const { return m_processingEvents; }
    // Remembers the edit cursor's position, with which the next cursor move is compared.
    void takeCursorSnapshot();
    void onScoreCursorMoved() override;
    void onNoteSelected(kv::Note* note);
    // Brings the cursor line into the range of the cursor's staff.
    void clampCursorLine();
    void setCursorLine(int line) override { m_cursorLine = line; }
    // While set, cursor moves are not answered (onScoreCursorMoved returns at once); returns the
    // previous value. Systems set it around the cursor moves of a click and answer once.
    bool setProcessingEvents(bool on) override { return std::exchange(m_processingEvents, on); }
    // The debug tool tip's text at a point relative to the viewport; empty outside every system.
    QString debugToolTipText(const QPoint& point);
    // The level the last style change redid (0 font reload ... 6 positions only).
    int lastInvalidationLevel() const { return m_lastInvalidationLevel; }

    // Painting (kvrendererpaint.cpp, kvrendereroverlays.cpp). Rectangles "relative to the
    // viewport" are scene units with the viewport's top-left at (0, 0).
    // A full repaint: the pages are rendered again.
    void scheduleRepaint() override;
    // Repaints part of the view, copying from the back buffer when nothing changed the pages.
    void repaintSceneRect(const QRect& rect);
    bool isRepaintPending() const { return m_repaintPending; }
    bool isBackBufferValid() const { return m_backBufferValid; }
    void refresh();
    // Drops the cached image of a system, or of every system.
    void clearSystemCache(KVScoreSystem* system = nullptr) override;
    bool hasSystemImage(const KVScoreSystem* system) const;
    // The dynamic in force at each bar's start, kept with the layout (kvrenderersystems.cpp
    // drops it from the first re-measured bar on).
    DynamicsInForce& dynamicsInForce() override { return m_dynamics; }
    NearestNoteBeats& nearestNoteBeats() override { return m_nearestNotes; }
    // Off: systems are drawn straight onto the page's painter, never through cached images, so
    // that a recording device sees every call they make.
    void setSystemImagesEnabled(bool on) { m_systemImagesEnabled = on; }
    int systemImageCount() const { return int(m_systemImages.size()); }
    // Draws pages and systems meeting clip (relative to the viewport).
    void paintPageContent(KVPainter* painter, const QRect& clip);
    // Header and footer of a page, and on the first page the tempo mark and the blocks.
    void drawPageDecoration(KVPainter* painter, int pageIndex, const QRect& page,
                            const QRect& clip);
    void drawPageBackground(KVPainter* painter, const QRect& page, const QRect& clip);
    // The overview box: its widget rectangle, the offset of the scene inside it, the scale, and
    // whether it shows only the area around the viewport.
    void miniBrowserGeometry(QRect& box, QPoint& offset, float& scale, bool& clipped) const;
    // Widget pixels from the edge that the mini browser covers: its box and a gap on each side.
    static constexpr int MiniBrowserStrip = 5 + 120 + 5;
    void drawMiniBrowser(KVPainter* painter, const QRect& clip);
    void setPlayingBar(int bar);
    int playingBar() const { return m_playingBar; }
    void setPlayingPosition(int trackFilter, int bar, const utils::rational& offset,
                            PlayingMarkerStyle style, int markWidth);
    void clearPlayingPosition();
    const QList<QRect>& playingBarRects() const { return m_playingBarRects; }
    const QList<QRect>& playingMarkRects() const { return m_playingMarkRects; }
    // The voice drawn at full opacity, -1 for all.
    int activeVoiceIndex() const override { return m_activeVoice; }
    bool drawArpeggioArrow() const override { return m_drawArpeggioArrow; }
    const std::vector<std::unique_ptr<TimedMessage>>& messages() const { return m_messages; }
    // Timed messages (kvrenderermessages.cpp). Shows text over the view for durationMs (for
    // good when negative), fading in and out; returns the message's id.
    int showMessage(const QString& text, int durationMs, const QString& link);
    // Removes expired messages and sets the others' opacity at the clock time now (ms); true
    // when anything changed. Run by the animation tick.
    bool advanceMessages(int now);

    // Printing (kvrendererprint.cpp): the printer's page range of the laid-out pages, glyphs as
    // vectors in black and white, the view state restored afterwards. False, printing nothing,
    // when the printer cannot be painted on.
    bool print(QPrinter* printer);

    // The pages, systems, staves and band rows as plain numbers, laid out first when a relayout
    // is pending (kvrendererreport.cpp).
    LayoutReport layoutReport();

public slots:
    virtual void updateAllAndRepaint();
    virtual void updateBarAndRepaint(int bar);
    virtual void repaint();
    void setPageMode();
    void setPageModeTwoByColumn();
    void setParchmentMode();
    void setVerticalScreenMode();
    void setHorizontalScreenMode();
    void setMiniBrowserEnabled(bool enabled);
    void timerEvent(QTimerEvent* event) override;
    // Drag auto-scroll tick (kvrendererinput.cpp): scrolls toward a pointer held near or past
    // the border and replays the last move.
    void continuousMouseMoveEvents();
    void styleChanged();
    // Widget events other than those with their own handler; true when consumed.
    bool widgetEvent(QEvent* event);
    void wheelEvent(QWheelEvent* event);
    void mousePressEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseDoubleClickEvent(QMouseEvent* event);
    void keyPressEvent(QKeyEvent* event);
    void resizeEvent(QResizeEvent* event);
    void paintEvent(QPaintEvent* event);
    void focusInEvent(QFocusEvent* event);
    void focusOutEvent(QFocusEvent* event);
    // The hidden animation is shown over the view (kvrenderereggs.cpp).
    bool isAnimationShown() const { return m_animationShown; }

signals:
    void spaceChanged();
    void zoomChanged();
    void sizeChanged();
    void viewportMoved();
    void click(QPoint position);
    // Double clicks on clickable zones: the point relative to the viewport, the bar and the
    // track of the staff under it.
    void clefDblClicked(QPoint position, int bar, int track);
    void tempoDblClicked(QPoint position, int bar, int track);
    void volumeDblClicked(QPoint position, int bar, int track);
    void fermataDblClicked(QPoint position, int bar, int track);
    void bankChangeDblClicked(QPoint position, int bar, int data, int track);
    void globalTempoDblClicked(QPoint position);

private:
    // The back buffer and background at the widget's size, made when the widget is painted.
    void rebuildBuffers();
    // The three content rectangles from the page size, margins and reserved heights.
    void placePageContentRects();
    // Page decoration helpers.
    struct DecorationText;
    struct ChordBlockGeometry
    {
        int count = 0;
        int marginPx = 0;
        int sizePx = 0;
        int nameGap = 0;
        int gap = 0;
        int cellWidth = 1;
        int perRow = 1;
        int rows = 0;
        int cols = 0;
        int first = 0; // diagrams on the first row; every later row has cols
        int rowHeight = 0;
        QFont fontA;
        QFont fontB;
    };
    struct TuningBlockGeometry
    {
        std::vector<const kv::Track*> tracks;
        int perColumn = 0;
        int rowHeight = 0;
        int marginPx = 0;
        int spacingPx = 1;
        int cellsPerRow = 1;
        int height = 0;
    };
    bool usesEvenSettings(int pageIndex) const;
    // Every header and footer setting in one text, to notice when one changes.
    QString decorationSettings() const;
    QRect decorationTextRect(const QString& text, TextFontRole role);
    std::vector<std::vector<DecorationText>> firstHeaderLines() const;
    std::vector<DecorationText> runningHeader(int pageIndex) const;
    std::vector<DecorationText> footerTexts(int pageIndex) const;
    // A header or footer text in lines no wider than `width`, and their height.
    QStringList decorationLines(const DecorationText& text, int width);
    int decorationHeight(const DecorationText& text, int width);
    // The width of the header and footer boxes: the page inside its margins.
    int decorationWidth() const;
    int headerLinesHeight(const std::vector<std::vector<DecorationText>>& lines);
    int footerHeight(const std::vector<DecorationText>& texts);
    int drawDecorationText(KVPainter* painter, const DecorationText& text, const QRect& box,
                           int cursor);
    int chordMillimetersToPixels(float mm) const;
    int tuningMillimetersToPixels(float mm) const;
    ChordBlockGeometry chordBlockGeometry();
    std::vector<const kv::Track*> tuningBlockTracks() const;
    TuningBlockGeometry tuningBlockGeometry() const;
    // Stores a margin given in millimetres and lays everything out again.
    void setMargin(int& margin, float mm, int dpi);
    // Every shown staff rests in the bar, and no track has automations or a simile mark there
    // (nor, with freeTextBreaks, a free text on a beat).
    bool restsOnEveryStaff(int bar, bool freeTextBreaks) const;
    void deleteSystems();
    // Emits sizeChanged() when the scene rectangle differs from the one last announced.
    void announceSceneSize();
    int systemGap() const;
    int indentOf(const KVScoreSystem* system) const;
    // Sets the first system's indentation from "Global/firstSystemMarginMillimeter": the stored
    // millimetres, or what the names of the first system need (kvrenderersystems.cpp).
    void updateFirstSystemIndent();
    QRect contentRectForPageIndex(int pageIndex) const;
    // A live system over range: the measuring probe the tall-system split made for exactly that
    // range, made live, or a new system.
    KVScoreSystem* newSystem(const SystemRange& range);
    // For each bar of range, its measure when the bar was measured in the current layout pass
    // over the same staff entries, else null: what a system over range may read back instead of
    // laying the bar out again.
    std::vector<const BarMeasure*> measuredBars(const SystemRange& range) const;
    QVector<SystemRange> splitTallRanges(const QVector<SystemRange>& ranges);
    // One pass of splitTallRanges: the page being filled and the measuring probes of the range
    // being placed (kvrenderersystems.cpp).
    class TallRangeSplit;
    void writeRepairedLayout(const QList<int>& counts);
    void unsetWidthRatios(int firstBar, int lastBar, bool undoable);
    void scrollTick(bool smooth);
    // moveViewport's effects after a move: playing marks follow, hover fade ends, repaint.
    void viewportMovedBy(const QPoint& shift);
    // Input (kvrendererinput.cpp).
    // p in scene pixels relative to the viewport from a widget position.
    QPoint scenePoint(const QPoint& widgetPosition) const;
    // Gives every system its place relative to the viewport, which its mouse handling reads.
    void placeSystemsForInput();
    void pressCore(QMouseEvent* event, const QPoint& p);
    void barCountButtons(const QPoint& p);
    void centreOnMiniBrowser(const QPoint& position);
    void cursorLineKey(QKeyEvent* event);
    void showDebugToolTip(QEvent* event);
    // Painting steps.
    void trimSystemImages();
    void drawCachedSystem(KVPainter* painter, KVScoreSystem* system, const QRect& rect,
                          const QRect& clip);
    void paintHover(KVPainter* painter);
    void paintCursor(KVPainter* painter);
    void paintSelection(KVPainter* painter, const kv::ScoreCursor& cursor);
    void paintMessages(QPainter* painter);

    QElapsedTimer m_clock;
    KVRenderer* m_widget;
    RenderFlags m_renderFlags = 1;
    QThread* m_ownerThread = nullptr;
    QVector<BarMeasure> m_barMeasures;
    // Counts the passes that build systems (full rebuilds and bar updates). Only the measures
    // made in the current pass are read back by the systems it builds: anything that changed
    // between passes without a measure (a style key, the zoom, the lyrics) is laid out afresh.
    int m_layoutPass = 0;
    QVector<SystemRange> m_systemRanges;
    // Measuring systems of the pieces the last tall-system split cut, kept until the live
    // systems are built from them.
    std::vector<std::unique_ptr<KVScoreSystem>> m_splitProbes;
    // How each system taller than a page was cut between tracks, for the page height it was
    // cut for; kept between relayouts and dropped for the bars an update changes (from the
    // first one on when the bar count changed) and by every full rebuild.
    struct TallCut
    {
        SystemRange range;
        int height = 0;
        // Pages begun before the cut (their parity picks the height of the pages it fills).
        int pagesBefore = 0;
        QVector<SystemRange> pieces;
        // Room left under the last piece on its page.
        int remaining = 0;
    };
    std::vector<TallCut> m_tallCuts;
    // Heights of whole ranges measured while cutting, dropped with the cuts.
    std::vector<std::pair<SystemRange, int>> m_rangeHeights;
    int m_tallCutsBarCount = 0;
    void dropTallCuts(int first, int last);
    DynamicsInForce m_dynamics;
    NearestNoteBeats m_nearestNotes;
    bool m_printing = false;

    // Style values.
    QString m_svgFontPath;
    bool m_hideGlobalTempo = false;
    int m_spaceSize = 6;
    float m_stretchFactor = 0.0f;
    float m_rhythmPower = 0.0f;
    bool m_showClefAtEachSystemStart = false;
    QColor m_backgroundColor;
    QColor m_shadowColorBegin;
    QColor m_shadowColorEnd;
    int m_mouseClickMaxTime = 0;
    int m_textTransitionTime = 0;
    int m_widgetTransitionTime = 0;
    int m_widgetWaitTime = 0;
    float m_alphaSuggested = 0.0f;
    float m_chordMarginMM = 0.0f;
    float m_chordSizeMM = 0.0f;
    float m_chordSpacingMM = 0.0f;
    bool m_drawChords = false;
    int m_tuningMode = 0;
    float m_tuningSpaceInFrontOfStaff = 0.0f;
    int m_tuningColumnCount = 0;
    float m_tuningSpacingMM = 0.0f;
    float m_tuningMarginMM = 0.0f;
    float m_grayedOpacity = 0.0f;
    int m_firstSystemMarginMM = 0;
    float m_graceNoteScaleFactor = 0.0f;
    float m_fontSizeAdjustment = 0.0f;
    int m_renderingStyleMode = 0;
    bool m_drawArpeggioArrow = false;
    bool m_allowMultirests = false;
    bool m_forceBarCountBySystem = false;
    int m_barCountBySystem = 0;
    int m_chordMode = 0;
    int m_placementMargin = 0;
    // Pixels; see updateFirstSystemIndent.
    int m_firstSystemIndent = 0;
    bool m_debugger = false;
    bool m_codaSplit = false;
    float m_codaSplitWidth = 0.0f;
    int m_miniBrowserPosition = 0;
    bool m_translateTunings = false;
    bool m_useSystemSignSeparator = false;

    QFont m_defaultFont;
    std::unique_ptr<KVGlyphCache> m_glyphs;
    std::unique_ptr<KVTextFonts> m_textFonts;
    KVRendererStylesheet* m_stylesheet = nullptr;
    std::vector<KVScoreSystem*> m_systems;
    std::vector<PageEntry> m_pages;
    // y of each system's top from the top of its page's content area, set by layoutPages.
    std::vector<int> m_systemTops;
    QSize m_pageRectSize{-1, -1};
    QRect m_firstPageContentRect;
    QRect m_oddPageContentRect;
    QRect m_evenPageContentRect;
    int m_pageSpacing = 40;
    int m_pageOffsetX = 40;
    bool m_cursorFollowRequested = false;
    bool m_cursorFollowJump = false;
    int m_pageColumnCount = 1;
    bool m_miniBrowserEnabled = true;
    int m_topMargin = 20;
    int m_bottomMargin = 20;
    int m_leftMargin = 30;
    int m_rightMargin = 30;
    int m_firstHeaderHeight = 0;
    int m_firstFooterHeight = 0;
    int m_oddHeaderHeight = 0;
    int m_evenHeaderHeight = 0;
    int m_oddFooterHeight = 0;
    int m_evenFooterHeight = 0;
    int m_tempoReserve = 0;
    int m_chordDiagramsReserve = 0;
    int m_tuningReserve = 0;
    QString m_decorationSettings;
    bool m_backBufferValid = false;
    QPixmap m_backBuffer;
    QPixmap m_backgroundPixmap;
    QBrush m_paperBrush;
    int m_playingBar = -1;
    bool m_updatesBlocked = false;
    bool m_repaintPending = false;
    QList<QRect> m_playingMarkRects;
    QList<QRect> m_playingBarRects;
    QPixmap m_morePixmap;
    QPixmap m_lessPixmap;
    QPixmap m_zeroPixmap;
    QPixmap m_pullPixmap;
    QPoint m_viewportPos;
    float m_zoom = 1.0f;
    kv::ScoreView* m_scoreView = nullptr;
    QVector<StaffViewEntry> m_staffEntries;
    bool m_severalTracksShown = false;
    QSize m_dpi{96, 96};
    QSize m_paperSizePixels;
    QSize m_pageSize;
    DisplayMode m_displayMode = PageDisplay;
    QRect m_sceneRect{0, 0, -1, -1};
    QRect m_announcedSceneRect{0, 0, -1, -1};
    QPoint m_scrollTarget;
    QPoint m_scrollDone;
    int m_cursorLine = 0;
    bool m_selectingNote = false;
    RendererEventQueue m_eventQueue;
    bool m_processingEvents = false;
    bool m_layoutPosted = false;
    // Set while the layout writes its own repairs into the model: the events they raise ask for
    // nothing the layout being made does not already do.
    bool m_repairingLayout = false;
    bool m_buildingAllSystems = false;
    // A width written by the repair of a layout that builds every system anew afterwards.
    bool repairedWhileBuildingAll() const { return m_repairingLayout && m_buildingAllSystems; }
    long long m_systemComputations = 0;
    long long m_fullSystemComputations = 0;
    long long m_barLayoutsComputed = 0;
    long long m_barLayoutsReadBack = 0;
    // Posts one drain of the queue to the event loop.
    void scheduleLayout();
    // A full layout step by step (kvrendererslices.cpp): the state of the one under way, the
    // number of the slice posted last, and where the page layout stands (systems placed on pages,
    // first system of the page still open in page mode).
    std::unique_ptr<LayoutProgress> m_progress;
    bool m_layoutInSlices = false;
    int m_sliceBarBudget = 0;
    // Set while layOutThrough lays out: the listeners it tells ask for nothing more meanwhile.
    bool m_layingOutThrough = false;
    // Set while a paint event is handled: painting never lays out.
    bool m_painting = false;
    quint64 m_sliceSerial = 0;
    long long m_layoutSlices = 0;
    int m_pagedSystems = 0;
    int m_openPageFirst = 0;
    // Starts a full layout (no system built yet); a degenerate view is laid out at once.
    void beginFullLayout();
    // One bar measured, or one system range built and cut; false when nothing is left.
    bool layoutStep();
    std::optional<SystemRange> nextSystemRange();
    void placeSystemRange(const SystemRange& range);
    // Writes what the stored layout still needs, places every page afresh and ends the layout.
    void endFullLayout();
    // Starts a full layout whose slices run from the event loop.
    void startLayoutInSlices();
    // Starts the layout again, its first slice at once: a change of the score came in while it
    // was under way, and a full layout covers whatever the change asked for.
    void restartLayoutInSlices();
    void postSlice();
    void runSlice();
    // Whether a slice begun at `clock` with `measured` bars measured has done its share.
    bool sliceSpent(const QElapsedTimer& clock, int measured) const;
    // The page that shows bar (and the next ones of its row) is complete, or, outside the page
    // mode, the laid-out scene reaches a screen below the bar's system.
    bool screenLaidOutAround(int bar) const;
    // The laid-out scene reaches below the viewport.
    bool viewportLaidOut() const;
    // Drops the queued relayouts of bars that the layout under way has not measured yet: it
    // lays them out as they are when it gets there.
    void dropRequestsAheadOfLayout();
    // Places the systems built since the last page layout, after those already placed
    // (layoutPagesFrom with the systems placed so far).
    void layoutNewSystems();
    // A playing bar that no system showed when it was set is highlighted once one does.
    void highlightPlayingBarOnceLaidOut();
    // Lays out the pages from system `first` on: 0 or the number of systems placed so far, whose
    // page layout, up to the page still open in page mode, is kept.
    void layoutPagesFrom(int first);
    // The widths the systems from `first` on are asked to take.
    void requestSystemWidths(int first);
    void beginTallSplit(TallSplit& split);
    // Cuts one range as splitTallRanges does, going on from where the split stands.
    void splitTallRange(TallSplit& split, const SystemRange& range, QVector<SystemRange>& result);
    // The fixed bar counts of applyFixedBarCountLayout from bars already measured.
    void placeFixedBarCounts(int fromBar, int groupsPerSystem, bool undoable);
    // Unsets the width ratios of the last stored system's bars.
    void unsetLastSystemWidthRatios();
    kv::Score* m_subscribedScore = nullptr;
    int m_lastInvalidationLevel = -1;
    kv::Note* m_lastCursorNote = nullptr;
    bool m_lastCursorBeatValid = false;
    bool m_lastCursorMultiSelection = false;
    int m_lastCursorTrack = 0;
    int m_lastCursorVoice = 0;
    int m_lastCursorBar = -1;
    bool m_lastCursorBarComplete = true;
    utils::rational m_lastCursorOffset;
    bool m_hideEditingMarks = false;
    int m_systemsBuilt = 0;
    QVector<HitZone> m_rendererHitZones;
    // Cached renderings of systems; times are m_clock milliseconds.
    struct SystemImage
    {
        int created = 0;
        int lastUsed = 0;
        // Orders uses within one millisecond.
        quint64 use = 0;
        std::unique_ptr<QPixmap> image;
    };
    quint64 m_systemImageUses = 0;
    bool m_systemImagesEnabled = true;
    std::unordered_map<const KVScoreSystem*, SystemImage> m_systemImages;
    bool m_reuseBackBuffer = false;
    QPoint m_lastPaintedViewport;
    int m_activeVoice = -1;
    // Hover highlight: fade level (-1 none) and the zone's rectangle relative to the viewport.
    float m_fadeLevel = -1.0f;
    bool m_fadingIn = false;
    QRect m_hoverZoneRect;
    std::vector<std::unique_ptr<TimedMessage>> m_messages;
    // Scrolling and input state (kvrendererviewport.cpp, kvrendererinput.cpp).
    bool m_viewportClamped = false;
    bool m_viewportMovedFlag = false;
    QPoint m_lastMousePos;
    int m_lastMouseButton = 0;
    int m_lastMouseButtons = 0;
    int m_lastModifiers = 0;
    bool m_grabScrolling = false;
    bool m_miniBrowserDragging = false;
    QTimer* m_autoScrollTimer = nullptr;
    // The system drawn directly on a painter at the moment, or null.
    KVScoreSystem* m_systemBeingDrawn = nullptr;

    // Hidden animation (kvrenderereggs.cpp). Matches a key typed with Ctrl, Shift and Alt held
    // against the hidden sequence and toggles the animation when the sequence is complete.
    void eggAnimationKey(QKeyEvent* event);
    void toggleEggAnimation();
    // Removes the animation when it is shown.
    void closeEggAnimation();
    // While shown, a paint only places the animation and closes it once clicked; true then.
    bool paintEggAnimation();
    bool m_animationShown = false;
};
