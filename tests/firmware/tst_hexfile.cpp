// The two HEX readers: the segmented image for the bootloader flasher and the
// flat image for the module transfer, built from the same files.
#include "firmware/IntelHex2ArrayConverter.h"
#include "firmware/IntelHexRecords.h"
#include "firmware/HexReader.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

using HexFixtures::extendedAddress;
using HexFixtures::record;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QString eof()
{
    return record(0x01, 0, QByteArray());
}

QByteArray join(const QStringList &lines, const char *lineEnd)
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toLatin1() + lineEnd;
    return out;
}

// "base:bytes" per segment, bytes in hex.
QStringList describe(const QVector<HexSegment> &segments)
{
    QStringList out;
    for (const HexSegment &s : segments) {
        out << QStringLiteral("%1:%2")
                   .arg(s.baseAddress, 8, 16, QLatin1Char('0'))
                   .arg(QString::fromLatin1(s.data.toHex()));
        if (s.size != s.data.size() || s.cursor != 0)
            out << QStringLiteral("bad size %1 or cursor %2").arg(s.size).arg(s.cursor);
    }
    return out;
}

QVector<uint8_t> flatOf(const QString &path, QString *refusal = nullptr)
{
    IntelHex2ArrayConverter converter;
    QSignalSpy ready(&converter, &IntelHex2ArrayConverter::signalDataReady);
    QSignalSpy refused(&converter, &IntelHex2ArrayConverter::signalFileRefused);
    converter.openFile(QUrl::fromLocalFile(path).toString());
    if (refusal)
        *refusal = refused.isEmpty() ? QString() : refused.first().first().toString();
    if (ready.count() != 1 || !refused.isEmpty())
        return QVector<uint8_t>{0xDE, 0xAD}; // never a valid answer in these tests
    return ready.first().first().value<QVector<uint8_t>>();
}

QByteArray bytesOf(const QVector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.constData()), v.size());
}

} // namespace

class HexFileTest : public QObject
{
    Q_OBJECT
private slots:
    void hexValueOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("value");
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("byte upper case") << "FF" << 255u;
        QTest::newRow("byte lower case") << "ff" << 255u;
        QTest::newRow("mixed case") << "aB" << 0xABu;
        QTest::newRow("address field") << "0800" << 0x800u;
        QTest::newRow("eight digits") << "FFFFFFFF" << 0xFFFFFFFFu;
        QTest::newRow("nine digits wrap modulo 2^32") << "123456789" << 0x23456789u;
        QTest::newRow("non-digit counts 0, keeps its place (front)") << "G1" << 1u;
        QTest::newRow("non-digit counts 0, keeps its place (back)") << "1G" << 16u;
    }
    void hexValueOfText()
    {
        QFETCH(QString, text);
        QFETCH(quint32, value);
        QCOMPARE(hexValue(text), value);
    }

    void imagesOfBothReaders_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QByteArray>("flat");

        const QByteArray a = HexFixtures::pattern(16, 1), b = HexFixtures::pattern(16, 2);
        const QString ff16 = QString(32, QLatin1Char('f'));
        QTest::newRow("hole between records reads 0xFF")
            << QStringList{extendedAddress(0x0800), record(0, 0, a), record(0, 32, b), eof()}
            << QStringList{"08000000:" + a.toHex() + ff16 + b.toHex()} << a + b;
        QTest::newRow("segment starts at offset 0 of its window")
            << QStringList{extendedAddress(0x0801), record(0, 8, hex("01020304")), eof()}
            << QStringList{"08010000:ffffffffffffffff01020304"} << hex("01020304");
        QTest::newRow("start-address records change nothing")
            << QStringList{extendedAddress(0x0800), record(5, 0, hex("08000101")), record(0, 0, hex("aabb")), eof()}
            << QStringList{"08000000:aabb"} << hex("aabb");
        QTest::newRow("two windows in file order, not sorted")
            << QStringList{extendedAddress(0x0802), record(0, 0, hex("11")), extendedAddress(0x0800),
                           record(0, 0, hex("22")), eof()}
            << QStringList{"08020000:11", "08000000:22"} << hex("1122");
        QTest::newRow("window opened again after another one")
            << QStringList{extendedAddress(0x0800),
                           record(0, 0, hex("11")),
                           extendedAddress(0x0801),
                           record(0, 0, hex("33")),
                           extendedAddress(0x0800),
                           record(0, 2, hex("22")),
                           eof()}
            << QStringList{"08000000:11ff22", "08010000:33"} << hex("113322");
        QTest::newRow("empty lines add nothing")
            << QStringList{extendedAddress(0x0800), "", record(0, 0, hex("3344")), "", eof(), ""}
            << QStringList{"08000000:3344"} << hex("3344");
        QTest::newRow("data before any window go to base 0")
            << QStringList{record(0, 2, hex("55")), extendedAddress(0x0800), record(0, 0, hex("66")), eof()}
            << QStringList{"00000000:ffff55", "08000000:66"} << hex("5566");
        QTest::newRow("records out of order land at their own offset")
            << QStringList{extendedAddress(0x0800), record(0, 4, hex("05060708")), record(0, 0, hex("01020304")), eof()}
            << QStringList{"08000000:0102030405060708"} << hex("0506070801020304");
        QTest::newRow("window without data is an empty segment")
            << QStringList{extendedAddress(0x0800), record(0, 0, hex("77")), extendedAddress(0x0801), eof()}
            << QStringList{"08000000:77", "08010000:"} << hex("77");
    }

    void imagesOfBothReaders()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, segments);
        QFETCH(QByteArray, flat);
        // Unix and Windows line ends give the same images.
        for (const char *lineEnd : {"\n", "\r\n"}) {
            const QString path = HexFixtures::writeFile(QStringLiteral("image.hex"), join(lines, lineEnd));
            HexReader reader;
            reader.fileName = path;
            QVERIFY2(reader.parseFile(), qPrintable(reader.errorString()));
            QCOMPARE(describe(reader.segments), segments);
            QCOMPARE(reader.currentSegment, quint8(0));
            QCOMPARE(reader.lineCount, lines.size());
            QCOMPARE(bytesOf(flatOf(path)).toHex(), flat.toHex());
        }
    }

    void badFilesAreRefusedWhole_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("reason");
        // The flat reader ignores addresses, so only it accepts overlapping records.
        QTest::addColumn<bool>("flatRefuses");

        const QString good = record(0, 0, hex("01020304"));
        QString badSum = record(0, 16, hex("01020304"));
        badSum[badSum.size() - 1] = badSum.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
        QString badDigit = record(0, 16, hex("01020304"));
        badDigit[10] = QLatin1Char('x');
        QTest::newRow("bad checksum") << QStringList{extendedAddress(0x0800), good, badSum, eof()}
                                      << "line 3: bad record checksum" << true;
        QTest::newRow("no start code") << QStringList{extendedAddress(0x0800), good.mid(1), eof()}
                                       << "line 2: record does not start with ':'" << true;
        QTest::newRow("odd number of digits") << QStringList{extendedAddress(0x0800), good + "0", eof()}
                                              << "line 2: record has a malformed length" << true;
        QTest::newRow("truncated record")
            << QStringList{extendedAddress(0x0800), ":0400", eof()} << "line 2: record has a malformed length" << true;
        QTest::newRow("non-hex character") << QStringList{extendedAddress(0x0800), badDigit, eof()}
                                           << "line 2: record holds a character that is not a hex digit" << true;
        QTest::newRow("byte count does not match")
            << QStringList{extendedAddress(0x0800), ":05000000010203040" + QString::fromLatin1("1"), eof()}
            << "line 2: byte count 5 does not match" << true;
        QTest::newRow("extended segment address (02)")
            << QStringList{record(2, 0, hex("1000")), good, eof()} << "line 1: unsupported record type 02" << true;
        QTest::newRow("start segment address (03)")
            << QStringList{extendedAddress(0x0800), good, record(3, 0, hex("00000000")), eof()}
            << "line 3: unsupported record type 03" << true;
        QTest::newRow("unknown type") << QStringList{extendedAddress(0x0800), record(6, 0, hex("00")), eof()}
                                      << "line 2: unknown record type 06" << true;
        QTest::newRow("extended address of 4 bytes") << QStringList{record(4, 0, hex("08000000")), good, eof()}
                                                     << "line 1: extended linear address record" << true;
        // A cut download lacks its end; a second image after the end would be flashed unseen.
        QTest::newRow("no end-of-file record") << QStringList{extendedAddress(0x0800), good}
                                               << "the file ends without its end-of-file record (line 2)" << true;
        QTest::newRow("empty file") << QStringList{} << "the file ends without its end-of-file record" << true;
        QTest::newRow("records after the end-of-file record")
            << QStringList{extendedAddress(0x0800), good, eof(), record(0, 16, hex("aa")), eof()}
            << "line 4: record after the end-of-file record" << true;
        QTest::newRow("two files joined")
            << QStringList{extendedAddress(0x0800), good, eof(), extendedAddress(0x0801), good, eof()}
            << "line 4: record after the end-of-file record" << true;
        QTest::newRow("end-of-file record with data")
            << QStringList{extendedAddress(0x0800), good, record(1, 0, hex("00"))}
            << "line 3: end-of-file record must hold no data" << true;
        QTest::newRow("one endless line") << QStringList{extendedAddress(0x0800), ":" + QString(200000, 'A'), eof()}
                                          << "line 2: line is longer than 600 characters" << true;
        QStringList windows;
        for (int w = 0; w <= IntelHexLimits::kMaxWindows; ++w)
            windows << extendedAddress(quint16(0x0800 + w)) << good;
        QTest::newRow("more windows than any flash") << (windows << eof()) << "more than 64 address windows" << true;
        QStringList big{extendedAddress(0x0800)};
        const QByteArray full(255, char(0x5A));
        for (int i = 0; i * 255 <= IntelHexLimits::kMaxDataBytes; ++i) {
            if (i % 256 == 0 && i > 0)
                big << extendedAddress(quint16(0x0800 + i / 256));
            big << record(0, quint16((i % 256) * 256), full);
        }
        QTest::newRow("image larger than any flash") << (big << eof()) << "the image holds more than 2048 KiB" << true;
        QTest::newRow("records claiming the same byte")
            << QStringList{extendedAddress(0x0800), good, record(0, 3, hex("aa")), eof()}
            << "line 3: record overlaps data at address 0x08000003" << false;
    }

    void badFilesAreRefusedWhole()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, reason);
        QFETCH(bool, flatRefuses);

        // A good image first: the refused file must not replace or mix into it.
        const QString goodPath = HexFixtures::writeFile(
            QStringLiteral("good.hex"), join({extendedAddress(0x0800), record(0, 0, hex("c0ffee00")), eof()}, "\n"));
        HexReader reader;
        reader.fileName = goodPath;
        QVERIFY(reader.parseFile());
        const QStringList before = describe(reader.segments);

        const QString badPath = HexFixtures::writeFile(QStringLiteral("bad.hex"), join(lines, "\r\n"));
        reader.fileName = badPath;
        QVERIFY(!reader.parseFile());
        QVERIFY2(reader.errorString().contains(reason), qPrintable(reader.errorString()));
        QVERIFY(reader.errorString().contains(badPath));
        QCOMPARE(describe(reader.segments), before);

        QString refusal;
        const QVector<uint8_t> flat = flatOf(badPath, &refusal);
        if (flatRefuses)
            QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        else
            QCOMPARE(bytesOf(flat).toHex(), QByteArray("01020304aa"));
    }

    // The size bound holds while reading, whatever the lines look like.
    void oversizedTextIsRefusedWhileReading()
    {
        const QString path = HexFixtures::writeFile(QStringLiteral("huge.hex"), QByteArray());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((extendedAddress(0x0800) + "\n").toLatin1());
        const QByteArray blank(1 << 20, '\n');
        for (qint64 written = 0; written <= IntelHexLimits::kMaxFileBytes; written += blank.size())
            QCOMPARE(f.write(blank), qint64(blank.size()));
        f.close();
        HexReader reader;
        reader.fileName = path;
        QVERIFY(!reader.parseFile());
        QVERIFY2(reader.errorString().contains(QStringLiteral("larger than 16 MiB")), qPrintable(reader.errorString()));
        QVERIFY(reader.segments.isEmpty());
        QString refusal;
        flatOf(path, &refusal);
        QVERIFY2(refusal.contains(QStringLiteral("larger than 16 MiB")), qPrintable(refusal));
    }

    void unreadablePathKeepsTheEarlierImage()
    {
        const QString goodPath = HexFixtures::writeFile(
            QStringLiteral("good.hex"), join({extendedAddress(0x0800), record(0, 0, hex("01")), eof()}, "\n"));
        HexReader reader;
        reader.fileName = goodPath;
        QVERIFY(reader.parseFile());
        reader.segments[0].cursor = 1; // as the flasher leaves it
        reader.currentSegment = 1;
        reader.fileName = QDir(TestEnv::tempRoot()).filePath(QStringLiteral("missing.hex"));
        QVERIFY(!reader.parseFile());
        QVERIFY(reader.errorString().contains(QStringLiteral("missing.hex")));
        QCOMPARE(reader.segments.size(), 1);
        QCOMPARE(reader.segments[0].data, hex("01"));
        QCOMPARE(reader.currentSegment, quint8(1));

        QString refusal;
        flatOf(reader.fileName, &refusal);
        QVERIFY(refusal.contains(QStringLiteral("cannot open")));
    }

    void srecCatImageReadsBackExactly()
    {
        if (HexFixtures::srecCat().isEmpty())
            QSKIP("srec_cat is not installed (Debian package srecord)");
        // Three windows of one image plus a far part: srec_cat writes an
        // extended-address record at every 64 KiB boundary.
        const QByteArray main = HexFixtures::pattern(150000, 7);
        const QByteArray far = HexFixtures::pattern(1000, 8);
        const QString path = QDir(TestEnv::tempRoot()).filePath(QStringLiteral("srec.hex"));
        QString error;
        QVERIFY2(HexFixtures::srecCatHex({{0x08000000, main}, {0x08030000, far}}, path, &error), qPrintable(error));

        HexReader reader;
        reader.fileName = path;
        QVERIFY2(reader.parseFile(), qPrintable(reader.errorString()));
        QCOMPARE(reader.segments.size(), 4);
        const quint32 bases[4] = {0x08000000, 0x08010000, 0x08020000, 0x08030000};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(reader.segments[i].baseAddress, bases[i]);
            QVERIFY(reader.segments[i].data == main.mid(i * 65536, 65536));
        }
        QCOMPARE(reader.segments[3].baseAddress, bases[3]);
        QVERIFY(reader.segments[3].data == far);
        QCOMPARE(reader.totalSize(), quint32(main.size() + far.size()));

        QVERIFY(bytesOf(flatOf(path)) == main + far);
    }

    void converterImagesAreIndependentAndTakeFileUrls_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("file URL") << "url";
        QTest::newRow("file URL with an escaped space") << "escaped";
        QTest::newRow("plain local path") << "path";
    }

    void converterImagesAreIndependentAndTakeFileUrls()
    {
        QFETCH(QString, form);
        const QString first = HexFixtures::writeFile(
            QStringLiteral("my firmware/first.hex"),
            join({extendedAddress(0x0800), record(0, 0, hex("0102030405")), eof()}, "\n"));
        const QString second = HexFixtures::writeFile(
            QStringLiteral("my firmware/second.hex"),
            join({extendedAddress(0x0800), record(0, 0, hex("aa")), eof()}, "\n"));
        auto spelled = [&](const QString &path) {
            if (form == QLatin1String("path"))
                return path;
            // What a file dialog hands over: "file:///" and the path, escaped.
            const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
            if (form == QLatin1String("escaped"))
                Q_ASSERT(url.contains(QLatin1String("%20")));
            return url;
        };
        IntelHex2ArrayConverter converter;
        QSignalSpy ready(&converter, &IntelHex2ArrayConverter::signalDataReady);
        QSignalSpy refused(&converter, &IntelHex2ArrayConverter::signalFileRefused);
        converter.openFile(spelled(first));
        converter.openFile(spelled(second));
        QCOMPARE(refused.count(), 0);
        QCOMPARE(ready.count(), 2);
        QCOMPARE(bytesOf(ready.at(0).at(0).value<QVector<uint8_t>>()), hex("0102030405"));
        QCOMPARE(bytesOf(ready.at(1).at(0).value<QVector<uint8_t>>()), hex("aa"));
    }
};

QTEST_GUILESS_MAIN(HexFileTest)
#include "tst_hexfile.moc"
