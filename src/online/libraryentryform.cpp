/*
 * Builds the form posted on entering the library in two layers. The page's own entries and the
 * bank ids are serialized into one string, which becomes the "parameters" value among the
 * program's entries; body() then encodes the whole map for posting.
 */
#include "online/libraryentryform.h"

#include "online/libraryendpoints.h"
#include "os/usersettings.h"

#include <QSettings>
#include <QUrl>

LibraryEntryForm::Map LibraryEntryForm::requestParameters(const QString& language)
{
    // "NOID" stands in only when the setting does not exist; a stored empty value is sent empty.
    const QString userId =
        userSettings().value(QStringLiteral("updater/userid"), QStringLiteral("NOID")).toString();
    return {
        {QStringLiteral("action"), QStringLiteral("page")},
        {QStringLiteral("product"), QStringLiteral("plenora")},
        {QStringLiteral("revision"), QStringLiteral("%1").arg(11205)},
        {QStringLiteral("edition"), QStringLiteral("plenora")},
        {QStringLiteral("userid"), userId.toUpper()},
        {QStringLiteral("os"), LibraryEndpoints::platformName()},
        {QStringLiteral("osversion"), QStringLiteral("none")},
        {QStringLiteral("lang"), language},
        {QStringLiteral("service"), QStringLiteral("Plenora")},
    };
}

LibraryEntryForm::Map LibraryEntryForm::withParameters(const QString& language, Map parameters,
                                                       const QStringList& bankIds)
{
    // The ids are map keys, so a repeated id gives one entry, and an id equal to a page entry's
    // key replaces its value.
    for (const QString& id : bankIds)
        parameters.insert(id, QStringLiteral("true"));
    Map form = requestParameters(language);
    form.insert(QStringLiteral("parameters"), serializeParameterMap(parameters));
    return form;
}

LibraryEntryForm::Map LibraryEntryForm::startPage(const QString& language, bool redirect,
                                                  const QStringList& bankIds)
{
    return withParameters(
        language,
        {{QStringLiteral("redirect"), redirect ? QStringLiteral("true") : QStringLiteral("false")}},
        bankIds);
}

LibraryEntryForm::Map LibraryEntryForm::scorePage(const QString& language, int scoreId,
                                                  const QStringList& bankIds)
{
    return withParameters(language, {{QStringLiteral("open_kvx_id"), QString::number(scoreId)}},
                          bankIds);
}

// One entry "redirect" = "false" gives a:1:{s:8:"redirect";s:5:"false";}. Quotes inside an item
// need no escaping because the length says where it ends.
QString LibraryEntryForm::serializeParameterMap(const Map& map)
{
    QString text = QStringLiteral("a:%1:{").arg(map.size());
    // Concatenated, not arg()-chained: a key or value may itself hold "%1".
    auto entry = [](const QString& item) {
        // The length is taken from the UTF-8 form: "é" counts as 2, although it is one QChar.
        return QStringLiteral("s:") + QString::number(item.toUtf8().size()) +
               QStringLiteral(":\"") + item + QStringLiteral("\";");
    };
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        text += entry(it.key()) + entry(it.value());
    return text + QLatin1Char('}');
}

QByteArray LibraryEntryForm::body(const Map& map)
{
    QByteArray body;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!body.isEmpty())
            body += '&';
        // Encoding also covers the serialized text, whose own "=" or "&" would otherwise break the
        // form apart.
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}
