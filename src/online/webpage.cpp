#include "online/webpage.h"

#include "resources/pages/pageresources.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Chromium's code for a load that was cancelled (by a newer navigation, for instance).
constexpr int LoadAborted = -3;

} // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::loadingChanged);
    connect(this, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
}

QString WebPage::userAgentProduct()
{
    return QStringLiteral("%1/%2.r%3")
        .arg(QStringLiteral("PlenoraPlayer"), QStringLiteral("%1.%2.%3").arg(1).arg(0).arg(1),
             QStringLiteral("%1").arg(11205));
}

QString WebPage::userAgentFor(const QString& defaultAgent, const QString& applicationName)
{
    if (applicationName.isEmpty())
        return defaultAgent;
    return QString(defaultAgent).replace(applicationName, userAgentProduct(), Qt::CaseSensitive);
}

QString WebPage::errorPage(const QString& title, const QString& messageTitle,
                           const QStringList& messages)
{
    QFile file(PageResources::errorPagePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
        .arg(title)
        .arg(messageTitle)
        .arg(messages.join(QStringLiteral("</p><p>")));
}

void WebPage::error(const QString& title, const QString& messageTitle, const QStringList& messages)
{
    const QString html = errorPage(title, messageTitle, messages);
    if (!html.isNull())
        setHtml(html, QUrl());
}

void WebPage::loadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        info.errorCode() == LoadAborted)
        return;
    QString html = errorPage(tr("Error"), tr("Unable to reach Plenora."),
                             {tr("Please check your network settings.")});
    if (html.isNull())
        html = QStringLiteral("<body/>");
    // Replace the failed page once the engine is done with it.
    QMetaObject::invokeMethod(
        this,
        [this, html] {
            setHtml(html, QUrl());
            emit errorPageShown();
        },
        Qt::QueuedConnection);
}
