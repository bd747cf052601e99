#include "app/singleinstancechannel.h"

#include "os/privatefolders.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include <cerrno>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char Acknowledgement = '\x06';
// Sent at once for a message that is held: the answer comes when the program can act on it.
constexpr char Held = '\x16';
// How long a sender told that its message is held waits for the answer at least.
constexpr int HeldAnswerMs = 60000;
constexpr int HeaderBytes = 4;
// A later instance that connects but stalls is dropped after this time.
constexpr int StalledPeerMs = 10000;
// How long to wait for a peer that exists to accept the probing connection.
constexpr int ProbeMs = 1000;

// True when the process at the other end of the connection runs under our user id.
bool peerIsSameUser(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// True while the sender at the other end still waits for its answer: connected, and its end not
// closed (it closes it when it gives up).
bool senderIsWaiting(QLocalSocket* socket)
{
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return false;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0)
        return false;
    char byte = 0;
    const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

bool pathFitsSocket(const QString& path)
{
    return QFile::encodeName(path).size() < int(sizeof(sockaddr_un::sun_path));
}

} // namespace

SingleInstanceChannel::SingleInstanceChannel(const QString& socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? defaultSocketPath() : socketPath)
{
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no private folder for the single-instance socket");
        qWarning("Single instance: %s", qPrintable(m_error));
        return;
    }
    if (!pathFitsSocket(m_path)) {
        m_error = QStringLiteral("socket path too long: %1").arg(m_path);
        qWarning("Single instance: %s", qPrintable(m_error));
        return;
    }
    // Two instances starting together must not both decide that they are the first one.
    // The lock is held until this one listens, so a later instance waiting for it finds a
    // listening peer.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(5000);
    if (!locked)
        qWarning("Single instance: start-up lock not taken, deciding without it");

    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (probe.waitForConnected(ProbeMs)) {
        m_peerRunning = true;
        probe.disconnectFromServer();
        return;
    }
    // Without the lock, a socket that did not answer may belong to an instance that is just
    // starting: it is left alone, and this one runs on its own.
    listen(locked);
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::defaultSocketPath()
{
    const QString folder = privateRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/instance");
}

bool SingleInstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstanceChannel::listen(bool replaceDeadSocket)
{
    // Nobody answered: what is left at the path is the socket of a crashed instance.
    if (replaceDeadSocket)
        QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_error = m_server->errorString();
        qWarning("Single instance: cannot listen on %s: %s", qPrintable(m_path),
                 qPrintable(m_error));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this,
            &SingleInstanceChannel::acceptConnections);
}

void SingleInstanceChannel::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            qWarning("Single instance: connection from another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        auto* stalled = new QTimer(socket);
        stalled->setObjectName(QStringLiteral("stalled"));
        stalled->setSingleShot(true);
        connect(stalled, &QTimer::timeout, socket, &QLocalSocket::abort);
        stalled->start(StalledPeerMs);
        readFrom(socket);
    }
}

void SingleInstanceChannel::readFrom(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < HeaderBytes)
        return;
    uchar header[HeaderBytes];
    socket->peek(reinterpret_cast<char*>(header), HeaderBytes);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > quint32(MaxMessageBytes)) {
        qWarning("Single instance: message of %u bytes refused", unsigned(size));
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < HeaderBytes + qint64(size))
        return;
    socket->skip(HeaderBytes);
    const QString message = QString::fromUtf8(socket->read(size));
    // One message per connection: further bytes are ignored.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (auto* stalled = socket->findChild<QTimer*>(QStringLiteral("stalled")))
        stalled->stop();
    if (m_held) {
        m_waiting.push_back({socket, message});
        socket->write(&Held, 1);
        socket->flush();
    } else {
        deliver(socket, message);
    }
}

void SingleInstanceChannel::deliver(QLocalSocket* socket, const QString& message)
{
    if (!senderIsWaiting(socket)) {
        qWarning("Single instance: a message whose sender stopped waiting is dropped");
        return;
    }
    QPointer<QLocalSocket> answerTo(socket);
    if (m_taker && !m_taker(message)) {
        // Not answered: the sender opens it itself.
        if (answerTo)
            answerTo->abort();
        return;
    }
    emit messageReceived(message);
    if (!answerTo)
        return;
    answerTo->write(&Acknowledgement, 1);
    answerTo->flush();
    answerTo->disconnectFromServer();
}

void SingleInstanceChannel::setMessagesHeld(bool held)
{
    m_held = held;
    if (held)
        return;
    std::vector<Waiting> waiting;
    waiting.swap(m_waiting);
    for (const Waiting& message : waiting)
        deliver(message.socket, message.message);
}

bool SingleInstanceChannel::fitsMessage(const QString& message)
{
    return message.toUtf8().size() <= MaxMessageBytes;
}

bool SingleInstanceChannel::sendMessage(const QString& message, int timeoutMs) const
{
    if (!m_peerRunning)
        return false;
    const QByteArray payload = message.toUtf8();
    if (payload.size() > MaxMessageBytes) {
        qWarning("Single instance: message too long to forward (%d bytes)", int(payload.size()));
        return false;
    }
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    uchar header[HeaderBytes];
    qToBigEndian<quint32>(quint32(payload.size()), header);
    socket.write(reinterpret_cast<const char*>(header), HeaderBytes);
    socket.write(payload);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    for (;;) {
        while (socket.bytesAvailable() < 1) {
            if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        char answer = 0;
        socket.getChar(&answer);
        if (answer != Held)
            return answer == Acknowledgement;
        // The running instance is starting: it answers once its window can take the message.
        if (deadline.remainingTime() < HeldAnswerMs)
            deadline.setRemainingTime(HeldAnswerMs);
    }
}
