#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>

// Big-endian byte fixtures written out field by field.
class ByteBuilder
{
public:
    ByteBuilder& u8(std::initializer_list<int> values)
    {
        for (int value : values)
            m_bytes.append(char(quint8(value)));
        return *this;
    }
    ByteBuilder& i32(qint64 value)
    {
        const quint32 bits = quint32(value);
        return u8({int(bits >> 24) & 0xFF, int(bits >> 16) & 0xFF, int(bits >> 8) & 0xFF,
                   int(bits) & 0xFF});
    }
    ByteBuilder& i16(int value) { return u8({(value >> 8) & 0xFF, value & 0xFF}); }
    ByteBuilder& text(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    // A key as the stylesheet entry stores it: length byte, then the bytes.
    ByteBuilder& key(const QByteArray& name)
    {
        u8({int(name.size())});
        return text(name);
    }

    QByteArray bytes() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
