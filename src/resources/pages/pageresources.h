#pragma once

#include <QString>

// Compiled-in documents: the local pages of the online library and the licence texts,
// registered by linking this library.
class PageResources
{
public:
    // Plain loading notice shown while the library starts.
    static QString loadingPagePath();
    // Error page template with %1 (title), %2 (message title) and %3 (messages).
    static QString errorPagePath();
    // Licence text for "en", "fr" or "de" (UTF-8 plain text).
    static QString licencePath(const QString& languageCode);
};
