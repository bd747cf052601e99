/*
 * Shows one document as a widget: a renderer draws one of the score's views, and two scroll bars
 * and a cursor-tracking button surround it. View 0 is the full score and view n + 1 shows track n,
 * a numbering that the track and display-mode methods share. Scrolling runs both ways: a moved bar
 * moves the renderer's viewport, and a change in the renderer is copied back to the bars with
 * their signals blocked. The zoom index names a table entry, a fit mode or a free factor; fits are
 * recomputed after a change of size, mode or view.
 */
#include "document/documentview.h"

#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentnaming.h"
#include "document/musicfontpath.h"
#include "document/standardscoreviews.h"
#include "kv/core.h"
#include "kv/pagesetup.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreproperty.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"
#include "os/usersettings.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "widgets/customscrollbar.h"
#include "widgets/messagepresenter.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QWheelEvent>

#include <cmath>

namespace {

// Shared by all document views; setSmoothScrolling() keeps it in step with the renderer's own
// static setting.
bool g_smoothScrolling = false;

const QString& trackCursorButtonStyle()
{
    static const QString style =
        QStringLiteral("QPushButton {background-image: url(") + ":/icons/lock-off.png" +
        ");background-position:center center;border:0px solid #5c5c5c;margin:0px;}"
        "QPushButton:checked {background-image: url(" +
        ":/icons/lock-on.png" +
        ");background-position:center center;border:0px solid #5c5c5c;margin:0px;}";
    return style;
}

} // namespace

// Positions in this table are the zoom indices 0 to 10. Fit modes and FreeZoom lie outside that
// range, which is how the code below tells them apart.
const std::array<float, 11> DocumentView::ZoomTable = {0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f,
                                                       1.25f, 1.5f, 2.0f,  4.0f, 8.0f};

// The view owns a copy of the given stylesheet, or a default one for null, so later changes to the
// caller's object do not reach it. Without a document only the widgets are set up.
DocumentView::DocumentView(Document* document, const KVRendererStylesheet* stylesheet)
    : m_document(document),
      m_stylesheet(stylesheet ? std::make_unique<KVRendererStylesheet>(*stylesheet)
                              : std::make_unique<KVRendererStylesheet>())
{
    subscribeToScore();
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_verticalBar = new CustomScrollBar(Qt::Vertical);
    m_verticalBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_verticalBar->setBottomEdgeFlag(true);
    m_horizontalBar = new CustomScrollBar(Qt::Horizontal);
    m_horizontalBar->setRightEdgeFlag(true);

    m_trackCursorButton = new QPushButton;
    m_trackCursorButton->setFocusPolicy(Qt::NoFocus);
    m_trackCursorButton->setToolTip(tr("Track cursor while playing"));
    m_trackCursorButton->setFlat(true);
    m_trackCursorButton->setCheckable(true);
    m_trackCursorButton->setAutoExclusive(true);
    // Set before the toggled signal is connected, because its slot uses the renderer, which does
    // not exist yet.
    m_trackCursorButton->setChecked(m_trackCursor);
    m_trackCursorButton->setFixedSize(16, 16);
    m_trackCursorButton->setStyleSheet(trackCursorButtonStyle());

    m_renderer = new KVRenderer(this, m_stylesheet.get());
    m_renderer->setObjectName(QStringLiteral("renderer"));
    // A large score is laid out from the event loop, the window answering meanwhile.
    m_renderer->setLayoutInSlices(true);
    // A style may name a music font of its own: only the allowed folders are read.
    m_renderer->setFontFileReader([folders = musicFontFolders(host())](const QString& path) {
        // The folder list was computed once and captured by value, so reading a font needs neither
        // the view nor its host.
        return MusicFontPath::read(path, folders);
    });
    // Runs after the font reader is installed, and only when the style names a different font from
    // the one the renderer already has.
    if (m_renderer->svgFontPath() != m_stylesheet->svgFont())
        m_renderer->reloadSVGFont(m_stylesheet->svgFont());
    m_renderer->installEventFilter(this);
    // Records the path the renderer reports after loading, not the one the style asked for.
    setMusicFontPath(m_renderer->svgFontPath());
    m_renderer->setMiniBrowserEnabled(
        boolSetting(QSettings(), QStringLiteral("MiniBrowserEnabled"), true));
    if (kv::Score* score = m_document ? m_document->score() : nullptr) {
        const kv::PageSetup& setup = score->modelPrivate()->pageSetup();
        // Orientation 1 swaps the sides: a stored 210 by 297 page is passed on as 297 by 210.
        m_renderer->setPaperSize(setup.orientation == 1
                                     ? QSizeF(setup.paperHeight, setup.paperWidth)
                                     : QSizeF(setup.paperWidth, setup.paperHeight));
        m_renderer->setTopMargin(float(setup.marginTop));
        m_renderer->setLeftMargin(float(setup.marginLeft));
        m_renderer->setRightMargin(float(setup.marginRight));
        m_renderer->setBottomMargin(float(setup.marginBottom));
    }
    connect(m_renderer, &KVRenderer::sizeChanged, this, &DocumentView::rendererScrollUpdate);
    connect(m_renderer, &KVRenderer::zoomChanged, this, &DocumentView::rendererScrollUpdate);
    connect(m_renderer, &KVRenderer::viewportMoved, this, &DocumentView::rendererScrollUpdate);
    connect(m_horizontalBar, &QScrollBar::valueChanged, this, &DocumentView::rendererMoveViewport);
    connect(m_verticalBar, &QScrollBar::valueChanged, this, &DocumentView::rendererMoveViewport);

    m_layout->addWidget(m_renderer, 0, 0);
    m_layout->addWidget(m_horizontalBar, 1, 0);
    m_layout->addWidget(m_verticalBar, 0, 1);
    m_layout->addWidget(m_trackCursorButton, 1, 1);
    const DocumentHost* host = this->host();
    // Without a host the bars are shown.
    setScrollBarsVisible(!(host && host->isMainWindowFullScreen()));
    connect(m_trackCursorButton, &QPushButton::toggled, this,
            &DocumentView::rendererToggleTrackCursor);

    if (!m_document)
        return;
    connect(m_document.get(), &Document::documentModified, this,
            &DocumentView::shouldUpdateDocumentName);
    connect(m_document.get(), &Document::documentSaved, this,
            &DocumentView::shouldUpdateDocumentName);
    connect(m_document.get(), &Document::fileNameChanged, this,
            &DocumentView::shouldUpdateDocumentName);
    connect(m_document.get(), &Document::playChanged, this, &DocumentView::documentRequestPlaying);

    // The score's views must exist before the code below reads view 0 and calls showTrack().
    createScoreViews();
    if (kv::ScoreCursor* cursor = scoreCursor()) {
        cursor->moveToTrackAndBarIndex(0, 0, false);
        cursor->firstBeat();
    }
    // 1.0 is a table entry, so this takes the index route and stores zoom index 4.
    zoomFactorValueChanged(1.0f);
    // From here on the document's view list includes this one, so saving gathers its stylesheet
    // and configurations; the destructor takes it out again.
    m_document->addView(this);
    m_multiVoiceEdition = kv::Core::isMultiVoiceEdition();

    // A stringed cursor track starts on the staff the full score shows first.
    kv::ScoreCursor* cursor = scoreCursor();
    // No separate null check is needed below, since scoreCursor() returns a cursor only when there
    // is a score.
    kv::Score* score = m_document->score();
    if (cursor && cursor->isTrackValid() && cursor->track()->isStringed() &&
        score->views().count() > 0) {
        // Tablature wins when the group has both notations: type 2 for tablature, else 1 for
        // standard notation, else 4.
        const kv::TrackViewGroup* group = score->views().view(0)->trackViewGroup(0);
        if (group)
            cursor->setTrackViewType(group->hasTablature()          ? 2
                                     : group->hasStandardNotation() ? 1
                                                                    : 4);
    }
    // createScoreViews() left no view shown, so this always selects one: view 1 if the score has
    // tracks, otherwise the full score.
    showTrack(0);
    m_renderer->ensureCursorVisible(false);
}

DocumentView::~DocumentView()
{
    // Sent first, while the view is still registered with its document and its score views exist.
    emit aboutToBeDeleted(this);
    clearScoreViews();
    if (m_document)
        m_document->removeView(this);
    unsubscribeFromScore();
}

// Null both for a view without a document and for a document without a host, so callers test the
// result.
DocumentHost* DocumentView::host() const
{
    return m_document ? m_document->host() : nullptr;
}

float DocumentView::zoomFactor() const
{
    return m_renderer->zoom();
}

int DocumentView::displayMode() const
{
    return m_renderer->displayMode();
}

int DocumentView::pageColumnCount() const
{
    return m_renderer->pageColumnCount();
}

// Assigns into the existing object because the renderer holds a pointer to it; replacing the
// object would leave that pointer dangling. Nothing here asks for a redraw.
void DocumentView::setStylesheet(const KVRendererStylesheet& stylesheet)
{
    *m_stylesheet = stylesheet;
}

kv::ScoreCursor* DocumentView::scoreCursor() const
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    return score ? score->cursor() : nullptr;
}

kv::ScoreView* DocumentView::activeScoreView() const
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    return score ? score->views().activeView() : nullptr;
}

void DocumentView::setScrollBarsVisible(bool visible)
{
    m_verticalBar->setVisible(visible);
    m_horizontalBar->setVisible(visible);
    m_trackCursorButton->setVisible(visible);
    // The one-pixel margin goes with the bars, so without them the renderer reaches the widget's
    // edge.
    const int margin = visible ? 1 : 0;
    m_layout->setContentsMargins(margin, margin, margin, margin);
}

bool DocumentView::isPlaying() const
{
    // Any state other than stopped counts as playing.
    return m_document && !m_document->isStopped();
}

void DocumentView::setSmoothScrolling(bool on)
{
    g_smoothScrolling = on;
    KVRenderer::setSmoothScrolling(on);
}

bool DocumentView::smoothScrolling()
{
    return g_smoothScrolling;
}

void DocumentView::shouldUpdateDocumentName()
{
    if (!m_document)
        return;
    QString name = documentDisplayName(*m_document);
    // documentDisplayName() returns an empty string for some origins when the document is neither
    // loading nor loaded.
    if (name.isEmpty())
        name = tr("[New score]");
    if (m_document->isModified())
        name += QLatin1Char('*');
    emit tabNameChanged(this, name);
}

// Finds the nearest table entry. The strict comparison lets the smaller entry win a tie: 3.0 lies
// midway between 2.0 and 4.0 and gives index 8. A factor no closer to an entry than to the
// starting value 0, such as 0.1, leaves index at -1 and yields 3.
int DocumentView::zoomIndexForFactor(float factor)
{
    float best = 0.0f;
    int index = -1;
    for (int i = 0; i < int(ZoomTable.size()); ++i) {
        if (std::fabs(ZoomTable[size_t(i)] - factor) < std::fabs(best - factor)) {
            best = ZoomTable[size_t(i)];
            index = i;
        }
    }
    return index < 0 ? 3 : index;
}

void DocumentView::zoomFactorValueChanged(float factor)
{
    const int index = zoomIndexForFactor(factor);
    // The exact comparison is deliberate in effect: 1.1f matches entry 5 and is stored as that
    // index, while 1.3f is only near entry 6 and is kept unrounded as a free zoom.
    if (factor == ZoomTable[size_t(index)]) {
        zoomFactorIndexChanged(index);
        return;
    }
    m_zoomIndex = FreeZoom;
    m_renderer->setZoom(factor);
    rendererScrollUpdate();
}

void DocumentView::zoomFactorIndexChanged(int index)
{
    // Callers that reapply the current zoom pass m_zoomIndex without testing for FreeZoom;
    // returning here keeps the user's factor.
    if (index == FreeZoom)
        return;
    m_zoomIndex = index;
    float factor = 1.0f;
    if (index >= 0 && index < int(ZoomTable.size())) {
        factor = ZoomTable[size_t(index)];
    } else if (m_renderer->displayMode() != VerticalScreenDisplay) {
        // The fit compares the renderer's size with the page plus 60 in each direction. A 1000 by
        // 800 renderer and a 740 by 1140 page give fx = 1000 / 800 = 1.25 and fy = 800 / 1200 =
        // 0.667; FitPage takes the smaller. In vertical screen mode this branch is skipped and a
        // fit index means factor 1.
        const float w = float(m_renderer->width());
        const float h = float(m_renderer->height());
        const QSize page = m_renderer->pageSize();
        const float pw = float(page.width() + 60);
        const float ph = float(page.height() + 60);
        const float fx = pw != 0.0f ? w / pw : 1.0f;
        const float fy = ph != 0.0f ? h / ph : 1.0f;
        if (index == FitWidth)
            factor = fx;
        else if (index == FitHeight)
            factor = fy;
        else if (index == FitPage)
            factor = fy < fx ? fy : fx;
        // Cuts to whole percents instead of rounding, so 0.667 becomes 0.66 and a fitted page does
        // not grow past the space measured.
        factor = std::trunc(factor * 100.0f) / 100.0f;
    }
    m_renderer->setZoom(factor);
    rendererScrollUpdate();
    emit zoomChanged();
}

// The mode setters differ only in the renderer slot they pass; applyDisplayMode() does the shared
// work around it.
void DocumentView::setPageMode()
{
    applyDisplayMode(&KVRenderer::setPageMode);
}

void DocumentView::setPageModeTwoByColumn()
{
    applyDisplayMode(&KVRenderer::setPageModeTwoByColumn);
}

void DocumentView::setParchmentMode()
{
    applyDisplayMode(&KVRenderer::setParchmentMode);
}

void DocumentView::setVerticalScreenMode()
{
    applyDisplayMode(&KVRenderer::setVerticalScreenMode);
}

void DocumentView::setHorizontalScreenMode()
{
    applyDisplayMode(&KVRenderer::setHorizontalScreenMode);
}

// A display mode is a way of looking at the score, not a change of it: the document stays
// unmodified.
void DocumentView::applyDisplayMode(void (KVRenderer::*slot)())
{
    // The view is switched before the renderer changes mode, and the fit follows both, because it
    // depends on the mode and page size then in force.
    const DocumentHost* host = this->host();
    if (host && host->forceMultiTrackOnHorizontalView())
        switchViewForDisplayMode(slot == &KVRenderer::setHorizontalScreenMode);
    (m_renderer->*slot)();
    // The unsigned cast turns a negative index into a huge number, so one comparison catches
    // everything outside 0 to 10. Table zooms need no recalculation.
    if (unsigned(m_zoomIndex) > unsigned(ZoomTable.size() - 1))
        zoomFactorIndexChanged(m_zoomIndex);
    rendererScrollUpdate();
    emit displayChanged();
}

void DocumentView::switchViewForDisplayMode(bool horizontal)
{
    const kv::Score* score = m_document ? m_document->score() : nullptr;
    const kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    if (!cursor || !cursor->isTrackValid())
        return;
    const int track = cursor->trackIndex();
    if (!horizontal) {
        // The pages show the cursor's track on its own.
        setDisplayedView(track + 1);
        return;
    }
    // The horizontal screen shows every track, when the full score shows the cursor's.
    const kv::ScoreView* full = score->views().count() > 0 ? score->views().view(0) : nullptr;
    // If the full score hides the cursor's track, the current view stays, so the cursor is not
    // left on a track that cannot be seen.
    const kv::TrackViewGroup* group = full ? full->trackViewGroupOfTrack(track) : nullptr;
    if (group && group->isVisible())
        setDisplayedView(0);
}

void DocumentView::rendererScrollUpdate()
{
    const QPoint position = m_renderer->viewportPosition();
    const QSize scene = m_renderer->sceneSize();
    const QSize visible = m_renderer->visibleSceneSize();
    // Setting a range or value would otherwise emit valueChanged, and rendererMoveViewport() would
    // push half-updated bar positions back into the renderer.
    const QSignalBlocker blockHorizontal(m_horizontalBar);
    const QSignalBlocker blockVertical(m_verticalBar);
    m_horizontalBar->setEnabled(scene.width() - visible.width() > 0);
    m_verticalBar->setEnabled(scene.height() - visible.height() > 0);
    m_horizontalBar->setPageStep(visible.width());
    m_horizontalBar->setSingleStep(15);
    // The range must precede the value, which the bar clamps to it. A scene 1000 wide with 400
    // visible gives 0 to 600; a scene that fits gives 0 to 0 and a disabled bar.
    m_horizontalBar->setRange(0, std::max(0, scene.width() - visible.width()));
    m_horizontalBar->setValue(position.x());
    m_verticalBar->setPageStep(visible.height());
    m_verticalBar->setSingleStep(15);
    m_verticalBar->setRange(0, std::max(0, scene.height() - visible.height()));
    m_verticalBar->setValue(position.y());
}

void DocumentView::rendererMoveViewport(int)
{
    // The signal's argument is ignored because either bar may have sent it; both positions are
    // read afresh.
    m_renderer->moveViewport(m_horizontalBar->value(), m_verticalBar->value(), true, false);
}

void DocumentView::requestDisplayUpdate(int bar)
{
    // -1 means no particular bar changed; the cursor is still brought into view and the renderer
    // repainted.
    if (bar != -1)
        m_renderer->updateBar(bar);
    m_renderer->ensureCursorVisible(false);
    m_renderer->update();
}

void DocumentView::requestDisplayFullUpdate()
{
    m_renderer->updateAll();
    m_renderer->ensureCursorVisible(false);
    m_renderer->update();
}

void DocumentView::setMiniBrowserEnabled(bool enabled)
{
    // The constructor reads the same key, so views made later start with this choice.
    QSettings().setValue(QStringLiteral("MiniBrowserEnabled"), enabled);
    m_renderer->setMiniBrowserEnabled(enabled);
}

void DocumentView::setDrawShadow(bool on)
{
    KVRenderer::setDrawShadow(on);
    update();
}

void DocumentView::setMultitrack(bool on)
{
    if (on) {
        setDisplayedView(0);
        return;
    }
    const kv::ScoreCursor* cursor = scoreCursor();
    // Without a valid cursor track, view 1, the first track, is used.
    setDisplayedView(cursor && cursor->isTrackValid() ? cursor->trackIndex() + 1 : 1);
}

void DocumentView::documentRequestPlaying(bool on)
{
    // Only the start of playback matters here: marks left from an earlier run are cleared before
    // play() is announced.
    if (!on)
        return;
    clearPlayingMarks();
    emit play();
}

void DocumentView::rendererToggleTrackCursor(bool on)
{
    m_trackCursor = on;
    // Switching tracking on jumps to the cursor at once; switching it off leaves the viewport
    // where it is.
    if (on) {
        m_renderer->ensureCursorVisible(false);
        m_renderer->update();
    }
}

void DocumentView::refreshRenderer(bool force)
{
    // With tracking off, only a forced call scrolls and repaints.
    if (force || m_trackCursor) {
        m_renderer->ensureCursorVisible(false);
        m_renderer->update();
    }
}

void DocumentView::closeEvent(QCloseEvent* event)
{
    emit closed(this);
    QWidget::closeEvent(event);
}

void DocumentView::setDesignMode(bool on)
{
    const int flags = m_renderer->renderFlags();
    // Changes the design bit alone and preserves the other render flags.
    m_renderer->setRenderFlags(on ? flags | RenderDesignMode : flags & ~int(RenderDesignMode));
}

bool DocumentView::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_renderer && event->type() == QEvent::Wheel) {
        // Wheel events over the renderer are handed to a scroll bar, whose valueChanged then moves
        // the viewport. A purely horizontal turn goes to the horizontal bar; a diagonal one goes
        // to the vertical bar. Returning true keeps the renderer from handling the event as well.
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = wheel->angleDelta().x() != 0 && wheel->angleDelta().y() == 0
                              ? static_cast<QScrollBar*>(m_horizontalBar)
                              : static_cast<QScrollBar*>(m_verticalBar);
        QCoreApplication::sendEvent(bar, event);
        return true;
    }
    return QWidget::eventFilter(object, event);
}

void DocumentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rendererScrollUpdate();
    // A fit depends on the widget's size and is recomputed; table and free zooms keep their
    // factor.
    if (unsigned(m_zoomIndex) > unsigned(ZoomTable.size() - 1))
        zoomFactorIndexChanged(m_zoomIndex);
}

// Every switch of the shown view ends here. A negative number or a missing score empties the
// renderer.
void DocumentView::setDisplayedView(int n)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (n < 0 || !score) {
        m_shownView = -1;
        m_renderer->setScoreView(nullptr);
    } else {
        if (kv::ScoreCursor* cursor = score->cursor()) {
            cursor->setTrackViewType(cursor->trackViewType());
            cursor->setStaffIndex(cursor->staffIndex());
        }
        kv::ScoreViewCollection& views = score->views();
        // A number past the end falls back to the full score: with three views, 5 becomes 0.
        const int shown = n < views.count() ? n : 0;
        // Must be compared before m_shownView is overwritten on the next line.
        const bool changed = shown != m_shownView;
        m_shownView = shown;
        // Keeps activeScoreView() in agreement with what the renderer draws.
        views.setActiveView(shown);
        m_renderer->setScoreView(views.view(shown));
        if (unsigned(m_zoomIndex) > unsigned(ZoomTable.size() - 1))
            zoomFactorIndexChanged(m_zoomIndex);
        m_renderer->setFocus(Qt::OtherFocusReason);
        // Showing another view (the whole score or one track) is no change of the document.
        m_renderer->ensureCursorVisible(changed);
    }
    emit displayChanged();
    rendererScrollUpdate();
}

void DocumentView::showTrack(int track)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return;
    // If the view on screen already contains the track, a repaint is enough. The full score
    // therefore stays up when it includes the track, instead of giving way to the single-track
    // view.
    if (m_shownView >= 0) {
        const kv::ScoreView* view = score->views().view(m_shownView);
        if (view && view->containsTrackIndex(track)) {
            m_renderer->update();
            return;
        }
        // The marks of a playing position belong to the view that goes.
        clearPlayingMarks();
    }
    setDisplayedView(score->hasTracks() ? track + 1 : 0);
}

bool DocumentView::isTrackVisible(int track) const
{
    const kv::Score* score = m_document ? m_document->score() : nullptr;
    const kv::ScoreView* full =
        score && score->views().count() > 0 ? score->views().view(0) : nullptr;
    const kv::TrackViewGroup* group = full ? full->trackViewGroupOfTrack(track) : nullptr;
    // A track without a group in the full score, or a score without views, counts as not visible.
    return group && group->isVisible();
}

void DocumentView::toggleTrackVisibility(int track)
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    const kv::ScoreView* full =
        score && score->views().count() > 0 ? score->views().view(0) : nullptr;
    kv::TrackViewGroup* group = full ? full->trackViewGroupOfTrack(track) : nullptr;
    if (!group)
        return;
    const kv::ScoreCursor* cursor = score->cursor();
    // When the cursor's own track is toggled, its single-track view is shown first, so hiding it
    // in the full score does not take it off the screen.
    if (cursor && cursor->isTrackValid() && cursor->trackIndex() == track)
        setDisplayedView(track + 1);
    group->setVisible(!group->isVisible());
    // The window refreshes its features, the display-mode controls among them.
    emit displayChanged();
    // Visibility belongs to the full score's group, so the score view is rebuilt only when that
    // view is shown. The test reads m_shownView after the possible switch above.
    if (m_shownView == 0)
        m_renderer->refreshScoreView();
    m_renderer->refresh();
}

void DocumentView::createScoreViews()
{
    kv::Score* score = m_document ? m_document->score() : nullptr;
    if (!score)
        return;
    // Removes earlier views and leaves m_shownView at -1, so the caller must select a view
    // afterwards, as the constructor does with showTrack(0).
    clearScoreViews();
    StandardScoreViews::create(*score);
    emit displayChanged();
}

void DocumentView::clearScoreViews()
{
    m_shownView = -1;
    // The renderer lets go of its view before the views are deleted; the other order would leave
    // it with a dangling pointer.
    m_renderer->setScoreView(nullptr);
    if (kv::Score* score = m_document ? m_document->score() : nullptr)
        StandardScoreViews::deleteAll(*score);
}

void DocumentView::print(QPrinter* printer)
{
    // A PDF and the printer's queue name the score by its title, or else by the document's name.
    if (printer && m_document) {
        const kv::Score* score = m_document->score();
        QString title =
            score ? QString::fromStdString(score->property(kv::ScoreProperty::Title)) : QString();
        // Trimming serves only this test: a title of blanks falls back to the document's name,
        // while a real title keeps its spaces.
        if (title.trimmed().isEmpty())
            title = documentDisplayName(*m_document);
        // Set before printing starts, so that the job carries the name.
        printer->setDocName(title);
    }
    if (m_renderer->print(printer))
        return;
    // Without a document there is no host to ask, and the message goes to the silent presenter.
    MessagePresenter& messages = m_document ? m_document->messages() : MessagePresenter::none();
    messages.critical(nullptr, tr("Printer error"),
                      tr("No printer installed OR printer error OR device is busy OR "
                         "file is read-only. If you want a PDF export, you can choose "
                         "\"file, export, PDF\"."));
}
