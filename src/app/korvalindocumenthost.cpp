#include "app/korvalin.h"

#include "app/globalaccessors.h"
#include "app/korvalinwindow.h"
#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurecontext.h"
#include "features/preferencesfeature.h"
#include "features/statusbarfeature.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "playback/trackscontroler.h"

QWidget* Korvalin::dialogParent() const
{
    return korvalinWindow();
}

QString Korvalin::openSaveDirectory() const
{
    return KorvalinWindow::openSaveDirectory();
}

void Korvalin::setOpenSaveDirectory(const QString& directory)
{
    KorvalinWindow::setOpenSaveDirectory(directory);
}

void Korvalin::playbackModeEntered(Document&)
{
    if (KorvalinWindow* window = korvalinWindow()) {
        window->setContext(Playing);
        window->updateUi(false);
    }
}

void Korvalin::playbackModeLeft(Document& document)
{
    KorvalinWindow* window = korvalinWindow();
    if (!window)
        return;
    window->setContext(DocumentActive);
    window->attachFeaturesToActiveView();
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
    return ::isMainWindowFullScreen();
}

bool Korvalin::forceMultiTrackOnHorizontalView() const
{
    const KorvalinWindow* window = korvalinWindow();
    const PreferencesFeature* preferences =
        window ? window->feature<PreferencesFeature>() : nullptr;
    return preferences && preferences->forceMultiTrackOnHorizontalView();
}

bool Korvalin::smoothPlayingCursor() const
{
    const KorvalinWindow* window = korvalinWindow();
    const PreferencesFeature* preferences =
        window ? window->feature<PreferencesFeature>() : nullptr;
    return preferences ? preferences->smoothCursor() : true;
}

PlaybackStatusDisplay* Korvalin::playbackStatusDisplay() const
{
    const KorvalinWindow* window = korvalinWindow();
    return window ? window->feature<StatusBarFeature>() : nullptr;
}

void Korvalin::showPlayingBar(int bar)
{
    KorvalinWindow* window = korvalinWindow();
    if (window && window->tracksControler())
        window->tracksControler()->setCurrentBar(bar);
}
