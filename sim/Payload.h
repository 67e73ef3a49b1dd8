#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Little-endian field access on a message payload. Reads past the end give
// zero, as a receiver does for truncated version-2 payloads.
class Payload
{
public:
    explicit Payload(int length = 0)
        : m_bytes(length, '\0')
    {
    }
    explicit Payload(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    const QByteArray &bytes() const { return m_bytes; }

    quint8 u8(int offset) const;
    qint8 i8(int offset) const { return qint8(u8(offset)); }
    quint16 u16(int offset) const;
    qint16 i16(int offset) const { return qint16(u16(offset)); }
    quint32 u32(int offset) const;
    qint32 i32(int offset) const { return qint32(u32(offset)); }
    float f32(int offset) const;
    // A fixed-width text field, ending at the first zero byte.
    QString text(int offset, int width) const;
    QByteArray raw(int offset, int width) const;

    void setU8(int offset, quint8 v);
    void setU16(int offset, quint16 v);
    void setU32(int offset, quint32 v);
    void setU64(int offset, quint64 v);
    void setI16(int offset, qint16 v) { setU16(offset, quint16(v)); }
    void setI32(int offset, qint32 v) { setU32(offset, quint32(v)); }
    void setF32(int offset, float v);
    void setText(int offset, int width, const QString &text);
    void setRaw(int offset, const QByteArray &bytes);

private:
    void ensure(int size);
    QByteArray m_bytes;
};
