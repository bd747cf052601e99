/*
 * Connects the tracks panel to the current document view: it makes the rows, decides how many are
 * shown and from which track, and turns header signals and drags into changes. The number of
 * visible rows is stored in the document, the first visible track here, and the layouts of both
 * halves read them back through this class. Changing the document goes through setDocumentView,
 * whose order matters: let go of the old score, switch the view, follow the new score, rebuild the
 * rows, then settle the count and lay out.
 */
#include "playback/trackscontroler.h"

#include "document/document.h"
#include "document/documentview.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "playback/barsbag.h"
#include "playback/barsbagheader.h"
#include "playback/mastertrack.h"
#include "playback/tracksbag.h"
#include "playback/tracksbagheader.h"
#include "playback/tracksmainwidget.h"
#include "playback/trackspanelmetrics.h"
#include "playback/trackview.h"
#include "widgets/customscrollbar.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QScrollBar>

// The factory asks for the score at each call, so rows are made for the document current at that
// moment.
TracksControler::TracksControler(QWidget* parent)
    : m_rowFactory([this](int track, QWidget* column) -> TracksPanelRow* {
          return TrackView::create(this, score(), track, column);
      })
{
    // Made once the members it asks about are set.
    m_panel = new TracksMainWidget(parent, this);
    m_panel->setObjectName(QStringLiteral("tracksPanel"));
    TracksBagHeader* header = tracksBag()->header();
    connect(header, &TracksBagHeader::addTrackClicked, this, &TracksControler::addTrack);
    connect(header, &TracksBagHeader::delTrackClicked, this, &TracksControler::delTrack);
    connect(header, &TracksBagHeader::showTrackInfoClicked, this, &TracksControler::showTrackInfo);
    connect(header, &TracksBagHeader::moveTrackUpClicked, this, &TracksControler::moveTrackUp);
    connect(header, &TracksBagHeader::moveTrackDownClicked, this, &TracksControler::moveTrackDown);
    connect(header, &TracksBagHeader::resetSolo, this, &TracksControler::resetSolo);
    connect(header, &TracksBagHeader::resetMute, this, &TracksControler::resetMute);
    connect(header, &TracksBagHeader::resetView, this, &TracksControler::resetView);
    // Dragging on the tool bar or the ruler changes the number of rows; eventFilter receives those
    // mouse events.
    header->installEventFilter(this);
    barsBag()->ruler()->installEventFilter(this);
    relayout();
}

TracksControler::~TracksControler()
{
    // Dropped first, so that a view going away can no longer call setDocumentView on a controller
    // being destroyed.
    disconnect(m_viewDeletion);
    // The panel may outlive the controller in its layout: it must not follow the score.
    if (m_panel) {
        tracksBag()->unsubscribe(score());
        barsBag()->unsubscribe(score());
    }
}

QWidget* TracksControler::mainWidget() const
{
    return m_panel;
}

TracksMainWidget* TracksControler::panel() const
{
    return m_panel;
}

TracksBag* TracksControler::tracksBag() const
{
    return m_panel->tracksBag();
}

BarsBag* TracksControler::barsBag() const
{
    return m_panel->barsBag();
}

MasterTrack* TracksControler::masterTrack() const
{
    return tracksBag()->masterTrack();
}

void TracksControler::show()
{
    m_panel->show();
}

void TracksControler::hide()
{
    m_panel->hide();
}

bool TracksControler::isVisible() const
{
    // Tells whether the panel was hidden explicitly: inside a window not yet shown it still counts
    // as visible.
    return !m_panel->isHidden();
}

Document* TracksControler::document() const
{
    // Without a view this is null, and from it follow a null score and a visible count of 0.
    return m_view ? m_view->document() : nullptr;
}

kv::Score* TracksControler::score() const
{
    const Document* doc = document();
    return doc ? doc->score() : nullptr;
}

int TracksControler::currentBar() const
{
    return barsBag()->currentBar();
}

void TracksControler::setCurrentBar(int bar)
{
    if (bar == barsBag()->currentBar())
        return;
    barsBag()->setCurrentBar(0, bar);
    barsBag()->update();
}

int TracksControler::visibleTrackCount() const
{
    const Document* doc = document();
    return doc ? doc->preferredTrackCount() : 0;
}

void TracksControler::setVisibleTrackCount(int count)
{
    Document* doc = document();
    if (!doc)
        return;
    // How many rows the panel shows is no change of the score: the document stays unmodified.
    doc->setPreferredTrackCount(count);
    // Updates the rows and the drag cursor, then relayout fits the bars and the panel height to
    // the new count.
    updateTracksLayout();
    relayout();
}

void TracksControler::setFirstVisibleTrack(int track)
{
    if (track == m_firstVisibleTrack)
        return;
    m_firstVisibleTrack = track;
    tracksBag()->updateLayout();
}

int TracksControler::panelHeight() const
{
    return trackspanel::panelHeight(visibleTrackCount());
}

int TracksControler::maxVisibleTrackCount() const
{
    using namespace trackspanel;
    // The room is measured from below the window's top bar to the panel's present bottom edge,
    // less the toolbar and the panel's fixed parts. If 100 pixels were left and a row took 30, 3
    // rows would fit. When either bar is not found the answer is -1, which callers take as no
    // limit.
    const QWidget* window = m_panel->window();
    const auto* topBar = window->findChild<QWidget*>(QStringLiteral("widget_topBar"));
    const auto* toolbar = window->findChild<QWidget*>(QStringLiteral("widget_documentToolbar"));
    if (!topBar || !toolbar)
        return -1;
    const int bottom = m_panel->mapToGlobal(QPoint(0, m_panel->height() - 1)).y();
    const int top = topBar->mapToGlobal(QPoint(0, topBar->height())).y();
    return (bottom - top - toolbar->height() - FooterHeight - MasterRowHeight - HeaderHeight -
            ScrollBarThickness) /
           RowHeight;
}

void TracksControler::relayout()
{
    // The panel height is fixed from the visible row count, so a change of that count shows fully
    // only after this has run.
    tracksBag()->updateLayout();
    barsBag()->updateLayout();
    tracksBag()->update();
    barsBag()->update();
    m_panel->setFixedHeight(panelHeight());
    m_panel->updateGeometry();
    m_panel->update();
    updateBarsBagScrollBars();
}

void TracksControler::updateBarsBag(int, bool)
{
    updateBarsBag();
}

void TracksControler::updateBarsBag(int)
{
    updateBarsBag();
}

void TracksControler::updateBarsBag()
{
    // Lighter than relayout: the track rows and the scroll bars are left alone.
    barsBag()->updateLayout();
    barsBag()->update();
    m_panel->setFixedHeight(panelHeight());
    m_panel->updateGeometry();
}

void TracksControler::updateBarsBagScrollBars()
{
    barsBag()->updateScrollBars();
}

void TracksControler::updateTracksLayout()
{
    tracksBag()->updateLayout();
    // The split cursor appears only when there are at least two rows to choose between.
    const Qt::CursorShape shape =
        tracksBag()->rows().size() >= 2 ? Qt::SplitVCursor : Qt::ArrowCursor;
    tracksBag()->header()->setCursor(shape);
    barsBag()->ruler()->setCursor(shape);
}

void TracksControler::updateHeaderButtons()
{
    tracksBag()->header()->updateButtons();
}

void TracksControler::setStoppedState()
{
    tracksBag()->setState(TracksPanelRow::Stopped);
}

void TracksControler::setPlayingState()
{
    tracksBag()->setState(TracksPanelRow::Playing);
}

void TracksControler::setLoadingState()
{
    tracksBag()->setState(TracksPanelRow::Loading);
}

void TracksControler::updateMasterPanForMidi()
{
    masterTrack()->updatePanForMidi();
}

TracksPanelRow* TracksControler::makeRow(int track)
{
    // A missing factory or a refused row gives null, which callers must test. The index is
    // corrected here because TracksBag relies on it to find rows.
    TracksPanelRow* row = m_rowFactory ? m_rowFactory(track, tracksBag()) : nullptr;
    if (row && row->trackIndex() != track)
        row->setTrackIndex(track);
    return row;
}

void TracksControler::createTracksBag()
{
    tracksBag()->updateLayout();
    const kv::Score* s = score();
    if (!s || s->trackCount() == 0)
        return;
    QList<TracksPanelRow*> rows;
    // adoptRows appends, so any earlier rows must be deleted before this. The new rows stay out of
    // sight until the caller runs a layout.
    for (int track = 0; track < s->trackCount(); ++track) {
        if (TracksPanelRow* row = makeRow(track))
            rows.append(row);
    }
    tracksBag()->adoptRows(rows);
}

void TracksControler::setDocumentView(DocumentView* view)
{
    if (view == m_view)
        return;
    // Done while m_view is still the old view, because score() is derived from it.
    if (kv::Score* previous = score()) {
        tracksBag()->unsubscribe(previous);
        barsBag()->unsubscribe(previous);
    }
    // Closing the view puts the old document's count back to 0, which the code below reads as no
    // choice made, and shrinks the panel while that document can still be reached.
    if (!view && m_view && m_view->document()) {
        m_view->document()->setPreferredTrackCount(0);
        relayout();
    }
    disconnect(m_viewDeletion);
    m_view = view;
    if (m_view) {
        // There is one connection handle, so the old connection is cut before it is overwritten.
        // The comparison ignores a view that is no longer the current one.
        m_viewDeletion =
            connect(m_view, &DocumentView::aboutToBeDeleted, this, [this](DocumentView* deleted) {
                if (deleted == m_view)
                    setDocumentView(nullptr);
            });
    }
    if (kv::Score* s = score()) {
        tracksBag()->subscribe(s, document()->conductor());
        barsBag()->subscribe(s);
    }
    tracksBag()->deleteRows();
    createTracksBag();

    if (kv::Score* s = score()) {
        Document* doc = document();
        // A count of 0 means no choice yet and asks for all rows. The result is then capped by the
        // room and by the track count: a preference of 6 with room for 5 and 3 tracks gives 3, and
        // a preference of 4 with 10 tracks stays 4. A score without tracks gives 0.
        int n = doc->preferredTrackCount();
        if (n == 0)
            n = trackspanel::AllRows;
        const int maximum = maxVisibleTrackCount();
        if (maximum >= 0 && n > maximum)
            n = maximum;
        if (s->trackCount() > 0) {
            if (n == trackspanel::AllRows)
                n = s->trackCount();
            n = std::min(n, s->trackCount());
        } else {
            n = 0;
        }
        doc->setPreferredTrackCount(n);
        relayout();
        // updateLayout sets the view buttons of shown rows only; this loop also reaches the rows
        // outside the window.
        for (int track = 0; track < s->trackCount(); ++track) {
            if (m_view->isTrackVisible(track))
                tracksBag()->setRowViewChecked(track, true);
        }
    }
    // The window goes back to the first track, and the relayout that follows applies it.
    m_firstVisibleTrack = 0;
    relayout();
    if (const kv::Score* s = score(); s && s->cursor())
        setCurrentBar(s->cursor()->barIndex());
    // setCurrentBar returns early when the bar number is unchanged, so the repaint for the new
    // score is asked for here.
    barsBag()->update();
    updateTracksLayout();
    updateHeaderButtons();
    barsBag()->verticalScrollBar()->setValue(0);
    updateBarsBagScrollBars();
}

bool TracksControler::toggleTrackView(int track)
{
    if (!m_view)
        return false;
    // Hiding a track from the view is no change of the score: the document stays unmodified.
    m_view->toggleTrackVisibility(track);
    // Returns the state after the toggle, so the caller can match its button to it; without a view
    // it is false.
    return m_view->isTrackVisible(track);
}

void TracksControler::clickRows(QAbstractButton* (TracksPanelRow::*pick)() const,
                                bool clickWhenChecked)
{
    // Real clicks are sent, so each row's own handling does the work. Only buttons in the given
    // state are clicked: with solo on, off, on, the first and third are clicked and all end off.
    // The copy keeps the loop valid if a click changes the row list.
    const QList<TracksPanelRow*> rows = tracksBag()->rows();
    for (TracksPanelRow* row : rows) {
        QAbstractButton* button = (row->*pick)();
        if (button && button->isChecked() == clickWhenChecked)
            button->click();
    }
}

void TracksControler::resetSolo()
{
    clickRows(&TracksPanelRow::soloButton, true);
}

void TracksControler::resetMute()
{
    clickRows(&TracksPanelRow::muteButton, true);
}

void TracksControler::resetView()
{
    // The opposite test from solo and mute: the unchecked buttons are clicked, so hidden tracks
    // come back.
    clickRows(&TracksPanelRow::viewButton, false);
}

void TracksControler::showTrackInfo()
{
    emit trackInfoRequested();
}

void TracksControler::addTrack() {}

void TracksControler::delTrack() {}

void TracksControler::moveTrackUp() {}

void TracksControler::moveTrackDown() {}

void TracksControler::setEqVisibility(bool) {}

bool TracksControler::eventFilter(QObject* watched, QEvent* event)
{
    const bool header = watched == tracksBag()->header() || watched == barsBag()->ruler();
    // A press becomes the origin of the drag, so the step right after it sees a distance of 0.
    // Press and move events are consumed here and do not reach the tool bar or the ruler.
    if (header && event->type() == QEvent::MouseButtonPress) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        m_lastDrag = global;
        dragStep(global);
        return true;
    }
    if (header && event->type() == QEvent::MouseMove) {
        dragStep(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TracksControler::dragStep(QPoint global)
{
    using namespace trackspanel;
    const kv::Score* s = score();
    if (!s || s->trackCount() == 0)
        return;
    // The distance counts from the last accepted step, not the last event, so slow small moves add
    // up until they reach DragRowStep.
    const int dy = global.y() - m_lastDrag.y();
    if (std::abs(dy) < DragRowStep)
        return;
    const int top = tracksBag()->header()->mapToGlobal(tracksBag()->pos()).y();
    // Rows are counted from the pointer down to the column's bottom, less the footer and master
    // row. If the bottom were at 900, the pointer at 600, those two parts 60 high and a row 30,
    // the result would be 8; dragging upwards gives more rows.
    int n = (tracksBag()->sizeHint().height() + top - global.y() - FooterHeight - MasterRowHeight) /
            RowHeight;
    m_lastDrag = global;
    const int maximum = maxVisibleTrackCount();
    if (maximum >= 0)
        n = std::min(n, maximum);
    // The minimum is applied last, so it wins over both the room and the track count.
    n = std::max(std::min(n, s->trackCount()), MinimumRowCount);
    // When all tracks are to be shown the window must start at the first one, or the rows before
    // it would stay hidden. It is set before the count, whose setter lays everything out.
    if (n == s->trackCount())
        m_firstVisibleTrack = 0;
    setVisibleTrackCount(n);
}
