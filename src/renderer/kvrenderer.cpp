/*
 * Forwards nearly every call and widget event to one KVRendererImpl and passes that object's
 * signals on as the widget's own. The logic added here concerns layouts that may lag behind the
 * caller: page counts, cursor pages, playing positions and page painting first have the
 * implementation lay out what they need, then ask or act. laidOutPageCount(), pageRect() and
 * cursorLine() skip that step and ask straight away. Input passes through event() first, and only
 * what the implementation does not take there goes on to the separate handlers. Smooth scrolling,
 * shadow and mouse editing are static switches that touch no instance.
 */
#include "renderer/kvrenderer.h"

#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/layoutreport.h"

#include <QPainter>
#include <QWheelEvent>

// The implementation is built before the body runs, so a signal it emitted while being constructed
// would not be relayed: the connections below do not exist yet.
KVRenderer::KVRenderer(QWidget* parent, KVRendererStylesheet* stylesheet)
    : QWidget(parent), m_impl(new KVRendererImpl(this, stylesheet))
{
    connect(m_impl, &KVRendererImpl::spaceChanged, this, &KVRenderer::spaceChanged);
    connect(m_impl, &KVRendererImpl::zoomChanged, this, &KVRenderer::zoomChanged);
    connect(m_impl, &KVRendererImpl::sizeChanged, this, &KVRenderer::sizeChanged);
    connect(m_impl, &KVRendererImpl::viewportMoved, this, &KVRenderer::viewportMoved);
    connect(m_impl, &KVRendererImpl::click, this, &KVRenderer::click);
    connect(m_impl, &KVRendererImpl::clefDblClicked, this, &KVRenderer::clefDblClicked);
    connect(m_impl, &KVRendererImpl::tempoDblClicked, this, &KVRenderer::tempoDblClicked);
    connect(m_impl, &KVRendererImpl::volumeDblClicked, this, &KVRenderer::volumeDblClicked);
    connect(m_impl, &KVRendererImpl::fermataDblClicked, this, &KVRenderer::fermataDblClicked);
    connect(m_impl, &KVRendererImpl::bankChangeDblClicked, this, &KVRenderer::bankChangeDblClicked);
    connect(m_impl, &KVRendererImpl::globalTempoDblClicked, this,
            &KVRenderer::globalTempoDblClicked);
    // The timer id is not kept, so nothing here can stop this timer on its own; Qt ends it when
    // the widget is destroyed.
    startTimer(20);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held down, and
    // mouseMoveEvent() would miss plain hovering.
    setAttribute(Qt::WA_MouseTracking);
    // Qt no longer clears the background before a paint, so paintEvent() has to cover every
    // exposed pixel, or old contents stay on screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

KVRenderer::~KVRenderer()
{
    // Runs before the QWidget base is torn down, so the implementation can still reach a working
    // widget while it is being destroyed.
    delete m_impl;
}

void KVRenderer::setScoreView(kv::ScoreView* view)
{
    m_impl->setScoreView(view);
}

kv::ScoreView* KVRenderer::scoreView() const
{
    return m_impl->scoreView();
}

void KVRenderer::refreshScoreView()
{
    m_impl->refreshScoreView();
}

void KVRenderer::setDisplayMode(DisplayMode mode)
{
    m_impl->setDisplayMode(mode);
}

DisplayMode KVRenderer::displayMode() const
{
    return m_impl->displayMode();
}

void KVRenderer::setPageColumnCount(int count)
{
    m_impl->setPageColumnCount(count);
}

int KVRenderer::pageColumnCount() const
{
    return m_impl->pageColumnCount();
}

void KVRenderer::setPaperSize(const QSizeF& millimetres)
{
    m_impl->setPaperSize(millimetres);
}

QSize KVRenderer::pageSize() const
{
    return m_impl->pageSize();
}

int KVRenderer::pageCount() const
{
    // Although the method is const, this can do real layout work: constness stops at the m_impl
    // pointer. Code that only wants progress should use laidOutPageCount().
    m_impl->finishLayout();
    return m_impl->pageCount();
}

int KVRenderer::laidOutPageCount() const
{
    return m_impl->pageCount();
}

void KVRenderer::setLayoutInSlices(bool on)
{
    m_impl->setLayoutInSlices(on);
}

QSize KVRenderer::paperSizePixels() const
{
    return m_impl->paperSizePixels();
}

QRect KVRenderer::pageRect(int page) const
{
    return m_impl->pageRect(page);
}

void KVRenderer::setLeftMargin(float mm)
{
    m_impl->setLeftMargin(mm);
}

void KVRenderer::setRightMargin(float mm)
{
    m_impl->setRightMargin(mm);
}

void KVRenderer::setTopMargin(float mm)
{
    m_impl->setTopMargin(mm);
}

void KVRenderer::setBottomMargin(float mm)
{
    m_impl->setBottomMargin(mm);
}

bool KVRenderer::miniBrowserEnabled() const
{
    return m_impl->miniBrowserEnabled();
}

void KVRenderer::setZoom(float zoom)
{
    m_impl->setZoom(zoom);
}

float KVRenderer::zoom() const
{
    return m_impl->zoom();
}

QPoint KVRenderer::viewportPosition() const
{
    return m_impl->viewportPosition();
}

void KVRenderer::moveViewport(int x, int y, bool clamp, bool force)
{
    m_impl->moveViewport(x, y, clamp, force);
}

QSize KVRenderer::sceneSize() const
{
    return m_impl->sceneSize();
}

QSize KVRenderer::visibleSceneSize() const
{
    return m_impl->visibleSceneSize();
}

void KVRenderer::setStylesheet(KVRendererStylesheet* stylesheet)
{
    m_impl->setStylesheet(stylesheet);
}

KVRendererStylesheet* KVRenderer::stylesheet() const
{
    return m_impl->stylesheet();
}

void KVRenderer::setFontFileReader(std::function<QByteArray(const QString& path)> reader)
{
    m_impl->setFontFileReader(std::move(reader));
}

void KVRenderer::reloadSVGFont(const QString& path)
{
    m_impl->reloadSVGFont(path);
}

QString KVRenderer::svgFontPath() const
{
    return m_impl->svgFontPath();
}

QString KVRenderer::svgFontData() const
{
    return m_impl->svgFontData();
}

void KVRenderer::ensureLayout()
{
    m_impl->ensureLayout();
}

void KVRenderer::requestFullRelayout()
{
    m_impl->pushEvent(RendererEventQueue::Full, 0, 0);
}

LayoutReport KVRenderer::layoutReport()
{
    return m_impl->layoutReport();
}

void KVRenderer::refresh()
{
    m_impl->refresh();
}

void KVRenderer::updateAll()
{
    m_impl->updateAll();
}

void KVRenderer::updateBar(int bar)
{
    m_impl->updateBar(bar);
}

void KVRenderer::resetLayoutFromBar(int bar)
{
    m_impl->resetLayoutFromBar(bar, true);
}

void KVRenderer::setUpdatesBlocked(bool blocked)
{
    m_impl->setUpdatesBlocked(blocked);
}

void KVRenderer::setRenderFlags(::RenderFlags flags)
{
    m_impl->setRenderFlags(flags);
}

::RenderFlags KVRenderer::renderFlags() const
{
    return m_impl->renderFlags();
}

void KVRenderer::ensureCursorVisible(bool immediate)
{
    m_impl->ensureCursorVisible(immediate);
}

// The bar is laid out before the scroll, because a position can be found only once its bar has a
// place in a system.
void KVRenderer::ensurePositionVisible(int bar, int staff, const utils::rational& offset)
{
    m_impl->layOutThrough(bar);
    m_impl->ensurePositionVisible(bar, staff, offset);
}

void KVRenderer::selectNote(kv::Note* note)
{
    m_impl->selectNote(note);
}

int KVRenderer::cursorLine() const
{
    return m_impl->cursorLine();
}

int KVRenderer::cursorPage() const
{
    // With no score view a null cursor goes on to pageOfCursor(), which accepts it, so both cases
    // share one path.
    const kv::ScoreView* view = m_impl->scoreView();
    return pageOfCursor(view ? view->cursor() : nullptr);
}

int KVRenderer::pageOfCursor(const kv::ScoreCursor* cursor) const
{
    // Only a real cursor has a bar to lay out towards; a null one is still handed to the
    // implementation, which decides the result.
    if (cursor)
        m_impl->layOutThrough(cursor->barIndex());
    return m_impl->pageOfCursor(cursor);
}

int KVRenderer::showMessage(const QString& text, int durationMs, const QString& link)
{
    return m_impl->showMessage(text, durationMs, link);
}

bool KVRenderer::print(QPrinter* printer)
{
    return m_impl->print(printer);
}

void KVRenderer::paintPage(int page, QPainter& painter)
{
    // The order matters: the page's rectangle is known only after the layout, and the viewport
    // moves to that rectangle before anything is painted. The move is unclamped, so that a page
    // near the end of the scene still gets its corner at the origin.
    m_impl->ensureLayout();
    const QRect rect = m_impl->pageRect(page);
    m_impl->moveViewport(rect.left(), rect.top(), false, true);
    KVPainter kvPainter(&painter, m_impl->zoom(), 96, true, false);
    // Only the part of the page the painter's device shows is drawn, with room for ink that
    // reaches past a system's rectangle: a tall page painted in strips then costs what each
    // strip holds, not the whole page per strip.
    constexpr int InkReach = 300;
    // The clip is relative to the page, not the scene. With a page of 800 by 1100 and a strip
    // showing rows 400 to 599, the reach of 300 gives rows 100 to 899, and the columns are cut
    // back to 0 to 799.
    QRect clip(QPoint(0, 0), rect.size());
    const QRect shown = kvPainter.visibleSceneRect().toAlignedRect();
    // An empty visible rectangle leaves the clip at the whole page, so the page is then drawn in
    // full.
    if (!shown.isEmpty())
        clip &= shown.adjusted(-InkReach, -InkReach, InkReach, InkReach);
    m_impl->paintPageContent(&kvPainter, clip);
}

void KVRenderer::setPlayingBar(int bar)
{
    // The bar is laid out first, so that the marker has a system to go to.
    m_impl->layOutThrough(bar);
    m_impl->setPlayingBar(bar);
}

int KVRenderer::playingBar() const
{
    return m_impl->playingBar();
}

void KVRenderer::setPlayingPosition(int trackFilter, int bar, const utils::rational& offset,
                                    PlayingMarkerStyle style, int markWidth)
{
    m_impl->layOutThrough(bar);
    m_impl->setPlayingPosition(trackFilter, bar, offset, style, markWidth);
}

void KVRenderer::clearPlayingPosition()
{
    m_impl->clearPlayingPosition();
}

void KVRenderer::setSmoothScrolling(bool on)
{
    KVRendererImpl::setSmoothScrolling(on);
}

void KVRenderer::setDrawShadow(bool on)
{
    KVRendererImpl::setDrawShadow(on);
}

void KVRenderer::setMouseEditingEnabled(bool on)
{
    KVRendererImpl::setMouseEditingEnabled(on);
}

void KVRenderer::setPageMode()
{
    m_impl->setPageMode();
}

void KVRenderer::setPageModeTwoByColumn()
{
    m_impl->setPageModeTwoByColumn();
}

void KVRenderer::setParchmentMode()
{
    m_impl->setParchmentMode();
}

void KVRenderer::setVerticalScreenMode()
{
    m_impl->setVerticalScreenMode();
}

void KVRenderer::setHorizontalScreenMode()
{
    m_impl->setHorizontalScreenMode();
}

void KVRenderer::setMiniBrowserEnabled(bool enabled)
{
    m_impl->setMiniBrowserEnabled(enabled);
}

bool KVRenderer::event(QEvent* event)
{
    // A true result ends the handling here: QWidget::event() is what calls mousePressEvent(),
    // keyPressEvent() and the other handlers, so they do not see an event taken at this point.
    if (m_impl->widgetEvent(event))
        return true;
    return QWidget::event(event);
}

void KVRenderer::mousePressEvent(QMouseEvent* event)
{
    m_impl->mousePressEvent(event);
}

void KVRenderer::mouseReleaseEvent(QMouseEvent* event)
{
    m_impl->mouseReleaseEvent(event);
}

void KVRenderer::mouseMoveEvent(QMouseEvent* event)
{
    m_impl->mouseMoveEvent(event);
}

void KVRenderer::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_impl->mouseDoubleClickEvent(event);
}

// QWidget's own handler, which ignores keys so that the parent gets them, is not called. A key
// therefore counts as handled unless the implementation ignores the event.
void KVRenderer::keyPressEvent(QKeyEvent* event)
{
    m_impl->keyPressEvent(event);
}

void KVRenderer::resizeEvent(QResizeEvent* event)
{
    m_impl->resizeEvent(event);
}

void KVRenderer::paintEvent(QPaintEvent* event)
{
    m_impl->paintEvent(event);
}

void KVRenderer::timerEvent(QTimerEvent* event)
{
    m_impl->timerEvent(event);
}

void KVRenderer::focusInEvent(QFocusEvent* event)
{
    // The base class handles the focus change first and the implementation follows; the mouse and
    // key handlers, by contrast, replace the base handling.
    QWidget::focusInEvent(event);
    m_impl->focusInEvent(event);
}

void KVRenderer::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_impl->focusOutEvent(event);
}

void KVRenderer::wheelEvent(QWheelEvent* event)
{
    // Accepting without acting keeps a wheel turn from travelling on to a parent such as a scroll
    // area. A wheel event that widgetEvent() takes does not get this far.
    event->accept();
}
