/*
 * Rewrites the recorded commands of a QPicture so that its pens and brushes turn black while the
 * other records are copied as they are. recolourPicture() splits off the header, passes the rest
 * to recolourRecords() and joins the two again under a new checksum. Malformed data gives false
 * and leaves the picture untouched.
 */
#include "renderer/kvpicturerecolour.h"

#include <QBrush>
#include <QDataStream>
#include <QIODevice>
#include <QPen>
#include <QPicture>

namespace {

quint32 readBigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

QByteArray blackPen(const QByteArray& payload, int version)
{
    QPen pen;
    {
        // The pen is decoded and written back so that its width, style, cap and join survive. Both
        // streams need the picture's own version, since the encoding depends on it.
        QDataStream in(payload);
        in.setVersion(version);
        in >> pen;
    }
    pen.setColor(QColor(0, 0, 0));
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << pen;
    return out;
}

QByteArray blackBrush(int version)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << QBrush(Qt::black, Qt::SolidPattern);
    return out;
}

} // namespace

bool KVPictureRecolour::recolourRecords(const QByteArray& body, QByteArray* out, int streamVersion)
{
    qsizetype pos = 0;
    const qsizetype size = body.size();
    while (pos < size) {
        if (pos + 2 > size)
            return false;
        const auto cmd = static_cast<unsigned char>(body[pos]);
        qsizetype length = static_cast<unsigned char>(body[pos + 1]);
        qsizetype start = pos + 2;
        // A length byte of 255 means that the real length follows in four bytes: 300 is stored as
        // 255, 0, 0, 1, 44.
        if (length == 255) {
            if (start + 4 > size)
                return false;
            length = qsizetype(readBigEndian32(body.constData() + start));
            start += 4;
        }
        // On this or an earlier failure, out may already hold the preceding records, so the caller
        // has to discard it.
        if (length > size - start)
            return false;
        const QByteArray payload = body.mid(start, length);
        QByteArray rewritten;
        if (cmd == SetPen)
            rewritten = blackPen(payload, streamVersion);
        else if (cmd == SetBrush)
            rewritten = blackBrush(streamVersion);
        else
            rewritten = payload;

        out->append(char(cmd));
        // A rewritten record can differ in size from its source. Exactly 255 needs the long form
        // too, as that byte is the marker.
        if (rewritten.size() >= 255) {
            const auto n = quint32(rewritten.size());
            out->append(char(255));
            out->append(char(n >> 24));
            out->append(char(n >> 16));
            out->append(char(n >> 8));
            out->append(char(n));
        } else {
            out->append(char(rewritten.size()));
        }
        out->append(rewritten);
        pos = start + length;
    }
    return true;
}

bool KVPictureRecolour::recolourPicture(QPicture* picture)
{
    if (!picture || picture->isNull() || picture->size() == 0)
        return true;
    const QByteArray data(picture->data(), picture->size());
    if (data.size() < HeaderSize || !data.startsWith("QPIC"))
        return false;
    const int version =
        (static_cast<unsigned char>(data[6]) << 8) | static_cast<unsigned char>(data[7]);
    QByteArray body;
    if (!recolourRecords(data.mid(HeaderSize), &body, version))
        return false;
    QByteArray result = data.left(HeaderSize) + body;
    // The checksum covers everything from byte 6 on, version included, so it can be computed only
    // once header and body are joined.
    const quint16 sum = qChecksum(QByteArrayView(result.constData() + 6, result.size() - 6));
    result[4] = char(sum >> 8);
    result[5] = char(sum & 0xff);
    picture->setData(result.constData(), uint(result.size()));
    return true;
}
