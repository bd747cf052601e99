#pragma once

#include "playback/trackspanelrow.h"

#include <QList>
#include <QWidget>

class MasterTrack;
class TracksBagFooter;
class TracksBagHeader;
class TracksControler;

namespace wyn {
class Conductor;
}

// The left half of the tracks panel: the tool bar, the window of track rows the controller asks
// for (from its first visible track, as many as its visible count), the master row and the
// footer, stacked from the top. Owns the rows it adopts. GUI thread only.
class TracksBag : public QWidget
{
public:
    TracksBag(QWidget* parent, TracksControler* controller);
    ~TracksBag() override;

    TracksBagHeader* header() const { return m_header; }
    MasterTrack* masterTrack() const { return m_master; }
    TracksBagFooter* footer() const { return m_footer; }

    const QList<TracksPanelRow*>& rows() const { return m_rows; }
    // Takes the rows, in track order, after the ones it has.
    void adoptRows(const QList<TracksPanelRow*>& rows);
    void deleteRows();
    // Places the tool bar, the visible rows, the master row and the footer.
    void updateLayout();
    // Attaches the master row (and the rows' controls) to a conductor, or detaches them (null).
    void setConductor(wyn::Conductor* conductor);
    void setState(TracksPanelRow::State state);

    QSize sizeHint() const override;

private:
    TracksControler* m_controller;
    TracksBagHeader* m_header;
    MasterTrack* m_master;
    TracksBagFooter* m_footer;
    QList<TracksPanelRow*> m_rows;
};
