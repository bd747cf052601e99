#pragma once

#include <QByteArray>

// The protected form of the session file: a marker line, a 12-byte nonce, the AES-256-GCM
// ciphertext of the plain content and its 16-byte tag. The marker is authenticated too.
class SessionCipher
{
public:
    static const QByteArray& marker();
    static bool isProtected(const QByteArray& data);
    // Empty when the key is not 32 bytes or the cipher fails.
    static QByteArray seal(const QByteArray& key, const QByteArray& plain);
    // False when the data is not in the protected form, was altered or needs another key.
    static bool open(const QByteArray& key, const QByteArray& data, QByteArray& plain);
};
