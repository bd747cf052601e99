/*
 * Handles the application's names and folders, translators, stored settings, library links and
 * event watching. The constructor sets the names and loads a language, loadUserSettings fills the
 * default template, default style and recent files, and the destructor writes the two defaults
 * back. pushRecentFile changes only the list in memory; saveRecentFiles stores it. While a main
 * window is set, notify shows events to watchWindowEvent before they are delivered.
 */
#include "app/korvalin.h"

#include "app/kvtranslator.h"
#include "filesystem/filesystemunion.h"
#include "os/datafolders.h"
#include "os/privatefolders.h"
#include "os/regularfile.h"
#include "os/usersettings.h"
#include "widgets/messagepresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace {

const QString LinkPrefix = QStringLiteral("Plenora:Score");
const QString ClassicStyle = QStringLiteral(":/styles/Classic Style.kvs");

// Keys that move around the score rather than act on it; they leave the features as they are.
bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

// The names are set before loadTranslators runs, because it already writes to the user settings,
// which are stored under them.
Korvalin::Korvalin(int& argc, char** argv, MessagePresenter& messages, const QString& socketPath)
    : SingleApplication(argc, argv, socketPath), m_messages(messages)
{
    setObjectName(QStringLiteral("Korvalin"));
    initDataDirectories(ApplicationName);
    setOrganizationName(OrganisationName);
    setOrganizationDomain(QStringLiteral("velmora-music.com"));
    setApplicationName(ApplicationName);
    loadTranslators(storedUserLanguage(QLocale::system().name()));
}

Korvalin::~Korvalin()
{
    // The window goes first, while the translators and engines it may still use exist.
    m_ownedWindow.reset();
    // Without a completed loadUserSettings the members are still empty, and writing them would
    // wipe the stored defaults.
    if (m_userSettingsLoaded) {
        QSettings settings = userSettings();
        settings.setValue(QStringLiteral("Default template"), m_defaultTemplate);
        settings.setValue(QStringLiteral("Default style"), m_defaultStyle);
    }
    if (m_appTranslator)
        removeTranslator(m_appTranslator.get());
    if (m_qtTranslator)
        removeTranslator(m_qtTranslator.get());
    m_appTranslator.reset();
    m_qtTranslator.reset();
    shutDownEngines();
}

Korvalin* Korvalin::instance()
{
    // Null when there is no application object or when it is of another class, as in a program
    // with a plain QCoreApplication.
    return qobject_cast<Korvalin*>(QCoreApplication::instance());
}

void Korvalin::setMainWindow(QMainWindow* window, std::function<void()> refreshFeatures)
{
    m_mainWindow = window;
    m_refreshFeatures = std::move(refreshFeatures);
    m_shortcutsHandler.setWindow(window);
}

QString Korvalin::userDataPath()
{
    return dataDirectory(0);
}

QString Korvalin::logsPath() const
{
    return QDir::toNativeSeparators(userDataPath() + QStringLiteral("/logs"));
}

QString Korvalin::tempPath() const
{
    const QString root = privateTempRoot();
    // The empty result must be kept apart: joining an empty root with the name would give a path
    // directly below the file system's root.
    return root.isEmpty() ? QString() : QDir::cleanPath(root + QLatin1Char('/') + ApplicationName);
}

QString Korvalin::userStylesPath() const
{
    return userDataPath() + QDir::separator() + QStringLiteral("My Styles");
}

QString Korvalin::userPresetsPath() const
{
    return userDataPath() + QDir::separator() + QStringLiteral("My Presets");
}

bool Korvalin::loadTranslators(const QString& lang)
{
    // The language names a catalogue file and goes to the library in a header.
    if (!isPlainLanguageTag(lang))
        return false;
    m_language = lang;
    auto appTranslator = std::make_unique<KVTranslator>();
    // The new catalogue is loaded into a local object, so the installed one is touched only after
    // the load has succeeded.
    if (appTranslator->load(applicationDirPath() +
                            QStringLiteral("/Data/Translations/KorvalinTR_") + lang)) {
        auto qtTranslator = std::make_unique<KVTranslator>();
        if (qtTranslator->load(QStringLiteral("qt_") + lang,
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // The old translator is taken out of Qt before the assignment below deletes it.
            if (m_qtTranslator)
                removeTranslator(m_qtTranslator.get());
            m_qtTranslator = std::move(qtTranslator);
            installTranslator(m_qtTranslator.get());
        }
        if (m_appTranslator)
            removeTranslator(m_appTranslator.get());
        m_appTranslator = std::move(appTranslator);
        installTranslator(m_appTranslator.get());
        // Numbers are written as the language writes them.
        QLocale::setDefault(QLocale(lang));
        userSettings().setValue(QStringLiteral("lang"), lang);
        return true;
    }
    // "C" means the untranslated texts, so it succeeds without a catalogue by removing the
    // translators.
    if (lang == QLatin1String("C")) {
        QLocale::setDefault(QLocale::c());
        if (m_appTranslator)
            removeTranslator(m_appTranslator.get());
        if (m_qtTranslator)
            removeTranslator(m_qtTranslator.get());
        m_appTranslator.reset();
        m_qtTranslator.reset();
        return true;
    }
    return false;
}

void Korvalin::setDefaultStyle(const QString& path)
{
    m_defaultStyle = path;
    userSettings().setValue(QStringLiteral("Default style"), path);
}

void Korvalin::pushRecentFile(const QString& path)
{
    // Removing first keeps a path from being listed twice. The list grows by one entry at most, so
    // a single removeLast is enough: an eleventh file pushes out the oldest, while reopening a
    // listed one only moves it.
    m_recentFiles.removeOne(path);
    m_recentFiles.prepend(path);
    if (m_recentFiles.size() > MaxRecentFiles)
        m_recentFiles.removeLast();
    emit recentFilePushed();
}

void Korvalin::saveRecentFiles()
{
    QSettings settings = userSettings();
    // The old array is removed first, so a shorter list leaves no stale entries behind and an
    // empty list leaves no array.
    settings.remove(QStringLiteral("Recent files"));
    if (m_recentFiles.isEmpty())
        return;
    settings.beginWriteArray(QStringLiteral("Recent files"), int(m_recentFiles.size()));
    for (int i = 0; i < m_recentFiles.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Filename"), m_recentFiles.at(i));
    }
    settings.endArray();
}

// Looks at the prefix only, so a malformed link passes here too; scoreIdFromLink is the strict
// test.
bool Korvalin::isLibraryLink(const QString& text)
{
    return text.startsWith(LinkPrefix, Qt::CaseInsensitive);
}

QString Korvalin::scoreIdFromLink(const QString& link)
{
    // The anchors make the pattern cover the whole text: "plenora:score:42" gives "42", while
    // "Plenora:Score:42x" or a trailing newline gives an empty id.
    static const QRegularExpression pattern(QStringLiteral("\\APlenora:Score:([0-9]+)\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(link);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Anything else, such as a relative path, is ignored and leaves both members as they were.
void Korvalin::setLinkToOpen(const QString& arg)
{
    if (isLibraryLink(arg))
        m_linkToOpen = arg;
    else if (QFileInfo(arg).isAbsolute())
        m_fileToOpen = arg;
}

bool Korvalin::initStyles()
{
    m_builtinStyles = {QStringLiteral("Classic Style"), QStringLiteral("Jazz Style")};
    return true;
}

bool Korvalin::templateExists(const QString& name) const
{
    if (m_fileSystem)
        return m_fileSystem->exists(QStringLiteral("Templates/") + name);
    // Without the file-system union: the templates folder of the default layout.
    const QString folder =
        m_templatesPath.isEmpty() ? QStringLiteral("Data/Templates") : m_templatesPath;
    return QFile::exists(folder + QLatin1Char('/') + name);
}

bool Korvalin::loadUserSettings()
{
    QSettings settings = userSettings();
    m_defaultTemplate.clear();
    if (settings.contains(QStringLiteral("Default template"))) {
        const QString name = settings.value(QStringLiteral("Default template")).toString();
        // A stored template that no longer exists is dropped, which leaves the default empty.
        if (!name.isEmpty() && templateExists(name))
            m_defaultTemplate = name;
    }
    if (settings.contains(QStringLiteral("Default style"))) {
        const QString style = settings.value(QStringLiteral("Default style")).toString();
        // A style file is read whole when a score opens: a pipe or a device is no style.
        if (isRegularFile(style))
            m_defaultStyle = style;
        else
            setDefaultStyle(ClassicStyle);
    } else {
        m_defaultStyle = ClassicStyle;
    }
    // The stored size is the file's word: no more entries are read than the list keeps.
    const int count =
        std::min(settings.beginReadArray(QStringLiteral("Recent files")), int(MaxRecentFiles));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const QString file = settings.value(QStringLiteral("Filename")).toString();
        // Files that have gone are left out, so the list can be shorter than the stored one.
        if (QFile::exists(file))
            m_recentFiles.append(file);
    }
    settings.endArray();
    // From here on the destructor may write the defaults back.
    m_userSettingsLoaded = true;
    return true;
}

int Korvalin::runEventLoop()
{
    // Qt ends the program when its last window closes only from inside the event loop: a
    // window closed while the start ran events would leave a loop with nothing to end it.
    if (m_mainWindowClosed)
        return 0;
    return exec();
}

bool Korvalin::isFirstRun() const
{
    // Serves as the default value: when no position is stored, value() returns it and the
    // comparison is true.
    const QPoint unset(-5, -5);
    return userSettings().value(QStringLiteral("MainWindow/Position"), unset).toPoint() == unset;
}

bool Korvalin::isOpenRequest(const QString& text)
{
    return isLibraryLink(text) || QFileInfo(text).isAbsolute();
}

bool Korvalin::onMessageFromNewInstance(const QString& message)
{
    // The text is tested first, so a message that is neither a link nor an absolute path never
    // reaches askToOpen.
    return isOpenRequest(message) && askToOpen(message, true);
}

void Korvalin::alertErrorMessage(const QString& title, const QString& text)
{
    if (m_errorAlerted)
        return;
    // Set before the box is shown, so that an error reported while it is open does not bring up a
    // second one.
    m_errorAlerted = true;
    m_messages.critical(mainWindow(), title, text);
}

bool Korvalin::notify(QObject* receiver, QEvent* event)
{
    if (event && m_mainWindow)
        watchWindowEvent(event);
    return SingleApplication::notify(receiver, event);
}

// The receiver is not passed on, so key presses count whichever object they are sent to, and a
// state change is judged by the main window's own state.
void Korvalin::watchWindowEvent(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = dynamic_cast<const QKeyEvent*>(event);
        // The refresh runs before the key is delivered, so the features are up to date when the
        // key acts on them.
        if (key && !isNavigationKey(key->key()) && m_refreshFeatures)
            m_refreshFeatures();
        return;
    }
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = dynamic_cast<const QWindowStateChangeEvent*>(event);
    // Can be null although notify found m_mainWindow set: a window under destruction is no longer
    // a QMainWindow.
    const QMainWindow* window = mainWindow();
    if (!window)
        return;
    // The order matters. A minimized window may also carry the maximized flag, and one coming back
    // from minimized counts as restored even if it returns maximized, so its position and size are
    // not stored then.
    if (window->isMinimized()) {
        emit windowShowMinimizedTriggered();
    } else if (change && change->oldState().testFlag(Qt::WindowMinimized)) {
        emit windowShowNormalTriggered();
    } else if (window->isMaximized()) {
        QSettings settings = userSettings();
        settings.setValue(QStringLiteral("MainWindow/Position"), window->pos());
        settings.setValue(QStringLiteral("MainWindow/Size"), window->size());
    }
}
