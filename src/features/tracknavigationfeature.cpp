/*
 * Turns the four track actions into cursor moves. Each slot works out a target index from the
 * cursor's track or the track count and hands it to jumpToTrack(), the one place that checks the
 * index and moves the cursor. The window, its form, the view and the transport are looked up again
 * at each use, and each may be null. updateUi() derives the enabled actions from the cursor's
 * position.
 */
#include "features/tracknavigationfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featureregistry.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/displayhost.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreview.h"
#include "playback/transportfeature.h"
#include "renderer/kvrenderer.h"

#include <QAction>

namespace {

// Null when there is no view or the view shows no score.
const kv::Score* shownScore(const DocumentView* view)
{
    const kv::ScoreView* shown = view ? view->activeScoreView() : nullptr;
    return shown ? shown->parentScore() : nullptr;
}

TransportFeature* transport(DisplayHost* host)
{
    FeatureRegistry* registry = host ? host->windowFeatures() : nullptr;
    return registry ? registry->feature<TransportFeature>() : nullptr;
}

} // namespace

// Without a window form nothing is connected, and actions() stays empty, which turns the enabling
// code into a no-op.
TrackNavigationFeature::TrackNavigationFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing, true)
{
    const FeatureWindow* host = window();
    const Ui::KorvalinWindow* form = host ? host->ui() : nullptr;
    if (!form)
        return;
    connect(form->actionTrackFirst, &QAction::triggered, this, &TrackNavigationFeature::first);
    connect(form->actionTrackPrevious, &QAction::triggered, this,
            &TrackNavigationFeature::previous);
    connect(form->actionTrackNext, &QAction::triggered, this, &TrackNavigationFeature::next);
    connect(form->actionTrackLast, &QAction::triggered, this, &TrackNavigationFeature::last);
    if (DisplayHost* display = services.display) {
        display->registerShortcut(form->actionTrackPrevious, QKeySequence(Qt::CTRL | Qt::Key_Up),
                                  Qt::WindowShortcut);
        display->registerShortcut(form->actionTrackNext, QKeySequence(Qt::CTRL | Qt::Key_Down),
                                  Qt::WindowShortcut);
    }
}

TrackNavigationFeature::~TrackNavigationFeature() = default;

// updateUi() addresses the actions by position, so the order first, previous, next, last must
// stay.
QList<QAction*> TrackNavigationFeature::actions() const
{
    const FeatureWindow* host = window();
    const Ui::KorvalinWindow* form = host ? host->ui() : nullptr;
    if (!form)
        return {};
    return {form->actionTrackFirst, form->actionTrackPrevious, form->actionTrackNext,
            form->actionTrackLast};
}

void TrackNavigationFeature::setActionsEnabled(bool on)
{
    for (QAction* action : actions())
        action->setEnabled(on);
}

int TrackNavigationFeature::cursorTrack() const
{
    const kv::ScoreCursor* cursor = documentView() ? documentView()->scoreCursor() : nullptr;
    return cursor ? cursor->trackIndex() : -1;
}

int TrackNavigationFeature::trackCount() const
{
    const kv::Score* score = shownScore(documentView());
    return score ? score->trackCount() : 0;
}

void TrackNavigationFeature::attachView(DocumentView*)
{
    updateUi();
}

void TrackNavigationFeature::detachView(DocumentView*)
{
    // A disabled feature has its actions switched by setEnabled(), so they are left alone here.
    if (isEnabled())
        setActionsEnabled(false);
}

void TrackNavigationFeature::updateUi()
{
    if (!isEnabled() || !documentView())
        return;
    const QList<QAction*> all = actions();
    // The list is empty without a window form; the indexing below needs all four entries.
    if (all.size() != 4)
        return;
    // Everything is enabled first and then restricted, so actions switched off on an edge track
    // come back once the cursor leaves it. In a score with one track both tests hold (track 0,
    // count 1) and all four end up disabled.
    setActionsEnabled(true);
    const int track = cursorTrack();
    if (track == 0) {
        all[0]->setEnabled(false);
        all[1]->setEnabled(false);
    }
    // In a score of five tracks this holds at index 4, the last one.
    if (trackCount() == track + 1) {
        all[2]->setEnabled(false);
        all[3]->setEnabled(false);
    }
}

// Switches all four alike; narrowing them by the cursor's track is left to updateUi().
void TrackNavigationFeature::setEnabled(bool on)
{
    setActionsEnabled(on);
}

void TrackNavigationFeature::first()
{
    if (documentView())
        jumpToTrack(0);
    else
        setActionsEnabled(false);
}

// On the first track this asks for index -1, which jumpToTrack() turns down without moving the
// cursor.
void TrackNavigationFeature::previous()
{
    if (documentView())
        jumpToTrack(cursorTrack() - 1);
    else
        setActionsEnabled(false);
}

void TrackNavigationFeature::next()
{
    if (documentView())
        jumpToTrack(cursorTrack() + 1);
    else
        setActionsEnabled(false);
}

void TrackNavigationFeature::last()
{
    if (documentView())
        jumpToTrack(trackCount() - 1);
    else
        setActionsEnabled(false);
}

void TrackNavigationFeature::jumpToTrack(int index)
{
    DocumentView* view = documentView();
    kv::Score* score = view && view->document() ? view->document()->score() : nullptr;
    // The view must be showing the document's own score. Otherwise nothing is touched, neither the
    // selection nor the transport's connection.
    if (!view || !score || shownScore(view) != score)
        return;
    // The transport does not follow the navigation's own cursor moves.
    TransportFeature* player = transport(services().display);
    if (player)
        score->signalContainer().disconnect<kv::evt::ScoreCursorMoved>(player);
    // The range is checked here for all four slots: previous() can ask for -1 and next() for
    // trackCount().
    if (index >= 0 && index < score->trackCount()) {
        view->document()->moveCursorToTrack(index, false);
        view->showTrack(index);
    }
    KVRenderer* renderer = view->renderer();
    if (renderer)
        renderer->selectNote(nullptr);
    // Nothing returns between the disconnect and this line, so a transport taken off the signal is
    // put back even when the index was out of range.
    if (player)
        score->signalContainer().connect<kv::evt::ScoreCursorMoved>(player);
    if (renderer)
        renderer->ensureCursorVisible(false);
    refresh();
}
