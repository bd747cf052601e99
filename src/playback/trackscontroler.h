#pragma once

#include "playback/trackspanelrow.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class BarsBag;
class Document;
class DocumentView;
class MasterTrack;
class QWidget;
class TracksBag;
class TracksMainWidget;

namespace kv {
class Score;
}

// Controller of the tracks panel below the score, and the panel's one entry point for the rest
// of the program: it follows the active document view, builds the panel's rows for its score,
// decides how many rows show (stored per document; the user drags the panel's top edge) and
// passes the window's playback states to the rows. It owns nothing of the score. GUI thread only.
class TracksControler : public QObject
{
    Q_OBJECT
public:
    // Makes the row of one track of the current score, with the panel's column as parent.
    using RowFactory = std::function<TracksPanelRow*(int track, QWidget* parent)>;

    // The panel widget is created with `parent`; whoever places it in a layout owns it.
    explicit TracksControler(QWidget* parent);
    ~TracksControler() override;

    QWidget* mainWidget() const;
    TracksMainWidget* panel() const;
    TracksBag* tracksBag() const;
    BarsBag* barsBag() const;
    MasterTrack* masterTrack() const;
    void show();
    void hide();
    // True when the panel widget is not hidden.
    bool isVisible() const;

    DocumentView* documentView() const { return m_view; }
    Document* document() const;
    // The current view's score; null without view or document.
    kv::Score* score() const;

    // How the rows are made; by default a TrackView following the current score.
    void setRowFactory(RowFactory factory) { m_rowFactory = std::move(factory); }
    // The row of track `track` of the current score, with the track column as parent.
    TracksPanelRow* makeRow(int track);

    // Where the missing-sound-bank warning sends the user to buy sound banks.
    const QString& soundBankShopAddress() const { return m_soundBankShop; }
    void setSoundBankShopAddress(const QString& address) { m_soundBankShop = address; }

    int currentBar() const;
    // Moves the bar overview to the playing bar when it changed.
    void setCurrentBar(int bar);

    // The current document's stored row count; 0 without view or document.
    int visibleTrackCount() const;
    // Stores the row count.
    void setVisibleTrackCount(int count);
    // Index of the track in the first row of both halves.
    int firstVisibleTrack() const { return m_firstVisibleTrack; }
    void setFirstVisibleTrack(int track);
    // Height of the panel for the visible row count.
    int panelHeight() const;
    // Rows that fit between the window's top bar and the panel's bottom; -1 outside a window.
    int maxVisibleTrackCount() const;
    // Shows or hides the track in the document view; returns whether it is shown afterwards.
    bool toggleTrackView(int track);

    void updateBarsBagScrollBars();
    void updateTracksLayout();
    void updateHeaderButtons();
    void setStoppedState();
    void setPlayingState();
    void setLoadingState();
    // The master pan works only while the sound engine renders (not through MIDI).
    void updateMasterPanForMidi();

public slots:
    void updateBarsBag(int, bool);
    void updateBarsBag(int);
    void updateBarsBag();
    void createTracksBag();
    // Switches the panel to another view (null: none). The panel follows the view's score and
    // its conductor's master section; a view deleted while shown switches the panel to none.
    void setDocumentView(DocumentView* view);
    void addTrack();
    void delTrack();
    void showTrackInfo();
    void moveTrackUp();
    void moveTrackDown();
    void resetSolo();
    void resetMute();
    void resetView();
    void setEqVisibility(bool visible);

signals:
    // The user asked for the track properties dialog.
    void trackInfoRequested();

protected:
    // Resizing by dragging the tool bar or the bar-number ruler.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragStep(QPoint globalPosition);
    // Geometry and repaint of both halves and the panel.
    void relayout();
    // Clicks each row's button that `pick` chooses when `clickWhenChecked` matches its state.
    void clickRows(QAbstractButton* (TracksPanelRow::*pick)() const, bool clickWhenChecked);

    QPointer<TracksMainWidget> m_panel;
    DocumentView* m_view = nullptr;
    QMetaObject::Connection m_viewDeletion;
    RowFactory m_rowFactory;
    QString m_soundBankShop;
    QPoint m_lastDrag;
    int m_firstVisibleTrack = 0;
};
