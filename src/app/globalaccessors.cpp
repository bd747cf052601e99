#include "app/globalaccessors.h"

#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "document/document.h"

namespace {
KorvalinWindow* mainWindow()
{
    Korvalin* app = Korvalin::instance();
    return app ? qobject_cast<KorvalinWindow*>(app->mainWindow()) : nullptr;
}
} // namespace

Document* activeDocument()
{
    KorvalinWindow* window = mainWindow();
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
    return nullptr;
}

bool isMainWindowFullScreen()
{
    Korvalin* app = Korvalin::instance();
    return app && app->mainWindow() && app->mainWindow()->isFullScreen();
}
