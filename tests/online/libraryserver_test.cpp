// Our library server's routes, as the player and the tests use them. Waits go through
// QTest::qWaitFor and a GoogleTest assertion: QtTest's QTRY_ macros, failing, only return.

#include "libraryserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own; GCC installs no header that declares it.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray location;
};

class LibraryServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.setCatalogue(QDir(QStringLiteral(PLENORA_EXAMPLES_DIR)),
                              QDir(QStringLiteral(PLENORA_PREVIEWS_DIR)));
        ASSERT_TRUE(m_server.listen());
    }

    Answer send(const QByteArray& method, const QString& target, const QByteArray& body = {})
    {
        QNetworkRequest request(QUrl(m_server.baseUrl().toString() + target));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = method == "HEAD"
                                   ? m_manager.head(request)
                                   : m_manager.sendCustomRequest(request, method, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(10000)) << target.toStdString();
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.location = reply->rawHeader("Location");
        reply->deleteLater();
        return answer;
    }

    LibraryServer m_server;
    QNetworkAccessManager m_manager;
};

TEST_F(LibraryServerTest, ServesPagesScoresPreviewsAndTheRedirectForm)
{
    ASSERT_EQ(m_server.scores().size(), 4u);
    const LibraryServer::Score& first = m_server.scores().front();
    EXPECT_EQ(first.title, QStringLiteral("Backbeat Groove"));
    ASSERT_FALSE(first.preview.isEmpty());

    const Answer home = send("GET", QStringLiteral("/"));
    EXPECT_EQ(home.status, 200);
    for (const LibraryServer::Score& score : m_server.scores())
        EXPECT_TRUE(home.body.contains(score.title.toUtf8())) << score.title.toStdString();
    EXPECT_TRUE(home.body.contains("href=\"#PartId=1\""));
    EXPECT_TRUE(home.body.contains("href=\"#preview=/previews/1.ogg&amp;1\""));

    const Answer search = send("GET", QStringLiteral("/?search=ember%2520road"));
    EXPECT_TRUE(search.body.contains("Ember Road"));
    EXPECT_FALSE(search.body.contains("Backbeat Groove"));

    EXPECT_EQ(send("HEAD", QStringLiteral("/")).status, 200);
    const Answer redirect = send(
        "POST", QStringLiteral("/"),
        "action=page&parameters=a:2:{s:11:\"open_kvx_id\";s:1:\"3\";s:3:\"bnk\";s:4:\"true\";}");
    EXPECT_EQ(redirect.status, 303);
    EXPECT_EQ(redirect.location, "/open_kvx/3");
    EXPECT_EQ(send("POST", QStringLiteral("/"), "parameters=a:0:{}").location, "/");

    EXPECT_TRUE(send("GET", QStringLiteral("/open_kvx/3")).body.contains("Harbour Lights"));
    EXPECT_EQ(send("GET", QStringLiteral("/open_kvx/9")).status, 404);

    QFile container(first.file);
    ASSERT_TRUE(container.open(QIODevice::ReadOnly));
    EXPECT_EQ(send("GET", QStringLiteral("/scores/1.kvx")).body, container.readAll());
    EXPECT_TRUE(send("GET", QStringLiteral("/previews/1.ogg")).body.startsWith("OggS"));
    EXPECT_EQ(send("GET", QStringLiteral("/previews/0.ogg")).status, 404);

    EXPECT_EQ(send("GET", QStringLiteral("/updater2.php")).status, 405);
    m_server.setUpdateAnswer("<Updates><Package/></Updates>");
    EXPECT_EQ(send("POST", QStringLiteral("/updater2.php"), "UserID=A").body,
              "<Updates><Package/></Updates>");
}

TEST_F(LibraryServerTest, KeepsAndLogsEveryRequestWithItsFormParts)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("requests.log"));
    ASSERT_TRUE(m_server.setLogFile(logPath));

    const QByteArray body =
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"topic\"\r\n\r\n"
        "Crash on open\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"fJoint1\"; filename=\"a b.txt\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n"
        "line1\r\n--Xy not a boundary\r\n"
        "--XyZ--\r\n";
    QNetworkRequest request(
        QUrl(m_server.baseUrl().toString() + QStringLiteral("/contactbeta.php")));
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=XyZ");
    QNetworkReply* reply = m_manager.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(reply->readAll(), "insert");
    reply->deleteLater();

    const auto posted = m_server.requestsTo(QStringLiteral("/contactbeta.php"));
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].parts.size(), 2u);
    EXPECT_EQ(posted[0].parts[0].name, "topic");
    EXPECT_FALSE(posted[0].parts[0].isFile);
    EXPECT_EQ(posted[0].parts[0].data, "Crash on open");
    EXPECT_EQ(posted[0].parts[1].fileName, "a b.txt");
    EXPECT_EQ(posted[0].parts[1].data, "line1\r\n--Xy not a boundary");

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QJsonObject line = QJsonDocument::fromJson(log.readLine()).object();
    EXPECT_EQ(line.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(line.value(QStringLiteral("target")).toString(), QStringLiteral("/contactbeta.php"));
    EXPECT_EQ(line.value(QStringLiteral("parts")).toArray().size(), 2);
}

// Sends raw bytes on a new connection and returns all that comes back until the server closes
// it or a second passes without an answer.
QByteArray exchange(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write(bytes);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000) {
        if (QTest::qWaitFor(
                [&] {
                    return socket.bytesAvailable() > 0 ||
                           socket.state() != QAbstractSocket::ConnectedState;
                },
                1000))
            answer += socket.readAll();
        else
            break;
    }
    return answer + socket.readAll();
}

TEST(LibraryServerParse, RefusesBadLengthsAndHeadsAndTakesOneRequestAtATime)
{
    const struct
    {
        const char* label;
        QByteArray bytes;
        LibraryServer::Parse parse;
        QByteArray body; // of a complete request
    } cases[] = {
        {"plain length", "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET",
         LibraryServer::Parse::Complete, "abc"},
        {"no length is an empty body", "GET / HTTP/1.1\r\n\r\nGET", LibraryServer::Parse::Complete,
         ""},
        {"negative length",
         "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\nGET / HTTP/1.1\r\n\r\n",
         LibraryServer::Parse::Bad,
         {}},
        {"length not a number",
         "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\nGET / HTTP/1.1\r\n\r\n",
         LibraryServer::Parse::Bad,
         {}},
        {"signed length",
         "POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc",
         LibraryServer::Parse::Bad,
         {}},
        {"two different lengths",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         LibraryServer::Parse::Bad,
         {}},
        {"chunked body",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         LibraryServer::Parse::Bad,
         {}},
        {"length over the limit",
         "POST / HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n",
         LibraryServer::Parse::TooLarge,
         {}},
        {"huge length",
         "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         LibraryServer::Parse::Bad,
         {}},
        {"head without end over the limit",
         "GET /" + QByteArray(70000, 'a'),
         LibraryServer::Parse::TooLarge,
         {}},
        {"body still coming",
         "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
         LibraryServer::Parse::Incomplete,
         {}},
        {"no target", "GET\r\n\r\n", LibraryServer::Parse::Bad, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray buffer = c.bytes;
        LibraryServer::Request request;
        EXPECT_EQ(LibraryServer::parseRequest(buffer, request), c.parse);
        if (c.parse == LibraryServer::Parse::Complete) {
            EXPECT_EQ(request.body, c.body);
            EXPECT_EQ(buffer, "GET") << "the next request stays";
        }
    }
}

// A form is read only as far as its first fields, each field's value within its limit; what
// lies past them is not looked at, however much of it there is.
TEST(LibraryServerParse, AFormIsReadAsFarAsItsLimits)
{
    const int fields = LibraryServer::MaxFormFields;
    const qsizetype longest = LibraryServer::MaxFormValue;
    const struct
    {
        const char* label;
        QByteArray body;
        QString value; // of "parameters"
    } cases[] = {
        {"plain", "a=1&parameters=x%20y+z&b=2", QStringLiteral("x y z")},
        {"an encoded name", "param%65ters=v", QStringLiteral("v")},
        {"no value", "parameters&b=2", QString()},
        {"the last field read", QByteArray(fields - 1, '&') + "parameters=v", QStringLiteral("v")},
        {"a field past them", QByteArray(fields, '&') + "parameters=v", QString()},
        {"many more past them", QByteArray(16 << 20, '&') + "parameters=v", QString()},
        {"a long name is one field", QByteArray(16 << 20, 'a') + "&parameters=v",
         QStringLiteral("v")},
        {"the longest value", "parameters=" + QByteArray(longest, 'v'),
         QString(longest, QLatin1Char('v'))},
        {"a value too long", "parameters=" + QByteArray(longest + 1, 'v'), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LibraryServer::Request request;
        request.body = c.body;
        EXPECT_EQ(request.formValue(QStringLiteral("parameters")), c.value);
    }
}

TEST(LibraryServerParse, ManyPartsAreCut)
{
    QByteArray body;
    for (int i = 0; i < 100000; ++i)
        body += "--b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\ny\r\n";
    body += "--b--\r\n";
    EXPECT_EQ(LibraryServer::parseMultipart("multipart/form-data; boundary=b", body).size(),
              LibraryServer::MaxParts);
    EXPECT_TRUE(LibraryServer::parseMultipart("multipart/form-data; boundary=", body).empty());
}

TEST_F(LibraryServerTest, AnswersBadRequestsWithoutLettingThemIntoTheAnswer)
{
    const struct
    {
        const char* label;
        QByteArray bytes;
        QByteArray status;
        const char* absent; // must not appear in the answer
    } cases[] = {
        {"CR LF in a cookie",
         "GET /set-cookie?c=a%3Db%0D%0AX-Injected:%201%0D%0A%0D%0Abody HTTP/1.1\r\n\r\n",
         "HTTP/1.1 400", "X-Injected"},
        {"negative length",
         "POST /contactbeta.php HTTP/1.1\r\nContent-Length: -1\r\n\r\nGET /x HTTP/1.1\r\n\r\n",
         "HTTP/1.1 400", "insert"},
        {"length too large", "POST /contactbeta.php HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n",
         "HTTP/1.1 413", "insert"},
        {"a good cookie is set", "GET /set-cookie?c=a%3Db HTTP/1.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200", "Bad Request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray answer = exchange(m_server.port(), c.bytes);
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.left(200).toStdString();
        EXPECT_FALSE(answer.contains(c.absent)) << answer.toStdString();
        EXPECT_EQ(answer.count("HTTP/1.1"), 1) << "one answer only";
    }
}

TEST(LibraryServerFiles, ServesNoFileThroughALink)
{
    QTemporaryDir dir;
    QDir examples(dir.path());
    ASSERT_TRUE(examples.mkdir(QStringLiteral("examples")) &&
                examples.mkdir(QStringLiteral("previews")));
    ASSERT_TRUE(examples.cd(QStringLiteral("examples")));
    const QDir previews(dir.filePath(QStringLiteral("previews")));
    QFile::copy(QStringLiteral(PLENORA_EXAMPLES_DIR "/ember-road.kvx"),
                examples.filePath(QStringLiteral("b-real.kvx")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"),
                            examples.filePath(QStringLiteral("a-passwd.kvx"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"),
                            previews.filePath(QStringLiteral("b-real.ogg"))));
    LibraryServer server;
    server.setCatalogue(examples, previews);
    ASSERT_TRUE(server.listen());
    ASSERT_EQ(server.scores().size(), 1u);
    EXPECT_TRUE(server.scores()[0].preview.isEmpty());
    const QByteArray score =
        exchange(server.port(), "GET /scores/1.kvx HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(score.startsWith("HTTP/1.1 200")) << score.left(100).toStdString();
    EXPECT_FALSE(score.contains("root:"));
    // A file swapped for a link after the catalogue was made is not served either.
    ASSERT_TRUE(QFile::remove(examples.filePath(QStringLiteral("b-real.kvx"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"),
                            examples.filePath(QStringLiteral("b-real.kvx"))));
    const QByteArray swapped =
        exchange(server.port(), "GET /scores/1.kvx HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(swapped.startsWith("HTTP/1.1 404")) << swapped.left(100).toStdString();
    EXPECT_FALSE(swapped.contains("root:"));
    EXPECT_FALSE(exchange(server.port(), "GET /previews/1.ogg HTTP/1.1\r\n\r\n").contains("root:"));
}

// The loopback address 127.0.0.(1 + n): clients bound to different ones count as different
// addresses.
QHostAddress loopback(int n)
{
    return QHostAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address() + quint32(n));
}

// Reads what comes back on `socket` until the server closes it (at most 5 s).
QByteArray readUntilClosed(QTcpSocket& socket)
{
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000))
        << socket.state();
    QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);
    return answer + socket.readAll();
}

// Every slot is taken by connections that were answered and are sending their next request
// slowly: a newcomer still gets in, the connection that has waited longest making room, and the
// others go when idle.
TEST(LibraryServerConnections, ConnectionsWaitingForTheirClientMakeRoomAndGoWhenIdle)
{
    LibraryServer server;
    server.setIdleTimeout(3000);
    ASSERT_TRUE(server.listen());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < LibraryServer::MaxConnections; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        // From as many loopback addresses as the cap per address needs.
        ASSERT_TRUE(sockets.back()->bind(loopback(i / LibraryServer::MaxConnectionsPerAddress)));
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(sockets.back()->waitForConnected(5000));
        // A whole request, then a head that never ends.
        sockets.back()->write("GET /a HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == i + 1; }, 5000))
            << server.openConnections();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sockets.back()->bytesAvailable() > 0; }, 5000));
        ASSERT_TRUE(sockets.back()->readAll().startsWith("HTTP/1.1 404"));
    }
    QTcpSocket newcomer;
    ASSERT_TRUE(newcomer.bind(
        loopback(LibraryServer::MaxConnections / LibraryServer::MaxConnectionsPerAddress)));
    newcomer.connectToHost(QHostAddress::LocalHost, server.port());
    newcomer.write("GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(readUntilClosed(newcomer).startsWith("HTTP/1.1 200"));
    // The first one in made room, told why: its request had begun.
    EXPECT_TRUE(readUntilClosed(*sockets.front()).startsWith("HTTP/1.1 503"));
    for (std::size_t i = 1; i < sockets.size(); ++i)
        ASSERT_EQ(sockets[i]->state(), QAbstractSocket::ConnectedState) << i;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 15000))
        << server.openConnections();
    for (const auto& socket : sockets)
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000))
            << socket->state();
}

// Connections whose requests are being answered (here form posts the server holds) are kept: a
// newcomer from their address is refused while one from another gets in.
TEST(LibraryServerConnections, ANewcomerIsRefusedOnlyWhenEveryConnectionIsBeingAnswered)
{
    LibraryServer server;
    server.setHoldEntryPosts(true);
    ASSERT_TRUE(server.listen());
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < LibraryServer::MaxConnectionsPerAddress; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(held.back()->bind(loopback(0)));
        held.back()->connectToHost(QHostAddress::LocalHost, server.port());
        held.back()->write("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na=b");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.requests().size() == std::size_t(i + 1); }, 5000))
            << server.requests().size();
    }
    const struct
    {
        const char* label;
        int from;
        QByteArray status;
    } newcomers[] = {
        {"from their address", 0, "HTTP/1.1 503"},
        {"from another", 1, "HTTP/1.1 404"},
    };
    for (const auto& c : newcomers) {
        SCOPED_TRACE(c.label);
        QTcpSocket newcomer;
        ASSERT_TRUE(newcomer.bind(loopback(c.from)));
        newcomer.connectToHost(QHostAddress::LocalHost, server.port());
        newcomer.write("GET /x HTTP/1.1\r\nConnection: close\r\n\r\n");
        const QByteArray answer = readUntilClosed(newcomer);
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.left(100).toStdString();
    }
    for (const auto& socket : held)
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
}

// A client that trickles its head a byte at a time keeps the idle timer from firing, but not
// the head's deadline: 64 of them would otherwise hold every slot for as long as they trickle.
TEST(LibraryServerConnections, AHeadTricklingInPastItsDeadlineIsRefused)
{
    LibraryServer server;
    server.setIdleTimeout(3000);
    server.setRequestTimeout(1000);
    ASSERT_TRUE(server.listen());
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(slow.waitForConnected(5000));
    const QByteArray head = "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: aaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    QByteArray answer;
    for (qsizetype i = 0; i < head.size() && slow.state() == QAbstractSocket::ConnectedState; ++i) {
        slow.write(head.mid(i, 1));
        slow.flush();
        QTest::qWait(100);
        answer += slow.readAll();
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return slow.state() == QAbstractSocket::UnconnectedState; }, 5000))
        << slow.state();
    answer += slow.readAll();
    // The idle timer would close it without an answer.
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408")) << answer.toStdString();
    EXPECT_EQ(server.openConnections(), 0);

    // A head that arrives in time, in pieces, is answered.
    QTcpSocket quick;
    quick.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(quick.waitForConnected(5000));
    quick.write("GET /nothing-here HTTP/1.1\r\n");
    QTest::qWait(300);
    quick.write("Connection: close\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return quick.bytesAvailable() > 0; }, 5000));
    EXPECT_TRUE(quick.readAll().startsWith("HTTP/1.1 404"));
}

// A client that holds a connection the slow way: the head of a large POST at once and then its
// body a byte at a time, the head itself a byte at a time, (keeping its connection alive) a
// whole request at once and then the head of the next a byte at a time, or nothing at all. With
// `reconnect` it connects again as soon as it is dropped or refused.
class Trickler : public QObject
{
public:
    enum Kind
    {
        Body,
        Head,
        KeepAlive,
        Silent
    };
    Trickler(quint16 port, Kind kind, bool reconnect, int intervalMs,
             const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
        : m_port(port), m_from(from), m_kind(kind), m_reconnect(reconnect)
    {
        m_drip.setInterval(intervalMs);
        connect(&m_drip, &QTimer::timeout, this, &Trickler::drip);
        m_drip.start();
        open();
    }
    Kind kind() const { return m_kind; }
    void stop()
    {
        m_stopped = true;
        m_reconnect = false;
        m_drip.stop();
        if (m_socket)
            m_socket->abort();
    }
    // The last status line the server answered with, one per connection it answered or closed
    // (an empty line when it closed one without an answer).
    QList<QByteArray> answers;
    int connections = 0;

private:
    void open()
    {
        ++connections;
        m_sent = 0;
        m_answer.clear();
        m_socket = std::make_unique<QTcpSocket>();
        QTcpSocket* socket = m_socket.get();
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { m_answer += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { dropped(); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { dropped(); });
        socket->bind(m_from);
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        if (m_kind == Body) {
            socket->write("POST /contactbeta.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n"
                          "\r\n");
        } else if (m_kind == KeepAlive) {
            socket->write("GET /nothing-here HTTP/1.1\r\nHost: x\r\n\r\n");
        }
    }
    void dropped()
    {
        if (!m_socket)
            return;
        if (m_socket->isOpen())
            m_answer += m_socket->readAll();
        if (const qsizetype last = m_answer.lastIndexOf("HTTP/1.1 "); last >= 0)
            answers << m_answer.mid(last, m_answer.indexOf("\r\n", last) - last);
        else if (!m_stopped)
            answers << QByteArray();
        m_socket.release()->deleteLater();
        // Soon, not in a tight loop: every refused connection leaves a socket in TIME_WAIT on
        // this machine.
        if (m_reconnect)
            QTimer::singleShot(ReconnectMs, this, [this] {
                if (m_reconnect && !m_socket)
                    open();
            });
    }
    void drip()
    {
        static const QByteArray head =
            "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: aaaaaaaaaaaaaaaaaaaa\r\n";
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_kind == Silent)
            return;
        m_socket->write(m_kind == Body ? QByteArray("a") : head.mid(m_sent++ % head.size(), 1));
    }

    static constexpr int ReconnectMs = 200;
    quint16 m_port;
    QHostAddress m_from;
    Kind m_kind;
    bool m_reconnect;
    bool m_stopped = false;
    QTimer m_drip;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_answer;
    qsizetype m_sent = 0;
};

// The deadline covers the whole request: a body that trickles in a byte at a time (each byte
// keeping the idle timer from firing) is refused once it is due, like a trickled head.
TEST(LibraryServerConnections, ABodyTricklingInPastTheRequestsDeadlineIsRefused)
{
    LibraryServer server;
    server.setIdleTimeout(3000);
    server.setRequestTimeout(1000);
    ASSERT_TRUE(server.listen());
    Trickler slow(server.port(), Trickler::Body, false, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.answers.size() == 1; }, 5000))
        << slow.answers.size();
    EXPECT_EQ(slow.answers.at(0), QByteArray("HTTP/1.1 408 Request Timeout"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 5000))
        << server.openConnections();
}

// Many requests sent at once whose answers are never taken: the server answers one at a time and
// so has little to hand over, and once the client is idle its connection goes (it would otherwise
// wait for ever to hand it over).
TEST(LibraryServerConnections, AClientThatTakesNoAnswerIsClosedWhenIdle)
{
    LibraryServer server;
    server.setCatalogue(QDir(QStringLiteral(PLENORA_EXAMPLES_DIR)),
                        QDir(QStringLiteral(PLENORA_PREVIEWS_DIR)));
    server.setIdleTimeout(1000);
    ASSERT_TRUE(server.listen());
    QTcpSocket greedy;
    greedy.setReadBufferSize(4096); // takes nothing past its first few answers
    greedy.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(greedy.waitForConnected(5000));
    greedy.write(QByteArray("GET /previews/1.ogg HTTP/1.1\r\nHost: x\r\n\r\n").repeated(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 10000))
        << server.openConnections();
    EXPECT_LT(server.requests().size(), 200u);
}

// Clients that trickle their requests (heads and bodies, or the next request on a connection
// kept alive), or send nothing, and connect again soon after they are dropped: each is dropped at
// its request's deadline or to make room for a newcomer, and a reader keeps getting its pages,
// from another address or from theirs (the player and such clients all come from 127.0.0.1),
// and also when they hold every slot there is. A form uploaded at a reasonable rate among them
// is being served: it is never dropped to make room, however long it takes.
TEST(LibraryServerConnections, TricklingAndReconnectingClientsLeaveRoomForOthers)
{
    using Kinds = std::vector<Trickler::Kind>;
    const struct
    {
        const char* label;
        int tricklers;
        int addresses; // the tricklers come from loopback(0) up to loopback(addresses - 1)
        int reader;    // the reader comes from loopback(reader)
        int held;      // the connections the tricklers hold
        Kinds kinds;   // the tricklers' kinds, in turn
        bool upload;   // the reader posts a 2 MB form at about 400 kB/s instead of reading pages
        int requestTimeout;
    } floods[] = {
        {"one address, the reader on another", LibraryServer::MaxConnections, 1, 1,
         LibraryServer::MaxConnectionsPerAddress, Kinds{Trickler::Body, Trickler::Head}, false,
         700},
        {"an address's share, the reader on the same", LibraryServer::MaxConnectionsPerAddress, 1,
         0, LibraryServer::MaxConnectionsPerAddress, Kinds{Trickler::Body, Trickler::Head}, false,
         700},
        {"every slot, the reader on a fifth address", LibraryServer::MaxConnections, 4, 4,
         LibraryServer::MaxConnections, Kinds{Trickler::Body, Trickler::Head}, false, 700},
        {"kept alive, an address's share, the reader on the same",
         LibraryServer::MaxConnectionsPerAddress, 1, 0, LibraryServer::MaxConnectionsPerAddress,
         Kinds{Trickler::KeepAlive}, false, 700},
        {"kept alive, every slot, the reader on a fifth address", LibraryServer::MaxConnections, 4,
         4, LibraryServer::MaxConnections, Kinds{Trickler::KeepAlive}, false, 700},
        // The upload takes some five seconds, far past its deadline in the rows above.
        {"silent, an address's share, a slow upload on the same",
         LibraryServer::MaxConnectionsPerAddress, 1, 0, LibraryServer::MaxConnectionsPerAddress,
         Kinds{Trickler::Silent}, true, 30000},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.label);
        LibraryServer server;
        server.setIdleTimeout(3000);
        server.setRequestTimeout(flood.requestTimeout);
        ASSERT_TRUE(server.listen());
        std::vector<std::unique_ptr<Trickler>> tricklers;
        for (int i = 0; i < flood.tricklers; ++i)
            tricklers.push_back(std::make_unique<Trickler>(
                server.port(), flood.kinds[std::size_t(i) % flood.kinds.size()], true, 150,
                loopback(i % flood.addresses)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == flood.held; }, 5000))
            << server.openConnections();

        // The reader asks for the home page again and again for 2.5 s, or uploads its form once.
        const QByteArray boundary = "reader-boundary";
        const QByteArray form = "--" + boundary +
                                "\r\nContent-Disposition: form-data; name=\"attachment\"; "
                                "filename=\"score.kvx\"\r\n\r\n" +
                                QByteArray(2 << 20, 'u') + "\r\n--" + boundary + "--\r\n";
        const QByteArray request =
            flood.upload ? "POST /contactbeta.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                           "Content-Type: multipart/form-data; boundary=" +
                               boundary + "\r\nContent-Length: " + QByteArray::number(form.size()) +
                               "\r\n\r\n"
                         : QByteArray("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        int asked = 0;
        int served = 0;
        QByteArray lastAnswer;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2500) {
            QTcpSocket reader;
            ASSERT_TRUE(reader.bind(loopback(flood.reader)));
            reader.connectToHost(QHostAddress::LocalHost, server.port());
            reader.write(request);
            ++asked;
            // 40 kB every 100 ms.
            QTimer pace;
            qsizetype sent = 0;
            QObject::connect(&pace, &QTimer::timeout, [&] {
                const QByteArray chunk = form.mid(sent, 40 << 10);
                reader.write(chunk);
                sent += chunk.size();
                if (sent == form.size())
                    pace.stop();
            });
            if (flood.upload)
                pace.start(100);
            QByteArray answer;
            QObject::connect(&reader, &QTcpSocket::readyRead, [&] { answer += reader.readAll(); });
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return reader.state() == QAbstractSocket::UnconnectedState; }, 60000));
            answer += reader.readAll();
            if (answer.startsWith("HTTP/1.1 200") &&
                (flood.upload ? answer.endsWith("\r\n\r\ninsert") : answer.contains("</html>")))
                ++served;
            else
                lastAnswer = answer.left(100);
        }
        EXPECT_LE(server.openConnections(), flood.held + 1);
        for (const auto& trickler : tricklers)
            trickler->stop();

        EXPECT_EQ(served, asked) << served << " of " << asked
                                 << " answered; the last refused: " << lastAnswer.toStdString();
        EXPECT_GE(asked, flood.upload ? 1 : 5);
        // The slow ones were dropped, at their deadline or for a newcomer (the silent ones
        // without an answer), and came back.
        int dropped = 0;
        int reconnected = 0;
        for (const auto& trickler : tricklers) {
            dropped += int(trickler->answers.count("HTTP/1.1 408 Request Timeout") +
                           trickler->answers.count("HTTP/1.1 503 Service Unavailable"));
            if (trickler->kind() == Trickler::Silent)
                dropped += int(trickler->answers.count(QByteArray()));
            reconnected += trickler->connections - 1;
        }
        EXPECT_GE(dropped, LibraryServer::MaxConnectionsPerAddress);
        EXPECT_GT(reconnected, int(tricklers.size()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 5000))
            << server.openConnections();
    }
}

// Resident memory of a process (this one by default) in MB.
long residentMegabytes(const QString& process = QStringLiteral("self"))
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in a quarantine (256 MB by default) that counts as
    // resident: this process gives them back first, so that only memory still held is measured.
    if (process == QLatin1String("self"))
        __sanitizer_purge_allocator();
#endif
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return -1;
}

TEST(LibraryServerMemory, LargePostsAreNotKept)
{
    LibraryServer server;
    server.setKeepRequests(false);
    // Memory is what is measured here, not the deadline: a loaded machine under the sanitizers
    // can take longer than the usual 10 s to send 60 MB.
    server.setRequestTimeout(60000);
    ASSERT_TRUE(server.listen());
    const QByteArray head =
        "POST /contactbeta.php HTTP/1.1\r\nContent-Length: " + QByteArray::number(60 << 20) +
        "\r\n\r\n";
    const QByteArray chunk(1 << 20, 'x');
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    for (int post = 0; post < 10; ++post) {
        socket.write(head);
        for (int i = 0; i < 60; ++i) {
            socket.write(chunk);
            ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesToWrite() < (4 << 20); }, 30000));
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return socket.readAll().startsWith("HTTP/1.1 200"); }, 30000));
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_LT(residentMegabytes(), 100);
}

// Peak resident memory of this process in MB since the last resetPeak().
long peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return -1;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The redirect server's form posted as 64 MB of field separators: it is answered as a form
// without the field it looks for, another client is served as soon as it asks, and the body is
// held once rather than as millions of fields.
TEST(LibraryServerMemory, AHugeFormHoldsNoOneUp)
{
    LibraryServer server;
    server.setKeepRequests(false);
    // What is measured is memory and who waits, not the deadline: a loaded machine under the
    // sanitizers can take longer than the usual 10 s to send 64 MB.
    server.setRequestTimeout(120000);
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(resetPeak());
    const long before = peakMegabytes();
    ASSERT_GT(before, 0);

    QTcpSocket poster;
    poster.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(poster.waitForConnected(5000));
    const qsizetype size = LibraryServer::MaxBody;
    poster.write("POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: " +
                 QByteArray::number(size) + "\r\n\r\n");
    const QByteArray chunk(1 << 20, '&');
    for (qsizetype sent = 0; sent < size; sent += chunk.size()) {
        poster.write(chunk);
        ASSERT_TRUE(QTest::qWaitFor([&] { return poster.bytesToWrite() < (4 << 20); }, 60000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return poster.bytesToWrite() == 0; }, 60000));

    QElapsedTimer clock;
    clock.start();
    const QByteArray page = exchange(server.port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    const qint64 waited = clock.elapsed();
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(100).toStdString();
    EXPECT_LT(waited, 3000);

    ASSERT_TRUE(QTest::qWaitFor([&] { return poster.bytesAvailable() > 0; }, 60000));
    const QByteArray answer = poster.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 303")) << answer.left(100).toStdString();
    EXPECT_TRUE(answer.contains("\r\nLocation: /\r\n")) << answer.left(300).toStdString();
    const long grown = peakMegabytes() - before;
    long bound = 4 * size / (1 << 20);
#if defined(__SANITIZE_ADDRESS__)
    // The blocks freed while the body came in stay resident in the sanitizer's quarantine.
    bound += 256;
#endif
    EXPECT_LT(grown, bound) << grown << " MB more at the peak";
    std::printf("a 64 MB form of separators: the peak grew by %ld MB, another client waited "
                "%lld ms\n",
                grown, static_cast<long long>(waited));
}

// The library-server program, sent 60,000 requests for a score in one write by a client that
// never reads: it takes them one at a time, so its memory stays as it was (each answer kept would
// add about 20 KB), and another client is served at once rather than after all of them.
TEST(LibraryServerMemory, PipelinedRequestsNeverReadHoldNothingUp)
{
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("port"));
    QProcess program;
    program.start(
        QStringLiteral(PLENORA_LIBRARY_SERVER),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"), portFile});
    ASSERT_TRUE(program.waitForReadyRead(10000)) << program.errorString().toStdString();
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    QFile portText(portFile);
    ASSERT_TRUE(portText.open(QIODevice::ReadOnly));
    const quint16 port = portText.readAll().trimmed().toUShort();
    ASSERT_NE(port, 0);
    const QString pid = QString::number(program.processId());
    const long before = residentMegabytes(pid);
    ASSERT_GT(before, 0);

    QTcpSocket greedy;
    greedy.setReadBufferSize(4096);
    greedy.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(greedy.waitForConnected(5000));
    greedy.write(QByteArray("GET /scores/1.kvx HTTP/1.1\r\nHost: x\r\n\r\n").repeated(60000));
    QTest::qWait(1000);

    QElapsedTimer clock;
    clock.start();
    const QByteArray page = exchange(port, "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    const qint64 waited = clock.elapsed();
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(100).toStdString();
    EXPECT_LT(waited, 3000);
    QTest::qWait(1000);
    const long grown = residentMegabytes(pid) - before;
    EXPECT_LT(grown, 64) << grown << " MB more";
    std::printf("pipelined and never read: the server grew by %ld MB, another client waited "
                "%lld ms\n",
                grown, static_cast<long long>(waited));
}

} // namespace
