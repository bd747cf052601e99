#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "playback/keyboardcontroller.h"
#include "wyn/automation_impl.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>

class PanelNotePlacer;
class QAction;

namespace kv {
class Score;
class ScoreCursor;
namespace evt {
struct CapoChanged;
struct GuitarTuningChanged;
struct PartialCapoChanged;
struct ScoreCursorMoved;
} // namespace evt
} // namespace kv
namespace wyn {
class Conductor;
class Musician;
} // namespace wyn

// Drives the instrument panel: at rest it shows the notes of the cursor's beat (with the rest of
// the bar or the next beat as a preview, by the panel's mode) on the picture chosen for the
// cursor's track; while the score plays it shows the notes that the sound engine starts and ends
// on that track, through an event filter on the track's musician. It also owns the panel's
// toggle action (Ctrl+F6), the panel's visibility across minimising the main window, and the
// panel's cursor buttons.
//
// Threads: everything runs on the GUI thread except onNoteAutomation(), which the sound engine
// calls on its processing thread (the audio output's thread while a document plays). That path
// reads the score and the panel's snapshot of its choices and calls the panel's note operations,
// which take the view's lock; it never writes the score.
class PianoKeyboardFeature : public KillerFeature
{
    Q_OBJECT
public:
    // The main window's panel, found among the window's children; the feature works without one
    // (tests, tools) and then shows nothing.
    explicit PianoKeyboardFeature(const FeatureServices& services);
    ~PianoKeyboardFeature() override;

    KeyboardController* panel() const { return m_panel.data(); }
    // The track whose musician carries the filter, -1 when none.
    int filteredTrack() const { return m_filteredTrack; }
    QAction* toggleAction() const { return m_toggleAction; }
    bool isAgingTimerActive() const { return m_agingTimer.isActive(); }

    // The sound engine's report of a note of the followed track that starts (1) or ends (2).
    // Called on the engine's processing thread.
    void onNoteAutomation(wyn::Automation_impl* automation, wyn::AutomationCallBackState state);

    // Score events of the attached view's score.
    void onEvent(const kv::evt::ScoreCursorMoved& event);
    void onEvent(const kv::evt::GuitarTuningChanged& event);
    void onEvent(const kv::evt::CapoChanged& event);
    void onEvent(const kv::evt::PartialCapoChanged& event);

public slots:
    void keyboardMovePrevious();
    // One beat right; past the score's last beat a bar is appended and the cursor enters it.
    void keyboardMoveNext();
    void showModeChanged(KeyboardController::ShowMode mode);
    void showTypeChanged(KeyboardController::ShowType type);
    // The main window was minimised: a shown panel hides and remembers it.
    void showDialogMinimized();
    // The main window was restored: a panel hidden by minimising shows again.
    void showDialogNormal();
    // A click on a key, a fret or an unpitched sound of the panel: the cursor's beat sounds
    // (through the transport's beat preview, which decides whether it plays).
    void pitchedNoteClicked();
    void strungNoteClicked();
    void unpitchedNoteClicked();

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void contextChanged(int context) override;
    void setEnabled(bool on) override;

private:
    kv::ScoreCursor* cursor() const;
    wyn::Conductor* conductor() const;
    wyn::Musician* musician(int track) const;
    void subscribe(kv::Score* score);
    void unsubscribe();
    // Puts the filter on the track's musician when it has one; the track is followed either way.
    void installFilter(int track);
    void removeFilter();
    // Shows the cursor's track and beat on the panel.
    void refreshKeyboard();
    // Asks for the beat preview on the attached score's event bus.
    void requestBeatPreview();
    void onTuningChanged();

    QPointer<KeyboardController> m_panel;
    QPointer<DocumentView> m_attachedView;
    int m_filteredTrack = -1;
    int m_filterId = 0;
    QTimer m_agingTimer;
    QAction* m_toggleAction = nullptr;
    std::unique_ptr<PanelNotePlacer> m_placer;
    kv::Score* m_subscribedScore = nullptr;
    // While playing the panel shows only what the engine reports.
    bool m_playing = false;
    // Set once the scale mode's previews were cleared during playback.
    std::atomic<bool> m_scaleModeCleared{false};
};
