/*
 * Builds firmware test data in three matching forms: HEX text made here, HEX files made by the
 * external srec_cat, and the flash image that either should produce. All three take the same list
 * of address and bytes parts, so a test can compare one path against another. Each record,
 * including the address and end records, goes through record(), which adds the checksum.
 */
#include "support/HexFixtures.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace HexFixtures {

QByteArray pattern(int size, quint32 seed)
{
    QByteArray out(size, '\0');
    // The arithmetic is unsigned and wraps, so a seed gives the same bytes on every run. The added
    // constant makes seed 0 start at 12345, since the shifts and XORs below would never leave
    // zero.
    quint32 x = seed * 2654435761u + 12345u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x >> 11);
    }
    return out;
}

QString record(quint8 type, quint16 offset, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(offset >> 8));
    bytes.append(char(offset & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    quint8 sum = 0;
    for (const char b : bytes)
        sum = quint8(sum + quint8(b));
    // The checksum makes all bytes of the record add up to 0 modulo 256. For
    // extendedAddress(0x0800) the bytes 02 00 00 04 08 00 sum to 0x0E, so F2 is appended and the
    // text is ":020000040800F2". A sum of 0 wraps to 00.
    bytes.append(char(quint8(0x100 - sum)));
    return QLatin1Char(':') + QString::fromLatin1(bytes.toHex().toUpper());
}

QString extendedAddress(quint16 upper)
{
    QByteArray d;
    d.append(char(upper >> 8));
    d.append(char(upper & 0xFF));
    return record(0x04, 0, d);
}

QByteArray hexText(const QVector<Part> &parts)
{
    QByteArray out;
    for (const Part &p : parts) {
        // No real upper half equals -1, so each part that has bytes begins with its own address
        // record, even in the same 64 KiB window as the part before.
        int upper = -1;
        int i = 0;
        while (i < p.second.size()) {
            const quint32 address = p.first + quint32(i);
            if (int(address >> 16) != upper) {
                upper = int(address >> 16);
                out += extendedAddress(quint16(upper)).toLatin1() + '\n';
            }
            // A record must not cross a 64 KiB boundary, as its offset has only 16 bits. For 32
            // bytes at 0x0800FFF8 the first chunk is 8 bytes, then comes an address record for
            // 0x0801, then chunks of 16 and 8.
            const int chunk = qMin(qMin(16, p.second.size() - i), int(0x10000 - (address & 0xFFFF)));
            out += record(0x00, quint16(address & 0xFFFF), p.second.mid(i, chunk)).toLatin1() + '\n';
            i += chunk;
        }
    }
    out += record(0x01, 0, QByteArray()).toLatin1() + '\n';
    return out;
}

QString writeFile(const QString &name, const QByteArray &text)
{
    const QString path = QDir(TestEnv::tempRoot()).filePath(name);
    // `name` may contain subfolders, which are created first; a file already there is overwritten.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    return path;
}

QString srecCat()
{
    return QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
}

bool srecCatHex(const QVector<Part> &parts, const QString &hexPath, QString *error)
{
    const QString tool = srecCat();
    if (tool.isEmpty()) {
        if (error)
            *error = QStringLiteral("srec_cat is not installed");
        return false;
    }
    QStringList args;
    for (int i = 0; i < parts.size(); ++i) {
        // Each part becomes its own binary, such as "app.hex.part0.bin", placed directly in the
        // temporary root whatever folder hexPath names.
        const QString bin = writeFile(QStringLiteral("%1.part%2.bin").arg(QFileInfo(hexPath).fileName()).arg(i),
                                      parts.at(i).second);
        args << bin << QStringLiteral("-binary") << QStringLiteral("-offset")
             << QStringLiteral("0x%1").arg(parts.at(i).first, 8, 16, QLatin1Char('0'));
    }
    args << QStringLiteral("-o") << hexPath << QStringLiteral("-intel") << QStringLiteral("-output_block_size=16");
    QProcess p;
    p.start(tool, args);
    // Also covers a tool that could not be started and one still running after 30 seconds.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("srec_cat failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

QByteArray expectedFlash(const QVector<Part> &parts, quint32 base, int size)
{
    QByteArray flash(size, char(0xFF));
    // Every part must lie inside the range from base to base + size. With base 0x08000000 a part
    // at 0x08004000 lands at index 0x4000; where parts overlap, the later one wins.
    for (const Part &p : parts)
        flash.replace(int(p.first - base), p.second.size(), p.second);
    return flash;
}

} // namespace HexFixtures
