#pragma once

#include "document/playbackstatusdisplay.h"
#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "features/statusbaritem.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <array>

class CustomStatusBar;
class Document;
class KVRenderer;
class KVRendererStylesheet;

namespace kv {
class Score;
namespace evt {
struct AutomationChanged;
struct ScoreChanged;
} // namespace evt
} // namespace kv

namespace wyn {
class Conductor;
}

// Fills the main window's status bar with ten cells that describe the score at the edit cursor:
// page, track short name, bar number, bar completeness, playing time, note name, tempo, the sound
// engine's load (icon and text) and the score's title. While the document plays, its view
// drives the page, bar, time, tempo and load cells through PlaybackStatusDisplay.
// GUI thread only.
class StatusBarFeature : public KillerFeature, public PlaybackStatusDisplay
{
    Q_OBJECT
public:
    // The cells, left to right.
    enum Cell
    {
        Page,
        TrackName,
        BarNumber,
        BarCompleteness,
        PlayingTime,
        NoteName,
        Tempo,
        LoadIcon,
        LoadText,
        Title,
        CellCount
    };

    // The cells go into `statusBar` when given, else into the status bar of the window the
    // feature belongs to; without either they stand alone.
    StatusBarFeature(const FeatureServices& services, CustomStatusBar* statusBar = nullptr);
    ~StatusBarFeature() override;

    StatusBarItem* item(Cell cell) const { return m_items[cell].data(); }
    CustomStatusBar* statusBar() const { return m_statusBar; }

    // Page cell for the attached view's edit cursor.
    void updatePageNumber();
    void setPageNumber(int page, int count);
    // Filled part of the bar and its nominal length, in quarter notes.
    void updateBarCompleteness(float left, float right);

    // PlaybackStatusDisplay
    void updateWynLoad(int percent) override;
    void updatePlayingTimeProgression(int minutes, float seconds, int totalMinutes,
                                      float totalSeconds) override;
    void updateTempo(float tempo, int unit, float coefficient, float factor) override;
    // In page mode, the page of `cursor` and the page count; in other modes the page cell hides.
    void updatePageNumber(const kv::ScoreCursor* cursor) override;
    void updateBarNumber(int bar, int count) override;

    // Neutral texts in every cell.
    void resetItems();
    void showItems();
    void hideItems();

    // Score events of the attached view's score: the cells follow every change at once.
    void onEvent(const kv::evt::ScoreChanged& event);
    void onEvent(const kv::evt::AutomationChanged& event);

public slots:
    // Shows or hides both load cells.
    void actionTriggered(bool checked);

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void contextChanged(int context) override;
    void setEnabled(bool on) override;

private slots:
    void _styleChanged();
    void _triggerTimeSignatureAction();

private:
    void createItems();
    // How full the cursor's bar is, counting the rhythm about to be typed after its last beat.
    void showBarCompleteness(const kv::ScoreCursor& cursor);
    // The tempo in effect at the cursor: the score's tempo automation there, else the
    // conductor's.
    void showTempoAtCursor(const kv::ScoreCursor& cursor, const wyn::Conductor& conductor);
    void unsubscribe();
    // The renderer's scene changed: pages were laid out or laid out again.
    void pagesChanged();
    // The window's "show the load" action, or null.
    bool isLoadShown() const;

    // Guarded: the window deletes its status bar, and the cells in it, before its features.
    std::array<QPointer<StatusBarItem>, CellCount> m_items{};
    CustomStatusBar* m_statusBar = nullptr;
    QString m_pageFormat;
    QString m_loadFormat;
    QString m_tempoFormat;
    bool m_playing = false;
    QIcon m_greyIcon;
    // The MIDI state the load icon shows: -1 none yet, so the first load update sets it.
    int m_midiShown = -1;
    const KVRendererStylesheet* m_watchedStylesheet = nullptr;
    // The attached view's renderer: the page cell follows its pages as they are laid out.
    QPointer<KVRenderer> m_watchedRenderer;
    kv::Score* m_subscribedScore = nullptr;
    QPointer<Document> m_subscribedDocument;
};
