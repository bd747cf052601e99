/*
 * Finds the address of each online service from an environment variable, a user setting or a
 * built-in default, in that order. Configured text passes through checkedUrl before use, and
 * scriptUrl builds on the checked result.
 */
#include "online/libraryendpoints.h"

#include "os/usersettings.h"

#include <QHostAddress>
#include <QSettings>

namespace {

struct Entry
{
    const char* key;
    const char* environment;
    const char* fallback;
};

const Entry& entry(LibraryEndpoints::Service service)
{
    // Indexed by the Service value, so the rows must stay in the order of that enum.
    static const Entry entries[] = {
        {"online/librarySite", "PLENORA_LIBRARY_SITE", "https://library.plenora.example"},
        {"online/redirectServer", "PLENORA_REDIRECT_SERVER", "https://start.plenora.example"},
        {"online/updateService", "PLENORA_UPDATE_SERVICE", "https://updates.plenora.example"},
        {"online/supportForm", "PLENORA_SUPPORT_FORM", "https://support.plenora.example"},
        {"online/soundBankShop", "PLENORA_SOUNDBANK_SHOP", "https://shop.plenora.example"},
    };
    return entries[static_cast<int>(service)];
}

} // namespace

QString LibraryEndpoints::settingKey(Service service)
{
    return QString::fromLatin1(entry(service).key);
}

const char* LibraryEndpoints::environmentVariable(Service service)
{
    return entry(service).environment;
}

QUrl LibraryEndpoints::defaultUrl(Service service)
{
    return QUrl(QString::fromLatin1(entry(service).fallback));
}

QUrl LibraryEndpoints::url(Service service)
{
    QString text = qEnvironmentVariable(environmentVariable(service));
    // An empty variable counts as unset. If the setting is empty too, checkedUrl returns the
    // default.
    if (text.isEmpty())
        text = userSettings().value(settingKey(service)).toString();
    return checkedUrl(text, defaultUrl(service));
}

QUrl LibraryEndpoints::scriptUrl(Service service, const QString& script)
{
    QUrl base = url(service);
    QString path = base.path();
    // Keeps a base path whole: "/base" with "updater2.php" gives "/base/updater2.php".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    base.setPath(path + script);
    return base;
}

QUrl LibraryEndpoints::checkedUrl(const QString& text, const QUrl& fallback)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    // An address carrying a user name or password is refused as well.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return fallback;
    url.setQuery(QString());
    url.setFragment(QString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme != QLatin1String("http"))
        return fallback;
    if (!isLoopbackHost(url.host())) {
        url.setScheme(QStringLiteral("https"));
        if (url.port() == 80)
            url.setPort(-1);
    }
    return url;
}

bool LibraryEndpoints::isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only literal addresses are parsed, with no name lookup; any other host name gives a null
    // address and counts as remote.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString LibraryEndpoints::platformName()
{
    return QStringLiteral("linux");
}
