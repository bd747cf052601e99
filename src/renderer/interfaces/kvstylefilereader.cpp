/*
 * Turns lines of key=value text into typed setter calls on a stylesheet, stopping at the first
 * line it can't accept. The read loop splits a line, asks the sheet for the key's type and hands
 * both to apply, which parses the text, passes integers, floats and strings through the
 * catalogue's limits and stores the result. A parse failure travels back as a return value and
 * becomes an error text only in fail.
 */
#include "renderer/interfaces/kvstylefilereader.h"

#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"

#include <QIODevice>
#include <QList>
#include <QStringList>
#include <QTextStream>

#include <optional>

const QString KVStyleFileReader::Header = QStringLiteral("Korvalin StyleSheet");

namespace {

// Splits "a,b,..." into exactly count base-10 integers.
std::optional<QList<int>> parseInts(const QString& text, qsizetype count)
{
    // Empty parts are kept so that a missing number is an error: "1,,3" fails on its empty part,
    // and "10,20," has three parts where a point needs two.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != count)
        return std::nullopt;
    QList<int> values;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        values.append(value);
    }
    return values;
}

// Sets key from text according to the key's type; false when text does not fit the type. A
// template cut to its length adds its key to cutTemplates.
bool apply(KVRendererStylesheet& sheet, StyleValueType type, const QString& key,
           const QString& text, QStringList& cutTemplates)
{
    bool ok = true;
    switch (type) {
    case StyleUnknown:
        break;
    case StyleBool:
        // Bool text can't fail: TRUE in any letter case is true, and all else, such as "1" or an
        // empty value, is false.
        sheet.setBoolValue(key, text.toUpper() == QLatin1String("TRUE"));
        break;
    case StyleInt: {
        const int value = text.toInt(&ok, 10);
        if (ok)
            sheet.setIntValue(key, KVStyleCatalogue::drawableValue(key, value));
        break;
    }
    case StyleFloat: {
        const float value = text.toFloat(&ok);
        if (ok)
            sheet.setFloatValue(key, KVStyleCatalogue::drawableValue(key, value));
        break;
    }
    case StyleString: {
        const QString kept = KVStyleCatalogue::drawableValue(key, text);
        // Cutting only shortens, so a changed length shows a cut: 1200 characters in a template
        // come back as at most 1000.
        if (kept.size() != text.size())
            cutTemplates.append(key);
        sheet.setStringValue(key, kept);
        break;
    }
    case StylePoint:
        if (const auto v = parseInts(text, 2))
            sheet.setPointValue(key, QPoint((*v)[0], (*v)[1]));
        else
            ok = false;
        break;
    case StyleSize:
        if (const auto v = parseInts(text, 2))
            sheet.setSizeValue(key, QSize((*v)[0], (*v)[1]));
        else
            ok = false;
        break;
    case StyleRect:
        if (const auto v = parseInts(text, 4))
            sheet.setRectValue(key, QRect((*v)[0], (*v)[1], (*v)[2], (*v)[3]));
        else
            ok = false;
        break;
    case StyleColor:
        if (const auto v = parseInts(text, 4))
            sheet.setColorValue(key, QColor((*v)[0], (*v)[1], (*v)[2], (*v)[3]));
        else
            ok = false;
        break;
    }
    return ok;
}

QString expectation(StyleValueType type)
{
    switch (type) {
    case StyleInt:
        return QStringLiteral("an integer");
    case StyleFloat:
        return QStringLiteral("a decimal number");
    case StylePoint:
        return QStringLiteral("a point x,y");
    case StyleSize:
        return QStringLiteral("a size width,height");
    case StyleRect:
        return QStringLiteral("a rectangle x,y,width,height");
    case StyleColor:
        return QStringLiteral("a colour red,green,blue,alpha");
    // Covers the types whose text apply accepts unconditionally, so read doesn't get here.
    default:
        return QStringLiteral("a value of the key's type");
    }
}

// Returns false so that a caller can report and leave in one statement. The message is inserted
// last, so a "%1" quoted from the file isn't taken for a placeholder.
bool fail(QString* error, qsizetype line, const QString& message)
{
    if (error)
        *error = QStringLiteral("line %1: %2").arg(line).arg(message);
    return false;
}

} // namespace

bool KVStyleFileReader::read(QIODevice& device, KVRendererStylesheet& sheet, QString* error,
                             QStringList* cutTemplates)
{
    // Gathered locally and handed over only on success, so a failed read leaves the caller's list
    // as it was.
    QStringList cut;
    QTextStream stream(&device);
    stream.setEncoding(QStringConverter::Utf8);

    if (stream.readLine() != Header)
        return fail(error, 1, QStringLiteral("the first line must be \"%1\"").arg(Header));

    qsizetype lineNumber = 1;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        ++lineNumber;
        // A line needs exactly one equals sign: a blank line gives one part and "a=b=c" three, and
        // both end the read, while "key=" passes with an empty value.
        const QStringList parts = line.split(QLatin1Char('='), Qt::KeepEmptyParts);
        if (parts.size() != 2)
            return fail(error, lineNumber, QStringLiteral("expected one key=value pair"));
        const QString& key = parts[0];
        const QString& value = parts[1];
        const StyleValueType type = sheet.type(key);
        if (!apply(sheet, type, key, value, cut))
            return fail(
                error, lineNumber,
                QStringLiteral("\"%1\" is not %2 for %3").arg(value, expectation(type), key));
    }
    if (stream.status() != QTextStream::Ok)
        return fail(error, lineNumber, QStringLiteral("read error"));
    if (cutTemplates) {
        cut.removeDuplicates();
        *cutTemplates = cut;
    }
    return true;
}
