#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QLocalServer;
class QLocalSocket;

// The channel between the running instance of the program and later ones: a local socket in a
// folder that only the current user may enter. The first instance listens; a later one finds a
// live peer there and may hand it a text. A socket file left behind by a crashed instance is
// found dead and replaced.
//
// Wire format of one message: a 32-bit big-endian byte count, then that many bytes of UTF-8.
// The receiver answers with one acknowledgement byte once the message taker has taken the
// message and the receivers of messageReceived have run; a message the taker refuses is not
// answered (its connection is closed), and a sender that has stopped waiting by then has its
// message dropped: either way the sender deals with it itself. A message that is held is first
// answered with a "held" byte, on which the sender waits up to a minute for the acknowledgement,
// whatever its own time-out. Longer messages than MaxMessageBytes, and connections from processes
// of other users, are refused.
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

    // True when `message` is short enough to be sent.
    static bool fitsMessage(const QString& message);

    // Delivers `message` to the running instance; true once the peer has taken it within
    // `timeoutMs` (a minute at least when the peer holds it). False when no peer runs or answers
    // in time, or the message is too long.
    bool sendMessage(const QString& message, int timeoutMs) const;

    // Decides whether a message is taken: true once whoever acts on it has it in hand. Without a
    // taker every message is taken.
    using MessageTaker = std::function<bool(const QString& message)>;
    void setMessageTaker(MessageTaker taker) { m_taker = std::move(taker); }

    // While held, messages that arrive wait unanswered, their senders waiting too; releasing
    // delivers them in the order they came. A program holds them until it can act on them.
    void setMessagesHeld(bool held);
    bool messagesHeld() const { return m_held; }
    int heldMessageCount() const { return int(m_waiting.size()); }

signals:
    // A message was taken; the sender is answered once the receivers have run.
    void messageReceived(const QString& message);

private:
    void listen(bool replaceDeadSocket);
    void acceptConnections();
    void readFrom(QLocalSocket* socket);
    void deliver(QLocalSocket* socket, const QString& message);

    struct Waiting
    {
        QPointer<QLocalSocket> socket;
        QString message;
    };

    QString m_path;
    QString m_error;
    bool m_peerRunning = false;
    QLocalServer* m_server = nullptr;
    MessageTaker m_taker;
    bool m_held = false;
    std::vector<Waiting> m_waiting;
};
