#pragma once

#include "online/networkaccessmanager.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class PersistentCookieJar;
class QWebChannel;
class QWebEngineProfile;
class WebPage;

// The web view of the online library. It has a profile of its own whose storage and cache live
// in the user's data folder (folder "web"); the profile sends the interface language as
// "Accept-Language" and the program's product text in the user agent, and its cookies are those
// of the persistent cookie jar (the engine keeps none on disk itself). Pages reach the program's
// objects through the view's web channel; "qwebchannel.js" is provided to every page.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    struct Settings
    {
        QString language;   // interface language code, for instance "fr"; see acceptLanguage
        QString userId;     // sent as "UserID" to the library (upper-cased)
        QString dataFolder; // holds "session.txt", the key file when needed, and "web"
        QUrl library;       // the library site
        QUrl redirect;      // the redirect server; empty: the library is entered directly
    };
    // The running program's settings: `language` (empty or not a plain language tag: "en"), the
    // register's "/user_id", the per-user data folder and the configured library site and
    // redirect server.
    static Settings applicationSettings(const QString& language);

    explicit WebView(const Settings& settings, QWidget* parent = nullptr);
    ~WebView() override;

    WebPage* webPage() const { return m_page; }
    NetworkAccessManager* networkAccessManager() const { return m_manager; }
    PersistentCookieJar* cookieJar() const { return m_jar; }
    QWebChannel* channel() const { return m_channel; }

    // Outside links open only on a click of the user: every mouse click or Return, Enter or
    // Space key in the view gives one, spent by the first outside link that follows within
    // UserActionLifetimeMs. Scripts (window.open, scripted clicks) give none.
    static constexpr int UserActionLifetimeMs = 2000;
    // True, once, after a user action that no outside link spent yet.
    bool takeUserAction();
    // What a click or a key in the page's widget counts as; also for tests.
    void noteUserAction();

public slots:
    void loadUrlString(const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    QElapsedTimer m_userAction; // invalid: no unspent action
    QWebEngineProfile* m_profile = nullptr;
    WebPage* m_page = nullptr;
    QPointer<NetworkAccessManager> m_manager;
    PersistentCookieJar* m_jar = nullptr;
    QWebChannel* m_channel = nullptr;
};
