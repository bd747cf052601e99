#pragma once

#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "document/document.h"
#include "featurekit/featurecontext.h"
#include "features/plenorafeature.h"
#include "features/standardfeatures.h"

#include <QTest>

#include <memory>

// A main window set up the way the program starts it: features inserted, initialised right
// after the first one, DocumentActive broadcast, the library page shown and LibraryShown.
inline std::unique_ptr<KorvalinWindow> makeStartedWindow()
{
    // The application object the test program made.
    Korvalin* app = Korvalin::instance();
    auto window = std::make_unique<KorvalinWindow>(app);
    KorvalinWindow* w = window.get();
    // As the start-up does: the window is known before the features register their shortcuts.
    app->setMainWindow(w, [w] { w->updateUi(true); });
    insertStandardFeatures(w->featureRegistry(), {}, [w] { w->initialize(); });
    w->setContext(DocumentActive);
    if (PlenoraFeature* library = w->feature<PlenoraFeature>())
        library->setPlnViewVisible(true);
    w->setContext(LibraryShown);
    return window;
}

// A started window shown at (20, 20), 1000 × 700, on the X server; null when it was never
// exposed.
inline std::unique_ptr<KorvalinWindow> makeShownWindow()
{
    auto window = makeStartedWindow();
    window->move(20, 20);
    window->resize(1000, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// A loaded document of an opened file, made with the application as its host; the caller hands
// it to the window.
inline Document* makeDocument(const QString& fileName, bool modified = false)
{
    auto* document = new Document(Korvalin::instance());
    document->setFullFileName(QStringLiteral("/scores/") + fileName);
    document->setOrigin(Document::OpenedFile);
    document->setState(Document::Loaded);
    document->setModified(modified);
    return document;
}
