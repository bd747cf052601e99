/*
 * Puts the user-interface language on outgoing requests: the constructor reduces it to a value fit
 * for a header, and createRequest adds it before the base class sends the request.
 */
#include "online/networkaccessmanager.h"

#include "os/usersettings.h"

#include <QNetworkRequest>

NetworkAccessManager::NetworkAccessManager(const QString& language, QObject* parent)
    : QNetworkAccessManager(parent), m_language(acceptLanguage(language))
{
}

QString NetworkAccessManager::acceptLanguage(const QString& language)
{
    // "C" names no language.
    return isPlainLanguageTag(language) && language != QLatin1String("C") ? language
                                                                          : QStringLiteral("en");
}

QNetworkReply* NetworkAccessManager::createRequest(Operation operation,
                                                   const QNetworkRequest& request,
                                                   QIODevice* outgoingData)
{
    // The request comes in const, so the header goes on a copy, where it replaces an
    // Accept-Language set by the caller.
    QNetworkRequest copy(request);
    copy.setRawHeader("Accept-Language", m_language.toUtf8());
    return QNetworkAccessManager::createRequest(operation, copy, outgoingData);
}
