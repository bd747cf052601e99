/*
 * Maps requested font families to the installed ones through a single table that serves two paths.
 * resolve() answers direct look-ups from it, and registerShippedFonts() hands the same pairs to Qt
 * as substitutions, so a row added to the table takes effect in both.
 */
#include "renderer/kvfontfamilies.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

#include <cstdio>

namespace {

struct Mapping
{
    const char* requested;
    const char* family;
};

// Families of Windows and PostScript fonts, and the generic names, with the installed
// metric-compatible family that stands in for each.
constexpr Mapping kMappings[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Times Roman", "Liberation Serif"},
    {"serif", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"sans-serif", "Liberation Sans"},
    {"sans", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"monospace", "Liberation Mono"},
};

} // namespace

QString KVFontFamilies::resolve(const QString& family)
{
    const QString trimmed = family.trimmed();
    for (const Mapping& m : kMappings) {
        // The whole trimmed name has to match: " arial " gives Liberation Sans, while "Arial
        // Black" matches no row and is returned as it came, spaces included.
        if (trimmed.compare(QLatin1String(m.requested), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(m.family);
    }
    return family;
}

bool KVFontFamilies::registerShippedFonts()
{
    // The lambda initialises a local static, so its body runs on the first call only. Later calls
    // return the stored result, and a failed load is not tried again.
    static const bool added = [] {
        for (const Mapping& m : kMappings)
            QFont::insertSubstitution(QString::fromLatin1(m.requested),
                                      QString::fromLatin1(m.family));
        QFile file(QStringLiteral(":/renderer/resources/Korvalin 6 Jazz.ttf"));
        const bool ok = file.open(QIODevice::ReadOnly) &&
                        QFontDatabase::addApplicationFontFromData(file.readAll()) != -1;
        if (!ok)
            std::fputs("[RENDERER] WARNING, UNABLE TO ADD JAZZ FONT !\n", stderr);
        return ok;
    }();
    return added;
}
