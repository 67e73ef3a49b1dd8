// The bootloader flasher against the virtual gimbal's bootloader, mostly
// through a real v_serialport in upgrade mode on a pseudo-terminal (joined
// directly where a test must hold replies back): frames, erase lists, block
// plan, progress, refusals, stalls, synchronisation and file selection.
#include "firmware/updatefw.h"
#include "core/SharedState.h"
#include "sim/BootloaderEmulator.h"
#include "support/FlashRig.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"
#include "support/ZipFixtures.h"

#include <JlCompress.h>

#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

using HexFixtures::Part;
using Parts = QVector<Part>;
// addColumn and QFETCH move values through QVariant, which needs the metatype. The alias above
// gives the macro and the table columns one name for it.
Q_DECLARE_METATYPE(Parts)

namespace {

QString writeImage(const QString &name, const QByteArray &text)
{
    return HexFixtures::writeFile(name, text);
}

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Bootloader frames end in this one-byte checksum. For 08 00 01 00 it gives 08 ^ 00 ^ 01 ^ 00 =
// 09, and for an empty array it gives a single zero byte.
QByteArray xorOf(const QByteArray &b)
{
    char x = 0;
    for (const char c : b)
        x ^= c;
    return QByteArray(1, x);
}

// Builds the frame that follows the Erase command: the page count minus one, the page numbers from
// 0 as one byte apiece, then the XOR. pageList(3) is 02 00 01 02 and the checksum 01. With one
// byte for both count and page number, n must lie between 1 and 256.
QByteArray pageList(int n)
{
    QByteArray b(1, char(n - 1));
    for (int k = 0; k < n; ++k)
        b.append(char(k));
    return b + xorOf(b);
}

// The counterpart of pageList for Extended Erase, where the count minus one and the sector numbers
// take two bytes, high byte first. sectorList(3) is 00 02, 00 00, 00 01, 00 02 and the checksum
// 01.
QByteArray sectorList(int n)
{
    QByteArray b;
    b.append(char((n - 1) >> 8)).append(char(n - 1));
    for (int k = 0; k < n; ++k)
        b.append(char(k >> 8)).append(char(k));
    return b + xorOf(b);
}

// Whether `frames` appear one after the other among the flasher's emissions.
bool containsRun(const QByteArrayList &sent, const QByteArrayList &frames)
{
    // The bound i + frames.size() stops the search where the run no longer fits, so a list longer
    // than `sent` gives false. Emissions are compared whole: the same bytes split differently over
    // two emissions do not match.
    for (int i = 0; i + frames.size() <= sent.size(); ++i) {
        bool all = true;
        for (int k = 0; all && k < frames.size(); ++k)
            all = sent.at(i + k) == frames.at(k);
        if (all)
            return true;
    }
    return false;
}

// browse_file and browse_hex are handed file URLs as text rather than plain paths, so the tests
// convert before calling them.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// Counts exact matches only. Refusals are logged as "refused:" plus a reason, so the tests look
// for those by filtering on the prefix instead.
int countOf(const QStringList &events, const QString &name)
{
    return int(std::count(events.begin(), events.end(), name));
}

} // namespace

// Qt Test runs each slot named X_data first and then X once per row it added. The tests that flash
// build a fresh FlashRig inside the test body, so neither flasher state nor emulated flash carries
// over from one row to the next.
class UpdateFwTest : public QObject
{
    Q_OBJECT
private slots:
    // `frames` is an excerpt, not the whole session: the emissions that must appear directly one
    // after the other somewhere in it. The expected bytes are mostly spelled out by hand, so the
    // flasher is checked against fixed values.
    void framesOnTheWire_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<bool>("eraseAll");
        QTest::addColumn<QByteArrayList>("frames");

        const QByteArray k1000 = HexFixtures::pattern(1000, 3);
        // Three full 256-byte blocks cover offsets 0 to 767, which leaves 1000 - 768 = 232 bytes
        // for the last one.
        const QByteArray last232 = k1000.mid(768);
        // The last block goes to 0x08000300, so its address frame ends in 08 ^ 03 = 0b. The length
        // byte is the size minus one, 231 = e7, and the data checksum covers that length byte as
        // well as the data.
        QTest::newRow("232-byte block: length 231, no fill")
            << 0x413 << Parts{{0x08000000, k1000}} << false
            << QByteArrayList{hex("080003000b"), hex("e7"), last232, xorOf(hex("e7") + last232)};
        // Data is padded with FF to a multiple of four, and the length byte counts the padding: 1
        // byte becomes 4, sent as 03. The checksum is 03 ^ 5a ^ ff ^ ff ^ ff = a6; leaving the
        // fill out would give 59.
        QTest::newRow("1-byte block: length 3, three fill bytes in the checksum")
            << 0x413 << Parts{{0x08000000, hex("5a")}} << false
            << QByteArrayList{hex("0800000008"), hex("03"), hex("5a"), hex("ff"), hex("ff"), hex("ff"), hex("a6")};
        // 6 bytes are padded to 8, so the length byte is 07. The two FF bytes cancel out in the
        // XOR, and 07 with the six data bytes gives 77.
        QTest::newRow("6-byte block: length 7, two fill bytes")
            << 0x413 << Parts{{0x08000000, hex("102030405060")}} << false
            << QByteArrayList{hex("07"), hex("102030405060"), hex("ff"), hex("ff"), hex("77")};
        // 257 bytes is the smallest image that needs a second block. That block starts at
        // 0x08000100, so its Write Memory command, 31 with complement ce, is followed by this
        // address frame.
        QTest::newRow("address 08 00 01 00 with its checksum")
            << 0x413 << Parts{{0x08000000, HexFixtures::pattern(257, 4)}} << false
            << QByteArrayList{hex("31"), hex("ce"), hex("0800010009")};
        // With 1 KiB pages, 2500 bytes fill two pages and reach into a third, so the list names
        // pages 0, 1 and 2.
        QTest::newRow("Erase of 3 pages") << 0x410 << Parts{{0x08000000, HexFixtures::pattern(2500, 5)}} << false
                                          << QByteArrayList{hex("43"), hex("bc"), hex("0200010201")};
        // 19 pages hold 19456 bytes, and the remaining 544 reach into page 19, which makes 20
        // entries.
        QTest::newRow("0x410, 20000 bytes: pages 0 to 19")
            << 0x410 << Parts{{0x08000000, HexFixtures::pattern(20000, 6)}} << false
            << QByteArrayList{hex("43"), hex("bc"), pageList(20)};
        QTest::newRow("0x414, 2 KiB pages: 5000 bytes take pages 0 to 2")
            << 0x414 << Parts{{0x08000000, HexFixtures::pattern(5000, 6)}} << false
            << QByteArrayList{hex("43"), hex("bc"), pageList(3)};
        // This product takes the two-byte list. The count field holds 3 - 1 = 2, followed by
        // sectors 0, 1 and 2.
        QTest::newRow("Extended Erase with a count of 3")
            << 0x411 << Parts{{0x08000000, HexFixtures::pattern(40000, 7)}} << false
            << QByteArrayList{hex("44"), hex("bb"), hex("000200000001000201")};
        const Parts k300{{0x08000000, HexFixtures::pattern(300 * 1024, 8)}};
        QTest::newRow("0x413, 300 KiB: sectors 0 to 7") << 0x413 << k300 << false
                                                       << QByteArrayList{hex("44"), hex("bb"), sectorList(8)};
        // The same image as in the row before, so only the erase-all flag can account for the
        // longer list: 11 sectors in place of 8.
        QTest::newRow("0x413, 300 KiB, erase all: sectors 0 to 10")
            << 0x413 << k300 << true << QByteArrayList{hex("44"), hex("bb"), sectorList(11)};
        QTest::newRow("0x450, 300 KiB: sectors 0 to 3") << 0x450 << k300 << false
                                                       << QByteArrayList{hex("44"), hex("bb"), sectorList(4)};
        // The extra sector stops at the part's last one.
        QTest::newRow("0x413, 1023 KiB: sectors 0 to 11")
            << 0x413 << Parts{{0x080FF800, HexFixtures::pattern(1024, 9)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(12)};
        // One KiB of data at 0x081FF800 ends at 0x081FFC00, or 2047 KiB into the flash. The list
        // still starts at sector 0, so it follows from where the image ends and not from how much
        // data it holds.
        QTest::newRow("0x450, 2047 KiB: sectors 0 to 15")
            << 0x450 << Parts{{0x081FF800, HexFixtures::pattern(1024, 9)}} << false
            << QByteArrayList{hex("44"), hex("bb"), sectorList(16)};
    }

    void framesOnTheWire()
    {
        QFETCH(int, product);
        QFETCH(Parts, parts);
        QFETCH(bool, eraseAll);
        QFETCH(QByteArrayList, frames);

        FlashRig rig(quint16(product), FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        // Puts old content in the flash in place of the FF bytes of an erased part, so the session
        // starts on a controller that already holds something.
        rig.emulator.fillFlash(char(0x5A));
        // The flag has to be set before the session starts, because the erase list is built and
        // sent while it runs.
        rig.flasher.write_flag_erease(eraseAll);
        QVERIFY2(rig.flash(writeImage(QStringLiteral("frames.hex"), HexFixtures::hexText(parts))),
                 qPrintable(rig.events.join(' ')));
        QVERIFY(containsRun(rig.sent, frames));
        // The frames show what was sent; this shows that it arrived, by reading every part back
        // from the emulated flash at its own address.
        for (const Part &p : parts)
            QVERIFY(rig.emulator.flashAt(p.first, p.second.size()) == p.second);
    }

    // Plan entries read "address+length", one per write. The text is given as raw HEX so that a
    // row can also hold records that hexText would not produce from a list of parts.
    void blockPlanAndProgress_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QList<int>>("progress");

        const QByteArray a = HexFixtures::pattern(1000, 10), b = HexFixtures::pattern(512, 11);
        // Progress is the share of bytes written, cut to a whole number, and not the share of
        // blocks: 256 of 1000 is 25, 512 is 51, 768 is 76, then 100. Counting blocks would give
        // 25, 50, 75, 100.
        QTest::newRow("1000-byte segment") << HexFixtures::hexText({{0x08000000, a}})
                                           << QStringList{"08000000+256", "08000100+256", "08000200+256", "08000300+232"}
                                           << QList<int>{25, 51, 76, 100};
        QTest::newRow("512-byte segment") << HexFixtures::hexText({{0x08000000, b}})
                                          << QStringList{"08000000+256", "08000100+256"} << QList<int>{50, 100};
        // The second window starts its own blocks although the first ended mid-block.
        QTest::newRow("1000- and 512-byte segments in two windows")
            << HexFixtures::hexText({{0x08000000, a}, {0x08010000, b}})
            << QStringList{"08000000+256", "08000100+256", "08000200+256", "08000300+232", "08010000+256", "08010100+256"}
            << QList<int>{16, 33, 50, 66, 83, 100};
        QByteArray withEmpty = HexFixtures::hexText({{0x08000000, a.left(16)}});
        // The last ':' starts the end record, so chopping from there removes that record and its
        // newline. Left in place, it would end the image before the records appended below.
        withEmpty.chop(withEmpty.size() - withEmpty.lastIndexOf(':')); // drop the end record
        // This opens the window at 0x08010000 and gives it no data. The next records move on to
        // 0x08020000, so the plan has two blocks of 16 bytes and progress goes 16 of 32 = 50, then
        // 100.
        withEmpty += HexFixtures::extendedAddress(0x0801).toLatin1() + "\n";
        withEmpty += HexFixtures::hexText({{0x08020000, b.left(16)}});
        QTest::newRow("a window without bytes is skipped")
            << withEmpty << QStringList{"08000000+16", "08020000+16"} << QList<int>{50, 100};
    }

    void blockPlanAndProgress()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, plan);
        QFETCH(QList<int>, progress);

        FlashRig rig(0x413, FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        QVERIFY2(rig.flash(writeImage(QStringLiteral("plan.hex"), text)), qPrintable(rig.events.join(' ')));
        QCOMPARE(rig.writePlan(), plan);
        // Compares the whole list, so a missing, repeated or out-of-order percentage fails as well
        // as a wrong one.
        QCOMPARE(rig.progress.toList(), progress);
        QCOMPARE(rig.flasher.progressBar(), 100);
        QCOMPARE(countOf(rig.events, "success"), 1);
        QCOMPARE(countOf(rig.events, "finish"), 1);
        // The two counts above have to come first: indexOf gives -1 for an absent "success", and
        // that would pass this comparison.
        QVERIFY(rig.events.indexOf("success") < rig.events.indexOf("finish"));
        QCOMPARE(rig.flasher.bootState(), quint8(updatefw::Done));
        // No zero-length frame ever leaves: a length byte of 0xFF would mean 256.
        for (const QByteArray &frame : rig.sent)
            QVERIFY(!frame.isEmpty());
    }

    // The rows fall into two groups. Faults in the selection or the image itself are found at
    // once; size limits depend on the product, so they can only be applied after the bootloader
    // has answered Get ID.
    void refusedBeforeAnythingIsErased_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("selection"); // "hex", "none", "missing" or "package without hex"
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("atStart"); // refused before the bootloader is even driven

        const QByteArray eof = HexFixtures::record(1, 0, {}).toLatin1() + "\n";
        QByteArray badSum = HexFixtures::hexText({{0x08000000, HexFixtures::pattern(64, 1)}});
        // Searching for the newline from offset 20 passes over the short first record and finds
        // the end of a longer one. The character before it is the low digit of that record's
        // checksum, and swapping it for '1' or '0' is sure to change it.
        badSum[badSum.indexOf('\n', 20) - 1] = badSum.at(badSum.indexOf('\n', 20) - 1) == '0' ? '1' : '0';
        // One KiB of data placed high in the flash stands in for a large image, since the limits
        // look at where the image ends.
        const auto sparse = [](quint32 address) { return HexFixtures::hexText({{address, HexFixtures::pattern(1024, 2)}}); };

        QTest::newRow("nothing selected") << 0x410 << "none" << QByteArray() << "no firmware file is selected" << true;
        QTest::newRow("unreadable file") << 0x410 << "missing" << QByteArray() << "cannot open" << true;
        QTest::newRow("package without a .hex") << 0x410 << "package without hex" << QByteArray()
                                                << "holds no .hex image" << true;
        QTest::newRow("bad record checksum") << 0x410 << "hex" << badSum << "bad record checksum" << true;
        QTest::newRow("no data records") << 0x410 << "hex" << eof << "holds no data" << true;
        QTest::newRow("only empty windows")
            << 0x410 << "hex" << HexFixtures::extendedAddress(0x0800).toLatin1() + "\n" + eof << "holds no data" << true;
        // Without an extended address record the base is 0, so these four bytes land at address 0,
        // far below 0x08000000.
        QTest::newRow("data before any window land below the flash")
            << 0x410 << "hex" << HexFixtures::record(0, 0, hex("01020304")).toLatin1() + "\n" + eof
            << "below the flash" << true;
        // 0x080FFC00 + 0x400 = 0x08100000, exactly 1024 KiB. The accepted row in framesOnTheWire
        // ends 1 KiB lower, so the two rows pin the limit from both sides.
        QTest::newRow("0x413, 1024 KiB") << 0x413 << "hex" << sparse(0x080FFC00) << "1024 KiB" << false;
        QTest::newRow("0x419, 1024 KiB") << 0x419 << "hex" << sparse(0x080FFC00) << "1024 KiB" << false;
        QTest::newRow("0x450, 2048 KiB") << 0x450 << "hex" << sparse(0x081FFC00) << "2048 KiB" << false;
        // The image ends at 0x0803FC00, 255 KiB into the flash, and is already counted as 256
        // pages of 1 KiB. The count byte for 256 pages would be 0xFF, which the Erase command
        // takes as a request to erase the whole chip.
        QTest::newRow("0x410, 256 pages") << 0x410 << "hex" << sparse(0x0803F800) << "256 pages" << false;
        QTest::newRow("0x414, 256 pages") << 0x414 << "hex" << sparse(0x0807F800) << "256 pages" << false;
    }

    void refusedBeforeAnythingIsErased()
    {
        QFETCH(int, product);
        QFETCH(QString, selection);
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QFETCH(bool, atStart);

        FlashRig rig(quint16(product), FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.emulator.fillFlash(char(0x5A));
        // A copy of the contents before the attempt, to be compared byte for byte afterwards.
        const QByteArray old = rig.emulator.flash();
        const QString dir = TestEnv::tempRoot();
        // "none" matches no branch, so for that row nextbutton is pressed with nothing selected.
        if (selection == QLatin1String("hex")) {
            QVERIFY(rig.flasher.browse_file(fileUrl(writeImage(QStringLiteral("refused.hex"), text))));
        } else if (selection == QLatin1String("missing")) {
            // browse_file accepts this path although no such file exists. The file is opened
            // later, so the refusal belongs to nextbutton.
            QVERIFY(rig.flasher.browse_file(fileUrl(dir + QStringLiteral("/nowhere/missing.hex"))));
        } else if (selection == QLatin1String("package without hex")) {
            const QString zip = dir + QStringLiteral("/nohex.zip");
            QVERIFY(ZipFixtures::writeZip(zip, {{"nohex/profile.xml", "<profile/>"}, {"nohex/notes.txt", "notes"}}));
            QVERIFY(rig.flasher.browse_file(fileUrl(zip)));
        }
        rig.flasher.nextbutton();
        QVERIFY(!rig.waitForEnd(5000));

        const QStringList refusals = rig.events.filter(QStringLiteral("refused:"));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(reason), qPrintable(refusals.first()));
        // "refused:" is 8 characters long, so mid(8) leaves the bare reason, which lastRefusal
        // must repeat word for word.
        QCOMPARE(rig.flasher.lastRefusal(), refusals.first().mid(8));
        QCOMPARE(countOf(rig.events, "success"), 0);
        QCOMPARE(rig.flasher.bootState(), quint8(updatefw::Idle));
        // 0x43 is Erase and 0x44 Extended Erase. Which of them applies depends on the product, so
        // the sum has to be 0 for both.
        QCOMPARE(rig.emulator.commandsSeen(0x43) + rig.emulator.commandsSeen(0x44), 0);
        QVERIFY(rig.emulator.writes().isEmpty());
        QVERIFY(rig.emulator.flash() == old);
        // An early refusal must leave no trace on the line and must not announce an upgrade. For a
        // late one, a single Get ID shows that the flasher got as far as learning the product and
        // went no further.
        if (atStart) {
            QVERIFY(rig.sent.isEmpty());
            QCOMPARE(countOf(rig.events, "upgrading"), 0);
            QCOMPARE(countOf(rig.events, "updateFW_ready"), 0);
        } else {
            QCOMPARE(rig.emulator.commandsSeen(0x02), 1); // refused once the product was known
        }
        // Replies that still arrive change nothing.
        const int sentBefore = rig.sent.size();
        // 0x79 is the acknowledge that drives a running session forward. In Idle it must not
        // trigger a send.
        rig.flasher.DataReady(QByteArray(1, char(0x79)));
        QCOMPARE(rig.sent.size(), sentBefore);
    }

    // `skip` is how many times the chosen stage is answered normally before the NACK, and `writes`
    // is how many blocks are in flash by then. The 1000-byte image has four blocks, so a NACK to
    // the third data frame means skip 2 and 2 writes.
    void stallsWithoutResending_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("writes");

        // No reply is refused here. The flasher reads an ID it has no erase plan for and stays
        // where it is.
        QTest::newRow("unknown product 0x412 stays in Get ID")
            << 0x412 << int(BootloaderEmulator::NoFault) << 0 << int(updatefw::GetId) << 0;
        QTest::newRow("NACK to Get") << 0x410 << int(BootloaderEmulator::NackGet) << 0 << int(updatefw::Get) << 0;
        QTest::newRow("NACK to Get ID") << 0x410 << int(BootloaderEmulator::NackGetId) << 0 << int(updatefw::GetId) << 0;
        QTest::newRow("NACK to Erase") << 0x410 << int(BootloaderEmulator::NackErase) << 0 << int(updatefw::Erase) << 0;
        // The command and its list share one state, so a NACK to either leaves the flasher in
        // Erase. The Extended Erase rows below do the same for their state.
        QTest::newRow("NACK to the page list")
            << 0x410 << int(BootloaderEmulator::NackEraseList) << 0 << int(updatefw::Erase) << 0;
        QTest::newRow("NACK to Extended Erase")
            << 0x413 << int(BootloaderEmulator::NackErase) << 0 << int(updatefw::ExtendedErase) << 0;
        QTest::newRow("NACK to the sector list")
            << 0x413 << int(BootloaderEmulator::NackEraseList) << 0 << int(updatefw::ExtendedErase) << 0;
        QTest::newRow("NACK to the second Write Memory")
            << 0x410 << int(BootloaderEmulator::NackWriteCommand) << 1 << int(updatefw::Write) << 1;
        QTest::newRow("NACK to the third address")
            << 0x410 << int(BootloaderEmulator::NackWriteAddress) << 2 << int(updatefw::Write) << 2;
        QTest::newRow("NACK to the third data frame")
            << 0x410 << int(BootloaderEmulator::NackWriteData) << 2 << int(updatefw::Write) << 2;
    }

    void stallsWithoutResending()
    {
        QFETCH(int, product);
        QFETCH(int, stage);
        QFETCH(int, skip);
        QFETCH(int, state);
        QFETCH(int, writes);

        FlashRig rig(quint16(product), FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.emulator.setNack(BootloaderEmulator::Stage(stage), skip);
        const QString image = writeImage(QStringLiteral("stall.hex"),
                                         HexFixtures::hexText({{0x08000000, HexFixtures::pattern(1000, 12)}}));
        // A stalled session does not end by itself, so the wait is cut to 300 ms and has to come
        // back false.
        QVERIFY(!rig.flash(image, 300));
        // The count is taken after the stall and compared after another 300 ms, so a timed retry
        // in that span would show up.
        const int sent = rig.sent.size();
        FlashRig::spin(300);
        QCOMPARE(rig.sent.size(), sent); // nothing is sent again
        QCOMPARE(rig.flasher.bootState(), quint8(state));
        QCOMPARE(rig.emulator.writes().size(), writes);
        QCOMPARE(countOf(rig.events, "finish"), 0);
        QCOMPARE(countOf(rig.events, "success"), 0);
        if (product == 0x412)
            QCOMPARE(rig.flasher.productId(), quint16(0x412));

        // Whatever arrives later (the session's stream after the screen gave
        // up) neither wakes the flasher nor piles up in it.
        for (int i = 0; i < 100; ++i)
            rig.flasher.DataReady(QByteArray(1000, char(0xFD)));
        QCOMPARE(rig.sent.size(), sent);
        // The loop above delivered 100 chunks of 1000 bytes. At most 16 of those 100000 may still
        // be held, so the reply buffer is bounded while stalled.
        QVERIFY(rig.flasher.pendingReplyBytes() <= 16);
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
        FlashRig rig(0x413, FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        // error_info_command is emitted when the synchronisation acknowledge is accepted. Feeding
        // the late bytes from inside that signal puts them ahead of the bootloader's reply to Get,
        // which is still to come over the serial link.
        connect(&rig.flasher, &updatefw::error_info_command, &rig, [&] { rig.flasher.DataReady(late); });
        QVERIFY2(rig.flash(writeImage(QStringLiteral("late.hex"), HexFixtures::hexText({{0x08000000, hex("01020304")}})),
                           5000),
                 qPrintable(rig.events.join(' ')));
        QCOMPARE(rig.emulator.flashAt(0x08000000, 4), hex("01020304"));
    }

    // Feeds replies that would carry a session through synchronisation, Get and Get ID, once
    // before anything is started and once after a finished run. Neither Idle nor Done may react to
    // them.
    void trafficWhileIdleOrDoneIsIgnored()
    {
        const QByteArray getReply = hex("790b22000102112131436373829279");
        FlashRig rig(0x410, FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        for (const QByteArray &chunk : {hex("79"), getReply, hex("7901041079")})
            rig.flasher.DataReady(chunk);
        // Runs the event loop for a while, so that a reaction put off to a timer or a queued call
        // would be seen too.
        FlashRig::spin(50);
        QVERIFY(rig.sent.isEmpty());
        QVERIFY(rig.events.isEmpty());
        QCOMPARE(rig.flasher.bootState(), quint8(updatefw::Idle));

        QVERIFY(rig.flash(writeImage(QStringLiteral("done.hex"), HexFixtures::hexText({{0x08000000, hex("01020304")}}))));
        const int sent = rig.sent.size();
        const QStringList events = rig.events;
        for (const QByteArray &chunk : {hex("79"), hex("79"), getReply, hex("7901041079")})
            rig.flasher.DataReady(chunk);
        FlashRig::spin(50);
        QCOMPARE(rig.sent.size(), sent);
        QCOMPARE(rig.events, events);
        QCOMPARE(rig.flasher.bootState(), quint8(updatefw::Done));
    }

    // The one test at the real one-second period: attempts repeat until an
    // acknowledge arrives or the screen stops them.
    void synchronisationRepeatsEverySecond()
    {
        FlashRig rig(0x410, FlashRig::Direct, 1000);
        // Holds the emulator's replies back, so the test alone decides what the flasher receives
        // and when.
        rig.answer = false;
        SharedState::valueBuffer()[140] = 12; // this model needs the line sequence every attempt
        QVERIFY(rig.flasher.browse_file(fileUrl(writeImage(QStringLiteral("sync.hex"),
                                                           HexFixtures::hexText({{0x08000000, hex("01020304")}})))));
        rig.flasher.nextbutton();
        // Both events are already logged when nextbutton returns; the event loop has not run in
        // between.
        QCOMPARE(rig.events.mid(0, 2), (QStringList{"upgrading", "updateFW_ready"}));
        FlashRig::spin(2500);
        const int attempts = rig.sent.count(hex("7f"));
        // 2.5 periods allow two attempts, or three if the first one leaves without waiting. The
        // range covers both and timer jitter.
        QVERIFY2(attempts >= 2 && attempts <= 3, qPrintable(QString::number(attempts)));
        QCOMPARE(rig.sent.size(), attempts);
        // nextbutton emits the signal once and every attempt emits it again, so 2 attempts make 3
        // events.
        QCOMPARE(countOf(rig.events, "updateFW_ready"), 1 + attempts);

        // A NACK during synchronisation is reported but does not end it: the state stays Sync.
        rig.flasher.DataReady(hex("1f"));
        QCOMPARE(countOf(rig.events, "error_sending_init"), 1);
        QCOMPARE(rig.flasher.bootState(), quint8(updatefw::Sync));

        rig.flasher.request_stop_flash(true); // does nothing
        rig.flasher.request_stop_flash(false);
        const int stoppedAt = rig.sent.size();
        // 1200 ms is longer than one period, so an attempt still scheduled would be sent within
        // the wait.
        FlashRig::spin(1200);
        QCOMPARE(rig.sent.size(), stoppedAt);

        // A late acknowledge still moves on to Get.
        rig.flasher.DataReady(hex("79"));
        QCOMPARE(countOf(rig.events, "error_info_command"), 1);
        // Get is sent as two emissions, the command 00 and its complement ff, and nothing else has
        // left since the stop.
        QCOMPARE(rig.sent.mid(stoppedAt), (QByteArrayList{hex("00"), hex("ff")}));
        QCOMPARE(rig.flasher.bootState(), quint8(updatefw::Get));
        // The buffer is not part of the rig and outlives it, so the entry is set back for the
        // tests that follow.
        SharedState::valueBuffer()[140] = SharedState::kNoValue;
    }

    // The manual path: bootenable reads the file once, write_data_flash syncs
    // without reading it again.
    void manualAttemptUsesTheImageAlreadyRead()
    {
        const QByteArray image = HexFixtures::pattern(1000, 40);
        const QString path = writeImage(QStringLiteral("manual.hex"), HexFixtures::hexText({{0x08000000, image}}));
        FlashRig rig(0x410, FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        rig.flasher.write_data_flash();
        QCOMPARE(rig.events.filter("refused:").size(), 1); // nothing read yet: refused, nothing sent
        QVERIFY(rig.sent.isEmpty());

        rig.events.clear();
        rig.flasher.browse_hex(fileUrl(path));
        rig.flasher.bootenable();
        // The whole log is compared: bootenable reads the image without announcing "upgrading", as
        // nextbutton does.
        QCOMPARE(rig.events, QStringList{"updateFW_ready"});
        // With the file gone, a second read would fail, so the run below can only succeed with the
        // image held in memory.
        QVERIFY(QFile::remove(path));
        rig.flasher.write_data_flash();
        QVERIFY2(rig.waitForEnd(10000), qPrintable(rig.events.join(' ')));
        QVERIFY(rig.emulator.flashAt(0x08000000, image.size()) == image);
        for (int p : rig.progress)
            QVERIFY(p > 0 && p <= 100);
    }

    void browseFileByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("kind");
        QTest::newRow(".hex") << "fw.hex" << true << "browse_hex";
        // The extension is compared case-sensitively, so upper case is turned down like a foreign
        // type.
        QTest::newRow(".HEX is not .hex") << "fw.HEX" << false << "";
        QTest::newRow(".bin") << "fw.bin" << false << "";
        // Cutting at the last dot of the whole path would yield "2/fw" here. The extension has to
        // come from the file name alone.
        QTest::newRow("dot in the folder only") << "v1.2/fw" << false << "";
    }

    void browseFileByExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, kind);
        updatefw flasher;
        // The spy has to exist before browse_file runs, because the signal is emitted during that
        // call.
        QSignalSpy selected(&flasher, &updatefw::selectFirmware);
        // None of these files is created first: the answer depends on the name alone.
        QCOMPARE(flasher.browse_file(fileUrl(TestEnv::tempRoot() + QLatin1Char('/') + name)), accepted);
        QCOMPARE(selected.count(), accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(selected.first().first().toString(), kind);
    }

    void packageThenPlainHexTakesOver()
    {
        // Same length and address but different bytes, so the flash contents tell which of the two
        // images was written.
        const QByteArray packaged = HexFixtures::pattern(3000, 20), plain = HexFixtures::pattern(3000, 21);
        const QString dir = TestEnv::tempRoot() + QStringLiteral("/downloads");
        QDir().mkpath(dir);
        const QString zip = dir + QStringLiteral("/gimbal_fw_2.1.zip");
        // The entries sit in a folder named like the package without ".zip". The flasher looks for
        // the image, profile and note there; the dot in "2.1" checks that only the last suffix is
        // cut off.
        QVERIFY(ZipFixtures::writeZip(zip, {{"gimbal_fw_2.1/firmware.hex", HexFixtures::hexText({{0x08000000, packaged}})},
                                            {"gimbal_fw_2.1/Tuned.xml", "<profile/>"},
                                            {"gimbal_fw_2.1/release.txt", "Smoother pan.\n"},
                                            {"gimbal_fw_2.1/readme.md", "ignored"}}));

        FlashRig rig(0x410, FlashRig::SerialLink);
        QVERIFY2(rig.ready(), qPrintable(rig.setupError()));
        QSignalSpy selected(&rig.flasher, &updatefw::selectFirmware);
        QSignalSpy profile(&rig.flasher, &updatefw::sig_ProfileXml);
        QSignalSpy note(&rig.flasher, &updatefw::sig_ReleaseNoteZip);
        QVERIFY(rig.flash(zip));
        QCOMPARE(selected.first().first().toString(), QStringLiteral("browse_zip"));
        QCOMPARE(profile.count(), 1);
        QCOMPARE(profile.first().at(0).toString(), QStringLiteral("Tuned.xml"));
        // The package is unpacked beside the zip itself, and the signal carries the full path of
        // the extracted profile.
        QCOMPARE(profile.first().at(1).toString(), dir + QStringLiteral("/gimbal_fw_2.1/Tuned.xml"));
        QCOMPARE(note.first().first().toString(), QStringLiteral("Smoother pan.\n"));
        QVERIFY(rig.emulator.flashAt(0x08000000, 3000) == packaged);

        // The controller is reset into its bootloader again; the plain file wins.
        rig.emulator.reset();
        // Drops the first run's "success" and "finish", so the log holds only the second run.
        rig.events.clear();
        rig.flasher.browse_hex(fileUrl(writeImage(QStringLiteral("plain.hex"), HexFixtures::hexText({{0x08000000, plain}}))));
        rig.flasher.nextbutton();
        QVERIFY(rig.waitForEnd(10000));
        QVERIFY(rig.emulator.flashAt(0x08000000, 3000) == plain);
    }

    // The entries lie in "other/" while the package is called "named", so nothing is found in the
    // folder the flasher looks into.
    void packageUnpackingElsewhereYieldsNothing()
    {
        const QString zip = TestEnv::tempRoot() + QStringLiteral("/named.zip");
        QVERIFY(ZipFixtures::writeZip(zip, {{"other/firmware.hex", HexFixtures::hexText({{0x08000000, hex("01020304")}})},
                                            {"other/p.xml", "<profile/>"}, {"other/n.txt", "n"}}));
        updatefw flasher;
        QSignalSpy profile(&flasher, &updatefw::sig_ProfileXml);
        QSignalSpy note(&flasher, &updatefw::sig_ReleaseNoteZip);
        QSignalSpy refused(&flasher, &updatefw::sig_firmwareRefused);
        QVERIFY(flasher.browse_file(fileUrl(zip)));
        // The signals are still emitted, with empty strings, so a receiver must be ready for an
        // empty name, path or note.
        QCOMPARE(profile.first().at(0).toString(), QString());
        QCOMPARE(profile.first().at(1).toString(), QString());
        QCOMPARE(note.first().first().toString(), QString());
        QVERIFY(flasher.zipHexPath().isEmpty());
        // Selecting such a package is not refused by itself. The refusal comes from nextbutton
        // below, when there is no image to read.
        QVERIFY(refused.isEmpty());
        flasher.nextbutton();
        QCOMPARE(refused.count(), 1);
    }

    void packageEntriesStayInsideTheirFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("symlink");
        QTest::newRow("climbs out with ../") << "../escaped.txt" << false;
        QTest::newRow("climbs out from inside") << "evil/../../escaped.txt" << false;
        // "ABS" is a marker: the real absolute path lies in the row's own temporary folder and is
        // filled in by the test.
        QTest::newRow("absolute path") << "ABS" << false;
        // QuaZip 1.4 creates the link and then writes the next entry through it.
        QTest::newRow("symbolic link out of the folder") << "evil/link" << true;
    }

    void packageEntriesStayInsideTheirFolder()
    {
        QFETCH(QString, entry);
        QFETCH(bool, symlink);
        // Each row gets its own folder, named from a hash of the row's tag, so files left by one
        // row are not taken for another's.
        const QString root = TestEnv::tempRoot() + QStringLiteral("/zipslip-") + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
        const QString outside = root + QStringLiteral("/outside");
        QDir().mkpath(outside);
        if (entry == QLatin1String("ABS"))
            entry = outside + QStringLiteral("/escaped.txt");
        // The well-formed image comes first in the package. If entries were unpacked one by one as
        // they are checked, it would already be on disk when the bad one is met.
        QList<ZipFixtures::Entry> entries{{"evil/firmware.hex", HexFixtures::hexText({{0x08000000, hex("01020304")}})}};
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
        // Unpacking happens in probe/inbox, so "../escaped.txt" would land in probe. The absolute
        // path and the link lead to `outside`, hence the two listings.
        const QStringList escapedFiles = QDir(outside).entryList(QDir::Files | QDir::NoDotAndDotDot)
                                         + QDir(root + QStringLiteral("/probe")).entryList(QDir::Files);
        qInfo() << "extractDir of" << entry << "gave" << extracted << "outside:" << escapedFiles;
        // Names that climb out are skipped by the unpacker itself; a link is
        // followed, which is why the flasher checks every entry first.
        if (!symlink) {
            QVERIFY2(escapedFiles.isEmpty(), "the unpacker wrote outside the folder");
            QCOMPARE(extracted, QStringList{probeDir + QStringLiteral("/evil/firmware.hex")});
        }
        // For the symbolic link row the unpacker may have written into this folder. It is emptied
        // here so that the later check sees only what the flasher does.
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);

        // The flasher refuses such a package before unpacking anything.
        const QString inbox = root + QStringLiteral("/inbox");
        QDir().mkpath(inbox);
        const QString zip = inbox + QStringLiteral("/evil.zip");
        QVERIFY(ZipFixtures::writeZip(zip, entries));
        updatefw flasher;
        QSignalSpy refused(&flasher, &updatefw::sig_firmwareRefused);
        QVERIFY(flasher.browse_file(fileUrl(zip)));
        // Unlike a package that merely lacks an image, this one is refused on selection, although
        // browse_file still returns true for the file type.
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.first().first().toString().contains(symlink ? "symbolic link" : "outside its folder"),
                 qPrintable(refused.first().first().toString()));
        QVERIFY(!QFile::exists(inbox + QStringLiteral("/evil/firmware.hex")));
        QVERIFY(QDir(outside).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        // Seen from the inbox, both climbing entries resolve to this path in `root`.
        QVERIFY(!QFile::exists(root + QStringLiteral("/escaped.txt")));
        QVERIFY(flasher.zipHexPath().isEmpty());
        flasher.nextbutton();
        // The refused package leaves no image selected, so starting anyway adds a second refusal.
        QCOMPARE(refused.count(), 2);
    }
};

// Sets up a QCoreApplication, which supplies the event loop the timers and the serial link need
// without requiring a display.
QTEST_GUILESS_MAIN(UpdateFwTest)
#include "tst_updatefw.moc"
