#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Hands the program the links of the library's pages that never leave the page: links to a
// place in the same page ("#PartId=", "#preview="), which the web engine follows inside the
// page without asking. The view's page script catches their clicks and passes them here; the
// channel publishes this object as "PlnLinks". Like the page bridge it answers only while the
// page shown is the library's. GUI thread only.
class LibraryLinkRelay : public QObject
{
    Q_OBJECT
public:
    explicit LibraryLinkRelay(std::function<bool()> isCallerTrusted);
    ~LibraryLinkRelay() override;

signals:
    void linkClicked(const QUrl& link);

public slots:
    void follow(const QString& link);

private:
    std::function<bool()> m_isCallerTrusted;
};
