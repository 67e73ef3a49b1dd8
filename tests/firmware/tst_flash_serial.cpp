// Whole flashes through a real SerialLink in upgrade mode on a
// pseudo-terminal, into the virtual gimbal's bootloader, with HEX files made
// by srec_cat; the flash must hold the image byte for byte.
#include "links/SerialLink.h"
#include "sim/BootloaderPtyServer.h"
#include "support/FlashRig.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QtTest>

using HexFixtures::Part;
using Parts = QVector<Part>;
Q_DECLARE_METATYPE(Parts)

namespace {

qint64 totalBytes(const QByteArrayList &frames)
{
    qint64 n = 0;
    for (const QByteArray &f : frames)
        n += f.size();
    return n;
}

quint32 extentOf(const Parts &parts)
{
    quint32 end = 0;
    for (const Part &p : parts)
        end = qMax(end, p.first + quint32(p.second.size()));
    return end - 0x08000000;
}

} // namespace

class FlashSerialTest : public QObject
{
    Q_OBJECT
private slots:
    void flashesTheImageExactly_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<bool>("upgradeMode");

        const Parts gapped{{0x08000000, HexFixtures::pattern(1000, 31)}, {0x08010000, HexFixtures::pattern(512, 32)}};
        QTest::newRow("0x410 page erase, one segment")
            << 0x410 << Parts{{0x08000000, HexFixtures::pattern(20 * 1024, 33)}} << true;
        QTest::newRow("0x410 page erase, two segments with a gap") << 0x410 << gapped << true;
        QTest::newRow("0x413 extended erase, one segment")
            << 0x413 << Parts{{0x08000000, HexFixtures::pattern(48 * 1024 + 5, 34)}} << true;
        QTest::newRow("0x413 extended erase, two windows of one image")
            << 0x413 << Parts{{0x08000000, HexFixtures::pattern(100 * 1024, 35)}} << true;
        QTest::newRow("0x450 extended erase, one segment")
            << 0x450 << Parts{{0x08000000, HexFixtures::pattern(60 * 1024, 36)}} << true;
        QTest::newRow("0x450 extended erase, two segments with a gap") << 0x450 << gapped << true;
        // In normal mode the flasher's bytes go out through the other write slot, also once.
        QTest::newRow("0x413 with the link in normal mode") << 0x413 << gapped << false;
    }

    void flashesTheImageExactly()
    {
        QFETCH(int, product);
        QFETCH(Parts, parts);
        QFETCH(bool, upgradeMode);
        if (HexFixtures::srecCat().isEmpty())
            QSKIP("srec_cat is not installed (Debian package srecord)");
        const QString hex = QDir(TestEnv::tempRoot()).filePath(QStringLiteral("serial.hex"));
        QString error;
        QVERIFY2(HexFixtures::srecCatHex(parts, hex, &error), qPrintable(error));

        FlashRig rig(quint16(product), FlashRig::OverSerialLink, 20, upgradeMode);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        QCOMPARE(rig.serial()->isUpgradeMode(), upgradeMode);
        rig.emulator.fillFlash(char(0x5A)); // old firmware
        QVERIFY2(rig.flash(hex, 60000), qPrintable(rig.events.join(' ')));

        const quint32 extent = extentOf(parts);
        QVERIFY(rig.emulator.flashAt(0x08000000, int(extent))
                == HexFixtures::expectedFlash(parts, 0x08000000, int(extent)));
        QCOMPARE(rig.progress.last(), 100);
        // Every frame crossed the link exactly once: one of the two write slots wrote it.
        QCOMPARE(rig.server()->bytesReceived(), totalBytes(rig.sent));
    }
};

QTEST_GUILESS_MAIN(FlashSerialTest)
#include "tst_flash_serial.moc"
