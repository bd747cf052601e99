#pragma once

#include <QNetworkAccessManager>
#include <QString>

// The library's network access for requests the program makes itself: every request carries
// the user-interface language as "Accept-Language".
class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    // `language` is sent as acceptLanguage makes it.
    explicit NetworkAccessManager(const QString& language, QObject* parent = nullptr);

    // The language as sent in "Accept-Language": a plain language tag as it is, anything else
    // (empty, "C", a list, a text with line breaks or other bytes a header cannot carry) "en".
    static QString acceptLanguage(const QString& language);

    const QString& language() const { return m_language; }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QString m_language;
};
