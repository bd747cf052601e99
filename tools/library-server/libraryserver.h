#pragma once

#include <QByteArray>
#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <memory>
#include <vector>

class QTcpSocket;
class QFile;

// The player's online library on loopback: an HTTP/1.1 server that serves the library pages,
// the example scores as native containers, their Ogg Vorbis previews, the redirect server's
// HEAD and form POST at its root path, the update service ("/updater2.php") and the support
// form ("/contactbeta.php"). Every request is written to the log file when one is set; tests may
// also have the requests kept so that they can look at what the player sent. Outside bytes are
// held to limits: a bad or oversized Content-Length is refused (400/413), query text never
// reaches a header, only regular files inside the catalogue's folders are served, idle
// connections are closed, a request must be whole within its deadline, and the number of
// connections is capped, also per client address. A connection's requests are taken one at a
// time: the next is read only once the answer to the one before is written, so a client that
// sends many and reads nothing has one answer and a bounded part of its requests held here.
// A form body is read only as far as its first MaxFormFields fields, so that its cost does not
// grow with what a client sends.
class LibraryServer : public QObject
{
    Q_OBJECT
public:
    struct Part
    {
        QByteArray name;
        QByteArray fileName;
        bool isFile = false;
        QByteArray data;
    };
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QString path;      // decoded path without the query
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::vector<Part> parts; // multipart/form-data bodies, in order

        // First header of that name (case ignored); null when absent.
        QByteArray header(const QByteArray& name) const;
        // Value of a field of an application/x-www-form-urlencoded body (decoded), looked for
        // among its first MaxFormFields fields; a value longer than MaxFormValue is not taken.
        QString formValue(const QString& key) const;
    };
    struct Score
    {
        int id = 0;
        QString title;
        QString file;    // native container
        QString preview; // Ogg Vorbis file; empty when none
    };

    // Outcome of reading one request from the front of a connection's bytes.
    enum class Parse
    {
        Incomplete, // more bytes needed
        Complete,   // request filled and its bytes taken from the buffer
        Bad,        // 400: malformed head or Content-Length, or a transfer coding
        TooLarge    // 413: the head or the body is over its limit
    };
    static constexpr qint64 MaxBody = 64 << 20;
    static constexpr qsizetype MaxHead = 64 << 10;
    static constexpr std::size_t MaxParts = 256;
    static constexpr int MaxFormFields = 256;
    static constexpr qsizetype MaxFormValue = 64 << 10;
    static constexpr int MaxConnections = 64;
    // The player itself keeps up to about a dozen connections open to the library. When the
    // slots (of everyone, or of the newcomer's address) are taken, a connection that waits for
    // its client (new, idle between requests, or with its next request trickling in) makes
    // room for the newcomer, the one that has waited longest first; one whose answer is being
    // written or whose request is arriving at a reasonable rate (an upload) is being served.
    // Only when every one is being served is the newcomer refused (503).
    static constexpr int MaxConnectionsPerAddress = 16;
    // What a connection's socket holds of the bytes its client sent ahead.
    static constexpr qint64 ReadBufferSize = 1 << 20;

    // Reads the request at the front of buffer (the parser of every connection; tests and the
    // fuzzer call it directly). When the head is read but the body is not whole yet, `needed`
    // is set to the bytes the whole request takes.
    static Parse parseRequest(QByteArray& buffer, Request& request, qsizetype* needed = nullptr);
    // Parts of a multipart/form-data body, in order (at most MaxParts).
    static std::vector<Part> parseMultipart(const QByteArray& contentType, const QByteArray& body);

    explicit LibraryServer(QObject* parent = nullptr);
    ~LibraryServer() override;

    // The scores are the ".kvx" files of `examples`, numbered from 1 in name order; the preview
    // of "name.kvx" is "name.ogg" in `previews` when it exists.
    void setCatalogue(const QDir& examples, const QDir& previews);
    const std::vector<Score>& scores() const { return m_scores; }
    // Body of the update service's answer (default: an XML document listing no package).
    void setUpdateAnswer(const QByteArray& answer) { m_updateAnswer = answer; }
    // Body of the support form's answer (default "insert").
    void setContactAnswer(const QByteArray& answer) { m_contactAnswer = answer; }
    // Serves `body` with `contentType` at `path` (GET), before everything else (tests).
    void addStatic(const QString& path, const QByteArray& contentType, const QByteArray& body);
    // Answers a GET of `path` with a redirect (302) to `location`, before everything else
    // (tests). A location with a line break is not taken.
    void addRedirect(const QString& path, const QByteArray& location);
    // Requests are also written to this file as JSON lines.
    bool setLogFile(const QString& path);

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QUrl baseUrl() const;

    // Whether served requests are kept with their bodies for requests() (on by default, for
    // tests; the library-server program turns it off so that nothing grows with use).
    void setKeepRequests(bool keep) { m_keepRequests = keep; }
    // The redirect server's form posts are taken but never answered (a server that hangs).
    void setHoldEntryPosts(bool hold) { m_holdEntryPosts = hold; }
    // The redirect server's form posts are sent to this address instead of its own pages.
    void setEntryLocation(const QByteArray& location) { m_entryLocation = location; }
    // The redirect server answers its form posts with this page itself (when not empty).
    void setEntryAnswer(const QByteArray& contentType, const QByteArray& body)
    {
        m_entryAnswer = {contentType, body, {}};
    }
    // A connection that sends nothing and takes none of its answer for this long is closed
    // (default 5 s).
    void setIdleTimeout(int milliseconds) { m_idleTimeout = milliseconds; }
    // Score files are answered this long after they are asked for (a slow network); keep it
    // below the idle timeout.
    void setScoreDelay(int milliseconds) { m_scoreDelay = milliseconds; }
    // A request that is not complete, head and body, this long after its first byte is answered
    // 408 and its connection closed (default 10 s), however steadily it trickles in.
    void setRequestTimeout(int milliseconds) { m_requestTimeout = milliseconds; }
    int openConnections() const { return int(m_open.size()); }

    const std::vector<Request>& requests() const { return m_requests; }
    // The requests whose path is `path`, oldest first.
    std::vector<Request> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestServed(const QByteArray& method, const QString& path);

private:
    struct Connection;
    void accept();
    // Whether a connection from `peer` may be opened, after dropping one to make room if need be.
    bool makeRoomFor(const QHostAddress& peer);
    void readFrom(const std::shared_ptr<Connection>& connection);
    void refuse(QTcpSocket* socket, int status);
    void answer(const std::shared_ptr<Connection>& connection, const Request& request, bool close);
    void log(const Request& request, int status);

    // Open connections, oldest first (before the server, whose sockets leave it when they go).
    std::vector<Connection*> m_open;
    QTcpServer m_server;
    std::vector<Score> m_scores;
    std::vector<Request> m_requests;
    QByteArray m_updateAnswer;
    QByteArray m_contactAnswer = "insert";
    struct Static
    {
        QByteArray type;
        QByteArray body;
        QByteArray location; // a redirect when not empty
    };
    QMap<QString, Static> m_statics;
    QDir m_examples;
    QDir m_previews;
    bool m_keepRequests = true;
    bool m_holdEntryPosts = false;
    QByteArray m_entryLocation;
    Static m_entryAnswer;
    int m_idleTimeout = 5000;
    int m_scoreDelay = 0;
    int m_requestTimeout = 10000;
    std::unique_ptr<QFile> m_log;
};
