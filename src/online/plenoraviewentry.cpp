// PlenoraView: entering the library through the redirect server (probe, entry form, fallback to
// the library itself) and keeping that server's pages out of the history.

#include "online/libraryentryform.h"
#include "online/libraryhost.h"
#include "online/librarylink.h"
#include "online/plenoraview.h"
#include "os/usersettings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>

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
                  language, userSettings().value(QStringLiteral("PLNRedirect"), false).toBool(),
                  banks);
    QWebEngineHttpRequest request(m_redirect, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"),
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setPostData(LibraryEntryForm::body(form));
    m_postedEntry = entry;
    m_postState = PostState::Issued;
    m_postTimer->start();
    m_webView->load(request);
}

void PlenoraView::enterDirectly(const Entry& entry)
{
    m_webView->load(entry.score > 0 ? LibraryLink::scorePageUrl(m_library, entry.score)
                                    : m_library);
}

void PlenoraView::entryLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (m_postState) {
    case PostState::None:
        return;
    case PostState::Issued:
        // Ends of earlier loads (the loading notice, shown as data) may still come in around
        // the start of the form's load; they are not its answer.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus &&
            info.url().scheme() != QLatin1String("data"))
            m_postState = PostState::Loading;
        return;
    case PostState::Loading:
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
            info.url().scheme() == QLatin1String("data"))
            return;
        m_postTimer->stop();
        m_postState = PostState::None;
        // Going back must never post the form again.
        clearRedirectHistory(true);
        return;
    }
}

void PlenoraView::entryPostTimedOut()
{
    if (m_postState == PostState::None)
        return;
    m_postState = PostState::None;
    m_webView->stop();
    enterDirectly(m_postedEntry);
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
