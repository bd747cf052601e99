/*
 * Builds resource paths for the bundled pages and licence texts; licencePath inserts the code as
 * given: "fr" selects licence_fr.txt.
 */
#include "resources/pages/pageresources.h"

QString PageResources::loadingPagePath()
{
    return QStringLiteral(":/pages/Plenora/loading.html");
}

QString PageResources::errorPagePath()
{
    return QStringLiteral(":/pages/Plenora/error.html");
}

QString PageResources::licencePath(const QString& languageCode)
{
    return QStringLiteral(":/licence/licence_%1.txt").arg(languageCode);
}
