#pragma once

#include "events/rational.h"
#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "kv/timesignature.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <optional>

class AudioLayer;
class CheckBoxComboBox;
class Custom2ImgStateToolButton;
class CustomToolButton;
class Document;
class LoopDialog;
class QAction;
class QFrame;

namespace kv {
class Score;
class ScoreCursor;
namespace evt {
struct AddTrack;
struct RemoveTrack;
struct RequestPlayBeat;
struct ScoreCursorMoved;
} // namespace evt
} // namespace kv
namespace wyn {
class AudioFeeder;
class Conductor;
} // namespace wyn

// Plays the attached view's document: play, pause and stop through the audio output, the
// conductor placed at the edit cursor or on the selected bars, bar navigation, the metronome,
// the count-in and the sound-engine switch. While stopped, the conductor follows the edit
// cursor; while playing, the audio output's periodic notification drives the view.
//
// The feature drives the main window's sound actions, which it reaches through the window's form
// (`actionSoundPlay`, ...), and builds the transport bar's controls bound to them:
// the framed row of first bar, previous bar, play/pause, next bar, last bar and loop buttons
// ("transport"), the metronome and count-in buttons and the speed box, which the bar places by
// object name. Everything runs on the GUI thread; the end of a feeder arrives as a queued call of
// feederNotifyTerminate().
//
// The beat preview sounds the cursor's beat alone: the beat is copied into a one-bar score of the
// feature's own, played by a second conductor ("PlayBeat") in place of whatever played.
//
// The implementation is spread over four files: transportfeature.cpp (playing, positioning, bar
// navigation, the switches, the feature's view and context), transportfeatureloop.cpp (the loop,
// the speed trainer and the settings handed to the conductor at each start),
// transportfeaturebar.cpp (the bar's controls, the speed box and the keyboard shortcuts) and
// transportfeaturepreview.cpp (the beat preview).
class TransportFeature : public KillerFeature
{
    Q_OBJECT
public:
    // Where sound banks are offered; the link of the missing-bank notice.
    static QString soundBankDownloadPage();
    // Text of the notice about tracks without a sound bank.
    static QString missingSoundBankMessage();
    // How long the notice stays, in milliseconds.
    static constexpr int MissingSoundBankMessageMs = 8000;
    // Shown over the view when playback starts with the loop on and no range selected.
    static QString loopNeedsRangeMessage();
    static constexpr int LoopHintMessageMs = 6000;
    // Shown when play finds no audio output to play on.
    static QString noAudioOutputMessage();
    static constexpr int NoAudioOutputMessageMs = 8000;
    // A playing position this far into a bar (in engine ticks, an eighth) still counts as the
    // bar's start for onPreviousBar().
    static constexpr int BarStartTicks = 480;

    // The keyboard shortcuts of the transport's actions, registered at construction.
    struct Shortcut
    {
        WindowAction action;
        QKeyCombination keys;
    };
    static const Shortcut Shortcuts[8];

    explicit TransportFeature(const FeatureServices& services);
    ~TransportFeature() override;

    // The controls on the transport bar (null when their bar is gone).
    Custom2ImgStateToolButton* playButton() const;
    Custom2ImgStateToolButton* loopButton() const;
    CustomToolButton* metronomeButton() const;
    CustomToolButton* countDownButton() const;
    CheckBoxComboBox* tempoBox() const;

    // The view the audio output's notification is connected to, or null.
    DocumentView* notifiedView() const;
    // True while the audio output plays the attached document's conductor.
    bool isPlaying() const;
    bool playbackWhileEditing() const { return m_playbackWhileEditing; }
    // Stores the flag and checks the playback-while-editing action, without writing the setting.
    void setPlaybackWhileEditing(bool on);

    // The metre of the preview's bar for a beat of this length (in quarter notes): twice the
    // beat's length in whole notes over four times, so a quarter gives 2/16 and a dotted eighth
    // 6/64. None when no metre can be written so (tuplets, the shortest notes).
    static std::optional<kv::TimeSignature> previewTimeSignature(const utils::rational& beatLength);
    // The preview's score and conductor; null until the first preview of a valid beat.
    const kv::Score* previewScore() const { return m_previewScore.get(); }
    const wyn::Conductor* previewConductor() const { return m_previewConductor.get(); }

    // Score events of the attached view's score.
    void onEvent(const kv::evt::AddTrack& event);
    void onEvent(const kv::evt::RemoveTrack& event);
    void onEvent(const kv::evt::ScoreCursorMoved& event);
    // Sounds the cursor's beat when playback while editing is on.
    void onEvent(const kv::evt::RequestPlayBeat& event);

public slots:
    // Starts (true) or stops (false) playback; a stop keeps the cursor where playback was.
    void switchPlayPause(bool play);
    // Cursor to the first bar, then plays when nothing plays.
    void onPlayFromBeginning();
    void onBegin();
    void onEnd();
    // One bar back; while playing, a position in the first eighth of a bar counts as its start.
    void onPreviousBar(bool shift);
    void onPreviousBar();
    void onNextBar();
    void onFirstBeatOfBar();
    void onLastBeatOfBar();
    // Stores the flag and writes it to the settings.
    void onPlaybackWhileEditing(bool on);
    // Opens the sound-bank download page in the system's browser.
    void openBrowserForDownload();
    // The audio output's report that `feeder` played to its end.
    void feederNotifyTerminate(wyn::AudioFeeder* feeder);
    // The audio output's device went away: playback of the document stops as with Stop, and the
    // view says that no output could be opened. The next play opens the device again.
    void onAudioOutputLost();
    // Sounds the cursor's beat alone, in place of whatever plays (a running playback stops).
    // Without `force` only while playback while editing is on. A multiple selection, or a cursor
    // on no beat before anything was ever previewed, sounds nothing; a cursor on no beat later
    // sounds the last previewed beat again.
    void playBeat(bool force);
    // Switches the sample engine on, whatever the argument: it is the only engine.
    void onWYN(bool on);
    void onMetronomeEnabled(bool on);
    void onCountDownEnabled(bool on);
    // The loop button: switches a running loop off; otherwise asks with the loop dialog.
    void onRepeat();

protected:
    // Runs the loop dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int runLoopDialog(LoopDialog& dialog);

    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void contextChanged(int context) override;
    void setEnabled(bool on) override;

private:
    Document* activeDocument() const;
    wyn::Conductor* activeConductor() const;
    kv::ScoreCursor* activeCursor() const;
    QAction* action(WindowAction member) const;

    void startPlayback();
    void stopPlayback();
    // Plays from the cursor, or the selected bars from the first selected beat to the end of
    // the last one.
    // Tells the user, once per attach, that the loop needs a range when playback starts with the
    // loop on and no range selected.
    void hintLoopWithoutRange();
    void positionConductor();
    void moveCursorToPlayingPosition();
    // The notice about tracks without a sound bank, once after each attach.
    void checkSoundBanks();
    // The stored metronome volume, loop, speed-trainer, metronome and count-in settings into the
    // conductor, before playback starts.
    void applyPlaybackSettings();
    // The loop action, the conductor and the loop button as the loop settings say.
    void syncLoopFromSettings();
    // The loop button's pictures: the speed trainer's (true) or the plain loop's.
    void setLoopButtonMode(bool speedTrainer);
    void buildBarControls();
    void registerShortcuts();
    // The speed chosen in the speed box, for the attached document.
    void applyChosenTempo(float coefficient);
    // The speed box shows the speed the active conductor plays at, or starts at when stopped:
    // its relative tempo times the speed trainer's factor.
    void showSpeed();
    void setTempoBoxEnabled(bool on);
    void enableTransportActions(bool on);
    bool hasMusicians() const;
    // The conductor follows the cursor while nothing plays.
    void onScoreCursorMoved();
    // With the cursor's signals blocked: to the playing bar while playing, the next bar when
    // asked, then the bar's first or last beat; the move is announced once at the end.
    void moveFromPlayingBar(bool nextBar, bool toLastBeat);
    // Ends a bar move: announces it so that a playing conductor seeks, and keeps it in view.
    void finishBarMove(kv::ScoreCursor& cursor);
    void subscribe(kv::Score* score);
    void unsubscribe();
    void connectNotification(DocumentView* view);
    void disconnectNotification();
    void setRendererPlaying(bool on);
    // The transport's side of a playback that ended or gave way: the play action unchecked, the
    // renderer and the document out of playing, the view no longer notified.
    void endPlaybackState(Document& document);
    // Fills the preview score with the cursor's beat, shaped into one plain bar; false (the
    // preview score left as it was) when the cursor stands on no beat. Stops the output first
    // when the preview is rebuilt.
    bool buildBeatScore(const kv::ScoreCursor& cursor);

    bool m_playbackWhileEditing = false;
    bool m_soundBankCheckPending = false;
    // The loop's hint shows at the first play without a range after each attach.
    bool m_loopHintPending = false;
    kv::Score* m_subscribedScore = nullptr;
    // The cursor position the conductor was last sent to.
    int m_lastCursorBar = -1;
    utils::rational m_lastCursorOffset{-1};
    QMetaObject::Connection m_notification;
    QMetaObject::Connection m_speedNotification;
    QPointer<DocumentView> m_notifiedView;
    // Children of the transport bar; the feature deletes them itself only when there is no bar.
    QPointer<QFrame> m_transportFrame;
    QPointer<Custom2ImgStateToolButton> m_playButton;
    QPointer<Custom2ImgStateToolButton> m_loopButton;
    QPointer<CustomToolButton> m_metronomeButton;
    QPointer<CustomToolButton> m_countDownButton;
    // Owned: deleted with the feature.
    QPointer<CheckBoxComboBox> m_tempoBox;
    // The beat preview, made at the first preview and reused. The conductor follows the score's
    // events, so it is declared after it and goes first.
    std::unique_ptr<kv::Score> m_previewScore;
    std::unique_ptr<wyn::Conductor> m_previewConductor;
};
