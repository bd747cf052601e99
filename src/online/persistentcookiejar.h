#pragma once

#include "online/sessionkeystore.h"

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QString>

class QWebEngineCookieStore;

// The library's cookies, kept across runs in the session file. Every request to the library
// host carries the user's id as the cookie "UserID". The file holds one raw Set-Cookie value per
// line (persistent cookies that have not expired), sealed with the user's session key
// (SessionCipher) and written atomically with mode 0600; an older file of plain lines is read
// (only the library host's cookies) and written sealed at the next save. The jar holds at most
// MaxCookiesPerHost cookies of a host and MaxCookies in all: the oldest make room.
//
// The web engine keeps its own cookie store: attach() mirrors that store into the jar (and
// the jar's cookies into the store), so the file follows what the pages set.
class PersistentCookieJar : public QNetworkCookieJar
{
    Q_OBJECT
public:
    static constexpr int MaxCookiesPerHost = 50;
    static constexpr int MaxCookies = 1000;
    // Larger session files are not read.
    static constexpr qint64 MaxFileSize = 4 << 20;

    // The user id is the property "/user_id" of the register, upper-cased (empty when absent).
    // The key is kept beside the file, as "session.key", when no Secret Service answers.
    PersistentCookieJar(const QString& fileName, QObject* parent = nullptr);
    PersistentCookieJar(const QString& fileName, const QString& userId, const QString& keyFile,
                        QObject* parent = nullptr);
    ~PersistentCookieJar() override;

    // The property "/user_id" of the register, upper-cased; empty when absent.
    static QString registerUserId();

    const QString& fileName() const { return m_fileName; }
    const QString& userId() const { return m_userId; }
    // Requests to this host get "UserID" (default: the library site's host).
    void setLibraryHost(const QString& host) { m_libraryHost = host; }
    const QString& libraryHost() const { return m_libraryHost; }

    void load(const QString& fileName);
    // False when nothing was written (no key, or the file cannot be written).
    bool save();

    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    QList<QNetworkCookie> cookies() const { return allCookies(); }

    // Mirrors `store`: the jar's cookies and the library's "UserID" go into it, and the cookies
    // it adds or removes change the jar and the file.
    void attach(QWebEngineCookieStore* store, const QUrl& library);

    // Cookies of the plain form (one raw cookie per line; lines without a cookie skipped, the
    // first cookie of a line kept), without session and expired ones.
    static QList<QNetworkCookie> parseLines(const QByteArray& text);
    // The last cookies of the list that fit the limits per host and in all, in their order.
    static QList<QNetworkCookie> capped(const QList<QNetworkCookie>& cookies);
    // A cookie's domain without the leading dot of a domain cookie.
    static QString hostOf(const QNetworkCookie& cookie);

private:
    static bool keep(const QNetworkCookie& cookie);
    bool isOwnUserIdCookie(const QNetworkCookie& cookie) const;
    void storeAdded(const QNetworkCookie& cookie);
    void storeRemoved(const QNetworkCookie& cookie);

    QString m_fileName;
    QString m_userId;
    QString m_libraryHost;
    SessionKeyStore m_keys;
    QPointer<QWebEngineCookieStore> m_store;
};
