/*
 * Paints the score in two layers: page content goes into a back buffer, and the hover, cursor,
 * messages and playback highlights are drawn over its copy on the widget. Repaint requests set
 * m_reuseBackBuffer and m_repaintPending, from which paintEvent() decides whether the buffer can
 * be copied as it is or must go through paintPageContent() again. Within a redraw, systems of
 * moderate size come from pixmaps in m_systemImages, so scrolling need not draw their notes again.
 * The playback setters store rectangles relative to the viewport and repaint just the old and new
 * areas. The layout must be current before page content is drawn.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/core.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvrenderer.h"
#include "renderer/raisedflag.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace {

// Cached system images kept at most; systems this many widget pixels wide or high or more are
// drawn directly.
constexpr size_t kMaxCachedSystems = 50;
constexpr int kMaxCachedSystemSide = 2999;

} // namespace

// Asks for a full redraw: with m_reuseBackBuffer down, the next paintEvent() draws the page
// content again even if the buffer is valid. As m_repaintPending is set too, a partial request
// arriving before that paint cannot raise the flag again.
void KVRendererImpl::scheduleRepaint()
{
    if (m_updatesBlocked)
        return;
    m_reuseBackBuffer = false;
    m_repaintPending = true;
    if (m_widget)
        m_widget->update();
}

// For changes that touch the overlays alone; rect is in scene units relative to the viewport. The
// first request since the last paint decides about reuse, so a full redraw already waiting is not
// turned into a plain copy.
void KVRendererImpl::repaintSceneRect(const QRect& rect)
{
    if (m_updatesBlocked)
        return;
    if (!m_repaintPending) {
        m_reuseBackBuffer = m_backBufferValid;
        m_repaintPending = true;
    }
    if (m_widget)
        m_widget->update(mapFromScene(rect));
}

void KVRendererImpl::refresh()
{
    // Dropping the images also invalidates the back buffer, so the repaint scheduled at the end
    // cannot show a system from a pixmap made before this call.
    clearSystemCache();
    processEvents();
    scheduleRepaint();
}

// Null drops all images, a system drops its own, and one without an image is no error. The back
// buffer is invalidated in both cases because it holds pixels copied from the images. No repaint
// is requested here; that is left to the caller.
void KVRendererImpl::clearSystemCache(KVScoreSystem* system)
{
    m_backBufferValid = false;
    if (system)
        m_systemImages.erase(system);
    else
        m_systemImages.clear();
}

bool KVRendererImpl::hasSystemImage(const KVScoreSystem* system) const
{
    return m_systemImages.count(system) != 0;
}

// Settles everything that can move the viewport or change the layout, then renews the back buffer
// if needed, then copies it and draws the overlays. The checks run in this order because following
// the cursor can set a scroll target, and the comparison with m_lastPaintedViewport must see the
// final position.
void KVRendererImpl::paintEvent(QPaintEvent* event)
{
    if (m_updatesBlocked || !m_widget)
        return;
    const auto painting = raise(m_painting);
    if (m_backBuffer.size() != m_widget->size()) {
        rebuildBuffers();
        m_backBufferValid = false;
    }
    // A true result ends the paint here, leaving m_repaintPending and m_reuseBackBuffer as they
    // are for the next one.
    if (paintEggAnimation())
        return;

    bool reuse = m_reuseBackBuffer && m_backBufferValid;
    // A cursor beyond the systems laid out so far is followed once its bar is laid out.
    if (m_cursorFollowRequested && !cursorAwaitsLayout()) {
        reuse = false;
        // Lowered before followCursor() runs, so a request raised during that call would last
        // until the next paint.
        m_cursorFollowRequested = false;
        followCursor();
        if (m_cursorFollowJump) {
            // The whole target at once, before drawing.
            m_cursorFollowJump = false;
            scrollTick(false);
        }
    }
    // Layout is made before painting (ensureLayout). A synchronous paint right after a change
    // in a release build still gets a current layout rather than a stale one. A layout under
    // way shows what it has made: a change meanwhile starts it again from the event loop.
    Q_ASSERT_X(m_eventQueue.isEmpty() || m_progress, "KVRendererImpl::paintEvent",
               "relayout pending: ensureLayout() must run before painting");
    if (!m_eventQueue.isEmpty() && !m_progress) {
        reuse = false;
        ensureLayout();
    }
    // Without smooth scrolling an outstanding target is applied before drawing; with it, this
    // paint shows the viewport wherever it stands now.
    if (m_scrollTarget != m_scrollDone && !smoothScrolling()) {
        reuse = false;
        scrollTick(false);
    }
    if (clampViewport(m_viewportPos))
        reuse = false;
    // The buffer shows the pages as seen from m_lastPaintedViewport, so after any move its pixels
    // are in the wrong place.
    if (m_viewportPos != m_lastPaintedViewport)
        reuse = false;

    const QRect widgetRect = m_widget->rect();
    QRect area = widgetRect;
    // Leave to reuse the buffer lasts for one paint: a paint event that no request preceded, such
    // as one for an uncovered window, redraws the content. When reusing, the event's rectangle is
    // enough; after a redraw the whole widget is copied, since anything may have changed.
    if (reuse) {
        m_reuseBackBuffer = false;
        if (event)
            area = event->rect();
    } else {
        // Kept inside this block so that the painter has ended before m_backBuffer is read as a
        // source below.
        QPainter buffer(&m_backBuffer);
        buffer.drawPixmap(0, 0, m_backgroundPixmap);
        if (m_scoreView) {
            KVPainter painter(&buffer, m_zoom, 96, true, m_printing);
            paintPageContent(&painter, mapToScene(widgetRect));
        }
    }
    // From here on the next repaintSceneRect() counts as a first request again and may allow
    // reuse.
    m_repaintPending = false;
    m_viewportMovedFlag = false;

    QPainter widgetPainter(m_widget);
    KVPainter painter(&widgetPainter, m_zoom, m_dpi.width(), true, m_printing);
    if (!m_widget->isEnabled()) {
        // The pages show faintly over the background.
        widgetPainter.drawPixmap(area, m_backgroundPixmap, area);
        painter.setOpacity(0.25f);
    }
    widgetPainter.drawPixmap(area, m_backBuffer, area);
    // A disabled widget shows its faint pages without any overlay.
    if (!m_widget->isEnabled() || !m_scoreView)
        return;

    paintHover(&painter);
    paintCursor(&painter);
    paintMessages(&widgetPainter);
    // The tint of the playing bar has alpha 64 of 255, about a quarter, so the notes stay readable
    // through it. The position mark is opaque and comes last, so it lies over the tint.
    painter.setClipRect(QRect(QPoint(0, 0), visibleSceneSize()));
    for (const QRect& rect : m_playingBarRects)
        painter.fillRect(rect, QBrush(QColor(255, 255, 0, 64)));
    for (const QRect& rect : m_playingMarkRects)
        painter.fillRect(rect, QBrush(QColor(64, 64, 255, 255)));
}

// Serves both the back buffer and print(). Coordinates are scene units with the viewport's corner
// at 0,0. The systems are walked once in order while p follows to the page holding each: a page's
// background is drawn at its first system and its decoration at its last, so a page is finished
// before the next begins.
void KVRendererImpl::paintPageContent(KVPainter* painter, const QRect& clip)
{
    Q_ASSERT_X(m_eventQueue.isEmpty() || m_progress, "KVRendererImpl::paintPageContent",
               "relayout pending: ensureLayout() must run before painting");
    if (!m_eventQueue.isEmpty() && !m_progress)
        ensureLayout();
    const kv::ScoreCursor* cursor = m_scoreView ? m_scoreView->cursor() : nullptr;
    // -1 means that no single voice is singled out, either in multi-voice edition or because there
    // is no cursor.
    m_activeVoice = kv::Core::isMultiVoiceEdition() ? -1 : (cursor ? cursor->voiceIndex() : -1);

    painter->save();
    painter->setClipRect(clip);

    // Trimming comes before drawing, so images added by this pass may take the cache over its
    // limit until the next one.
    if (!m_printing && m_displayMode != HorizontalScreenDisplay)
        trimSystemImages();
    m_rendererHitZones.clear();

    const int count = int(m_systems.size());
    // Without systems the loop below does nothing, so the first page is drawn here, empty but with
    // its decoration.
    if (count == 0) {
        const QRect page = pageRect(0).translated(-m_viewportPos);
        if (page.intersects(clip)) {
            drawPageBackground(painter, page, clip);
            drawPageDecoration(painter, 0, page, clip);
        }
    }
    size_t p = 0;
    for (int i = 0; i < count && p < m_pages.size(); ++i) {
        // Skips the pages that end before this system. With systems 0 to 2 on the first page and 3
        // to 5 on the second, p goes from 0 to 1 when i reaches 3.
        while (p < m_pages.size() && i > m_pages[p].lastSystem)
            ++p;
        if (p >= m_pages.size())
            break;
        const QRect page = pageRect(int(p)).translated(-m_viewportPos);
        const QRect r = systemRect(i).translated(-m_viewportPos);
        KVScoreSystem* system = m_systems[size_t(i)];
        // The background must come before any ink of its page, hence at the first system. The
        // separator belongs between two systems, so the first one on a page gets none.
        if (i == m_pages[p].firstSystem) {
            if (page.intersects(clip))
                drawPageBackground(painter, page, clip);
        } else if (m_useSystemSignSeparator && m_severalTracksShown) {
            // The separator glyph sits on the system's top-left corner.
            const int height = int(glyphBox(1.0f, 182).height());
            painter->drawGlyphAt(this, 1.0f, 182, r.left(), r.top() - height);
        }
        if (r.intersects(clip)) {
            painter->save();
            // Keeps the ink one unit inside the page's edges, however far a system draws beyond
            // its own rectangle.
            painter->setClipRect(page.adjusted(1, 1, -1, -1) & clip);
            const QRect device = mapFromScene(QRect(QPoint(0, 0), r.size()));
            // Paper output and the horizontal display bypass the cache, as do very large systems,
            // whose pixmaps would take much memory. A side of 2999 widget pixels is still cached;
            // at 3000 the system is drawn directly.
            if (m_printing || m_displayMode == HorizontalScreenDisplay || !m_systemImagesEnabled ||
                device.width() > kMaxCachedSystemSide || device.height() > kMaxCachedSystemSide) {
                m_systemBeingDrawn = system;
                system->draw(painter, clip.x(), clip.y(), clip.width(), clip.height(), r.left(),
                             r.top());
                m_systemBeingDrawn = nullptr;
            } else {
                drawCachedSystem(painter, system, r, clip);
            }
            painter->restore();
        } else {
            // A system outside the clip is told its place too, so that its stored origin keeps up
            // with the viewport though it is not drawn.
            system->setDrawPosition(clip.x(), clip.y(), clip.width(), clip.height(), r.left(),
                                    r.top());
        }
        // The header and footer over the systems: the air under the last system's ink may
        // reach into the footer's rows, its background must not cover them.
        if (i == m_pages[p].lastSystem && page.intersects(clip))
            drawPageDecoration(painter, int(p), page, clip);
        if (m_debugger) {
            const QRect content = contentRectOfPage(int(p)).translated(page.topLeft());
            painter->setPen(QPen(Qt::green));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(content);
            painter->drawText(content, Qt::AlignLeft | Qt::AlignTop,
                              QStringLiteral("PAGE CONTENT"));
        }
    }
    painter->restore();

    // Comes after restore(), so the page clip no longer applies and the browser lies over the
    // pages.
    if (m_miniBrowserEnabled)
        drawMiniBrowser(painter, clip);
    // Set whatever device was painted on, which is why print() lowers it again afterwards.
    m_backBufferValid = true;
    m_lastPaintedViewport = m_viewportPos;
}

// The header and footer belong to every page, while the tempo, chord diagrams and tunings appear
// on the first page alone, and just in the page and parchment displays.
void KVRendererImpl::drawPageDecoration(KVPainter* painter, int pageIndex, const QRect& page,
                                        const QRect& clip)
{
    const QRect content = contentRectOfPage(pageIndex);
    drawHeaderAndFooter(painter, pageIndex, page, content, clip);
    if (pageIndex != 0 || (m_displayMode != PageDisplay && m_displayMode != ParchmentDisplay))
        return;
    drawGlobalTempo(painter, page, content, clip);
    drawChordDiagramsBlock(painter, page, content, clip);
    drawTuningBlock(painter, page, content, clip);
}

// Removes images of systems that are no longer in the layout first, so they do not count towards
// the limit, then evicts the least recently used: with 53 left, three go.
void KVRendererImpl::trimSystemImages()
{
    for (auto it = m_systemImages.begin(); it != m_systemImages.end();) {
        if (systemIndex(it->first) < 0)
            it = m_systemImages.erase(it);
        else
            ++it;
    }
    while (m_systemImages.size() > kMaxCachedSystems) {
        auto oldest = std::min_element(m_systemImages.begin(), m_systemImages.end(),
                                       [](const auto& a, const auto& b) {
                                           // Several systems drawn in one pass can share a clock
                                           // reading, so the use counter breaks the tie: of two
                                           // images with equal lastUsed and uses 7 and 8, the one
                                           // with 7 goes.
                                           return std::pair(a.second.lastUsed, a.second.use) <
                                                  std::pair(b.second.lastUsed, b.second.use);
                                       });
        m_systemImages.erase(oldest);
    }
}

// Draws the system into a pixmap the first time and copies that pixmap from then on. The image
// holds the whole system whatever the clip, so it stays usable after scrolling, but it is made for
// the current zoom and must be dropped when the zoom or the system's look changes.
void KVRendererImpl::drawCachedSystem(KVPainter* painter, KVScoreSystem* system, const QRect& r,
                                      const QRect& clip)
{
    // Room around the system for what it draws outside its rectangle; more before the first
    // system's start (names and brackets).
    const int margin = system->firstBar() == 0 ? 300 : 40;
    const int now = int(m_clock.elapsed());
    auto it = m_systemImages.find(system);
    if (it == m_systemImages.end()) {
        const QSize size = system->size();
        // For a first system of 700 by 100 the margin is 300, giving an image of 1040 by 180 scene
        // units with the system's corner at 300,40. Copying it to r.left() - 300, r.top() - 40
        // below brings that corner back onto r.
        const QSize scene(size.width() + margin + 40, size.height() + 80);
        const QSize device = mapFromScene(QRect(QPoint(0, 0), scene)).size();
        auto image = std::make_unique<QPixmap>(device);
        image->fill(Qt::transparent);
        {
            QPainter imagePainter(image.get());
            KVPainter cached(&imagePainter, m_zoom, m_dpi.width(), true, m_printing);
            m_systemBeingDrawn = system;
            system->draw(&cached, 0, 0, scene.width() - 1, scene.height() - 1, margin, 40);
            m_systemBeingDrawn = nullptr;
        }
        it = m_systemImages.emplace(system, SystemImage{now, now, 0, std::move(image)}).first;
    }
    it->second.lastUsed = now;
    it->second.use = ++m_systemImageUses;
    // On a miss draw() was given coordinates inside the image, and on a hit it did not run at all,
    // so the place in the viewport is set here for both.
    system->setDrawPosition(clip.x(), clip.y(), clip.width(), clip.height(), r.left(), r.top());
    painter->drawPixmap(QPoint(r.left() - margin, r.top() - 40), *it->second.image);
}

// Fills the page and surrounds it with either a thin frame or a shadow made of three linear strips
// and four radial corners; the top edge has no strip. Printing leaves the paper bare.
void KVRendererImpl::drawPageBackground(KVPainter* painter, const QRect& page, const QRect& clip)
{
    if (m_printing)
        return;
    const QRect visible = QRect(QPoint(0, 0), visibleSceneSize()) & clip;
    if (visible.isEmpty())
        return;
    painter->save();
    painter->setClipRect(visible);
    if (page.intersects(visible))
        painter->fillRect(page, pageBrush());
    if (!drawShadow()) {
        const QRect frame = page.adjusted(-1, -1, 1, 1);
        if (frame.intersects(visible)) {
            // Width 0 makes a cosmetic pen in Qt, one device pixel wide at any scale.
            painter->setPen(QPen(Qt::black, 0));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(frame);
        }
        painter->restore();
        return;
    }
    // The shadow is s deep below the page and t wide at its sides: a spacing of 20 gives 10 and 5.
    // As s is a divisor below, this branch needs a spacing of at least 2.
    const int s = m_pageSpacing / 2;
    const int t = s / 2;
    // The shadow starts black, whatever red the style gives.
    m_shadowColorBegin.setRed(0);
    const QColor begin = m_shadowColorBegin;
    const QColor end = m_shadowColorEnd;
    // The colour t/s of the way from end to begin, in integer steps; red needs no begin term
    // because that is 0. With s = 10, t = 5 and alphas of 100 at begin and 0 at end, the middle
    // alpha is 50. The narrower side strips start from it, which lets them meet the deeper bottom
    // corners without a visible step.
    const QColor middle(end.red() - end.red() * t / s,
                        end.green() + (begin.green() - end.green()) * t / s,
                        end.blue() + (begin.blue() - end.blue()) * t / s,
                        end.alpha() + (begin.alpha() - end.alpha()) * t / s);
    auto linear = [&](const QRect& area, const QPointF& from, const QPointF& to, const QColor& a,
                      const QColor& b) {
        if (!area.intersects(visible))
            return;
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, a);
        gradient.setColorAt(1, b);
        painter->fillRect(area, QBrush(gradient));
    };
    // Beyond the radius Qt's default spread goes on with the last colour, so the far corner of
    // each square is filled with b.
    auto radial = [&](const QRect& area, const QPointF& centre, int radius, const QColor& a,
                      const QColor& b) {
        if (!area.intersects(visible))
            return;
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, a);
        gradient.setColorAt(1, b);
        painter->fillRect(area, QBrush(gradient));
    };
    const int left = page.left();
    const int top = page.top();
    const int right = page.right();
    const int bottom = page.bottom();
    linear(QRect(QPoint(left + t, bottom + 1), QPoint(right - t, bottom + s)),
           QPointF(left + t, bottom + 1), QPointF(left + t, bottom + s), begin, end);
    linear(QRect(QPoint(left - t, top + t), QPoint(left - 1, bottom)), QPointF(left - t, top + t),
           QPointF(left - 1, top + t), end, middle);
    linear(QRect(QPoint(right + 1, top + t), QPoint(right + t, bottom)),
           QPointF(right + 1, top + t), QPointF(right + t, top + t), middle, end);
    // Each corner's gradient is centred on the square's corner nearest the page, so its colours
    // run on from the adjoining strips. The bottom pair fades from begin over s, the top pair from
    // middle over t.
    radial(QRect(QPoint(left + t - s, bottom + 1), QPoint(left + t - 1, bottom + s)),
           QPointF(left + t - 1, bottom + 1), s - 1, begin, end);
    radial(QRect(QPoint(right - t + 1, bottom + 1), QPoint(right - t + s, bottom + s)),
           QPointF(right - t + 1, bottom + 1), s - 1, begin, end);
    radial(QRect(QPoint(left - t, top), QPoint(left - 1, top + t - 1)),
           QPointF(left - 1, top + t - 1), t - 1, middle, end);
    radial(QRect(QPoint(right + 1, top), QPoint(right + t, top + t - 1)),
           QPointF(right + 1, top + t - 1), t - 1, middle, end);
    painter->restore();
}

// A negative bar removes the highlight. The rectangles are kept relative to the viewport as it is
// during this call, and a call with the bar already set changes nothing.
void KVRendererImpl::setPlayingBar(int bar)
{
    if (bar == m_playingBar)
        return;
    m_playingBar = bar;
    // Gathers the old and the new rectangles, so one repaint both wipes the previous highlight and
    // shows the next: bars at x 100 to 199 and 200 to 299 repaint 100 to 299.
    QRect dirty;
    for (const QRect& rect : m_playingBarRects)
        dirty |= rect;
    m_playingBarRects.clear();
    if (bar >= 0 && m_scoreView) {
        for (int s = 0; s < m_staffEntries.size(); ++s) {
            const QRect rect = barRect(bar, s).translated(-m_viewportPos);
            for (size_t i = 0; i < m_systems.size(); ++i) {
                const KVScoreSystem* system = m_systems[i];
                // A system shows this bar of this staff if both its bar range and its staff range
                // include them.
                if (bar < system->firstBar() || bar > system->lastBar() ||
                    s < system->firstStaff() || s > system->lastStaff())
                    continue;
                const int page = pageIndexOfSystemIndex(int(i));
                // A bar reaching past its page is cut at the page's edge, and one with nothing
                // left on the page gets no highlight.
                const QRect clipped = rect & pageRect(page).translated(-m_viewportPos);
                if (clipped.isEmpty())
                    continue;
                m_playingBarRects.append(clipped);
                dirty |= clipped;
            }
        }
    }
    if (!dirty.isEmpty())
        repaintSceneRect(dirty);
}

// Replaces all marks; a negative bar or offset just removes them. A positive trackFilter limits
// the marks to staves of that track index, other values take every staff. A style not handled
// below marks the whole bar.
void KVRendererImpl::setPlayingPosition(int trackFilter, int bar, const utils::rational& offset,
                                        PlayingMarkerStyle style, int markWidth)
{
    // Makes the mark at least about one device pixel wide when zoomed out: at zoom 0.25 the
    // minimum is 4 scene units, while at zoom 2 it rounds down to 0 and markWidth decides.
    const int width = std::max(markWidth, m_zoom > 0.0f ? int(1.0f / m_zoom) : 0);
    QRect dirty;
    for (const QRect& rect : m_playingMarkRects)
        dirty |= rect;
    m_playingMarkRects.clear();
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    const kv::MasterBar* master =
        score ? score->modelPrivate()->masterTrack()->masterBar(bar) : nullptr;
    if (bar >= 0 && offset >= 0) {
        for (int s = 0; s < m_staffEntries.size(); ++s) {
            if (trackFilter > 0 && m_staffEntries[s].trackIndex != trackFilter)
                continue;
            const QRect b = barRect(bar, s).translated(-m_viewportPos);
            for (size_t i = 0; i < m_systems.size(); ++i) {
                KVScoreSystem* system = m_systems[i];
                if (bar < system->firstBar() || bar > system->lastBar() ||
                    s < system->firstStaff() || s > system->lastStaff())
                    continue;
                const QPoint origin = systemRect(int(i)).topLeft() - m_viewportPos;
                // The x values asked of the system must be relative to the viewport like b, so it
                // gets its current origin first. The clip is empty since nothing is drawn here.
                system->setDrawPosition(0, 0, 0, 0, origin.x(), origin.y());
                QRect mark = b;
                if (style == MarkAtBeat || style == MarkAtPosition) {
                    int x = 0;
                    // MarkAtPosition takes the x of the exact offset, MarkAtBeat that of the drawn
                    // beat at or before it. A bar without drawn beats is marked right after its
                    // signatures.
                    if (style == MarkAtPosition)
                        x = xAtPosition(s, bar, offset);
                    else if (system->hasDrawingOffsets(bar))
                        x = system->offsetX(bar, system->floorDrawingOffset(bar, offset));
                    else
                        x = b.left() + system->signatureSpacing(bar);
                    // Centred on x with inclusive edges: x = 100 and width 3 give 99 to 101.
                    mark = QRect(QPoint(x - width / 2, b.top()),
                                 QPoint(x - width / 2 + width - 1, b.bottom()));
                } else if (style == MarkProportional) {
                    // A bar holding more than its theoretical duration is measured by the latter,
                    // so the mark's speed follows the time signature.
                    utils::rational length = master ? master->totalLength() : utils::rational();
                    if (master && length > master->theoricDuration())
                        length = master->theoricDuration();
                    const int sig = system->signatureSpacing(bar);
                    // A bar without length (an empty free-time bar) keeps the mark at its start.
                    int x = b.left() + sig - width / 2;
                    if (length > 0) {
                        const utils::rational f = offset / length;
                        // Spreads the offset over the bar without its signatures. For a bar from
                        // 100 to 499 with 40 for signatures, 360 units remain, and a quarter of
                        // the length moves the mark by 90. The 64-bit product keeps large
                        // numerators from overflowing.
                        x += int(qint64(f.numerator()) * (b.right() - b.left() - sig + 1) /
                                 f.denominator());
                    }
                    // An offset beyond the length puts the mark past the bar's end, so it is cut
                    // at the page and left out if nothing remains.
                    const QRect page = pageRect(pageIndexOfSystemIndex(int(i)));
                    mark = QRect(QPoint(x, b.top()), QPoint(x + width - 1, b.bottom())) &
                           page.translated(-m_viewportPos);
                    if (mark.isEmpty())
                        continue;
                }
                m_playingMarkRects.append(mark);
                dirty |= mark;
            }
        }
    }
    if (!dirty.isEmpty()) {
        // One device pixel in scene units plus 2, so that rounding to widget pixels leaves no edge
        // of the old mark behind: 4 units at zoom 0.5.
        const int grow = (m_zoom > 0.0f ? int(1.0f / m_zoom) : 0) + 2;
        repaintSceneRect(dirty.adjusted(-grow, -grow, grow, grow));
    }
}

// Repaints where the marks were, after emptying the list so that the paint finds none to draw;
// without marks nothing is repainted.
void KVRendererImpl::clearPlayingPosition()
{
    QRect dirty;
    for (const QRect& rect : m_playingMarkRects)
        dirty |= rect;
    m_playingMarkRects.clear();
    if (!dirty.isEmpty())
        repaintSceneRect(dirty.adjusted(-2, -2, 2, 2));
}
