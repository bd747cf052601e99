/*
 * Lays the systems out on pages and answers where pages and systems stand in the scene. A layout
 * asks the systems for their widths, gives them tops inside the content rectangle, groups them
 * into pages and then computes the scene rectangle. These results stay in shared members, which
 * the rectangle lookups and hit tests read, so the lookups describe the last layout. A system's
 * place is built up from its top, the content rectangle and the page's place in the grid. The
 * content areas have to be known before a layout, since the requested widths come from them.
 */
#include "renderer/kvrendererimpl.h"

#include "kv/attributeids.h"
#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/kvrenderer.h"
#include "utils/variant.h"

#include <QMargins>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// Millimetres to pixels with the divisor rounded to single precision, truncated.
int mmToPixelsF(double mm, int dpi)
{
    // The single-precision divisor is slightly below 25.4, so this result can be one pixel larger
    // than that of mmToPixels when a value lies on a pixel boundary. At 96 dpi, 210 mm gives 793.7
    // and so 793 pixels.
    return int(mm * dpi / double(25.4f));
}

// The same with the divisor in double precision (margin setters).
int mmToPixels(double mm, int dpi)
{
    return int(mm * dpi / 25.4);
}

// The width the score stores for its last system, as a fraction of the width the system may
// take, on the master bar of its last bar (a multi-track view) or on the first staff's bar;
// 0 when it stores none.
double storedLastSystemWidth(const kv::ScoreModel& model, bool multiTrack,
                             const QVector<StaffViewEntry>& entries, int lastBar)
{
    if (multiTrack) {
        const kv::MasterBar* master = model.masterTrack()->masterBar(lastBar);
        return master ? master->attribute(kv::attr::MasterBarLastSystemWidth, utils::Variant(0.0))
                            .getDouble()
                      : 0.0;
    }
    const kv::Track* track = entries.isEmpty() ? nullptr : model.track(entries.first().trackIndex);
    const kv::Bar* bar = track ? track->bar(lastBar, 0) : nullptr;
    return bar ? bar->attribute(kv::attr::BarLastSystemWidth, utils::Variant(0.0)).getDouble()
               : 0.0;
}

// Gives null when there is no view or no score, so that callers have a single pointer to test.
kv::ScoreModel* modelOf(const kv::ScoreView* view)
{
    kv::Score* score = view ? view->parentScore() : nullptr;
    return score ? score->modelPrivate() : nullptr;
}

// Systems one under the other keep this much air between the ink of the upper one and the ink
// of the lower one, and between the upper one's last staff line and the lower one's first at
// least this many spaces: closer, two systems would read as one.
constexpr int kSystemInkGapSpaces = 2;
constexpr int kSystemLinesGapSpaces = 10;
// Width in pixels of the slices in which the ink of two systems is compared.
constexpr int kOutlineStep = 4;

// How far under the top of the upper system the top of the lower one may stand: where the ink
// of the two allows, with the gaps above, and never further than the upper system's height.
// The indents are where each system starts on the page.
int tuckedDistance(const KVScoreSystem::InkOutline& upper, int upperIndent, int upperHeight,
                   const KVScoreSystem::InkOutline& lower, int lowerIndent, int space)
{
    // Without an outline there is no ink to compare, so the systems are stacked at full height.
    if (upper.top.empty() || lower.top.empty())
        return upperHeight;
    // Both outlines count from their own system's top. With the upper lines ending at 200, the
    // lower ones starting at 40 and a space of 8, the distance starts at 200 - 40 + 80 = 240, and
    // the ink can only raise it.
    int distance = upper.linesBottom - lower.linesTop + kSystemLinesGapSpaces * space;
    const int step = lower.step;
    for (size_t i = 0; i < lower.top.size(); ++i) {
        // INT_MAX marks a slice of the lower system without ink, as INT_MIN does for the upper
        // one. Both must be skipped before the subtraction, which would overflow with them.
        if (lower.top[i] == INT_MAX)
            continue;
        // The slices of the upper system under this one, which may start elsewhere on the page.
        const int x = int(i) * step + lowerIndent - upperIndent;
        // A lower slice can straddle two upper ones when the indents differ. With steps of 4, an
        // upper indent of 10 and no lower indent, slice 5 starts at 10 and covers 10 to 13, so
        // upper slices 2 and 3 are compared. The bounds keep j inside the upper outline.
        const int first = std::max(0, x / upper.step);
        const int last = std::min(int(upper.bottom.size()) - 1, (x + step - 1) / upper.step);
        for (int j = first; j <= last; ++j) {
            if (upper.bottom[size_t(j)] != INT_MIN)
                distance = std::max(distance, upper.bottom[size_t(j)] - lower.top[i] +
                                                  kSystemInkGapSpaces * space);
        }
    }
    return std::min(distance, upperHeight);
}

} // namespace

// Writes through the reference to the member the caller passed. The four setters differ only in
// that member and in the resolution: horizontal for left and right, vertical for top and bottom.
void KVRendererImpl::setMargin(int& margin, float mm, int dpi)
{
    margin = mmToPixels(mm, dpi);
    updateAll();
    scheduleRepaint();
}

void KVRendererImpl::setLeftMargin(float mm)
{
    setMargin(m_leftMargin, mm, m_dpi.width());
}

void KVRendererImpl::setRightMargin(float mm)
{
    setMargin(m_rightMargin, mm, m_dpi.width());
}

void KVRendererImpl::setTopMargin(float mm)
{
    setMargin(m_topMargin, mm, m_dpi.height());
}

void KVRendererImpl::setBottomMargin(float mm)
{
    setMargin(m_bottomMargin, mm, m_dpi.height());
}

QMargins KVRendererImpl::margins() const
{
    return QMargins(m_leftMargin, m_topMargin, m_rightMargin, m_bottomMargin);
}

void KVRendererImpl::setPaperSize(const QSizeF& mm)
{
    const QSize pixels = millimetersToPixels(mm.width(), mm.height());
    // Sizes are compared in pixels, so a change too small to alter the truncated values causes no
    // update.
    if (pixels == m_paperSizePixels)
        return;
    m_paperSizePixels = pixels;
    m_pageSize = pixels;
    updateAll();
}

QSize KVRendererImpl::millimetersToPixels(double width, double height) const
{
    return QSize(mmToPixelsF(width, m_dpi.width()), mmToPixelsF(height, m_dpi.height()));
}

int KVRendererImpl::globalTempoHeight() const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model || m_hideGlobalTempo)
        return 0;
    const kv::Automation* tempo = model->masterTrack()->automation(512, 0, 0.0);
    // The room is also reserved when the score has no such automation; only one that exists and is
    // invisible gives 0.
    return !tempo || tempo->isVisible() ? 4 * m_spaceSize : 0;
}

int KVRendererImpl::barCount() const
{
    const kv::ScoreModel* model = modelOf(m_scoreView);
    if (!model || model->trackCount() == 0)
        return 0;
    // The first track's bar count stands for the whole score.
    return model->track(0)->barCount();
}

void KVRendererImpl::setPageMode()
{
    m_pageColumnCount = 1;
    // The page grid depends on the column count, so it is laid out again before the viewport is
    // computed.
    layoutPages();
    m_viewportPos = cursorCenteredViewport();
    scheduleRepaint();
    setDisplayMode(PageDisplay);
    scheduleRepaint();
}

void KVRendererImpl::setPageModeTwoByColumn()
{
    m_pageColumnCount = 2;
    layoutPages();
    m_viewportPos = cursorCenteredViewport();
    scheduleRepaint();
    setDisplayMode(PageDisplay);
    scheduleRepaint();
}

void KVRendererImpl::setParchmentMode()
{
    setDisplayMode(ParchmentDisplay);
    scheduleRepaint();
}

void KVRendererImpl::setHorizontalScreenMode()
{
    setDisplayMode(HorizontalScreenDisplay);
    scheduleRepaint();
}

void KVRendererImpl::setVerticalScreenMode()
{
    setDisplayMode(VerticalScreenDisplay);
    scheduleRepaint();
}

void KVRendererImpl::setPageColumnCount(int count)
{
    // A column count below 1 would divide by zero in the page grid.
    m_pageColumnCount = std::max(1, count);
    layoutPages();
    m_viewportPos = cursorCenteredViewport();
    scheduleRepaint();
}

// Sets the page size and the content rectangles a layout starts from. A side of 0 is one that the
// content decides: layoutPagesFrom puts the measured size in its place. As that overwrites
// m_pageSize outside the page mode, the size is taken afresh from the paper or the widget here.
void KVRendererImpl::computeContentAreas()
{
    m_tempoReserve = globalTempoHeight();
    const int widgetWidth = m_widget ? m_widget->width() : 0;
    const int widgetHeight = m_widget ? m_widget->height() : 0;
    switch (m_displayMode) {
    case PageDisplay:
        m_pageSize = m_paperSizePixels;
        break;
    case ParchmentDisplay:
        m_pageSize = QSize(m_paperSizePixels.width(), 0);
        break;
    case HorizontalScreenDisplay:
        m_pageSize = QSize(0, widgetHeight + m_tempoReserve);
        break;
    case VerticalScreenDisplay:
        // Dividing by the zoom turns widget pixels into scene units: a widget 1000 wide at zoom 2
        // shows 500.
        m_pageSize = QSize(int(widgetWidth / m_zoom), 0);
        break;
    }
    // Clamped because the open side is 0 and would turn negative once the margins are taken off.
    const int w = std::max(0, m_pageSize.width() - (m_leftMargin + m_rightMargin));
    const int h = std::max(0, m_pageSize.height() - (m_topMargin + m_bottomMargin));
    if (m_displayMode == HorizontalScreenDisplay || m_displayMode == VerticalScreenDisplay) {
        // The vertical screen's systems span the widget: they keep clear of the mini browser's
        // strip along the widget's edge.
        const QMargins room = miniBrowserRoom();
        const QRect area(QPoint(m_leftMargin + room.left(), m_topMargin + m_tempoReserve),
                         QPoint(m_leftMargin + w - 1 - room.right(), m_topMargin + h - 1));
        m_firstPageContentRect = m_oddPageContentRect = m_evenPageContentRect = area;
        return;
    }
    // The reserves must be known before the rectangles are placed, since they push down the top of
    // the first page's content.
    m_chordDiagramsReserve = chordDiagramsBlockHeight();
    m_tuningReserve = tuningBlockHeight();
    placePageContentRects();
}

// Gives the extra room, in scene units, that the vertical screen leaves beside the systems for the
// mini browser; it is empty in the other modes or when the browser is off.
QMargins KVRendererImpl::miniBrowserRoom() const
{
    if (m_displayMode != VerticalScreenDisplay || !m_miniBrowserEnabled || m_zoom <= 0.0f)
        return {};
    const int strip = int(std::ceil(float(MiniBrowserStrip) / m_zoom));
    const bool onTheRight = m_miniBrowserPosition == 1 || m_miniBrowserPosition == 2;
    // The margin already gives part of the strip, so only the rest is added: a strip of 130 beside
    // a margin of 40 needs 90 more, and a margin of 130 or above needs nothing.
    const int extra = std::max(0, strip - (onTheRight ? m_rightMargin : m_leftMargin));
    const int width = m_pageSize.width() - (m_leftMargin + m_rightMargin);
    // A widget too narrow for both keeps the score.
    if (extra >= width)
        return {};
    return onTheRight ? QMargins(0, 0, extra, 0) : QMargins(extra, 0, 0, 0);
}

// The first page gives up room for the chord diagrams, the tempo and the tuning besides its
// header; the other pages only for header and footer. The rectangles are built from the current
// header and footer heights and have to be placed again when those change. QRect's corner points
// are inclusive, hence the 1 taken off on the right and at the bottom.
void KVRendererImpl::placePageContentRects()
{
    const int w = std::max(0, m_pageSize.width() - (m_leftMargin + m_rightMargin));
    const int h = std::max(0, m_pageSize.height() - (m_topMargin + m_bottomMargin));
    const int left = m_leftMargin;
    const int right = m_leftMargin + w - 1;
    m_firstPageContentRect =
        QRect(QPoint(left, m_topMargin + m_firstHeaderHeight + m_chordDiagramsReserve +
                               m_tempoReserve + m_tuningReserve),
              QPoint(right, m_topMargin + h - m_firstFooterHeight - 1));
    m_oddPageContentRect = QRect(QPoint(left, m_topMargin + m_oddHeaderHeight),
                                 QPoint(right, m_topMargin + h - m_oddFooterHeight - 1));
    m_evenPageContentRect = QRect(QPoint(left, m_topMargin + m_evenHeaderHeight),
                                  QPoint(right, m_topMargin + h - m_evenFooterHeight - 1));
}

int KVRendererImpl::systemGap() const
{
    // A gap of 0 also tells layoutPagesFrom that no sign separates the systems, so they may be
    // tucked together by their ink.
    if (!m_useSystemSignSeparator || !m_scoreView || !m_scoreView->isMultiTrack())
        return 0;
    return int(const_cast<KVRendererImpl*>(this)->glyphBox(1.0f, 182).height());
}

int KVRendererImpl::indentOf(const KVScoreSystem* system) const
{
    // Only the system that starts with the score's first bar is indented. A null system gives 0.
    return system && system->firstBar() == 0 ? m_firstSystemIndent : 0;
}

void KVRendererImpl::layoutPages()
{
    layoutPagesFrom(0);
}

// The widths systems from `first` on are asked to take: the content width, or their natural
// width (or the stored fraction of the content width) for a last system that is narrower.
void KVRendererImpl::requestSystemWidths(int first)
{
    if (!m_scoreView)
        return;
    const int contentWidth = m_firstPageContentRect.width();
    const bool pageLike = m_displayMode == PageDisplay || m_displayMode == ParchmentDisplay;
    // The horizontal screen is left out because layoutPagesFrom asks for natural sizes there.
    if (m_displayMode != HorizontalScreenDisplay) {
        const int bars = barCount();
        const kv::ScoreModel* model = modelOf(m_scoreView);
        for (size_t s = size_t(first); s < m_systems.size(); ++s) {
            KVScoreSystem* system = m_systems[s];
            const int available = contentWidth - indentOf(system);
            const bool last = system->lastBar() == bars - 1;
            // Only the system that ends with the score's last bar may stay narrower than the
            // content, and only if its bars need not share one size and its natural width fits.
            if (last && !system->sameSizeForAllBars() &&
                system->naturalSize().width() <= available) {
                system->setSoftHorizontalResize(true);
                system->setRequestedSize(0, 0);
                if (pageLike && !(m_renderFlags & RenderNaturalBarWidths) && model) {
                    system->setSoftHorizontalResize(false);
                    const double fraction = storedLastSystemWidth(
                        *model, m_scoreView->isMultiTrack(), m_staffEntries, system->lastBar());
                    // With a stored fraction of 0.5 and 700 pixels available the system is asked
                    // for 350. A fraction of 0 leaves the natural width requested above.
                    if (fraction != 0.0)
                        system->setRequestedWidth(int(fraction * available));
                }
            } else {
                system->setSoftHorizontalResize(false);
                system->setRequestedSize(available, 0);
            }
        }
    }
}

// Lays out again from system first on and reuses the places of earlier ones. It sets the pages,
// tops, page size and scene rectangle together, and the lookups below rely on these agreeing.
void KVRendererImpl::layoutPagesFrom(int first)
{
    const int count = int(m_systems.size());
    // A start beyond the systems already laid out is pulled back, because each top builds on the
    // one before it.
    first = std::clamp(first, 0, std::min(m_pagedSystems, count));
    // The header and footer fix the content width the systems are asked to fill.
    if (m_scoreView)
        layoutHeaderAndFooter();
    requestSystemWidths(first);

    const int gap = systemGap();
    // The systems before the page still open at the last layout keep their places.
    const int kept = m_displayMode == PageDisplay ? std::min(first, m_openPageFirst) : first;
    // Pages that start at kept or later are dropped and filled again. If the last page holds
    // systems 8 and 9 and first is 9, kept is 8 and that page is rebuilt from its first system.
    while (!m_pages.empty() && (kept == 0 || m_pages.back().firstSystem >= kept))
        m_pages.pop_back();
    m_systemTops.resize(size_t(count), 0);
    // Systems stand as close under each other as their ink allows, unless a sign separates them.
    std::vector<std::optional<KVScoreSystem::InkOutline>> outlines(static_cast<size_t>(count));
    // An outline is computed on first use and then kept for this layout, since a system is
    // compared twice: with the one above it and with the one below.
    auto outline = [&](int i) -> const KVScoreSystem::InkOutline& {
        if (!outlines[size_t(i)])
            outlines[size_t(i)] = m_systems[size_t(i)]->inkOutline(kOutlineStep);
        return *outlines[size_t(i)];
    };
    auto distance = [&](int i) {
        const KVScoreSystem* upper = m_systems[size_t(i - 1)];
        const int height = upper->size().height();
        // With a separator sign the full height and the gap are kept, and no outline is needed for
        // the distance.
        if (gap > 0)
            return height + gap;
        return tuckedDistance(outline(i - 1), indentOf(upper), height, outline(i),
                              indentOf(m_systems[size_t(i)]), m_spaceSize);
    };
    if (m_displayMode == PageDisplay) {
        m_pageRectSize = m_pageSize;
        layoutHeaderAndFooter();
        int pageFirst = kept;
        for (int i = kept; i < count; ++i) {
            KVScoreSystem* system = m_systems[size_t(i)];
            system->setRequestedHeight(0);
            const int top = i > pageFirst ? m_systemTops[size_t(i - 1)] + distance(i) : 0;
            // The number of finished pages is the index of the page being filled, so index 1, the
            // second page, takes the even rectangle. The choice must match
            // contentRectForPageIndex, which places the systems later.
            const QRect& area = m_pages.empty()           ? m_firstPageContentRect
                                : m_pages.size() % 2 == 1 ? m_evenPageContentRect
                                                          : m_oddPageContentRect;
            const int available = area.bottom() - area.top() + 1;
            // A system fits where its ink does: the air under its last staff is the page's
            // margin's to give.
            if (top + system->inkHeight(outline(i)) > available) {
                // With 1000 pixels available, a system at 800 with 300 of ink would end at 1100,
                // so the page is closed before it.
                if (i > pageFirst) {
                    // System i starts the next page.
                    m_pages.push_back({pageFirst, i - 1});
                    pageFirst = i;
                    // Cancels the loop's increment, so the same system is tried again at the top
                    // of the new page. This cannot repeat for ever, as the system is then the
                    // first on its page and takes the branch below.
                    --i;
                    continue;
                }
                // A system too tall even for an empty page gets a page of its own, and the next
                // one starts a new page.
                m_pages.push_back({i, i});
                pageFirst = i + 1;
            }
            m_systemTops[size_t(i)] = top;
        }
        // Remembered for the next partial layout, which has to refill this page from its first
        // system.
        m_openPageFirst = pageFirst;
        // A last system alone on its page leaves nothing for a further page.
        if (pageFirst < count || m_pages.empty())
            m_pages.push_back({pageFirst, count - 1});
    } else {
        m_pages.clear();
        // The other modes have a single page. Without systems its last index is -1, so loops over
        // its systems do nothing.
        m_pages.push_back({0, count - 1});
        int width = 0;
        int height = 0;
        for (int i = 0; i < count; ++i) {
            KVScoreSystem* system = m_systems[size_t(i)];
            if (m_displayMode == HorizontalScreenDisplay && i >= kept)
                system->setRequestedSize(0, 0);
            const QSize size = system->size();
            width = std::max(width, size.width() + indentOf(system));
            if (i > 0 && i >= kept)
                m_systemTops[size_t(i)] = m_systemTops[size_t(i - 1)] + distance(i);
            // The maximum is needed because a short system tucked under a tall one can end above
            // the bottom of the tall one.
            height = std::max(height, m_systemTops[size_t(i)] + size.height());
        }
        const QMargins room = miniBrowserRoom();
        const int left = m_leftMargin + room.left();
        m_firstPageContentRect =
            QRect(QPoint(left, m_topMargin), QPoint(left + width - 1, m_topMargin + height - 1));
        int pageWidth = width + left + m_rightMargin + room.right();
        int pageHeight = height + m_topMargin + m_bottomMargin;
        // Parchment is never narrower than the paper, even when the systems are.
        if (m_displayMode == ParchmentDisplay)
            pageWidth = std::max(pageWidth, m_pageSize.width());
        m_pageRectSize = m_pageSize = QSize(pageWidth, pageHeight);
        layoutHeaderAndFooter();
        // Parchment has the header and the blocks above its systems; the screen modes reserve room
        // for the tempo only.
        const int shift =
            m_displayMode == ParchmentDisplay
                ? m_firstHeaderHeight + m_chordDiagramsReserve + m_tempoReserve + m_tuningReserve
                : m_tempoReserve;
        // Set once more because the page may have become wider than the systems. With 500 of
        // systems and margins of 40 the page is 580 high and the content runs from 40 to 539; a
        // shift of 100 moves that to 140 to 639. The page grows by the shift only afterwards, or
        // the content would grow with it.
        m_firstPageContentRect =
            QRect(QPoint(left, m_topMargin), QPoint(pageWidth - m_rightMargin - room.right() - 1,
                                                    pageHeight - m_bottomMargin - 1))
                .translated(0, shift);
        pageHeight += m_displayMode == ParchmentDisplay ? shift + m_firstFooterHeight : shift;
        m_pageRectSize = m_pageSize = QSize(pageWidth, pageHeight);
    }

    // The rows a system shares with the one above it on its page keep that one's ink.
    for (const PageEntry& page : m_pages) {
        for (int i = std::max(kept, page.firstSystem); i <= page.lastSystem && i < count; ++i) {
            const int shared = i == page.firstSystem
                                   ? 0
                                   : m_systemTops[size_t(i - 1)] +
                                         m_systems[size_t(i - 1)]->size().height() -
                                         m_systemTops[size_t(i)];
            // A system at 260 under one that starts at 0 and is 300 high shares 40 rows. With a
            // separator gap the difference is negative and becomes 0.
            m_systems[size_t(i)]->setBackgroundTop(std::max(0, shared));
        }
    }

    // At least 1, as both branches above leave a page even without systems, so the row and size
    // sums below do not go negative for want of pages.
    const int n = int(m_pages.size());
    const int columns = std::min(m_pageColumnCount, n);
    // Rounds up: 5 pages in 2 columns take 3 rows.
    const int rows = (n + m_pageColumnCount - 1) / m_pageColumnCount;
    const int pageWidth = m_pageRectSize.width();
    const int pageHeight = m_pageRectSize.height();
    int width = columns <= 1 ? pageWidth : columns * pageWidth + (columns - 1) * m_pageSpacing;
    int height = rows * pageHeight + (rows - 1) * m_pageSpacing;
    // The vertical screen fills the widget and has no border around its page. The offsets must be
    // the ones pageRect uses.
    if (m_displayMode != VerticalScreenDisplay) {
        m_pageOffsetX = m_pageSpacing;
        const int visibleWidth = m_widget ? int(m_widget->width() / m_zoom) : 0;
        // Centres pages that are narrower than the view: 800 in a visible width of 1000 gives an
        // offset of 100 and a scene 1000 wide.
        if (width <= visibleWidth)
            m_pageOffsetX = (visibleWidth - width) / 2;
        width += 2 * m_pageOffsetX;
        height += 2 * m_pageSpacing;
    }
    m_sceneRect = QRect(0, 0, width, height);
    m_backBufferValid = false;
    // Limits how far in the next partial layout may start.
    m_pagedSystems = count;
    announceSceneSize();
}

void KVRendererImpl::announceSceneSize()
{
    if (m_sceneRect == m_announcedSceneRect)
        return;
    // Stored before the signal, so a layout that a slot sets off compares with the new rectangle
    // and does not announce the same size again.
    m_announcedSceneRect = m_sceneRect;
    emit sizeChanged();
}

// The page's rectangle in the scene. Pages fill the grid row by row: with 2 columns, page 3 stands
// in column 1 of row 1.
QRect KVRendererImpl::pageRect(int page) const
{
    const int column = page % m_pageColumnCount;
    const int row = page / m_pageColumnCount;
    const bool vertical = m_displayMode == VerticalScreenDisplay;
    const int x =
        (vertical ? 0 : m_pageOffsetX) + column * (m_pageSpacing + m_pageRectSize.width());
    const int y = (vertical ? 0 : m_pageSpacing) + row * (m_pageSpacing + m_pageRectSize.height());
    return QRect(QPoint(x, y), m_pageRectSize);
}

QRect KVRendererImpl::contentRectForPageIndex(int pageIndex) const
{
    if (pageIndex == 0)
        return m_firstPageContentRect;
    return pageIndex % 2 == 1 ? m_evenPageContentRect : m_oddPageContentRect;
}

QRect KVRendererImpl::contentRectOfPage(int page) const
{
    return contentRectForPageIndex(page);
}

QPoint KVRendererImpl::contentOrigin(int page) const
{
    return contentRectForPageIndex(page).topLeft();
}

// Compares pointers one by one and gives -1 for a system that is not in the list.
int KVRendererImpl::systemIndex(const KVScoreSystem* system) const
{
    const auto it = std::find(m_systems.begin(), m_systems.end(), system);
    return it == m_systems.end() ? -1 : int(it - m_systems.begin());
}

int KVRendererImpl::pageIndexOfSystemIndex(int system) const
{
    for (size_t p = 0; p < m_pages.size(); ++p) {
        if (m_pages[p].firstSystem <= system && system <= m_pages[p].lastSystem)
            return int(p);
    }
    return -1;
}

int KVRendererImpl::pageOfSystem(const KVScoreSystem* system) const
{
    const int index = systemIndex(system);
    return index < 0 ? -1 : pageIndexOfSystemIndex(index);
}

QRect KVRendererImpl::systemRectInPage(int system) const
{
    const int page = pageIndexOfSystemIndex(system);
    if (page < 0)
        return {};
    QPoint origin = contentOrigin(page);
    // The stored tops fit only a list of the same length. Otherwise the place is found by stacking
    // full heights and gaps from the page's first system, without tucking.
    if (m_systemTops.size() == m_systems.size()) {
        origin.ry() += m_systemTops[size_t(system)];
    } else {
        const int gap = systemGap();
        for (int j = m_pages[size_t(page)].firstSystem; j < system; ++j)
            origin.ry() += gap + m_systems[size_t(j)]->size().height();
    }
    origin.rx() += indentOf(m_systems[size_t(system)]);
    return QRect(origin, m_systems[size_t(system)]->size());
}

// Gives scene coordinates, so callers that paint have to take off the viewport position. A system
// on no page gives an empty rectangle.
QRect KVRendererImpl::systemRect(int system) const
{
    const int page = pageIndexOfSystemIndex(system);
    if (page < 0)
        return {};
    return systemRectInPage(system).translated(pageRect(page).topLeft());
}

KVScoreSystem* KVRendererImpl::systemAt(int x, int y) const
{
    // The arguments are relative to the viewport; adding its position gives the scene point that
    // systemRect can be compared with.
    const QPoint point = QPoint(x, y) + m_viewportPos;
    // Systems set close under each other may share rows of their rectangles: the point belongs
    // to the one whose staves are nearer.
    KVScoreSystem* found = nullptr;
    int nearest = INT_MAX;
    for (size_t i = 0; i < m_systems.size(); ++i) {
        const QRect r = systemRect(int(i));
        if (!r.contains(point))
            continue;
        KVScoreSystem* system = m_systems[i];
        int distance = 0;
        // A system without staves counts as distance 0.
        if (!system->staffLayouts().empty()) {
            const int first = system->firstStaff() + system->firstShownEntry();
            const int last = system->firstStaff() + system->lastShownEntry();
            const int top = r.top() + system->staffLinesRect(first).top();
            const int bottom = r.top() + system->staffLinesRect(last).bottom();
            distance = point.y() < top ? top - point.y() : std::max(0, point.y() - bottom);
        }
        // The strict comparison lets the upper system win when both are equally near. If one's
        // staves end at 200 and the next one's start at 240, a point at 230 is 30 from the first
        // and 10 from the second, so the second is found.
        if (distance < nearest) {
            found = system;
            nearest = distance;
        }
    }
    return found;
}

KVScoreSystem* KVRendererImpl::systemEndZoneAt(int x, int y) const
{
    const QPoint point = QPoint(x, y) + m_viewportPos;
    for (size_t i = 0; i < m_systems.size(); ++i) {
        const QRect r = systemRect(int(i));
        // The zone is 40 pixels wide around the system's right edge and starts 20 pixels above its
        // top, so it also takes points just outside the system. Where zones overlap, the first
        // system in the list wins.
        const QRect zone(QPoint(r.right() - 20, r.top() - 20), QPoint(r.right() + 19, r.bottom()));
        if (zone.contains(point))
            return m_systems[i];
    }
    return nullptr;
}

// Reads the score's cursor, not the one of this view. The two results are written only when true
// is returned, so the caller must not use them otherwise.
bool KVRendererImpl::cursorLocation(int& bar, int& trackViewIndex) const
{
    kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    const kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    if (!cursor || !score->views().activeView() || !cursor->trackView() || cursor->barIndex() == -1)
        return false;
    bar = cursor->barIndex();
    trackViewIndex = cursor->trackView()->computeIndex();
    return true;
}

// Both the bar and the staff entry have to lie in the system's ranges, which are inclusive at both
// ends. Gives null when no system holds them, for instance before the first layout has made any.
KVScoreSystem* KVRendererImpl::systemOfBar(int bar, int staffEntry) const
{
    for (KVScoreSystem* system : m_systems) {
        if (system->firstBar() <= bar && bar <= system->lastBar() &&
            system->firstStaff() <= staffEntry && staffEntry <= system->lastStaff())
            return system;
    }
    return nullptr;
}
