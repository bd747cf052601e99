#pragma once

#include <QString>
#include <QUrl>

// Addresses of the online services: the library's web site, the redirect server, the update
// service, the support form and the sound-bank shop. Each is a user setting (organisation
// "Velmora Music", application "Plenora Player") that an environment variable overrides:
//
//   service         setting                 environment
//   library site    "online/librarySite"     PLENORA_LIBRARY_SITE
//   redirect        "online/redirectServer"  PLENORA_REDIRECT_SERVER
//   update service  "online/updateService"   PLENORA_UPDATE_SERVICE
//   support form    "online/supportForm"     PLENORA_SUPPORT_FORM
//   sound-bank shop "online/soundBankShop"   PLENORA_SOUNDBANK_SHOP
//
// Values are base addresses ("https://host[:port][/path]"). Only https is accepted for remote
// hosts: plain http is upgraded to https unless the host is a loopback address; any other scheme
// or a value that is not an absolute URL gives the built-in default.
class LibraryEndpoints
{
public:
    enum Service
    {
        LibrarySite,
        RedirectServer,
        UpdateService,
        SupportForm,
        SoundBankShop
    };

    // The service's base address as configured (checked as above).
    static QUrl url(Service service);
    // The base address with `script` appended as the last path segment ("updater2.php").
    static QUrl scriptUrl(Service service, const QString& script);

    static QString settingKey(Service service);
    static const char* environmentVariable(Service service);
    static QUrl defaultUrl(Service service);

    // `text` as a usable base address, or `fallback` (see above).
    static QUrl checkedUrl(const QString& text, const QUrl& fallback);
    // "localhost", 127.0.0.0/8 and ::1.
    static bool isLoopbackHost(const QString& host);

    // The platform the services are told about ("linux"): the update check, the library's entry
    // form and the report upload send it where a Windows build sends "win" or "win32".
    static QString platformName();
};
