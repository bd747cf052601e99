// libFuzzer target: arbitrary bytes as the session (cookie) file, both as a sealed file opened
// with a fixed key and as an older plain file of raw cookies; what is kept obeys the limits.
//   fuzz_session_file -max_len=65536 corpus-dir/

#include "online/persistentcookiejar.h"
#include "online/sessioncipher.h"

#include <QByteArray>
#include <QHash>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QByteArray key(32, 'k');
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray plain = bytes;
    if (SessionCipher::isProtected(bytes) && !SessionCipher::open(key, bytes, plain))
        return 0;
    const QList<QNetworkCookie> kept =
        PersistentCookieJar::capped(PersistentCookieJar::parseLines(plain));
    QHash<QString, int> perHost;
    for (const QNetworkCookie& cookie : kept) {
        if (++perHost[PersistentCookieJar::hostOf(cookie)] > PersistentCookieJar::MaxCookiesPerHost)
            __builtin_trap();
        (void)cookie.toRawForm(QNetworkCookie::Full);
    }
    if (kept.size() > PersistentCookieJar::MaxCookies)
        __builtin_trap();
    return 0;
}
