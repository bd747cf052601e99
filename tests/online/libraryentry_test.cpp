// Entering the library: the entry form the redirect server gets, and the view's way in through
// that server (probe, form, fallback to the library itself) against our library server on
// loopback.

#include "libraryserver.h"
#include "libraryviewtesthelper.h"
#include "online/libraryentryform.h"
#include "online/librarylink.h"
#include "online/plenoraview.h"
#include "online/plnwebapi.h"
#include "os/usersettings.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineHistory>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace libraryviewtest;

// The form's keys in the order they were sent, each with its decoded value.
QList<QPair<QString, QString>> formFields(const QByteArray& body)
{
    QList<QPair<QString, QString>> fields;
    for (const QByteArray& piece : body.split('&')) {
        const qsizetype equals = piece.indexOf('=');
        fields.append({QUrl::fromPercentEncoding(piece.left(equals)),
                       QUrl::fromPercentEncoding(piece.mid(equals + 1))});
    }
    return fields;
}

QString fieldValue(const QByteArray& body, const QString& key)
{
    for (const auto& [name, value] : formFields(body)) {
        if (name == key)
            return value;
    }
    return {};
}

TEST(LibraryEntryFormTest, ParameterArraysCountUtf8Bytes)
{
    using Map = LibraryEntryForm::Map;
    const struct
    {
        Map map;
        const char* expected;
    } cases[] = {
        {{}, "a:0:{}"},
        {{{"redirect", "false"}}, R"(a:1:{s:8:"redirect";s:5:"false";})"},
        // A bank whose id sorts before "redirect" comes first.
        {{{"redirect", "true"}, {"drums-default", "true"}},
         R"(a:2:{s:13:"drums-default";s:4:"true";s:8:"redirect";s:4:"true";})"},
        {{{QStringLiteral("é"), QStringLiteral("ü€")}}, "a:1:{s:2:\"é\";s:5:\"ü€\";}"},
        // Texts that look like placeholders stay as they are.
        {{{"%1", "%2 %3"}}, R"(a:1:{s:2:"%1";s:5:"%2 %3";})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryEntryForm::serializeParameterMap(c.map), QString::fromUtf8(c.expected));
}

TEST(LibraryEntryFormTest, TheBodyIsPercentEncodedInKeyOrder)
{
    const LibraryEntryForm::Map form{{QStringLiteral("b"), QStringLiteral("x y&z=1\\+")},
                                     {QStringLiteral("a"), QStringLiteral("é/")}};
    EXPECT_EQ(LibraryEntryForm::body(form), QByteArray("a=%C3%A9%2F&b=x%20y%26z%3D1%5C%2B"));

    userSettings().remove(QStringLiteral("updater/userid"));
    LibraryEntryForm::Map parameters = LibraryEntryForm::requestParameters(QStringLiteral("fr"));
    EXPECT_EQ(parameters.value(QStringLiteral("userid")), QStringLiteral("NOID"));
    EXPECT_EQ(parameters.value(QStringLiteral("os")), QStringLiteral("linux"));
    EXPECT_EQ(parameters.value(QStringLiteral("lang")), QStringLiteral("fr"));
    userSettings().setValue(QStringLiteral("updater/userid"), QStringLiteral("ab-c"));
    parameters = LibraryEntryForm::requestParameters(QStringLiteral("fr"));
    EXPECT_EQ(parameters.value(QStringLiteral("userid")), QStringLiteral("AB-C"));
    userSettings().remove(QStringLiteral("updater/userid"));

    const LibraryEntryForm::Map score =
        LibraryEntryForm::scorePage(QStringLiteral("en"), 7, {QStringLiteral("bank")});
    EXPECT_EQ(score.value(QStringLiteral("parameters")),
              QStringLiteral(R"(a:2:{s:4:"bank";s:4:"true";s:11:"open_kvx_id";s:1:"7";})"));
}

TEST(LibraryEntryFormTest, ScoreIdsAreDigitsOnly)
{
    const struct
    {
        const char* text;
        int id;
    } cases[] = {
        {"12", 12}, {"000000007", 7},  {"12\n", 0}, {" 12", 0}, {"+12", 0},      {"1e3", 0},
        {"0", 0},   {"1234567890", 0}, {"", 0},     {"12a", 0}, {"\xd9\xa3", 0}, // an Arabic-Indic
                                                                                 // digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryLink::scoreId(QString::fromUtf8(c.text)), c.id) << c.text;
}

class LibraryEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listen());
        m_settings.language = QStringLiteral("en");
        m_settings.userId = QStringLiteral("u");
        m_settings.dataFolder = m_dir.path();
        m_settings.library = m_server.baseUrl();
        userSettings().remove(QStringLiteral("PLNRedirect"));
        userSettings().remove(QStringLiteral("updater/userid"));
    }
    void TearDown() override { userSettings().remove(QStringLiteral("PLNRedirect")); }

    std::unique_ptr<PlenoraView> makeView(const QUrl& redirect)
    {
        m_settings.redirect = redirect;
        auto view = std::make_unique<PlenoraView>(&m_host, m_settings);
        m_host.view = view.get();
        view->resize(800, 600);
        view->show();
        return view;
    }

    // Waits until the view shows the library page `path` and no entry is under way. The page's
    // own address is asked for: the view's is already the new one while a load is under way.
    bool waitForLibraryPage(PlenoraView& view, const QString& path, int ms = WaitMs)
    {
        return QTest::qWaitFor(
            [&] {
                if (view.isEntering())
                    return false;
                const QUrl url(
                    evaluate(view.webView()->page(), QStringLiteral("location.href")).toString());
                return LibraryLink::isSameOrigin(url, m_server.baseUrl()) && url.path() == path;
            },
            ms);
    }

    std::vector<LibraryServer::Request> posts() const
    {
        std::vector<LibraryServer::Request> list;
        for (const LibraryServer::Request& request : m_server.requestsTo(QStringLiteral("/"))) {
            if (request.method == "POST")
                list.push_back(request);
        }
        return list;
    }

    QTemporaryDir m_dir;
    LibraryServer m_server;
    WebView::Settings m_settings;
    FakeHost m_host;
};

TEST_F(LibraryEntryTest, ARedirectServerThatIsNotThereLeadsToTheHomePage)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    auto view = makeView(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/")));
    EXPECT_TRUE(posts().empty());
    ASSERT_FALSE(m_server.requestsTo(QStringLiteral("/")).empty());
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/")).front().method, "GET");

    // A score page goes straight to the score's page of the library.
    view->openScorePage(QStringLiteral("3"));
    EXPECT_TRUE(waitForLibraryPage(*view, QStringLiteral("/open_kvx/3")));
}

TEST_F(LibraryEntryTest, TheRedirectServerIsProbedAndGetsTheEntryForm)
{
    auto view = makeView(m_server.baseUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posts().empty(); }, WaitMs));
    ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/")));

    const std::vector<LibraryServer::Request> requests = m_server.requestsTo(QStringLiteral("/"));
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[0].header("User-Agent"), "Korvalin");
    EXPECT_EQ(requests[1].method, "POST");
    const LibraryServer::Request& post = requests[1];
    EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
    QStringList keys;
    for (const auto& field : formFields(post.body))
        keys << field.first;
    EXPECT_EQ(keys, QStringList({"action", "edition", "lang", "os", "osversion", "parameters",
                                 "product", "revision", "service", "userid"}));
    EXPECT_EQ(fieldValue(post.body, QStringLiteral("parameters")),
              QStringLiteral(R"(a:1:{s:8:"redirect";s:5:"false";})"));
    EXPECT_EQ(fieldValue(post.body, QStringLiteral("userid")), QStringLiteral("NOID"));
    EXPECT_EQ(fieldValue(post.body, QStringLiteral("os")), QStringLiteral("linux"));
    EXPECT_EQ(fieldValue(post.body, QStringLiteral("lang")), QStringLiteral("en"));
    // Going back never posts the form again.
    EXPECT_FALSE(view->webView()->history()->canGoBack());

    // The start page asks not to be shown again: the next entry says so.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(view->webView()->page(), QStringLiteral("!!window.PlnWebAPI")).toBool();
        },
        WaitMs));
    evaluate(view->webView()->page(), QStringLiteral("window.PlnWebAPI.dontDisplayAgain(); true"));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return userSettings().value(QStringLiteral("PLNRedirect")).toBool(); }, WaitMs));
    m_host.bankIds = {QStringLiteral("e-gtr6-default")};
    view->loadStartPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts().size() == 2; }, WaitMs));
    EXPECT_EQ(
        fieldValue(posts()[1].body, QStringLiteral("parameters")),
        QStringLiteral(R"(a:2:{s:14:"e-gtr6-default";s:4:"true";s:8:"redirect";s:4:"true";})"));
    EXPECT_TRUE(waitForLibraryPage(*view, QStringLiteral("/")));
}

TEST_F(LibraryEntryTest, AScorePageIsEnteredThroughTheRedirectServer)
{
    auto view = makeView(m_server.baseUrl());
    ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/")));
    m_server.clearRequests();

    view->openScorePage(QStringLiteral("2\n"));
    view->openScorePage(QStringLiteral("-2"));
    EXPECT_FALSE(view->isEntering());
    view->openScorePage(QStringLiteral("2"));
    ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/open_kvx/2")));
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_EQ(fieldValue(posts()[0].body, QStringLiteral("parameters")),
              QStringLiteral(R"(a:1:{s:11:"open_kvx_id";s:1:"2";})"));

    // Requests made while the probe runs are answered by it: the newest one wins.
    m_server.clearRequests();
    view->loadStartPage();
    view->openScorePage(QStringLiteral("4"));
    ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/open_kvx/4")));
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/")).front().method, "HEAD");
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_TRUE(fieldValue(posts()[0].body, QStringLiteral("parameters")).contains("open_kvx_id"));
}

TEST_F(LibraryEntryTest, ARedirectServerThatNeverAnswersIsGivenUp)
{
    // Takes connections and never answers them.
    QTcpServer blackHole;
    ASSERT_TRUE(blackHole.listen(QHostAddress::LocalHost));
    QElapsedTimer clock;
    clock.start();
    auto view = makeView(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(blackHole.serverPort())));
    // The probe is given up by its own time limit, which the network layer keeps whatever the
    // web engine is doing: the view stops entering no earlier than that (a coarse timer may end
    // up to 5 % early), and then asks the library for its home page. How soon the engine shows
    // that page is not the probe's concern: on a loaded machine the engine, still animating the
    // loading notice, may take many seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !view->isEntering(); }, PlenoraView::ProbeTimeoutMs + WaitMs));
    EXPECT_GE(clock.elapsed(), PlenoraView::ProbeTimeoutMs * 95 / 100);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !m_server.requestsTo(QStringLiteral("/")).empty(); }, WaitMs));
    EXPECT_TRUE(posts().empty());
}

TEST_F(LibraryEntryTest, AFormThatIsNeverAnsweredIsGivenUp)
{
    m_server.setHoldEntryPosts(true);
    m_server.setIdleTimeout(120000);
    auto view = makeView(m_server.baseUrl());
    view->setEntryTimeouts(PlenoraView::ProbeTimeoutMs, 1500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts().size() == 1; }, WaitMs));
    ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/")));
    const std::vector<LibraryServer::Request> requests = m_server.requestsTo(QStringLiteral("/"));
    EXPECT_EQ(requests.back().method, "GET");
}

// A redirect server that sends the entry off the library (another site, a program link) or
// answers with a page too large to show leaves the view on the library's home page at once, as a
// server that fails does.
TEST_F(LibraryEntryTest, AnEntryAnswerOffTheLibraryOrTooLargeLeadsToTheHomePage)
{
    const struct
    {
        const char* location;
        qint64 pageBytes;
    } cases[] = {
        {"http://foreign.invalid/page", 0},
        {"plenora:Score:5", 0},
        {"javascript:alert(1)", 0},
        {nullptr, PlenoraView::MaxEntryAnswerBytes + 1},
        {nullptr, 8 * PlenoraView::MaxEntryAnswerBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location ? c.location : std::to_string(c.pageBytes).c_str());
        LibraryServer redirect;
        if (c.location)
            redirect.setEntryLocation(c.location);
        else
            redirect.setEntryAnswer("text/html", "<html><body>" + QByteArray(c.pageBytes, 'x'));
        ASSERT_TRUE(redirect.listen());
        m_server.clearRequests();
        auto view = makeView(redirect.baseUrl());
        // Long enough that only the refused answer can end the entry within the wait.
        view->setEntryTimeouts(PlenoraView::ProbeTimeoutMs, 10 * WaitMs);
        ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/")));
        ASSERT_FALSE(m_server.requestsTo(QStringLiteral("/")).empty());
        EXPECT_EQ(m_server.requestsTo(QStringLiteral("/")).back().method, "GET");
        EXPECT_EQ(redirect.requestsTo(QStringLiteral("/")).size(), 2u) << "HEAD, POST";
    }
}

// A page the redirect server answers the form with is shown as its own page.
TEST_F(LibraryEntryTest, ThePageTheRedirectServerAnswersWithIsShown)
{
    LibraryServer redirect;
    redirect.setEntryAnswer("text/html; charset=utf-8",
                            "<html><body><p id='own'>entry page</p></body></html>");
    ASSERT_TRUE(redirect.listen());
    auto view = makeView(redirect.baseUrl());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !view->isEntering() &&
                   LibraryLink::isSameOrigin(view->webView()->url(), redirect.baseUrl()) &&
                   evaluate(view->webView()->page(),
                            QStringLiteral("!!document.getElementById('own')"))
                       .toBool();
        },
        WaitMs));
    EXPECT_EQ(redirect.requestsTo(QStringLiteral("/")).size(), 2u) << "HEAD, POST";
    EXPECT_TRUE(posts().empty());
    EXPECT_FALSE(view->webView()->history()->canGoBack());
}

TEST_F(LibraryEntryTest, TheRedirectServersOwnPagesStayInTheViewAndOutOfTheHistory)
{
    LibraryServer redirect;
    ASSERT_TRUE(redirect.listen());
    const QByteArray libraryScore = m_server.baseUrl().toString().toUtf8() + "/open_kvx/1";
    redirect.addStatic(QStringLiteral("/t/start"), "text/html; charset=utf-8",
                       "<html><body><a id='own' href='/t/next'>next</a></body></html>");
    redirect.addStatic(QStringLiteral("/t/next"), "text/html; charset=utf-8",
                       "<html><body><a id='library' href='" + libraryScore +
                           "'>score</a></body></html>");
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    auto view = makeView(redirect.baseUrl());
    // The redirect server answers the form with its own home page.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !view->isEntering() &&
                   LibraryLink::isSameOrigin(view->webView()->url(), redirect.baseUrl());
        },
        WaitMs));
    EXPECT_TRUE(posts().empty());
    EXPECT_EQ(redirect.requestsTo(QStringLiteral("/")).size(), 3u) << "HEAD, POST, GET";

    auto clickAndWait = [&](const char* id, const QUrl& to) {
        QSignalSpy finished(view->webView(), &QWebEngineView::loadFinished);
        evaluate(view->webView()->page(),
                 QStringLiteral("document.getElementById('%1').click(); true").arg(id));
        return QTest::qWaitFor([&] { return view->webView()->url() == to; }, WaitMs) &&
               (!finished.isEmpty() || finished.wait(WaitMs));
    };
    QSignalSpy loaded(view->webView(), &QWebEngineView::loadFinished);
    view->webView()->load(QUrl(redirect.baseUrl().toString() + "/t/start"));
    ASSERT_TRUE(loaded.wait(WaitMs));
    ASSERT_TRUE(clickAndWait("own", QUrl(redirect.baseUrl().toString() + "/t/next")));
    ASSERT_TRUE(clickAndWait("library", QUrl(QString::fromUtf8(libraryScore))));
    // Back never returns to the redirect server's pages.
    EXPECT_FALSE(view->webView()->history()->canGoBack());
    EXPECT_TRUE(browser.urls.empty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// The redirect server sends the entry to a page of the library that redirects on to another site:
// nothing of that site opens, and the entry ends on the library's home page. When the home page,
// too, leaves the library, the error page is shown instead of trying it again and again.
TEST_F(LibraryEntryTest, AnEntryPageThatLeavesTheLibraryEndsAtTheHomePageOrTheErrorPage)
{
    LibraryServer foreign;
    ASSERT_TRUE(foreign.listen());
    const QByteArray away = foreign.baseUrl().toString().toUtf8() + "/page";
    m_server.addRedirect(QStringLiteral("/t/away"), away);
    LibraryServer redirect;
    redirect.setEntryLocation(m_server.baseUrl().toString().toUtf8() + "/t/away");
    ASSERT_TRUE(redirect.listen());
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    {
        auto view = makeView(redirect.baseUrl());
        // Long enough that only the refused page can end the entry within the wait.
        view->setEntryTimeouts(PlenoraView::ProbeTimeoutMs, 10 * WaitMs);
        ASSERT_TRUE(waitForLibraryPage(*view, QStringLiteral("/")));
        EXPECT_EQ(m_server.requestsTo(QStringLiteral("/t/away")).size(), 1u);
        // The home page is there, not a blank pane.
        EXPECT_TRUE(
            evaluate(view->webView()->page(), QStringLiteral("document.body.innerText.length > 0"))
                .toBool());
    }

    m_server.addRedirect(QStringLiteral("/"), away);
    m_server.clearRequests();
    auto view = makeView(QUrl());
    auto errorShown = [&] {
        return evaluate(view->webView()->page(), QStringLiteral("document.body.innerText"))
            .toString()
            .contains(QLatin1String("Unable to reach Plenora."));
    };
    ASSERT_TRUE(QTest::qWaitFor(errorShown, WaitMs));
    const std::size_t homeRequests = m_server.requestsTo(QStringLiteral("/")).size();
    EXPECT_LE(homeRequests, 2u);
    QTest::qWait(500);
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/")).size(), homeRequests);
    EXPECT_TRUE(errorShown());

    EXPECT_TRUE(foreign.requests().empty());
    EXPECT_TRUE(browser.urls.empty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

} // namespace
