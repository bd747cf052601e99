// The library view against our library server on loopback: link routing, score fetches, audio
// previews, the page bridge and the pages' origin, and the certificate error page.

#include "audio/audiolayer.h"
#include "audio/audiolayernullbackend.h"
#include "document/document.h"
#include "filesystem/filehandle.h"
#include "libraryserver.h"
#include "libraryviewtesthelper.h"
#include "oggfixtures.h"
#include "online/libraryhost.h"
#include "online/librarylink.h"
#include "online/plenoraoggvorbisfeeder.h"
#include "online/plenoraview.h"
#include "online/plnwebapi.h"
#include "online/webpage.h"
#include "online/webview.h"
#include "widgets/scriptedmessagepresenter.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonValue>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

namespace {

using namespace libraryviewtest;

// A file that cannot be opened yields an empty array instead of a failure, so a test whose result
// depends on the content has to check for emptiness itself, as the score link test does.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page's own setState() stands where the library's would and records calls instead of drawing
// them: id and state end up in single quotes and the value bare, as in setState('7','load',0). The
// tests compare those exact strings. Each anchor's id is the name handed to click(), and "&amp;"
// in an href reaches the view as a plain "&". Relative links resolve against the address the page
// was loaded from, so they follow the server's host and port.
const char* const LinksPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>links</title>
<script>
  window.stateLog = [];
  function setState(id, state, value) {
    window.stateLog.push("setState('" + id + "','" + state + "'," + value + ")");
  }
</script></head><body>
<a id="foreign" href="https://example.org/page">foreign</a>
<a id="blank" target="_blank" href="https://example.org/new">new window</a>
<a id="ftp" href="ftp://example.org/file">ftp</a>
<a id="score" href="#PartId=42">score</a>
<a id="preview" href="#preview=/p/a.ogg&amp;7">preview</a>
<a id="other-preview" href="#preview=/p/b.ogg&amp;8">other preview</a>
<a id="one-part" href="#preview=/p/a.ogg">malformed</a>
<a id="three-parts" href="#preview=/p/a.ogg&amp;7&amp;8">malformed</a>
<a id="elsewhere" href="#preview=//evil.example/p/a.ogg&amp;9">elsewhere</a>
<a id="page" href="/t/other">other page</a>
</body></html>
)html";

// Each test runs a real view against a loopback server and looks at the outcome from four sides:
// the requests m_server received, the calls m_host recorded, the addresses m_browser was asked to
// open, and the page's state read back through evaluate(). The view is a local of the test body,
// so it is destroyed before the server, host and settings it was built with.
class PlenoraViewTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown(), which
    // therefore has to cope with handlers that were never registered.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listen());
        m_server.addStatic(QStringLiteral("/t/links"), "text/html; charset=utf-8", LinksPage);
        m_server.addStatic(QStringLiteral("/t/other"), "text/html; charset=utf-8",
                           "<html><body>other</body></html>");
        // Several tests compare English texts, such as "Can't open document 77", so the language
        // is fixed rather than taken from the machine.
        m_settings.language = QStringLiteral("en");
        m_settings.userId = QStringLiteral("u");
        m_settings.dataFolder = m_dir.path();
        m_settings.library = m_server.baseUrl();
        // Qt calls the slot named "open" on m_browser for these schemes instead of starting the
        // desktop's program. That keeps test runs from opening windows and turns each attempt into
        // a recorded address. ftp is registered too, so that an ftp link wrongly passed on would
        // show up in the record.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &m_browser, "open");
    }

    // The handlers are process-wide and point to m_browser, which dies with this fixture, so they
    // are withdrawn before the next test registers its own.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("ftp"));
    }

    // A shown view whose start page has loaded.
    std::unique_ptr<PlenoraView> makeView()
    {
        // The returned unique_ptr is the owner; m_host is only given the address, and only after
        // the constructor has run.
        auto view = std::make_unique<PlenoraView>(&m_host, m_settings);
        m_host.view = view.get();
        view->resize(800, 600);
        view->show();
        // This is an EXPECT because an ASSERT needs a void function: on a timeout the failure is
        // recorded and the view is returned all the same. The check reads the view's address, so a
        // caller that needs a finished page loads its own with open().
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return view->webView()->url().path() == QLatin1String("/"); }, WaitMs));
        return view;
    }

    // The parts are simply joined, so `path` has to bring its leading slash, as in "/t/links".
    QUrl serverUrl(const QString& path) const { return QUrl(m_server.baseUrl().toString() + path); }

    // Loads `url` and waits until the page script has connected the bridge.
    void open(PlenoraView& view, const QUrl& url, bool bridged = true)
    {
        // The spy is connected before the load starts, so a fast answer cannot slip by unseen. It
        // counts the signal whatever its argument, which means that a load ending in failure
        // satisfies this step as well.
        QSignalSpy finished(view.webView(), &QWebEngineView::loadFinished);
        view.webView()->load(url);
        ASSERT_TRUE(finished.wait(WaitMs));
        if (bridged) {
            // The page script sets window.PlnWebAPI some time after the load has finished, so
            // tests that call the bridge would otherwise race it. Callers pass `bridged` as false
            // for a page that must not get the bridge, where this wait could only time out. An
            // ASSERT that fails in here leaves open() alone; the calling test carries on.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // The double negation turns the bridge object into a plain boolean, which can
                    // be carried back to C++ as a QVariant.
                    return evaluate(view.webView()->page(), QStringLiteral("!!window.PlnWebAPI"))
                        .toBool();
                },
                WaitMs));
        }
    }

    // The click comes from a script, so by itself it does not count as an action of the user;
    // tests rely on that to play a page acting on its own. The result is ignored: an id missing
    // from the page throws inside the page and shows up here only as a later wait that times out.
    void click(PlenoraView& view, const char* id)
    {
        evaluate(
            view.webView()->page(),
            QStringLiteral("document.getElementById('%1').click(); true").arg(QLatin1String(id)));
    }
    // A click of the user on the link: what the view's input counts, then the click itself.
    void userClick(PlenoraView& view, const char* id)
    {
        // The note has to come before the click, because the navigation the click causes is what
        // spends it.
        view.webView()->noteUserAction();
        click(view, id);
    }

    // Entries come back in the order the page made the calls. The log belongs to the loaded
    // document, so loading the page again starts an empty one, and a page that has no log gives an
    // empty list.
    QStringList stateLog(PlenoraView& view)
    {
        return evaluate(view.webView()->page(), QStringLiteral("window.stateLog")).toStringList();
    }

    QTemporaryDir m_dir;
    LibraryServer m_server;
    WebView::Settings m_settings;
    FakeHost m_host;
    UrlRecorder m_browser;
    // This is a reference into m_host, so m_host has to stay declared above it.
    ScriptedMessagePresenter& m_presenter = m_host.presenter;
};

// The table pins down how an address is sorted. Scheme, host and port must match the library
// before the fragment counts, so port 8001 is Foreign even with "#PartId=42". Schemes other than
// http and https are Ignored. A score id must be a positive int: 99999999999 exceeds 2147483647
// and is Ignored, while "4x" is no number and leaves an ordinary Page. A preview needs exactly two
// non-empty parts split by "&", the first a path within the library.
TEST(LibraryLinkTest, LinksAreReadAgainstTheLibrary)
{
    const QUrl library(QStringLiteral("http://127.0.0.1:8000"));
    const struct
    {
        const char* link;
        LibraryLink::Kind kind;
        // `id` is compared for Score rows only and the two strings below for Preview rows only; in
        // the other rows they are fillers.
        int id;
        const char* previewId;
        const char* url;
    } cases[] = {
        {"http://127.0.0.1:8000/x#PartId=42", LibraryLink::Score, 42, "", ""},
        {"http://127.0.0.1:8000/#PartId=0", LibraryLink::Ignored, 0, "", ""},
        {"http://127.0.0.1:8000/#PartId=99999999999", LibraryLink::Ignored, 0, "", ""},
        {"http://127.0.0.1:8000/#PartId=4x", LibraryLink::Page, 0, "", ""},
        {"http://127.0.0.1:8000/#preview=/p/a.ogg&7", LibraryLink::Preview, 0, "7",
         "http://127.0.0.1:8000/p/a.ogg"},
        {"http://127.0.0.1:8000/s/#preview=p/a.ogg&x'y", LibraryLink::Preview, 0, "x'y",
         "http://127.0.0.1:8000/p/a.ogg"},
        {"http://127.0.0.1:8000/#preview=/p/a.ogg", LibraryLink::Ignored, 0, "", ""},
        {"http://127.0.0.1:8000/#preview=/p/a.ogg&7&8", LibraryLink::Ignored, 0, "", ""},
        {"http://127.0.0.1:8000/#preview=/p/a.ogg&", LibraryLink::Ignored, 0, "", ""},
        {"http://127.0.0.1:8000/#preview=//evil.example/a.ogg&7", LibraryLink::Ignored, 0, "", ""},
        {"http://127.0.0.1:8000/#preview=https://127.0.0.1:8000/a.ogg&7", LibraryLink::Ignored, 0,
         "", ""},
        {"http://127.0.0.1:8000/#preview=http://127.0.0.1:8001/a.ogg&7", LibraryLink::Ignored, 0,
         "", ""},
        {"http://127.0.0.1:8000/scores?x=1", LibraryLink::Page, 0, "", ""},
        {"http://127.0.0.1:8001/#PartId=42", LibraryLink::Foreign, 0, "", ""},
        {"https://127.0.0.1:8000/", LibraryLink::Foreign, 0, "", ""},
        {"https://example.org/a#PartId=42", LibraryLink::Foreign, 0, "", ""},
        {"ftp://example.org/file", LibraryLink::Ignored, 0, "", ""},
        {"javascript:alert(1)", LibraryLink::Ignored, 0, "", ""},
        {"file:///etc/passwd", LibraryLink::Ignored, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // The sound file's path is resolved against the library and not against the linking page:
        // "p/a.ogg" on a page below /s/ is expected as /p/a.ogg, not /s/p/a.ogg.
        const LibraryLink link = LibraryLink::read(QUrl(QString::fromLatin1(c.link)), library);
        EXPECT_EQ(link.kind(), c.kind);
        if (c.kind == LibraryLink::Score) {
            EXPECT_EQ(link.id(), c.id);
        }
        if (c.kind == LibraryLink::Preview) {
            EXPECT_EQ(link.previewId(), QString::fromLatin1(c.previewId));
            EXPECT_EQ(link.url().toString(), QString::fromLatin1(c.url));
        }
    }
}

TEST(LibraryLinkTest, PageTextsAreQuotedAndEncoded)
{
    // The id is text from a link and goes into a script the page runs, so it must come out as one
    // string literal whatever it contains. The state and the number are inserted as they are.
    EXPECT_EQ(LibraryLink::setStateScript(QStringLiteral("7"), "load", 35),
              QStringLiteral("setState(\"7\", 'load', 35);"));
    // Within the double-quoted literal the double quote, the backslash and the line break have to
    // be escaped; the single quote and the "</script>" text stay as they are.
    EXPECT_EQ(LibraryLink::setStateScript(QStringLiteral("a'b\"c\\d\n</script>"), "stop", 0),
              QStringLiteral("setState(\"a'b\\\"c\\\\d\\n</script>\", 'stop', 0);"));
    EXPECT_EQ(LibraryLink::setStateScript(QString(), "stop", 0),
              QStringLiteral("setState(\"\", 'stop', 0);"));

    const QUrl library(QStringLiteral("http://lib.example:81/base/"));
    // The term is percent-encoded twice. A space first becomes %20, and its percent sign then
    // becomes %25, giving %2520; "&" likewise ends as %2526. An ampersand in the search text
    // therefore cannot begin a second query parameter. The base path and the port have to survive
    // too.
    EXPECT_EQ(LibraryLink::searchUrl(library, QStringLiteral("a b&c")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://lib.example:81/base/?search=a%2520b%2526c"));
    EXPECT_EQ(LibraryLink::scorePageUrl(library, 12).toString(),
              QStringLiteral("http://lib.example:81/base/open_kvx/12"));
    // A library address without any path still gets exactly one slash before "scores".
    EXPECT_EQ(LibraryLink::scoreFileUrl(QUrl(QStringLiteral("http://h")), 3).toString(),
              QStringLiteral("http://h/scores/3.kvx"));

    // The bridge receives whatever type the page's script passes. Whole positive numbers and
    // strings of digits are accepted, and 0 stands for "no score". A fraction, a value beyond int
    // (1e12), a sign, trailing letters, an empty string, a boolean and null all give 0 rather than
    // being rounded or converted.
    const struct
    {
        QJsonValue id;
        int expected;
    } ids[] = {
        {QJsonValue(3), 3},
        {QJsonValue(QStringLiteral("17")), 17},
        {QJsonValue(0), 0},
        {QJsonValue(-4), 0},
        {QJsonValue(1.5), 0},
        {QJsonValue(1e12), 0},
        {QJsonValue(QStringLiteral("12a")), 0},
        {QJsonValue(QStringLiteral("-3")), 0},
        {QJsonValue(QStringLiteral("")), 0},
        {QJsonValue(true), 0},
        {QJsonValue(), 0},
    };
    for (const auto& c : ids)
        EXPECT_EQ(PlnWebAPI::scoreIdFrom(c.id), c.expected) << c.id.toVariant().toString().data();
}

TEST_F(PlenoraViewTest, LinksToOtherSitesGoToTheBrowserAndThePageStays)
{
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));
    userClick(*view, "foreign");
    // Each click is waited for before the next, since a noted user action is good for one outside
    // page only.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_browser.urls.empty(); }, WaitMs));
    EXPECT_EQ(m_browser.urls.back(), QUrl(QStringLiteral("https://example.org/page")));
    userClick(*view, "blank");
    // A link with target "_blank" asks for a new window instead of navigating this one; it has to
    // end in the browser just the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_browser.urls.size() == 2; }, WaitMs));
    EXPECT_EQ(m_browser.urls.back(), QUrl(QStringLiteral("https://example.org/new")));
    userClick(*view, "ftp");

    // Nothing takes the page itself to another site: a form sent there is refused.
    QUrl other = serverUrl(QStringLiteral("/echo"));
    // Only the host name changes, so the form's target counts as another site although the port is
    // still that of m_server. A request that got through would be found in its record below.
    other.setHost(QStringLiteral("localhost"));
    evaluate(view->webView()->page(),
             QStringLiteral("var f = document.createElement('form'); f.method = 'get';"
                            "f.action = '%1'; document.body.appendChild(f); f.submit(); true")
                 .arg(other.toString()));
    // A refusal leaves nothing to wait for here, so the page is given a fixed time in which a
    // wrong navigation would have shown.
    QTest::qWait(500);
    EXPECT_EQ(view->webView()->url().path(), QStringLiteral("/t/links"));
    // The count is still two although the ftp link was clicked as a user would click it: that
    // scheme is not handed to the browser at all.
    EXPECT_EQ(m_browser.urls.size(), 2u);
    EXPECT_TRUE(m_server.requestsTo(QStringLiteral("/echo")).empty());

    // A link of the library is followed in the view.
    QSignalSpy finished(view->webView(), &QWebEngineView::loadFinished);
    click(*view, "page");
    ASSERT_TRUE(finished.wait(WaitMs));
    EXPECT_EQ(view->webView()->url().path(), QStringLiteral("/t/other"));
}

// A library page that tries to leave the library by itself, or through one of its library links
// that the server redirects elsewhere, is kept from it: the page stays, nothing of the other site
// is asked for, and the system browser stays closed (only a click on an outside link opens it).
TEST_F(PlenoraViewTest, APageThatLeavesTheLibraryByItselfStaysWhereItIs)
{
    // The second server has a port of its own, which is enough to make it another site, and its
    // request list reveals any access.
    LibraryServer foreign;
    ASSERT_TRUE(foreign.listen());
    const QByteArray away = foreign.baseUrl().toString().toUtf8() + "/page";
    m_server.addRedirect(QStringLiteral("/t/away"), away);
    const struct
    {
        const char* name;
        // `head` and `body` are placed into the page built in the loop, because a refresh
        // instruction belongs in the head while the scripts, the form and the link belong in the
        // body.
        QByteArray head;
        QByteArray body;
        const char* userClick; // the link the user clicks, if any
    } cases[] = {
        {"library link redirected to another site", "", "<a id='go' href='/t/away'>go</a>", "go"},
        {"script", "",
         "<script>setTimeout(function () { location.href = '" + away + "'; }, 0);</script>",
         nullptr},
        {"refresh", "<meta http-equiv='refresh' content='0; url=" + away + "'>", "", nullptr},
        {"form sent by a script", "",
         "<form id='f' method='post' action='" + away +
             "'></form><script>document.getElementById('f').submit();</script>",
         nullptr},
    };
    auto view = makeView();
    // The page's attempt: refused, or taken for a link (what a script's navigation counts as).
    int attempts = 0;
    const auto attempted = [&attempts] { ++attempts; };
    QObject::connect(view->webView()->webPage(), &WebPage::navigationRefused, view.get(),
                     attempted);
    QObject::connect(view->webView()->webPage(), &WebPage::linkClicked, view.get(), attempted);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, "/t/leaves-1" onwards, so the page left over from the
        // previous case cannot pass for the new one.
        const QString path = QStringLiteral("/t/leaves-%1").arg(++index);
        m_server.addStatic(path, "text/html; charset=utf-8",
                           "<html><head>" + c.head + "</head><body><p id='library'>library</p>" +
                               c.body + "</body></html>");
        // The address alone is not enough, because an error page could be displayed under it; the
        // marker paragraph proves that the library's own content is still there.
        auto shown = [&] {
            return view->webView()->url() == serverUrl(path) &&
                   evaluate(view->webView()->page(),
                            QStringLiteral("!!document.getElementById('library')"))
                       .toBool();
        };
        // The counter is cleared before the load, since the script, refresh and form cases can
        // make their attempt while the page is still coming in.
        attempts = 0;
        view->webView()->load(serverUrl(path));
        ASSERT_TRUE(QTest::qWaitFor(shown, WaitMs));
        if (c.userClick)
            userClick(*view, c.userClick);
        // Without proof that the attempt took place, the check after it could pass merely because
        // the page had not tried yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return attempts > 0; }, WaitMs));
        EXPECT_TRUE(QTest::qWaitFor(shown, WaitMs));
    }
    EXPECT_TRUE(foreign.requests().empty());
    EXPECT_TRUE(m_browser.urls.empty());
}

// Pages cannot start the system browser by themselves: scripted clicks and window.open give
// nothing without a click of the user, and one click opens at most one outside page.
TEST_F(PlenoraViewTest, OnlyAClickOfTheUserOpensTheBrowserAndOnlyOnce)
{
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));
    // One run makes ten attempts: five rounds, each with a window.open and a scripted click on the
    // outside link.
    const QString burst =
        QStringLiteral("for (var i = 0; i < 5; ++i) { window.open('https://example.org/w' + i);"
                       " document.getElementById('foreign').click(); } true");
    evaluate(view->webView()->page(), burst);
    // The navigations are reported asynchronously: a link that opens one page shows the rest
    // had time to be reported too.
    QSignalSpy finished(view->webView(), &QWebEngineView::loadFinished);
    // No user action is noted for this click either, yet the library's own page opens: only links
    // leading outside depend on one.
    click(*view, "page");
    ASSERT_TRUE(finished.wait(WaitMs));
    EXPECT_TRUE(m_browser.urls.empty());

    open(*view, serverUrl(QStringLiteral("/t/links")));
    // A single note precedes all ten attempts, so the first one to be reported uses it up and the
    // other nine must find nothing left.
    view->webView()->noteUserAction();
    evaluate(view->webView()->page(), burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_browser.urls.empty(); }, WaitMs));
    QSignalSpy again(view->webView(), &QWebEngineView::loadFinished);
    click(*view, "page");
    ASSERT_TRUE(again.wait(WaitMs));
    EXPECT_EQ(m_browser.urls.size(), 1u);

    // A click on one of the library's own links is spent by that link: a script that sends the
    // page elsewhere right after it gets nothing from it.
    open(*view, serverUrl(QStringLiteral("/t/links")));
    view->webView()->noteUserAction();
    click(*view, "page");
    // The path is asked of the document itself, so the script below is certain to run in the new
    // page and not in the one being left.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(view->webView()->page(), QStringLiteral("location.pathname")) ==
                   QStringLiteral("/t/other");
        },
        WaitMs));
    QSignalSpy reported(view->webView()->webPage(), &WebPage::linkClicked);
    evaluate(view->webView()->page(),
             QStringLiteral("location.href = 'https://example.org/after'; true"));
    // The signal may already have arrived while evaluate() was waiting for its result.
    // QSignalSpy::wait() looks only for a further one, so the spy's content is checked first.
    ASSERT_TRUE(!reported.isEmpty() || reported.wait(WaitMs));
    EXPECT_EQ(m_browser.urls.size(), 1u);

    // A key the user presses in the page counts as a click; it is spent once.
    QWidget* input = view->webView()->focusProxy();
    // Qt WebEngine takes keyboard input in a child widget that is the view's focus proxy, so the
    // key has to be sent there; an event sent to the view itself would take a different path.
    ASSERT_NE(input, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &press);
    // sendEvent() delivers before it returns, so no wait is needed. The first take succeeds and
    // clears the note, and the second therefore finds none.
    EXPECT_TRUE(view->webView()->takeUserAction());
    EXPECT_FALSE(view->webView()->takeUserAction());
}

TEST_F(PlenoraViewTest, ScoreLinkFetchesTheScoreOnceAndThenOnlySwitchesToItsTab)
{
    const QByteArray score = fileBytes(QStringLiteral(PLENORA_EXAMPLES_DIR "/ember-road.kvx"));
    ASSERT_FALSE(score.isEmpty());
    m_server.addStatic(QStringLiteral("/scores/42.kvx"), "application/octet-stream", score);
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));
    QSignalSpy fetched(view.get(), &PlenoraView::scoreFetchFinished);
    QSignalSpy started(view.get(), &PlenoraView::loadStarted);
    click(*view, "score");
    ASSERT_TRUE(fetched.wait(WaitMs));
    // The signal carries the score id and then whether the score was opened.
    EXPECT_EQ(fetched.at(0).at(0).toInt(), 42);
    EXPECT_TRUE(fetched.at(0).at(1).toBool());
    EXPECT_EQ(started.size(), 1);
    ASSERT_EQ(m_host.loaded.size(), 1u);
    EXPECT_EQ(m_host.loaded[0].id, 42);
    EXPECT_EQ(m_host.loaded[0].bytes, score);
    ASSERT_EQ(m_host.documents.size(), 1u);
    // The library id is stored on the document as a property, which lets an open document be
    // matched with the score it came from.
    EXPECT_EQ(m_host.documents[0]->property("ResourceId").toInt(), 42);

    // The same link again: the open score's tab, no second fetch.
    click(*view, "score");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_host.shownTabs.empty(); }, WaitMs));
    // The tab is the index of the only open document, hence 0.
    EXPECT_EQ(m_host.shownTabs, std::vector<int>{0});
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/scores/42.kvx")).size(), 1u);
    EXPECT_EQ(m_host.loaded.size(), 1u);
}

// A fetched score is handed to the loader, which opens it in its turn behind whatever else was
// asked to open before it (a dropped file); the view waits for the loader's answer before it
// fetches the next score, and marks the opened document with its library id.
TEST_F(PlenoraViewTest, AFetchedScoreWaitsForTheLoadersAnswerBeforeTheNextFetch)
{
    const QByteArray first = fileBytes(QStringLiteral(PLENORA_EXAMPLES_DIR "/ember-road.kvx"));
    const QByteArray second = fileBytes(QStringLiteral(PLENORA_EXAMPLES_DIR "/harbour-lights.kvx"));
    m_server.addStatic(QStringLiteral("/scores/42.kvx"), "application/octet-stream", first);
    m_server.addStatic(QStringLiteral("/scores/43.kvx"), "application/octet-stream", second);
    auto view = makeView();
    QSignalSpy fetched(view.get(), &PlenoraView::scoreFetchFinished);
    m_host.holdLoads = true;
    // Both calls return true, although only the first fetch goes out now: the result says that the
    // request was accepted, not that it was sent.
    ASSERT_TRUE(view->fetchLibraryScore(42));
    ASSERT_TRUE(view->fetchLibraryScore(43));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.loaded.size() == 1; }, WaitMs));
    EXPECT_EQ(m_host.loaded[0].id, 42);
    EXPECT_EQ(m_host.loaded[0].bytes, first);
    // Enough time passes for a second request to show up on the server if the view did not hold it
    // back.
    QTest::qWait(200);
    EXPECT_TRUE(fetched.isEmpty());
    EXPECT_TRUE(view->isFetching());
    EXPECT_TRUE(m_server.requestsTo(QStringLiteral("/scores/43.kvx")).empty());

    m_host.releaseLoads();
    // There is no wait on purpose: the loader's answer reaches the view within releaseLoads(), and
    // the view reports the result straight away.
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_TRUE(fetched.at(0).at(1).toBool());
    ASSERT_EQ(m_host.documents.size(), 1u);
    EXPECT_EQ(m_host.documents[0]->property("ResourceId").toInt(), 42);
    // Only the start of the second fetch needs the event loop, since it is a real request to the
    // server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.loaded.size() == 2; }, WaitMs));
    EXPECT_EQ(m_host.loaded[1].id, 43);
    m_host.releaseLoads();
    ASSERT_EQ(fetched.size(), 2);
    EXPECT_EQ(fetched.at(1).at(0).toInt(), 43);
    EXPECT_FALSE(view->isFetching());
}

TEST_F(PlenoraViewTest, AtTheLimitOfOpenDocumentsAScoreIsRefusedUnfetchedButAnOpenOneIsShown)
{
    const QByteArray score = fileBytes(QStringLiteral(PLENORA_EXAMPLES_DIR "/ember-road.kvx"));
    m_server.addStatic(QStringLiteral("/scores/42.kvx"), "application/octet-stream", score);
    auto view = makeView();
    QSignalSpy fetched(view.get(), &PlenoraView::scoreFetchFinished);
    ASSERT_TRUE(view->fetchLibraryScore(42));
    ASSERT_TRUE(fetched.wait(WaitMs));
    ASSERT_EQ(m_host.documents.size(), 1u);

    m_host.full = true;
    // The record of the first fetch is dropped, so the count of one further down belongs to the
    // repeated request alone.
    fetched.clear();
    // The score already open only shows its tab; another one is refused with one notice and
    // never asked of the server.
    EXPECT_TRUE(view->fetchLibraryScore(42));
    EXPECT_EQ(m_host.shownTabs, std::vector<int>{0});
    // The limit is checked before a request is made, so the answer is an immediate false, unlike a
    // failed fetch, which is accepted first and reported later.
    EXPECT_FALSE(view->fetchLibraryScore(43));
    EXPECT_EQ(m_host.refusals, 1);
    EXPECT_EQ(fetched.size(), 1); // the open score's
    QTest::qWait(200);
    EXPECT_TRUE(m_server.requestsTo(QStringLiteral("/scores/43.kvx")).empty());
    EXPECT_EQ(m_host.loaded.size(), 1u);
}

TEST_F(PlenoraViewTest, AtTheLimitThePagesOpenIsRefusedWithOneNotice)
{
    const QByteArray score = fileBytes(QStringLiteral(PLENORA_EXAMPLES_DIR "/ember-road.kvx"));
    m_server.addStatic(QStringLiteral("/scores/42.kvx"), "application/octet-stream", score);
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));
    QWebEnginePage* page = view->webView()->page();

    // Refused at once: the limit is reached already.
    m_host.full = true;
    evaluate(page, QStringLiteral("window.PlnWebAPI.openKVX(43); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.refusals == 1; }, WaitMs));
    QTest::qWait(200);
    ASSERT_EQ(m_presenter.shown().size(), 1);
    EXPECT_EQ(m_presenter.shown()[0].text,
              QStringLiteral("The maximum number of opened files has been reached."));

    // Refused while waiting behind a fetch that takes the last place.
    m_host.full = false;
    m_presenter.clear();
    // The host becomes full at the moment score 42 starts loading, after 44 has been accepted
    // behind it, so 44 meets the limit only when its turn comes. The flag is assigned from
    // isFetching(), so a loadStarted without a fetch in progress leaves room.
    QObject::connect(view.get(), &PlenoraView::loadStarted, view.get(),
                     [&] { m_host.full = view->isFetching(); });
    evaluate(page, QStringLiteral("window.PlnWebAPI.openKVX(42); window.PlnWebAPI.openKVX(44); "
                                  "true"));
    // The host's counter runs on from the first half, so 2 means one new refusal. The presenter
    // was cleared, which is why a single message is expected there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.refusals == 2; }, WaitMs));
    QTest::qWait(200);
    EXPECT_EQ(m_host.documents.size(), 1u);
    ASSERT_EQ(m_presenter.shown().size(), 1);
    EXPECT_EQ(m_presenter.shown()[0].title, QStringLiteral("Open document"));
    EXPECT_TRUE(m_server.requestsTo(QStringLiteral("/scores/44.kvx")).empty());
}

TEST_F(PlenoraViewTest, AFailedFetchShowsTheNetworkErrorPage)
{
    auto view = makeView();
    QSignalSpy fetched(view.get(), &PlenoraView::scoreFetchFinished);
    QSignalSpy finished(view.get(), &PlenoraView::loadFinished);
    // Zero is no valid score id and is turned down at once, without a request and without an error
    // page.
    EXPECT_FALSE(view->fetchLibraryScore(0));
    EXPECT_TRUE(view->fetchLibraryScore(77)); // the server has no score 77
    ASSERT_TRUE(fetched.wait(WaitMs));
    EXPECT_FALSE(fetched.at(0).at(1).toBool());
    EXPECT_TRUE(m_host.loaded.empty());
    // The fetch result is reported before the error page is sure to be displayed, so the page's
    // content is polled until the text appears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(view->webView()->page(), QStringLiteral("document.body.innerHTML"))
                .toString()
                .contains(QLatin1String("Can't open document 77"));
        },
        WaitMs));
    const QString html =
        evaluate(view->webView()->page(), QStringLiteral("document.body.innerHTML")).toString();
    EXPECT_TRUE(html.contains(QLatin1String("A firewall might block the download")));
    EXPECT_FALSE(finished.isEmpty());
}

TEST_F(PlenoraViewTest, PreviewLinksPlayAndStopThePreview)
{
    // The tone is real Ogg Vorbis data because the view's feeder has to decode it before it
    // reports the start.
    const QByteArray ogg = oggfixtures::encodeTone(2, 44100, 1.0, 440.0);
    m_server.addStatic(QStringLiteral("/p/a.ogg"), "audio/ogg", ogg);
    m_server.addStatic(QStringLiteral("/p/b.ogg"), "audio/ogg", ogg);
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));

    // Malformed links and a sound file elsewhere are ignored.
    for (const char* id : {"one-part", "three-parts", "elsewhere"})
        click(*view, id);
    // Ignored links produce no signal, so the page gets a moment in which a wrong "load" would
    // have been logged.
    QTest::qWait(300);
    EXPECT_TRUE(stateLog(*view).isEmpty());
    EXPECT_TRUE(view->previewFeeder()->id().isEmpty());

    click(*view, "preview");
    // `contains` is enough for the first start, because the log holds no earlier "play" for this
    // id.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stateLog(*view).contains(QStringLiteral("setState('7','play',0)")); },
        WaitMs));
    QStringList log = stateLog(*view);
    EXPECT_EQ(log.first(), QStringLiteral("setState('7','load',0)"));
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/p/a.ogg")).size(), 1u);
    EXPECT_EQ(m_host.audio.currentFeeder(), view->previewFeeder());
    EXPECT_EQ(view->previewFeeder()->id(), QStringLiteral("7"));

    // The playing preview clicked again stops.
    click(*view, "preview");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stateLog(*view).last() == QStringLiteral("setState('7','stop',0)"); },
        WaitMs));
    // An empty id is the feeder's state when no preview is selected.
    EXPECT_TRUE(view->previewFeeder()->id().isEmpty());

    // Another preview while one plays: "stop" for the old one, then "load" for the new one.
    click(*view, "preview");
    // Here the last entry is compared: the log already holds a "play" from the first round, so
    // `contains` would succeed before the preview had started again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stateLog(*view).last() == QStringLiteral("setState('7','play',0)"); },
        WaitMs));
    // The length marks where the new entries begin, and mid(before) then leaves only what the
    // second preview caused.
    const int before = int(stateLog(*view).size());
    click(*view, "other-preview");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stateLog(*view).contains(QStringLiteral("setState('8','play',0)")); },
        WaitMs));
    log = stateLog(*view).mid(before);
    // This has to be fatal, since the two lines after it index into the list.
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("setState('7','stop',0)"));
    EXPECT_EQ(log[1], QStringLiteral("setState('8','load',0)"));

    // The end of the old preview, reported late, does not stop the new one; the new one's end
    // does.
    view->feederNotifyTerminate(view->previewFeeder());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stateLog(*view).last() == QStringLiteral("setState('8','stop',0)"); },
        WaitMs));
}

TEST_F(PlenoraViewTest, APreviewReadyWhileTheViewIsHiddenIsStopped)
{
    m_server.addStatic(QStringLiteral("/p/a.ogg"), "audio/ogg",
                       oggfixtures::encodeTone(2, 44100, 1.0, 440.0));
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));
    // The preview is requested directly and the view hidden with no wait in between, so the
    // download is still under way when the view disappears.
    view->audioPreviewClicked(QStringLiteral("7"),
                              serverUrl(QStringLiteral("/p/a.ogg")).toString());
    view->hide();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stateLog(*view).contains(QStringLiteral("setState('7','stop',0)")); },
        WaitMs));
    EXPECT_FALSE(stateLog(*view).contains(QStringLiteral("setState('7','play',0)")));
    EXPECT_TRUE(view->previewFeeder()->id().isEmpty());
}

TEST_F(PlenoraViewTest, TheBridgeAnswersTheLibraryOnly)
{
    m_server.addStatic(QStringLiteral("/scores/3.kvx"), "application/octet-stream",
                       fileBytes(QStringLiteral(PLENORA_EXAMPLES_DIR "/ember-road.kvx")));
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));
    QWebEnginePage* page = view->webView()->page();
    // A page cannot delete the bridge.
    evaluate(page, QStringLiteral("window.PlnWebAPI.deleteLater(); true"));
    // These calls come after the page's deleteLater(), so their answers also show that the bridge
    // survived it. The web channel answers asynchronously through callbacks, which is why the
    // results are parked in window.a and window.b. launchUpdater() comes last so that its count
    // can serve as the sign that the earlier calls have been handled.
    evaluate(page, QStringLiteral("window.PlnWebAPI.openKVX(3, function (r) { window.a = r; });"
                                  "window.PlnWebAPI.hidePlnView();"
                                  "window.PlnWebAPI.openKVX('x', function (r) { window.b = r; });"
                                  "window.PlnWebAPI.launchUpdater(); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.updaterLaunches == 1; }, WaitMs));
    EXPECT_EQ(evaluate(page, QStringLiteral("window.a")).toBool(), true);
    EXPECT_EQ(evaluate(page, QStringLiteral("window.b")).toBool(), false);
    // Only 3 reached the host: the text 'x' is no score id and is turned down in the bridge.
    EXPECT_EQ(m_host.pageOpens, std::vector<int>{3});
    EXPECT_EQ(m_host.visibility, std::vector<bool>{false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_host.documents.size() == 1; }, WaitMs));
    EXPECT_EQ(m_host.documents[0]->property("ResourceId").toInt(), 3);

    // A page of another origin gets no bridge from the view, and a channel of its own is
    // refused too.
    QUrl other = serverUrl(QStringLiteral("/t/links"));
    // The same server is reached under another host name, which makes the page one of another
    // origin while its content stays the same.
    other.setHost(QStringLiteral("localhost"));
    open(*view, other, false);
    EXPECT_EQ(evaluate(page, QStringLiteral("typeof window.PlnWebAPI")).toString(),
              QStringLiteral("undefined"));
    // The page builds a channel over the raw transport, so it can address the objects even though
    // the view did not set window.PlnWebAPI. The reply is stored as text to tell a refusal,
    // "false", from a reply that has not come yet, which reads as an empty string.
    evaluate(page, QStringLiteral("new QWebChannel(qt.webChannelTransport, function (c) {"
                                  "  c.objects.PlnWebAPI.openKVX(3, function (r) {"
                                  "    window.answer = String(r); });"
                                  "  c.objects.PlnWebAPI.showPlnView();"
                                  "  c.objects.PlnLinks.follow('%1#PartId=5');"
                                  "}); true")
                       .arg(m_server.baseUrl().toString()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, QStringLiteral("window.answer")).toString() == "false"; },
        WaitMs));
    // Both lists still hold just the entries made by the library's own page.
    EXPECT_EQ(m_host.pageOpens, std::vector<int>{3});
    EXPECT_EQ(m_host.visibility, std::vector<bool>{false});
    EXPECT_TRUE(m_server.requestsTo(QStringLiteral("/scores/5.kvx")).empty());
    // Called straight from C++ the bridge refuses as well, so the decision rests on the page the
    // view currently shows and not on how the call arrived.
    EXPECT_FALSE(view->bridge()->openKVX(3));
    view->bridge()->launchUpdater();
    QTest::qWait(50);
    EXPECT_EQ(m_host.updaterLaunches, 1);
}

TEST_F(PlenoraViewTest, AScoreThePageAskedForThatDoesNotOpenIsReported)
{
    m_server.addStatic(QStringLiteral("/scores/3.kvx"), "application/octet-stream", "junk");
    // The download itself succeeds here and the loader is what fails. That is reported as a
    // message box, whereas a failed download replaces the page with an error page.
    m_host.failLoads = true;
    auto view = makeView();
    open(*view, serverUrl(QStringLiteral("/t/links")));
    evaluate(view->webView()->page(), QStringLiteral("window.PlnWebAPI.openKVX(3); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.shown().isEmpty(); }, WaitMs));
    EXPECT_EQ(m_presenter.shown()[0].icon, MessagePresenter::Icon::Critical);
    EXPECT_EQ(m_presenter.shown()[0].title, QStringLiteral("Open document from weblink"));
    EXPECT_EQ(m_presenter.shown()[0].text, QStringLiteral("Can't open document 3"));
}

TEST_F(PlenoraViewTest, ASelfSignedServerGivesTheSslErrorPage)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(fileBytes(QStringLiteral(PLENORA_TLS_CERT))));
    tls.setPrivateKey(QSslKey(fileBytes(QStringLiteral(PLENORA_TLS_KEY)), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // One signal may stand for several waiting connections, so the loop empties the queue. Each
    // socket gets a fixed "ok" reply: if the certificate were accepted, the view would show that
    // text and the test would fail.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            });
    });

    auto view = makeView();
    QSignalSpy shown(view->webView()->webPage(), &WebPage::errorPageShown);
    view->webView()->load(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort())));
    ASSERT_TRUE(shown.wait(WaitMs));
    // The text is kept outside the lambda so that a timeout can print what the page last
    // contained.
    QString html;
    // The signal says that an error page was put up, not that its content can be read already, so
    // the text is polled for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            html = evaluate(view->webView()->page(), QStringLiteral("document.body.innerHTML"))
                       .toString();
            return html.contains(QLatin1String("SSL Error."));
        },
        WaitMs))
        << qPrintable(html);
    EXPECT_TRUE(html.contains(QLatin1String("<h1>Error</h1>")));
}

TEST_F(PlenoraViewTest, SearchAndDownloadProgress)
{
    auto view = makeView();
    const QUrl before = view->webView()->url();
    // An empty search must not navigate, so the address is compared after a short pause.
    view->goSearch(QString());
    QTest::qWait(100);
    EXPECT_EQ(view->webView()->url(), before);
    // The start page may still be loading: wait for the search's own request.
    view->goSearch(QStringLiteral("ember road"));
    // The request is recognised by the end of its target, with the space encoded twice as %2520,
    // so requests of the start page do not match.
    const auto searched = [this] {
        const auto requests = m_server.requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& request) {
            return request.target.endsWith("?search=ember%2520road");
        });
    };
    EXPECT_TRUE(QTest::qWaitFor(searched, WaitMs));

    QSignalSpy progress(view.get(), &PlenoraView::loadProgress);
    // With a total of 0 or -1 there is nothing to divide by, so a fixed 50 per cent is reported;
    // with a known total it is the share received, 3 of 4 giving 75.
    view->updateDownloadProgress(10, 0);
    view->updateDownloadProgress(10, -1);
    view->updateDownloadProgress(3, 4);
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 50);
    EXPECT_EQ(progress.at(1).at(0).toInt(), 50);
    EXPECT_EQ(progress.at(2).at(0).toInt(), 75);
}

} // namespace
