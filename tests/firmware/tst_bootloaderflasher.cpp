// The bootloader flasher against the virtual gimbal's bootloader, mostly
// through a real SerialLink in upgrade mode on a pseudo-terminal (joined
// directly where a test must hold replies back): frames, erase lists, block
// plan, progress, refusals, stalls, synchronisation and file selection.
#include "firmware/BootloaderFlasher.h"
#include "firmware/BootloaderSyncAnswer.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "sim/BootloaderEmulator.h"
#include "sim/BootloaderPtyServer.h"
#include "support/FlashRig.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"
#include "support/ZipFixtures.h"

#include <JlCompress.h>

#include <QDirIterator>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

using HexFixtures::Part;
using Parts = QVector<Part>;
// Lets the type travel through the QVariant behind QTest columns and QFETCH. The declaration has
// to stand at global scope and ahead of the first use.
Q_DECLARE_METATYPE(Parts)
Q_DECLARE_METATYPE(QList<ZipFixtures::Entry>)

namespace {

QString writeImage(const QString &name, const QByteArray &text)
{
    return HexFixtures::writeFile(name, text);
}

// Lets expected frames be written as they look on the wire: two digits make one byte, so
// "0200010201" is five bytes.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// The one-byte checksum that closes lists, addresses and data frames. For 02 00 01 02 it is
// 02^00^01^02 = 01, which gives the frame 0200010201. Empty input gives 00.
QByteArray xorOf(const QByteArray &b)
{
    char x = 0;
    for (const char c : b)
        x ^= c;
    return QByteArray(1, x);
}

// The list after a one-byte Erase command: count minus one, the page numbers from 0, then the
// checksum. n has to stay below 256, because a count byte of 0xFF is the start of the global
// erase, ff00.
QByteArray pageList(int n)
{
    QByteArray b(1, char(n - 1));
    for (int k = 0; k < n; ++k)
        b.append(char(k));
    return b + xorOf(b);
}

// The list after Extended Erase: like pageList, but with the count and the sector numbers as two
// bytes, high byte first. sectorList(3) is 0002 0000 0001 0002 with checksum 01, and sectorList(2,
// 12) is 0001 000c 000d with checksum 00.
QByteArray sectorList(int n, int first = 0)
{
    QByteArray b;
    b.append(char((n - 1) >> 8)).append(char(n - 1));
    for (int k = first; k < first + n; ++k)
        b.append(char(k >> 8)).append(char(k));
    return b + xorOf(b);
}

// The same list starting at a later page: pageList(3, 8) is 02 08 09 0a with checksum 09. `first`
// has no default value, since that would make a call with one argument ambiguous with the overload
// above.
QByteArray pageList(int n, int first)
{
    QByteArray b(1, char(n - 1));
    for (int k = first; k < first + n; ++k)
        b.append(char(k));
    return b + xorOf(b);
}

// Whether `frames` appear one after the other among the flasher's emissions.
bool containsRun(const QByteArrayList &sent, const QByteArrayList &frames)
{
    // The bound keeps i + k inside `sent` and yields false when fewer frames were sent than are
    // looked for. An empty `frames` matches at once.
    for (int i = 0; i + frames.size() <= sent.size(); ++i) {
        bool all = true;
        for (int k = 0; all && k < frames.size(); ++k)
            all = sent.at(i + k) == frames.at(k);
        if (all)
            return true;
    }
    return false;
}

// A checksum-valid heartbeat frame whose last byte is `last`, as telemetry
// can end in the bootloader's ACK or NACK.
QByteArray heartbeatEndingIn(quint8 last)
{
    // The checksum closes the frame and changes with the mode, so counting the mode up tries one
    // ending after another. The loop has no other exit than a match.
    for (uint32_t mode = 0;; ++mode) {
        mavlink::Heartbeat hb;
        hb.custom_mode = mode;
        hb.type = 26;
        mavlink_message_t msg = hb.packed();
        MavlinkFrame::finalize(msg, 1, 154, 0, false);
        const QByteArray frame = MavlinkFrame::toBytes(msg);
        if (quint8(frame.back()) == last)
            return frame;
    }
}

// browse_file and browse_hex are handed file URLs, not plain paths, so the tests convert each path
// first.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// Matches whole entries. Events that carry a text, such as "refused:" and "failed:", have to be
// found with filter() instead.
int countOf(const QStringList &events, const QString &name)
{
    return int(std::count(events.begin(), events.end(), name));
}

} // namespace

// Most tests build a FlashRig, which joins a flasher to an emulated bootloader and records what
// was sent, the events and the progress. They select a file, start with nextbutton or rig.flash,
// wait for the end, and then compare the record with the emulator's flash and command counts. The
// remaining ones use the flasher or the answer reader alone.
class UpdateFwTest : public QObject
{
    Q_OBJECT
private slots:
    void framesOnTheWire_data()
    {
        // The product decides the erase command: the rows for 0x410 and 0x414 expect 43 bc with
        // one-byte pages, those for 0x411, 0x413, 0x419 and 0x450 expect 44 bb with two-byte
        // sectors. The second byte is the complement of the first.
        QTest::addColumn<int>("product");
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<bool>("eraseAll");
        // The expected emissions, split as the flasher sends them: length, data, fill bytes and
        // checksum are frames of their own, while an address travels with its checksum in one
        // frame.
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<quint32>("keptBelow"); // flash below this address keeps its old contents

        // 1000 bytes make three blocks of 256 and a last one of 232 that starts at offset 768. The
        // length byte is the count minus one, 231 or e7, and 232 is a multiple of four, so no fill
        // follows.
        const QByteArray k1000 = HexFixtures::pattern(1000, 3);
        const QByteArray last232 = k1000.mid(768);
        QTest::newRow("232-byte block: length 231, no fill")
            << 0x413 << Parts{{0x08000000, k1000}} << false
            << QByteArrayList{hex("080003000b"), hex("e7"), last232, xorOf(hex("e7") + last232)} << 0x08000000u;
        // Data is filled with ff up to a multiple of four, and length and checksum cover the fill:
        // one byte goes out as four, so the length is 03 and the checksum is 03^5a^ff^ff^ff = a6.
        QTest::newRow("1-byte block: length 3, three fill bytes in the checksum")
            << 0x413 << Parts{{0x08000000, hex("5a")}} << false
            << QByteArrayList{hex("0800000008"), hex("03"), hex("5a"), hex("ff"), hex("ff"), hex("ff"), hex("a6")}
            << 0x08000000u;
        // Six bytes are filled up to eight, hence length 07. The two ff bytes cancel out in the
        // checksum, which leaves 77.
        QTest::newRow("6-byte block: length 7, two fill bytes")
            << 0x413 << Parts{{0x08000000, hex("102030405060")}} << false
            << QByteArrayList{hex("07"), hex("102030405060"), hex("ff"), hex("ff"), hex("77")} << 0x08000000u;
        // 257 bytes spill one byte into a second block at 0x08000100, whose address frame ends in
        // 08^00^01^00 = 09. The two frames before it are the Write Memory command and its
        // complement.
        QTest::newRow("address 08 00 01 00 with its checksum")
            << 0x413 << Parts{{0x08000000, HexFixtures::pattern(257, 4)}} << false
            << QByteArrayList{hex("31"), hex("ce"), hex("0800010009")} << 0x08000000u;
        // Pages are 1 KiB here, so 2500 bytes reach into page 2 and three pages are listed. Paged
        // parts get no extra page.
        QTest::newRow("Erase of 3 pages") << 0x410 << Parts{{0x08000000, HexFixtures::pattern(2500, 5)}} << false
                                          << QByteArrayList{hex("43"), hex("bc"), hex("0200010201")} << 0x08000000u;
        QTest::newRow("0x410, 20000 bytes: pages 0 to 19")
            << 0x410 << Parts{{0x08000000, HexFixtures::pattern(20000, 6)}} << false
            << QByteArrayList{hex("43"), hex("bc"), pageList(20)} << 0x08000000u;
        // With 2 KiB pages 5000 bytes end in page 2; taking 1 KiB pages would list five.
        QTest::newRow("0x414, 2 KiB pages: 5000 bytes take pages 0 to 2")
            << 0x414 << Parts{{0x08000000, HexFixtures::pattern(5000, 6)}} << false
            << QByteArrayList{hex("43"), hex("bc"), pageList(3)} << 0x08000000u;
        QTest::newRow("Extended Erase with a count of 3")
            << 0x411 << Parts{{0x08000000, HexFixtures::pattern(40000, 7)}} << false
            << QByteArrayList{hex("44"), hex("bb"), hex("000200000001000201")} << 0x08000000u;
        const Parts k300{{0x08000000, HexFixtures::pattern(300 * 1024, 8)}};
        // The image ends in sector 6, which spans 256 to 384 KiB; sector 7 is the extra one erased
        // behind it.
        QTest::newRow("0x413, 300 KiB: sectors 0 to 7")
            << 0x413 << k300 << false << QByteArrayList{hex("44"), hex("bb"), sectorList(8)} << 0x08000000u;
        QTest::newRow("0x413, 300 KiB, erase all: sectors 0 to 10")
            << 0x413 << k300 << true << QByteArrayList{hex("44"), hex("bb"), sectorList(11)} << 0x08000000u;
        // Sectors are 128 KiB here: 300 KiB end in sector 2, and sector 3 is the extra one.
        QTest::newRow("0x450, 300 KiB: sectors 0 to 3")
            << 0x450 << k300 << false << QByteArrayList{hex("44"), hex("bb"), sectorList(4)} << 0x08000000u;
        // The extra sector stops at the part's last one.
        QTest::newRow("0x413, image in the last sector: sector 11 alone")
            << 0x413 << Parts{{0x080FF800, HexFixtures::pattern(1024, 9)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(1, 11)} << 0x080E0000u;
        // The last sector starts at 0x081E0000. There is no sector 16 to take as the extra one, so
        // the list holds a single number, and the sectors below keep their contents.
        QTest::newRow("0x450, image in the last sector: sector 15 alone")
            << 0x450 << Parts{{0x081FF800, HexFixtures::pattern(1024, 9)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(1, 15)} << 0x081E0000u;
        // Only what the image covers is erased: a resident loader below stays.
        QTest::newRow("0x413, image at 0x08004000: sectors 1 and 2, sector 0 kept")
            << 0x413 << Parts{{0x08004000, HexFixtures::pattern(5000, 13)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(2, 1)} << 0x08004000u;
        // 0x08002000 lies 8 KiB above the start of the flash, so with 1 KiB pages the list begins
        // at page 8; 2500 bytes end in page 10.
        QTest::newRow("0x410, image at 0x08002000: pages 8 to 10, pages 0 to 7 kept")
            << 0x410 << Parts{{0x08002000, HexFixtures::pattern(2500, 14)}} << false
            << QByteArrayList{hex("43"), hex("bc"), pageList(3, 8)} << 0x08002000u;
        // More pages than the Erase list can name: every page, so the whole part.
        QTest::newRow("0x414, every one of 256 pages: one global erase")
            << 0x414 << Parts{{0x08000000, HexFixtures::pattern(16, 3)}, {0x0807F800, HexFixtures::pattern(1024, 2)}}
            << false << QByteArrayList{hex("43"), hex("bc"), hex("ff00")} << 0x08000000u;
        // 2 MiB parts: the second bank is sectors 12 to 23; the extra sector
        // never crosses into a bank the image does not reach.
        QTest::newRow("0x419, image in the second bank: sectors 12 and 13")
            << 0x419 << Parts{{0x08100000, HexFixtures::pattern(5000, 16)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(2, 12)} << 0x08100000u;
        // Sector 11 holds the first 128 KiB, the remaining 8 KiB fall into sector 12, and sector
        // 13 is the extra one. The image reaches the second bank itself, so an extra sector there
        // is allowed.
        QTest::newRow("0x419, image across both banks: sectors 11 to 13")
            << 0x419 << Parts{{0x080E0000, HexFixtures::pattern(136 * 1024, 17)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(3, 11)} << 0x080E0000u;
        QTest::newRow("0x419, image in the first bank's last sector: sector 11 alone")
            << 0x419 << Parts{{0x080FF800, HexFixtures::pattern(1024, 9)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(1, 11)} << 0x080E0000u;
        // The image fills the part exactly. Page 128 would lie behind the flash, so a count
        // rounded up once too often shows here.
        QTest::newRow("0x410, exactly 128 KiB: all 128 pages, no extra past the part")
            << 0x410 << Parts{{0x08000000, HexFixtures::pattern(128 * 1024, 15)}} << false
            << QByteArrayList{hex("43"), hex("bc"), pageList(128)} << 0x08000000u;
    }

    void framesOnTheWire()
    {
        QFETCH(int, product);
        QFETCH(Parts, parts);
        QFETCH(bool, eraseAll);
        QFETCH(QByteArrayList, frames);
        QFETCH(quint32, keptBelow);

        FlashRig rig(quint16(product), FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        // Erased flash reads FF, so the 5A pattern tells untouched flash from erased flash. It has
        // to be in place before the flash starts.
        rig.emulator.fillFlash(char(0x5A));
        rig.flasher.write_flag_erease(eraseAll);
        QVERIFY2(rig.flash(writeImage(QStringLiteral("frames.hex"), HexFixtures::hexText(parts))),
                 qPrintable(rig.events.join(' ')));
        QVERIFY(containsRun(rig.sent, frames));
        for (const Part &p : parts)
            QVERIFY(rig.emulator.flashAt(p.first, p.second.size()) == p.second);
        // Turns the address into a length from the start of the flash: 0x08004000 gives 16384
        // bytes that must still hold the pattern. For 0x08000000 it is 0 and the comparison is
        // between empty arrays.
        const int kept = int(keptBelow - 0x08000000);
        QVERIFY(rig.emulator.flashAt(0x08000000, kept) == QByteArray(kept, char(0x5A)));
        // Checked apart from the contents, because a write that happened to leave the same bytes
        // would not show up in the flash.
        for (const BootloaderEmulator::WriteRecord &w : rig.emulator.writes())
            QVERIFY2(w.address >= keptBelow, qPrintable(QString::number(w.address, 16)));
    }

    void blockPlanAndProgress_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Parts>("image");       // what the flash must hold afterwards
        QTest::addColumn<bool>("moreCommands"); // the bootloader lists 13 commands
        QTest::addColumn<QStringList>("plan");
        // Whole percent, rounded down, one value per block. In the two-window row 1000 of 1512
        // bytes give 66, and the next block gives 1256 of 1512, or 83.
        QTest::addColumn<QList<int>>("progress");

        const QByteArray a = HexFixtures::pattern(1000, 10), b = HexFixtures::pattern(512, 11);
        // 256, 512 and 768 of 1000 bytes give 25, 51 and 76; the short last block brings the count
        // to 100.
        QTest::newRow("1000-byte segment")
            << HexFixtures::hexText({{0x08000000, a}}) << Parts{{0x08000000, a}} << false
            << QStringList{"08000000+256", "08000100+256", "08000200+256", "08000300+232"}
            << QList<int>{25, 51, 76, 100};
        QTest::newRow("512-byte segment") << HexFixtures::hexText({{0x08000000, b}}) << Parts{{0x08000000, b}} << false
                                          << QStringList{"08000000+256", "08000100+256"} << QList<int>{50, 100};
        // The second window starts its own blocks although the first ended mid-block.
        QTest::newRow("1000- and 512-byte segments in two windows")
            << HexFixtures::hexText({{0x08000000, a}, {0x08010000, b}}) << Parts{{0x08000000, a}, {0x08010000, b}}
            << false << QStringList{"08000000+256", "08000100+256", "08000200+256",
                                    "08000300+232", "08010000+256", "08010100+256"}
            << QList<int>{16, 33, 50, 66, 83, 100};
        // Joins three pieces: 16 bytes at 0x08000000, an address record for the window at
        // 0x08010000 with no data behind it, and a complete text for 0x08020000. The empty window
        // must produce neither a block nor a step of progress.
        QByteArray withEmpty = HexFixtures::hexText({{0x08000000, a.left(16)}});
        withEmpty.chop(withEmpty.size() - withEmpty.lastIndexOf(':')); // drop the end record
        // The record carries the upper 16 bits of the address, so 0x0801 opens the window at
        // 0x08010000.
        withEmpty += HexFixtures::extendedAddress(0x0801).toLatin1() + "\n";
        withEmpty += HexFixtures::hexText({{0x08020000, b.left(16)}});
        QTest::newRow("a window without bytes is skipped")
            << withEmpty << Parts{{0x08000000, a.left(16)}, {0x08020000, b.left(16)}} << false
            << QStringList{"08000000+16", "08020000+16"} << QList<int>{50, 100};
        // Two files joined: the second opens the same window again. One
        // segment, so the second part is not overwritten with 0xFF fill.
        const QByteArray first = HexFixtures::pattern(1024, 12), second = HexFixtures::pattern(1024, 13);
        // The first end record has to go, since a record behind it would get the file refused, as
        // refusedBeforeAnythingIsErased shows. The second text brings the one that closes the
        // file.
        QByteArray joined = HexFixtures::hexText({{0x08000000, first}});
        joined.chop(joined.size() - joined.lastIndexOf(':')); // one end-of-file record, at the very end
        QTest::newRow("two parts of one window, the window named twice")
            << joined + HexFixtures::hexText({{0x08000400, second}}) << Parts{{0x08000000, first}, {0x08000400, second}}
            << false << QStringList{"08000000+256", "08000100+256", "08000200+256", "08000300+256",
                                    "08000400+256", "08000500+256", "08000600+256", "08000700+256"}
            << QList<int>{12, 25, 37, 50, 62, 75, 87, 100};
        // A Get reply longer than usual: a flasher that counted on a fixed length would leave
        // bytes behind that it then takes for the next answer.
        QTest::newRow("Get lists 13 commands")
            << HexFixtures::hexText({{0x08000000, b}}) << Parts{{0x08000000, b}} << true
            << QStringList{"08000000+256", "08000100+256"} << QList<int>{50, 100};
    }

    void blockPlanAndProgress()
    {
        QFETCH(QByteArray, text);
        QFETCH(Parts, image);
        QFETCH(bool, moreCommands);
        QFETCH(QStringList, plan);
        QFETCH(QList<int>, progress);

        FlashRig rig(0x413, FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        // Has to be set before the flash starts, because Get is the first command after
        // synchronisation.
        rig.emulator.setMoreCommands(moreCommands);
        rig.emulator.fillFlash(char(0x5A));
        QVERIFY2(rig.flash(writeImage(QStringLiteral("plan.hex"), text)), qPrintable(rig.events.join(' ')));
        QCOMPARE(rig.writePlan(), plan);
        for (const Part &p : image)
            QVERIFY(rig.emulator.flashAt(p.first, p.second.size()) == p.second);
        // Progress is bytes written over bytes to write, each block counted once.
        QCOMPARE(rig.progress.toList(), progress);
        QCOMPARE(rig.flasher.progressBar(), 100);
        // Adds up the lengths behind the '+' of the plan, for example 3 * 256 + 232 = 1000. The
        // total counts image bytes, without fill.
        quint32 planned = 0;
        for (const QString &block : plan)
            planned += block.section(QLatin1Char('+'), 1).toUInt();
        QCOMPARE(rig.flasher.bytesToWrite(), planned);
        QCOMPARE(countOf(rig.events, "success"), 1);
        QCOMPARE(countOf(rig.events, "finish"), 1);
        // Listeners may rely on this order: the result is known before the end is announced.
        QVERIFY(rig.events.indexOf("success") < rig.events.indexOf("finish"));
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Done));
        // The read-back, on by default, comes after the last write and before success.
        QCOMPARE(countOf(rig.events, "verifying"), 1);
        QVERIFY(rig.events.indexOf("verifying") < rig.events.indexOf("success"));
        // 0x11 is Read Memory. The read-back uses the blocks of the write plan, so there is one
        // read per written block.
        QCOMPARE(rig.emulator.commandsSeen(0x11), plan.size());
        QCOMPARE(rig.verifyProgress.last(), 100);
        QCOMPARE(rig.flasher.verifyProgress(), 100);
        QVERIFY(!rig.emulator.goReceived());
        // No zero-length frame ever leaves: a length byte of 0xFF would mean 256.
        for (const QByteArray &frame : rig.sent)
            QVERIFY(!frame.isEmpty());
    }

    void refusedBeforeAnythingIsErased_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("selection"); // "hex", "none", "missing" or "package without hex"
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("atStart"); // refused before the bootloader is even driven

        // A record of type 1 without data, the end-of-file record, as a file of its own.
        const QByteArray eof = HexFixtures::record(1, 0, {}).toLatin1() + "\n";
        QByteArray badSum = HexFixtures::hexText({{0x08000000, HexFixtures::pattern(64, 1)}});
        // The character before a newline is the last checksum digit of its record. It is replaced
        // by a different digit, '0' by '1' and anything else by '0', so exactly one record turns
        // bad while the file keeps its shape.
        badSum[badSum.indexOf('\n', 20) - 1] = badSum.at(badSum.indexOf('\n', 20) - 1) == '0' ? '1' : '0';
        // One KiB at a high address is enough to break a size limit. 0x08020000 lies 128 KiB above
        // the start of the flash, so that image ends at 129 KiB without 129 KiB of records.
        const auto sparse = [](quint32 address) {
            return HexFixtures::hexText({{address, HexFixtures::pattern(1024, 2)}});
        };

        QTest::newRow("nothing selected") << 0x410 << "none" << QByteArray() << "no firmware file is selected" << true;
        QTest::newRow("unreadable file") << 0x410 << "missing" << QByteArray() << "cannot open" << true;
        // The package exists and can be opened; the test writes it with a profile and a text but
        // no image.
        QTest::newRow("package without a .hex")
            << 0x410 << "package without hex" << QByteArray() << "holds no .hex image" << true;
        QTest::newRow("bad record checksum") << 0x410 << "hex" << badSum << "bad record checksum" << true;
        QTest::newRow("no data records") << 0x410 << "hex" << eof << "holds no data" << true;
        const QByteArray whole = HexFixtures::hexText({{0x08000000, HexFixtures::pattern(4096, 3)}});
        // Takes half of the file and cuts it back to the last newline, so that the records left
        // are whole. The one thing wrong is the end record, and a checksum error cannot be what
        // gets the file refused.
        QTest::newRow("cut download without its end-of-file record")
            << 0x410 << "hex" << whole.left(whole.size() / 2).left(whole.left(whole.size() / 2).lastIndexOf('\n') + 1)
            << "ends without its end-of-file record" << true;
        // Both images are complete and valid by themselves; reading on past the first end record
        // would join them unnoticed.
        QTest::newRow("a second image after the end-of-file record")
            << 0x410 << "hex" << whole + HexFixtures::hexText({{0x08001000, HexFixtures::pattern(64, 4)}})
            << "record after the end-of-file record" << true;
        QTest::newRow("only empty windows")
            << 0x410 << "hex" << HexFixtures::extendedAddress(0x0800).toLatin1() + "\n" + eof << "holds no data"
            << true;
        // Without an address record the upper half of the address is 0, so these bytes land at
        // address 0 and not at 0x08000000.
        QTest::newRow("data before any window land below the flash")
            << 0x410 << "hex" << HexFixtures::record(0, 0, hex("01020304")).toLatin1() + "\n" + eof << "below the flash"
            << true;
        // Every product's flash bounds the image before anything is erased.
        QTest::newRow("0x413, past 1024 KiB") << 0x413 << "hex" << sparse(0x08100000) << "holds 1024 KiB" << false;
        // More than 2048 KiB fits none of the products, so the file alone is enough for a refusal
        // and atStart is true. The smaller limits depend on the product and wait for its id.
        QTest::newRow("0x419, past 2048 KiB")
            << 0x419 << "hex" << sparse(0x08200000) << "holds more than 2048 KiB" << true;
        QTest::newRow("0x450, past 2048 KiB")
            << 0x450 << "hex" << sparse(0x08200000) << "holds more than 2048 KiB" << true;
        QTest::newRow("0x410, 129 KiB") << 0x410 << "hex" << sparse(0x08020000) << "holds 128 KiB" << false;
        QTest::newRow("0x410, 255 KiB") << 0x410 << "hex" << sparse(0x0803F800) << "holds 128 KiB" << false;
        QTest::newRow("0x414, past 512 KiB") << 0x414 << "hex" << sparse(0x08080000) << "holds 512 KiB" << false;
        // The image itself would fit. It is refused because the flash size and the erase layout of
        // this product are not known.
        QTest::newRow("unknown product 0x412") << 0x412 << "hex" << sparse(0x08000000) << "product 0x412" << false;
    }

    void refusedBeforeAnythingIsErased()
    {
        QFETCH(int, product);
        QFETCH(QString, selection);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QFETCH(bool, atStart);

        FlashRig rig(quint16(product), FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.emulator.fillFlash(char(0x5A));
        // A full copy, so that the test can show that not a single byte changed.
        const QByteArray old = rig.emulator.flash();
        const QString dir = TestEnv::tempRoot();
        if (selection == QLatin1String("hex")) {
            // browse_file answers true even for a file whose contents are refused: the return
            // value tells that the kind of file was accepted, while the refusal comes through the
            // event and selectionRefusal.
            QVERIFY(rig.flasher.browse_file(fileUrl(writeImage(QStringLiteral("refused.hex"), text))));
        } else if (selection == QLatin1String("missing")) {
            QVERIFY(rig.flasher.browse_file(fileUrl(dir + QStringLiteral("/nowhere/missing.hex"))));
        } else if (selection == QLatin1String("package without hex")) {
            const QString zip = dir + QStringLiteral("/nohex.zip");
            QVERIFY(ZipFixtures::writeZip(zip, {{"nohex/profile.xml", "<profile/>"}, {"nohex/notes.txt", "notes"}}));
            QVERIFY(rig.flasher.browse_file(fileUrl(zip)));
        }
        // What can be told from the file alone is said when it is chosen.
        const QStringList atSelection = rig.events.filter(QStringLiteral("refused:"));
        const bool chosen = selection != QLatin1String("none");
        // The conditional covers the whole `atStart && chosen`: one refusal at selection if the
        // file alone shows the fault, none if nothing was chosen or the product has to be known
        // first.
        QCOMPARE(atSelection.size(), atStart && chosen ? 1 : 0);
        QCOMPARE(rig.flasher.selectionRefusal().isEmpty(), !(atStart && chosen));
        if (atStart && chosen) {
            QVERIFY2(rig.flasher.selectionRefusal().contains(reason), qPrintable(rig.flasher.selectionRefusal()));
            QVERIFY(rig.sent.isEmpty());
        }
        // Starting with a refused selection must refuse again, so that pressing the button gets an
        // answer. The list below therefore leaves out the refusals already counted at selection.
        rig.flasher.nextbutton();
        QVERIFY(!rig.waitForEnd(5000));

        const QStringList refusals = rig.events.filter(QStringLiteral("refused:")).mid(atSelection.size());
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(reason), qPrintable(refusals.first()));
        // "refused:" is eight characters long; the text behind it is the reason itself.
        QCOMPARE(rig.flasher.lastRefusal(), refusals.first().mid(8));
        QCOMPARE(countOf(rig.events, "success"), 0);
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Idle));
        // 0x43 is Erase and 0x44 Extended Erase. Both are counted because the product decides
        // which of them would be used.
        QCOMPARE(rig.emulator.commandsSeen(0x43) + rig.emulator.commandsSeen(0x44), 0);
        QVERIFY(rig.emulator.writes().isEmpty());
        QVERIFY(rig.emulator.flash() == old);
        if (atStart) {
            QVERIFY(rig.sent.isEmpty());
            QCOMPARE(countOf(rig.events, "upgrading"), 0);
            QCOMPARE(countOf(rig.events, "updateFW_ready"), 0);
        } else {
            QCOMPARE(rig.emulator.commandsSeen(0x02), 1); // refused once the product was known
        }
        // Replies that still arrive change nothing.
        const int sentBefore = rig.sent.size();
        // 0x79 is the bootloader's ACK. Reaching the flasher after the refusal, it must not start
        // a next step.
        rig.flasher.DataReady(QByteArray(1, char(0x79)));
        QCOMPARE(rig.sent.size(), sentBefore);
    }

    void nackIsRetriedThenFails_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("stage");
        // How many passes through the stage are let through before the NACKs begin.
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("times");       // NACKs given, -1 for ever
        QTest::addColumn<QString>("failure"); // empty: the retries carry the flash through
        QTest::addColumn<int>("writes");

        using E = BootloaderEmulator;
        // A count of -1 keeps the NACKs coming, so the retries run out and the failure has to name
        // the step that was refused.
        QTest::newRow("NACK to Get") << 0x410 << int(E::NackGet) << 0 << -1 << "the Get command" << 0;
        QTest::newRow("NACK to Get ID") << 0x410 << int(E::NackGetId) << 0 << -1 << "the Get ID command" << 0;
        QTest::newRow("NACK to Erase") << 0x410 << int(E::NackErase) << 0 << -1 << "the erase from 0x08000000" << 0;
        QTest::newRow("NACK to the page list")
            << 0x410 << int(E::NackEraseList) << 0 << -1 << "the erase from 0x08000000" << 0;
        QTest::newRow("NACK to Extended Erase")
            << 0x413 << int(E::NackErase) << 0 << -1 << "the erase from 0x08000000" << 0;
        QTest::newRow("NACK to the sector list")
            << 0x413 << int(E::NackEraseList) << 0 << -1 << "the erase from 0x08000000" << 0;
        // One Write Memory is let through, so the block at 0x08000000 is stored and the next, at
        // 0x08000100, is the one that fails. That leaves one write on record.
        QTest::newRow("NACK to the second Write Memory")
            << 0x410 << int(E::NackWriteCommand) << 1 << -1 << "the write at 0x08000100" << 1;
        QTest::newRow("NACK to the third address")
            << 0x410 << int(E::NackWriteAddress) << 2 << -1 << "the write at 0x08000200" << 2;
        QTest::newRow("NACK to the third data frame")
            << 0x410 << int(E::NackWriteData) << 2 << -1 << "the write at 0x08000200" << 2;
        // All four blocks are written before the read-back starts. One read passes, and the
        // second, at 0x08000100, is refused.
        QTest::newRow("NACK to Read Memory") << 0x413 << int(E::NackRead) << 1 << -1 << "read back 0x08000100" << 4;
        // Three NACKs stay within the retry limit, so the block is sent again and stored, and the
        // flash ends with all four blocks written once.
        QTest::newRow("three NACKs to a data frame are retried") << 0x410 << int(E::NackWriteData) << 1 << 3 << "" << 4;
        QTest::newRow("one NACK to the erase list is retried") << 0x413 << int(E::NackEraseList) << 0 << 1 << "" << 4;
        QTest::newRow("one NACK to Get is retried") << 0x413 << int(E::NackGet) << 0 << 1 << "" << 4;
    }

    void nackIsRetriedThenFails()
    {
        QFETCH(int, product);
        QFETCH(int, stage);
        QFETCH(int, skip);
        QFETCH(int, times);
        QFETCH(QString, failure);
        QFETCH(int, writes);

        FlashRig rig(quint16(product), FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.emulator.setNack(BootloaderEmulator::Stage(stage), skip, times);
        // 1000 bytes make four blocks, which is the write count expected of the rows that succeed.
        const QByteArray image = HexFixtures::pattern(1000, 12);
        const QString path = writeImage(QStringLiteral("nack.hex"), HexFixtures::hexText({{0x08000000, image}}));
        const bool finished = rig.flash(path, 20000);
        if (failure.isEmpty()) {
            QVERIFY2(finished, qPrintable(rig.events.join(' ')));
            QVERIFY(rig.emulator.flashAt(0x08000000, image.size()) == image);
            QCOMPARE(rig.emulator.writes().size(), writes);
            QVERIFY(rig.failure().isEmpty());
            return;
        }
        QVERIFY(!finished);
        const QStringList failures = rig.events.filter(QStringLiteral("failed:"));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(rig.failure().contains(failure), qPrintable(rig.failure()));
        // The limit counts the repeats, so the number of tries named in the message is one higher:
        // the first attempt plus kMaxRetries.
        QVERIFY2(rig.failure().contains(QStringLiteral("after %1 tries").arg(BootloaderFlasher::kMaxRetries + 1)),
                 qPrintable(rig.failure()));
        QCOMPARE(rig.flasher.lastFailure(), rig.failure());
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Idle));
        QCOMPARE(rig.emulator.writes().size(), writes);
        QCOMPARE(countOf(rig.events, "finish"), 0);
        QCOMPARE(countOf(rig.events, "success"), 0);
        QVERIFY(rig.events.filter(QStringLiteral("refused:")).isEmpty());

        // Whatever arrives later (the session's stream after the screen gave
        // up) neither wakes the flasher nor piles up in it.
        const int sent = rig.sent.size();
        // Hands over 100000 bytes that all look like an ACK. The flasher may neither answer them
        // nor keep more than 16 of them waiting.
        for (int i = 0; i < 100; ++i)
            rig.flasher.DataReady(QByteArray(1000, char(0x79)));
        QCOMPARE(rig.sent.size(), sent);
        QVERIFY(rig.flasher.pendingReplyBytes() <= 16);
    }

    // A bootloader that stops answering (the cable pulled mid-flash) and one
    // whose flash does not keep a byte: both end in sig_flashFailed.
    void stallAndVerifyFailure_data()
    {
        QTest::addColumn<int>("silentAfter"); // blocks written before the bootloader goes quiet, -1 never
        QTest::addColumn<qint64>("flip");     // flash address whose byte flips after writing, -1 none
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QString>("failure"); // empty: success
        // Two blocks of 256 bytes end at 0x080001FF, so the write that gets no answer is the one
        // at 0x08000200.
        QTest::newRow("unplugged after two blocks")
            << 2 << qint64(-1) << true << "stopped answering while writing at 0x08000200";
        QTest::newRow("unplugged right after synchronising") << 0 << qint64(-1) << true << "stopped answering to Get";
        // 0x08000123 lies inside the second block, so the message must name the differing byte and
        // not just the start of its block.
        QTest::newRow("a flipped byte fails the verify at its address")
            << -1 << qint64(0x08000123) << true << "verify failed: the flash at 0x08000123";
        QTest::newRow("without verify the flipped byte goes unseen") << -1 << qint64(0x08000123) << false << "";
    }

    void stallAndVerifyFailure()
    {
        QFETCH(int, silentAfter);
        QFETCH(qint64, flip);
        QFETCH(bool, verify);
        QFETCH(QString, failure);

        FlashRig rig(0x413, FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        // Shortens the stall watch so that it runs out long before the 20 seconds rig.flash waits;
        // a timeout of the test itself would report no failure text.
        rig.flasher.setNoProgressTimeout(1500);
        rig.flasher.setVerifyAfterWrite(verify);
        rig.emulator.setFlipAfterWrite(flip);
        // "Before the erase" means as soon as the synchronisation is answered.
        if (silentAfter == 0)
            connect(&rig.flasher, &BootloaderFlasher::error_info_command, &rig,
                    [&] { rig.emulator.setSilentAfterWrites(0); });
        else
            rig.emulator.setSilentAfterWrites(silentAfter);
        const QByteArray image = HexFixtures::pattern(1000, 16);
        const bool finished = rig.flash(
            writeImage(QStringLiteral("stall.hex"), HexFixtures::hexText({{0x08000000, image}})), 20000);
        if (failure.isEmpty()) {
            QVERIFY2(finished, qPrintable(rig.events.join(' ')));
            QCOMPARE(countOf(rig.events, "verifying"), 0);
            QCOMPARE(rig.emulator.commandsSeen(0x11), 0);
            return;
        }
        QVERIFY(!finished);
        QVERIFY2(rig.failure().contains(failure), qPrintable(rig.events.join(' ')));
        QCOMPARE(countOf(rig.events, "success"), 0);
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Idle));
        // The read-back began and stopped at the flipped byte, so its progress must not have
        // reached 100.
        if (flip >= 0) {
            QCOMPARE(countOf(rig.events, "verifying"), 1);
            QVERIFY(rig.verifyProgress.last() < 100);
        }
        // The watch is gone with the flash: nothing more is reported.
        QVERIFY(!rig.flasher.isWatching());
        // One more ACK after the failure must add no event, which shows that the flasher is idle
        // again.
        const int events = rig.events.size();
        rig.flasher.DataReady(hex("79"));
        QCOMPARE(rig.events.size(), events);
    }

    // With attempts every period, a second 0x7F can leave before the first
    // acknowledge is read; its late answer must not stall the Get reply.
    void lateAnswerToASyncByteDoesNotStallGet_data()
    {
        QTest::addColumn<QByteArray>("late");
        QTest::newRow("NACK from the synchronised bootloader") << hex("1f");
        QTest::newRow("ACK from a bootloader reset again") << hex("79");
        QTest::newRow("both") << hex("791f");
    }

    void lateAnswerToASyncByteDoesNotStallGet()
    {
        QFETCH(QByteArray, late);
        FlashRig rig(0x413, FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        // error_info_command is emitted once the synchronisation is answered. The slot runs inside
        // that signal, so the late bytes are handed over before the reply to Get can be read from
        // the link.
        connect(&rig.flasher, &BootloaderFlasher::error_info_command, &rig, [&] { rig.flasher.DataReady(late); });
        QVERIFY2(
            rig.flash(writeImage(QStringLiteral("late.hex"), HexFixtures::hexText({{0x08000000, hex("01020304")}})),
                      5000),
            qPrintable(rig.events.join(' ')));
        QCOMPARE(rig.emulator.flashAt(0x08000000, 4), hex("01020304"));
    }

    // A gimbal still streaming when its bootloader takes over (no reset
    // lines, as on a pseudo-terminal) puts telemetry in front of the answer;
    // a bootloader synchronised by an earlier attempt answers NACK.
    void synchronisationAnswerBehindTelemetry_data()
    {
        QTest::addColumn<QByteArray>("leadIn");
        QTest::addColumn<bool>("alreadySynchronised");
        // 0xA4 is neither the ACK 0x79 nor the NACK 0x1F, so these frames test plain telemetry;
        // frames that end in an answer byte are the subject of syncAnswerReadFromTheStream.
        const QByteArray heartbeat = heartbeatEndingIn(0xA4);
        QTest::newRow("telemetry before the ACK, one chunk") << heartbeat << false;
        QTest::newRow("NACK to a repeated sync") << QByteArray() << true;
        QTest::newRow("telemetry before the NACK") << heartbeat + heartbeat << true;
    }

    void synchronisationAnswerBehindTelemetry()
    {
        QFETCH(QByteArray, leadIn);
        QFETCH(bool, alreadySynchronised);
        // The third argument is the time between synchronisation attempts, 300 ms here in place of
        // a full second.
        FlashRig rig(0x413, FlashRig::OverSerialLink, 300);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.server()->setLeadIn(leadIn);
        // Synchronises the emulator directly, ahead of the flasher. The flasher's own 0x7F then
        // meets a bootloader that is already synchronised and answers NACK, which has to count as
        // success.
        if (alreadySynchronised)
            QCOMPARE(rig.emulator.feed(hex("7f")), hex("79"));
        const QByteArray image = HexFixtures::pattern(600, 21);
        QVERIFY2(rig.flash(writeImage(QStringLiteral("lead.hex"), HexFixtures::hexText({{0x08000000, image}})), 20000),
                 qPrintable(rig.events.join(' ')));
        QCOMPARE(rig.emulator.flashAt(0x08000000, image.size()), image);
        // One event for one synchronisation: with telemetry and a NACK in the stream the flasher
        // must not move on twice.
        QCOMPARE(countOf(rig.events, "error_info_command"), 1);
    }

    void syncAnswerReadFromTheStream_data()
    {
        QTest::addColumn<QByteArray>("sinceSync");
        QTest::addColumn<int>("answer");
        // Both frames are valid and end in an answer byte as part of their checksum. Looking at
        // the last byte alone would take them for an ACK and a NACK.
        const QByteArray ackFrame = heartbeatEndingIn(0x79), nackFrame = heartbeatEndingIn(0x1F);
        const QByteArray other = heartbeatEndingIn(0x42);
        QTest::newRow("lone ACK") << hex("79") << int(BootloaderSyncAnswer::Ack);
        QTest::newRow("lone NACK") << hex("1f") << int(BootloaderSyncAnswer::Nack);
        QTest::newRow("telemetry ending in 0x79") << other + ackFrame << int(BootloaderSyncAnswer::None);
        QTest::newRow("telemetry ending in 0x1F") << nackFrame << int(BootloaderSyncAnswer::None);
        // Once the complete frames are taken away, a single byte is left, and that one is the
        // answer.
        QTest::newRow("ACK behind two frames") << other + ackFrame + hex("79") << int(BootloaderSyncAnswer::Ack);
        QTest::newRow("NACK behind a frame") << nackFrame + hex("1f") << int(BootloaderSyncAnswer::Nack);
        // The last six bytes of a frame that ends in 0x79: without its start it cannot be
        // recognised as a frame, yet its final byte must not pass for an ACK.
        QTest::newRow("the tail of a frame cut by the reset")
            << ackFrame.mid(ackFrame.size() - 6) << int(BootloaderSyncAnswer::None);
        // The last checksum byte is altered by one bit, so the bytes do not form a valid frame.
        // The 0x79 behind them cannot be told from a part of the garbage, and the reader reports
        // no answer.
        QTest::newRow("frame with a broken checksum, then 0x79")
            << other.left(other.size() - 1) + char(other.back() ^ 1) + hex("79") << int(BootloaderSyncAnswer::None);
    }

    void syncAnswerReadFromTheStream()
    {
        QFETCH(QByteArray, sinceSync);
        QFETCH(int, answer);
        QCOMPARE(int(BootloaderSyncAnswer::read(sinceSync)), answer);
    }

    // The application still streams while the first attempts go unanswered:
    // a frame ending in 0x79 must not move the flash on to Get.
    void telemetryEndingInAckIsNoSyncAnswer()
    {
        FlashRig rig(0x413, FlashRig::Direct);
        // Joined directly with the replies held back, so the flasher stays in Sync for as long as
        // the test needs to feed it telemetry.
        rig.answer = false;
        const QByteArray image = HexFixtures::pattern(700, 22);
        QVERIFY(rig.flasher.browse_file(
            fileUrl(writeImage(QStringLiteral("tele.hex"), HexFixtures::hexText({{0x08000000, image}})))));
        rig.flasher.nextbutton();
        // The telemetry has to come after the first 0x7F; before that the flasher is not yet
        // waiting for an answer.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sent.contains(hex("7f")), 10000);
        rig.flasher.DataReady(heartbeatEndingIn(0x79));
        rig.flasher.DataReady(heartbeatEndingIn(0x1F));
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Sync));
        // 00 is the Get command. Had the frame passed for an ACK, it would be among the emissions.
        QVERIFY(!rig.sent.contains(hex("00")));
        QCOMPARE(countOf(rig.events, "error_info_command"), 0);

        // From here on the emulator's replies get through, so a repeated attempt is answered and
        // the flash runs to its end from the same state.
        rig.answer = true;
        QVERIFY2(rig.waitForEnd(20000), qPrintable(rig.events.join(' ')));
        QCOMPARE(rig.emulator.flashAt(0x08000000, image.size()), image);
        QCOMPARE(countOf(rig.events, "error_info_command"), 1);
        QVERIFY(rig.failure().isEmpty());
    }

    void trafficWhileIdleOrDoneIsIgnored()
    {
        // A complete Get reply: ACK, the count minus one (0b, so twelve bytes), the version 22,
        // eleven commands, and a closing ACK.
        const QByteArray getReply = hex("790b22000102112131436373829279");
        FlashRig rig(0x410, FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        // Plays the answers a flash would expect in turn: an ACK, the Get reply and the Get ID
        // reply for product 0x410. An idle flasher must not step through its states on them.
        for (const QByteArray &chunk : {hex("79"), getReply, hex("7901041079")})
            rig.flasher.DataReady(chunk);
        // Lets queued events and short timers run, so that a delayed reaction would show up as
        // well.
        FlashRig::spin(50);
        QVERIFY(rig.sent.isEmpty());
        QVERIFY(rig.events.isEmpty());
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Idle));

        QVERIFY(
            rig.flash(writeImage(QStringLiteral("done.hex"), HexFixtures::hexText({{0x08000000, hex("01020304")}}))));
        // Taken after a finished flash: the same traffic must leave state, events and emissions as
        // they are in Done too.
        const int sent = rig.sent.size();
        const QStringList events = rig.events;
        for (const QByteArray &chunk : {hex("79"), hex("79"), getReply, hex("7901041079")})
            rig.flasher.DataReady(chunk);
        FlashRig::spin(50);
        QCOMPARE(rig.sent.size(), sent);
        QCOMPARE(rig.events, events);
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Done));
    }

    // The one test at the real one-second period: attempts repeat until an
    // acknowledge arrives or the screen stops them.
    void synchronisationRepeatsEverySecond()
    {
        FlashRig rig(0x410, FlashRig::Direct, 1000);
        rig.answer = false;
        // The argument is the system id of the model. Ids 12 and 108 need the line sequence at
        // each attempt, id 58 does not.
        QVERIFY(BootloaderFlasher::needsLinesEachAttempt(12) && BootloaderFlasher::needsLinesEachAttempt(108));
        QVERIFY(!BootloaderFlasher::needsLinesEachAttempt(58));
        rig.flasher.setRepeatLinesEachAttempt(true); // this model needs the line sequence every attempt
        QVERIFY(rig.flasher.browse_file(
            fileUrl(writeImage(QStringLiteral("sync.hex"), HexFixtures::hexText({{0x08000000, hex("01020304")}})))));
        rig.flasher.nextbutton();
        // The first two events in this order: the start is announced before the lines are first
        // asked for.
        QCOMPARE(rig.events.mid(0, 2), (QStringList{"upgrading", "updateFW_ready"}));
        FlashRig::spin(2500);
        const int attempts = rig.sent.count(hex("7f"));
        // In 2500 ms a period of one second leaves room for two or three attempts, depending on
        // when the first one falls.
        QVERIFY2(attempts >= 2 && attempts <= 3, qPrintable(QString::number(attempts)));
        // Nothing but synchronisation bytes has left so far.
        QCOMPARE(rig.sent.size(), attempts);
        // The line sequence is asked for once at the start and, with the repeat switched on above,
        // once more for each attempt.
        QCOMPARE(countOf(rig.events, "updateFW_ready"), 1 + attempts);

        // Telemetry still in flight is no answer: attempts go on.
        rig.flasher.DataReady(heartbeatEndingIn(0x12));
        // A chunk that holds no answer is reported as error_sending_init, but the state stays
        // Sync.
        QCOMPARE(countOf(rig.events, "error_sending_init"), 1);
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Sync));

        rig.flasher.request_stop_flash(true); // does nothing
        rig.flasher.request_stop_flash(false);
        const int stoppedAt = rig.sent.size();
        // Longer than one period, so an attempt that had not been stopped would fall into this
        // time.
        FlashRig::spin(1200);
        QCOMPARE(rig.sent.size(), stoppedAt);

        // A late acknowledge still moves on to Get.
        rig.flasher.DataReady(hex("79"));
        QCOMPARE(countOf(rig.events, "error_info_command"), 1);
        // Get and its complement, and nothing else since the stop: the acknowledge moves the state
        // on without another 0x7F.
        QCOMPARE(rig.sent.mid(stoppedAt), (QByteArrayList{hex("00"), hex("ff")}));
        QCOMPARE(rig.flasher.bootState(), quint8(BootloaderFlasher::Get));
    }

    // The manual path: bootenable reads the file once, write_data_flash syncs
    // without reading it again.
    void manualAttemptUsesTheImageAlreadyRead()
    {
        const QByteArray image = HexFixtures::pattern(1000, 40);
        const QString path = writeImage(QStringLiteral("manual.hex"), HexFixtures::hexText({{0x08000000, image}}));
        FlashRig rig(0x410, FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.flasher.write_data_flash();
        QCOMPARE(rig.events.filter("refused:").size(), 1); // nothing read yet: refused, nothing sent
        QVERIFY(rig.sent.isEmpty());

        // Drops the refusal from above so that the next comparison can name the whole event list.
        rig.events.clear();
        rig.flasher.browse_hex(fileUrl(path));
        rig.flasher.bootenable();
        QCOMPARE(rig.events, QStringList{"updateFW_ready"});
        // With the file gone, the flash below can succeed only from the image that bootenable read
        // into memory.
        QVERIFY(QFile::remove(path));
        rig.flasher.write_data_flash();
        QVERIFY2(rig.waitForEnd(10000), qPrintable(rig.events.join(' ')));
        QVERIFY(rig.emulator.flashAt(0x08000000, image.size()) == image);
        for (int p : rig.progress)
            QVERIFY(p > 0 && p <= 100);
        // Bytes written over bytes to write: the bar ends full, not half way.
        QCOMPARE(rig.progress.last(), 100);
        QCOMPARE(rig.flasher.bytesToWrite(), quint32(image.size()));
    }

    void browseFileByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("kind");
        QTest::newRow(".hex") << "fw.hex" << true << "browse_hex";
        // The extension is compared with its case.
        QTest::newRow(".HEX is not .hex") << "fw.HEX" << false << "";
        QTest::newRow(".bin") << "fw.bin" << false << "";
        // The only dot belongs to the folder, so the extension has to be looked for in the file
        // name and not in the whole path.
        QTest::newRow("dot in the folder only") << "v1.2/fw" << false << "";
    }

    void browseFileByExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, kind);
        BootloaderFlasher flasher;
        QSignalSpy selected(&flasher, &BootloaderFlasher::selectFirmware);
        // The test creates none of these files: the extension alone decides whether a file is
        // accepted, and the contents are judged separately.
        QCOMPARE(flasher.browse_file(fileUrl(TestEnv::tempRoot() + QLatin1Char('/') + name)), accepted);
        // The signal tells the screen which kind of file was taken, and a rejected file must not
        // emit it.
        QCOMPARE(selected.count(), accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(selected.first().first().toString(), kind);
    }

    void packageThenPlainHexTakesOver()
    {
        // Different patterns of one length, so that the flash shows which of the two images was
        // written last.
        const QByteArray packaged = HexFixtures::pattern(3000, 20), plain = HexFixtures::pattern(3000, 21);
        const QString dir = TestEnv::tempRoot() + QStringLiteral("/downloads");
        QDir().mkpath(dir);
        // The files are looked for in a folder named after the archive. This name has a dot
        // inside, so only ".zip" may be cut off: stopping at the first dot would give gimbal_fw_2.
        const QString zip = dir + QStringLiteral("/gimbal_fw_2.1.zip");
        QVERIFY(ZipFixtures::writeZip(zip,
                                      {{"gimbal_fw_2.1/firmware.hex", HexFixtures::hexText({{0x08000000, packaged}})},
                                       {"gimbal_fw_2.1/Tuned.xml", "<profile/>"},
                                       {"gimbal_fw_2.1/release.txt", "Smoother pan.\n"},
                                       {"gimbal_fw_2.1/readme.md", "ignored"}}));

        FlashRig rig(0x410, FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        QSignalSpy selected(&rig.flasher, &BootloaderFlasher::selectFirmware);
        QSignalSpy profile(&rig.flasher, &BootloaderFlasher::sig_ProfileXml);
        QSignalSpy note(&rig.flasher, &BootloaderFlasher::sig_ReleaseNoteZip);
        QVERIFY(rig.flash(zip));
        QCOMPARE(selected.first().first().toString(), QStringLiteral("browse_zip"));
        QCOMPARE(profile.count(), 1);
        QCOMPARE(profile.first().at(0).toString(), QStringLiteral("Tuned.xml"));
        // Unpacked privately, never beside the archive.
        QVERIFY(profile.first().at(1).toString().endsWith(QStringLiteral("/gimbal_fw_2.1/Tuned.xml")));
        QVERIFY(!profile.first().at(1).toString().startsWith(dir));
        QVERIFY(QFile::exists(profile.first().at(1).toString()));
        // Had the archive been unpacked where it lies, this folder would exist.
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/gimbal_fw_2.1")));
        QCOMPARE(note.first().first().toString(), QStringLiteral("Smoother pan.\n"));
        QVERIFY(rig.emulator.flashAt(0x08000000, 3000) == packaged);

        // The controller is reset into its bootloader again; the plain file wins.
        rig.emulator.reset();
        rig.events.clear();
        // The package is still selected from the first flash. Choosing a plain file has to
        // displace its image, or the packaged bytes would be written a second time.
        rig.flasher.browse_hex(
            fileUrl(writeImage(QStringLiteral("plain.hex"), HexFixtures::hexText({{0x08000000, plain}}))));
        rig.flasher.nextbutton();
        QVERIFY(rig.waitForEnd(10000));
        QVERIFY(rig.emulator.flashAt(0x08000000, 3000) == plain);
    }

    void packageUnpackingElsewhereYieldsNothing()
    {
        // The archive is called "named" but its entries lie in "other", so the folder expected
        // from the archive's name does not exist and none of the three files is taken.
        const QString zip = TestEnv::tempRoot() + QStringLiteral("/named.zip");
        QVERIFY(ZipFixtures::writeZip(zip,
                                      {{"other/firmware.hex", HexFixtures::hexText({{0x08000000, hex("01020304")}})},
                                       {"other/p.xml", "<profile/>"},
                                       {"other/n.txt", "n"}}));
        BootloaderFlasher flasher;
        QSignalSpy profile(&flasher, &BootloaderFlasher::sig_ProfileXml);
        QSignalSpy note(&flasher, &BootloaderFlasher::sig_ReleaseNoteZip);
        QSignalSpy refused(&flasher, &BootloaderFlasher::sig_firmwareRefused);
        QVERIFY(flasher.browse_file(fileUrl(zip)));
        // The signal still comes, with empty values, so that a screen showing an earlier package's
        // profile can clear it.
        QCOMPARE(profile.first().at(0).toString(), QString());
        QCOMPARE(profile.first().at(1).toString(), QString());
        QCOMPARE(note.first().first().toString(), QString());
        QVERIFY(flasher.zipHexPath().isEmpty());
        QCOMPARE(refused.count(), 1);
        QVERIFY(flasher.selectionRefusal().contains(QLatin1String("holds no .hex image")));
        flasher.nextbutton();
        QCOMPARE(refused.count(), 2);
    }

    // Everything under `root`, with contents, to show what a selection touched.
    static QMap<QString, QByteArray> snapshot(const QString &root)
    {
        // The keys are paths relative to `root`, and a map compares independently of the order in
        // which the folder is walked. Hidden and system entries are included so that leftovers of
        // an unpacker count as changes.
        QMap<QString, QByteArray> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            // A file that cannot be read stays in the map under its path with "?" in place of its
            // contents, so its appearing or vanishing is still noticed.
            files.insert(path.mid(root.size()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
        }
        return files;
    }

    void hostilePackages_data()
    {
        QTest::addColumn<QList<ZipFixtures::Entry>>("entries");
        QTest::addColumn<QStringList>("beside"); // files already lying beside the archive
        QTest::addColumn<QString>("reason");     // the refusal, at selection or at the start of the flash
        QTest::addColumn<QByteArray>("flashed"); // the image written, for a package that is taken

        // Two images of one size with different patterns: the stale one goes into the files beside
        // the archive, so flashing it by mistake gives wrong bytes and not just a wrong name.
        const QByteArray stale = HexFixtures::hexText({{0x08000000, HexFixtures::pattern(4096, 7)}});
        const QByteArray fresh = HexFixtures::hexText({{0x08000000, HexFixtures::pattern(4096, 8)}});
        using E = ZipFixtures::Entry;
        QTest::newRow("only a release note, an old image beside it")
            << QList<E>{{"fw/notes.txt", "Release 2"}} << QStringList{"fw/old_v1.hex"} << "holds no .hex image"
            << QByteArray();
        QTest::newRow("new image, a stale one beside it")
            << QList<E>{{"fw/a_new.hex", fresh}} << QStringList{"fw/z_old.hex"} << QString()
            << HexFixtures::pattern(4096, 8);
        // Entries carry the names of files that already lie beside the archive. Unpacking there
        // would replace them, which the snapshots would show.
        QTest::newRow("files of the user's beside it")
            << QList<E>{{"notes.txt", "from the zip"}, {"fw/mine.txt", "from the zip"}, {"fw/a.hex", fresh}}
            << QStringList{"notes.txt", "fw/mine.txt"} << QString() << HexFixtures::pattern(4096, 8);
        // 20 MiB of one character compress to a small archive, so the bound of 16 MiB has to apply
        // to the unpacked size.
        QTest::newRow("image far larger than any flash (compresses to little)")
            << QList<E>{{"fw/big.hex", QByteArray(20 << 20, '0')}} << QStringList{"fw/keep.txt"}
            << "larger than 16384 KiB" << QByteArray();
        // The image is valid, yet the package is refused as a whole because of its 600 KiB
        // profile.
        QTest::newRow("profile over its bound")
            << QList<E>{{"fw/a.hex", fresh}, {"fw/p.xml", QByteArray(600 << 10, ' ')}} << QStringList()
            << "profile p.xml in the firmware package is larger than 512 KiB" << QByteArray();
        // Neither image is preferred, and the refusal names both.
        QTest::newRow("two images") << QList<E>{{"fw/a.hex", fresh}, {"fw/b.hex", stale}} << QStringList()
                                    << "more than one .hex image (a.hex, b.hex)" << QByteArray();
        // An empty entry list makes the test write a few bytes in place of an archive.
        QTest::newRow("not a zip at all")
            << QList<E>{} << QStringList{"fw/old.hex"} << "cannot open the firmware package" << QByteArray();
    }

    void hostilePackages()
    {
        QFETCH(QList<ZipFixtures::Entry>, entries);
        QFETCH(QStringList, beside);
        QFETCH(QString, reason);
        QFETCH(QByteArray, flashed);
        // A folder per row, so that files from one row are not found beside the archive of the
        // next. The tag is hashed because its text is not fit for a folder name.
        const QString dir = TestEnv::tempRoot() + QStringLiteral("/pkg-")
            + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
        QDir().mkpath(dir + QStringLiteral("/fw"));
        const QByteArray stale = HexFixtures::hexText({{0x08000000, HexFixtures::pattern(4096, 7)}});
        for (const QString &name : beside) {
            QFile f(dir + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name.endsWith(QLatin1String(".hex")) ? stale : QByteArray("the user's own"));
        }
        const QString zip = dir + QStringLiteral("/fw.zip");
        if (entries.isEmpty()) {
            QFile f(zip);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Starts with the signature of a zip file, so neither the extension nor the first
            // bytes give it away; opening it has to fail.
            f.write("PK\x03\x04 not really");
        } else {
            QVERIFY(ZipFixtures::writeZip(zip, entries));
        }
        // Taken once the archive and its neighbours are in place, so that each later difference
        // comes from the flasher.
        const QMap<QString, QByteArray> before = snapshot(dir);

        FlashRig rig(0x410, FlashRig::OverSerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.emulator.fillFlash(char(0x5A));
        const QByteArray old = rig.emulator.flash();
        QVERIFY(rig.flasher.browse_file(fileUrl(zip)));
        // Nothing beside the archive was written, replaced or taken.
        QCOMPARE(snapshot(dir), before);
        QVERIFY(!rig.flasher.zipHexPath().startsWith(dir));
        // Kept in a variable because the selection made at the end of the test replaces the one
        // this folder belongs to.
        const QString privateFolder = rig.flasher.packageFolder();
        // A package refused at selection leaves nothing unpacked.
        QCOMPARE(privateFolder.isEmpty(), !rig.events.filter(QStringLiteral("refused:")).isEmpty());
        rig.flasher.nextbutton();
        if (reason.isEmpty()) {
            // The image comes from the private copy, so the flash must succeed with the right
            // bytes even where a stale .hex lies beside the archive.
            QVERIFY(rig.waitForEnd(30000));
            QCOMPARE(countOf(rig.events, "success"), 1);
            QVERIFY(rig.emulator.flashAt(0x08000000, flashed.size()) == flashed);
        } else {
            QVERIFY(!rig.waitForEnd(3000));
            const QStringList refusals = rig.events.filter(QStringLiteral("refused:"));
            QVERIFY(!refusals.isEmpty());
            QVERIFY2(refusals.first().contains(reason), qPrintable(refusals.first()));
            QCOMPARE(countOf(rig.events, "success"), 0);
            QCOMPARE(rig.emulator.commandsSeen(0x43) + rig.emulator.commandsSeen(0x44), 0);
            QVERIFY(rig.emulator.flash() == old);
        }
        QCOMPARE(snapshot(dir), before);
        // The private folder goes with the selection.
        rig.flasher.browse_hex(fileUrl(dir + QStringLiteral("/fw/none.hex")));
        // No archive of this name is ever written; it is accepted by its extension. The new
        // selection is what ends the earlier package's claim to its folder.
        QVERIFY(rig.flasher.browse_file(fileUrl(dir + QStringLiteral("/other.zip"))));
        if (!privateFolder.isEmpty())
            QVERIFY2(!QFileInfo::exists(privateFolder), qPrintable(privateFolder));
    }

    void packageEntriesStayInsideTheirFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("symlink");
        QTest::newRow("climbs out with ../") << "../escaped.txt" << false;
        QTest::newRow("climbs out from inside") << "evil/../../escaped.txt" << false;
        // Stands for a path that is not known until the test runs; the test replaces it with one
        // inside its `outside` folder.
        QTest::newRow("absolute path") << "ABS" << false;
        // QuaZip 1.4 creates the link and then writes the next entry through it.
        QTest::newRow("symbolic link out of the folder") << "evil/link" << true;
    }

    void packageEntriesStayInsideTheirFolder()
    {
        QFETCH(QString, entry);
        QFETCH(bool, symlink);
        const QString root = TestEnv::tempRoot() + QStringLiteral("/zipslip-")
            + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
        const QString outside = root + QStringLiteral("/outside");
        QDir().mkpath(outside);
        if (entry == QLatin1String("ABS"))
            entry = outside + QStringLiteral("/escaped.txt");
        // The first entry is an image that would be accepted by itself, so a refusal can only be
        // due to the entry added after it.
        QList<ZipFixtures::Entry> entries{{"evil/firmware.hex", HexFixtures::hexText({{0x08000000, hex("01020304")}})}};
        // Two entries in this order: the link pointing at `outside`, then a file whose path leads
        // through it. Extracting the second one follows the link that the first has created.
        if (symlink)
            entries << ZipFixtures::Entry{entry, outside.toUtf8(), true}
                    << ZipFixtures::Entry{entry + QStringLiteral("/escaped.txt"), "through the link"};
        else
            entries << ZipFixtures::Entry{entry, "escaped"};

        // What the unpacker itself does with the entry, in a folder of its own.
        const QString probeDir = root + QStringLiteral("/probe/inbox");
        QDir().mkpath(probeDir);
        QVERIFY(ZipFixtures::writeZip(probeDir + QStringLiteral("/evil.zip"), entries));
        const QStringList extracted = JlCompress::extractDir(probeDir + QStringLiteral("/evil.zip"), probeDir);
        // Looks in both places where an entry can end up. From root/probe/inbox the ../ names
        // resolve to root/probe, while the absolute path and the link lead to `outside`.
        const QStringList escapedFiles = QDir(outside).entryList(QDir::Files | QDir::NoDotAndDotDot)
            + QDir(root + QStringLiteral("/probe")).entryList(QDir::Files);
        qInfo() << "extractDir of" << entry << "gave" << extracted << "outside:" << escapedFiles;
        // Names that climb out are skipped by the unpacker itself; a link is
        // followed, which is why the flasher checks every entry first.
        if (!symlink) {
            QVERIFY2(escapedFiles.isEmpty(), "the unpacker wrote outside the folder");
            QCOMPARE(extracted, QStringList{probeDir + QStringLiteral("/evil/firmware.hex")});
        }
        // The unpacker may have written through the link just now. The folder has to be empty
        // again, or the check further down would blame the flasher for that file.
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);

        // The flasher refuses such a package before unpacking anything.
        const QString inbox = root + QStringLiteral("/inbox");
        // Lies directly under root, so ../escaped.txt would land in root itself, which is where
        // the test looks for it afterwards.
        QDir().mkpath(inbox);
        const QString zip = inbox + QStringLiteral("/evil.zip");
        QVERIFY(ZipFixtures::writeZip(zip, entries));
        BootloaderFlasher flasher;
        QSignalSpy refused(&flasher, &BootloaderFlasher::sig_firmwareRefused);
        QVERIFY(flasher.browse_file(fileUrl(zip)));
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.first().first().toString().contains(symlink ? "symbolic link" : "outside its folder"),
                 qPrintable(refused.first().first().toString()));
        // Not even the harmless first entry is unpacked beside the archive.
        QVERIFY(!QFile::exists(inbox + QStringLiteral("/evil/firmware.hex")));
        QVERIFY(QDir(outside).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFile::exists(root + QStringLiteral("/escaped.txt")));
        QVERIFY(flasher.zipHexPath().isEmpty());
        // With nothing unpacked there is no image to start from, so the button brings a second
        // refusal.
        flasher.nextbutton();
        QCOMPARE(refused.count(), 2);
    }
};

// Runs on a QCoreApplication: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(UpdateFwTest)
#include "tst_bootloaderflasher.moc"
