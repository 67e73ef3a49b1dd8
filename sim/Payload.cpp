/*
 * Reads and writes little-endian fields at byte offsets. The wider accessors are built from u8()
 * and setU8(), so the bounds check on reading and the growth on writing each sit in one place and
 * the result does not depend on the host's byte order.
 */
#include "sim/Payload.h"

#include <cstring>

quint8 Payload::u8(int offset) const
{
    return offset >= 0 && offset < m_bytes.size() ? quint8(m_bytes.at(offset)) : 0;
}

quint16 Payload::u16(int offset) const
{
    // A field cut off by the end keeps the bytes that are there: u16(2) on the bytes 01 02 03
    // gives 0x0003.
    return quint16(u8(offset) | (u8(offset + 1) << 8));
}

quint32 Payload::u32(int offset) const
{
    return quint32(u16(offset)) | (quint32(u16(offset + 2)) << 16);
}

float Payload::f32(int offset) const
{
    const quint32 bits = u32(offset);
    float v;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QString Payload::text(int offset, int width) const
{
    const QByteArray field = raw(offset, width);
    const int end = field.indexOf('\0');
    return QString::fromUtf8(end < 0 ? field : field.left(end));
}

QByteArray Payload::raw(int offset, int width) const
{
    // The result always has the full width, with zeros for bytes past the end.
    QByteArray out(width, '\0');
    for (int i = 0; i < width; ++i)
        out[i] = char(u8(offset + i));
    return out;
}

void Payload::ensure(int size)
{
    if (m_bytes.size() < size)
        m_bytes.append(QByteArray(size - m_bytes.size(), '\0'));
}

void Payload::setU8(int offset, quint8 v)
{
    // Writing past the end grows the payload with zeros: setU32(4, v) on an empty one leaves 8
    // bytes.
    ensure(offset + 1);
    m_bytes[offset] = char(v);
}

void Payload::setU16(int offset, quint16 v)
{
    setU8(offset, quint8(v));
    setU8(offset + 1, quint8(v >> 8));
}

void Payload::setU32(int offset, quint32 v)
{
    setU16(offset, quint16(v));
    setU16(offset + 2, quint16(v >> 16));
}

void Payload::setU64(int offset, quint64 v)
{
    setU32(offset, quint32(v));
    setU32(offset + 4, quint32(v >> 32));
}

void Payload::setF32(int offset, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    setU32(offset, bits);
}

void Payload::setText(int offset, int width, const QString &text)
{
    // Text that fills the width gets no zero byte at its end; shorter text is padded with zeros,
    // which also clears what was there before.
    const QByteArray utf8 = text.toUtf8().left(width);
    for (int i = 0; i < width; ++i)
        setU8(offset + i, i < utf8.size() ? quint8(utf8.at(i)) : 0);
}

void Payload::setRaw(int offset, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        setU8(offset + i, quint8(bytes.at(i)));
}
