// The bootloader emulator against an independent client (Debian's stm32flash)
// over a pseudo-terminal, and its answers to frames a correct bootloader refuses.
#include "sim/BootloaderEmulator.h"
#include "sim/BootloaderPtyServer.h"
#include "sim/PseudoTerminal.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using HexFixtures::Part;

namespace {

// The two one-byte answers of the STM32 serial bootloader; the expected replies below are built
// from them.
const char kAck = char(0x79);
const char kNack = char(0x1F);

// Appends the XOR of all bytes, so that the XOR over the whole result is zero. For 08 00 04 00 the
// appended byte is 0c; empty input gives a single zero byte.
QByteArray withChecksum(QByteArray bytes)
{
    char x = 0;
    for (const char b : bytes)
        x ^= b;
    bytes.append(x);
    return bytes;
}

// Puts the most significant byte first and adds the checksum: 0x08000400 becomes 08 00 04 00 0c.
QByteArray address(quint32 a)
{
    QByteArray b;
    b.append(char(a >> 24)).append(char(a >> 16)).append(char(a >> 8)).append(char(a));
    return withChecksum(b);
}

// The length byte holds the count minus one and is covered by the checksum: "abcd" becomes 03 61
// 62 63 64 07. The data must be 1 to 256 bytes long, since the count has to fit in that one byte.
QByteArray writeFrame(const QByteArray &data)
{
    QByteArray b;
    b.append(char(data.size() - 1));
    b.append(data);
    return withChecksum(b);
}

} // namespace

// Each test builds its own emulator, so no flash content or session state passes from one to the
// next. The stm32flash test goes through the pseudo-terminal; the others call feed() directly and
// compare the bytes it returns.
class BootloaderEmulatorTest : public QObject
{
    Q_OBJECT
private slots:
    void stm32flashWritesAndVerifies_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("imageSize");
        // 0x410 erases pages with Erase, the others sectors with Extended Erase;
        // images above 64 KiB take two extended-address windows.
        QTest::newRow("0x410 page erase, 70 KiB") << 0x410 << 70 * 1024;
        QTest::newRow("0x413 sectors, 300 KiB") << 0x413 << 300 * 1024;
        // The image ends inside the second 128 KiB sector. The extra 100 bytes keep its size from
        // being a multiple of 256, the protocol's largest block, so the image also has a short
        // tail.
        QTest::newRow("0x450 128 KiB sectors, 200 KiB") << 0x450 << 200 * 1024 + 100;
    }

    void stm32flashWritesAndVerifies()
    {
        QFETCH(int, product);
        QFETCH(int, imageSize);
        const QString stm32flash = QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
        if (stm32flash.isEmpty() || HexFixtures::srecCat().isEmpty())
            QSKIP("stm32flash or srec_cat is not installed (Debian packages stm32flash, srecord)");

        const QByteArray image = HexFixtures::pattern(imageSize, quint32(product));
        // The product number in hexadecimal is part of the name (fw410.hex), so the rows do not
        // overwrite each other's file.
        const QString hex = QDir(TestEnv::tempRoot()).filePath(QStringLiteral("fw%1.hex").arg(product, 0, 16));
        QString error;
        QVERIFY2(HexFixtures::srecCatHex({Part(0x08000000, image)}, hex, &error), qPrintable(error));

        BootloaderEmulator emulator{quint16(product)};
        emulator.fillFlash(char(0x5A)); // old firmware: must be erased before it is written
        PseudoTerminal pty;
        QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
        // Set up before the client starts, because the client needs an answer to its first sync
        // byte.
        BootloaderPtyServer server(pty, emulator);

        QProcess client;
        // Error output joins the normal output, so the log printed on a failure holds both.
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(stm32flash,
                     {QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"), QStringLiteral("8n1"),
                      QStringLiteral("-w"), hex, QStringLiteral("-v"), pty.slavePath()});
        QVERIFY(client.waitForStarted());
        // A real event loop: QTRY's polling sleeps between rounds and would
        // hold every reply of the emulator back.
        QEventLoop loop;
        connect(&client, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
        // Upper bound of two minutes: a client that hangs ends the loop here and then fails the
        // state check below.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        // If the client has already ended, its finished signal came before the loop ran and cannot
        // quit it; exec() would then wait for the full timeout.
        if (client.state() != QProcess::NotRunning)
            loop.exec();
        QVERIFY2(client.state() == QProcess::NotRunning, "stm32flash did not finish");
        const QString log = QString::fromLocal8Bit(client.readAll());
        QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0, qPrintable(log));

        QVERIFY(emulator.flashAt(0x08000000, imageSize) == image);
        // Proves that the erase command fits the part: 0x44 is Extended Erase, 0x43 the older page
        // Erase.
        QVERIFY(emulator.commandsSeen(emulator.usesExtendedErase() ? 0x44 : 0x43) >= 1);
        QVERIFY(emulator.commandsSeen(0x11) >= 1); // stm32flash read the image back
        // The client was started without its -g option, so no Go command may arrive.
        QVERIFY(!emulator.goReceived());
    }

    // afterSync is what the client sends once synchronised, and reply is everything the emulator
    // returns for it. Each accepted stage adds an ACK, so the place of the NACK shows which stage
    // refused.
    void refusesWhatABootloaderRefuses_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<QByteArray>("afterSync");
        QTest::addColumn<QByteArray>("reply");

        // Write Memory: the command byte 0x31 and its complement 0xce.
        const QByteArray write = QByteArray::fromHex("31ce");
        QTest::newRow("second sync byte") << 0x410 << QByteArray("\x7f", 1) << QByteArray(1, kNack);
        // The complement of 00 is ff, so fe is wrong by a single bit.
        QTest::newRow("wrong complement") << 0x410 << QByteArray::fromHex("00fe") << QByteArray(1, kNack);
        // The complement is right here, which leaves the unknown command code as the one reason to
        // refuse.
        QTest::newRow("unknown command") << 0x410 << QByteArray::fromHex("55aa") << QByteArray(1, kNack);
        QByteArray badSum = address(0x08000000);
        // Index 4 is the checksum after the four address bytes: 08 becomes 09.
        badSum[4] = char(badSum[4] ^ 1);
        QTest::newRow("address checksum") << 0x410 << write + badSum << QByteArray().append(kAck).append(kNack);
        QTest::newRow("unaligned address")
            << 0x410 << write + address(0x08000002) << QByteArray().append(kAck).append(kNack);
        // 0x08020000 lies 128 KiB above the flash base, and its checksum is correct.
        QTest::newRow("address outside flash")
            << 0x410 << write + address(0x08020000) << QByteArray().append(kAck).append(kNack);
        // Six bytes with a valid length byte and checksum, so the size itself has to cause the
        // refusal.
        QTest::newRow("length not a multiple of 4") << 0x410 << write + address(0x08000000) + writeFrame("abcdef")
                                                    << QByteArray().append(kAck).append(kAck).append(kNack);
        QByteArray badData = writeFrame("abcd");
        // Index 0 is the length, so this turns the "b" into "X" and leaves the old checksum in
        // place.
        badData[2] = 'X';
        QTest::newRow("data checksum") << 0x410 << write + address(0x08000000) + badData
                                       << QByteArray().append(kAck).append(kAck).append(kNack);
        // 00 asks for one page (count minus one) and 80 names page 128. With pages of 0x400 bytes
        // that page would start at 0x08020000.
        QTest::newRow("page past the flash")
            << 0x410 << QByteArray::fromHex("43bc") + withChecksum(QByteArray::fromHex("0080"))
            << QByteArray().append(kAck).append(kNack);
        QTest::newRow("extended erase on a page-erase part")
            << 0x410 << QByteArray::fromHex("44bb") << QByteArray(1, kNack);
        QTest::newRow("erase on an extended-erase part")
            << 0x413 << QByteArray::fromHex("43bc") << QByteArray(1, kNack);
        // Extended Erase has 16-bit fields: 0000 asks for one sector and 000c names sector 12.
        QTest::newRow("sector past the flash")
            << 0x413 << QByteArray::fromHex("44bb") + withChecksum(QByteArray::fromHex("0000000c"))
            << QByteArray().append(kAck).append(kNack);
    }

    // Synchronises, sends the refused frame and then checks two things beyond the reply: no write
    // was recorded, and the next command is still understood. The second would fail if the
    // emulator stayed stuck inside the broken frame.
    void refusesWhatABootloaderRefuses()
    {
        QFETCH(int, product);
        QFETCH(QByteArray, afterSync);
        QFETCH(QByteArray, reply);
        BootloaderEmulator emulator{quint16(product)};
        QCOMPARE(emulator.feed(QByteArray("\x7f", 1)), QByteArray(1, kAck));
        // Byte by byte: a client may split frames anywhere.
        QByteArray got;
        for (const char b : afterSync)
            got += emulator.feed(QByteArray(1, b));
        QCOMPARE(got.toHex(), reply.toHex());
        QVERIFY(emulator.writes().isEmpty());
        // Still in command mode: Get ID answers.
        QCOMPARE(emulator.feed(QByteArray::fromHex("02fd")).toHex(),
                 QByteArray()
                     .append(kAck)
                     .append(char(1))
                     .append(char(product >> 8))
                     .append(char(product))
                     .append(kAck)
                     .toHex());
    }

    // Flash programming can turn ones into zeros but not back. Over the old 0xF0 a write of 0x3C
    // leaves 0xF0 & 0x3C = 0x30; only after an erase to 0xFF does the same write give 0x3C.
    void programmingClearsBitsAndEraseSetsThem()
    {
        BootloaderEmulator emulator(0x410);
        emulator.fillFlash(char(0xF0));
        // One ACK each for the command, the address and the data.
        QByteArray acks(3, kAck);
        emulator.feed(QByteArray("\x7f", 1));
        QCOMPARE(
            emulator.feed(QByteArray::fromHex("31ce") + address(0x08000400) + writeFrame(QByteArray(4, char(0x3C)))),
            acks);
        QCOMPARE(emulator.flashAt(0x08000400, 4).toHex(), QByteArray("30303030"));
        // Erase page 1 (0x08000400), program again: now the bytes are exact.
        QCOMPARE(emulator.feed(QByteArray::fromHex("43bc") + withChecksum(QByteArray::fromHex("0001"))),
                 QByteArray(2, kAck));
        // The range straddles the page border: the last four bytes of page 0 keep the old content,
        // the first four of page 1 are erased.
        QCOMPARE(emulator.flashAt(0x080003FC, 8).toHex(), QByteArray("f0f0f0f0ffffffff"));
        QCOMPARE(
            emulator.feed(QByteArray::fromHex("31ce") + address(0x08000400) + writeFrame(QByteArray(4, char(0x3C)))),
            acks);
        QCOMPARE(emulator.flashAt(0x08000400, 4).toHex(), QByteArray("3c3c3c3c"));
        // Read it back through Read Memory.
        QCOMPARE(emulator.feed(QByteArray::fromHex("11ee") + address(0x08000400) + QByteArray::fromHex("03fc")).toHex(),
                 QByteArray("7979793c3c3c3c"));
        // The write that produced 0x30 counts as well: it was acknowledged although the flash does
        // not hold the data sent.
        QCOMPARE(emulator.writes().size(), 2);
        QCOMPARE(emulator.writes().last().address, 0x08000400u);
        QCOMPARE(emulator.erasedUnits(), QVector<int>{1});
    }

    void goIsReportedAndLeavesTheBootloader()
    {
        BootloaderEmulator emulator(0x413);
        // The spy has to exist before the Go frame is fed, since it records nothing from earlier.
        QSignalSpy go(&emulator, &BootloaderEmulator::goRequested);
        emulator.feed(QByteArray("\x7f", 1));
        QCOMPARE(emulator.feed(QByteArray::fromHex("21de") + address(0x08000000)), QByteArray(2, kAck));
        QCOMPARE(go.count(), 1);
        QCOMPARE(go.at(0).at(0).toUInt(), 0x08000000u);
        QVERIFY(emulator.goReceived());
        // Go ends the session, so the emulator has to drop its synchronised state along with the
        // report.
        QVERIFY(!emulator.synchronised());
        // The application ignores bootloader commands until the next reset.
        QCOMPARE(emulator.feed(QByteArray::fromHex("02fd")), QByteArray());
        // A sync byte opens a new session on the same emulator object.
        QCOMPARE(emulator.feed(QByteArray("\x7f", 1)), QByteArray(1, kAck));
    }

    // Sends the same valid block twice, so the difference between the two replies can come only
    // from the switch.
    void nackSwitchHitsTheChosenOccurrence()
    {
        BootloaderEmulator emulator(0x413);
        // The second argument counts from zero: 1 lets the first data block pass and refuses the
        // second.
        emulator.setNack(BootloaderEmulator::NackWriteData, 1);
        emulator.feed(QByteArray("\x7f", 1));
        const QByteArray block = QByteArray::fromHex("31ce") + address(0x08000000) + writeFrame(QByteArray(8, '\x01'));
        QCOMPARE(emulator.feed(block), QByteArray(3, kAck));
        QCOMPARE(emulator.feed(block), QByteArray().append(kAck).append(kAck).append(kNack));
        // The refused block must not be recorded as a write.
        QCOMPARE(emulator.writes().size(), 1);
    }
};

// Runs without a GUI application, which still gives the process and the pseudo-terminal an event
// loop.
QTEST_GUILESS_MAIN(BootloaderEmulatorTest)
#include "tst_bootloader_emulator.moc"
