/*
 * Scrolls and repaints a bar-by-track grid and turns mouse input on it into moves of the score
 * cursor. Cursor events and mouse input both end in setCurrentBar, which marks the bar and lets
 * updateScrollBars refit the scroll ranges. The scroll bars hold the scroll state: code that wants
 * to scroll sets their value, and their valueChanged signal runs setHScroll or setVScroll, which
 * shift the grid and rulers or change the controller's first visible track. A score must be passed
 * to subscribe before its cursor moves reach followCursor.
 */
#include "playback/barsbag.h"

#include "audio/audiolayer.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentview.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "playback/barsbagbody.h"
#include "playback/barsbagheader.h"
#include "playback/barsbagmarkers.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"
#include "renderer/kvrenderer.h"
#include "widgets/customscrollbar.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>

namespace {

using trackspanel::BarCellWidth;
using trackspanel::RowHeight;

// Pointer travel before a press becomes a drag selection.
constexpr int DragDistance = 5;

// True while the audio output of the shown document's program plays.
bool audioPlaying(const DocumentView* view)
{
    // A missing view, document, host or audio output counts as not playing, so the mouse handlers
    // need no checks of their own for these.
    const Document* document = view ? view->document() : nullptr;
    const DocumentHost* host = document ? document->host() : nullptr;
    const AudioLayer* audio = host ? host->audioOutput() : nullptr;
    return audio && audio->isPlaying();
}

// Without a master track the count is 0, so selectAt refuses every bar.
int masterBarCount(const kv::Score& score)
{
    return score.masterTrack() ? score.masterTrack()->masterBarCount() : 0;
}

// Puts a scroll bar back to an empty range.
void resetScrollBar(CustomScrollBar* bar)
{
    // If this changes the value, the bar emits valueChanged and the connected slot brings the view
    // back to its start along with the bar.
    bar->setValue(bar->minimum());
    bar->setPageStep(1);
    bar->setRange(0, 0);
    bar->setValue(0);
}

} // namespace

const QString& BarsBag::lockButtonStyleSheet()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QString sheet =
        QStringLiteral("QPushButton {background-image: url(:/icons/lock-off.png);"
                       "background-position:center center;border:0px solid #5c5c5c;margin:0px;}"
                       "QPushButton:checked {background-image: url(:/icons/lock-on.png);"
                       "background-position:center center;border:0px solid #5c5c5c;margin:0px;}");
    return sheet;
}

BarsBag::BarsBag(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller)
{
    m_ruler = new BarsBagHeader(this, controller);
    m_grid = new BarsBagBody(this, controller);
    m_markers = new BarsBagMarkers(this, controller);

    m_vertical = new CustomScrollBar(Qt::Vertical, this);
    m_vertical->setBottomEdgeFlag(true);
    m_vertical->setFixedWidth(trackspanel::ScrollBarThickness);
    m_vertical->setSingleStep(RowHeight);
    // Stays hidden until updateScrollBars finds a score, a view and at least one visible row.
    m_vertical->hide();

    m_horizontal = new CustomScrollBar(Qt::Horizontal, this);
    m_horizontal->setLeftEdgeFlag(true);
    m_horizontal->setRightEdgeFlag(true);
    m_horizontal->setFixedHeight(trackspanel::ScrollBarThickness);
    m_horizontal->setSingleStep(BarCellWidth);

    m_lock = new QPushButton(this);
    m_lock->setFlat(true);
    m_lock->setCheckable(true);
    // Following is on from the start. No signal of the button is connected: updateScrollBars reads
    // its state, so a toggle takes effect at the next update.
    m_lock->setChecked(true);
    m_lock->setFixedSize(16, 16);
    m_lock->setFocusPolicy(Qt::NoFocus);
    m_lock->setToolTip(tr("Keep the current bar viewable when playing"));
    m_lock->setStyleSheet(lockButtonStyleSheet());

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignLeft);
    column->addWidget(m_ruler);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    auto* gridBox = new QVBoxLayout;
    gridBox->setSpacing(0);
    gridBox->addWidget(m_grid);
    middle->addLayout(gridBox);
    middle->addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Maximum));
    middle->addWidget(m_vertical);
    column->addLayout(middle);
    column->addWidget(m_markers);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->addWidget(m_horizontal);
    bottom->addWidget(m_lock);
    column->addLayout(bottom);

    // The ignored vertical policy makes layouts disregard the height from sizeHint and give the
    // panel whatever room there is.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Connected last, because setHScroll uses the grid and both rulers, which must exist by then.
    connect(m_horizontal, &QScrollBar::valueChanged, this, &BarsBag::setHScroll);
    connect(m_horizontal, &QScrollBar::sliderPressed, this, &BarsBag::onSliderPressed);
    connect(m_horizontal, &QScrollBar::sliderReleased, this, &BarsBag::onSliderReleased);
    connect(m_vertical, &QScrollBar::valueChanged, this, &BarsBag::setVScroll);
}

BarsBag::~BarsBag()
{
    // The scroll bars are children, deleted by the QWidget destructor after this body has run.
    // Cutting the connections first keeps a late signal from calling a slot of an object already
    // half destroyed.
    disconnect(m_horizontal, nullptr, this, nullptr);
    disconnect(m_vertical, nullptr, this, nullptr);
}

QSize BarsBag::sizeHint() const
{
    const int height = m_controller ? m_controller->panelHeight() : trackspanel::panelHeight(0);
    return {m_grid->width(), height};
}

void BarsBag::updateLayout()
{
    m_grid->updateGeometry();
    m_markers->updateGeometry();
    updateGeometry();
}

// Section events go straight to the section ruler, the others to this widget. Each connection made
// here needs its counterpart in unsubscribe, so change both lists together. A null score is
// ignored.
void BarsBag::subscribe(kv::Score* score)
{
    if (!score)
        return;
    auto& bus = score->signalContainer();
    bus.connect<kv::evt::ScoreCursorMoved>(this);
    bus.connect<kv::evt::ModifyBarRange>(this);
    bus.connect<kv::evt::AddBars>(this);
    bus.connect<kv::evt::AnacrusisChanged>(this);
    bus.connect<kv::evt::SetBarSection>(m_markers);
    bus.connect<kv::evt::UnsetBarSection>(m_markers);
}

void BarsBag::unsubscribe(kv::Score* score)
{
    if (!score)
        return;
    auto& bus = score->signalContainer();
    bus.disconnect<kv::evt::ScoreCursorMoved>(this);
    bus.disconnect<kv::evt::ModifyBarRange>(this);
    bus.disconnect<kv::evt::AddBars>(this);
    bus.disconnect<kv::evt::AnacrusisChanged>(this);
    bus.disconnect<kv::evt::SetBarSection>(m_markers);
    bus.disconnect<kv::evt::UnsetBarSection>(m_markers);
}

void BarsBag::onEvent(const kv::evt::ScoreCursorMoved&)
{
    followCursor();
}

void BarsBag::onEvent(const kv::evt::ModifyBarRange&)
{
    update();
    m_grid->update();
}

void BarsBag::onEvent(const kv::evt::AddBars&)
{
    update();
    m_grid->update();
}

void BarsBag::onEvent(const kv::evt::AnacrusisChanged&)
{
    update();
    m_ruler->update();
}

void BarsBag::setCurrentBar(int, int bar)
{
    m_currentBar = bar;
    m_grid->setCurrentBar(bar);
    // While the user holds the horizontal slider, the ranges and value are left alone; otherwise a
    // bar that moves on during playback would pull the slider out of the user's hand.
    if (!m_sliderHeld)
        updateScrollBars();
    update();
    m_grid->update();
}

void BarsBag::updateScrollBars()
{
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    if (!score || !m_controller->documentView()) {
        m_vertical->hide();
        return;
    }
    const int bars = masterBarCount(*score);
    // An empty score counts as one cell wide, which also keeps the division below from dividing by
    // zero.
    const int content = bars > 0 ? BarCellWidth * bars : BarCellWidth;
    const int view = m_grid->width();
    if (float(view) / float(content) >= 1.0f) {
        resetScrollBar(m_horizontal);
    } else {
        m_horizontal->setPageStep(view);
        m_horizontal->setRange(0, m_grid->sizeHint().width() - view);
        const int scroll = m_horizontal->value();
        const int bar = m_currentBar;
        // The test leaves a margin at the left. With cells 20 wide, scroll 100 and view 200, bars
        // 6 to 14 count as in view; bar 5 is fully visible but still triggers a scroll. Bar 15
        // gives 20 * 15 - 100 = 200, which puts its left edge at the middle. setValue also clamps
        // the result to the range set above.
        if (m_lock->isChecked() && bar >= 0 &&
            (bar < scroll / BarCellWidth + 1 || bar > (scroll + view) / BarCellWidth - 1))
            m_horizontal->setValue(
                std::min(std::max(0, BarCellWidth * bar - view / 2), content - view / 2));
    }

    const int rows = m_controller->visibleTrackCount();
    const int tracks = score->trackCount();
    // The range ends with the last track in the last row: 10 tracks in 4 rows give a maximum of 6
    // rows, showing tracks 6 to 9, counted from 0.
    if (rows < tracks) {
        m_vertical->setPageStep(RowHeight * rows);
        m_vertical->setRange(0, RowHeight * (tracks - rows));
    } else {
        resetScrollBar(m_vertical);
    }
    if (rows == 0) {
        m_vertical->hide();
    } else {
        m_vertical->show();
        m_vertical->update();
    }
}

void BarsBag::followCursor()
{
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    const kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    if (!cursor)
        return;
    // Comes before the vertical scroll below, since it normally refreshes the range that clamps
    // the value set there.
    setCurrentBar(cursor->trackIndex(), cursor->barIndex());
    if (cursor->isTrackValid()) {
        const int track = cursor->trackIndex();
        const int first = m_controller->firstVisibleTrack();
        const int rows = m_controller->visibleTrackCount();
        // Scrolls by the least that shows the track. With first 2 and 4 rows, tracks 2 to 5 are
        // visible; track 6 gives 6 + 1 - 4 = 3, track 1 gives 1, and track 4 changes nothing.
        int scrolled = first;
        if (track < first)
            scrolled = track;
        else if (track >= first + rows)
            scrolled = track + 1 - rows;
        if (scrolled != first)
            m_vertical->setValue(RowHeight * scrolled);
    }
    update();
    m_grid->update();
}

void BarsBag::selectAt(QPoint position, bool drag, bool doubleClick)
{
    const int x = position.x();
    if (x > m_grid->geometry().right())
        return;
    const int rulerHeight = m_ruler->height();
    // Adding the scroll value turns a widget position into a grid position: with cells 20 wide,
    // scroll 100 and x 50 give bar 7.
    const int bar = (m_horizontal->value() + x) / BarCellWidth;
    int track = (position.y() - rulerHeight) / RowHeight + m_controller->firstVisibleTrack();
    kv::Score* score = m_controller->score();
    DocumentView* view = m_controller->documentView();
    Document* document = m_controller->document();
    kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    if (!cursor || !view || !document)
        return;
    const int gridY = position.y() - rulerHeight;
    // A press on the ruler above the grid picks a bar but keeps the cursor's track.
    if (gridY < 0)
        track = cursor->trackIndex();
    if (gridY > m_grid->height() - 1)
        return;
    // A drag keeps to the cursor's track even when the pointer crosses other rows. For a click,
    // rows below the last track are ignored.
    if (drag)
        track = cursor->trackIndex();
    else if (track < 0 || track >= score->trackCount())
        return;
    if (bar < 0 || bar >= masterBarCount(*score))
        return;

    setCurrentBar(track, bar);
    // Must be read before the cursor moves, as afterwards both tracks would be the same.
    const bool trackChanged = cursor->trackIndex() != track;
    // The overview moves the cursor itself: it does not follow its own move.
    score->signalContainer().disconnect<kv::evt::ScoreCursorMoved>(this);
    if (doubleClick) {
        cursor->moveToTrackAndBarIndex(track, bar, false);
        cursor->selectBar(bar, 0, track);
    } else {
        document->moveCursorToTrackAndBar(track, bar, drag);
    }
    // Connected again right after the move, so that later moves from elsewhere reach followCursor.
    score->signalContainer().connect<kv::evt::ScoreCursorMoved>(this);

    view->showTrack(track);
    if (KVRenderer* renderer = view->renderer()) {
        renderer->ensureCursorVisible(!drag && trackChanged);
        if (!drag)
            renderer->repaint();
    }
    update();
    m_grid->update();
}

void BarsBag::valueChanged(int) {}

void BarsBag::setHScroll(int value)
{
    m_grid->setHScroll(value);
    // The rulers take the shift of their content, so scrolling right by 40 passes -40, while the
    // grid takes the scroll value itself.
    m_ruler->setXOffset(-value);
    m_markers->setXOffset(-value);
    update();
}

void BarsBag::setVScroll(int value)
{
    // The value is in pixels but the view moves by whole rows: with rows 20 high, a value of 50
    // gives first track 2. The new first track is set before the tracks are laid out.
    m_controller->setFirstVisibleTrack(value / RowHeight);
    m_controller->updateTracksLayout();
    update();
    m_grid->update();
}

void BarsBag::onSliderPressed()
{
    m_sliderHeld = true;
}

void BarsBag::onSliderReleased()
{
    m_sliderHeld = false;
}

void BarsBag::verticalScrollUp()
{
    // No bounds check is needed, here or in verticalScrollDown: setValue clamps to the range, and
    // setVScroll runs only if the value changes.
    m_vertical->setValue(m_vertical->value() - RowHeight);
}

void BarsBag::verticalScrollDown()
{
    m_vertical->setValue(m_vertical->value() + RowHeight);
}

void BarsBag::mousePressEvent(QMouseEvent* event)
{
    // Kept as the origin from which mouseMoveEvent measures the pointer's travel. There is no
    // playback check here, so a press moves the cursor even while audio plays.
    m_pressPosition = event->position().toPoint();
    m_dragging = false;
    selectAt(m_pressPosition, false, false);
    emit mousePressed();
    event->accept();
}

void BarsBag::mouseMoveEvent(QMouseEvent* event)
{
    if (audioPlaying(m_controller->documentView()))
        return;
    const QPoint position = event->position().toPoint();
    // Horizontal and vertical travel are added: 3 and 1 make 4, still a click, while 3 and 2 make
    // 5 and start a drag. Once m_dragging is set the distance no longer matters, so the selection
    // can shrink back to the bar where it began.
    if (!m_dragging && (position - m_pressPosition).manhattanLength() < DragDistance)
        return;
    selectAt(position, true, false);
    m_dragging = true;
}

void BarsBag::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (audioPlaying(m_controller->documentView()))
        return;
    // Qt sends this event in place of the second press, so the drag state is reset here as in
    // mousePressEvent. The first press has already moved the cursor.
    m_dragging = false;
    m_pressPosition = event->position().toPoint();
    selectAt(m_pressPosition, false, true);
    event->accept();
}

void BarsBag::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BarsBag::resizeEvent(QResizeEvent*)
{
    // The page steps, the ranges and whether the current bar is in view depend on the widget's
    // size.
    updateScrollBars();
}
