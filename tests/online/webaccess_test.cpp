// The library's web access against our library server on loopback: language, user agent and
// "UserID" on the wire, the session file's protected form, and the error page.

#include "libraryserver.h"
#include "online/libraryendpoints.h"
#include "online/networkaccessmanager.h"
#include "online/persistentcookiejar.h"
#include "online/sessioncipher.h"
#include "online/sessionkeystore.h"
#include "online/webpage.h"
#include "online/webview.h"
#include "os/usersettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace {

// An upper bound for waits that end as soon as their condition holds, so a generous value costs
// time only when something fails.
constexpr int WaitMs = 20000;

// A file that cannot be opened gives the same empty result as an empty file. A test that searches
// for absent text should first check that there is content.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, as WriteOnly truncates. The file is closed on return, so callers can
// read it straight away.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns the permission bits without the file type, or -1, which equals no real mode, when the
// file is missing. stat() follows links, so for a link this is the mode of its target.
int fileMode(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

// Keeps the order of the jar, and the tests that compare whole lists rely on it.
QStringList cookieNames(const QList<QNetworkCookie>& cookies)
{
    QStringList names;
    for (const QNetworkCookie& cookie : cookies)
        names << QString::fromLatin1(cookie.name());
    return names;
}

// Gives a cookie as one line in the form the session file holds. An invalid `expires` leaves the
// date out, which makes it a session cookie that the jar does not store.
QByteArray rawCookie(const char* name, const char* value, const QDateTime& expires,
                     const QString& domain = QStringLiteral("127.0.0.1"))
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    if (expires.isValid())
        cookie.setExpirationDate(expires);
    return cookie.toRawForm(QNetworkCookie::Full);
}

// The page's HTML as the engine has it now.
QString pageHtml(QWebEnginePage& page)
{
    // toHtml() answers later through a callback, so the function runs the event loop until the
    // text is there. A timeout gives an empty string, which callers treat as text not found.
    QString html;
    bool done = false;
    page.toHtml([&](const QString& text) {
        html = text;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, WaitMs))
        return {};
    // Callers poll in a loop; the pause lets the page make progress between two looks.
    QTest::qWait(20);
    return html;
}

// Each test gets its own folder and its own server, so session files, keys and recorded requests
// do not carry over from one test to the next.
class WebAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listen());
        m_settings.language = QStringLiteral("fr");
        // Mixed case on purpose: the requests must carry the id in upper case, as AB12-CD.
        m_settings.userId = QStringLiteral("ab12-Cd");
        m_settings.dataFolder = m_dir.path();
        m_settings.library = m_server.baseUrl();
    }

    // This name and the one below must match the files the view creates in its data folder,
    // because some tests read back what a view has written.
    QString sessionFile() const { return m_dir.filePath(QStringLiteral("session.txt")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("session.key")); }

    // Loads `url` in the view and waits for the server to have answered `path`.
    void visit(WebView& view, const QUrl& url, const QString& path)
    {
        // loadFinished also comes for a failed load. The count before and after shows that the
        // server itself answered this visit.
        const size_t before = m_server.requestsTo(path).size();
        // The spy exists before load() is called, so the signal cannot slip by unseen.
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.load(url);
        ASSERT_TRUE(finished.wait(WaitMs)) << qPrintable(url.toString());
        ASSERT_GT(m_server.requestsTo(path).size(), before) << qPrintable(url.toString());
    }

    // Joins plain text so that a query that is already percent-encoded goes in as it is; the path
    // has to begin with a slash.
    QUrl serverUrl(const QString& pathAndQuery) const
    {
        return QUrl(m_server.baseUrl().toString() + pathAndQuery);
    }

    QTemporaryDir m_dir;
    LibraryServer m_server;
    WebView::Settings m_settings;
};

// Visits the same server under two host names, so that a difference in the headers can come only
// from the name.
TEST_F(WebAccess, PageRequestsCarryLanguageProductAndUserIdOnlyOnTheLibraryHost)
{
    WebView view(m_settings);
    visit(view, serverUrl(QStringLiteral("/echo")), QStringLiteral("/echo"));
    const LibraryServer::Request library = m_server.requestsTo(QStringLiteral("/echo")).back();
    EXPECT_EQ(library.header("Accept-Language"), "fr");
    EXPECT_TRUE(library.header("User-Agent").contains("PlenoraPlayer/1.0.1.r11205"))
        << library.header("User-Agent").constData();
    EXPECT_TRUE(library.header("Cookie").contains("UserID=AB12-CD"))
        << library.header("Cookie").constData();

    // A "UserID" the library stores itself is sent with the user's id in its place.
    const QString stored = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(
        "UserID=someone; Path=/; Expires=" +
        QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::RFC2822Date).toLatin1())));
    visit(view, serverUrl(QStringLiteral("/set-cookie?c=") + stored),
          QStringLiteral("/set-cookie"));
    // The cookie is stored outside this call, and there is no sign to wait for, since the stored
    // value must not show up in the next request. The pause gives it time to arrive.
    QTest::qWait(200);
    visit(view, serverUrl(QStringLiteral("/echo")), QStringLiteral("/echo"));
    const QByteArray again = m_server.requestsTo(QStringLiteral("/echo")).back().header("Cookie");
    EXPECT_TRUE(again.contains("UserID=AB12-CD")) << again.constData();
    EXPECT_FALSE(again.contains("someone")) << again.constData();

    // Another loopback host name reaches the same server but is not the library host.
    QUrl other = serverUrl(QStringLiteral("/echo"));
    other.setHost(QStringLiteral("localhost"));
    visit(view, other, QStringLiteral("/echo"));
    const LibraryServer::Request foreign = m_server.requestsTo(QStringLiteral("/echo")).back();
    // Confirms that the request did go out under the other name; without this, the missing
    // "UserID" would prove little.
    EXPECT_EQ(foreign.header("Host"), "localhost:" + QByteArray::number(m_server.port()));
    EXPECT_FALSE(foreign.header("Cookie").contains("UserID"))
        << foreign.header("Cookie").constData();
    // The language goes to other hosts as well; the user's id is what stays with the library.
    EXPECT_EQ(foreign.header("Accept-Language"), "fr");
}

// The interface language as a settings file may hold it, read by the program's settings reader
// and handed unread to the view and the program's requests: every request carries a plain
// language tag, and a value that is none is dropped from the settings with one line on standard
// error. The engine ends the program on a header it cannot send.
TEST_F(WebAccess, ALanguageFromTheSettingsReachesTheHeadersOnlyAsAPlainTag)
{
    // Must differ from the accepted values in the table, because the loop tells by `read !=
    // fallback` whether the stored value was taken.
    const QString fallback = QStringLiteral("de_CH");
    const struct
    {
        const char* name;
        QByteArray stored;             // the line's value as it stands in the settings file
        const char* read;              // what the settings reader gives
        // The unread value ends at "en", not at the reader's fallback. The two part ways on "C",
        // which the reader accepts and keeps while the header still says "en".
        const char* sent;              // "Accept-Language" when the unread value is handed on
        const char* printed = nullptr; // the removed value as standard error names it
    } cases[] = {
        {"a tag", "fr", "fr", "fr"},
        {"empty", "", "de_CH", "en"},
        {"a line break", "\"fr\\nX: 1\"", "de_CH", "en"},
        {"a NUL", "@String(fr\\0zz)", "de_CH", "en"},
        {"bytes that are no text", "\xff\xfe", "de_CH", "en"},
        {"bytes and a NUL", QByteArray("\xff\xfe\0zz", 5), "de_CH", "en"},
        {"300 letters", QByteArray(300, 'a'), "de_CH", "en"},
        {"a list", "\"en-US,fr;q=0.5\"", "de_CH", "en"},
        {"a list of tags", "en, fr", "de_CH", "en", "\"en, fr\""},
        {"a point", "@Point(1 2)", "de_CH", "en", "\"QPoint(1,2)\""},
        {"the C locale", "C", "C", "en"},
    };
    // The loop replaces this file as a whole in each round, so the folder must exist and no value
    // is left from the round before.
    const QString file = userSettingsFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "kept" is a neighbour of the tested value and shows that removing a bad language leaves
        // the other settings alone.
        writeFile(file, "[General]\nlang=" + c.stored + "\nkept=1\n");
        // Has to be read before storedUserLanguage() runs, since that call removes a bad value
        // from the file.
        const QString raw = userSettings().value(QStringLiteral("lang")).toString();

        testing::internal::CaptureStderr();
        const QString read = storedUserLanguage(fallback);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, QString::fromLatin1(c.read));
        const bool plain = read != fallback;
        // One line for a refused value and none for an accepted one; counting line ends also
        // catches a value that would break the message in two.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), plain ? 0 : 1) << errors;
        if (c.printed)
            EXPECT_NE(errors.find(c.printed), std::string::npos) << errors;
        {
            // Opens the file anew, so the check sees what was really stored, and the block closes
            // it before the next round writes.
            const QSettings stored(file, QSettings::IniFormat);
            EXPECT_EQ(stored.contains(QStringLiteral("lang")), plain)
                << "a value that is no tag is not kept for the next start";
            EXPECT_EQ(stored.value(QStringLiteral("kept")).toInt(), 1);
        }

        EXPECT_EQ(NetworkAccessManager::acceptLanguage(raw), QString::fromLatin1(c.sent));
        WebView::Settings settings = m_settings;
        settings.language = raw;
        WebView view(settings);
        visit(view, serverUrl(QStringLiteral("/echo")), QStringLiteral("/echo"));
        EXPECT_EQ(m_server.requestsTo(QStringLiteral("/echo")).back().header("Accept-Language"),
                  c.sent);
        // The view's manager serves the program's own requests, which do not pass through the page
        // engine, so their header is checked separately.
        QNetworkReply* reply =
            view.networkAccessManager()->get(QNetworkRequest(serverUrl(QStringLiteral("/echo"))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(WaitMs));
        reply->deleteLater();
        EXPECT_EQ(m_server.requestsTo(QStringLiteral("/echo")).back().header("Accept-Language"),
                  c.sent);
    }
    // Otherwise later tests would read the last language written here as the user's setting.
    QFile::remove(file);
}

TEST_F(WebAccess, CookiesSetByTheLibraryAreKeptSealedAndOnlyPersistentOnes)
{
    const QDateTime future = QDateTime::currentDateTimeUtc().addDays(30);
    {
        WebView view(m_settings);
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // chained calls, encoded parts such as %20 in the first value would be taken for places to
        // fill. The first cookie has an expiry date and the second has none.
        const QString query =
            QStringLiteral("/set-cookie?c=%1&c=%2")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                         QString::fromLatin1("LoginState=signed-in; Path=/; Expires=" +
                                             future.toString(Qt::RFC2822Date).toLatin1()))),
                     QString::fromLatin1(
                         QUrl::toPercentEncoding(QStringLiteral("Visit=now; Path=/"))));
        visit(view, serverUrl(query), QStringLiteral("/set-cookie"));
        // Cookies reach the jar some time after the page has loaded, so the test waits for each
        // one before it goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cookieNames(view.cookieJar()->cookies()).contains("Visit"); }, WaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cookieNames(view.cookieJar()->cookies()).contains("LoginState"); },
            WaitMs));

        // The session cookie travels during the run.
        visit(view, serverUrl(QStringLiteral("/echo")), QStringLiteral("/echo"));
        const QByteArray sent =
            m_server.requestsTo(QStringLiteral("/echo")).back().header("Cookie");
        EXPECT_TRUE(sent.contains("Visit=now")) << sent.constData();
        EXPECT_TRUE(sent.contains("LoginState=signed-in")) << sent.constData();
    }

    const QByteArray stored = fileBytes(sessionFile());
    // Comes before the searches below, which would also pass on a missing file, as fileBytes()
    // returns nothing for it.
    EXPECT_TRUE(SessionCipher::isProtected(stored));
    for (const char* clear : {"LoginState", "signed-in", "Visit", "UserID"})
        EXPECT_FALSE(stored.contains(clear)) << clear;
    // Both the sealed cookies and the key that opens them must be readable and writable by the
    // owner alone.
    EXPECT_EQ(fileMode(sessionFile()), 0600);
    EXPECT_EQ(fileMode(keyFile()), 0600);

    // A new run reads back the persistent cookie only.
    PersistentCookieJar jar(sessionFile(), QStringLiteral("x"), keyFile());
    // The jar was given another user id than the view, and the file still opens: the key file is
    // what counts. "Visit" had no expiry date and is gone.
    EXPECT_EQ(cookieNames(jar.cookies()), QStringList{QStringLiteral("LoginState")});
}

TEST_F(WebAccess, FailedLoadShowsTheErrorPageWithItsThreeTexts)
{
    // Takes a free port and releases it again, so that the load below meets a refused connection
    // and not a slow timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    WebView view(m_settings);
    QSignalSpy shown(view.webPage(), &WebPage::errorPageShown);
    view.load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(shown.wait(WaitMs));
    QString html;
    // The signal can come before the engine hands out the new page's HTML, so the text is fetched
    // again until it appears, at most 100 times.
    for (int attempt = 0;
         attempt < 100 && !html.contains(QLatin1String("Unable to reach Plenora.")); ++attempt)
        html = pageHtml(*view.page());
    EXPECT_TRUE(html.contains(QLatin1String("Unable to reach Plenora."))) << qPrintable(html);
    EXPECT_TRUE(html.contains(QLatin1String("<h1>Error</h1>")));
    EXPECT_TRUE(html.contains(QLatin1String("Please check your network settings.")));
}

TEST(WebPageTexts, UserAgentAndErrorPage)
{
    // The application name is replaced wherever it occurs: "A x B x" with "x" gets the product
    // token twice. The match is case-sensitive, so "plenora player" stays. An empty name changes
    // nothing, whereas a plain text replacement would match between all characters.
    const struct
    {
        const char* agent;
        const char* application;
        const char* expected;
    } cases[] = {
        {"Mozilla/5.0 Plenora Player Safari/1", "Plenora Player",
         "Mozilla/5.0 PlenoraPlayer/1.0.1.r11205 Safari/1"},
        {"A x B x", "x", "A PlenoraPlayer/1.0.1.r11205 B PlenoraPlayer/1.0.1.r11205"},
        {"Mozilla/5.0 plenora player", "Plenora Player", "Mozilla/5.0 plenora player"},
        {"Mozilla/5.0", "", "Mozilla/5.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            WebPage::userAgentFor(QString::fromLatin1(c.agent), QString::fromLatin1(c.application)),
            QString::fromLatin1(c.expected))
            << c.agent;

    // The paragraphs follow each other in the given order with nothing between them, and the
    // apostrophe in the heading is left as it is.
    const QString page =
        WebPage::errorPage(QStringLiteral("Network Error"), QStringLiteral("Can't"),
                           {QStringLiteral("one"), QStringLiteral("two")});
    EXPECT_TRUE(page.contains(QLatin1String("<title>Network Error</title>")));
    EXPECT_TRUE(page.contains(QLatin1String("<h2>Can't</h2>")));
    EXPECT_TRUE(page.contains(QLatin1String("<p>one</p><p>two</p>")));
}

// Covers the change from the plain text form: the jar reads it once, and from then on the file is
// sealed.
TEST_F(WebAccess, LegacyPlainFileIsReadAndRewrittenSealed)
{
    qputenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::LibrarySite),
            m_server.baseUrl().toString().toUtf8());
    const QDateTime future = QDateTime::currentDateTimeUtc().addDays(3);
    // Five lines: a good cookie, a blank line, one that expired about a year ago, one without a
    // date, and one with a second cookie run on after a comma. "Kept" and "First" are left, in
    // that order.
    const QByteArray legacy = rawCookie("Kept", "1", future) + "\n" + "\n" +
                              rawCookie("Expired", "2", future.addYears(-1)) + "\n" +
                              rawCookie("Session", "3", QDateTime()) + "\n" +
                              rawCookie("First", "4", future) + ", Second=5\n";
    writeFile(sessionFile(), legacy);
    {
        PersistentCookieJar jar(sessionFile(), QStringLiteral("u"), keyFile());
        EXPECT_EQ(cookieNames(jar.cookies()),
                  (QStringList{QStringLiteral("Kept"), QStringLiteral("First")}));
    }
    // Read after the block, when the first jar is gone and has written the file in its new form.
    const QByteArray rewritten = fileBytes(sessionFile());
    EXPECT_TRUE(SessionCipher::isProtected(rewritten));
    EXPECT_FALSE(rewritten.contains("Kept"));
    EXPECT_EQ(fileMode(sessionFile()), 0600);
    PersistentCookieJar again(sessionFile(), QStringLiteral("u"), keyFile());
    EXPECT_EQ(cookieNames(again.cookies()),
              (QStringList{QStringLiteral("Kept"), QStringLiteral("First")}));
    qunsetenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::LibrarySite));
}

// First shows that the file opens with the right key and not with another, then changes it and
// expects an empty jar.
TEST_F(WebAccess, SealedFileThatDoesNotOpenGivesAnEmptyJar)
{
    {
        PersistentCookieJar jar(sessionFile(), QStringLiteral("u"), keyFile());
        jar.setCookiesFromUrl(QNetworkCookie::parseCookies(
                                  rawCookie("Kept", "1", QDateTime::currentDateTime().addDays(1))),
                              QUrl(QStringLiteral("http://127.0.0.1/")));
    }
    QByteArray sealed = fileBytes(sessionFile());
    ASSERT_TRUE(SessionCipher::isProtected(sealed));

    // It has the right length, so the failure below is down to the content of the key and not to
    // its size.
    const QByteArray otherKey(SessionKeyStore::KeySize, 'k');
    QByteArray plain;
    EXPECT_FALSE(SessionCipher::open(otherKey, sealed, plain));
    // The untouched file must open here; otherwise the empty jar at the end could have some other
    // cause than the changed byte.
    EXPECT_TRUE(SessionCipher::open(SessionKeyStore::keyFromFile(keyFile()), sealed, plain));
    EXPECT_TRUE(plain.startsWith("Kept=1;"));

    // Flips one bit and leaves the length alone. A change that small must be noticed, so that no
    // altered cookie is taken in.
    sealed[sealed.size() - 20] = static_cast<char>(sealed[sealed.size() - 20] ^ 1);
    writeFile(sessionFile(), sealed);
    PersistentCookieJar jar(sessionFile(), QStringLiteral("u"), keyFile());
    EXPECT_TRUE(jar.cookies().isEmpty());
}

TEST_F(WebAccess, KeyFileIsPrivateAndRefusedWhenMalformed)
{
    // The first call finds no file and makes one; the same call further down must read that key
    // back instead of making another.
    const QByteArray key = SessionKeyStore::keyFromFile(keyFile());
    EXPECT_EQ(key.size(), SessionKeyStore::KeySize);
    EXPECT_EQ(fileMode(keyFile()), 0600);
    EXPECT_EQ(SessionKeyStore::keyFromFile(keyFile()), key);

    // Makes the file readable for everyone, mode 0644. The next read must return the same key and
    // put the mode back to 0600.
    QFile::setPermissions(keyFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(SessionKeyStore::keyFromFile(keyFile()), key);
    EXPECT_EQ(fileMode(keyFile()), 0600);

    // Where no file can be made or read, the result is an empty key. Callers can tell that from a
    // real one by its size.
    EXPECT_TRUE(
        SessionKeyStore::keyFromFile(m_dir.filePath(QStringLiteral("missing/dir/k"))).isEmpty());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.key")));
    EXPECT_TRUE(
        SessionKeyStore::keyFromFile(m_dir.filePath(QStringLiteral("folder.key"))).isEmpty());
}

// Global because a Qt message handler is a plain function and cannot carry a list of its own.
QStringList g_warnings;

// While it is installed, messages of other kinds are dropped, so the handler is in place only for
// the loop.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

// Without a Secret Service the key lies in a file: the run that makes the file says so, and the
// runs after it, finding the file, say nothing.
TEST_F(WebAccess, TheKeyFileIsAnnouncedOnlyWhenItIsMade)
{
    // isNull() tells an unset variable from an empty one, so the end of the test restores exactly
    // what was there.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    QList<int> announced;
    QByteArray first;
    // Each round makes a new store on the same path and stands for one start of the program. The
    // key must stay the same through all of them.
    for (int run = 0; run < 3; ++run) {
        SessionKeyStore store(keyFile());
        const QByteArray key = store.key();
        EXPECT_EQ(key.size(), SessionKeyStore::KeySize);
        EXPECT_EQ(store.source(), QStringLiteral("file"));
        if (run == 0)
            first = key;
        EXPECT_EQ(key, first) << "run " << run;
        // Filters by text, as other warnings may come in too. The list is emptied after each
        // round, so the numbers are per start and not a running total.
        announced << int(g_warnings.filter(QStringLiteral("No Secret Service")).size());
        g_warnings.clear();
    }
    qInstallMessageHandler(previous);
    if (!bus.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    EXPECT_EQ(announced, (QList<int>{1, 0, 0}));
}

TEST_F(WebAccess, DamagedOrForeignKeyFileIsReplacedByANewKey)
{
    const QString other = m_dir.filePath(QStringLiteral("other.key"));
    // A key of valid size on purpose: its content would do, so it can be refused only because it
    // is reached through a link.
    writeFile(other, QByteArray(SessionKeyStore::KeySize, 'o'));
    const struct
    {
        const char* label;
        // A std::function, because the link case captures `other` and so cannot be a plain
        // function pointer.
        std::function<void(const QString&)> make;
    } cases[] = {
        {"too short", [](const QString& path) { writeFile(path, "too short"); }},
        {"too long",
         [](const QString& path) {
             writeFile(path, QByteArray(SessionKeyStore::KeySize + 1, 'k'));
         }},
        {"link to another key", [&](const QString& path) { QFile::link(other, path); }},
        {"link to a device",
         [](const QString& path) { QFile::link(QStringLiteral("/dev/zero"), path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Removing a link takes away the link and not its target, so the other key and the device
        // survive from case to case.
        QFile::remove(keyFile());
        QFile::remove(sessionFile());
        c.make(keyFile());
        {
            // Cookies saved under the damaged key are lost, and the jar saves again.
            PersistentCookieJar jar(sessionFile(), QStringLiteral("u"), keyFile());
            // Saving works even before there are cookies, which shows that a usable key has taken
            // the place of the bad one.
            EXPECT_TRUE(jar.save());
            jar.setCookiesFromUrl(QNetworkCookie::parseCookies(rawCookie(
                                      "Kept", "1", QDateTime::currentDateTime().addDays(1))),
                                  QUrl(QStringLiteral("http://127.0.0.1/")));
        }
        // The link itself has been replaced by a regular file. Writing through it would have
        // changed the other key, which is compared below.
        EXPECT_FALSE(QFileInfo(keyFile()).isSymLink());
        EXPECT_EQ(fileBytes(keyFile()).size(), SessionKeyStore::KeySize);
        EXPECT_EQ(fileMode(keyFile()), 0600);
        EXPECT_EQ(fileBytes(other), QByteArray(SessionKeyStore::KeySize, 'o')) << "left alone";
        // A second jar has to read the cookie back, so the new key must have been written to the
        // file and not just held in memory.
        PersistentCookieJar again(sessionFile(), QStringLiteral("u"), keyFile());
        EXPECT_EQ(cookieNames(again.cookies()), QStringList{QStringLiteral("Kept")});
    }
}

TEST_F(WebAccess, PlainFileGivesOnlyTheLibrarysCookiesAndTheJarIsCapped)
{
    qputenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::LibrarySite),
            m_server.baseUrl().toString().toUtf8());
    const QDateTime future = QDateTime::currentDateTimeUtc().addDays(3);
    // Only "Own" belongs to the library's host. One foreign cookie follows it, and then 30,000
    // more spread over the hosts h0.example to h6.example.
    QByteArray plain = rawCookie("Own", "1", future) + "\n" +
                       rawCookie("Foreign", "2", future, QStringLiteral("bank.example")) + "\n";
    for (int i = 0; i < 30000; ++i)
        plain += rawCookie(QByteArray("Many" + QByteArray::number(i)).constData(), "x", future,
                           QStringLiteral("h%1.example").arg(i % 7)) +
                 "\n";
    writeFile(sessionFile(), plain);
    PersistentCookieJar jar(sessionFile(), QStringLiteral("u"), keyFile());
    QStringList names = cookieNames(jar.cookies());
    // The library's own cookie must survive the crowd: the foreign ones are left out and do not
    // use up the limit.
    EXPECT_TRUE(names.contains(QStringLiteral("Own")));
    EXPECT_FALSE(names.contains(QStringLiteral("Foreign")));
    EXPECT_FALSE(names.contains(QStringLiteral("Many1")));
    EXPECT_TRUE(jar.cookiesForUrl(QUrl(QStringLiteral("https://bank.example/"))).isEmpty());

    // Sealed cookies of many hosts: at most so many per host and in all, the latest kept.
    {
        PersistentCookieJar filler(sessionFile(), QStringLiteral("u"), keyFile());
        // 3,000 cookies over 20 hosts make 150 for each. They go in through insertCookie(), which,
        // unlike the plain file, takes cookies of any host.
        for (int i = 0; i < 3000; ++i)
            filler.insertCookie(
                QNetworkCookie::parseCookies(
                    rawCookie(QByteArray("C" + QByteArray::number(i)).constData(), "x", future,
                              QStringLiteral("h%1.example").arg(i % 20)))
                    .first());
        EXPECT_LE(filler.cookies().size(), PersistentCookieJar::MaxCookies);
    }
    PersistentCookieJar sealed(sessionFile(), QStringLiteral("u"), keyFile());
    EXPECT_LE(sealed.cookies().size(), PersistentCookieJar::MaxCookies);
    const QList<QNetworkCookie> host =
        sealed.cookiesForUrl(QUrl(QStringLiteral("https://h3.example/")));
    EXPECT_EQ(host.size(), PersistentCookieJar::MaxCookiesPerHost);
    // h3.example receives C3, C23 and so on up to C2983, as 149 * 20 + 3 = 2983. Once its limit is
    // reached the oldest go first, so C2983 is there and C3 is not.
    EXPECT_TRUE(cookieNames(host).contains(QStringLiteral("C2983")));
    EXPECT_FALSE(cookieNames(host).contains(QStringLiteral("C3")));
    qunsetenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::LibrarySite));
}

TEST_F(WebAccess, ProgramRequestsCarryLanguageAndTheUserIdInPlaceOfAStoredOne)
{
    NetworkAccessManager manager(QStringLiteral("de"));
    // setCookieJar() passes ownership to the manager, so the jar is made with new and not deleted
    // here.
    auto* jar = new PersistentCookieJar(sessionFile(), QStringLiteral("ab12-Cd"), keyFile());
    // There is no view to name the library's host in this test, and without a host the jar could
    // not tell where the user's id belongs.
    jar->setLibraryHost(QStringLiteral("127.0.0.1"));
    manager.setCookieJar(jar);
    const QDateTime future = QDateTime::currentDateTime().addDays(1);
    jar->setCookiesFromUrl(QNetworkCookie::parseCookies(rawCookie("UserID", "someone", future)),
                           QUrl(QStringLiteral("http://127.0.0.1/")));

    // Changes only the host and keeps the port, so both calls reach the same server. The spy is
    // made before the event loop runs again, so it cannot miss the end of the request.
    auto get = [&](const QString& host) {
        QUrl url = serverUrl(QStringLiteral("/echo"));
        url.setHost(host);
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(WaitMs));
        reply->deleteLater();
        return m_server.requestsTo(QStringLiteral("/echo")).back();
    };
    const LibraryServer::Request library = get(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(library.header("Accept-Language"), "de");
    // The full header is compared: the id must replace the stored value and not stand beside it.
    EXPECT_EQ(library.header("Cookie"), "UserID=AB12-CD");
    // The replacement happens on sending. The jar itself still holds what was stored.
    EXPECT_EQ(jar->cookies().value(0).value(), "someone");

    const LibraryServer::Request other = get(QStringLiteral("localhost"));
    EXPECT_TRUE(other.header("Cookie").isEmpty()) << other.header("Cookie").constData();
}

TEST(LibraryEndpointsTest, AddressesAreHttpsExceptOnLoopback)
{
    const QUrl fallback(QStringLiteral("https://fallback.example"));
    // Plain http is kept only for 127.x.x.x, ::1 and localhost in any case; a name that merely
    // begins with "localhost" does not count. Elsewhere http becomes https and port 80 is dropped,
    // as it belongs to http. Other schemes, a missing scheme, a user name with password, and empty
    // text give the fallback. Query and fragment are cut off.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"https://library.example/base", "https://library.example/base"},
        {"http://library.example", "https://library.example"},
        {"http://library.example:80/x", "https://library.example/x"},
        {"http://127.0.0.1:4242", "http://127.0.0.1:4242"},
        {"http://127.9.0.1:1", "http://127.9.0.1:1"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://LOCALHOST:5", "http://localhost:5"},
        {"http://localhost.example.com", "https://localhost.example.com"},
        {"ftp://library.example", "https://fallback.example"},
        {"file:///etc/passwd", "https://fallback.example"},
        {"library.example", "https://fallback.example"},
        {"https://user:pw@library.example", "https://fallback.example"},
        {"", "https://fallback.example"},
        {"https://library.example/?q=1#f", "https://library.example/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryEndpoints::checkedUrl(QString::fromLatin1(c.text), fallback).toString(),
                  QString::fromLatin1(c.expected))
            << c.text;
}

TEST(LibraryEndpointsTest, EnvironmentOverridesTheSetting)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Stored with plain http on purpose: the https in the result shows that a configured address
    // passes through the same rules as checkedUrl().
    QSettings(QStringLiteral("Velmora Music"), QStringLiteral("Plenora Player"))
        .setValue(LibraryEndpoints::settingKey(LibraryEndpoints::UpdateService),
                  QStringLiteral("http://updates.example/svc"));
    // The variable wins over the setting, so it must be unset for the setting to show.
    qunsetenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::UpdateService));
    EXPECT_EQ(
        LibraryEndpoints::scriptUrl(LibraryEndpoints::UpdateService, QStringLiteral("updater2.php"))
            .toString(),
        QStringLiteral("https://updates.example/svc/updater2.php"));
    // This base ends in a slash and the one from the settings did not. In both cases exactly one
    // slash must stand before the script name.
    qputenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::UpdateService),
            "http://127.0.0.1:9/");
    EXPECT_EQ(
        LibraryEndpoints::scriptUrl(LibraryEndpoints::UpdateService, QStringLiteral("updater2.php"))
            .toString(),
        QStringLiteral("http://127.0.0.1:9/updater2.php"));
    qunsetenv(LibraryEndpoints::environmentVariable(LibraryEndpoints::UpdateService));
    // Nothing is configured for this one, so the built-in address is used.
    EXPECT_EQ(LibraryEndpoints::url(LibraryEndpoints::SupportForm),
              LibraryEndpoints::defaultUrl(LibraryEndpoints::SupportForm));
}

} // namespace
