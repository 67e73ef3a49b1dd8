// Flashing speed: the same 256 KiB image into the same bootloader emulator over
// the same pseudo-terminal pair, once with our flasher through v_serialport in
// upgrade mode and once with Debian's stm32flash -w. Prints both times and
// their ratio (ours over theirs); both wait for every acknowledge.
#include "links/v_serialport.h"
#include "sim/BootloaderPtyServer.h"
#include "support/FlashRig.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kImageSize = 256 * 1024;
constexpr int kRuns = 5;

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString stm32flash = QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
    const QByteArray image = HexFixtures::pattern(kImageSize, 77);
    const QString hex = tmp.filePath(QStringLiteral("bench.hex"));
    QString error;
    if (!HexFixtures::srecCatHex({{0x08000000, image}}, hex, &error)) {
        // Without srec_cat the image is written by the test helper instead.
        QFile f(hex);
        if (!f.open(QIODevice::WriteOnly) || f.write(HexFixtures::hexText({{0x08000000, image}})) <= 0) {
            std::fprintf(stderr, "bench_flash: cannot write %s\n", qPrintable(hex));
            return 1;
        }
    }

    // One emulator and one pty pair for both clients. The first sync attempt
    // comes after 5 ms instead of a second; the time includes that wait.
    constexpr int kSyncMs = 5;
    FlashRig rig(0x413, FlashRig::SerialLink, kSyncMs);
    if (!rig.ready()) {
        std::fprintf(stderr, "bench_flash: %s\n", qPrintable(rig.setupError()));
        return 1;
    }
    const QString slave = rig.slavePath();

    QVector<double> ours, theirs;
    // Alternate the two clients, so that a change in the machine's load
    // touches both alike.
    for (int run = 0; run < kRuns; ++run) {
        rig.emulator.reset();
        rig.emulator.fillFlash(char(0x5A));
        rig.events.clear();
        rig.progress.clear();
        if (!rig.serial()->get_serial_status()) {
            rig.serial()->openSerialPort(false);
            rig.serial()->change_parity_4_upgrade();
        }
        QElapsedTimer clock;
        clock.start();
        if (!rig.flash(hex, 120000) || rig.emulator.flashAt(0x08000000, kImageSize) != image) {
            std::fprintf(stderr, "bench_flash: our flash failed: %s\n", qPrintable(rig.events.join(' ')));
            return 1;
        }
        ours.append(clock.nsecsElapsed() / 1e6);
        if (stm32flash.isEmpty())
            continue;

        // Hand the slave to stm32flash: our port must not read its replies.
        rig.serial()->closeSerialPort();
        rig.emulator.reset();
        rig.emulator.fillFlash(char(0x5A));
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        QEventLoop loop;
        QObject::connect(&client, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        clock.restart();
        client.start(stm32flash, {QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"),
                                  QStringLiteral("8n1"), QStringLiteral("-w"), hex, slave});
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (client.exitCode() != 0 || rig.emulator.flashAt(0x08000000, kImageSize) != image) {
            std::fprintf(stderr, "bench_flash: stm32flash failed:\n%s\n", client.readAll().constData());
            return 1;
        }
        theirs.append(ms);
    }
    std::printf("image: %d bytes, %d Write Memory blocks, product 0x413, pseudo-terminal %s\n", kImageSize,
                kImageSize / 256, qPrintable(slave));
    std::printf("ours (updatefw via v_serialport, upgrade mode, first sync after %d ms): median %.1f ms of %d runs (",
                kSyncMs, median(ours), kRuns);
    for (double t : ours)
        std::printf(" %.1f", t);
    std::printf(" )\n");
    if (theirs.isEmpty()) {
        std::printf("theirs: stm32flash is not installed; no ratio\n");
        return 0;
    }
    std::printf("theirs (stm32flash -w): median %.1f ms of %d runs (", median(theirs), kRuns);
    for (double t : theirs)
        std::printf(" %.1f", t);
    std::printf(" )\n");
    std::printf("ratio ours/theirs: %.2f (of the medians)\n", median(ours) / median(theirs));
    QVector<double> pairs;
    for (int i = 0; i < theirs.size(); ++i)
        pairs.append(ours.at(i) / theirs.at(i));
    std::printf("ratio ours/theirs, run by run: median %.2f (", median(pairs));
    for (double r : pairs)
        std::printf(" %.2f", r);
    std::printf(" )\n");
    return 0;
}
