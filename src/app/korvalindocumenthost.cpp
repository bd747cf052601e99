/*
 * Answers what document and playback code asks of the application by passing it on to the main
 * window, its features and its tracks panel. Almost every method looks the window up afresh and
 * copes with its absence, by doing nothing or returning a default. Entering and leaving playback
 * are a pair: the first switches the window's context to playing, the second switches it back and
 * returns view and panel to the edit cursor.
 */
#include "app/korvalin.h"

#include "app/korvalinwindow.h"
#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurecontext.h"
#include "features/preferencesfeature.h"
#include "features/statusbarfeature.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "playback/trackscontroler.h"

namespace {

// The application's main window as the window class it is, or null.
KorvalinWindow* windowOf(const Korvalin& app)
{
    // The cast gives null both when there is no main window and when it is of another class, so
    // callers need one check only.
    return qobject_cast<KorvalinWindow*>(app.mainWindow());
}

} // namespace

QWidget* Korvalin::dialogParent() const
{
    return windowOf(*this);
}

QString Korvalin::openSaveDirectory() const
{
    // Static on the window class, so this works before a window exists.
    return KorvalinWindow::openSaveDirectory();
}

void Korvalin::setOpenSaveDirectory(const QString& directory)
{
    KorvalinWindow::setOpenSaveDirectory(directory);
}

void Korvalin::playbackModeEntered(Document&)
{
    if (KorvalinWindow* window = windowOf(*this)) {
        window->setContext(Playing);
        window->updateUi(false);
    }
}

void Korvalin::playbackModeLeft(Document& document)
{
    KorvalinWindow* window = windowOf(*this);
    if (!window)
        return;
    window->setContext(DocumentActive);
    window->attachFeaturesToActiveView();
    // The view is the window's active one, while the cursor below comes from the document passed
    // in.
    if (DocumentView* view = window->activeDocumentView()) {
        if (KVRenderer* renderer = view->renderer()) {
            // The playing marks go; the edit cursor is where the user sees it.
            renderer->clearPlayingPosition();
            renderer->setPlayingBar(-1);
            renderer->setFocus(Qt::OtherFocusReason);
            renderer->ensureCursorVisible(false);
        }
        // The tracks panel's bar overview follows the cursor back.
        kv::ScoreCursor* cursor = document.score() ? document.score()->cursor() : nullptr;
        if (window->tracksControler() && cursor)
            window->tracksControler()->setCurrentBar(cursor->barIndex());
    }
    window->updateUi(false);
}

bool Korvalin::isMainWindowFullScreen() const
{
    // Any window class will do here, so the cast is not needed.
    return mainWindow() && mainWindow()->isFullScreen();
}

bool Korvalin::forceMultiTrackOnHorizontalView() const
{
    const KorvalinWindow* window = windowOf(*this);
    const PreferencesFeature* preferences =
        window ? window->feature<PreferencesFeature>() : nullptr;
    return preferences && preferences->forceMultiTrackOnHorizontalView();
}

bool Korvalin::smoothPlayingCursor() const
{
    const KorvalinWindow* window = windowOf(*this);
    const PreferencesFeature* preferences =
        window ? window->feature<PreferencesFeature>() : nullptr;
    // Without a window or the feature the cursor counts as smooth, whereas the multitrack setting
    // above falls back to false.
    return preferences ? preferences->smoothCursor() : true;
}

PlaybackStatusDisplay* Korvalin::playbackStatusDisplay() const
{
    const KorvalinWindow* window = windowOf(*this);
    return window ? window->feature<StatusBarFeature>() : nullptr;
}

void Korvalin::showPlayingBar(int bar)
{
    KorvalinWindow* window = windowOf(*this);
    if (window && window->tracksControler())
        window->tracksControler()->setCurrentBar(bar);
}
