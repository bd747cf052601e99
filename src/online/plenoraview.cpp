/*
 * Hosts the library's web pages in a pane and ties them to the program through a bridge, a link
 * relay and an injected page script. Clicks from the page and from the relay meet in linkClicked,
 * which fetches a score, starts a preview, navigates or opens the system's browser. Score fetches
 * run one at a time: an id is queued, downloaded into m_fetched, handed to the host's loader, and
 * finishFetch then starts the next. A nonzero m_fetchId marks the whole span from request to
 * opened document, so it must be reset before another fetch can start.
 */
#include "online/plenoraview.h"

#include "audio/audiolayer.h"
#include "document/document.h"
#include "online/libraryhost.h"
#include "online/librarylink.h"
#include "online/librarylinkrelay.h"
#include "online/networkaccessmanager.h"
#include "online/plenoraoggvorbisfeeder.h"
#include "online/plnwebapi.h"
#include "online/webpage.h"
#include "os/usersettings.h"
#include "resources/pages/pageresources.h"
#include "widgets/messagepresenter.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <utility>

namespace {

// Connects the library's pages to the program: the bridge becomes the page's "PlnWebAPI"
// (announced by the event "plnwebapiready"), and clicks on links to a place in the same page
// that name a score or a preview go to the link relay instead of the page. Only pages of the
// library's origin (%1, a JavaScript string) are connected.
const char* const PageScript = R"((function () {
  'use strict';
  if (window.location.origin !== %1 || typeof QWebChannel === 'undefined' ||
      typeof qt === 'undefined' || !qt.webChannelTransport)
    return;
  var links = null;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    links = channel.objects.PlnLinks || null;
    if (channel.objects.PlnWebAPI) {
      window.PlnWebAPI = channel.objects.PlnWebAPI;
      document.dispatchEvent(new Event('plnwebapiready'));
    }
  });
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || !links || !event.target || !event.target.closest)
      return;
    var anchor = event.target.closest('a[href]');
    if (!anchor)
      return;
    var href = anchor.href;
    if (href.indexOf('#PartId=') < 0 && href.indexOf('#preview=') < 0)
      return;
    event.preventDefault();
    links.follow(href);
  });
})();
)";

// Quotes text as a JavaScript string literal by letting the JSON writer escape it inside a
// one-element array and cutting off the two brackets. For example a"b gives ["a\"b"], and dropping
// the first and last byte leaves "a\"b" with its quotes.
QString jsString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

// Fills in the settings for the host's language and delegates. A null host is allowed and stands
// for an empty language code.
PlenoraView::PlenoraView(LibraryHost* host, QWidget* parent)
    : PlenoraView(host, WebView::applicationSettings(host ? host->languageCode() : QString()),
                  parent)
{
}

PlenoraView::PlenoraView(LibraryHost* host, const WebView::Settings& settings, QWidget* parent)
    : LibraryPane(parent), m_host(host), m_library(settings.library), m_redirect(settings.redirect),
      m_language(NetworkAccessManager::acceptLanguage(settings.language))
{
    // The check is evaluated when it is called, not here, so it follows the page as the user
    // navigates. m_webView is still null at this point, which isLibraryPageShown answers with
    // false.
    auto trusted = [this] { return isLibraryPageShown(); };
    m_bridge = std::make_unique<PlnWebAPI>(host, trusted);
    m_links = std::make_unique<LibraryLinkRelay>(trusted);
    m_webView = new WebView(settings, this);
    m_webView->setAcceptDrops(false);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    m_feeder = std::make_unique<PlenoraOggVorbisFeeder>();
    setLocale(QLocale(settings.language));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_webView);

    m_probeManager = new QNetworkAccessManager(this);
    // Started when the entry form is posted. When the answer is a redirect it keeps running until
    // that page has loaded, so one limit covers both the answer and the load.
    m_postTimer = new QTimer(this);
    m_postTimer->setSingleShot(true);
    m_postTimer->setInterval(EntryPostTimeoutMs);
    connect(m_postTimer, &QTimer::timeout, this, &PlenoraView::entryPostTimedOut);

    WebPage* page = m_webView->webPage();
    page->setLibrary(m_library);
    if (!m_redirect.isEmpty())
        page->addAllowedOrigin(m_redirect);
    connect(page, &QWebEnginePage::loadingChanged, this, &PlenoraView::entryLoadingChanged);
    // Queued because pageLeaveRefused may start another load, which should not happen from inside
    // the page's own navigation handling.
    connect(page, &WebPage::navigationRefused, this, &PlenoraView::pageLeaveRefused,
            Qt::QueuedConnection);
    QWebEngineScript script;
    script.setName(QStringLiteral("plenora-library"));
    script.setSourceCode(pageScript());
    // The script has to be in place before the page's own scripts run, so that they can still
    // listen for "plnwebapiready". It runs in the main world because an isolated world has its own
    // window object, where the pages would not see window.PlnWebAPI.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
    // The object names are the keys the page script looks up in channel.objects, so they must stay
    // "PlnWebAPI" and "PlnLinks".
    m_webView->channel()->registerObject(m_bridge->objectName(), m_bridge.get());
    m_webView->channel()->registerObject(m_links->objectName(), m_links.get());

    // Connected ahead of the loadFinished signal below: slots run in connection order, so
    // m_shownUrl and the history are up to date when outside listeners hear of the end of the
    // load.
    connect(m_webView, &QWebEngineView::loadFinished, this, &PlenoraView::finishLoading);
    connect(page, &WebPage::linkClicked, this, &PlenoraView::linkClicked);
    connect(m_links.get(), &LibraryLinkRelay::linkClicked, this, &PlenoraView::linkClicked);
    connect(m_webView, &QWebEngineView::loadStarted, this, &PlenoraView::loadStarted);
    connect(m_webView, &QWebEngineView::loadProgress, this, &PlenoraView::loadProgress);
    connect(m_webView, &QWebEngineView::loadFinished, this, &PlenoraView::loadFinished);
    connect(m_feeder.get(), &PlenoraOggVorbisFeeder::loadingProgress, this,
            &PlenoraView::audioPreviewLoadingProgress);
    connect(m_feeder.get(), &PlenoraOggVorbisFeeder::downloadCompleted, this,
            &PlenoraView::audioDownloadCompleted);
    connect(m_feeder.get(), &PlenoraOggVorbisFeeder::playbackStarted, this,
            &PlenoraView::audioPreviewReady);
    connect(m_feeder.get(), &PlenoraOggVorbisFeeder::playbackStopped, this,
            &PlenoraView::audioPreviewStop);
    connect(m_bridge.get(), &PlnWebAPI::stopAudioPlaybackRequested, this,
            &PlenoraView::abortAudioPlayback);
    connect(m_bridge.get(), &PlnWebAPI::dontDisplayAgainRequested, this,
            &PlenoraView::dontDisplayAgainStartPage);
    connect(m_bridge.get(), &PlnWebAPI::openFailed, this, [this](int id) {
        MessagePresenter& messages = m_host ? m_host->messages() : MessagePresenter::none();
        messages.critical(nullptr, QMessageBox::tr("Open document from weblink"),
                          QMessageBox::tr("Can't open document %1").arg(id));
    });
    // Passes each fetch outcome on to the bridge, including those for scores that were already
    // open and needed no download.
    connect(this, &PlenoraView::scoreFetchFinished, m_bridge.get(), &PlnWebAPI::scoreFetchFinished);
    connect(this, &PlenoraView::scoreFetchRefused, m_bridge.get(), &PlnWebAPI::scoreFetchRefused);

    // The notice fills the pane until the entry's page arrives. It loads as a data address, which
    // entryLoadingChanged ignores, so its end is not mistaken for the end of the entry.
    QFile loading(PageResources::loadingPagePath());
    if (loading.open(QIODevice::ReadOnly))
        m_webView->setHtml(QString::fromUtf8(loading.readAll()), QUrl());
    loadStartPage();
}

PlenoraView::~PlenoraView()
{
    // The audio output must let go of the feeder before m_feeder is reset below. A feeder that
    // belongs to someone else is left in place.
    if (AudioLayer* audio = m_host ? m_host->audioOutput() : nullptr) {
        if (audio->currentFeeder() == m_feeder.get())
            audio->setFeeder(this, nullptr);
    }
    if (m_fetchReply) {
        // Disconnected first, because abort() emits finished and fetchFinished would then report a
        // failure and start the next queued fetch during destruction.
        m_fetchReply->disconnect(this);
        m_fetchReply->abort();
    }
    if (m_probe)
        m_probe->disconnect(this);
    dropEntryReply();
    m_feeder.reset();
    // The view and its page may still report the end of a load while they go.
    m_webView->page()->disconnect(this);
    m_webView->disconnect(this);
    // Deleted by hand because child widgets otherwise go in the base class destructor, after the
    // members. The web channel would then outlive the bridge and the relay registered in it.
    delete m_webView;
    m_webView = nullptr;
}

// Puts the library's origin into the script's %1. Only scheme, host and port are kept, without a
// trailing slash, since the script compares the result with window.location.origin for exact
// equality.
QString PlenoraView::pageScript() const
{
    return QString::fromLatin1(PageScript)
        .arg(jsString(m_library
                          .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                    QUrl::RemoveUserInfo)
                          .toString(QUrl::FullyEncoded)));
}

bool PlenoraView::isLibraryPageShown() const
{
    return m_webView && LibraryLink::isSameOrigin(m_webView->page()->url(), m_library);
}

QUrl PlenoraView::pageUrl() const
{
    return m_webView ? m_webView->url() : QUrl();
}

void PlenoraView::goSearch(const QString& text)
{
    if (text.isEmpty())
        return;
    m_webView->load(LibraryLink::searchUrl(m_library, text));
}

void PlenoraView::reload()
{
    const QUrl shown = m_webView->url();
    // The page is loaded by its address. A page of the redirect server is reached by posting the
    // form, so there the entry runs again; anything else, such as the loading notice, leads to the
    // home page.
    if (LibraryLink::isSameOrigin(shown, m_library))
        m_webView->load(shown);
    else if (!m_redirect.isEmpty() && LibraryLink::isSameOrigin(shown, m_redirect))
        loadStartPage();
    else
        m_webView->load(m_library);
}

void PlenoraView::finishLoading(bool ok)
{
    if (ok) {
        // Recorded only on success, so after a failed or refused navigation it still names the
        // page that loaded last, which pageLeaveRefused relies on.
        m_shownUrl = m_webView->url();
        if (m_webView->webPage()->isAllowedOrigin(m_shownUrl))
            m_returningHome = false;
    }
    // Going back never returns to the page before an entry.
    clearRedirectHistory(std::exchange(m_entryPageShown, false));
}

void PlenoraView::linkClicked(const QUrl& url)
{
    const LibraryLink link = LibraryLink::read(url, m_library);
    AudioLayer* audio = m_host ? m_host->audioOutput() : nullptr;
    // Whatever link the user's click followed spends it: a page cannot use a click on one of
    // its own links to send the user to another site afterwards.
    const bool byUser = m_webView->takeUserAction();
    switch (link.kind()) {
    case LibraryLink::Foreign:
        // The redirect server's pages lead on to its own pages in the view.
        if (!m_redirect.isEmpty() && LibraryLink::isSameOrigin(link.url(), m_redirect))
            m_webView->load(link.url());
        else if (byUser)
            QDesktopServices::openUrl(link.url());
        // Otherwise a script asked, not the user: the system browser stays closed.
        return;
    case LibraryLink::Score:
        // Playback is stopped before the score is asked for, whether or not the fetch is then
        // accepted.
        if (audio && audio->isPlaying())
            audio->stop(true);
        fetchLibraryScore(link.id());
        return;
    case LibraryLink::Preview:
        audioPreviewClicked(link.previewId(), link.url().toString());
        return;
    case LibraryLink::Page:
        // Leaving the page ends its preview, but only when the preview feeder is the current one,
        // so other playback is not touched.
        if (audio && audio->currentFeeder() == m_feeder.get())
            audio->setFeeder(this, nullptr);
        m_webView->load(link.url());
        return;
    case LibraryLink::Ignored:
        return;
    }
}

void PlenoraView::dontDisplayAgainStartPage()
{
    // postEntry reads this setting and sends it with the start page's form, so it takes effect at
    // the next entry through the redirect server.
    userSettings().setValue(QStringLiteral("PLNRedirect"), true);
}

void PlenoraView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // requestEntry sets the flag, so hiding and showing the pane again keeps the page the user was
    // on.
    if (!m_startPageRequested)
        loadStartPage();
}

void PlenoraView::runPageCallback(const QString& script)
{
    // A callback meant for a library page is dropped, not kept for later, when another page is
    // shown.
    if (isLibraryPageShown())
        m_webView->page()->runJavaScript(script);
}

// Score fetches.

int PlenoraView::openLibraryScoreIndex(int id) const
{
    if (!m_host)
        return -1;
    const QList<Document*> documents = m_host->openDocuments();
    for (int i = 0; i < documents.size(); ++i) {
        const Document* document = documents[i];
        bool ok = false;
        // "ResourceId" is set by openFetchedScore once a score has opened. A document without it
        // converts to 0 with ok false, so the 0 cannot count as a match.
        if (document && document->isLibraryScore() &&
            document->property("ResourceId").toInt(&ok) == id && ok)
            return i;
    }
    return -1;
}

bool PlenoraView::fetchLibraryScore(int id)
{
    if (id <= 0 || !m_host)
        return false;
    // Checked before the document limit, so a score that is already open can be shown even when no
    // further document may be opened. The finished signal is sent here too, so whoever asked gets
    // an outcome without a download.
    if (const int index = openLibraryScoreIndex(id); index >= 0) {
        m_host->showDocumentTab(index);
        emit scoreFetchFinished(id, true);
        return true;
    }
    // A repeated request joins the one running or queued: there is one download and one outcome
    // signal for both.
    if (m_fetchId == id || m_fetchQueue.contains(id))
        return true;
    // Nothing is started: the caller tells whoever asked.
    if (m_host->refusesAnotherDocument())
        return false;
    m_fetchQueue.append(id);
    if (m_fetchId == 0)
        startNextFetch();
    return true;
}

void PlenoraView::startNextFetch()
{
    // Scores that turn out to be open are dealt with in the loop; setting m_fetchId for a real
    // download ends it. Both checks are repeated here because documents may have been opened while
    // the id waited.
    while (m_fetchId == 0 && !m_fetchQueue.isEmpty()) {
        const int id = m_fetchQueue.takeFirst();
        if (const int index = openLibraryScoreIndex(id); index >= 0) {
            m_host->showDocumentTab(index);
            emit scoreFetchFinished(id, true);
            continue;
        }
        // Scores asked for before the limit was reached are refused together, with one notice.
        if (m_host->refusesAnotherDocument()) {
            // The queue is emptied before the signals go out, so a listener that asks again does
            // not meet stale entries. With 7, 9 and 12 queued, 7 is already taken, 9 and 12 move
            // to refused, and the signals come in the order 7, 9, 12.
            const QList<int> refused = std::exchange(m_fetchQueue, {});
            emit scoreFetchRefused(id);
            for (int other : refused)
                emit scoreFetchRefused(other);
            return;
        }
        m_fetchId = id;
        m_fetched.clear();
        m_fetchTooLarge = false;
        QNetworkRequest request(LibraryLink::scoreFileUrl(m_library, id));
        // Qt counts this as time without any bytes transferred, so a slow download that keeps
        // moving is not cut off.
        request.setTransferTimeout(FetchTimeoutMs);
        m_fetchReply = m_webView->networkAccessManager()->get(request);
        connect(m_fetchReply, &QNetworkReply::downloadProgress, this,
                &PlenoraView::updateDownloadProgress);
        connect(m_fetchReply, &QNetworkReply::readyRead, this, &PlenoraView::readFetched);
        connect(m_fetchReply, &QNetworkReply::finished, this, &PlenoraView::fetchFinished);
        // A fetch reports through the same signals as a page load; fetchFinished sends the
        // matching loadFinished.
        emit loadStarted();
    }
}

void PlenoraView::readFetched()
{
    if (!m_fetchReply)
        return;
    const QByteArray data = m_fetchReply->readAll();
    // Tested before appending, so m_fetched never grows beyond MaxScoreBytes (64 << 20, that is
    // 67108864 bytes). The flag is set before abort() because that call can run fetchFinished at
    // once, which must see the failure.
    if (m_fetched.size() + data.size() > MaxScoreBytes) {
        m_fetchTooLarge = true;
        m_fetchReply->abort();
        return;
    }
    m_fetched += data;
}

void PlenoraView::updateDownloadProgress(qint64 received, qint64 total)
{
    // An announced size over the limit ends the fetch early, without waiting for the bytes to
    // arrive.
    if (total > MaxScoreBytes && m_fetchReply) {
        m_fetchTooLarge = true;
        m_fetchReply->abort();
        return;
    }
    // An unknown size is reported as -1, so the bar is put at the middle; this also keeps zero out
    // of the division. Otherwise 30 of 120 bytes gives 25.
    if (total <= 0)
        emit loadProgress(50);
    else
        emit loadProgress(static_cast<int>(received * 100 / total));
}

void PlenoraView::fetchFinished()
{
    QNetworkReply* reply = m_fetchReply;
    if (!reply)
        return;
    // Collects what arrived after the last readyRead. This can still exceed the limit, so the flag
    // is tested again below.
    if (!m_fetchTooLarge)
        readFetched();
    const int id = m_fetchId;
    // Only status 200 counts: a redirect or an empty 204 answer is no score, even though the reply
    // carries no error.
    const bool transferred =
        !m_fetchTooLarge && reply->error() == QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->disconnect(this);
    reply->deleteLater();
    // The reply is let go before any signal is sent, but m_fetchId stays set, so a request made by
    // a listener is queued and not started alongside this one.
    m_fetchReply = nullptr;
    emit loadFinished(transferred);
    if (!transferred) {
        m_webView->webPage()->error(
            tr("Network Error"), tr("Can't open document %0").arg(id),
            {tr("A firewall might block the download of your score. Please check its "
                "configuration and try again.")});
        finishFetch(id, false);
        return;
    }
    openFetchedScore();
}

void PlenoraView::openFetchedScore()
{
    const int id = m_fetchId;
    if (!m_host) {
        finishFetch(id, false);
        return;
    }
    // The score waits its turn behind whatever else was asked to open before it (a dropped file,
    // one handed over by a later instance); the fetches behind it wait in turn.
    m_host->loadLibraryScore(std::exchange(m_fetched, QByteArray()), id,
                             [view = QPointer<PlenoraView>(this), id](Document* document) {
                                 // Set even when the view is gone, and before finishFetch, so that
                                 // the open document is found if the same id is asked for again.
                                 if (document)
                                     document->setProperty("ResourceId", id);
                                 // The loader may call back after the view has been destroyed; the
                                 // QPointer is null then.
                                 if (view)
                                     view->finishFetch(id, document != nullptr);
                             });
}

void PlenoraView::finishFetch(int id, bool opened)
{
    // Cleared before the signal, so a listener may start a new fetch from it. In that case
    // startNextFetch finds m_fetchId set and does nothing, which keeps the fetches to one at a
    // time.
    m_fetchId = 0;
    m_fetched.clear();
    emit scoreFetchFinished(id, opened);
    startNextFetch();
}
