#include "online/libraryviewloader.h"

#include "online/librarypane.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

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

using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using ElfProgramHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;

// a + b * c, or the largest value when that does not fit.
quint64 extentOf(quint64 a, quint64 b, quint64 c)
{
    constexpr quint64 most = std::numeric_limits<quint64>::max();
    if (c != 0 && b > (most - a) / c)
        return most;
    return a + b * c;
}

// The bytes an ELF file of this machine must hold by its own headers: the ELF header, the
// program header table, the file bytes of every segment and the section header table. The
// system's loader maps the segments without looking at the file's size, and reading a page past
// its end kills the process. -1 for a file that is not one of this machine's ELF files: the loader
// refuses those itself.
qint64 elfExtent(QFile& file)
{
    ElfHeader header{};
    const qint64 got = file.read(reinterpret_cast<char*>(&header), sizeof header);
    const unsigned char ours[] = {ELFMAG0,
                                  ELFMAG1,
                                  ELFMAG2,
                                  ELFMAG3,
                                  sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32,
                                  Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB};
    const qint64 compared = std::min<qint64>(got, sizeof ours);
    if (got < 4 || std::memcmp(header.e_ident, ours, std::size_t(compared)) != 0)
        return -1;
    if (got < qint64(sizeof header))
        return sizeof header;
    quint64 extent = sizeof header;
    if (header.e_shoff != 0)
        extent = std::max(extent, extentOf(header.e_shoff, header.e_shnum, header.e_shentsize));
    extent = std::max(extent, extentOf(header.e_phoff, header.e_phnum, header.e_phentsize));
    // The segments, when their table is there to read (the loader refuses an entry size it does
    // not know).
    if (extent <= quint64(file.size()) && header.e_phentsize >= sizeof(ElfProgramHeader)) {
        for (quint64 i = 0; i < header.e_phnum; ++i) {
            ElfProgramHeader segment{};
            if (!file.seek(qint64(header.e_phoff + i * header.e_phentsize)) ||
                file.read(reinterpret_cast<char*>(&segment), sizeof segment) != sizeof segment)
                break;
            extent = std::max(extent, extentOf(segment.p_offset, segment.p_filesz, 1));
        }
    }
    return qint64(std::min<quint64>(extent, std::numeric_limits<qint64>::max()));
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
    // A module cut short (a damaged install) is refused before the loader maps it; one that
    // cannot be read is left to the loader, which says so.
    if (QFile file(g_moduleFile); file.open(QIODevice::ReadOnly)) {
        if (const qint64 extent = elfExtent(file); extent > file.size()) {
            *error = QCoreApplication::translate("LibraryViewLoader",
                                                 "The module \"%1\" is damaged: it is %2 bytes "
                                                 "long where its headers describe %3 bytes.")
                         .arg(QDir::toNativeSeparators(g_moduleFile))
                         .arg(file.size())
                         .arg(extent);
            qWarning("LibraryViewLoader: %s", qUtf8Printable(*error));
            return nullptr;
        }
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
