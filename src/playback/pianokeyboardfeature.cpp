/*
 * Feeds the instrument panel from two sources, the score cursor at rest and the sound engine's
 * note events during playback, with m_playing deciding which one draws notes. Attaching a view
 * subscribes to its score and puts an event filter on the musician of the cursor's track; a cursor
 * move to another track moves the filter along. refreshKeyboard() rebuilds the picture and, at
 * rest, the cursor's notes, while onNoteAutomation() adds and removes single notes. Both draw
 * through one placer, whose remembered strings are dropped whenever a filter is installed.
 */
#include "playback/pianokeyboardfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurehost.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "os/usersettings.h"
#include "playback/panelnoteplacer.h"
#include "renderer/kvrenderer.h"
#include "wyn/conductor.h"
#include "wyn/musician.h"
#include "wyn/noteautomation_impl.h"

#include <QAction>
#include <QKeySequence>
#include <QVariant>

namespace {

constexpr int kAgingIntervalMs = 10;
constexpr char kMinimizedProperty[] = "IsMinimized";

} // namespace

PianoKeyboardFeature::PianoKeyboardFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing, true)
{
    if (QObject* window = parent())
        m_panel = window->findChild<KeyboardController*>(QString(), Qt::FindDirectChildrenOnly);
    m_toggleAction = windowAction(&Ui::KorvalinWindow::actionInstrumentPanel);
    m_agingTimer.setInterval(kAgingIntervalMs);
    if (m_panel) {
        // The placer keeps a reference to the panel, so it exists only when a panel was found; the
        // drawing paths test it before use.
        m_placer = std::make_unique<PanelNotePlacer>(*m_panel);
        connect(m_panel, &KeyboardController::cursorPreviousBeat, this,
                &PianoKeyboardFeature::keyboardMovePrevious);
        connect(m_panel, &KeyboardController::cursorNextBeat, this,
                &PianoKeyboardFeature::keyboardMoveNext);
        connect(m_panel, &KeyboardController::showModeChanged, this,
                &PianoKeyboardFeature::showModeChanged);
        connect(m_panel, &KeyboardController::showTypeChanged, this,
                &PianoKeyboardFeature::showTypeChanged);
        connect(&m_agingTimer, &QTimer::timeout, m_panel,
                &KeyboardController::updateUnpitchedNotes);
        // triggered() comes from a user's activation and not from setChecked(), so updateUi() can
        // set the check mark without showing or hiding the panel.
        if (m_toggleAction)
            connect(m_toggleAction, &QAction::triggered, m_panel, &KeyboardController::setVisible);
        // The source captures the host and not a view, so each call asks the document view that is
        // active at that moment. An empty result means there is no renderer to ask.
        m_panel->setCursorLineSource([host = services.host]() -> std::optional<int> {
            const DocumentView* view = host ? host->activeDocumentView() : nullptr;
            if (!view || !view->renderer())
                return std::nullopt;
            return view->renderer()->cursorLine();
        });
    }
    // With the application-wide context the keys also work while another window of the program has
    // the focus.
    if (FeatureWindow* main = window(); main && m_toggleAction)
        main->registerShortcut(m_toggleAction, QKeySequence(Qt::CTRL | Qt::Key_F6),
                               Qt::ApplicationShortcut);
}

PianoKeyboardFeature::~PianoKeyboardFeature()
{
    // The filter's callback captures `this`, so it has to leave the musician before this object's
    // members are destroyed.
    removeFilter();
    unsubscribe();
}

// ---- Access ------------------------------------------------------------------------------------

kv::ScoreCursor* PianoKeyboardFeature::cursor() const
{
    // m_attachedView is a QPointer and turns null when the view is destroyed; the lookups here
    // then yield null, which the callers test for.
    const Document* document = m_attachedView ? m_attachedView->document() : nullptr;
    const kv::Score* score = document ? document->score() : nullptr;
    return score ? score->cursor() : nullptr;
}

wyn::Conductor* PianoKeyboardFeature::conductor() const
{
    const Document* document = m_attachedView ? m_attachedView->document() : nullptr;
    return document ? document->conductor() : nullptr;
}

wyn::Musician* PianoKeyboardFeature::musician(int track) const
{
    const wyn::Conductor* engine = conductor();
    return engine && track >= 0 ? engine->getMusician(track) : nullptr;
}

// ---- Filter ------------------------------------------------------------------------------------

void PianoKeyboardFeature::installFilter(int track)
{
    // The track number is stored even when no musician is found. Otherwise onEvent() would see a
    // changed track at every cursor move and try to install again.
    m_filteredTrack = track;
    m_filterId = 0;
    if (wyn::Musician* player = musician(track))
        m_filterId = player->installEventFilter(
            wyn::NoteAutomation_impl::kType,
            [this](wyn::Automation_impl* automation, wyn::AutomationCallBackState state) {
                onNoteAutomation(automation, state);
            });
    if (m_placer)
        m_placer->forgetStrings();
}

void PianoKeyboardFeature::removeFilter()
{
    if (m_filteredTrack < 0)
        return;
    // The musician is looked up afresh because only the track number and the filter id are kept.
    // An id of 0 means that no filter was installed, and then just the numbers are reset.
    if (wyn::Musician* player = musician(m_filteredTrack); player && m_filterId > 0)
        player->removeEventFilter(wyn::NoteAutomation_impl::kType, m_filterId);
    m_filteredTrack = -1;
    m_filterId = 0;
}

void PianoKeyboardFeature::onNoteAutomation(wyn::Automation_impl* automation,
                                            wyn::AutomationCallBackState state)
{
    if ((state != wyn::NoteStarts && state != wyn::NoteEnds) || !automation ||
        automation->type() != wyn::NoteAutomation_impl::kType || !m_placer)
        return;
    // The static_cast relies on the type test above, so that test must stay ahead of it.
    const auto* noteAutomation = static_cast<const wyn::NoteAutomation_impl*>(automation);
    const kv::Note* note = noteAutomation->kvNote();
    if (!note)
        return;
    KeyboardController& panel = m_placer->panel();
    const kv::Beat* beat = note->parentBeat();
    // The preview is renewed at starts and ends alike, and once per note: a chord of three notes
    // clears and draws the same preview three times. The sounding note itself is handled after the
    // switch.
    switch (panel.showMode()) {
    case KeyboardController::ShowBeatAndNextBeat:
        m_scaleModeCleared = false;
        panel.clearPreviewNotes();
        if (beat)
            m_placer->previewNextBeat(*beat);
        break;
    case KeyboardController::ShowBeatAndBar:
        m_scaleModeCleared = false;
        panel.clearPreviewNotes();
        if (const kv::Bar* bar = note->bar())
            m_placer->previewBar(*bar);
        break;
    case KeyboardController::ShowBeatAndScale:
        // exchange() sets the flag and returns its old value in one step, so only the first report
        // after a reset clears the previews. The two preview modes reset it, so that their
        // previews are cleared after a switch to the scale mode.
        if (!m_scaleModeCleared.exchange(true))
            panel.clearPreviewNotes();
        break;
    case KeyboardController::ShowBeat:
        break;
    }
    const int key = noteAutomation->getMidi();
    if (state == wyn::NoteStarts) {
        const int voice = beat && beat->parentVoice() ? beat->parentVoice()->index() : 0;
        // Playback reports notes one by one, so there is no table of taken strings; a new note
        // replaces the one on its string instead. The note is filled to stand out from the
        // unfilled previews.
        m_placer->show(*note, key, PanelNotePlacer::voiceColor(voice), true, true, nullptr);
    } else {
        m_placer->takeOff(*note, key);
    }
}

// ---- Cursor ------------------------------------------------------------------------------------

void PianoKeyboardFeature::refreshKeyboard()
{
    const kv::ScoreCursor* at = cursor();
    if (!m_panel || !m_placer || !at)
        return;
    KeyboardController& panel = *m_panel;
    const kv::Track* track = at->isTrackValid() ? at->track() : nullptr;
    // Track, colour and notes are set before the track is tested, so an invalid cursor track
    // leaves an empty panel and not the notes of the track before.
    panel.setTrack(track);
    panel.setColor(PanelNotePlacer::voiceColor(at->voiceIndex()));
    panel.clearNotes();
    if (!track)
        return;
    // The order of the tests matters, as the first matching flag wins. A track without strings
    // that is shown on a fretboard gets the default tuning and no capo, the same tuning on which
    // the placer looks for its pitched notes.
    const int kind = panel.effectiveType(track->type());
    if (kind & kv::Instrument::Unpitched)
        panel.showUnpitchedInstrument(*track->instrument());
    else if (kind & kv::Instrument::DrumKitType)
        panel.showDrumKit(*track->instrument());
    else if (kind & kv::Instrument::Pitched)
        panel.showPiano();
    else if ((kind & kv::Instrument::Stringed) && track->isStringed())
        panel.showGuitar(track, track->tuning(), track->capoFret(), track->partialCapoFret(),
                         track->partialCapoStringFlags());
    else if (kind & kv::Instrument::Stringed)
        panel.showGuitar(track, PanelNotePlacer::defaultTuning(), 0, 0, 0);
    // While playing the panel shows what sounds, not the cursor.
    if (m_playing)
        return;

    // Bar and beat are checked separately, so the preview of a bar can appear even when the cursor
    // has no valid beat. The previews are drawn first and unfilled, and the cursor's beat follows
    // filled.
    const kv::Bar* bar = at->isBarValid() ? at->bar() : nullptr;
    const kv::Beat* beat = at->isBeatValid() ? at->beat() : nullptr;
    switch (panel.showMode()) {
    case KeyboardController::ShowBeatAndBar:
        if (bar)
            m_placer->previewBar(*bar);
        break;
    case KeyboardController::ShowBeatAndNextBeat:
        if (beat)
            m_placer->previewNextBeat(*beat);
        break;
    case KeyboardController::ShowBeat:
    case KeyboardController::ShowBeatAndScale:
        break;
    }
    if (!beat || !bar)
        return;
    m_placer->showBeatsAt(*bar, at->beatSoundingOffset(), true);
}

void PianoKeyboardFeature::onEvent(const kv::evt::ScoreCursorMoved&)
{
    const kv::ScoreCursor* at = cursor();
    if (!at)
        return;
    // With track 2 followed and the cursor on track 3, the filter leaves musician 2 before it
    // enters musician 3, since removeFilter() depends on the old number. A move within the
    // followed track only redraws.
    if (at->isTrackValid() && at->trackIndex() != m_filteredTrack) {
        removeFilter();
        installFilter(at->trackIndex());
        if (m_panel)
            m_panel->clearNotes();
    } else if (!at->isTrackValid() && m_filteredTrack != -1) {
        removeFilter();
        if (m_panel)
            m_panel->clearNotes();
    }
    refreshKeyboard();
}

void PianoKeyboardFeature::onTuningChanged()
{
    // A full redraw is needed because refreshKeyboard() is where the tuning and the capo values
    // are handed to the panel.
    refreshKeyboard();
}

void PianoKeyboardFeature::onEvent(const kv::evt::GuitarTuningChanged&)
{
    onTuningChanged();
}

void PianoKeyboardFeature::onEvent(const kv::evt::CapoChanged&)
{
    onTuningChanged();
}

void PianoKeyboardFeature::onEvent(const kv::evt::PartialCapoChanged&)
{
    onTuningChanged();
}

void PianoKeyboardFeature::keyboardMovePrevious()
{
    kv::ScoreCursor* at = cursor();
    if (at && at->isBarValid())
        at->moveLeft(false);
}

void PianoKeyboardFeature::keyboardMoveNext()
{
    kv::ScoreCursor* at = cursor();
    // A true result means the cursor has moved and nothing is left to do. Only a failed move goes
    // on to append a bar.
    if (!at || !at->isBarValid() || at->moveRight(false))
        return;
    kv::Score* score = at->parentScore();
    const kv::MasterTrack* master = score ? score->masterTrack() : nullptr;
    // The new bar's index equals the present count: with 8 bars, numbered 0 to 7, it is created at
    // 8. If that fails, the cursor stays where it is.
    if (!master || !score->createBar(master->barCount()))
        return;
    at->moveBarRight(false);
}

void PianoKeyboardFeature::showModeChanged(KeyboardController::ShowMode)
{
    // The new mode is not passed on, because refreshKeyboard() reads it from the panel. Going
    // through updateUi() also leaves the sounding notes alone during playback.
    updateUi();
}

void PianoKeyboardFeature::showTypeChanged(KeyboardController::ShowType)
{
    updateUi();
}

// ---- Note clicks -------------------------------------------------------------------------------

void PianoKeyboardFeature::pitchedNoteClicked()
{
    requestBeatPreview();
}

void PianoKeyboardFeature::strungNoteClicked()
{
    requestBeatPreview();
}

void PianoKeyboardFeature::unpitchedNoteClicked()
{
    requestBeatPreview();
}

void PianoKeyboardFeature::requestBeatPreview()
{
    // Without an attached score there is no bus to ask, and the click has no effect.
    if (m_subscribedScore)
        m_subscribedScore->signalContainer().emitEvent(this, kv::evt::RequestPlayBeat{});
}

// ---- Main window minimised and restored --------------------------------------------------------

void PianoKeyboardFeature::showDialogMinimized()
{
    if (!m_panel)
        return;
    if (m_toggleAction && m_toggleAction->isChecked()) {
        m_panel->setProperty(kMinimizedProperty, true);
        m_panel->setVisible(false);
    } else {
        // This clears a mark left by an earlier minimising, so that restoring the window does not
        // open a panel that was not shown.
        m_panel->setProperty(kMinimizedProperty, false);
    }
}

void PianoKeyboardFeature::showDialogNormal()
{
    if (m_panel && m_panel->property(kMinimizedProperty).toBool())
        m_panel->setVisible(true);
}

// ---- Feature -----------------------------------------------------------------------------------

void PianoKeyboardFeature::subscribe(kv::Score* score)
{
    if (!score)
        return;
    auto& bus = score->signalContainer();
    // unsubscribe() must name the same events, so an event added here has to be added there as
    // well.
    bus.connect<kv::evt::ScoreCursorMoved>(this);
    bus.connect<kv::evt::GuitarTuningChanged>(this);
    bus.connect<kv::evt::CapoChanged>(this);
    bus.connect<kv::evt::PartialCapoChanged>(this);
    // The score is remembered so that unsubscribe() reaches the bus that was joined without going
    // through the view, which may be gone by then.
    m_subscribedScore = score;
}

void PianoKeyboardFeature::unsubscribe()
{
    if (!m_subscribedScore)
        return;
    auto& bus = m_subscribedScore->signalContainer();
    bus.disconnect<kv::evt::ScoreCursorMoved>(this);
    bus.disconnect<kv::evt::GuitarTuningChanged>(this);
    bus.disconnect<kv::evt::CapoChanged>(this);
    bus.disconnect<kv::evt::PartialCapoChanged>(this);
    m_subscribedScore = nullptr;
}

void PianoKeyboardFeature::attachView(DocumentView* view)
{
    if (!isEnabled() || !view)
        return;
    // The old view is detached first, while m_attachedView still leads to the musician that
    // carries its filter. The action is enabled only afterwards, because detachView() disables it.
    if (m_attachedView)
        detachView(m_attachedView);
    if (m_toggleAction)
        m_toggleAction->setEnabled(true);
    Document* document = view->document();
    subscribe(document ? document->score() : nullptr);
    // This has to precede the calls below: cursor() and installFilter() both find the document
    // through m_attachedView.
    m_attachedView = view;
    const kv::ScoreCursor* at = cursor();
    if (at && at->isTrackValid()) {
        installFilter(at->trackIndex());
        if (m_panel)
            m_panel->setTrack(at->track());
        refreshKeyboard();
    } else if (m_panel) {
        m_panel->reset();
    }
    if (m_panel && view->renderer())
        m_panel->loadMusicFont(view->renderer()->svgFontData().toUtf8());
    // The stored setting can only open the panel; a panel that is already visible stays so
    // whatever the setting says.
    if (m_panel && !m_panel->isVisible() &&
        boolSetting(userSettings(), KeyboardController::VisibilityKey, false))
        m_panel->setVisible(true);
}

void PianoKeyboardFeature::detachView(DocumentView* view)
{
    if (!isEnabled())
        return;
    if (m_toggleAction)
        m_toggleAction->setEnabled(false);
    unsubscribe();
    // The filter is removed before m_attachedView is cleared, since without the view its musician
    // could not be found.
    removeFilter();
    if (m_panel) {
        m_panel->setTrack(nullptr);
        m_panel->reset();
    }
    if (m_attachedView == view)
        m_attachedView = nullptr;
}

void PianoKeyboardFeature::contextChanged(int context)
{
    // Only these two contexts matter here; with others the panel keeps its state. The timer that
    // ages unpitched notes runs during playback alone.
    if (context == Playing) {
        m_playing = true;
        m_scaleModeCleared = false;
        if (m_panel) {
            m_panel->setDimmed(true);
            // The cursor's notes are cleared because the engine reports an end only for notes it
            // started, so they would otherwise stay lit.
            m_panel->clearNotes();
        }
        m_agingTimer.start();
    } else if (context == DocumentActive) {
        m_playing = false;
        if (m_panel)
            m_panel->setDimmed(false);
        m_agingTimer.stop();
    }
}

void PianoKeyboardFeature::setEnabled(bool on)
{
    if (!m_toggleAction)
        return;
    const FeatureHost* host = services().host;
    // Being enabled is not enough for the action: it also needs an active document view.
    m_toggleAction->setEnabled(on && host && host->activeDocumentView());
}

void PianoKeyboardFeature::updateUi()
{
    if (m_toggleAction && m_panel)
        m_toggleAction->setChecked(m_panel->isVisible());
    // While playing, a redraw of the cursor's beat would wipe out what sounds.
    if (isEnabled() && m_filteredTrack != -1 && !m_playing)
        refreshKeyboard();
}
