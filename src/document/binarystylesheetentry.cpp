/*
 * Converts a stylesheet to and from big-endian records: a 32-bit count, then for each record a key
 * length byte, the Latin-1 key, a type byte and a value laid out by type. read() has readValue()
 * store each value and keeps what it has when the data ends early. write() has encodeValue() build
 * the values and leaves out entries that do not fit the format. Both sides must agree on each
 * layout, because a record carries no overall length to skip by.
 */
#include "document/binarystylesheetentry.h"

#include "document/musicfontpath.h"
#include "filesystem/filehandle.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString FontKey = QStringLiteral("Global/SVGFont");

qint64 bytesLeft(const filesystem::FileHandle& handle)
{
    return handle.size() - handle.pos();
}

// Reads one record's value and stores it; false when the entry ended inside the record. A number
// the stylesheet brings into its drawable range adds its key to clampedKeys, a template cut to
// its length to cutKeys.
bool readValue(filesystem::FileHandle& handle, int typeCode, const QString& key,
               KVRendererStylesheet& sheet, QStringList& clampedKeys, QStringList& cutKeys)
{
    // The type byte is the StyleValueType less one, as write() stores it: a byte of 0 selects the
    // enum's value 1.
    switch (typeCode + 1) {
    case StyleBool: {
        const bool value = handle.readByte() != 0;
        // Checked between reading and storing, here and in the other cases, so a value cut short
        // does not reach the sheet.
        if (handle.isEndOfData())
            return false;
        sheet.setBoolValue(key, value);
        return true;
    }
    case StyleInt: {
        const qint32 value = handle.readInt();
        if (handle.isEndOfData())
            return false;
        const qint32 drawn = KVStyleCatalogue::drawableValue(key, value);
        if (drawn != value)
            clampedKeys.append(key);
        sheet.setIntValue(key, drawn);
        return true;
    }
    case StyleFloat: {
        const float value = handle.readFloat();
        if (handle.isEndOfData())
            return false;
        const float drawn = KVStyleCatalogue::drawableValue(key, value);
        // NaN differs from itself, so a plain comparison would report a NaN that was left alone;
        // it counts as clamped only when a number replaced it.
        if (std::isnan(value) ? !std::isnan(drawn) : drawn != value)
            clampedKeys.append(key);
        sheet.setFloatValue(key, drawn);
        return true;
    }
    case StyleString: {
        const quint16 length = handle.readUShort();
        // The length is held against the bytes left before the text is read: a length of 500 with
        // 20 bytes left ends the reading here.
        if (handle.isEndOfData() || length > bytesLeft(handle))
            return false;
        const QByteArray bytes = handle.readBytes(length);
        if (handle.isEndOfData())
            return false;
        const QString text = QString::fromUtf8(bytes);
        const QString kept = KVStyleCatalogue::drawableValue(key, text);
        if (kept.size() != text.size())
            cutKeys.append(key);
        sheet.setStringValue(key, kept);
        return true;
    }
    case StylePoint: {
        const qint32 x = handle.readInt();
        const qint32 y = handle.readInt();
        if (handle.isEndOfData())
            return false;
        sheet.setPointValue(key, QPoint(x, y));
        return true;
    }
    case StyleSize: {
        const qint32 width = handle.readInt();
        const qint32 height = handle.readInt();
        if (handle.isEndOfData())
            return false;
        sheet.setSizeValue(key, QSize(width, height));
        return true;
    }
    case StyleRect: {
        const qint32 x = handle.readInt();
        const qint32 y = handle.readInt();
        const qint32 width = handle.readInt();
        const qint32 height = handle.readInt();
        if (handle.isEndOfData())
            return false;
        sheet.setRectValue(key, QRect(x, y, width, height));
        return true;
    }
    case StyleColor: {
        const QByteArray rgba = handle.readBytes(4);
        if (handle.isEndOfData() || rgba.size() != 4)
            return false;
        // A plain char may be signed, and 0xFF would then become -1, which is no valid colour
        // channel.
        sheet.setColorValue(
            key, QColor(quint8(rgba[0]), quint8(rgba[1]), quint8(rgba[2]), quint8(rgba[3])));
        return true;
    }
    default:
        // Unknown type codes carry no value.
        return true;
    }
}

// The value bytes of one key, or an empty array when the value cannot be encoded.
QByteArray encodeValue(const KVRendererStylesheet& sheet, const QString& key, StyleValueType type)
{
    QByteArray out;
    // Puts the highest byte first, to match the byte order read() sets: 258 becomes 00 00 01 02.
    auto putInt = [&out](qint32 value) {
        const quint32 bits = quint32(value);
        out.append(char(bits >> 24))
            .append(char(bits >> 16))
            .append(char(bits >> 8))
            .append(char(bits));
    };
    switch (type) {
    case StyleBool:
        out.append(char(sheet.boolValue(key, false) ? 1 : 0));
        break;
    case StyleInt:
        putInt(sheet.intValue(key, 0));
        break;
    case StyleFloat: {
        const float value = sheet.floatValue(key, 0.0f);
        quint32 bits;
        static_assert(sizeof bits == sizeof value);
        // The float's bits are copied, not its value converted, which would drop the fraction.
        std::memcpy(&bits, &value, sizeof bits);
        putInt(qint32(bits));
        break;
    }
    case StyleString: {
        const QByteArray utf8 = sheet.stringValue(key, QString()).toUtf8();
        // The length field has 16 bits and counts UTF-8 bytes, not characters. A longer text is
        // left out whole, since a wrapped length would make the reader take the rest of the text
        // for records.
        if (utf8.size() > std::numeric_limits<quint16>::max())
            return {};
        // An empty string still yields two zero bytes, so write() does not mistake it for a value
        // that cannot be encoded.
        out.append(char(utf8.size() >> 8)).append(char(utf8.size()));
        out.append(utf8);
        break;
    }
    case StylePoint: {
        const QPoint point = sheet.pointValue(key, QPoint(0, 0));
        putInt(point.x());
        putInt(point.y());
        break;
    }
    case StyleSize: {
        const QSize size = sheet.sizeValue(key, QSize(-1, -1));
        putInt(size.width());
        putInt(size.height());
        break;
    }
    case StyleRect: {
        const QRect rect = sheet.rectValue(key, QRect());
        putInt(rect.x());
        putInt(rect.y());
        putInt(rect.width());
        putInt(rect.height());
        break;
    }
    case StyleColor: {
        const QColor color = sheet.colorValue(key, QColor());
        out.append(char(color.red())).append(char(color.green()));
        out.append(char(color.blue())).append(char(color.alpha()));
        break;
    }
    case StyleUnknown:
        return {};
    }
    return out;
}

} // namespace

std::unique_ptr<KVRendererStylesheet> BinaryStylesheetEntry::read(filesystem::FileHandle& handle,
                                                                  const QStringList& fontFolders,
                                                                  QStringList* clampedKeys,
                                                                  QStringList* cutKeys)
{
    handle.setBigEndian();
    auto sheet = std::make_unique<KVRendererStylesheet>();
    // Taken before the records are read, since one of them may replace the font.
    const QString defaultFont = sheet->stringValue(FontKey, MusicFontPath::defaultFont());

    QStringList clamped;
    QStringList cut;
    // The count is only an upper bound: if it claims 1000 records but 100 bytes follow, at most 50
    // are tried.
    const quint32 count = handle.readUInt();
    // The smallest record is two bytes (empty key, unknown type code).
    const qint64 records =
        handle.isEndOfData() ? 0 : std::min({qint64(count), bytesLeft(handle) / 2, MaxRecords});
    for (qint64 i = 0; i < records; ++i) {
        const quint8 keyLength = handle.readByte();
        const QByteArray key = handle.readBytes(keyLength);
        const quint8 typeCode = handle.readByte();
        // One check covers the three reads above; the records stored before it remain in the
        // sheet.
        if (handle.isEndOfData())
            break;
        if (!readValue(handle, typeCode, QString::fromLatin1(key), *sheet, clamped, cut))
            break;
    }
    // A key clamped in several records is reported once.
    clamped.removeDuplicates();
    if (clampedKeys)
        *clampedKeys = clamped;
    cut.removeDuplicates();
    if (cutKeys)
        *cutKeys = cut;

    // Checked after the last record, because any record may set the font; one that is not
    // acceptable gives way to the font saved above.
    if (sheet->type(FontKey) == StyleString) {
        const QString font = sheet->stringValue(FontKey);
        if (!MusicFontPath::isAcceptable(font, fontFolders))
            sheet->setStringValue(FontKey, defaultFont);
    }
    return sheet;
}

bool BinaryStylesheetEntry::write(filesystem::FileHandle& handle,
                                  const KVRendererStylesheet& stylesheet)
{
    // Collected before anything is written, because the count goes first and is known only once
    // the unfit entries have been skipped.
    QByteArray records;
    quint32 written = 0;
    for (int i = 0; i < stylesheet.count(); ++i) {
        const QString key = stylesheet.keyAt(i);
        // toLatin1() cannot represent characters above 0xFF, so such a key would come back as a
        // different one. The 255 limit below is what the length byte can hold.
        const bool latin1 =
            std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        const QByteArray keyBytes = key.toLatin1();
        if (!latin1 || keyBytes.size() > 255)
            continue;
        const StyleValueType type = stylesheet.type(key);
        const QByteArray value = encodeValue(stylesheet, key, type);
        if (value.isEmpty())
            continue;
        records.append(char(keyBytes.size())).append(keyBytes);
        records.append(char(int(type) - 1)).append(value);
        ++written;
    }

    handle.setBigEndian();
    // True means that the count and all collected bytes were written; skipped entries do not make
    // it false.
    return handle.writeUInt(written) && handle.write(records) == records.size();
}
