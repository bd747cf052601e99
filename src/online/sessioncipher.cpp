/*
 * Seals and opens the session bytes with AES-256-GCM through OpenSSL. seal() joins marker, nonce,
 * ciphertext and tag, and open() cuts the same pieces out by their fixed lengths, so the two must
 * change together.
 */
#include "online/sessioncipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr int KeyBytes = 32;
constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

const QByteArray& SessionCipher::marker()
{
    static const QByteArray text("PLENORA-SESSION/1\n");
    return text;
}

bool SessionCipher::isProtected(const QByteArray& data)
{
    return data.startsWith(marker());
}

QByteArray SessionCipher::seal(const QByteArray& key, const QByteArray& plain)
{
    if (key.size() != KeyBytes)
        return {};
    // Each call draws a new random nonce: GCM loses its protection when one key seals two texts
    // under the same nonce.
    QByteArray nonce(NonceBytes, Qt::Uninitialized);
    if (RAND_bytes(bytes(nonce), NonceBytes) != 1)
        return {};
    Context context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
    QByteArray tag(TagBytes, Qt::Uninitialized);
    int length = 0, total = 0;
    // The update without an output buffer feeds the marker as additional data, which the tag
    // covers but which yields no ciphertext. It has to precede the text, whose update then
    // overwrites length.
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) !=
            1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(marker()),
                          static_cast<int>(marker().size())) != 1 ||
        EVP_EncryptUpdate(context.get(), bytes(cipher), &length, bytes(plain),
                          static_cast<int>(plain.size())) != 1)
        return {};
    total = length;
    // The tag can be read only after the final step. GCM does not pad, so 100 plain bytes become
    // 18 + 12 + 100 + 16 = 146 sealed bytes.
    if (EVP_EncryptFinal_ex(context.get(), bytes(cipher) + total, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagBytes, tag.data()) != 1)
        return {};
    total += length;
    cipher.truncate(total);
    return marker() + nonce + cipher + tag;
}

bool SessionCipher::open(const QByteArray& key, const QByteArray& data, QByteArray& plain)
{
    // The head is 18 + 12 = 30 bytes, so the shortest accepted data has 46 and holds an empty
    // text. The size test keeps the ciphertext length below from going negative.
    const qsizetype head = marker().size() + NonceBytes;
    if (key.size() != KeyBytes || !isProtected(data) || data.size() < head + TagBytes)
        return false;
    const QByteArray nonce = data.mid(marker().size(), NonceBytes);
    const QByteArray cipher = data.mid(head, data.size() - head - TagBytes);
    QByteArray tag = data.right(TagBytes);
    Context context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray result(cipher.size() + 16, Qt::Uninitialized);
    int length = 0, total = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) !=
            1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(marker()),
                          static_cast<int>(marker().size())) != 1 ||
        EVP_DecryptUpdate(context.get(), bytes(result), &length, bytes(cipher),
                          static_cast<int>(cipher.size())) != 1)
        return false;
    total = length;
    // The final step compares the tag, which must be set before it. Until it succeeds the
    // decrypted bytes are unverified, so plain is assigned only afterwards and keeps its old value
    // on failure.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytes(result) + total, &length) != 1)
        return false;
    total += length;
    result.truncate(total);
    plain = result;
    return true;
}
