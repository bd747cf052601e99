/*
 * Decides which addresses the page may load and replaces failed loads with the program's own error
 * pages. Navigation is compared with the library's origin and the added ones, and clicked links
 * become signals; a link that wants a new window reaches the same signal through a short-lived
 * page. Certificate errors are collected until the failed load is reported, which then picks the
 * page to show.
 */
#include "online/webpage.h"

#include "online/librarylink.h"
#include "resources/pages/pageresources.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Chromium's code for a load that was cancelled (by a newer navigation, for instance).
constexpr int LoadAborted = -3;

} // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    // The engine's built-in error page is switched off so that it does not compete with the one
    // shown by showLater.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::loadingChanged);
    connect(this, &QWebEnginePage::certificateError, this,
            [this](QWebEngineCertificateError error) {
                // Kept for loadingChanged, which lists the descriptions when the rejected load is
                // reported as failed.
                m_certificateErrors << error.description();
                error.rejectCertificate();
            });
}

void WebPage::setLibrary(const QUrl& library)
{
    m_library = library;
}

void WebPage::addAllowedOrigin(const QUrl& origin)
{
    m_allowedOrigins << origin;
}

bool WebPage::isAllowedOrigin(const QUrl& url) const
{
    if (LibraryLink::isSameOrigin(url, m_library))
        return true;
    for (const QUrl& origin : m_allowedOrigins) {
        if (LibraryLink::isSameOrigin(url, origin))
            return true;
    }
    return false;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // A page made by createWindow loads nothing: it hands its first address to its opener and goes
    // away. deleteLater() is needed because the engine is still inside this call.
    if (m_linkCatcherOf) {
        emit m_linkCatcherOf->linkClicked(url);
        deleteLater();
        return false;
    }
    // Without a library set, the page is unrestricted.
    if (m_library.isEmpty())
        return true;
    if (!isMainFrame) {
        // Frames of the library's pages may hold the library's own content only.
        const QString scheme = url.scheme().toLower();
        return isAllowedOrigin(url) || scheme == QLatin1String("about") ||
               scheme == QLatin1String("data") || scheme == QLatin1String("blob");
    }
    switch (type) {
    case NavigationTypeLinkClicked:
        emit linkClicked(url);
        return false;
    // The engine also counts addresses loaded by the program as typed, so these pass without an
    // origin check.
    case NavigationTypeTyped:
    case NavigationTypeBackForward:
    case NavigationTypeReload:
        return true;
    // Redirects, form submissions and navigation by script end up here and must stay on an allowed
    // origin.
    default:
        // The program's own pages (loading notice, error pages) are shown as data.
        if (isAllowedOrigin(url) || url.scheme().toLower() == QLatin1String("data"))
            return true;
        emit navigationRefused(url);
        return false;
    }
}

QWebEnginePage* WebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    // The opener is the parent, so a catcher that never receives an address is still deleted along
    // with it.
    auto* catcher = new WebPage(profile(), this);
    catcher->m_linkCatcherOf = this;
    return catcher;
}

QString WebPage::userAgentProduct()
{
    // Gives "PlenoraPlayer/1.0.1.r11205".
    return QStringLiteral("%1/%2.r%3")
        .arg(QStringLiteral("PlenoraPlayer"), QStringLiteral("%1.%2.%3").arg(1).arg(0).arg(1),
             QStringLiteral("%1").arg(11205));
}

QString WebPage::userAgentFor(const QString& defaultAgent, const QString& applicationName)
{
    // Replacing an empty text would insert the product between all the characters of the agent.
    if (applicationName.isEmpty())
        return defaultAgent;
    return QString(defaultAgent).replace(applicationName, userAgentProduct(), Qt::CaseSensitive);
}

QString WebPage::errorPage(const QString& title, const QString& messageTitle,
                           const QStringList& messages)
{
    QFile file(PageResources::errorPagePath());
    // The null string tells callers that the template could not be read; error() then leaves the
    // current page as it is.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The join closes and reopens a paragraph between messages, so "a" and "b" become "a</p><p>b"
    // and the template has to supply the outer tags.
    return QString::fromUtf8(file.readAll())
        .arg(title)
        .arg(messageTitle)
        .arg(messages.join(QStringLiteral("</p><p>")));
}

void WebPage::error(const QString& title, const QString& messageTitle, const QStringList& messages)
{
    const QString html = errorPage(title, messageTitle, messages);
    if (!html.isNull())
        setHtml(html, QUrl());
}

QString WebPage::unreachablePage()
{
    const QString html = errorPage(tr("Error"), tr("Unable to reach Plenora."),
                                   {tr("Please check your network settings.")});
    // The bare body keeps the result from being null, so a failed page is replaced even without
    // the template.
    return html.isNull() ? QStringLiteral("<body/>") : html;
}

void WebPage::showUnreachable()
{
    setHtml(unreachablePage(), QUrl());
}

void WebPage::loadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        m_certificateErrors.clear();
    // After an HTTP error status the server has answered, and a cancelled load has not really
    // failed: neither gets an error page.
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        info.errorCode() == LoadAborted)
        return;
    // Noted certificate errors decide even when the failure is reported under another domain.
    // Without any, the engine's own error text is shown instead.
    if (info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain ||
        !m_certificateErrors.isEmpty()) {
        QStringList errors = m_certificateErrors;
        if (errors.isEmpty())
            errors << info.errorString();
        m_certificateErrors.clear();
        const QString html = errorPage(tr("Error"), tr("SSL Error."), errors);
        if (!html.isNull())
            showLater(html);
        return;
    }
    showLater(unreachablePage());
}

void WebPage::showLater(const QString& html)
{
    // Replace the failed page once the engine is done with it.
    QMetaObject::invokeMethod(
        this,
        [this, html] {
            // Runs from the event loop with this as its context, so the call is dropped if the
            // page is destroyed first. The html is captured by value because the caller's string
            // is gone by then.
            setHtml(html, QUrl());
            emit errorPageShown();
        },
        Qt::QueuedConnection);
}
