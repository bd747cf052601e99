// The session file's text: what is read from it, whoever wrote it.
#include "online/persistentcookiejar.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

QString PersistentCookieJar::hostOf(const QNetworkCookie& cookie)
{
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return domain;
}

bool PersistentCookieJar::keep(const QNetworkCookie& cookie)
{
    return !cookie.isSessionCookie() && QDateTime::currentDateTime() < cookie.expirationDate();
}

QList<QNetworkCookie> PersistentCookieJar::parseLines(const QByteArray& text)
{
    QList<QNetworkCookie> kept;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line.trimmed());
        if (!parsed.isEmpty() && keep(parsed.first()))
            kept.append(parsed.first());
    }
    return kept;
}

QList<QNetworkCookie> PersistentCookieJar::capped(const QList<QNetworkCookie>& cookies)
{
    // The latest cookies win: walk from the end, keep what fits, restore the order.
    QHash<QString, int> perHost;
    QList<QNetworkCookie> kept;
    for (auto it = cookies.crbegin(); it != cookies.crend() && kept.size() < MaxCookies; ++it) {
        int& count = perHost[hostOf(*it)];
        if (count >= MaxCookiesPerHost)
            continue;
        ++count;
        kept.append(*it);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}
