#include "firmware/IntelHexRecords.h"

#include <QIODevice>

namespace {

int digitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString lineError(int line, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

} // namespace

quint32 hexValue(const QString &text)
{
    quint32 value = 0;
    for (const QChar c : text) {
        const int d = digitValue(c);
        value = value * 16u + quint32(d < 0 ? 0 : d);
    }
    return value;
}

bool readIntelHexRecords(QIODevice &device, QVector<IntelHexRecord> &records, int &lineCount, QString &error)
{
    records.clear();
    error.clear();
    lineCount = 0;
    bool ok = true;
    while (!device.atEnd()) {
        const QByteArray raw = device.readLine();
        ++lineCount;
        if (!ok)
            continue; // keep counting lines, the file is refused anyway
        // The text ends at the first NUL, like a C string.
        const int nul = raw.indexOf('\0');
        QString text = QString::fromLatin1(nul >= 0 ? raw.left(nul) : raw);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.isEmpty())
            continue;

        const int line = lineCount;
        if (text.at(0) != QLatin1Char(':')) {
            error = lineError(line, QStringLiteral("record does not start with ':'"));
            ok = false;
            continue;
        }
        const QString body = text.mid(1);
        if (body.size() < 10 || body.size() % 2 != 0) {
            error = lineError(line, QStringLiteral("record has a malformed length"));
            ok = false;
            continue;
        }
        QByteArray bytes;
        bytes.reserve(body.size() / 2);
        for (int i = 0; i < body.size(); i += 2) {
            if (digitValue(body.at(i)) < 0 || digitValue(body.at(i + 1)) < 0) {
                error = lineError(line, QStringLiteral("record holds a character that is not a hex digit"));
                ok = false;
                break;
            }
            bytes.append(char(hexValue(body.mid(i, 2))));
        }
        if (!ok)
            continue;
        const int count = quint8(bytes.at(0));
        if (bytes.size() != count + 5) {
            error = lineError(line, QStringLiteral("byte count %1 does not match the record's length").arg(count));
            ok = false;
            continue;
        }
        quint8 sum = 0;
        for (const char b : bytes)
            sum = quint8(sum + quint8(b));
        if (sum != 0) {
            error = lineError(line, QStringLiteral("bad record checksum"));
            ok = false;
            continue;
        }
        IntelHexRecord record;
        record.line = line;
        record.offset = quint16((quint8(bytes.at(1)) << 8) | quint8(bytes.at(2)));
        record.type = quint8(bytes.at(3));
        record.data = bytes.mid(4, count);
        switch (record.type) {
        case 0x00:
        case 0x01:
        case 0x05:
            break;
        case 0x04:
            if (count != 2) {
                error = lineError(line, QStringLiteral("extended linear address record must hold 2 bytes"));
                ok = false;
            }
            break;
        case 0x02:
        case 0x03:
            error = lineError(line,
                              QStringLiteral("unsupported record type %1 (segment addressing)")
                                  .arg(record.type, 2, 16, QLatin1Char('0')));
            ok = false;
            break;
        default:
            error = lineError(line, QStringLiteral("unknown record type %1").arg(record.type, 2, 16, QLatin1Char('0')));
            ok = false;
            break;
        }
        if (ok)
            records.append(record);
    }
    if (!ok)
        records.clear();
    return ok;
}
