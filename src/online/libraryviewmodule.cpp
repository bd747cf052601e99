// The entry of the module "plenora-libraryview": the library view and the web engine, loaded by
// LibraryViewLoader once the main window is on the screen.

#include "online/libraryviewloader.h"
#include "online/plenoraview.h"

#include <QQuickWindow>

extern "C" Q_DECL_EXPORT LibraryPane* plenoraMakeLibraryView(LibraryHost* host, QWidget* parent)
{
    // The engine's pages are composed in software: a view composed with OpenGL would turn the
    // main window into an OpenGL window, which Qt does by creating the window anew (it vanishes
    // from the screen for a moment), and would load the OpenGL driver into the window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return new PlenoraView(host, parent);
}

static_assert(sizeof(LibraryViewLoader::Factory) == sizeof(&plenoraMakeLibraryView));
