/*
 * Steps down from the application object to its main window, the active document and that
 * document's conductor, score and cursor. Each function tests the pointer it got from the one
 * above, so a gap is passed on as null.
 */
#include "app/globalaccessors.h"

#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "document/document.h"
#include "kv/score.h"
#include "kv/scorecursor.h"

KorvalinWindow* korvalinWindow()
{
    Korvalin* app = Korvalin::instance();
    return app ? qobject_cast<KorvalinWindow*>(app->mainWindow()) : nullptr;
}

Document* activeDocument()
{
    KorvalinWindow* window = korvalinWindow();
    return window ? window->activeDocument() : nullptr;
}

wyn::Conductor* activeConductor()
{
    Document* document = activeDocument();
    return document ? document->conductor() : nullptr;
}

kv::Score* activeScore()
{
    Document* document = activeDocument();
    return document ? document->score() : nullptr;
}

kv::ScoreCursor* activeCursor()
{
    kv::Score* score = activeScore();
    // A score without a cursor takes the fallback as well. That object is shared, so changes made
    // through it stay for later callers.
    if (kv::ScoreCursor* cursor = score ? score->cursor() : nullptr)
        return cursor;
    // Callers always get a cursor; without a score it points nowhere.
    static kv::ScoreCursor empty;
    return &empty;
}

bool isMainWindowFullScreen()
{
    const KorvalinWindow* window = korvalinWindow();
    return window && window->isFullScreen();
}
