// The window's command slots, the help and support pages and the file-dialog helpers.
#include "app/korvalin.h"
#include "app/korvalinwindow.h"
#include "document/document.h"
#include "document/documentnaming.h"
#include "document/documentview.h"
#include "featurekit/applicationhost.h"
#include "featurekit/korvalinwindowform.h"
#include "online/crashloguploaderhandler.h"
#include "os/preferencesettings.h"
#include "os/usersettings.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "widgets/licenceagreementdialog.h"
#include "widgets/messagepresenter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QUrl>

namespace {

// Used only when the Help/WebSite setting is missing; helpPage() appends the language folder and
// page name to it.
const QString DefaultWebSite = QStringLiteral("https://www.plenora.example");
const QString DefaultFretlightContactPage = QStringLiteral("https://www.fretlight.example/contact");

// Without an application object the code is empty, which helpLanguage() turns into "en", so the
// help pages still open.
QString applicationLanguage(const Korvalin* app)
{
    return app ? app->language() : QString();
}

} // namespace

void KorvalinWindow::openHelp()
{
    openWebPage(helpPage(applicationLanguage(m_app), QStringLiteral("pg=manuel-plenora-player")));
}

// Runs the uploader as a modal dialog: exec() returns once the user has closed it, so the dialog
// can live on the stack. Without m_application the logs folder is passed as an empty string.
void KorvalinWindow::reportBugToSupport()
{
    CrashLogUploaderHandler dialog(QStringLiteral("currentLog.log"), CrashLogUploaderHandler::Bug,
                                   m_application ? m_application->logsFolder() : QString(),
                                   &messages());
    dialog.exec();
}

// Same dialog and log as reportBugToSupport(), but opened with the Idea kind instead of Bug.
void KorvalinWindow::sendFeedBackToSupport()
{
    CrashLogUploaderHandler dialog(QStringLiteral("currentLog.log"), CrashLogUploaderHandler::Idea,
                                   m_application ? m_application->logsFolder() : QString(),
                                   &messages());
    dialog.exec();
}

void KorvalinWindow::contactTechnicalSupport()
{
    openWebPage(helpPage(applicationLanguage(m_app), QStringLiteral("pg=support")));
}

// The whole address can be replaced by a setting, and no language or query is added to it.
// openWebPage() checks the result, so an unusable setting ends in a warning instead of a browser
// start.
void KorvalinWindow::contactFretlightTechnicalSupport()
{
    openWebPage(
        QUrl(QSettings()
                 .value(QStringLiteral("Help/FretlightContactPage"), DefaultFretlightContactPage)
                 .toString()));
}

// Builds the address as site path, language folder, then index.php, with the query set separately.
// A site path of "/help/" and the code "fr_FR" give "/help/fr/index.php".
QUrl KorvalinWindow::helpPage(const QString& languageCode, const QString& query)
{
    QUrl url(QSettings().value(QStringLiteral("Help/WebSite"), DefaultWebSite).toString());
    QString path = url.path();
    // Without this a site path ending in a slash would give a double slash before the language
    // folder.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // arg() applies to the literal alone, not to the joined string, so a percent sequence in the
    // configured path is not taken for a placeholder.
    url.setPath(path + QStringLiteral("/%1/index.php").arg(helpLanguage(languageCode)));
    url.setQuery(query);
    return url;
}

// Both the help site and the contact page can come from settings, so the address is checked before
// it reaches the desktop. Only http and https with a host pass; a "file:" address or plain text is
// shown in a warning and not opened.
void KorvalinWindow::openWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        messages().warning(this, tr("Help"),
                           tr("\"%1\" is not a web address.").arg(url.toString()));
        return;
    }
    // openUrl() returns false when the desktop could not be asked to open the page; a page that
    // fails to load later is not noticed here.
    if (!QDesktopServices::openUrl(url))
        messages().warning(
            this, tr("Help"),
            tr("The web browser could not be started to show %1.").arg(url.toString()));
}

bool KorvalinWindow::startAssistant()
{
    return startAssistant(QLibraryInfo::path(QLibraryInfo::BinariesPath) + QDir::separator() +
                          QStringLiteral("assistant"));
}

// Starts the help viewer once and keeps its process in m_assistantProcess for later calls. Returns
// true when it is running, whether it was started now or earlier, and false after telling the user
// that the start failed.
bool KorvalinWindow::startAssistant(const QString& program)
{
    // The process object is reused: after the viewer has been closed, or has failed to start, the
    // next call starts it again through the same object.
    if (!m_assistantProcess)
        m_assistantProcess = new QProcess;
    if (m_assistantProcess->state() == QProcess::Running)
        return true;
    // The collection file is a relative path, so it depends on the working directory that the
    // viewer inherits.
    m_assistantProcess->start(program,
                              {QStringLiteral("-collectionFile"),
                               QStringLiteral("Data/Help/docKV.qhc"),
                               QStringLiteral("-enableRemoteControl")},
                              QIODevice::ReadWrite);
    // Blocks the calling thread until the program has started or failed, for at most 30000 ms.
    if (!m_assistantProcess->waitForStarted(30000)) {
        messages().critical(nullptr, tr("Help"), tr("Unable to open help"));
        return false;
    }
    return true;
}

// Reduces a locale code to a folder of the help site by its first two letters: "de_AT" gives "de",
// while "es_ES" and an empty code give "en". The comparison is case-sensitive, so "FR" also gives
// "en".
QString KorvalinWindow::helpLanguage(const QString& languageCode)
{
    const QString language = languageCode.left(2);
    if (language == QLatin1String("fr") || language == QLatin1String("en") ||
        language == QLatin1String("de"))
        return language;
    return QStringLiteral("en");
}

// Works only as a slot of a QAction, because the language is read from the sender; a direct call
// does nothing. The choice is only stored here, and the running interface keeps its language,
// hence the restart message.
void KorvalinWindow::loadTranslation()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The last five characters of the object name carry the code, so a name ending in "fr_FR"
    // gives "fr_FR". Renaming such an action changes the language it selects.
    const QString code = action->objectName().right(5);
    // A name that doesn't end in a language tag must not reach the "lang" setting.
    if (!isPlainLanguageTag(code))
        return;
    QSettings().setValue(QStringLiteral("lang"), code);
    messages().information(nullptr, tr("Warning"),
                           tr("Please restart Korvalin to use this translation."));
}

// The static call sets the option for the DocumentView class, not for one tab; the setting keeps
// it for later sessions.
void KorvalinWindow::enableSmoothScrolling(bool on)
{
    DocumentView::setSmoothScrolling(on);
    QSettings().setValue(QStringLiteral("View/SmoothScrolling"), on);
}

void KorvalinWindow::associateToPlenoraWeblinks()
{
    if (m_app)
        m_app->associateWeblinks(true);
}

void KorvalinWindow::restoreFileAssociations()
{
    if (m_app)
        m_app->restoreFileAssociations(true);
}

// The same five actions are also set by changeActiveDocumentView(), so the next change of tab
// overrides what is set here.
void KorvalinWindow::setActionsEnabled(bool on)
{
    if (!m_ui)
        return;
    for (QAction* action :
         {m_ui->actionFileClose, m_ui->actionTrackInstrument, m_ui->actionMidiInputActive,
          m_ui->actionWindowNextTab, m_ui->actionWindowPreviousTab})
        action->setEnabled(on);
}

void KorvalinWindow::showLicenceAgreement()
{
    LicenceAgreementDialog dialog(this, true);
    dialog.showAndExec();
}

void KorvalinWindow::tabMoved(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_views.size() || to >= m_views.size())
        return;
    m_views.move(to, from);
}

void KorvalinWindow::mainSplitterMoved() {}

void KorvalinWindow::menuAboutToShow() {}

void KorvalinWindow::menuAboutToHide() {}

QString KorvalinWindow::openFileDialog(QWidget* parent, const QString& caption,
                                       const QString& directory, const QString& filter,
                                       QString* selectedFilter, QFileDialog::Options options) const
{
    // A folder that no longer exists, such as a removed drive, is replaced by an empty one, which
    // leaves the starting place to the dialog.
    const QString start = QFile::exists(directory) ? directory : QString();
    return messages().openFileName({parent, caption, start, filter, selectedFilter, options});
}

QString KorvalinWindow::saveFileDialog(QWidget* parent, const QString& caption,
                                       const QString& directory, const QString& filter,
                                       QString* selectedFilter, QFileDialog::Options options) const
{
    // The path goes through without the existence check of openFileDialog(), since a file about to
    // be saved need not exist yet.
    return messages().saveFileName({parent, caption, directory, filter, selectedFilter, options});
}

QString KorvalinWindow::defaultSaveFileName(const Document* document, const QString& extension)
{
    // The leading "::" is required: inside the class the plain name finds this member, which hides
    // the free function of the same name.
    return document ? ::defaultSaveFileName(*document, extension, openSaveDirectory()) : QString();
}

void KorvalinWindow::newDocument()
{
    auto document = std::make_unique<Document>(m_documents);
    document->newDocument();
    // The new tab shows its score the way the active one does.
    const KVRenderer* active = m_activeView ? m_activeView->renderer() : nullptr;
    // The display mode and column count are read before addDocumentView(), which makes the new
    // view the active one. With no active view the new tab gets page display with one column.
    const DisplayMode mode = active ? active->displayMode() : PageDisplay;
    const int columns = active ? active->pageColumnCount() : 1;
    const bool defaultStyle =
        boolSetting(QSettings(), preferencesettings::DefaultStyleWhenNewFile, false);
    // The user's default style needs both the setting and an application object; otherwise the
    // built-in classic style is loaded from the resources.
    const QString stylePath = defaultStyle && m_app ? m_app->defaultStyle()
                                                    : QStringLiteral(":/styles/Classic Style.kvs");
    const std::unique_ptr<KVRendererStylesheet> style = KVRendererStylesheet::load(stylePath);
    DocumentView* view = addDocumentView(document.get(), style.get());
    if (!view)
        return;
    document.release(); // the view owns it now
    view->shouldUpdateDocumentName();
    view->renderer()->setDisplayMode(mode);
    view->renderer()->setPageColumnCount(columns);
    clearCurrentBarMessages();
    // addDocumentView() has just scheduled a refresh through changeActiveDocumentView(). It is
    // dropped in favour of the delayed update below, which comes after the display mode has been
    // set.
    m_registry.cancelRefresh();
    delayedUpdateUi();
}

// Until a folder has been stored with setOpenSaveDirectory(), the demo folder beside the
// executable is used. The stored value is returned without checking that the folder still exists.
QString KorvalinWindow::openSaveDirectory()
{
    const QString fallback = QCoreApplication::applicationDirPath() + QDir::separator() +
                             QStringLiteral("KV6 Demo Files") + QDir::separator();
    return QSettings().value(QStringLiteral("Dialogs/OpenSaveFile/LastDir"), fallback).toString();
}

void KorvalinWindow::setOpenSaveDirectory(const QString& directory)
{
    QSettings().setValue(QStringLiteral("Dialogs/OpenSaveFile/LastDir"), directory);
}
