#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The form the library view posts to the redirect server when the library is entered: it tells
// the server about the program, the user, the interface language and the installed sound banks,
// and the server answers with the page to show. Keys are walked in ascending order everywhere.
//
// The nested "parameters" value is a serialized array, "a:<n>:{s:<len>:"<key>";s:<len>:"<value>";
// ...}", whose lengths count UTF-8 bytes (what the server's reader counts). The body is
// application/x-www-form-urlencoded with every key and value percent-encoded.
class LibraryEntryForm
{
public:
    using Map = QMap<QString, QString>;

    // The program's entries: action, product, revision, edition, userid (the setting
    // "updater/userid", default "NOID", upper-cased), os, osversion, lang and service.
    static Map requestParameters(const QString& language);
    // The start page's form: "redirect" ("true" once the user asked not to see the start page
    // again) and one entry "<bank id>" = "true" per installed bank.
    static Map startPage(const QString& language, bool redirect, const QStringList& bankIds);
    // The form of one score's page: "open_kvx_id" and the bank entries, no "redirect".
    static Map scorePage(const QString& language, int scoreId, const QStringList& bankIds);

    static QString serializeParameterMap(const Map& map);
    static QByteArray body(const Map& map);

private:
    static Map withParameters(const QString& language, Map parameters, const QStringList& bankIds);
};
