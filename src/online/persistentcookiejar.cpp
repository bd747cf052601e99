/*
 * Keeps a cookie jar in step with a sealed session file and, once attached, with the web engine's
 * cookie store. Construction loads the file; changes from network replies and from the store are
 * saved as they arrive, and destruction saves once more. attach copies the jar into the store,
 * whose signals then bring later changes back. The user's own id goes out to the library as the
 * "UserID" cookie, while the jar may hold a different stored value.
 */
#include "online/persistentcookiejar.h"

#include "online/libraryendpoints.h"
#include "online/sessioncipher.h"
#include "utils/properties/register.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWebEngineCookieStore>

namespace {

QString keyFileBeside(const QString& fileName)
{
    return QFileInfo(fileName).absolutePath() + QStringLiteral("/session.key");
}

bool sameCookie(const QNetworkCookie& a, const QNetworkCookie& b)
{
    // hasSameIdentifier covers only name, domain and path. The value, expiry and flags are
    // compared too, so that a cookie renewed with just a later expiry counts as changed and is
    // saved.
    return a.hasSameIdentifier(b) && a.value() == b.value() &&
           a.expirationDate() == b.expirationDate() && a.isSecure() == b.isSecure() &&
           a.isHttpOnly() == b.isHttpOnly();
}

} // namespace

QString PersistentCookieJar::registerUserId()
{
    std::string value;
    const auto& properties = utils::properties::_Register::getInstance();
    if (!properties.propertyExists("/user_id") || !properties.readString("/user_id", value))
        return {};
    return QString::fromLocal8Bit(value.c_str()).toUpper();
}

PersistentCookieJar::PersistentCookieJar(const QString& fileName, QObject* parent)
    : PersistentCookieJar(fileName, registerUserId(), keyFileBeside(fileName), parent)
{
}

PersistentCookieJar::PersistentCookieJar(const QString& fileName, const QString& userId,
                                         const QString& keyFile, QObject* parent)
    : QNetworkCookieJar(parent), m_userId(userId.toUpper()),
      m_libraryHost(LibraryEndpoints::url(LibraryEndpoints::LibrarySite).host()), m_keys(keyFile)
{
    // Loading comes after the members are set, because it filters plain files by m_libraryHost and
    // opens sealed ones with m_keys.
    load(fileName);
}

PersistentCookieJar::~PersistentCookieJar()
{
    save();
}

void PersistentCookieJar::load(const QString& fileName)
{
    // The name is kept even when reading fails, so a later save writes to this path.
    m_fileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setAllCookies({});
        return;
    }
    if (!QFileInfo(fileName).isFile() || file.size() > MaxFileSize) {
        qWarning().noquote() << "The session file" << fileName << "is not a regular file of at most"
                             << MaxFileSize << "bytes; starting without cookies";
        setAllCookies({});
        return;
    }
    const QByteArray data = file.read(MaxFileSize);
    QByteArray plain;
    QList<QNetworkCookie> cookies;
    if (!SessionCipher::isProtected(data)) {
        // An older plain file may have been written by anyone: only the library's own cookies
        // are taken from it.
        for (const QNetworkCookie& cookie : parseLines(data)) {
            // For a library host "a.b.c", cookies of "a.b.c" and of its parent "b.c" are taken,
            // those of "x.b.c" are not. The dot put before the host keeps "b.c" from matching a
            // library host "xb.c".
            const QString host = hostOf(cookie);
            if (!m_libraryHost.isEmpty() &&
                (host == m_libraryHost || m_libraryHost.endsWith(QLatin1Char('.') + host)))
                cookies.append(cookie);
            else
                qWarning().noquote() << "Cookie" << cookie.name() << "for" << cookie.domain()
                                     << "in the plain session file ignored";
        }
    } else if (SessionCipher::open(m_keys.key(), data, plain)) {
        cookies = parseLines(plain);
    } else {
        qWarning().noquote() << "The session file" << fileName
                             << "cannot be opened with this user's key; starting without cookies";
    }
    // setAllCookies replaces the whole list without passing through insertCookie, so the limits
    // are applied here.
    setAllCookies(capped(cookies));
}

bool PersistentCookieJar::insertCookie(const QNetworkCookie& cookie)
{
    // A cookie that replaces one of the same name, domain and path does not grow the jar;
    // otherwise the oldest of its host (or of all, past the total) makes room.
    const QList<QNetworkCookie> all = allCookies();
    const QString host = hostOf(cookie);
    qsizetype sameHost = 0;
    qsizetype oldestOfHost = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].hasSameIdentifier(cookie))
            return QNetworkCookieJar::insertCookie(cookie);
        // The list runs from oldest to newest, so the first match is the host's oldest: matches at
        // 2, 5 and 7 give oldestOfHost 2 and sameHost 3.
        if (hostOf(all[i]) == host && sameHost++ == 0)
            oldestOfHost = i;
    }
    // The host's limit is tested first. Removing one cookie there also keeps the total from
    // growing, so one deletion is enough in either case.
    if (sameHost >= MaxCookiesPerHost)
        deleteCookie(all[oldestOfHost]);
    else if (all.size() >= MaxCookies)
        deleteCookie(all.first());
    return QNetworkCookieJar::insertCookie(cookie);
}

bool PersistentCookieJar::save()
{
    QByteArray plain;
    // Session cookies and expired ones stay out of the file. Each cookie takes one line, the form
    // parseLines reads back.
    for (const QNetworkCookie& cookie : allCookies()) {
        if (keep(cookie))
            plain += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    }
    const QByteArray sealed = SessionCipher::seal(m_keys.key(), plain);
    // An empty result from seal counts as failure and leaves the file on disk as it was.
    if (sealed.isEmpty() || m_fileName.isEmpty())
        return false;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a short write
    // or a failed commit leaves the previous session file in place.
    if (file.write(sealed) != sealed.size() || !file.commit())
        return false;
    // The temporary file may have been made before the permissions applied.
    QFile::setPermissions(m_fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QList<QNetworkCookie> PersistentCookieJar::cookiesForUrl(const QUrl& url) const
{
    QList<QNetworkCookie> cookies = QNetworkCookieJar::cookiesForUrl(url);
    // Only the exact library host gets the user's id; other hosts get what the jar holds for them.
    if (url.host() != m_libraryHost || m_libraryHost.isEmpty())
        return cookies;
    bool found = false;
    for (QNetworkCookie& cookie : cookies) {
        if (cookie.name() == "UserID") {
            found = true;
            // This changes the returned copy, not the jar, so the file keeps the stored value.
            if (cookie.value() != m_userId.toLocal8Bit())
                cookie.setValue(m_userId.toLocal8Bit());
        }
    }
    if (!found)
        cookies.append(QNetworkCookie("UserID", m_userId.toLocal8Bit()));
    return cookies;
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url)
{
    const bool result = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    // The file is written whatever the base class answered; the result speaks of the jar, not of
    // the save.
    save();
    return result;
}

bool PersistentCookieJar::isOwnUserIdCookie(const QNetworkCookie& cookie) const
{
    // Recognises the cookie that attach and storeAdded set themselves when the store reports it
    // back. Taken into the jar, it would replace a stored value with the same name, domain and
    // path and, being a session cookie, drop it from the file.
    return cookie.name() == "UserID" && cookie.isSessionCookie() &&
           cookie.value() == m_userId.toLocal8Bit() && hostOf(cookie) == m_libraryHost;
}

void PersistentCookieJar::attach(QWebEngineCookieStore* store, const QUrl& library)
{
    m_store = store;
    if (!store)
        return;
    // The host is replaced before the signals are connected, since storeAdded compares against it.
    m_libraryHost = library.host();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &PersistentCookieJar::storeAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &PersistentCookieJar::storeRemoved);
    for (const QNetworkCookie& cookie : allCookies())
        store->setCookie(cookie);
    if (!m_libraryHost.isEmpty()) {
        // The cookie has no domain of its own; the library address passed with it ties it to that
        // host.
        QNetworkCookie userId("UserID", m_userId.toLocal8Bit());
        userId.setPath(QStringLiteral("/"));
        store->setCookie(userId, library);
    }
}

void PersistentCookieJar::storeAdded(const QNetworkCookie& cookie)
{
    if (isOwnUserIdCookie(cookie))
        return;
    for (const QNetworkCookie& existing : allCookies()) {
        // Cookies that attach copied into the store come back through cookieAdded; an equal one in
        // the jar ends the exchange without another save.
        if (sameCookie(existing, cookie))
            return;
    }
    insertCookie(cookie);
    save();
    if (cookie.name() == "UserID" && cookie.value() != m_userId.toLocal8Bit() && m_store &&
        !m_libraryHost.isEmpty() && hostOf(cookie) == m_libraryHost) {
        // Requests to the library carry the user's own id whatever a page stored; the jar (and
        // so the file) keeps the stored value.
        QNetworkCookie own("UserID", m_userId.toLocal8Bit());
        // Taking over path and domain makes this cookie replace the page's in the store instead of
        // standing beside it.
        own.setPath(cookie.path());
        own.setDomain(cookie.domain());
        m_store->setCookie(own);
    }
}

void PersistentCookieJar::storeRemoved(const QNetworkCookie& cookie)
{
    // deleteCookie is false when the jar held no such cookie, which spares a needless write.
    if (deleteCookie(cookie))
        save();
}
