/*
 * Lays the controller's score out as a grid of track rows and bar columns and paints it, shifted
 * by the scroll offset. A paint asks cells() for plain records, which classify each bar through
 * content(), and passes them one by one to drawCell(); the frame from selectionFrame() goes on
 * top. No layout is kept between paints: score, cursor, playing state and offset are read afresh
 * each time. Rows count from firstRowTrack(), and its -1 also warns callers that there may be no
 * score to dereference.
 */
#include "playback/barsbagbody.h"

#include "document/document.h"
#include "kv/bar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"
#include "wyn/conductor.h"

#include <QPainter>

namespace {

using trackspanel::BarCellWidth;
using trackspanel::RowHeight;

// The grid's pictures, plain and for the cursor's track.
struct CellImages
{
    QPixmap firstBackground;
    QPixmap background;
    QPixmap firstRunStart;
    QPixmap runStart;
    QPixmap runInside;
    QPixmap runEnd;
};

CellImages loadImages(const QString& prefix)
{
    const QString folder = QStringLiteral(":/icons/kv6/tracks/barsbag_") + prefix;
    auto load = [&](const char* name) { return QPixmap(folder + QLatin1String(name)); };
    // The pictures fill CellImages by position, so this order has to follow the order of its
    // fields.
    return {load("bg_left.png"),  load("bg_mid.png"),  load("bar_most_left.png"),
            load("bar_left.png"), load("bar_mid.png"), load("bar_right.png")};
}

const CellImages& images(bool highlighted)
{
    // Loaded on the first call rather than at program start, because a QPixmap needs the
    // application object to exist.
    static const CellImages plain = loadImages(QString());
    static const CellImages highlight = loadImages(QStringLiteral("highlight_"));
    return highlighted ? highlight : plain;
}

// A score without a master track counts as 0 bars, which leaves cells() with no columns to lay
// out.
int masterBarCount(const kv::Score& score)
{
    return score.masterTrack() ? score.masterTrack()->masterBarCount() : 0;
}

// The cursor's selected bars, first to last.
std::pair<int, int> selectedBars(const kv::ScoreCursor& cursor)
{
    // std::minmax returns references into this local, so the result must be returned as a pair of
    // values. It also puts the two ends in order, whichever of them is larger.
    const kv::ScoreCursor::SelectionRange range = cursor.selectionRange();
    return std::minmax(range.first.barIndex, range.last.barIndex);
}

bool isPlaying(const TracksControler& controller)
{
    const Document* document = controller.document();
    const wyn::Conductor* conductor = document ? document->conductor() : nullptr;
    return conductor && conductor->isPlaying();
}

} // namespace

BarsBagBody::BarsBagBody(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
}

QSize BarsBagBody::sizeHint() const
{
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    if (!score)
        return {0, 0};
    return {BarCellWidth * score->barCount(), RowHeight * score->trackCount()};
}

void BarsBagBody::setHScroll(int value)
{
    // Kept negated so that it can be used directly as the painter's translation; cells() negates
    // it again to find the first column.
    m_xOffset = -value;
    update();
}

void BarsBagBody::setVScroll(int) {}

// Notes on one staff are enough for the whole track, so the staves are searched before the simile
// test, which looks at staff 0 alone. A missing score, track or bar counts as Empty, and that lets
// cells() ask about the bar after the last one it draws.
BarsBagBody::Content BarsBagBody::content(int track, int bar) const
{
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    const kv::Track* t = score ? score->track(track) : nullptr;
    if (!t)
        return Empty;
    for (int staff = 0; staff < t->staffCount(); ++staff) {
        const kv::Bar* b = t->bar(bar, staff);
        if (b && !b->isEmptyOrFullOfRests())
            return Notes;
    }
    const kv::Bar* first = t->bar(bar, 0);
    return first && first->isSimileBar() ? Repeat : Empty;
}

int BarsBagBody::firstRowTrack() const
{
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    if (!score || !m_controller->documentView() || score->trackCount() == 0)
        return -1;
    // A first visible track outside the score falls back to track 0, so callers can index the
    // score with any result that isn't negative.
    const int first = m_controller->firstVisibleTrack();
    return first >= 0 && first < score->trackCount() ? first : 0;
}

QList<BarsBagBody::Cell> BarsBagBody::cells() const
{
    QList<Cell> result;
    const int first = firstRowTrack();
    if (first < 0)
        return result;
    const kv::Score& score = *m_controller->score();
    const kv::ScoreCursor* cursor = score.cursor();
    const int cursorTrack = cursor && cursor->isTrackValid() ? cursor->trackIndex() : -1;
    // The -1 pair is only a filler: without a cursor no row is highlighted, and the selection is
    // compared on highlighted rows only.
    const auto [firstSelected, lastSelected] = cursor ? selectedBars(*cursor) : std::pair{-1, -1};
    const bool playing = isPlaying(*m_controller);
    const int scroll = -m_xOffset;
    const int bars = masterBarCount(score);
    const int firstColumn = scroll / BarCellWidth;
    // The 1 added takes in a column that is cut by the right edge: a width of 10.5 cells at scroll
    // 0 gives 11, so columns 0 to 10 are laid out.
    const int endColumn = std::min(bars, (width() + scroll) / BarCellWidth + 1);
    const int rows = m_controller->visibleTrackCount();

    for (int row = 0, track = first; row < rows && track < score.trackCount(); ++row, ++track) {
        const auto& rgb = score.track(track)->color();
        const QRgb colour = qRgb(rgb[0], rgb[1], rgb[2]);
        const bool highlighted = track == cursorTrack;
        bool inRun = false;
        for (int bar = firstColumn; bar < endColumn; ++bar) {
            const Content holds = content(track, bar);
            Cell cell{bar, row, track, Blank, highlighted, false, colour};
            // Without a valid cursor track, empty bars yield no cell at all, not even a
            // background. The run has to be ended here because the continue skips the assignment
            // below.
            if (holds == Empty && cursorTrack < 0) {
                inRun = false;
                continue;
            }
            // Notes in three bars followed by an empty one give RunStart, RunInside, RunEnd and
            // Blank. A single filled bar is a RunStart. The look ahead accepts Notes only, so a
            // bar before a simile bar is drawn as a RunEnd.
            if (holds != Empty && !inRun)
                cell.shape = RunStart;
            else if (holds != Empty)
                cell.shape = content(track, bar + 1) == Notes ? RunInside : RunEnd;
            inRun = holds != Empty;
            // While playing, the mark follows m_currentBar and the selection is ignored.
            // setCurrentBar() only stores the bar, so the mark moves at the next repaint.
            cell.marked = highlighted && (playing ? bar == m_currentBar
                                                  : bar >= firstSelected && bar <= lastSelected);
            result.append(cell);
        }
    }
    return result;
}

QRect BarsBagBody::selectionFrame() const
{
    const int first = firstRowTrack();
    const kv::ScoreCursor* cursor = first >= 0 ? m_controller->score()->cursor() : nullptr;
    if (!cursor || !cursor->isTrackValid() || isPlaying(*m_controller))
        return {};
    const auto [firstBar, lastBar] = selectedBars(*cursor);
    const int row = cursor->trackIndex() - first;
    // A selection of one bar gets no frame, as its cell is already marked. Bars 2 to 4 give a
    // frame starting at two cell widths and three cell widths wide.
    if (firstBar == lastBar || row < 0 || row >= m_controller->visibleTrackCount())
        return {};
    return {BarCellWidth * firstBar, RowHeight * row + 1, BarCellWidth * (lastBar - firstBar + 1),
            RowHeight - 2};
}

void BarsBagBody::drawCell(QPainter& painter, const Cell& cell) const
{
    const CellImages& pictures = images(cell.highlighted);
    const int x = BarCellWidth * cell.bar;
    const int y = RowHeight * cell.row;
    const bool firstColumn = cell.bar == 0;
    // Column 0 covers pixels 0 to BarCellWidth and each later one starts a pixel after its left
    // edge, so neighbouring backgrounds meet without overlapping.
    const QRect background = firstColumn ? QRect(0, y, BarCellWidth + 1, RowHeight + 1)
                                         : QRect(x + 1, y, BarCellWidth, RowHeight + 1);
    painter.drawPixmap(background, firstColumn ? pictures.firstBackground : pictures.background);
    if (cell.shape == RunStart) {
        // A run's start is one pixel wider than its other parts and covers the last pixel column
        // of the cell to its left. That cell has to be drawn first, which the left-to-right order
        // of cells() ensures.
        const QRect bar(x, y + 1, BarCellWidth + 1, RowHeight - 1);
        // The track's colour goes down first and the picture over it, so the colour shows only
        // where the picture lets it through.
        painter.fillRect(bar, QColor(cell.colour));
        painter.drawPixmap(bar, firstColumn ? pictures.firstRunStart : pictures.runStart);
    } else if (cell.shape != Blank) {
        const QRect bar(x + 1, y + 1, BarCellWidth, RowHeight - 1);
        painter.fillRect(bar, QColor(cell.colour));
        painter.drawPixmap(bar, cell.shape == RunInside ? pictures.runInside : pictures.runEnd);
    }
    if (cell.marked)
        painter.fillRect(QRect(x + 5, y + 5, 15, 13), QColor(25, 25, 25, 200));
}

void BarsBagBody::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(m_xOffset, m_yOffset);
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    if (!score || !m_controller->documentView() || score->trackCount() == 0)
        return;
    for (const Cell& cell : cells())
        drawCell(painter, cell);
    if (const QRect frame = selectionFrame(); !frame.isNull()) {
        painter.setPen(QColor(0, 44, 255, 70));
        painter.setBrush(QColor(0, 44, 255, 40));
        painter.drawRect(frame);
    }
    painter.setPen(QColor(0x32, 0x32, 0x32));
    // The last column ends at pixel BarCellWidth times the bar count, so the closing line stands
    // directly to its right.
    const int end = BarCellWidth * masterBarCount(*score) + 1;
    painter.drawLine(end, 0, end, height());
}
