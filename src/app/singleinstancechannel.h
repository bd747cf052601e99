#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The channel between the running instance of the program and later ones: a local socket in a
// folder that only the current user may enter. The first instance listens; a later one finds a
// live peer there and may hand it a text. A socket file left behind by a crashed instance is
// found dead and replaced.
//
// Wire format of one message: a 32-bit big-endian byte count, then that many bytes of UTF-8.
// The receiver answers with one acknowledgement byte. Longer messages than MaxMessageBytes,
// and connections from processes of other users, are refused.
class SingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxMessageBytes = 64 * 1024;

    // Decides at once whether another instance owns `socketPath`; when none does, this channel
    // starts listening there. An empty path means defaultSocketPath().
    explicit SingleInstanceChannel(const QString& socketPath = {}, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // "instance" in privateRuntimeFolder(); empty when no private folder can be had.
    static QString defaultSocketPath();

    // True when another live instance owns the socket.
    bool isRunning() const { return m_peerRunning; }
    // True when this channel listens for later instances.
    bool isListening() const;
    QString socketPath() const { return m_path; }
    // Why the channel neither listens nor found a peer; empty otherwise.
    QString errorString() const { return m_error; }

    // Delivers `message` to the running instance; true once the peer has acknowledged it
    // within `timeoutMs`. False when no peer runs or the message is too long.
    bool sendMessage(const QString& message, int timeoutMs) const;

signals:
    void messageReceived(const QString& message);

private:
    void listen();
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QString m_path;
    QString m_error;
    bool m_peerRunning = false;
    QLocalServer* m_server = nullptr;
};
