#pragma once

#include <QNetworkAccessManager>
#include <QString>

// The library's network access for requests the program makes itself: every request carries
// the user-interface language as "Accept-Language".
class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit NetworkAccessManager(const QString& language, QObject* parent = nullptr);

    const QString& language() const { return m_language; }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QString m_language;
};
