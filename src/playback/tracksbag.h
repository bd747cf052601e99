#pragma once

#include "playback/trackspanelrow.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

class MasterTrack;
class TracksBagFooter;
class TracksBagHeader;
class TracksControler;

namespace kv {
class Score;
namespace evt {
struct AddTrack;
struct RemoveTrack;
struct SwapTrack;
struct ScoreCursorMoved;
struct TrackNameChanged;
struct TrackColorChanged;
struct TrackBankChanged;
} // namespace evt
} // namespace kv
namespace wyn {
class Conductor;
}

// The left half of the tracks panel: the tool bar, the window of track rows the controller asks
// for (from its first visible track, as many as its visible count), the master row and the
// footer, stacked from the top. Owns the rows it adopts and keeps them in step with the score's
// tracks while subscribed to it. GUI thread only.
class TracksBag : public QWidget
{
    // Its texts are looked up under its own name, not QWidget's.
    Q_DECLARE_TR_FUNCTIONS(TracksBag)

public:
    TracksBag(QWidget* parent, TracksControler* controller);
    ~TracksBag() override;

    TracksBagHeader* header() const { return m_header; }
    MasterTrack* masterTrack() const { return m_master; }
    TracksBagFooter* footer() const { return m_footer; }

    // Row at position p shows track p of the score.
    const QList<TracksPanelRow*>& rows() const { return m_rows; }
    // Takes the rows, in track order, after the ones it has; they stay out of sight until the
    // next layout.
    void adoptRows(const QList<TracksPanelRow*>& rows);
    void deleteRows();
    // Places the tool bar, the visible rows, the master row and the footer.
    void updateLayout();
    // Follows the score's track events and gives the master row the document's conductor.
    void subscribe(kv::Score* score, wyn::Conductor* conductor);
    // Stops following the score; the master row and every row let go of it.
    void unsubscribe(kv::Score* score);
    // Checks or unchecks the view button of the first row of `track`, without a click.
    void setRowViewChecked(int track, bool checked);
    void setState(TracksPanelRow::State state);

    QSize sizeHint() const override;

    void onEvent(const kv::evt::AddTrack& event);
    void onEvent(const kv::evt::RemoveTrack& event);
    void onEvent(const kv::evt::SwapTrack& event);
    void onEvent(const kv::evt::ScoreCursorMoved& event);
    void onEvent(const kv::evt::TrackNameChanged& event);
    void onEvent(const kv::evt::TrackColorChanged& event);
    void onEvent(const kv::evt::TrackBankChanged& event);

private:
    // Rebinds the rows from position `from` on to the tracks at their positions.
    void renumberRows(int from);
    void controllerUpdates();
    TracksPanelRow* rowAt(int position) const;

    TracksControler* m_controller;
    TracksBagHeader* m_header;
    MasterTrack* m_master;
    TracksBagFooter* m_footer;
    QList<TracksPanelRow*> m_rows;
};
