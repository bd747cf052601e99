#pragma once

#include <QString>
#include <QStringList>
#include <QWebEnginePage>

class QWebEngineLoadingInfo;

// A library page: the user agent names the program, and a page that cannot be loaded is
// replaced by the program's own error page (the engine's error page is off). Certificate errors
// are refused.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // "PlenoraPlayer/1.0.1.r11205".
    static QString userAgentProduct();
    // `defaultAgent` with every occurrence of `applicationName` (case-sensitive) replaced by the
    // product text.
    static QString userAgentFor(const QString& defaultAgent, const QString& applicationName);

    // The error page template filled with the page title, the message title and the messages
    // (one paragraph each); null when the template cannot be read.
    static QString errorPage(const QString& title, const QString& messageTitle,
                             const QStringList& messages);
    // Shows the error page in place of the current page; nothing when the template is missing.
    void error(const QString& title, const QString& messageTitle, const QStringList& messages);

signals:
    // The error page has been put in place of a page that failed to load.
    void errorPageShown();

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
};
