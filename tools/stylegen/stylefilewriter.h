#pragma once

#include "renderer/interfaces/stylevaluetype.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct BuiltinStyle;

// Writes built-in style files in the text style format: the header line, then key=value for
// every catalogue key except BuiltinStyles::omittedKeys(), in catalogue order, each line ended by
// a line feed. Numbers are written in their shortest exact form, independent of any locale.
class StyleFileWriter
{
public:
    // The file text, or an empty array with error set when the style names a key that is not
    // in the catalogue, gives a value of the wrong type, or a text the format cannot carry.
    static QByteArray write(const BuiltinStyle& style, QString* error);

    // The value text of one key: True/False, decimal numbers, comma-separated components.
    // Empty when value does not hold the type.
    static QString formatValue(StyleValueType type, const QVariant& value);
};
