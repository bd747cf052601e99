#include "online/libraryviewloader.h"

#include "online/librarypane.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's global share context, which the web engine's own contexts share with. Qt offers no public
// way to set it after the application object exists; these two functions are exported by QtGui
// and are what Qt::AA_ShareOpenGLContexts uses when it is set before the application is made
// (which would make the context, and load the OpenGL driver, at start-up).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();

namespace {

QString g_moduleFile;
LibraryViewLoader::Factory g_factory = nullptr;

// The context the web engine shares with, made once for the whole run.
bool ensureShareContext(QString* error)
{
    if (qt_gl_global_share_context())
        return true;
    auto* context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        delete context;
        *error = QCoreApplication::translate("LibraryViewLoader",
                                             "OpenGL is not available on this display.");
        return false;
    }
    qt_gl_set_global_share_context(context);
    return true;
}

} // namespace

void LibraryViewLoader::setModuleFile(const QString& path)
{
    g_moduleFile = path;
}

void LibraryViewLoader::setFactory(Factory factory)
{
    g_factory = factory;
}

bool LibraryViewLoader::isAvailable()
{
    return g_factory || !g_moduleFile.isEmpty();
}

LibraryPane* LibraryViewLoader::makeView(LibraryHost* host, QWidget* parent, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (g_factory) {
        LibraryPane* view = g_factory(host, parent);
        if (!view)
            *error = QCoreApplication::translate("LibraryViewLoader",
                                                 "The library view's maker returned nothing.");
        return view;
    }
    if (g_moduleFile.isEmpty()) {
        *error = QCoreApplication::translate("LibraryViewLoader",
                                             "The online library is not part of this program.");
        return nullptr;
    }
    if (!QFileInfo(g_moduleFile).isFile()) {
        *error = QCoreApplication::translate("LibraryViewLoader", "The file \"%1\" is missing.")
                     .arg(QDir::toNativeSeparators(g_moduleFile));
        qWarning("LibraryViewLoader: %s", qUtf8Printable(*error));
        return nullptr;
    }
    // The web engine looks for the shared context when it is loaded.
    if (!ensureShareContext(error))
        return nullptr;
    // Every symbol is bound at load: a module that does not fit this program fails here, with
    // the loader's message, and not later in the middle of a page.
    QLibrary module(g_moduleFile);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const QString shown = QDir::toNativeSeparators(g_moduleFile);
    const auto make = reinterpret_cast<Factory>(module.resolve(ModuleEntry));
    if (!make) {
        // A module that loads but lacks the entry point leaves the loader no message of its own.
        *error = module.isLoaded()
                     ? QCoreApplication::translate("LibraryViewLoader",
                                                   "The module \"%1\" has no entry point %2.")
                           .arg(shown, QLatin1String(ModuleEntry))
                     : module.errorString();
        qWarning("LibraryViewLoader: %s", qUtf8Printable(*error));
        return nullptr;
    }
    // The module stays loaded for the rest of the run (QLibrary does not unload it here).
    LibraryPane* view = make(host, parent);
    if (!view) {
        *error = QCoreApplication::translate("LibraryViewLoader",
                                             "The entry point %1 of the module \"%2\" returned "
                                             "nothing.")
                     .arg(QLatin1String(ModuleEntry), shown);
        qWarning("LibraryViewLoader: %s", qUtf8Printable(*error));
    }
    return view;
}

// Defined here rather than beside the class: the program links this file, and the view module
// takes the pane's destructor (and so its virtual table) from the program.
LibraryPane::~LibraryPane() = default;
