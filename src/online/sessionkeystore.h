#pragma once

#include <QByteArray>
#include <QString>

// The per-user key that protects the session file. It comes from the desktop's Secret Service
// when a session bus offers one; otherwise from a key file that only the user may read, created
// on first use (a warning is logged when the key file is made, since the key then lies on the
// disk beside the file it protects).
class SessionKeyStore
{
public:
    static constexpr int KeySize = 32;

    explicit SessionKeyStore(QString keyFile);

    // The key, created when none exists yet; empty when none can be had.
    QByteArray key();
    // Where the key came from: "secret-service", "file" or empty before key() or on failure.
    const QString& source() const { return m_source; }

    // The key stored in `path`, created with mode 0600 when the file does not exist. A link, a
    // file of the wrong size or one that cannot be read is replaced by a new key (with a
    // warning: what the old key sealed is lost); a key file that others may read is made private
    // again. Empty when no key can be had (no such folder, a folder in the way).
    static QByteArray keyFromFile(const QString& path);
    // The key kept by the Secret Service, created there when absent; empty when no service
    // answers (no session bus, no daemon, locked and refused).
    static QByteArray keyFromSecretService();

private:
    QString m_keyFile;
    QByteArray m_key;
    QString m_source;
};
