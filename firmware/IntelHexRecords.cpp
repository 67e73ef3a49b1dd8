/*
 * Parses Intel HEX text into records and refuses the whole text at the first fault.
 * readIntelHexRecords takes one line at a time through size limits, form, checksum and type
 * checks, in that order, so each step can rely on the ones before it. The records come out in file
 * order, with the end-of-file record last, and callers pick the types they need. hexValue is a
 * separate, lenient conversion that shares only the digit lookup.
 */
#include "firmware/IntelHexRecords.h"

#include <QIODevice>

namespace {

// Gives -1 for anything but a hex digit; hexValue counts that as 0, while the record reader
// refuses the line.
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
        // "1G" gives 16: first 0 * 16 + 1, then 1 * 16 + 0. With more than eight digits the upper
        // ones drop out by unsigned wrap-around.
        value = value * 16u + quint32(d < 0 ? 0 : d);
    }
    return value;
}

bool readIntelHexRecords(QIODevice &device, QVector<IntelHexRecord> &records, int &lineCount, QString &error)
{
    using namespace IntelHexLimits;
    records.clear();
    error.clear();
    lineCount = 0;
    qint64 textBytes = 0;
    qint64 dataBytes = 0;
    QVector<quint16> windows;
    bool ended = false;
    auto refuse = [&](int line, const QString &what) {
        // Returns false so that a check can report and leave in one statement. The records read so
        // far are dropped, so a caller never gets half an image.
        error = lineError(line, what);
        records.clear();
        return false;
    };
    while (!device.atEnd()) {
        // Never more than one record's worth at a time: a file of one endless
        // line must not be read into memory whole.
        const QByteArray raw = device.readLine(kMaxLineBytes + 1);
        ++lineCount;
        const int line = lineCount;
        // The limit counts the line end too, so 600 bytes pass and 601 do not. A piece without a
        // line end is accepted only when the device has no more data, as for the last line.
        if (raw.size() > kMaxLineBytes || (!raw.endsWith('\n') && !device.atEnd()))
            return refuse(line, QStringLiteral("line is longer than %1 characters").arg(kMaxLineBytes));
        textBytes += raw.size();
        if (textBytes > kMaxFileBytes)
            return refuse(line,
                          QStringLiteral("the file is larger than %1 MiB; no firmware image is that large")
                              .arg(kMaxFileBytes / (1024 * 1024)));
        // The text ends at the first NUL, like a C string.
        const int nul = raw.indexOf('\0');
        // Latin-1 maps each byte to one character, so a stray non-ASCII byte still reaches the
        // digit check.
        QString text = QString::fromLatin1(nul >= 0 ? raw.left(nul) : raw);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.isEmpty())
            continue;
        if (ended)
            return refuse(line, QStringLiteral("record after the end-of-file record"));

        if (text.at(0) != QLatin1Char(':'))
            return refuse(line, QStringLiteral("record does not start with ':'"));
        const QString body = text.mid(1);
        // Ten digits are the five bytes found in every record: count, two address bytes, type and
        // checksum.
        if (body.size() < 10 || body.size() % 2 != 0)
            return refuse(line, QStringLiteral("record has a malformed length"));
        QByteArray bytes;
        bytes.reserve(body.size() / 2);
        for (int i = 0; i < body.size(); i += 2) {
            const int hi = digitValue(body.at(i)), lo = digitValue(body.at(i + 1));
            if (hi < 0 || lo < 0)
                return refuse(line, QStringLiteral("record holds a character that is not a hex digit"));
            bytes.append(char(hi * 16 + lo));
        }
        const int count = quint8(bytes.at(0));
        if (bytes.size() != count + 5)
            return refuse(line, QStringLiteral("byte count %1 does not match the record's length").arg(count));
        // The checksum byte is included, so the low byte of the sum must be 0. For :00000001FF it
        // is 0x01 + 0xFF = 0x100, which leaves 0.
        quint8 sum = 0;
        for (const char b : bytes)
            sum = quint8(sum + quint8(b));
        if (sum != 0)
            return refuse(line, QStringLiteral("bad record checksum"));
        IntelHexRecord record;
        record.line = line;
        record.offset = quint16((quint8(bytes.at(1)) << 8) | quint8(bytes.at(2)));
        record.type = quint8(bytes.at(3));
        record.data = bytes.mid(4, count);
        switch (record.type) {
        case 0x00:
            dataBytes += count;
            if (dataBytes > kMaxDataBytes)
                return refuse(line,
                              QStringLiteral("the image holds more than %1 KiB; no supported controller has that "
                                             "much flash")
                                  .arg(kMaxDataBytes / 1024));
            break;
        case 0x01:
            if (count != 0)
                return refuse(line, QStringLiteral("end-of-file record must hold no data"));
            ended = true;
            break;
        case 0x05:
            break;
        case 0x04: {
            if (count != 2)
                return refuse(line, QStringLiteral("extended linear address record must hold 2 bytes"));
            const quint16 window = quint16((quint8(record.data.at(0)) << 8) | quint8(record.data.at(1)));
            // Only a window not seen before counts towards the limit; switching back and forth
            // between two windows stays at 2.
            if (!windows.contains(window)) {
                windows.append(window);
                if (windows.size() > kMaxWindows)
                    return refuse(
                        line, QStringLiteral("the image spreads over more than %1 address windows").arg(kMaxWindows));
            }
            break;
        }
        case 0x02:
        case 0x03:
            return refuse(line,
                          QStringLiteral("unsupported record type %1 (segment addressing)")
                              .arg(record.type, 2, 16, QLatin1Char('0')));
        default:
            return refuse(line, QStringLiteral("unknown record type %1").arg(record.type, 2, 16, QLatin1Char('0')));
        }
        records.append(record);
    }
    if (!ended) {
        error = QStringLiteral("the file ends without its end-of-file record (line %1); it may be cut short")
                    .arg(lineCount);
        records.clear();
        return false;
    }
    return true;
}
