/*
 * Connects the track properties action, its shortcut and a request from the tracks panel to one
 * modal dialog, and writes the accepted values into the score. Each trigger ends in openDialog,
 * which runs the dialog on the cursor's track and hands it to applyDialog on acceptance. The
 * overrides only maintain the action's enabled state. View, score, cursor and track are looked up
 * again in each method instead of being stored, and each of them may be null.
 */
#include "features/trackpropertiesfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/displayhost.h"
#include "features/trackpropertiesdialog.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "playback/trackscontroler.h"
#include "renderer/kvrenderer.h"

#include <QAction>
#include <QMessageBox>

namespace {

// Gives null at the first missing link from view to score, so callers need a single check.
kv::Score* scoreOf(const DocumentView* view)
{
    return view && view->document() ? view->document()->score() : nullptr;
}

// Asks whether to change the number of strings, which may remove notes.
bool confirmStringCountChange(DisplayHost* host)
{
    QMessageBox box(QMessageBox::Warning, QString(),
                    TrackPropertiesFeature::tr("The number of strings has been modified and some "
                                               "notes might be removed."),
                    QMessageBox::Yes | QMessageBox::Cancel);
    // The box has no parent to take an icon from, so the main window's is set by hand.
    if (host && host->mainWindow())
        box.setWindowIcon(host->mainWindow()->windowIcon());
    box.setInformativeText(TrackPropertiesFeature::tr(
        "The action can't be undone. Do you want to change the number of strings?\n\nNote that "
        "if you choose cancel other changes will still apply."));
    box.setDefaultButton(QMessageBox::Cancel);
    // Closing the box with Escape counts as Cancel, so only an explicit Yes lets the strings
    // change.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

TrackPropertiesFeature::TrackPropertiesFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing, true)
{
    QAction* properties = action();
    if (!properties)
        return;
    // Stays off until a view whose score has tracks is found.
    properties->setEnabled(false);
    connect(properties, &QAction::triggered, this, &TrackPropertiesFeature::openDialog);
    DisplayHost* display = services.display;
    // Without a display the action itself still opens the dialog; only the shortcut and the
    // panel's request are left out.
    if (!display)
        return;
    display->registerShortcut(properties, QKeySequence(Qt::Key_F6), Qt::WindowShortcut);
    // A double click on a track row's name asks for the dialog.
    if (TracksControler* tracks = display->tracksControler())
        connect(tracks, &TracksControler::trackInfoRequested, this,
                &TrackPropertiesFeature::openDialog);
}

TrackPropertiesFeature::~TrackPropertiesFeature() = default;

// Null when the window or its form is missing, so each caller checks the result.
QAction* TrackPropertiesFeature::action() const
{
    const FeatureWindow* host = window();
    const Ui::KorvalinWindow* form = host ? host->ui() : nullptr;
    return form ? form->actionTrackProperties : nullptr;
}

// With no view there is no score, and the action is turned off as it is for a score without
// tracks.
void TrackPropertiesFeature::enableForTracks()
{
    const kv::Score* score = scoreOf(documentView());
    if (QAction* properties = action())
        properties->setEnabled(score && score->hasTracks());
}

// The view passed in only decides whether to act. The tracks are counted through documentView(),
// which must already return the new view for its score to be the one examined.
void TrackPropertiesFeature::attachView(DocumentView* view)
{
    if (isEnabled() && scoreOf(view))
        enableForTracks();
}

void TrackPropertiesFeature::detachView(DocumentView*)
{
    // This runs the override below, which only turns the action off and does not call the base
    // class.
    if (isEnabled())
        setEnabled(false);
}

void TrackPropertiesFeature::updateUi()
{
    QAction* properties = action();
    if (!properties || !isEnabled() || !documentView())
        return;
    // While playing, the action is off even when the score has tracks.
    if (scoreOf(documentView()) && context() == DocumentActive)
        enableForTracks();
    else
        properties->setEnabled(false);
}

void TrackPropertiesFeature::contextChanged(int context)
{
    // Turned off first, so that a change to any context but DocumentActive, or one without a view,
    // leaves it off.
    if (QAction* properties = action())
        properties->setEnabled(false);
    if (context == DocumentActive && documentView())
        enableForTracks();
}

void TrackPropertiesFeature::setEnabled(bool on)
{
    // Being enabled without a view takes the second branch and turns the action off.
    if (on && documentView())
        enableForTracks();
    else if (QAction* properties = action())
        properties->setEnabled(false);
}

void TrackPropertiesFeature::openDialog()
{
    DocumentView* view = documentView();
    kv::Score* score = scoreOf(view);
    kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    if (!cursor || !cursor->track())
        return;
    DisplayHost* host = services().display;
    TrackPropertiesDialog dialog(cursor, host ? host->mainWindow() : nullptr);
    // exec() runs its own event loop until the dialog closes, so applyDialog fetches the view,
    // score and track afresh rather than taking the ones found above.
    if (dialog.exec() != QDialog::Accepted)
        return;
    applyDialog(dialog);
}

void TrackPropertiesFeature::applyDialog(const TrackPropertiesDialog& dialog)
{
    DocumentView* view = documentView();
    kv::Score* score = scoreOf(view);
    kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    kv::Track* track = cursor ? cursor->track() : nullptr;
    if (!track)
        return;
    // The score's setters address the track by this index.
    const int index = track->index();

    // The question comes last in the condition, so the user sees it only when the count really
    // differs: going from 6 strings to 7 asks, 6 to 6 does not. A refusal skips just this setter
    // and the steps below still run.
    const kv::StringedInstrument* stringed = track->stringedInstrument();
    if (dialog.isStringCountEditable() && track->isStringed() && stringed &&
        int(dialog.stringCount()) != stringed->stringCount() &&
        confirmStringCountChange(services().display))
        score->setTrackInstrument(index, dialog.instrumentId().toStdString());

    const std::string name = dialog.fullName().toStdString();
    if (name != track->name())
        score->setTrackName(index, name);
    const std::string shortName = dialog.shortName().toStdString();
    if (shortName != track->shortName())
        score->setTrackShortName(index, shortName);
    const QColor colour = dialog.color();
    const auto& rgb = track->color();
    // One differing component is enough to set all three: (255, 0, 0) against (255, 0, 10) writes
    // the whole colour.
    if (colour.red() != rgb[0] || colour.green() != rgb[1] || colour.blue() != rgb[2])
        score->setTrackColor(index, std::uint8_t(colour.red()), std::uint8_t(colour.green()),
                             std::uint8_t(colour.blue()));

    // Only the staves the user could change and did change: a box that was never offered must
    // not switch a staff off.
    if (dialog.isStaffChanged(TrackPropertiesDialog::Slash))
        score->setSlash(index, dialog.showSlash());
    if (dialog.isStaffChanged(TrackPropertiesDialog::Standard))
        score->setStdNotation(index, dialog.showStdNotation());
    if (dialog.isStaffChanged(TrackPropertiesDialog::Tablature))
        score->setTablature(index, dialog.showTablature());

    // A copy, so that changing the semitones keeps the other members as they were.
    kv::Track::NotationSounding sounding = track->standardNotationSounding();
    // The view needs no check: a track was found, which takes a score and therefore a view.
    KVRenderer* renderer = view->renderer();
    if (dialog.transposition() != sounding.semitones) {
        sounding.semitones = dialog.transposition();
        track->setStandardNotationSounding(sounding);
        // The sounding was set on the track directly and not through the score, so the renderer is
        // told to update here.
        if (renderer)
            renderer->updateAll();
    }
    if (renderer)
        renderer->ensureCursorVisible(false);
}
