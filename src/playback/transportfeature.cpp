/*
 * Connects the window's transport actions to the active document's conductor and the audio output.
 * Starting playback makes that conductor the output's feeder, places it by the cursor or selection
 * and then plays; stopping takes it off again and puts it back at the cursor. The play action's
 * check mark, the renderer's playing flag, the document's playback mode and the output's
 * notifications describe one state, so the paths that start or end playback change them together.
 * attachView subscribes to the score's events and detachView unsubscribes; in between, cursor
 * moves made while the output is silent seek the conductor.
 */
#include "playback/transportfeature.h"
#include "os/tracelog.h"

#include "audio/audiolayer.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentview.h"
#include "document/playbackstatusdisplay.h"
#include "featurekit/featurehost.h"
#include "featurekit/korvalinwindowform.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/instrumentcatalogue.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "os/preferencesettings.h"
#include "os/usersettings.h"
#include "playback/transportsettings.h"
#include "renderer/kvrenderer.h"
#include "widgets/checkboxcombobox.h"
#include "widgets/customtoolbutton.h"
#include "wyn/conductor.h"
#include "wyn/instrument.h"
#include "wyn/soundengine.h"
#include "wyn/wavcache.h"

#include <QAction>
#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QSettings>
#include <QUrl>

namespace {

using namespace transportsettings;

// The actions that follow whether the attached document can play.
constexpr WindowAction kTransportActions[] = {
    &Ui::KorvalinWindow::actionSoundPlay,        &Ui::KorvalinWindow::actionPlayFromTheBeginning,
    &Ui::KorvalinWindow::actionSoundStop,        &Ui::KorvalinWindow::actionSoundGoToFirst,
    &Ui::KorvalinWindow::actionSoundGoToLast,    &Ui::KorvalinWindow::actionSoundRewind,
    &Ui::KorvalinWindow::actionSoundFastForward, &Ui::KorvalinWindow::actionSoundRepeat,
    &Ui::KorvalinWindow::actionSoundMetronome,   &Ui::KorvalinWindow::actionSoundCountDown,
};

// Passes a null host on as null, so callers need only one test, on the returned pointer.
AudioLayer* audioOutput(const DocumentHost* host)
{
    return host ? host->audioOutput() : nullptr;
}

void showWynLoad(const DocumentHost* host, int percent)
{
    if (PlaybackStatusDisplay* status = host ? host->playbackStatusDisplay() : nullptr)
        status->updateWynLoad(percent);
}

// The beat at one end of a selection, in the cursor's track, staff and voice; null when the end
// has no valid beat.
const kv::Beat* selectedBeat(const kv::ScoreCursor& cursor,
                             const kv::ScoreCursor::SelectionEnd& end)
{
    const kv::Track* track = cursor.track();
    if (!end.beatValid || !track)
        return nullptr;
    const kv::Bar* bar = track->bar(end.barIndex, cursor.staffIndex());
    const kv::Voice* voice = bar ? bar->voice(cursor.voiceIndex()) : nullptr;
    return voice ? voice->beat(end.beatIndex) : nullptr;
}

// The length the bar plays, in quarter notes; 0 for a bar outside the score.
utils::rational barLength(const kv::Score& score, int bar)
{
    const kv::MasterTrack* masterTrack = score.masterTrack();
    const kv::MasterBar* masterBar = masterTrack ? masterTrack->masterBar(bar) : nullptr;
    return masterBar ? masterBar->duration() : utils::rational();
}

} // namespace

QString TransportFeature::soundBankDownloadPage()
{
    return tr("https://shop.plenora.example/soundbanks");
}

QString TransportFeature::missingSoundBankMessage()
{
    return tr("Some tracks do not have associated soundbank. Update Korvalin or CLICK HERE to buy "
              "additional soundbanks for your KV6.");
}

TransportFeature::TransportFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing, true)
{
    QSettings settings = userSettings();
    // Play and pause share one checkable action: checked while playing.
    if (QAction* play = action(&Ui::KorvalinWindow::actionSoundPlay))
        play->setCheckable(true);
    if (QAction* metronome = action(&Ui::KorvalinWindow::actionSoundMetronome))
        metronome->setChecked(boolSetting(settings, MetronomeEnabled, false));
    if (QAction* countDown = action(&Ui::KorvalinWindow::actionSoundCountDown))
        countDown->setChecked(boolSetting(settings, CountDownEnabled, false));
    buildBarControls();

    // The slots hang on triggered, which Qt emits for a user's click or shortcut but not for
    // setChecked. Code in this class can therefore correct a check mark without starting, stopping
    // or saving anything.
    auto wire = [this](WindowAction member, auto slot) {
        if (QAction* a = action(member))
            connect(a, &QAction::triggered, this, slot);
    };
    wire(&Ui::KorvalinWindow::actionSoundPlay, &TransportFeature::switchPlayPause);
    wire(&Ui::KorvalinWindow::actionPlayFromTheBeginning, &TransportFeature::onPlayFromBeginning);
    // onPreviousBar has a second overload taking `shift`; qOverload<>() picks the one without
    // arguments, as the bare name would be ambiguous here.
    wire(&Ui::KorvalinWindow::actionSoundRewind, qOverload<>(&TransportFeature::onPreviousBar));
    wire(&Ui::KorvalinWindow::actionSoundFastForward, &TransportFeature::onNextBar);
    wire(&Ui::KorvalinWindow::actionSoundGoToFirst, &TransportFeature::onBegin);
    wire(&Ui::KorvalinWindow::actionSoundGoToLast, &TransportFeature::onEnd);
    wire(&Ui::KorvalinWindow::actionSoundRepeat, &TransportFeature::onRepeat);
    wire(&Ui::KorvalinWindow::actionSoundWYN, &TransportFeature::onWYN);
    wire(&Ui::KorvalinWindow::actionSoundMetronome, &TransportFeature::onMetronomeEnabled);
    wire(&Ui::KorvalinWindow::actionSoundCountDown, &TransportFeature::onCountDownEnabled);
    // Stop is the same as pause: the cursor stays where playback was.
    if (QAction* stop = action(&Ui::KorvalinWindow::actionSoundStop))
        connect(stop, &QAction::triggered, this, [this] { switchPlayPause(false); });

    const bool wyn = boolSetting(settings, WynEnabled, true);
    if (QAction* engine = action(&Ui::KorvalinWindow::actionSoundWYN))
        engine->setChecked(wyn);
    // Called directly because setChecked above does not emit triggered, so the engine would
    // otherwise stay unconfigured until the first click.
    onWYN(wyn);

    registerShortcuts();

    m_playbackWhileEditing = boolSetting(settings, preferencesettings::EditionPlayback, false);
    if (QAction* editing = action(&Ui::KorvalinWindow::actionPlaybackWhileEditing)) {
        editing->setChecked(m_playbackWhileEditing);
        connect(editing, &QAction::triggered, this, &TransportFeature::onPlaybackWhileEditing);
    }
    if (QAction* engine = action(&Ui::KorvalinWindow::actionSoundWYN))
        engine->setEnabled(true);
}

TransportFeature::~TransportFeature()
{
    // The output must not keep a preview conductor that is about to go.
    AudioLayer* audio = audioOutput(services().documents);
    if (audio && m_previewConductor && audio->currentFeeder() == m_previewConductor.get()) {
        audio->stop(true);
        audio->setFeeder(nullptr, nullptr);
    }
    disconnectNotification();
    // subscribe() handed this object to the score's signal container, which has to forget it
    // before the object is gone.
    unsubscribe();
    delete m_tempoBox.data();
    // Without a bar the other controls have no parent to delete them.
    const QWidget* controls[] = {m_transportFrame.data(), m_metronomeButton.data(),
                                 m_countDownButton.data()};
    for (const QWidget* control : controls) {
        if (control && !control->parentWidget())
            delete control;
    }
}

// ---- Access ------------------------------------------------------------------------------------

Document* TransportFeature::activeDocument() const
{
    // The chain from view to document to conductor or cursor is looked up on each call and not
    // cached. The accessors below return null when a link is absent, and after a change of view
    // they answer for the new document, so callers should fetch again rather than keep a pointer.
    DocumentView* view = documentView();
    return view ? view->document() : nullptr;
}

wyn::Conductor* TransportFeature::activeConductor() const
{
    Document* document = activeDocument();
    return document ? document->conductor() : nullptr;
}

kv::ScoreCursor* TransportFeature::activeCursor() const
{
    Document* document = activeDocument();
    kv::Score* score = document ? document->score() : nullptr;
    return score ? score->cursor() : nullptr;
}

QAction* TransportFeature::action(WindowAction member) const
{
    return windowAction(member);
}

DocumentView* TransportFeature::notifiedView() const
{
    return m_notifiedView.data();
}

// True only while the output runs the active document's own conductor. A beat preview makes
// audio->isPlaying() true but leaves this false, so the bar moves do not take their position from
// a conductor that is not sounding.
bool TransportFeature::isPlaying() const
{
    const AudioLayer* audio = audioOutput(services().documents);
    const wyn::Conductor* conductor = activeConductor();
    return audio && conductor && audio->currentFeeder() == conductor && audio->isPlaying();
}

bool TransportFeature::hasMusicians() const
{
    const wyn::Conductor* conductor = activeConductor();
    return conductor && conductor->getNbMusicians() > 0;
}

// ---- Play, pause, stop -------------------------------------------------------------------------

void TransportFeature::switchPlayPause(bool play)
{
    if (play)
        startPlayback();
    else
        stopPlayback();
}

// Does nothing without a document, an output and a conductor whose ready() is not 0. The order
// matters: the output is silenced, gets its feeder, the conductor is positioned and set up, the
// notifications are connected, and only then does play() run.
void TransportFeature::startPlayback()
{
    DocumentView* view = documentView();
    Document* document = activeDocument();
    wyn::Conductor* conductor = activeConductor();
    AudioLayer* audio = audioOutput(services().documents);
    if (!document || !conductor || conductor->ready() == 0 || !audio)
        return;
    // Stopped before the feeder is exchanged and the conductor is moved, so that neither happens
    // under a running output.
    audio->stop(true);
    if (audio->currentFeeder() != conductor)
        audio->setFeeder(this, conductor);
    checkSoundBanks();
    setRendererPlaying(true);
    document->enterPlaybackMode();
    positionConductor();
    applyPlaybackSettings();
    showSpeed();
    hintLoopWithoutRange();
    connectNotification(view);
    // stopPlayback leaves this connection in place, and each start runs this line again. Without
    // Qt::UniqueConnection the second start would make one loss of the output call the slot twice.
    connect(audio, &AudioLayer::outputLost, this, &TransportFeature::onAudioOutputLost,
            Qt::UniqueConnection);
    audio->play();
    // Success is read back from the output after play(). On failure the steps taken above are
    // undone here: check mark, notifications, renderer flag, feeder and playback mode. A step
    // added to the start needs its counterpart in this block too.
    if (!audio->isPlaying()) {
        // No output could be opened: rather than a transport that says it plays and stands
        // still, stop again and say why.
        if (QAction* play = action(&Ui::KorvalinWindow::actionSoundPlay)) {
            const QSignalBlocker block(play);
            play->setChecked(false);
        }
        disconnectNotification();
        setRendererPlaying(false);
        // With the feeder cleared, the next start finds currentFeeder() different from the
        // conductor and hands it over again.
        audio->setFeeder(nullptr, nullptr);
        document->leavePlaybackMode();
        if (view && view->renderer())
            view->renderer()->showMessage(noAudioOutputMessage(), NoAudioOutputMessageMs);
    }
}

// Can arrive long after our playback has ended, since the connection made in startPlayback stays;
// hence the comparison of the feeder before anything is stopped.
void TransportFeature::onAudioOutputLost()
{
    const wyn::Conductor* conductor = activeConductor();
    const AudioLayer* audio = audioOutput(services().documents);
    // Only a playback of ours: a preview or the jingle simply ends.
    if (!conductor || !audio || audio->currentFeeder() != conductor)
        return;
    // Runs while the conductor is still the feeder, which stopPlayback needs in order to bring the
    // cursor to the place where the sound broke off.
    stopPlayback();
    DocumentView* view = documentView();
    if (view && view->renderer())
        view->renderer()->showMessage(noAudioOutputMessage(), NoAudioOutputMessageMs);
}

QString TransportFeature::noAudioOutputMessage()
{
    return tr("No audio output could be opened, so the score cannot play. Check the sound "
              "device in Sound > Audio Settings.");
}

void TransportFeature::hintLoopWithoutRange()
{
    const wyn::Conductor* conductor = activeConductor();
    const kv::ScoreCursor* cursor = activeCursor();
    DocumentView* view = documentView();
    if (!m_loopHintPending || !conductor || !conductor->isLoopEnabled() || !cursor ||
        cursor->isMultiSelection() || !view || !view->renderer())
        return;
    // Cleared only once all conditions hold and the message is really shown. Starting with the
    // loop off, or with a range selected, keeps the hint for a later start; attachView arms it
    // again.
    m_loopHintPending = false;
    view->renderer()->showMessage(loopNeedsRangeMessage(), LoopHintMessageMs);
}

QString TransportFeature::loopNeedsRangeMessage()
{
    return tr("The loop is on, but no bars are selected: the score plays once. Select a range of "
              "bars to loop it.");
}

// Also works when nothing is playing: the mark, flag and notifications are reset anyway, while the
// output is touched only if its feeder is our conductor.
void TransportFeature::stopPlayback()
{
    Document* document = activeDocument();
    if (!document)
        return;
    // However playback is stopped (the loader, a change of tab), play starts it again.
    if (QAction* play = action(&Ui::KorvalinWindow::actionSoundPlay)) {
        const QSignalBlocker block(play);
        play->setChecked(false);
    }
    setRendererPlaying(false);
    disconnectNotification();
    wyn::Conductor* conductor = activeConductor();
    AudioLayer* audio = audioOutput(services().documents);
    // Only our own conductor is taken off the output: a preview or the jingle plays on.
    if (conductor && audio && audio->currentFeeder() == conductor) {
        // Has to come before positionConductor below, which reads the cursor. The other way round,
        // the conductor would return to where the cursor stood before playback.
        moveCursorToPlayingPosition();
        audio->setFeeder(nullptr, nullptr);
    }
    // With a selected range the cursor was not moved, so this sends the conductor back to the
    // start of the range; otherwise it goes to the beat the cursor is on now.
    if (conductor && conductor->ready() != 0)
        positionConductor();
    document->leavePlaybackMode();
}

void TransportFeature::feederNotifyTerminate(wyn::AudioFeeder* feeder)
{
    AudioLayer* audio = audioOutput(services().documents);
    Document* document = activeDocument();
    // Only the end of the document's conductor while it is still the output's feeder counts: a
    // queued end that arrives after something else (a beat preview, the next run) took over the
    // output must not stop that.
    if (!feeder || !document || feeder != document->conductor() || !audio ||
        audio->currentFeeder() != feeder)
        return;
    endPlaybackState(*document);
    audio->setFeeder(nullptr, nullptr);
}

// The part of stopping that applies when the music ends by itself. Unlike stopPlayback, it neither
// moves the cursor nor repositions the conductor; the caller takes the feeder off afterwards.
void TransportFeature::endPlaybackState(Document& document)
{
    disconnectNotification();
    if (QAction* play = action(&Ui::KorvalinWindow::actionSoundPlay))
        play->setChecked(false);
    setRendererPlaying(false);
    document.leavePlaybackMode();
}

// Turns the cursor or selection into a play range and a start position. Say bars 2 to 4 are
// selected, from a beat at offset 1 to a beat at offset 2 that lasts 1: the range becomes (2, 4,
// 1, 3) and the conductor seeks to bar 2, offset 1. If the last end has no valid beat and bar 4
// lasts 4 quarter notes, the range ends at 4 instead of 3.
void TransportFeature::positionConductor()
{
    wyn::Conductor* conductor = activeConductor();
    const kv::ScoreCursor* cursor = activeCursor();
    const kv::Score* score = cursor ? cursor->parentScore() : nullptr;
    if (!conductor || !cursor || !score)
        return;
    const kv::ScoreCursor::SelectionRange range = cursor->selectionRange();
    // A negative bar index becomes 0, so the seek below never gets a negative bar. An end without
    // a valid beat likewise starts at offset 0, the beginning of its bar.
    const int firstBar = std::max(range.first.barIndex, 0);
    const kv::Beat* firstBeat = selectedBeat(*cursor, range.first);
    const utils::rational start = firstBeat ? firstBeat->soundingOffset() : utils::rational();
    if (cursor->isMultiSelection()) {
        const kv::Beat* lastBeat = selectedBeat(*cursor, range.last);
        // Without a beat at the second end, the range plays to the end of its bar.
        const utils::rational to = lastBeat
                                       ? lastBeat->soundingOffset() + lastBeat->soundingLength()
                                       : barLength(*score, range.last.barIndex);
        conductor->setBarRange(firstBar, range.last.barIndex, start, to);
    } else {
        // Overwrites the range of an earlier selection, which the conductor would otherwise keep
        // after the selection is gone.
        conductor->setBarRange(-1, -1, utils::rational(), utils::rational());
    }
    conductor->seekTo(firstBar, start);
}

// Leaves a multiple selection alone, so that the next start plays the same range again.
void TransportFeature::moveCursorToPlayingPosition()
{
    Document* document = activeDocument();
    const kv::ScoreCursor* cursor = activeCursor();
    if (!document || !document->conductor() || !cursor || cursor->isMultiSelection())
        return;
    document->moveCursorToConductor();
}

// Looks at the tracks once per attached view, at the first start with the WYN action checked.
// While that action is unchecked the check stays pending.
void TransportFeature::checkSoundBanks()
{
    const QAction* engine = action(&Ui::KorvalinWindow::actionSoundWYN);
    if (!m_soundBankCheckPending || !engine || !engine->isChecked())
        return;
    m_soundBankCheckPending = false;
    Document* document = activeDocument();
    const kv::Score* score = document ? document->score() : nullptr;
    if (!score)
        return;
    bool missing = false;
    // Ends at the first track that lacks its bank, since one is enough for the message. Outside a
    // library score, a track whose bank is mapped to another counts as lacking it.
    for (int i = 0; i < score->trackCount() && !missing; ++i) {
        const kv::Track* track = score->track(i);
        if (!track)
            continue;
        // A library score comes with its banks: a stand-in is what the library chose.
        missing = !track->bank() || (track->isBankMapped() && !document->isLibraryScore());
    }
    DocumentView* view = documentView();
    if (missing && view && view->renderer())
        view->renderer()->showMessage(missingSoundBankMessage(), MissingSoundBankMessageMs,
                                      soundBankDownloadPage());
}

// ---- Cursor ------------------------------------------------------------------------------------

void TransportFeature::onScoreCursorMoved()
{
    // Any running feeder suppresses the seek here, a preview included, which is why this asks the
    // output and not isPlaying().
    if (const AudioLayer* audio = audioOutput(services().documents); audio && audio->isPlaying())
        return;
    wyn::Conductor* conductor = activeConductor();
    const kv::ScoreCursor* cursor = activeCursor();
    if (!conductor || !cursor)
        return;
    const int bar = cursor->barIndex();
    const utils::rational offset = cursor->beatSoundingOffset();
    // Drops notifications that leave the position in time unchanged. Going to another track at the
    // same bar and offset, for example, causes no second seek.
    if (bar == m_lastCursorBar && offset == m_lastCursorOffset)
        return;
    m_lastCursorBar = bar;
    m_lastCursorOffset = offset;
    if (cursor->isTrackValid())
        conductor->asynchSeekTo(bar, offset);
    else
        conductor->asynchSeekTo(0, utils::rational());
}

// Shared end of the bar moves: one notification with both seek flags tells listeners about the
// final position, then the view is redrawn.
void TransportFeature::finishBarMove(kv::ScoreCursor& cursor)
{
    cursor.notifyMoved(kv::ScoreCursor::SeekConductor | kv::ScoreCursor::SeekConductorJump);
    if (DocumentView* view = documentView())
        view->refreshRenderer(false);
}

void TransportFeature::onPlayFromBeginning()
{
    kv::ScoreCursor* cursor = activeCursor();
    if (!cursor || !documentView())
        return;
    cursor->moveFirstBar(false);
    documentView()->refreshRenderer(false);
    AudioLayer* audio = audioOutput(services().documents);
    // During playback this command only moves the cursor; a start follows only when the output is
    // silent and the conductor has a musician.
    if (!hasMusicians() || (audio && audio->isPlaying()))
        return;
    // The user triggered a different action, so the play action is checked by hand and
    // startPlayback called directly.
    if (QAction* play = action(&Ui::KorvalinWindow::actionSoundPlay)) {
        const QSignalBlocker block(play);
        play->setChecked(true);
    }
    startPlayback();
}

void TransportFeature::onBegin()
{
    kv::ScoreCursor* cursor = activeCursor();
    if (!cursor || !documentView())
        return;
    cursor->moveFirstBar(false);
    documentView()->refreshRenderer(false);
}

void TransportFeature::onEnd()
{
    kv::ScoreCursor* cursor = activeCursor();
    if (!cursor || !documentView())
        return;
    cursor->moveLastBar(false);
    documentView()->refreshRenderer(false);
}

void TransportFeature::onPreviousBar()
{
    onPreviousBar(false);
}

// Works like the back key of a music player. Playing bar 5 beyond BarStartTicks, it returns to the
// first beat of bar 5; within BarStartTicks of the bar's start, it goes to bar 4. When not
// playing, a cursor on beat 3 goes to the first beat of its bar, and one already there goes to the
// previous bar.
void TransportFeature::onPreviousBar(bool shift)
{
    kv::ScoreCursor* cursor = activeCursor();
    if (!cursor || !documentView())
        return;
    if (isPlaying()) {
        int bar = 0;
        int tick = 0;
        activeConductor()->getCurrentPos(bar, tick);
        const bool atBarStart = tick <= BarStartTicks;
        if (bar == 0 && atBarStart)
            return;
        // The cursor may stand elsewhere during playback, so it is first brought to the sounding
        // bar; the step to the left is relative to it.
        cursor->setBarIndex(bar);
        if (atBarStart)
            cursor->moveBarLeft(shift);
    } else if (cursor->beatIndex() <= 0) {
        cursor->moveBarLeft(shift);
    }
    cursor->firstBeat();
    finishBarMove(*cursor);
}

// Common path of the next bar, first beat and last beat commands. While bar 6 plays, next bar
// leads to the first beat of bar 7, wherever the cursor was; without playback the cursor's own bar
// is the base.
void TransportFeature::moveFromPlayingBar(bool nextBar, bool toLastBeat)
{
    kv::ScoreCursor* cursor = activeCursor();
    if (!cursor || !documentView())
        return;
    // Keeps the cursor's signals quiet during the intermediate steps, so that one move is
    // announced rather than up to three.
    const bool wasBlocked = cursor->blockSignals(true);
    if (isPlaying()) {
        int bar = 0;
        int tick = 0;
        activeConductor()->getCurrentPos(bar, tick);
        cursor->setBarIndex(bar);
    }
    if (nextBar)
        cursor->moveBarRight(false);
    if (toLastBeat)
        cursor->lastBeat();
    else
        cursor->firstBeat();
    // Restores the earlier blocking state, which may itself have been blocked, before
    // finishBarMove announces the result.
    cursor->blockSignals(wasBlocked);
    finishBarMove(*cursor);
}

void TransportFeature::onNextBar()
{
    moveFromPlayingBar(true, false);
}

void TransportFeature::onFirstBeatOfBar()
{
    moveFromPlayingBar(false, false);
}

void TransportFeature::onLastBeatOfBar()
{
    moveFromPlayingBar(false, true);
}

// ---- Switches ----------------------------------------------------------------------------------

void TransportFeature::setPlaybackWhileEditing(bool on)
{
    m_playbackWhileEditing = on;
    if (QAction* editing = action(&Ui::KorvalinWindow::actionPlaybackWhileEditing))
        editing->setChecked(on);
}

// Slot for the user's click, and the only one of the two that saves the choice;
// setPlaybackWhileEditing changes the state and the check mark without touching the settings.
void TransportFeature::onPlaybackWhileEditing(bool on)
{
    m_playbackWhileEditing = on;
    userSettings().setValue(preferencesettings::EditionPlayback, on);
}

void TransportFeature::openBrowserForDownload()
{
    qCDebug(plenoraTrace) << "openBrowser";
    QDesktopServices::openUrl(QUrl(soundBankDownloadPage()));
}

void TransportFeature::onWYN(bool)
{
    wyn::SoundEngine& engine = wyn::SoundEngine::getInstance();
    wyn::Conductor* active = activeConductor();
    // The engine's mode changes inside the active conductor's safe section. Enter and leave must
    // stay paired, and a return added between them would leave the section open.
    if (active)
        active->enterSafeSection();
    engine.setMidiMode(false);
    engine.setWynEnabled(true);
    if (active)
        active->leaveSafeSection();

    const FeatureHost* host = services().host;
    // Covers the conductors of all open documents, not just the active one. The active conductor
    // has already left its section above, so sections do not nest here.
    for (DocumentView* view : host ? host->openDocumentViews() : QList<DocumentView*>()) {
        wyn::Conductor* conductor =
            view && view->document() ? view->document()->conductor() : nullptr;
        // A conductor still being filled on the worker is left to it.
        if (!conductor || conductor->ready() == 0)
            continue;
        conductor->enterSafeSection();
        conductor->flushSample();
        conductor->leaveSafeSection();
    }
    engine.wavCache().optimizeMemory();
    userSettings().setValue(WynEnabled, true);
    showWynLoad(services().documents, 0);
}

void TransportFeature::onMetronomeEnabled(bool on)
{
    wyn::Conductor* conductor = activeConductor();
    if (!conductor)
        return;
    // Read before the change, so the setting is written only when the value really differs.
    const bool was = conductor->isMetronomeEnabled();
    conductor->enableMetronome(on);
    if (was != on)
        userSettings().setValue(MetronomeEnabled, on);
}

void TransportFeature::onCountDownEnabled(bool on)
{
    wyn::Conductor* conductor = activeConductor();
    if (!conductor)
        return;
    const bool was = conductor->countDown();
    conductor->setCountDownEnabled(on);
    if (was != on)
        userSettings().setValue(CountDownEnabled, on);
}

void TransportFeature::enableTransportActions(bool on)
{
    for (WindowAction member : kTransportActions) {
        if (QAction* a = action(member)) {
            a->setEnabled(on);
            a->blockSignals(!on);
        }
    }
}

// ---- Feature -----------------------------------------------------------------------------------

void TransportFeature::attachView(DocumentView* view)
{
    // Armed before the early return, so a view attached while the feature is disabled still gets
    // its sound bank check and loop hint later.
    m_soundBankCheckPending = true;
    m_loopHintPending = true;
    if (!isEnabled() || !view)
        return;
    // Only one score is remembered in m_subscribedScore. Subscribing to the next without this
    // would leave the old score connected with nothing left to disconnect it.
    unsubscribe();
    Document* document = view->document();
    subscribe(document ? document->score() : nullptr);
    setTempoBoxEnabled(true);
    wyn::Conductor* conductor = document ? document->conductor() : nullptr;
    // The saved switches are copied into each conductor as its view is attached, because the
    // window has one pair of actions for all documents.
    if (conductor) {
        QSettings settings = userSettings();
        conductor->enableMetronome(boolSetting(settings, MetronomeEnabled, false));
        conductor->setCountDownEnabled(boolSetting(settings, CountDownEnabled, false));
    }
    enableTransportActions(hasMusicians());
    syncLoopFromSettings();
    showSpeed();
    if (kv::ScoreCursor* cursor = activeCursor())
        cursor->show(true);
}

// The subscription and tempo box are released even when the feature is disabled; only the actions
// depend on isEnabled().
void TransportFeature::detachView(DocumentView*)
{
    unsubscribe();
    setTempoBoxEnabled(false);
    if (!isEnabled())
        return;
    enableTransportActions(false);
    if (QAction* play = action(&Ui::KorvalinWindow::actionSoundPlay))
        play->setChecked(false);
}

void TransportFeature::updateUi() {}

void TransportFeature::contextChanged(int context)
{
    if (documentView())
        setRendererPlaying(context & Playing);
    QAction* engine = action(&Ui::KorvalinWindow::actionSoundWYN);
    const FeatureHost* host = services().host;
    // Tested first, so without an active view the document bits of `context` do not count and the
    // WYN action depends on LibraryShown alone.
    if (!host || !host->activeDocumentView()) {
        setTempoBoxEnabled(false);
        if (engine)
            engine->setEnabled(context & LibraryShown);
    } else if (context & DocumentActive) {
        setTempoBoxEnabled(true);
        if (engine)
            engine->setEnabled(true);
    } else {
        // Playing: the speed can change, the engine cannot.
        setTempoBoxEnabled(true);
        if (engine)
            engine->setEnabled(false);
        showWynLoad(services().documents, 0);
    }
}

// Enabling the feature is not sufficient for the transport actions: a document whose conductor has
// no musicians keeps them disabled.
void TransportFeature::setEnabled(bool on)
{
    if (documentView())
        enableTransportActions(on && hasMusicians());
}

// ---- Score events ------------------------------------------------------------------------------

void TransportFeature::onEvent(const kv::evt::AddTrack&)
{
    enableTransportActions(hasMusicians());
}

void TransportFeature::onEvent(const kv::evt::RemoveTrack&)
{
    enableTransportActions(hasMusicians());
}

void TransportFeature::onEvent(const kv::evt::ScoreCursorMoved&)
{
    onScoreCursorMoved();
}

// The four event types here must match those in unsubscribe; one added only here would stay
// connected after the view is detached.
void TransportFeature::subscribe(kv::Score* score)
{
    if (!score)
        return;
    score->signalContainer().connect<kv::evt::AddTrack>(this);
    score->signalContainer().connect<kv::evt::RemoveTrack>(this);
    score->signalContainer().connect<kv::evt::ScoreCursorMoved>(this);
    score->signalContainer().connect<kv::evt::RequestPlayBeat>(this);
    m_subscribedScore = score;
}

void TransportFeature::unsubscribe()
{
    if (!m_subscribedScore)
        return;
    m_subscribedScore->signalContainer().disconnect<kv::evt::AddTrack>(this);
    m_subscribedScore->signalContainer().disconnect<kv::evt::RemoveTrack>(this);
    m_subscribedScore->signalContainer().disconnect<kv::evt::ScoreCursorMoved>(this);
    m_subscribedScore->signalContainer().disconnect<kv::evt::RequestPlayBeat>(this);
    m_subscribedScore = nullptr;
}

// ---- View --------------------------------------------------------------------------------------

void TransportFeature::connectNotification(DocumentView* view)
{
    // A new start replaces the old connections; otherwise each notification would reach the view
    // once per start.
    disconnectNotification();
    AudioLayer* audio = audioOutput(services().documents);
    if (!audio || !view)
        return;
    m_notification =
        connect(audio, &AudioLayer::notify, view, &DocumentView::audioLayerNotification);
    // A speed trainer raises the speed lap after lap.
    m_speedNotification = connect(audio, &AudioLayer::notify, this, &TransportFeature::showSpeed);
    m_notifiedView = view;
}

// Can be called when nothing is connected, as the start, stop and end paths and the destructor do.
// Emptying the handles makes a second call do nothing.
void TransportFeature::disconnectNotification()
{
    if (m_notification)
        disconnect(m_notification);
    if (m_speedNotification)
        disconnect(m_speedNotification);
    m_notification = {};
    m_speedNotification = {};
    m_notifiedView = nullptr;
}

void TransportFeature::setRendererPlaying(bool on)
{
    DocumentView* view = documentView();
    KVRenderer* renderer = view ? view->renderer() : nullptr;
    if (!renderer)
        return;
    const RenderFlags flags = renderer->renderFlags();
    const RenderFlags wanted = on ? flags | RenderPlaying : flags & ~RenderPlaying;
    // Sets the flags only on a real change, since startPlayback and contextChanged may both ask
    // for the same state. The other render flags are kept.
    if (wanted != flags)
        renderer->setRenderFlags(wanted);
}
