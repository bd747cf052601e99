#pragma once

#include "online/librarypane.h"
#include "online/webview.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class LibraryHost;
class LibraryLinkRelay;
class PlenoraOggVorbisFeeder;
class PlnWebAPI;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWebEngineLoadingInfo;

namespace wyn {
class AudioFeeder;
}

// The main window's page of the online library: the library's web pages, and everything that
// ties them to the program. Links of the pages are routed here (PlenoraView::linkClicked): a
// score link fetches that score and opens it through the document loader, a preview link
// streams that preview through the preview feeder and the audio output, other library links
// navigate, links to other sites go to the system's browser. The pages call the program through
// the bridge "PlnWebAPI" and learn the state of each preview through their function setState.
//
// The pages are trusted only on the library's origin: the bridge and the link relay answer only
// there, the page callbacks are run only there, and the page itself does not leave it (WebPage).
//
// The library is entered through the redirect server when it answers: the view probes it with a
// HEAD request and posts it the entry form (LibraryEntryForm) itself. The answer is checked
// before the web view gets it: a redirect on the library's or the redirect server's origin is
// loaded, a page of at most MaxEntryAnswerBytes is shown; anything else (a redirect to another
// site or to a program link, a larger answer, an error) leads, as a server that does not answer
// does, to the library's home page or the score's page directly. Probe and form are asynchronous
// with a time limit each, and one entry request is in flight at a time (a newer one replaces the
// one waiting for the probe).
//
// A page that tries to leave the library by itself later on (a redirect, a script, a refresh) is
// kept from it (WebPage): the view stays on its page when that is the library's, and otherwise
// goes to the library's home page (an entry under way ends there as when its answer is refused).
// When the home page itself leaves the library, the error page of an unreachable library is
// shown, so that the view never goes round in circles.
//
// The view's work is spread over three files: plenoraview.cpp (construction, pages, links, score
// fetches), plenoraviewentry.cpp (entering the library) and plenoraviewpreviews.cpp (audio
// previews). GUI thread only.
class PlenoraView : public LibraryPane
{
    Q_OBJECT
public:
    // Largest score file fetched from the library, and how long a fetch may take.
    static constexpr qint64 MaxScoreBytes = 64 << 20;
    static constexpr int FetchTimeoutMs = 60000;
    // How long the redirect server may take to answer the probe, and to answer the form before
    // the view goes to the library directly.
    static constexpr int ProbeTimeoutMs = 5000;
    static constexpr int EntryPostTimeoutMs = 30000;
    // Largest page the redirect server may answer the form with. The page is handed to the web
    // engine whole and percent-encoded (at most three times as large), under its 2 MB limit.
    static constexpr qint64 MaxEntryAnswerBytes = 512 << 10;

    // The view of the running program's library in the host's language
    // (WebView::applicationSettings).
    explicit PlenoraView(LibraryHost* host, QWidget* parent = nullptr);
    PlenoraView(LibraryHost* host, const WebView::Settings& settings, QWidget* parent = nullptr);
    ~PlenoraView() override;

    // The library's home page.
    const QUrl& libraryHomeUrl() const { return m_library; }
    WebView* webView() const { return m_webView; }
    PlnWebAPI* bridge() const { return m_bridge.get(); }
    PlenoraOggVorbisFeeder* previewFeeder() const { return m_feeder.get(); }
    // True while the page shown is on the library's origin.
    bool isLibraryPageShown() const;

    // The redirect server's address; empty when the library is entered directly.
    const QUrl& redirectUrl() const { return m_redirect; }
    // Shows the library's start page (through the redirect server when it answers).
    void loadStartPage();
    // Shows the library's page of the score `id` (digits only; anything else is ignored).
    void openScorePage(const QString& id) override;
    // True while an entry request waits for the probe or for the redirect server's answer.
    bool isEntering() const;
    // Time limits of the probe and of the form (tests).
    void setEntryTimeouts(int probeMs, int postMs);
    QStringList installedBankIds() const;
    // Opens the library score `id`: makes its tab current when it is open already, otherwise
    // fetches it and hands it to the document loader. True when it was open or its fetch is
    // started (or queued behind the running one); scoreFetchFinished tells the outcome of a
    // fetch. False for an id that is not positive, and when the limit of open documents
    // refuses it (the host tells the user).
    bool fetchLibraryScore(int id) override;
    bool isFetching() const { return m_fetchId != 0; }
    QUrl pageUrl() const override;

public slots:
    void finishLoading(bool ok);
    void linkClicked(const QUrl& url);
    // The library's search page for `text`; an empty text does nothing.
    void goSearch(const QString& text) override;
    // Loads the page shown again when it is the library's, else the library's home page.
    void reload() override;
    // The audio output's report that `feeder` ended.
    void feederNotifyTerminate(wyn::AudioFeeder* feeder);
    // A preview link: plays the preview `id` from `url`, or stops it when it is the one
    // loading or playing.
    void audioPreviewClicked(const QString& id, const QString& url);
    void audioPreviewLoading(const QString& id, int percent);
    // Stops the preview; a null id stands for the preview loading or playing.
    void audioPreviewStop(const QString& id) override;
    void audioPreviewLoadingProgress(const QString& id, int percent);
    void audioPreviewReady(const QString& id);
    void updateDownloadProgress(qint64 received, qint64 total);
    void audioDownloadCompleted(const QString& id);
    void abortAudioPlayback();
    // The start page is not to be shown any more ("PLNRedirect").
    void dontDisplayAgainStartPage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A page to enter the library with: the start page (score 0) or one score's page.
    struct Entry
    {
        int score = 0;
    };
    enum class PostState
    {
        None,
        Posted, // the form is posted; its answer is not in yet
        Issued, // the answer's page is handed to the web view
        Loading // its load has started
    };
    void requestEntry(Entry entry);
    void probeFinished();
    void postEntry(const Entry& entry);
    void enterDirectly(const Entry& entry);
    void entryLoadingChanged(const QWebEngineLoadingInfo& info);
    void readEntryAnswer();
    void entryAnswered();
    // Forgets the form's answer that is still coming (a newer entry, a time limit, the end).
    void dropEntryReply();
    // Ends the entry at the library itself, as when the redirect server does not answer.
    void enterWithoutRedirect();
    void entryPostTimedOut();
    // Forgets the history when it holds a page of the redirect server (or always, when `all`).
    void clearRedirectHistory(bool all);
    // The page was kept from leaving the library (WebPage::navigationRefused).
    void pageLeaveRefused();

    // Runs a page callback when the page shown is the library's.
    void runPageCallback(const QString& script);
    void startNextFetch();
    void readFetched();
    void fetchFinished();
    // Hands the fetched score to the loader, which opens it in its turn.
    void openFetchedScore();
    void finishFetch(int id, bool opened);
    // The index in the host's documents of the open library score `id`, or -1.
    int openLibraryScoreIndex(int id) const;
    // The page script that connects the pages to the bridge and the link relay.
    QString pageScript() const;

    LibraryHost* m_host;
    QUrl m_library;
    WebView* m_webView = nullptr;
    std::unique_ptr<PlnWebAPI> m_bridge;
    std::unique_ptr<LibraryLinkRelay> m_links;
    std::unique_ptr<PlenoraOggVorbisFeeder> m_feeder;
    QUrl m_redirect;
    QString m_language;
    QNetworkAccessManager* m_probeManager = nullptr;
    QPointer<QNetworkReply> m_probe;
    std::optional<Entry> m_waitingEntry; // waits for the probe
    Entry m_postedEntry;
    QPointer<QNetworkReply> m_entryReply;
    // Where the answer sent the view.
    QUrl m_entryTarget;
    QByteArray m_entryAnswer;
    bool m_entryAnswerTooLarge = false;
    // The redirect server's page was handed over as content: the next load to finish ends the
    // entry.
    bool m_entryPageShown = false;
    PostState m_postState = PostState::None;
    QTimer* m_postTimer = nullptr;
    int m_probeTimeoutMs = ProbeTimeoutMs;
    bool m_startPageRequested = false;
    bool m_previewStarting = false;
    // The address of the page that loaded last (a data address for the program's own pages).
    QUrl m_shownUrl;
    // The home page is loaded because a page left the library; cleared when a page of the
    // library has loaded.
    bool m_returningHome = false;

    // The running fetch (id 0: none) and the ones waiting for it.
    int m_fetchId = 0;
    QList<int> m_fetchQueue;
    QPointer<QNetworkReply> m_fetchReply;
    QByteArray m_fetched;
    bool m_fetchTooLarge = false;
};
