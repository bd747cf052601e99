/*
 * Sets up the browser widget of the online library and keeps track of the user's own clicks. The
 * constructor wires a profile, the page on it, a web channel and a cookie jar, later steps using
 * the objects made before. Input to the engine's child widget passes through the event filter,
 * which starts a timer; takeUserAction later spends it.
 */
#include "online/webview.h"

#include "online/libraryendpoints.h"
#include "online/networkaccessmanager.h"
#include "online/persistentcookiejar.h"
#include "online/webpage.h"
#include "os/datafolders.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// Injected at document creation into the page's own script world, so that the page's scripts find
// the channel code already there. If the resource cannot be opened, the script has no source.
QWebEngineScript channelScript()
{
    QWebEngineScript script;
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (file.open(QIODevice::ReadOnly))
        script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

WebView::Settings WebView::applicationSettings(const QString& language)
{
    Settings settings;
    settings.language = NetworkAccessManager::acceptLanguage(language);
    settings.userId = PersistentCookieJar::registerUserId();
    // Empty until initDataDirectories has filled the process-wide table, so that call has to come
    // first.
    settings.dataFolder = dataDirectory(0); // the per-user data folder
    settings.library = LibraryEndpoints::url(LibraryEndpoints::LibrarySite);
    settings.redirect = LibraryEndpoints::url(LibraryEndpoints::RedirectServer);
    return settings;
}

WebView::WebView(const Settings& settings, QWidget* parent) : QWebEngineView(parent)
{
    QDir().mkpath(settings.dataFolder);
    const QString web = settings.dataFolder + QStringLiteral("/web");

    m_profile = new QWebEngineProfile(QStringLiteral("library"), this);
    m_profile->setPersistentStoragePath(web + QStringLiteral("/storage"));
    m_profile->setCachePath(web + QStringLiteral("/cache"));
    // The jar keeps the cookies, sealed; the engine's own store stays in memory.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The engine's network service ends the program on a header it cannot send.
    m_profile->setHttpAcceptLanguage(NetworkAccessManager::acceptLanguage(settings.language));
    // The engine's agent does not name the application the way older engines did: name it, so
    // that the product text takes its place.
    const QString application = QCoreApplication::applicationName();
    // With the name "Foo", an agent "X/1" becomes "X/1 Foo", and then "Foo" gives way to the
    // product text; an empty name appends nothing.
    m_profile->setHttpUserAgent(WebPage::userAgentFor(
        m_profile->httpUserAgent() +
            (application.isEmpty() ? QString() : QLatin1Char(' ') + application),
        application));
    m_profile->scripts()->insert(channelScript());

    m_page = new WebPage(m_profile, this);
    setPage(m_page);
    m_channel = new QWebChannel(this);
    m_page->setWebChannel(m_channel);

    // Given the view's parent when there is one, so it may outlive the view; the QPointer member
    // turns null once it is destroyed.
    m_manager = new NetworkAccessManager(settings.language, parent ? static_cast<QObject*>(parent)
                                                                   : static_cast<QObject*>(this));
    m_jar = new PersistentCookieJar(settings.dataFolder + QStringLiteral("/session.txt"),
                                    settings.userId,
                                    settings.dataFolder + QStringLiteral("/session.key"));
    m_manager->setCookieJar(m_jar);
    m_jar->attach(m_profile->cookieStore(), settings.library);
}

WebView::~WebView()
{
    // The page must go before its profile.
    setPage(nullptr);
    // Both are children of the view, and Qt would delete them in the order they were added, the
    // profile first.
    delete m_page;
    m_page = nullptr;
    delete m_profile;
}

void WebView::noteUserAction()
{
    m_userAction.start();
}

// The timer is cleared even when it has expired. After a click at 0 ms, a call at 1500 ms gives
// true and the next false; a first call at 2500 ms gives false.
bool WebView::takeUserAction()
{
    const bool fresh = m_userAction.isValid() && !m_userAction.hasExpired(UserActionLifetimeMs);
    m_userAction.invalidate();
    return fresh;
}

// The engine's page widget is a child made when the first page shows: it gets the input.
void WebView::childEvent(QChildEvent* event)
{
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWebEngineView::childEvent(event);
}

// The filter runs before the widget handles the event, so the action is noted before the engine
// can follow a link. The base class still decides the result.
bool WebView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ||
            static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            noteUserAction();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            noteUserAction();
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

void WebView::loadUrlString(const QString& url)
{
    load(QUrl(url));
}
