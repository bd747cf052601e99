/*
 * Holds the renderer's central state (view, staff entries, systems, zoom, viewport and buffers)
 * and turns each change of it into a new layout or a repaint. Score changes pass through the event
 * queue, whose callback drops stale derived data and schedules a layout; the setters here call the
 * layout or repaint functions themselves. Coordinate mapping applies the zoom alone, while
 * m_viewportPos is kept in scene units and added separately. Glyph and text font requests are
 * handed to two helper caches, which are emptied when the zoom or the music font changes.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/bar.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "kv/trackviewgroup.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvfontfamilies.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvtextfonts.h"
#include "renderer/layoutprogress.h"
#include "renderer/raisedflag.h"

#include <QFile>
#include <QKeyEvent>
#include <QThread>

#include <memory>

namespace {

// These three settings are shared by all renderers in the process. Their setters only store the
// value and schedule no repaint.
bool g_smoothScrolling = false;
bool g_drawShadow = true;
bool g_mouseEditing = true;

// Scaled and rounded as the coordinate mapping wants it: plus one half, truncated toward zero.
int scaled(double value, double factor)
{
    // 2.6 becomes int(3.1) = 3, but -2.6 becomes int(-2.1) = -2, so negative coordinates do not
    // mirror positive ones.
    return int(value * factor + 0.5);
}

} // namespace

KVRendererStylesheet* KVRendererImpl::defaultStylesheet()
{
    // Deliberately never destroyed: renderers may outlive static destruction order.
    static KVRendererStylesheet* shared = new KVRendererStylesheet;
    return shared;
}

void KVRendererImpl::setSmoothScrolling(bool on)
{
    g_smoothScrolling = on;
}

bool KVRendererImpl::smoothScrolling()
{
    return g_smoothScrolling;
}

void KVRendererImpl::setDrawShadow(bool on)
{
    g_drawShadow = on;
}

bool KVRendererImpl::drawShadow()
{
    return g_drawShadow;
}

void KVRendererImpl::setMouseEditingEnabled(bool on)
{
    g_mouseEditing = on;
}

bool KVRendererImpl::mouseEditingEnabled()
{
    return g_mouseEditing;
}

KVRendererImpl::KVRendererImpl(KVRenderer* widget, KVRendererStylesheet* stylesheet)
    : m_widget(widget), m_defaultFont(QStringLiteral("Times"), 12),
      m_glyphs(std::make_unique<KVGlyphCache>(this)),
      m_textFonts(std::make_unique<KVTextFonts>(this))
{
    KVFontFamilies::registerShippedFonts();
    m_ownerThread = QThread::currentThread();
    m_paperSizePixels = millimetersToPixels(210.0, 297.0);
    m_pageSize = m_paperSizePixels;
    // The stylesheet is borrowed: the destructor does not delete it, and the default one is shared
    // between renderers, so it must outlive them.
    m_stylesheet = stylesheet ? stylesheet : defaultStylesheet();
    connect(m_stylesheet, &KVRendererStylesheet::styleChanged, this, &KVRendererImpl::styleChanged);
    // The connection reports later changes only, so the present style has to be applied by hand
    // once.
    styleChanged();
    m_paperBrush = QBrush(QColor(245, 245, 245));
    m_eventQueue.setOnPending([this](const RendererEvent& event) {
        // A change drops the dynamics carried from its first bar on at once, so that nothing
        // reads them stale before the relayout.
        if (event.type == RendererEventQueue::Full) {
            m_dynamics.clear();
            m_nearestNotes.clear();
        } else if (event.type != RendererEventQueue::Vertical &&
                   event.type != RendererEventQueue::Rebuild) {
            m_dynamics.invalidateFrom(event.firstBar);
            m_nearestNotes.invalidateFrom(event.firstBar);
        }
        scheduleLayout();
    });
    m_clock.start();
    rebuildBuffers();
    m_morePixmap = QPixmap(QStringLiteral(":/renderer/resources/more.png"));
    m_lessPixmap = QPixmap(QStringLiteral(":/renderer/resources/less.png"));
    m_zeroPixmap = QPixmap(QStringLiteral(":/renderer/resources/zero.png"));
    m_pullPixmap = QPixmap(QStringLiteral(":/renderer/resources/pull.png"));
    reloadSVGFont(m_stylesheet->svgFont());
}

KVRendererImpl::~KVRendererImpl()
{
    // The score's signals are cut first, so that none arrives while the members below are being
    // torn down.
    disconnectFromDocumentSignals(m_subscribedScore);
    closeEggAnimation();
    clearCaches();
    m_splitProbes.clear();
    deleteSystems();
}

// The renderer owns the systems in m_systems. Pointers obtained earlier, for instance from
// barAt(), dangle after this call. The paging counters return to zero along with the emptied list.
void KVRendererImpl::deleteSystems()
{
    clearSystemCache();
    for (KVScoreSystem* system : m_systems)
        delete system;
    m_systems.clear();
    m_pagedSystems = 0;
    m_openPageFirst = 0;
}

void KVRendererImpl::rebuildBuffers()
{
    // Without a widget the size is invalid and both pixmaps are null, on which fill() has no
    // effect.
    const QSize size = m_widget ? m_widget->size() : QSize();
    m_backBuffer = QPixmap(size);
    m_backgroundPixmap = QPixmap(size);
    m_backgroundPixmap.fill(QColor(97, 99, 98));
}

// Replaces the view in a fixed order: the old score's signals and any layout under way go first,
// then the staff entries are rebuilt, because the layout that follows depends on them. A new view
// is laid out at once only if updates are not blocked, whereas a null view clears systems, ranges
// and measures in either case.
void KVRendererImpl::setScoreView(kv::ScoreView* view)
{
    disconnectFromDocumentSignals(m_subscribedScore);
    m_progress.reset();
    m_scoreView = view;
    rebuildStaffEntries();
    m_cursorFollowRequested = true;
    m_cursorFollowJump = true;
    scheduleRepaint();
    if (view)
        connectToDocumentSignals(view->parentScore());
    if (view && !m_updatesBlocked) {
        layOutAgain();
    } else if (!view) {
        deleteSystems();
        m_systemRanges.clear();
        m_barMeasures.clear();
        layoutPages();
    }
}

// Unblocking resumes what was held back: queued events get their layout scheduled, and a layout
// running in slices gets its next slice posted.
void KVRendererImpl::setUpdatesBlocked(bool blocked)
{
    m_updatesBlocked = blocked;
    if (!blocked && !m_eventQueue.isEmpty())
        scheduleLayout();
    if (!blocked && m_progress && m_layoutInSlices)
        postSlice();
}

void KVRendererImpl::refreshScoreView()
{
    // The first call below sets m_scoreView to null, so the view must be remembered here. Passing
    // through null deletes all systems and measures, which makes the second call start from
    // nothing.
    kv::ScoreView* view = m_scoreView;
    setScoreView(nullptr);
    setScoreView(view);
}

// Flattens visible groups, their track views and the staves of each track into one list, whose
// index is the staffEntry used throughout the renderer. A one-staff track 0 followed by a
// two-staff track 1 gives (0, 0), (1, 0), (1, 1) as track and staff.
void KVRendererImpl::rebuildStaffEntries()
{
    m_staffEntries.clear();
    m_severalTracksShown = false;
    if (!m_scoreView)
        return;
    for (int g = 0; g < m_scoreView->trackViewGroupCount(); ++g) {
        const kv::TrackViewGroup* group = m_scoreView->trackViewGroup(g);
        if (!group || !group->isVisible())
            continue;
        for (int v = 0; v < group->trackViewCount(); ++v) {
            const kv::TrackView* trackView = group->trackView(v);
            const kv::Track* track = trackView ? trackView->track() : nullptr;
            if (!track)
                continue;
            for (int s = 0; s < track->staffCount(); ++s) {
                const StaffViewEntry entry{track->index(), s, int(trackView->type())};
                // Compares tracks, not views, so two neighbouring views of the same track do not
                // count as several tracks.
                if (!m_staffEntries.isEmpty() &&
                    m_staffEntries.last().trackIndex != entry.trackIndex)
                    m_severalTracksShown = true;
                m_staffEntries.append(entry);
            }
        }
    }
}

void KVRendererImpl::setZoom(float zoom)
{
    clearSystemCache();
    // A fit zoom computed on an empty widget must not stop the mapping from working.
    static constexpr float MinimumZoom = 0.01f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // the minimum.
    if (!(zoom >= MinimumZoom))
        zoom = MinimumZoom;
    if (zoom == m_zoom)
        return;
    // With no visible widget there is no centre to hold, so the zoom is only stored: no layout, no
    // viewport change and no zoomChanged().
    if (!m_widget || !m_widget->isVisible()) {
        m_zoom = zoom;
        m_backBufferValid = false;
        clearCaches();
        return;
    }
    setPlayingBar(-1);
    m_playingMarkRects.clear();
    m_playingBarRects.clear();
    const QRect widgetRect = m_widget->rect();
    const QPoint centre((widgetRect.left() + widgetRect.right()) / 2,
                        (widgetRect.top() + widgetRect.bottom()) / 2);
    // The scene point at the widget's centre, which must be taken with the old zoom. With the
    // viewport at 0, a centre of 400 and a zoom going from 1 to 2, the point is 400 and the
    // viewport later becomes 400 - 200 = 200.
    const QPoint point(m_viewportPos.x() + scaled(centre.x(), 1.0 / double(m_zoom)),
                       m_viewportPos.y() + scaled(centre.y(), 1.0 / double(m_zoom)));
    m_zoom = zoom;
    clearCaches();
    clampViewport(m_viewportPos);
    // On the vertical screen the systems span the widget, so another zoom changes their width in
    // scene units and calls for a full layout. The other modes keep their systems and only place
    // them anew.
    if (m_displayMode == VerticalScreenDisplay)
        updateAll();
    else
        relayoutSystemsVertically();
    m_viewportPos = QPoint(point.x() - scaled(centre.x(), 1.0 / double(m_zoom)),
                           point.y() - scaled(centre.y(), 1.0 / double(m_zoom)));
    // The centred position may lie outside the scene after the layout, for example when zooming
    // out near an edge.
    clampViewport(m_viewportPos);
    scheduleRepaint();
    emit zoomChanged();
}

void KVRendererImpl::resizeEvent(QResizeEvent*)
{
    if (m_printing)
        return;
    processEvents();
    // The buffers follow at the next paint: a widget that is resized but never painted (pages
    // painted offscreen at a large zoom) holds no buffers of its size.
    m_backBufferValid = false;
    if (m_displayMode == VerticalScreenDisplay) {
        // The systems span the widget: a layout under way (a view just shown) starts again at
        // the widget's width.
        if (m_progress && m_layoutInSlices)
            startLayoutInSlices();
        else
            updateAll();
    } else {
        const int before = m_pageOffsetX;
        layoutPages();
        // Moves the view along with the pages: if the offset goes from 40 to 60, the viewport
        // gains 20 and the same part of the page stays in sight.
        m_viewportPos.rx() += m_pageOffsetX - before;
    }
    clampViewport(m_viewportPos);
    setPlayingBar(-1);
    m_playingMarkRects.clear();
    m_playingBarRects.clear();
    scheduleRepaint();
}

void KVRendererImpl::setDisplayMode(DisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    // The page size starts again from the paper in each mode, and has to be set before the layout
    // below.
    m_pageSize = m_paperSizePixels;
    m_displayMode = mode;
    if (m_widget && m_widget->isVisible()) {
        layOutAgain();
        // Must follow the layout, since the cursor's place depends on the systems made for the new
        // mode.
        m_viewportPos = cursorCenteredViewport();
        scheduleRepaint();
    } else if (!m_updatesBlocked) {
        layOutAgain();
    }
    setPlayingBar(-1);
}

void KVRendererImpl::setStylesheet(KVRendererStylesheet* stylesheet)
{
    if (!stylesheet)
        return;
    // The old stylesheet is disconnected first, so its later changes no longer reach this
    // renderer. Passing the current one again still leaves a single connection.
    disconnect(m_stylesheet, &KVRendererStylesheet::styleChanged, this,
               &KVRendererImpl::styleChanged);
    m_stylesheet = stylesheet;
    connect(m_stylesheet, &KVRendererStylesheet::styleChanged, this, &KVRendererImpl::styleChanged);
    styleChanged();
}

void KVRendererImpl::selectNote(kv::Note* note)
{
    m_cursorLine = 0;
    kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    if (note && cursor) {
        processEvents();
        const kv::Bar* bar = note->bar();
        if (bar) {
            // Brings the note's bar up to date before its system is asked for the note's line. If
            // there is no bar or system, m_cursorLine stays 0.
            updateBarRange(bar->index(), bar->index());
            if (KVScoreSystem* system = systemOfBar(bar->index(), cursor->trackViewIndex()))
                m_cursorLine = system->lineOfNote(cursor->trackViewIndex(), note);
        }
    }
    if (!cursor)
        return;
    // The flag stays raised as long as this named object lives, which covers the cursor's call
    // below. An unnamed temporary would lower it before that call.
    const auto selecting = raise(m_selectingNote);
    cursor->selectNote(note);
}

void KVRendererImpl::setRenderFlags(RenderFlags flags)
{
    const RenderFlags old = m_renderFlags;
    m_renderFlags = flags;
    // The exclusive or leaves just the flags that differ. Only a switch of natural bar widths
    // changes the layout; for other flags it is enough to drop the cached systems and repaint.
    if ((old ^ flags) & RenderNaturalBarWidths) {
        updateAll();
    } else {
        clearSystemCache();
        scheduleRepaint();
    }
}

void KVRendererImpl::setMiniBrowserEnabled(bool enabled)
{
    // Compared before the member is overwritten, so that setting the same value again causes no
    // new layout.
    const bool changed = enabled != m_miniBrowserEnabled;
    m_miniBrowserEnabled = enabled;
    // The vertical screen's systems make room for the box.
    if (changed && m_displayMode == VerticalScreenDisplay && m_scoreView)
        updateAll();
    scheduleRepaint();
}

void KVRendererImpl::updateAllAndRepaint()
{
    updateAll();
    scheduleRepaint();
}

void KVRendererImpl::updateBarAndRepaint(int bar)
{
    updateBarRange(bar, bar);
    scheduleRepaint();
}

void KVRendererImpl::repaint()
{
    scheduleRepaint();
}

QPoint KVRendererImpl::mapFromScene(const QPoint& p) const
{
    return QPoint(scaled(p.x(), m_zoom), scaled(p.y(), m_zoom));
}

// Scales the size apart from the corner, so a rectangle keeps its mapped size wherever it lies. At
// zoom 1.5, left 10 and width 5 become 15 and 8, so the right edge is 15 + 8 - 1 = 22, as QRect
// counts the last pixel in.
QRect KVRendererImpl::mapFromScene(const QRect& r) const
{
    const int left = scaled(r.left(), m_zoom);
    const int top = scaled(r.top(), m_zoom);
    const int width = scaled(r.right() - r.left() + 1, m_zoom);
    const int height = scaled(r.bottom() - r.top() + 1, m_zoom);
    return QRect(QPoint(left, top), QPoint(left + width - 1, top + height - 1));
}

QRectF KVRendererImpl::mapFromSceneF(const QRectF& r) const
{
    return QRectF(float(r.x()) * m_zoom, float(r.y()) * m_zoom, float(r.width()) * m_zoom,
                  float(r.height()) * m_zoom);
}

// Undoes mapFromScene() only up to rounding: at zoom 0.5 a scene x of 3 maps to 2, which maps back
// to 4. The result is relative to the viewport, and callers add m_viewportPos for a scene
// position.
QPoint KVRendererImpl::mapToScene(const QPoint& p) const
{
    return QPoint(scaled(p.x(), 1.0 / double(m_zoom)), scaled(p.y(), 1.0 / double(m_zoom)));
}

QRect KVRendererImpl::mapToScene(const QRect& r) const
{
    const double f = 1.0 / double(m_zoom);
    const int left = scaled(r.left(), f);
    const int top = scaled(r.top(), f);
    const int width = scaled(r.right() - r.left() + 1, f);
    const int height = scaled(r.bottom() - r.top() + 1, f);
    return QRect(QPoint(left, top), QPoint(left + width - 1, top + height - 1));
}

QRectF KVRendererImpl::mapToSceneF(const QRectF& r) const
{
    return QRectF(float(r.x()) / m_zoom, float(r.y()) / m_zoom, float(r.width()) / m_zoom,
                  float(r.height()) / m_zoom);
}

QSize KVRendererImpl::sceneSize() const
{
    return m_sceneRect.size();
}

QSize KVRendererImpl::visibleSceneSize() const
{
    if (!m_widget)
        return {};
    // Truncates where mapToScene() rounds: a width of 801 at zoom 2 gives 400 here and 401 there.
    return QSize(int(m_widget->width() / m_zoom), int(m_widget->height() / m_zoom));
}

void KVRendererImpl::reloadSVGFont(const QString& path)
{
    m_glyphs->reloadSVGFont(path);
    m_svgFontPath = path;
    m_textFonts->clearCaches();
    // Glyph measurements belong to the font, so the layout has to be made again with the new one.
    updateAll();
}

QString KVRendererImpl::svgFontPath() const
{
    return m_glyphs->svgFontPath();
}

QString KVRendererImpl::svgFontData() const
{
    return m_glyphs->svgFontData();
}

bool KVRendererImpl::isSvgFontLoaded() const
{
    return m_glyphs->isFontLoaded();
}

bool KVRendererImpl::hasFocus() const
{
    return m_widget && m_widget->hasFocus();
}

bool KVRendererImpl::isVectorMode() const
{
    return m_glyphs->isVectorMode();
}

// The caches are emptied before the mode switches, and only on request; with clear false, what was
// cached under the former mode remains. No repaint is scheduled here.
void KVRendererImpl::setVectorMode(bool on, bool clear)
{
    if (clear) {
        clearCaches();
        clearSystemCache();
    }
    m_glyphs->setVectorMode(on);
}

void KVRendererImpl::ensureGlyph(float scale, int id)
{
    m_glyphs->ensureGlyph(scale, id);
}

QFont& KVRendererImpl::font(TextFontRole role, float scale)
{
    return m_textFonts->font(role, scale);
}

QFont& KVRendererImpl::layoutFont(TextFontRole role, float scale)
{
    return m_textFonts->layoutFont(role, scale);
}

QRectF KVRendererImpl::textRect(TextFontRole role, float scale, const QString& text)
{
    return m_textFonts->textRect(role, scale, text);
}

QRectF KVRendererImpl::numberRect(TextFontRole role, float scale, int number)
{
    return m_textFonts->numberRect(role, scale, number);
}

// Empties the glyph and text font caches but not the cached systems, which need clearSystemCache()
// as well.
void KVRendererImpl::clearCaches()
{
    m_glyphs->clearCaches();
    m_textFonts->clearCaches();
}

const QRectF& KVRendererImpl::glyphBox(float scale, unsigned id)
{
    return m_glyphs->glyphBox(scale, id);
}

const QPointF& KVRendererImpl::glyphLeftAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphLeftAnchor(scale, id);
}

const QPointF& KVRendererImpl::glyphRightAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphRightAnchor(scale, id);
}

const QPointF& KVRendererImpl::glyphTopLeftAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphTopLeftAnchor(scale, id);
}

const QPointF& KVRendererImpl::glyphTopRightAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphTopRightAnchor(scale, id);
}

const QPixmap* KVRendererImpl::glyphPixmap(float scale, int id, bool grayed)
{
    return m_glyphs->glyphPixmap(scale, id, grayed);
}

void KVRendererImpl::drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                                     const QPointF& device)
{
    m_glyphs->drawVectorGlyph(painter, scale, id, grayed, device);
}

void KVRendererImpl::drawGlyph(KVPainter* painter, float scale, double x, double y, int id,
                               bool grayed)
{
    // The painter decides how the glyph is drawn and receives this renderer to fetch what it
    // needs. A null painter draws nothing.
    if (painter)
        painter->drawGlyphAt(this, scale, id, x, y, grayed);
}
