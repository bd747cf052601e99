// libsecret pulls in GLib, whose headers use the word "signals": it comes before any Qt header.
#include <libsecret/secret.h>

#include "online/sessionkeystore.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <openssl/rand.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const SecretSchema* keySchema()
{
    static const SecretSchema schema = {
        "org.plenora.Player.SessionKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char* Purpose = "session-cookies";

QByteArray randomKey()
{
    QByteArray key(SessionKeyStore::KeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
        return {};
    return key;
}

} // namespace

SessionKeyStore::SessionKeyStore(QString keyFile) : m_keyFile(std::move(keyFile)) {}

QByteArray SessionKeyStore::key()
{
    if (!m_key.isEmpty())
        return m_key;
    m_key = keyFromSecretService();
    if (!m_key.isEmpty()) {
        m_source = QStringLiteral("secret-service");
        return m_key;
    }
    // Said once, when the key file is made; later runs find it and say nothing.
    const bool existed = QFileInfo(m_keyFile).exists() || QFileInfo(m_keyFile).isSymLink();
    m_key = keyFromFile(m_keyFile);
    if (!m_key.isEmpty()) {
        m_source = QStringLiteral("file");
        if (!existed)
            qWarning().noquote() << "No Secret Service available: the session file's key is kept in"
                                 << m_keyFile;
    }
    return m_key;
}

namespace {

// A new key written to path, which must not exist; empty when it cannot be made.
QByteArray createKeyFile(const QByteArray& name)
{
    const QByteArray key = randomKey();
    if (key.isEmpty())
        return {};
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return {};
    const bool written = ::write(fd, key.constData(), key.size()) == key.size();
    ::close(fd);
    if (!written) {
        ::unlink(name.constData());
        return {};
    }
    return key;
}

} // namespace

QByteArray SessionKeyStore::keyFromFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        return createKeyFile(name);
    struct stat info = {};
    QByteArray key(KeySize + 1, Qt::Uninitialized);
    ssize_t got = -1;
    if (fd >= 0) {
        got = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::read(fd, key.data(), key.size())
                                                               : -1;
        if (got == KeySize && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    }
    if (got == KeySize) {
        key.truncate(KeySize);
        return key;
    }
    // A link, a file of the wrong size or something else than a file: not a key this program
    // made. It is replaced by a new key; what the old one sealed cannot be opened any more.
    struct stat entry = {};
    if (::lstat(name.constData(), &entry) != 0 || S_ISDIR(entry.st_mode))
        return {};
    qWarning().noquote() << "The session key file" << path
                         << "is damaged or not this program's: it is replaced by a new key "
                            "(the saved cookies are lost)";
    if (::unlink(name.constData()) != 0)
        return {};
    return createKeyFile(name);
}

QByteArray SessionKeyStore::keyFromSecretService()
{
    // Without a session bus libsecret would try to start one: ask only when a bus is there.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return {};
    GError* error = nullptr;
    gchar* stored =
        secret_password_lookup_sync(keySchema(), nullptr, &error, "purpose", Purpose, nullptr);
    if (error) {
        g_error_free(error);
        return {};
    }
    if (stored) {
        const QByteArray key = QByteArray::fromBase64(QByteArray(stored));
        secret_password_free(stored);
        if (key.size() == KeySize)
            return key;
    }
    const QByteArray key = randomKey();
    if (key.isEmpty())
        return {};
    const QByteArray encoded = key.toBase64();
    const gboolean saved = secret_password_store_sync(
        keySchema(), SECRET_COLLECTION_DEFAULT, "Plenora Player session key", encoded.constData(),
        nullptr, &error, "purpose", Purpose, nullptr);
    if (error) {
        g_error_free(error);
        return {};
    }
    return saved ? key : QByteArray();
}
