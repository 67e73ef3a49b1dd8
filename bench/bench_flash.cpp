// Flashing speed with the read-back: the same 256 KiB image into the same
// bootloader emulator, running in a process of its own (ostra-gimbal-sim
// --bootloader) behind its pseudo-terminal, once with our flasher through
// SerialLink in upgrade mode (verify on) and once with Debian's
// `stm32flash -w -v -m 8n1`. Ours runs twice: with the tool's real settings
// (the 2.5 s bootloader-entry line sequence and the one-second
// synchronisation period) and with the fast ones (both shortened), since
// stm32flash does neither. Prints the times and the ratios ours/theirs.
#include "app/Wiring.h"
#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"
#include "support/HexFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kImageSize = 256 * 1024;
// An odd count, so the median is one real measurement: index 7 / 2 = 3 of the sorted seven.
constexpr int kRuns = 7;
constexpr int kRealRuns = 3;

// Takes its argument by value, so sorting leaves the caller's list in run order; the run-by-run
// ratios in main depend on that order. For an even count it gives the upper of the two middle
// values, and for an empty list 0.
double median(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void printRuns(const char *label, const QVector<double> &runs)
{
    std::printf("%s: median %.1f ms of %d runs (", label, median(runs), int(runs.size()));
    for (double t : runs)
        std::printf(" %.1f", t);
    std::printf(" )\n");
}

// The simulator program held in its bootloader, with its console on stdin.
class SimProcess
{
public:
    // Starts the simulator and hands back the path of its serial port through path, which is left
    // untouched on failure. Success needs both the process and its "serial: " line, each within
    // five seconds.
    bool start(QString *path)
    {
        m_process.setProgram(QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim"));
        m_process.setArguments({QStringLiteral("--serial"), QStringLiteral("--bootloader"),
                                QStringLiteral("--product-id"), QStringLiteral("0x413")});
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        // The prefix is eight characters long, so mid(8) starts at the path and section keeps what
        // precedes the next space: "serial: /dev/pts/4 ready" would give "/dev/pts/4".
        const QByteArray line = waitForLine("serial: ");
        if (line.isEmpty())
            return false;
        *path = QString::fromLocal8Bit(line.mid(8)).section(QLatin1Char(' '), 0, 0).trimmed();
        return true;
    }
    // A reset into the bootloader: it waits for synchronisation again.
    bool resetIntoBootloader()
    {
        // An "ok" already collected from an earlier command would otherwise be taken for the
        // answer to this one.
        m_out.clear();
        m_process.write("bootloader\n");
        return !waitForLine("ok").isEmpty();
    }
    // Asks the process to end and kills it only after three seconds. The last wait lets QProcess
    // see the exit before the member is destroyed.
    ~SimProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

private:
    // Waits up to five seconds for an output line that begins with start. Lines before it are
    // consumed and lost, while text after it stays in m_out for the next call. A hit is returned
    // with a space appended, so it can't be empty even for a blank match, and an empty result
    // means the time ran out.
    QByteArray waitForLine(const QByteArray &start)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            // The short wait keeps the five-second limit checked even when the simulator prints
            // nothing.
            m_process.waitForReadyRead(50);
            m_out += m_process.readAllStandardOutput();
            int nl;
            // Only whole lines are taken out; a line cut by the read stays in m_out until its
            // newline arrives with a later one.
            while ((nl = m_out.indexOf('\n')) >= 0) {
                const QByteArray line = m_out.left(nl);
                m_out.remove(0, nl + 1);
                if (line.startsWith(start))
                    return line + ' ';
            }
        }
        return QByteArray();
    }

    QProcess m_process;
    QByteArray m_out;
};

// One flash with our flasher through a fresh SerialLink; ms, or -1.
double flashOurs(const QString &port, const QString &hex, bool realSettings, QString *why)
{
    SerialLink serial;
    BootloaderFlasher flasher;
    Wiring::serialLinkToFlasher(&serial, &flasher);
    // The shortened steps are set before the port is opened and switched to upgrade mode, so no
    // part of the run uses the long ones.
    if (!realSettings) {
        serial.setLineSequenceStep(1);
        flasher.setSyncInterval(5);
    }
    serial.set_portname(port);
    serial.openSerialPort(false);
    serial.change_parity_4_upgrade();
    if (!serial.get_serial_status() || !serial.isUpgradeMode()) {
        *why = QStringLiteral("cannot open %1 in upgrade mode").arg(port);
        return -1;
    }
    QEventLoop loop;
    // Set by the finish signal alone. Failure and refusal leave it false and put their reason in
    // why; the timeout leaves it false without a reason.
    bool ok = false;
    QObject::connect(&flasher, &BootloaderFlasher::finishUpgrading, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&flasher, &BootloaderFlasher::sig_flashFailed, &loop, [&](const QString &r) {
        *why = r;
        loop.quit();
    });
    QObject::connect(&flasher, &BootloaderFlasher::sig_firmwareRefused, &loop, [&](const QString &r) {
        *why = r;
        loop.quit();
    });
    // The loop is the timer's context object, so a return before the two minutes are over also
    // cancels the pending quit.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!flasher.browse_file(QStringLiteral("file://") + hex)) {
        *why = QStringLiteral("the image was not accepted");
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    flasher.nextbutton();
    // If the flasher has already finished inside nextbutton, its quit came before the loop was
    // running and had no effect. Entering the loop then would wait for the timeout.
    if (!ok)
        loop.exec();
    // Read before the port is closed, so closing is not part of the figure. Opening the port and
    // loading the image came before the clock started.
    const double ms = clock.nsecsElapsed() / 1e6;
    serial.closeSerialPort();
    // A finished flash counts only with verification on and complete. Without the read-back the
    // time could not be compared with stm32flash run with -v.
    if (!ok || !flasher.verifyAfterWrite() || flasher.verifyProgress() != 100) {
        if (why->isEmpty())
            *why = QStringLiteral("no end within two minutes");
        return -1;
    }
    return ms;
}

// Times the whole life of the stm32flash process, its start-up and the opening of the port
// included, whereas flashOurs starts its clock with the port already open. Returns -1 with the
// program's output in why when it fails.
double flashTheirs(const QString &stm32flash, const QString &port, const QString &hex, QString *why)
{
    QProcess client;
    // Merged, so that the text reported on failure holds both the progress and the error output.
    client.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    client.start(stm32flash,
                 {QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"), QStringLiteral("8n1"),
                  QStringLiteral("-w"), hex, QStringLiteral("-v"), port});
    if (!client.waitForFinished(120000) || client.exitCode() != 0) {
        *why = QString::fromLocal8Bit(client.readAll());
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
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
    // Both ways of writing the file put the same image at 0x08000000 under the same name, so the
    // rest of the run doesn't depend on which one was used.
    if (!HexFixtures::srecCatHex({{0x08000000, image}}, hex, &error)) {
        // Without srec_cat the image is written by the test helper instead.
        QFile f(hex);
        if (!f.open(QIODevice::WriteOnly) || f.write(HexFixtures::hexText({{0x08000000, image}})) <= 0) {
            std::fprintf(stderr, "bench_flash: cannot write %s\n", qPrintable(hex));
            return 1;
        }
    }

    SimProcess sim;
    QString port;
    if (!sim.start(&port)) {
        std::fprintf(stderr, "bench_flash: ostra-gimbal-sim did not start\n");
        return 1;
    }

    QVector<double> fast, real, theirs;
    // Alternate the clients, so that a change in the machine's load touches all alike.
    for (int run = 0; run < kRuns; ++run) {
        QString why;
        // Each flash needs a reset first, because the emulator has to wait for synchronisation
        // again before the next client can connect.
        if (!sim.resetIntoBootloader()) {
            std::fprintf(stderr, "bench_flash: the simulator's console did not answer\n");
            return 1;
        }
        const double ours = flashOurs(port, hex, false, &why);
        if (ours < 0) {
            std::fprintf(stderr, "bench_flash: our flash failed: %s\n", qPrintable(why));
            return 1;
        }
        fast.append(ours);
        // Only the first three rounds include the real settings. The fixed waits alone come to 3.5
        // s a flash, about 10.5 s for three and 24.5 s if all seven had them.
        if (run < kRealRuns) {
            sim.resetIntoBootloader();
            const double slow = flashOurs(port, hex, true, &why);
            if (slow < 0) {
                std::fprintf(stderr, "bench_flash: our flash (real settings) failed: %s\n", qPrintable(why));
                return 1;
            }
            real.append(slow);
        }
        // Our own runs go on without the tool; the empty list then makes main stop before the
        // ratios.
        if (stm32flash.isEmpty())
            continue;
        sim.resetIntoBootloader();
        const double t = flashTheirs(stm32flash, port, hex, &why);
        if (t < 0) {
            std::fprintf(stderr, "bench_flash: stm32flash failed:\n%s\n", qPrintable(why));
            return 1;
        }
        theirs.append(t);
    }

    std::printf("image: %d bytes, %d Write Memory and %d Read Memory blocks, product 0x413,\n"
                "ostra-gimbal-sim --bootloader in its own process on %s\n",
                kImageSize, kImageSize / 256, kImageSize / 256, qPrintable(port));
    printRuns("ours, fast settings (line sequence 1 ms a step, first sync after 5 ms), verify", fast);
    printRuns("ours, real settings (line sequence 2.5 s, first sync after 1 s), verify", real);
    // Has to come before the ratios: the median of an empty list is 0 and would be the divisor.
    if (theirs.isEmpty()) {
        std::printf("theirs: stm32flash is not installed; no ratio\n");
        return 0;
    }
    printRuns("theirs (stm32flash -w -v -m 8n1)", theirs);
    std::printf("ratio ours/theirs, fast settings: %.2f (of the medians)\n", median(fast) / median(theirs));
    QVector<double> pairs;
    // Equal indexes belong to the same round, since each round appends to fast before theirs.
    // Dividing within a round cancels load that slowed both clients alike.
    for (int i = 0; i < theirs.size() && i < fast.size(); ++i)
        pairs.append(fast.at(i) / theirs.at(i));
    std::printf("ratio ours/theirs, fast settings, run by run: median %.2f (", median(pairs));
    for (double r : pairs)
        std::printf(" %.2f", r);
    std::printf(" )\n");
    std::printf("ratio ours/theirs, real settings: %.2f (of the medians)\n", median(real) / median(theirs));
    // 3500 ms is the 2.5 s line sequence plus the 1 s synchronisation period. It is subtracted
    // from the median, not from the single runs: a median of 9500 ms would leave 6000 ms.
    std::printf("ours, real settings, without the fixed waits (3.5 s): %.1f ms, ratio %.2f\n", median(real) - 3500.0,
                (median(real) - 3500.0) / median(theirs));
    return 0;
}
