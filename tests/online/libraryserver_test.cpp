// Our library server's routes, as the player and the tests use them.

#include "libraryserver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
