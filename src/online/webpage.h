#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineLoadingInfo;

// A library page: the user agent names the program, and a page that cannot be loaded is
// replaced by the program's own error page (the engine's error page is off). Certificate errors
// are refused, and the page that failed for one says so ("SSL Error.").
//
// Once the library's address is set, the page stays on the library: a link the user follows is
// not followed here but reported by linkClicked (links that open a new window too), and any
// other navigation to another site (a form, a redirect, a script, a frame) is refused and reported
// by navigationRefused. Loads the program asks for itself, and going back and forth in the
// history, are always allowed; a redirect of such a load is a navigation of the page.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The library's address: its origin is where the page may go by itself.
    void setLibrary(const QUrl& library);
    // Another origin the page may go to by itself (the redirect server).
    void addAllowedOrigin(const QUrl& origin);
    // True for an address on the library's origin or another allowed one.
    bool isAllowedOrigin(const QUrl& url) const;

    // "PlenoraPlayer/1.0.1.r11205".
    static QString userAgentProduct();
    // `defaultAgent` with every occurrence of `applicationName` (case-sensitive) replaced by the
    // product text.
    static QString userAgentFor(const QString& defaultAgent, const QString& applicationName);

    // The error page template filled with the page title, the message title and the messages
    // (one paragraph each); null when the template cannot be read.
    static QString errorPage(const QString& title, const QString& messageTitle,
                             const QStringList& messages);
    // Shows the error page in place of the current page; nothing when the template is missing.
    void error(const QString& title, const QString& messageTitle, const QStringList& messages);
    // Shows the error page of a page that cannot be reached (an empty page without template).
    void showUnreachable();

signals:
    // The error page has been put in place of a page that failed to load.
    void errorPageShown();
    // The user followed a link of the page (not followed here).
    void linkClicked(const QUrl& url);
    // The page was kept from going to `url` by itself (another site, a program link). Sent from
    // inside the engine's navigation: receivers that load pages connect with a queued connection.
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void showLater(const QString& html);
    static QString unreachablePage();

    QUrl m_library;
    QList<QUrl> m_allowedOrigins;
    QStringList m_certificateErrors;
    // A page made for a link that opens a new window: it only reports the link to its owner.
    WebPage* m_linkCatcherOf = nullptr;
};
