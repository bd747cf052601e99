/*
 * Sorts a followed link into a kind and builds the addresses and the script call used with the
 * library. read does the sorting: it first compares the link's origin with the library's, then
 * matches the text after "#", and a result keeps the kind Ignored until a branch has accepted the
 * link. The functions depend on their arguments alone, so they can be called in any order.
 */
#include "online/librarylink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

// The library's address with `path` after its own path.
QUrl withPath(const QUrl& library, const QString& path)
{
    // The base loses its trailing slashes because `path` brings its own: "/lib/" with
    // "/scores/7.kvx" gives "/lib/scores/7.kvx". Only the path of the copy changes, so a query in
    // the library's address stays.
    QUrl url = library;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

} // namespace

bool LibraryLink::isSameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    if (!a.isValid() || !b.isValid() || scheme.isEmpty() || scheme != b.scheme().toLower() ||
        a.host().isEmpty())
        return false;
    // An absent port is read as the scheme's default, so an http address without a port equals one
    // with port 80. Other schemes get -1, which still lets two absent ports match.
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

int LibraryLink::scoreId(const QString& text)
{
    // Anchored at the very end: "$" would let a final line break through.
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    // Nine digits at most keep toInt within int, as 999999999 is below 2147483647. "007" gives 7,
    // and "0" gives the same 0 as a refusal.
    if (!digits.match(text).hasMatch())
        return 0;
    return text.toInt();
}

LibraryLink LibraryLink::read(const QUrl& link, const QUrl& library)
{
    LibraryLink result;
    if (!link.isValid())
        return result;
    if (!isSameOrigin(link, library)) {
        // On another origin, anything but http or https with a host keeps the kind Ignored and an
        // empty address.
        if (isWebScheme(link.scheme().toLower()) && !link.host().isEmpty()) {
            result.m_kind = Foreign;
            result.m_url = link;
        }
        return result;
    }

    const QString text = link.toString();
    static const QRegularExpression score(QStringLiteral("#PartId=([0-9]+)$"));
    static const QRegularExpression preview(QStringLiteral("#preview=(.+)$"));
    if (const auto match = score.match(text); match.hasMatch()) {
        // A number that scoreId refuses, such as one of ten digits, leaves the link Ignored; it
        // does not fall through to Page.
        result.m_id = scoreId(match.captured(1));
        if (result.m_id > 0)
            result.m_kind = Score;
        return result;
    }
    if (const auto match = preview.match(text); match.hasMatch()) {
        const QStringList parts = match.captured(1).split(QLatin1Char('&'));
        // "a.mp3&12" gives the file "a.mp3" and the id "12"; a second "&" makes three parts, and
        // the link is ignored.
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return result;
        // The sound file is resolved against the library and must stay on its origin.
        const QUrl file = library.resolved(QUrl(parts[0], QUrl::StrictMode));
        if (!QUrl(parts[0], QUrl::StrictMode).isValid() || !isSameOrigin(file, library))
            return result;
        result.m_kind = Preview;
        result.m_previewId = parts[1];
        result.m_url = file;
        return result;
    }
    result.m_kind = Page;
    result.m_url = link;
    return result;
}

QString LibraryLink::setStateScript(const QString& id, const char* state, int value)
{
    // A one-element JSON array carries the id as a quoted, escaped string.
    const QByteArray array = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    const QString quoted = QString::fromUtf8(array.mid(1, array.size() - 2));
    // The three texts go in with one arg call, so a "%2" inside the id is not taken for a
    // placeholder.
    return QStringLiteral("setState(%1, '%2', %3);")
        .arg(quoted, QLatin1String(state), QString::number(value));
}

QUrl LibraryLink::searchUrl(const QUrl& library, const QString& text)
{
    QUrl url = library;
    const QByteArray once = QUrl::toPercentEncoding(text);
    url.setQuery(QStringLiteral("search=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(once))),
                 QUrl::StrictMode);
    return url;
}

QUrl LibraryLink::scorePageUrl(const QUrl& library, int id)
{
    return withPath(library, QStringLiteral("/open_kvx/%1").arg(id));
}

QUrl LibraryLink::scoreFileUrl(const QUrl& library, int id)
{
    return withPath(library, QStringLiteral("/scores/%1.kvx").arg(id));
}
