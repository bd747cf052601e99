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

// A cookie's domain without the leading dot of a domain cookie.
QString domainHost(const QNetworkCookie& cookie)
{
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return domain;
}

bool sameCookie(const QNetworkCookie& a, const QNetworkCookie& b)
{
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
    load(fileName);
}

PersistentCookieJar::~PersistentCookieJar()
{
    save();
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

void PersistentCookieJar::load(const QString& fileName)
{
    m_fileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setAllCookies({});
        return;
    }
    const QByteArray data = file.readAll();
    QByteArray plain;
    if (!SessionCipher::isProtected(data))
        plain = data;
    else if (!SessionCipher::open(m_keys.key(), data, plain))
        qWarning().noquote() << "The session file" << fileName
                             << "cannot be opened with this user's key; starting without cookies";
    setAllCookies(parseLines(plain));
}

bool PersistentCookieJar::save()
{
    QByteArray plain;
    for (const QNetworkCookie& cookie : allCookies()) {
        if (keep(cookie))
            plain += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    }
    const QByteArray sealed = SessionCipher::seal(m_keys.key(), plain);
    if (sealed.isEmpty() || m_fileName.isEmpty())
        return false;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(sealed) != sealed.size() || !file.commit())
        return false;
    // The temporary file may have been made before the permissions applied.
    QFile::setPermissions(m_fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QList<QNetworkCookie> PersistentCookieJar::cookiesForUrl(const QUrl& url) const
{
    QList<QNetworkCookie> cookies = QNetworkCookieJar::cookiesForUrl(url);
    if (url.host() != m_libraryHost || m_libraryHost.isEmpty())
        return cookies;
    bool found = false;
    for (QNetworkCookie& cookie : cookies) {
        if (cookie.name() == "UserID") {
            found = true;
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
    save();
    return result;
}

bool PersistentCookieJar::isOwnUserIdCookie(const QNetworkCookie& cookie) const
{
    return cookie.name() == "UserID" && cookie.isSessionCookie() &&
           cookie.value() == m_userId.toLocal8Bit() && domainHost(cookie) == m_libraryHost;
}

void PersistentCookieJar::attach(QWebEngineCookieStore* store, const QUrl& library)
{
    m_store = store;
    if (!store)
        return;
    m_libraryHost = library.host();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &PersistentCookieJar::storeAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &PersistentCookieJar::storeRemoved);
    for (const QNetworkCookie& cookie : allCookies())
        store->setCookie(cookie);
    if (!m_libraryHost.isEmpty()) {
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
        if (sameCookie(existing, cookie))
            return;
    }
    insertCookie(cookie);
    save();
    if (cookie.name() == "UserID" && cookie.value() != m_userId.toLocal8Bit() && m_store &&
        !m_libraryHost.isEmpty() && domainHost(cookie) == m_libraryHost) {
        // Requests to the library carry the user's own id whatever a page stored; the jar (and
        // so the file) keeps the stored value.
        QNetworkCookie own("UserID", m_userId.toLocal8Bit());
        own.setPath(cookie.path());
        own.setDomain(cookie.domain());
        m_store->setCookie(own);
    }
}

void PersistentCookieJar::storeRemoved(const QNetworkCookie& cookie)
{
    if (deleteCookie(cookie))
        save();
}
