/*
 * Accepts loopback connections and gives each its own Client state, which the three socket and
 * timer handlers share through a shared pointer. Incoming bytes are gathered until the request
 * head is complete; then the response head is written and the timer starts. Each timer tick writes
 * one chunk, and the tick after the last one closes the connection. The totals cover all
 * connections and advance only while the Qt event loop runs.
 */
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

// A loopback HTTP server for the preview tests: answers every GET with one body, sent in chunks
// at a fixed pace, with or without a Content-Length header; an endless body repeats a filler
// after the body until the client goes away.
class PreviewServer : public QObject
{
public:
    struct Options
    {
        QByteArray body;
        bool contentLength = true;
        int chunkBytes = 1 << 20;
        int intervalMs = 0;
        bool endless = false;
    };

    explicit PreviewServer(Options options) : m_options(std::move(options))
    {
        // Port 0 lets the system pick a free port, which url() reads back from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QString& path = QStringLiteral("/preview.ogg")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Bytes of body written to all clients so far.
    qint64 bytesSent() const { return m_sent; }
    // Connections closed by the client before the body ended.
    int clientsGone() const { return m_gone; }

private:
    struct Client
    {
        QTcpSocket* socket = nullptr;
        QByteArray request;
        qint64 offset = 0;
        bool started = false;
        std::unique_ptr<QTimer> timer;
    };

    void serve(QTcpSocket* socket)
    {
        auto client = std::make_shared<Client>();
        client->socket = socket;
        client->timer = std::make_unique<QTimer>();
        client->timer->setInterval(m_options.intervalMs);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, client] {
            client->request += client->socket->readAll();
            // A request may arrive in pieces, so the blank line is sought in everything received
            // so far; started keeps later bytes from triggering a second response.
            if (!client->started && client->request.contains("\r\n\r\n")) {
                client->started = true;
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/ogg\r\n";
                if (m_options.contentLength)
                    head += "Content-Length: " + QByteArray::number(m_options.body.size()) + "\r\n";
                head += "Connection: close\r\n\r\n";
                client->socket->write(head);
                client->timer->start();
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, client] {
            client->timer->stop();
            // An endless body has no end, so every disconnect counts as early.
            if (m_options.endless || client->offset < m_options.body.size())
                ++m_gone;
            client->socket->deleteLater();
        });
        QObject::connect(client->timer.get(), &QTimer::timeout, this, [this, client] {
            const qint64 size = m_options.body.size();
            QByteArray chunk;
            if (client->offset < size) {
                // mid() shortens the last chunk: 2500000 bytes at the default size go out as
                // 1048576, 1048576 and 402848.
                chunk = m_options.body.mid(client->offset, m_options.chunkBytes);
            } else if (m_options.endless) {
                chunk = QByteArray(m_options.chunkBytes, '\0');
            } else {
                client->timer->stop();
                // Bytes still queued are sent before the socket closes; without a Content-Length,
                // this close marks the end of the body.
                client->socket->disconnectFromHost();
                return;
            }
            client->offset += chunk.size();
            m_sent += chunk.size();
            client->socket->write(chunk);
        });
    }

    Options m_options;
    QTcpServer m_server;
    qint64 m_sent = 0;
    int m_gone = 0;
};
