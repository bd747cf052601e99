/*
 * Produces the text of one style file in two passes. The first checks every override against the
 * catalogue and gathers them in a hash; the second walks the catalogue and writes a line per key,
 * taking the override where there is one and the default otherwise. Catalogue order therefore
 * decides the order of lines, whatever order the style lists its values in.
 */
#include "stylegen/stylefilewriter.h"

#include "renderer/interfaces/kvstylecatalogue.h"
#include "renderer/interfaces/kvstylefilereader.h"
#include "stylegen/builtinstyles.h"

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <charconv>

namespace {

// The one variant type accepted for each style type; both the check in write() and formatValue()
// rely on it.
QMetaType::Type storedType(StyleValueType type)
{
    switch (type) {
    case StyleBool:
        return QMetaType::Bool;
    case StyleInt:
        return QMetaType::Int;
    case StyleFloat:
        return QMetaType::Float;
    case StyleString:
        return QMetaType::QString;
    case StylePoint:
        return QMetaType::QPoint;
    case StyleSize:
        return QMetaType::QSize;
    case StyleRect:
        return QMetaType::QRect;
    case StyleColor:
        return QMetaType::QColor;
    case StyleUnknown:
        break;
    }
    return QMetaType::UnknownType;
}

// Shortest text that reads back as exactly this float ("1", "13.2").
QString shortestFloat(float value)
{
    // The shortest form of a float needs far fewer than 64 characters, so the conversion does not
    // run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating zero, so the length has to come from the returned end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString joined(std::initializer_list<int> parts)
{
    QStringList texts;
    for (int part : parts)
        texts.append(QString::number(part));
    return texts.join(QLatin1Char(','));
}

} // namespace

QString StyleFileWriter::formatValue(StyleValueType type, const QVariant& value)
{
    // Types must match exactly: an int given for a float key yields empty text, not a converted
    // number.
    if (type == StyleUnknown || value.metaType().id() != storedType(type))
        return {};
    switch (type) {
    case StyleBool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case StyleInt:
        return QString::number(value.toInt());
    case StyleFloat:
        return shortestFloat(value.toFloat());
    case StyleString:
        return value.toString();
    case StylePoint: {
        const QPoint p = value.toPoint();
        return joined({p.x(), p.y()});
    }
    case StyleSize: {
        const QSize s = value.toSize();
        return joined({s.width(), s.height()});
    }
    case StyleRect: {
        const QRect r = value.toRect();
        // Width and height are written, not the right and bottom edges, which QRect reports as one
        // less than x + width and y + height.
        return joined({r.x(), r.y(), r.width(), r.height()});
    }
    case StyleColor: {
        const QColor c = value.value<QColor>();
        return joined({c.red(), c.green(), c.blue(), c.alpha()});
    }
    case StyleUnknown:
        break;
    }
    return {};
}

// error must point to a string; it is set only on failure. Success always returns at least the
// header line, so an empty array is a clear sign of failure.
QByteArray StyleFileWriter::write(const BuiltinStyle& style, QString* error)
{
    QHash<QString, QVariant> overrides;
    for (const auto& [key, value] : style.overrides) {
        const KVStyleDefault* entry = KVStyleCatalogue::find(key);
        if (!entry) {
            *error = QStringLiteral("%1: unknown key %2").arg(style.fileName, key);
            return {};
        }
        // Checked here because formatValue() would only return empty text, which looks the same as
        // an empty string value and would be written as "key=".
        if (value.metaType().id() != storedType(entry->type)) {
            *error = QStringLiteral("%1: %2 is given a value of the wrong type")
                         .arg(style.fileName, key);
            return {};
        }
        // A repeated key replaces the earlier value.
        overrides.insert(key, value);
    }

    QString text = KVStyleFileReader::Header + QLatin1Char('\n');
    for (const KVStyleDefault& entry : KVStyleCatalogue::defaults()) {
        if (BuiltinStyles::omittedKeys().contains(entry.key))
            continue;
        const QString value = formatValue(entry.type, overrides.value(entry.key, entry.value));
        // An equals sign separates key from value and a line break ends the entry, so text
        // containing either is refused.
        if (value.contains(QLatin1Char('=')) || value.contains(QLatin1Char('\n')) ||
            value.contains(QLatin1Char('\r'))) {
            *error = QStringLiteral("%1: the value of %2 cannot be written in a style file")
                         .arg(style.fileName, entry.key);
            return {};
        }
        text += entry.key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return text.toUtf8();
}
