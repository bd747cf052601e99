// PlenoraView: entering the library through the redirect server (probe, entry form, fallback to
// the library itself) and keeping that server's pages out of the history.

#include "online/libraryentryform.h"
#include "online/libraryhost.h"
#include "online/librarylink.h"
#include "online/networkaccessmanager.h"
#include "online/plenoraview.h"
#include "online/webpage.h"
#include "os/usersettings.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

#include <utility>

void PlenoraView::loadStartPage()
{
    requestEntry(Entry{});
}

void PlenoraView::openScorePage(const QString& id)
{
    const int score = LibraryLink::scoreId(id);
    if (score <= 0)
        return;
    requestEntry(Entry{score});
}

bool PlenoraView::isEntering() const
{
    return m_waitingEntry.has_value() || m_postState != PostState::None;
}

void PlenoraView::setEntryTimeouts(int probeMs, int postMs)
{
    m_probeTimeoutMs = probeMs;
    m_postTimer->setInterval(postMs);
}

QStringList PlenoraView::installedBankIds() const
{
    return m_host ? m_host->installedBankIds() : QStringList();
}

void PlenoraView::requestEntry(Entry entry)
{
    m_startPageRequested = true;
    if (m_redirect.isEmpty()) {
        enterDirectly(entry);
        return;
    }
    // The probe running answers for the newest request.
    m_waitingEntry = entry;
    if (m_probe)
        return;
    QNetworkRequest request(m_redirect);
    request.setRawHeader("User-Agent", QByteArrayLiteral("Korvalin"));
    request.setTransferTimeout(m_probeTimeoutMs);
    m_probe = m_probeManager->head(request);
    connect(m_probe, &QNetworkReply::finished, this, &PlenoraView::probeFinished);
}

void PlenoraView::probeFinished()
{
    QNetworkReply* reply = m_probe;
    if (!reply)
        return;
    const bool reachable = reply->error() == QNetworkReply::NoError;
    reply->disconnect(this);
    reply->deleteLater();
    m_probe = nullptr;
    if (!m_waitingEntry)
        return;
    const Entry entry = *m_waitingEntry;
    m_waitingEntry.reset();
    if (reachable)
        postEntry(entry);
    else
        enterDirectly(entry);
}

void PlenoraView::postEntry(const Entry& entry)
{
    const QString& language = m_language;
    const QStringList banks = installedBankIds();
    const LibraryEntryForm::Map form =
        entry.score > 0
            ? LibraryEntryForm::scorePage(language, entry.score, banks)
            : LibraryEntryForm::startPage(
                  language, boolSetting(userSettings(), QStringLiteral("PLNRedirect"), false),
                  banks);
    // The view posts the form itself, so that the answer is checked before the web engine
    // sees any of it: where a redirect goes, and how large a page is.
    QNetworkRequest request(m_redirect);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("User-Agent", m_webView->page()->profile()->httpUserAgent().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    dropEntryReply();
    m_postedEntry = entry;
    m_postState = PostState::Posted;
    m_entryAnswer.clear();
    m_entryAnswerTooLarge = false;
    m_postTimer->start();
    m_entryReply = m_webView->networkAccessManager()->post(request, LibraryEntryForm::body(form));
    connect(m_entryReply, &QNetworkReply::readyRead, this, &PlenoraView::readEntryAnswer);
    connect(m_entryReply, &QNetworkReply::finished, this, &PlenoraView::entryAnswered);
}

void PlenoraView::readEntryAnswer()
{
    if (!m_entryReply || m_entryAnswerTooLarge)
        return;
    const qint64 announced =
        m_entryReply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const QByteArray data = m_entryReply->read(MaxEntryAnswerBytes + 1 - m_entryAnswer.size());
    m_entryAnswer += data;
    if (announced > MaxEntryAnswerBytes || m_entryAnswer.size() > MaxEntryAnswerBytes) {
        m_entryAnswerTooLarge = true;
        m_entryAnswer.clear();
        m_entryReply->abort();
    }
}

void PlenoraView::entryAnswered()
{
    QNetworkReply* reply = m_entryReply;
    if (!reply)
        return;
    readEntryAnswer();
    reply->disconnect(this);
    reply->deleteLater();
    m_entryReply = nullptr;
    if (m_postState != PostState::Posted)
        return;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered = !m_entryAnswerTooLarge && reply->error() == QNetworkReply::NoError;
    if (answered) {
        // Cookies the answer sets are the pages' cookies: the web engine keeps them.
        const auto cookies =
            reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
        for (const QNetworkCookie& cookie : cookies)
            m_webView->page()->profile()->cookieStore()->setCookie(cookie, reply->url());
    }
    if (answered && status >= 300 && status < 400) {
        const QUrl target = reply->url().resolved(
            QUrl(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode));
        const QString scheme = target.scheme();
        if (target.isValid() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            m_webView->webPage()->isAllowedOrigin(target)) {
            m_postState = PostState::Issued;
            m_entryTarget = target;
            m_webView->load(target);
            return;
        }
    } else if (answered && status >= 200 && status < 300) {
        m_postTimer->stop();
        m_postState = PostState::None;
        m_entryPageShown = true;
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        m_webView->setContent(m_entryAnswer, type.isEmpty() ? QStringLiteral("text/html") : type,
                              reply->url());
        m_entryAnswer.clear();
        return;
    }
    enterWithoutRedirect();
}

void PlenoraView::enterWithoutRedirect()
{
    m_postTimer->stop();
    m_postState = PostState::None;
    m_entryAnswer.clear();
    enterDirectly(m_postedEntry);
}

void PlenoraView::enterDirectly(const Entry& entry)
{
    m_webView->load(entry.score > 0 ? LibraryLink::scorePageUrl(m_library, entry.score)
                                    : m_library);
}

void PlenoraView::entryLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (m_postState == PostState::None || m_postState == PostState::Posted ||
        info.url().scheme() == QLatin1String("data"))
        return;
    const bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    if (m_postState == PostState::Issued) {
        // Ends of earlier loads (the loading notice, shown as data) may still come in around
        // the start of the answer's load; they are not its end. A busy engine may report the
        // answer's load only when it ends.
        if (started)
            m_postState = PostState::Loading;
        if (started || info.url() != m_entryTarget)
            return;
    } else if (started) {
        return;
    }
    m_postTimer->stop();
    m_postState = PostState::None;
    // Going back never returns to the page before the entry.
    clearRedirectHistory(true);
}

void PlenoraView::entryPostTimedOut()
{
    if (m_postState == PostState::None)
        return;
    dropEntryReply();
    m_webView->stop();
    enterWithoutRedirect();
}

void PlenoraView::dropEntryReply()
{
    if (QNetworkReply* reply = m_entryReply) {
        m_entryReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PlenoraView::pageLeaveRefused()
{
    // The entry's page went elsewhere than its answer said: the entry fails as a refused
    // answer does.
    if (m_postState == PostState::Issued || m_postState == PostState::Loading) {
        enterWithoutRedirect();
        return;
    }
    // An entry that is still asking replaces the page anyway.
    if (isEntering())
        return;
    // While a navigation is under way the page's address is already the new one; what stays
    // shown once it is refused is the page that loaded last.
    WebPage* page = m_webView->webPage();
    if (page->isAllowedOrigin(m_shownUrl))
        return;
    // Nothing of the library is there to stay on (the loading notice, an error page): the engine
    // leaves the pane blank.
    if (std::exchange(m_returningHome, true)) {
        m_returningHome = false;
        page->showUnreachable();
        return;
    }
    m_webView->load(m_library);
}

void PlenoraView::clearRedirectHistory(bool all)
{
    if (!m_webView)
        return;
    QWebEngineHistory* history = m_webView->history();
    if (all) {
        history->clear();
        return;
    }
    // When the redirect server is the library itself its pages are the library's.
    if (m_redirect.isEmpty() || LibraryLink::isSameOrigin(m_redirect, m_library))
        return;
    const QList<QWebEngineHistoryItem> items = history->items();
    for (const QWebEngineHistoryItem& item : items) {
        if (LibraryLink::isSameOrigin(item.url(), m_redirect)) {
            history->clear();
            return;
        }
    }
}
