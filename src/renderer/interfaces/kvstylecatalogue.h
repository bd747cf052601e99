#pragma once

#include "renderer/interfaces/stylevaluetype.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The values of a numeric style key that still give a page the renderer can draw.
struct KVStyleRange
{
    double min = 0.0;
    double max = 0.0;
};

// One style key with its type and built-in default. The value holds a bool, int, float,
// QString or QColor according to type. Keys that size, space, scale or time what is drawn have
// a drawable range; choices (modes, alignments, letters) have none.
struct KVStyleDefault
{
    QString key;
    StyleValueType type = StyleUnknown;
    QVariant value;
    std::optional<KVStyleRange> drawable;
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

    // value brought into the drawable range of key; a value that is not a number becomes the
    // key's default. Keys without a range keep any value.
    static float drawableValue(const QString& key, float value);
    static int drawableValue(const QString& key, int value);

    // Characters a page header or footer template ("Header/Title", "Odd/OddFooter", ...) keeps:
    // each is laid out and drawn on every page.
    static constexpr qsizetype MaxTemplateLength = 1000;
    // Whether key is a page header or footer template.
    static bool isPageTemplate(const QString& key);
    // value cut to MaxTemplateLength characters (never inside a surrogate pair) when key is a
    // page header or footer template; any other text unchanged.
    static QString drawableValue(const QString& key, const QString& value);
    // text cut to MaxTemplateLength characters, never inside a surrogate pair: a template, or
    // the text a template expands into.
    static QString drawableTemplateText(const QString& text);

    // "Global/Font/<role>/<attribute>", attribute being "name", "size", "italic" or "bold".
    static QString fontKey(const QString& role, const QString& attribute);
};
