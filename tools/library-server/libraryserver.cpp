#include "libraryserver.h"

#include "librarypages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>

namespace {

const char* const EmptyUpdateAnswer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Updates>\n</Updates>\n";

QString titleFromName(const QString& base)
{
    QStringList words = base.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// A regular file (not a link) directly inside folder.
bool isServable(const QString& path, const QDir& folder)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && !info.isSymLink() &&
           info.absoluteDir().canonicalPath() == folder.canonicalPath();
}

// A strict decimal Content-Length: digits only, no sign; -1 when not one.
qint64 contentLength(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    return text.toLongLong();
}

} // namespace

std::vector<LibraryServer::Part> LibraryServer::parseMultipart(const QByteArray& contentType,
                                                               const QByteArray& body)
{
    std::vector<LibraryServer::Part> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray separator = "\r\n" + delimiter;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0 && parts.size() < MaxParts) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            break;
        if (body.mid(position, 2) == "\r\n")
            position += 2;
        const qsizetype next = body.indexOf(separator, position);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(position, next - position);
        const qsizetype headEnd = chunk.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            LibraryServer::Part part;
            for (const QByteArray& line : chunk.left(headEnd).split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (!trimmed.toLower().startsWith("content-disposition:"))
                    continue;
                static const QRegularExpression name(QStringLiteral("\\bname=\"([^\"]*)\""));
                static const QRegularExpression file(QStringLiteral("\\bfilename=\"([^\"]*)\""));
                const QString text = QString::fromLatin1(trimmed);
                if (const auto match = name.match(text); match.hasMatch())
                    part.name = match.captured(1).toLatin1();
                if (const auto match = file.match(text); match.hasMatch()) {
                    part.isFile = true;
                    part.fileName = match.captured(1).toLatin1();
                }
            }
            part.data = chunk.mid(headEnd + 4);
            parts.push_back(std::move(part));
        }
        position = next + 2;
    }
    return parts;
}

struct LibraryServer::Connection
{
    QTcpSocket* socket = nullptr;
    QHostAddress peer;
    QTimer* idle = nullptr;
    // Runs from the first byte of a request until the request is complete, body included.
    QTimer* deadline = nullptr;
    QByteArray buffer;
    // Bytes the request at the front needs in all, once its head has been read; 0 otherwise.
    qsizetype needed = 0;
    // A whole request has been read and its answer is not handed to the socket yet (a late
    // score, a held form post).
    bool answering = false;
    // Since the connection was opened or its last answer was written: how long it has waited
    // for its client.
    std::chrono::steady_clock::time_point waitingSince = std::chrono::steady_clock::now();
    // Bytes of its requests that arrived in the current window of ArrivalWindow and in the one
    // before it: a request arriving at ArrivalRate or more is being served, not waited for.
    std::chrono::steady_clock::time_point windowStart = waitingSince;
    qint64 windowBytes = 0;
    qint64 previousWindowBytes = 0;

    // Moves the windows on to `now`.
    void advanceWindow(std::chrono::steady_clock::time_point now)
    {
        if (now - windowStart < ArrivalWindow)
            return;
        previousWindowBytes = now - windowStart < 2 * ArrivalWindow ? windowBytes : 0;
        windowBytes = 0;
        windowStart = now;
    }
    void arrived(qint64 bytes)
    {
        advanceWindow(std::chrono::steady_clock::now());
        windowBytes += bytes;
    }
    // Whether its client is sending a request at a reasonable rate (as opposed to trickling
    // it or sending nothing).
    bool isArriving()
    {
        advanceWindow(std::chrono::steady_clock::now());
        return windowBytes + previousWindowBytes >= ArrivalRate * ArrivalWindow.count() / 1000;
    }

    static constexpr std::chrono::milliseconds ArrivalWindow{1000};
    // Bytes a second: a slow upload goes well past it, a client trickling its request to keep
    // its connection stays far below.
    static constexpr qint64 ArrivalRate = 8 << 10;
};

QByteArray LibraryServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString LibraryServer::Request::formValue(const QString& key) const
{
    // A name percent-encodes each of its bytes in three at most: a longer one is not the key.
    const qsizetype longestName = 3 * key.toUtf8().size();
    qsizetype start = 0;
    for (int field = 0; field < MaxFormFields && start <= body.size(); ++field) {
        qsizetype end = body.indexOf('&', start);
        if (end < 0)
            end = body.size();
        const QByteArrayView pair(body.constData() + start, end - start);
        start = end + 1;
        const qsizetype equals = pair.indexOf('=');
        const QByteArrayView name = equals < 0 ? pair : pair.first(equals);
        if (name.size() > longestName ||
            QString::fromUtf8(QByteArray::fromPercentEncoding(name.toByteArray())) != key)
            continue;
        if (equals < 0)
            return {};
        const QByteArrayView value = pair.sliced(equals + 1);
        if (value.size() > MaxFormValue)
            return {};
        return QString::fromUtf8(
            QByteArray::fromPercentEncoding(value.toByteArray().replace('+', ' ')));
    }
    return {};
}

LibraryServer::LibraryServer(QObject* parent) : QObject(parent), m_updateAnswer(EmptyUpdateAnswer)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LibraryServer::accept);
}

LibraryServer::~LibraryServer()
{
    // The sockets go with the listening server; they must not leave the list of a server that is
    // going away.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>())
        disconnect(socket, nullptr, this, nullptr);
}

void LibraryServer::setCatalogue(const QDir& examples, const QDir& previews)
{
    m_scores.clear();
    m_examples = examples;
    m_previews = previews;
    const QStringList files =
        examples.entryList({QStringLiteral("*.kvx")}, QDir::Files, QDir::Name);
    int id = 0;
    for (const QString& name : files) {
        if (!isServable(examples.absoluteFilePath(name), examples))
            continue;
        Score score;
        score.id = ++id;
        const QString base = QFileInfo(name).completeBaseName();
        score.title = titleFromName(base);
        score.file = examples.absoluteFilePath(name);
        const QString preview = previews.absoluteFilePath(base + QStringLiteral(".ogg"));
        if (isServable(preview, previews))
            score.preview = preview;
        m_scores.push_back(score);
    }
}

void LibraryServer::addStatic(const QString& path, const QByteArray& contentType,
                              const QByteArray& body)
{
    m_statics.insert(path, {contentType, body, {}});
}

void LibraryServer::addRedirect(const QString& path, const QByteArray& location)
{
    if (location.isEmpty() || location.contains('\r') || location.contains('\n'))
        return;
    m_statics.insert(path,
                     {"text/html; charset=utf-8", "<html><body>moved</body></html>", location});
}

bool LibraryServer::setLogFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    m_log = std::move(file);
    return true;
}

bool LibraryServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

QUrl LibraryServer::baseUrl() const
{
    return QUrl(
        QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(port()));
}

std::vector<LibraryServer::Request> LibraryServer::requestsTo(const QString& path) const
{
    std::vector<Request> found;
    for (const Request& request : m_requests) {
        if (request.path == path)
            found.push_back(request);
    }
    return found;
}

void LibraryServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        const QHostAddress peer = socket->peerAddress();
        if (!makeRoomFor(peer)) {
            refuse(socket, 503);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connection->peer = peer;
        m_open.push_back(connection.get());
        connect(socket, &QObject::destroyed, this,
                [this, open = connection.get()] { std::erase(m_open, open); });
        // What the client sends ahead while its answer is written waits, past this much, in the
        // system's buffers.
        socket->setReadBufferSize(ReadBufferSize);
        connection->idle = new QTimer(socket);
        connection->idle->setSingleShot(true);
        // A client that takes none of its answer would keep the socket closing for ever.
        connect(connection->idle, &QTimer::timeout, socket, [socket] {
            if (socket->bytesToWrite() > 0)
                socket->abort();
            else
                socket->disconnectFromHost();
        });
        connection->idle->start(m_idleTimeout);
        connection->deadline = new QTimer(socket);
        connection->deadline->setSingleShot(true);
        connection->deadline->setInterval(m_requestTimeout);
        connect(connection->deadline, &QTimer::timeout, this,
                [this, socket] { refuse(socket, 408); });
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] {
            connection->idle->start(m_idleTimeout);
            readFrom(connection);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection] {
            connection->idle->start(m_idleTimeout);
            if (connection->socket->bytesToWrite() == 0) {
                connection->waitingSince = std::chrono::steady_clock::now();
                readFrom(connection);
            }
        });
    }
}

bool LibraryServer::makeRoomFor(const QHostAddress& peer)
{
    const bool addressFull =
        std::count_if(m_open.begin(), m_open.end(), [&](const Connection* open) {
            return open->peer == peer;
        }) >= MaxConnectionsPerAddress;
    if (!addressFull && int(m_open.size()) < MaxConnections)
        return true;
    // One client address never holds every slot, and a client that is slow to ask (or keeps its
    // connection for later) never keeps out one that asks now: of those waiting for their
    // client, the one that has waited longest goes.
    Connection* longest = nullptr;
    for (Connection* open : m_open) {
        // Like a download being written, a request arriving steadily is being served.
        const bool waiting =
            !open->answering && open->socket->bytesToWrite() == 0 && !open->isArriving();
        if (waiting && (!addressFull || open->peer == peer) &&
            (!longest || open->waitingSince < longest->waitingSince))
            longest = open;
    }
    if (!longest)
        return false;
    QTcpSocket* socket = longest->socket;
    const bool idle = longest->buffer.isEmpty() && socket->bytesAvailable() == 0;
    std::erase(m_open, longest);
    longest->buffer.clear();
    // One refused already (its deadline has passed) is on its way out. One idle between
    // requests is closed as a server closes a kept-alive connection; one with a request under
    // way is told why.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return true;
    if (idle)
        socket->disconnectFromHost();
    else
        refuse(socket, 503);
    return true;
}

void LibraryServer::refuse(QTcpSocket* socket, int status)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

void LibraryServer::readFrom(const std::shared_ptr<Connection>& connection)
{
    QTcpSocket* socket = connection->socket;
    for (;;) {
        // One request at a time: the next is looked at once the answer to this one is written.
        if (socket->state() != QAbstractSocket::ConnectedState || connection->answering ||
            socket->bytesToWrite() > 0) {
            connection->deadline->stop();
            return;
        }
        // A body still arriving has had its head read: nothing to look at until it is whole.
        if (!connection->buffer.isEmpty() && connection->buffer.size() >= connection->needed) {
            Request request;
            qsizetype needed = 0;
            const Parse parse = parseRequest(connection->buffer, request, &needed);
            if (parse == Parse::Complete) {
                connection->needed = 0;
                // A large request read before must not keep its room for the connection's
                // lifetime.
                if (connection->buffer.capacity() > 2 * connection->buffer.size() + MaxHead)
                    connection->buffer.squeeze();
                // The next request has a deadline of its own.
                connection->deadline->stop();
                answer(connection, request, request.header("Connection").toLower() == "close");
                continue;
            }
            if (parse != Parse::Incomplete) {
                connection->buffer.clear();
                connection->deadline->stop();
                refuse(socket, parse == Parse::Bad ? 400 : 413);
                return;
            }
            connection->needed = needed;
            // One block for the whole request rather than one after another as it grows.
            if (needed > connection->buffer.capacity())
                connection->buffer.reserve(needed);
        }
        if (socket->bytesAvailable() == 0) {
            // The deadline runs from a request's first byte until the request is whole.
            if (connection->buffer.isEmpty())
                connection->deadline->stop();
            else if (!connection->deadline->isActive())
                connection->deadline->start();
            return;
        }
        // The rest of a body at once; a head a little at a time, so that requests sent ahead
        // wait in the socket rather than here.
        const QByteArray bytes =
            socket->read(std::max<qint64>(connection->needed - connection->buffer.size(), MaxHead));
        connection->arrived(bytes.size());
        connection->buffer += bytes;
    }
}

LibraryServer::Parse LibraryServer::parseRequest(QByteArray& buffer, Request& request,
                                                 qsizetype* needed)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > MaxHead ? Parse::TooLarge : Parse::Incomplete;
    if (headEnd > MaxHead)
        return Parse::TooLarge;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() < 2 || first[0].isEmpty() || first[1].isEmpty())
        return Parse::Bad;
    request.method = first[0];
    request.target = first[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Only a body of a plain length is understood: anything else would be read as a request.
    if (!request.header("Transfer-Encoding").isNull())
        return Parse::Bad;
    qint64 length = -1;
    for (const auto& [key, value] : request.headers) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        const qint64 given = contentLength(value);
        if (given < 0 || (length >= 0 && given != length))
            return Parse::Bad;
        length = given;
    }
    length = std::max<qint64>(length, 0);
    if (length > MaxBody)
        return Parse::TooLarge;
    if (needed)
        *needed = headEnd + 4 + length;
    if (buffer.size() < headEnd + 4 + length)
        return Parse::Incomplete;
    if (buffer.size() == headEnd + 4 + length) {
        // The usual case, and the one of a large body: the buffer holds this request alone and
        // becomes its body rather than being copied.
        request.body = std::move(buffer);
        request.body.remove(0, headEnd + 4);
        buffer = QByteArray();
    } else {
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
    }
    const qsizetype query = request.target.indexOf('?');
    request.path = QString::fromUtf8(
        QByteArray::fromPercentEncoding(query < 0 ? request.target : request.target.left(query)));
    const QByteArray contentType = request.header("Content-Type");
    if (contentType.toLower().startsWith("multipart/form-data"))
        request.parts = parseMultipart(contentType, request.body);
    return Parse::Complete;
}

void LibraryServer::answer(const std::shared_ptr<Connection>& connection, const Request& request,
                           bool close)
{
    QTcpSocket* socket = connection->socket;
    int status = 200;
    QByteArray type = "text/html; charset=utf-8";
    QByteArray body;
    QList<QByteArray> extra;
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    const bool hasQuery = request.target.contains('?');
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    static const QRegularExpression scorePage(QStringLiteral("^/open_kvx/([0-9]+)$"));
    static const QRegularExpression download(QStringLiteral("^/scores/([0-9]+)\\.kvx$"));
    static const QRegularExpression preview(QStringLiteral("^/previews/([0-9]+)\\.ogg$"));
    auto scoreById = [this](const QString& text) -> const Score* {
        bool ok = false;
        const int id = text.toInt(&ok);
        for (const Score& score : m_scores) {
            if (ok && score.id == id)
                return &score;
        }
        return nullptr;
    };
    auto fileBody = [&](const QString& path, const QDir& folder, const QByteArray& contentType) {
        QFile file(path);
        // Checked again here: the folder may have changed since the catalogue was made.
        if (!isServable(path, folder) || !file.open(QIODevice::ReadOnly)) {
            status = 404;
            body = librarypages::notFound(request.path);
            return;
        }
        type = contentType;
        body = file.readAll();
    };

    if (const auto entry = m_statics.constFind(request.path);
        entry != m_statics.constEnd() && get) {
        type = entry->type;
        body = entry->body;
        if (!entry->location.isEmpty()) {
            status = 302;
            extra.append("Location: " + entry->location);
        }
    } else if (request.path == QLatin1String("/") && post && m_holdEntryPosts) {
        // Its client waits for an answer that never comes, until the connection is idle.
        connection->answering = true;
        log(request, 0);
        if (m_keepRequests)
            m_requests.push_back(request);
        emit requestServed(request.method, request.path);
        return;
    } else if (request.path == QLatin1String("/") && post && !m_entryAnswer.body.isEmpty()) {
        type = m_entryAnswer.type;
        body = m_entryAnswer.body;
    } else if (request.path == QLatin1String("/") && post) {
        // The redirect server: a score page when the form names one, else the home page.
        static const QRegularExpression openId(
            QStringLiteral("s:11:\"open_kvx_id\";s:[0-9]+:\"([0-9]+)\""));
        const auto match = openId.match(request.formValue(QStringLiteral("parameters")));
        status = 303;
        extra.append("Location: " + (!m_entryLocation.isEmpty() ? m_entryLocation
                                     : match.hasMatch()
                                         ? QByteArray("/open_kvx/") + match.captured(1).toLatin1()
                                         : QByteArray("/")));
    } else if (request.path == QLatin1String("/") && get) {
        const QString search =
            hasQuery ? query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded)
                     : QString();
        // The player percent-encodes the search text before adding it as a query value.
        body = librarypages::home(m_scores, QUrl::fromPercentEncoding(search.toUtf8()));
    } else if (const auto match = scorePage.match(request.path); match.hasMatch() && get) {
        if (const Score* score = scoreById(match.captured(1)))
            body = librarypages::score(*score);
        else {
            status = 404;
            body = librarypages::notFound(request.path);
        }
    } else if (const auto match = download.match(request.path); match.hasMatch() && get) {
        const Score* score = scoreById(match.captured(1));
        fileBody(score ? score->file : QString(), m_examples, "application/octet-stream");
    } else if (const auto match = preview.match(request.path); match.hasMatch() && get) {
        const Score* score = scoreById(match.captured(1));
        fileBody(score ? score->preview : QString(), m_previews, "audio/ogg");
    } else if (request.path == QLatin1String("/set-cookie") && get) {
        // Sets each "c" value of the query as one raw Set-Cookie header (tests and sign-in); a
        // value with a control character would add lines of its own to the answer: refused.
        static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        type = "text/plain; charset=utf-8";
        body = "cookies set\n";
        for (const QString& cookie :
             query.allQueryItemValues(QStringLiteral("c"), QUrl::FullyDecoded)) {
            if (cookie.contains(control)) {
                status = 400;
                extra.clear();
                body = "control character in a cookie\n";
                break;
            }
            extra.append("Set-Cookie: " + cookie.toUtf8());
        }
    } else if (request.path == QLatin1String("/echo") && get) {
        // The request's headers, as the server saw them.
        type = "text/plain; charset=utf-8";
        for (const auto& [key, value] : request.headers)
            body += key + ": " + value + "\n";
    } else if (request.path == QLatin1String("/updater2.php")) {
        if (post) {
            type = "text/xml; charset=utf-8";
            body = m_updateAnswer;
        } else
            status = 405;
    } else if (request.path == QLatin1String("/contactbeta.php")) {
        if (post) {
            type = "text/plain; charset=utf-8";
            body = m_contactAnswer;
        } else
            status = 405;
    } else {
        status = get || post ? 404 : 405;
        if (status == 404)
            body = librarypages::notFound(request.path);
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    for (const QByteArray& line : extra)
        head += line + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    if (request.method != "HEAD")
        head += body;
    const auto send = [connection, head, close] {
        connection->answering = false;
        connection->socket->write(head);
        if (close)
            connection->socket->disconnectFromHost();
    };
    if (download.match(request.path).hasMatch() && m_scoreDelay > 0) {
        connection->answering = true;
        QTimer::singleShot(m_scoreDelay, socket, send);
    } else
        send();

    log(request, status);
    if (m_keepRequests)
        m_requests.push_back(request);
    emit requestServed(request.method, request.path);
}

void LibraryServer::log(const Request& request, int status)
{
    if (!m_log)
        return;
    QJsonObject headers;
    for (const auto& [key, value] : request.headers)
        headers.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    QJsonObject line{
        {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("method"), QString::fromLatin1(request.method)},
        {QStringLiteral("target"), QString::fromLatin1(request.target)},
        {QStringLiteral("status"), status},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("bodyBytes"), static_cast<qint64>(request.body.size())}};
    if (!request.parts.empty()) {
        QJsonArray parts;
        for (const Part& part : request.parts) {
            QJsonObject entry{{QStringLiteral("name"), QString::fromLatin1(part.name)},
                              {QStringLiteral("bytes"), static_cast<qint64>(part.data.size())}};
            if (part.isFile)
                entry.insert(QStringLiteral("filename"), QString::fromLatin1(part.fileName));
            parts.append(entry);
        }
        line.insert(QStringLiteral("parts"), parts);
    } else if (request.header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
        line.insert(QStringLiteral("body"), QString::fromLatin1(request.body.left(4096)));
    }
    m_log->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    m_log->flush();
}
