/*
 * Stacks the tool bar, a window of track rows, the master row and the footer, and edits the row
 * list as score events arrive. The rule behind it all is that a row's position in the list equals
 * its track index, so each insertion, removal or swap renumbers the rows before anything is laid
 * out. Handlers change the list first and then go through the controller, which calls back into
 * updateLayout. The number of rows shown is kept by the controller, not here.
 */
#include "playback/tracksbag.h"

#include "document/documentview.h"
#include "kv/score.h"
#include "kv/track.h"
#include "playback/mastertrack.h"
#include "playback/tracksbagfooter.h"
#include "playback/tracksbagheader.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"

namespace {

// Only the normal picture is given here; the header supplies the pointer-over and pressed ones
// itself.
TracksBagHeader::ButtonDescriptor button(const char* image, const QString& toolTip)
{
    return {QStringLiteral(":/icons/kv6/tracks/") + QLatin1String(image), QString(), 15, 14,
            toolTip};
}

// Where a row waits until the next layout places it.
constexpr QRect OutOfSight{0, -40, trackspanel::TrackColumnWidth, trackspanel::RowHeight};

} // namespace

// The three fixed parts must exist before updateLayout, which places them without testing for
// null.
TracksBag::TracksBag(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller)
{
    m_header =
        new TracksBagHeader(this, controller, tr("Track"), button("solo.png", tr("Reset Solo")),
                            button("mute.png", tr("Reset Mute")),
                            button("view_top.png", tr("View")), tr("Vol."), tr("Pan"));
    m_master = new MasterTrack(this, controller);
    m_footer = new TracksBagFooter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_master->setConductor(nullptr);
    updateLayout();
}

TracksBag::~TracksBag() = default;

void TracksBag::adoptRows(const QList<TracksPanelRow*>& rows)
{
    for (TracksPanelRow* row : rows) {
        row->setParent(this);
        row->setGeometry(OutOfSight);
        m_rows.append(row);
    }
}

void TracksBag::deleteRows()
{
    // The list is emptied before the layout runs, because updateLayout walks it and would touch
    // deleted rows.
    qDeleteAll(m_rows);
    m_rows.clear();
    updateLayout();
}

void TracksBag::updateLayout()
{
    using namespace trackspanel;
    m_header->setGeometry(0, 0, TrackColumnWidth, HeaderHeight);
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    const DocumentView* view = m_controller ? m_controller->documentView() : nullptr;
    int shown = 0;
    if (score && view && score->trackCount() > 0) {
        const int first = m_controller->firstVisibleTrack();
        const int count = m_controller->visibleTrackCount();
        // With first 2 and count 3, the rows at positions 2, 3 and 4 take slots 0, 1 and 2, and
        // the others are hidden above the top edge. The variable shown ends as the number of rows
        // really placed, so the master row closes up even when fewer rows exist than were asked
        // for.
        for (int p = 0; p < m_rows.size(); ++p) {
            TracksPanelRow* row = m_rows[p];
            if (p < first || shown >= count) {
                row->setGeometry(0, -RowHeight, 0, 0);
                row->hide();
                continue;
            }
            row->setGeometry(0, HeaderHeight + RowHeight * shown, TrackColumnWidth, RowHeight);
            row->raise();
            row->show();
            // The button state is looked up by the row's track index, so rows must be renumbered
            // before a layout.
            row->setViewChecked(view->isTrackVisible(row->trackIndex()));
            ++shown;
        }
    } else {
        for (TracksPanelRow* row : std::as_const(m_rows))
            row->hide();
    }
    m_master->setGeometry(0, HeaderHeight + RowHeight * shown, TrackColumnWidth, MasterRowHeight);
    m_footer->setGeometry(0, HeaderHeight + MasterRowHeight + RowHeight * shown, TrackColumnWidth,
                          FooterHeight);
    // The size hint depends on the visible row count, so the parent layout is told to ask again.
    updateGeometry();
}

void TracksBag::subscribe(kv::Score* score, wyn::Conductor* conductor)
{
    // Each event connected here has its disconnect in unsubscribe; an event added to one list must
    // be added to the other. A null score connects nothing, but the master row still gets the
    // conductor.
    if (score) {
        auto& bus = score->signalContainer();
        bus.connect<kv::evt::AddTrack>(this);
        bus.connect<kv::evt::RemoveTrack>(this);
        bus.connect<kv::evt::SwapTrack>(this);
        bus.connect<kv::evt::ScoreCursorMoved>(this);
        bus.connect<kv::evt::TrackNameChanged>(this);
        bus.connect<kv::evt::TrackColorChanged>(this);
        bus.connect<kv::evt::TrackBankChanged>(this);
    }
    m_master->setConductor(conductor);
}

void TracksBag::unsubscribe(kv::Score* score)
{
    if (score) {
        auto& bus = score->signalContainer();
        bus.disconnect<kv::evt::AddTrack>(this);
        bus.disconnect<kv::evt::RemoveTrack>(this);
        bus.disconnect<kv::evt::SwapTrack>(this);
        bus.disconnect<kv::evt::ScoreCursorMoved>(this);
        bus.disconnect<kv::evt::TrackNameChanged>(this);
        bus.disconnect<kv::evt::TrackColorChanged>(this);
        bus.disconnect<kv::evt::TrackBankChanged>(this);
    }
    m_master->setConductor(nullptr);
    // The rows are detached even when the score is null, but they stay in the list until
    // deleteRows.
    for (TracksPanelRow* row : std::as_const(m_rows))
        row->detach();
}

void TracksBag::setRowViewChecked(int track, bool checked)
{
    for (TracksPanelRow* row : std::as_const(m_rows)) {
        if (row->trackIndex() == track) {
            row->setViewChecked(checked);
            return;
        }
    }
}

void TracksBag::setState(TracksPanelRow::State state)
{
    // The loop runs over a copy, so it stays valid if a row's reaction changes m_rows.
    const QList<TracksPanelRow*> rows = m_rows;
    for (TracksPanelRow* row : rows)
        row->setState(state);
    if (state == TracksPanelRow::Stopped)
        m_master->enableControls();
    else
        m_master->disableAutomatedControls();
}

QSize TracksBag::sizeHint() const
{
    const int height = m_controller ? m_controller->panelHeight() : trackspanel::panelHeight(0);
    return {trackspanel::TrackColumnWidth, height};
}

TracksPanelRow* TracksBag::rowAt(int position) const
{
    return position >= 0 && position < m_rows.size() ? m_rows[position] : nullptr;
}

void TracksBag::renumberRows(int from)
{
    // Rows before the start keep their index; a negative start counts as 0.
    for (int p = std::max(from, 0); p < m_rows.size(); ++p)
        m_rows[p]->setTrackIndex(p);
}

void TracksBag::controllerUpdates()
{
    m_controller->updateTracksLayout();
    m_controller->updateHeaderButtons();
    m_controller->updateBarsBagScrollBars();
}

void TracksBag::onEvent(const kv::evt::AddTrack& event)
{
    TracksPanelRow* row = m_controller->makeRow(event.track);
    if (!row)
        return;
    // Both limits and the row count are read before the insertion, since growing depends on
    // whether every old row was shown. With 5 rows all shown and a maximum of 8, 6 is below 8 and
    // the panel grows to 6; with a maximum of 6 it stays at 5. A negative maximum means no limit.
    const int count = m_controller->visibleTrackCount();
    const int maximum = m_controller->maxVisibleTrackCount();
    // The panel grows with the score while it shows every track and has room for one more.
    const bool grow = (maximum < 0 || count + 1 < maximum) && count == m_rows.size();
    row->setParent(this);
    row->setViewChecked(true);
    // An index past the end appends: track 9 with 3 rows goes to position 3.
    const int position = std::clamp(event.track, 0, int(m_rows.size()));
    m_rows.insert(position, row);
    // Renumbering comes before setVisibleTrackCount, which lays the rows out at once.
    renumberRows(position);
    if (grow)
        m_controller->setVisibleTrackCount(count + 1);
    controllerUpdates();
}

void TracksBag::onEvent(const kv::evt::RemoveTrack& event)
{
    // The row is searched by its track index, and an unknown track leaves the panel as it was.
    const int position = int(
        std::find_if(m_rows.cbegin(), m_rows.cend(),
                     [&](const TracksPanelRow* row) { return row->trackIndex() == event.track; }) -
        m_rows.cbegin());
    if (position == m_rows.size())
        return;
    const int count = m_controller->visibleTrackCount();
    // Taken before the row leaves the list. A panel that showed all 5 rows goes down to 4, while
    // one showing 3 of 5 keeps its count of 3.
    const bool showedEveryRow = count == m_rows.size();
    TracksPanelRow* row = m_rows.takeAt(position);
    // The row lets go of the score before it is deleted, and it is out of the list by then, so no
    // layout can reach it.
    row->detach();
    delete row;
    renumberRows(event.track);
    if (showedEveryRow)
        m_controller->setVisibleTrackCount(count - 1);
    controllerUpdates();
    update();
}

void TracksBag::onEvent(const kv::evt::SwapTrack& event)
{
    TracksPanelRow* first = rowAt(event.first);
    TracksPanelRow* second = rowAt(event.second);
    if (!first || !second)
        return;
    // Both rows were fetched before the swap, so each pointer still names its old row and takes
    // the other's index.
    m_rows.swapItemsAt(event.first, event.second);
    second->setTrackIndex(event.first);
    first->setTrackIndex(event.second);
    controllerUpdates();
}

void TracksBag::onEvent(const kv::evt::ScoreCursorMoved& event)
{
    // The flag decides only about the repaint; the layout, buttons and scroll bars are refreshed
    // on each cursor move.
    if (event.flags & 0x1)
        update();
    controllerUpdates();
}

void TracksBag::onEvent(const kv::evt::TrackNameChanged& event)
{
    if (TracksPanelRow* row = rowAt(event.track); row && event.name)
        row->setName(QString::fromStdString(*event.name));
}

void TracksBag::onEvent(const kv::evt::TrackColorChanged& event)
{
    // The colour is read as three components in the order red, green, blue. The bars are refreshed
    // even when no row matches.
    if (TracksPanelRow* row = rowAt(event.track); row && event.rgb)
        row->setColour(qRgb(event.rgb[0], event.rgb[1], event.rgb[2]));
    m_controller->updateBarsBag();
}

void TracksBag::onEvent(const kv::evt::TrackBankChanged& event)
{
    // The event carries only the track number here, so the track itself is fetched from the
    // current score, which may be gone.
    const kv::Score* score = m_controller->score();
    const kv::Track* track = score ? score->track(event.track) : nullptr;
    if (TracksPanelRow* row = rowAt(event.track); row && track)
        row->checkSoundBank(*track);
    m_controller->updateBarsBag();
}
