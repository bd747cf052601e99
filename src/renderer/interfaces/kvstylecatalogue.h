#pragma once

#include "renderer/interfaces/stylevaluetype.h"

#include <QList>
#include <QString>
#include <QVariant>

// One style key with its type and built-in default. The value holds a bool, int, float,
// QString or QColor according to type.
struct KVStyleDefault
{
    QString key;
    StyleValueType type = StyleUnknown;
    QVariant value;
};

// Every style key the renderer knows, with its type and built-in default. This is the one place
// that lists them: the default stylesheet, the style-file loader and the built-in style files
// are all derived from it.
class KVStyleCatalogue
{
public:
    // Number of text-font roles and of keys in all.
    static constexpr int FontRoleCount = 37;
    static constexpr int KeyCount = 337;

    // All keys in a fixed order: the four keys of each text-font role (name, size, italic,
    // bold), then the global, page header and footer, running text, system, staff, standard
    // notation and tablature keys.
    static const QList<KVStyleDefault>& defaults();

    // The entry of key, or null when the catalogue has no such key.
    static const KVStyleDefault* find(const QString& key);

    // "Global/Font/<role>/<attribute>", attribute being "name", "size", "italic" or "bold".
    static QString fontKey(const QString& role, const QString& attribute);
};
