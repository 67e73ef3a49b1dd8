// What hostile files cost the user before they are refused: ostra-cli (its
// own process) against ostra-gimbal-sim (its own process, a pseudo-terminal),
// given a HEX file of one 256 MiB line, a package whose image unpacks to
// 512 MiB, a 74 MB profile and a cut profile. Prints, per file, the time to
// the refusal, the command's peak memory (VmHWM) and its first error line.
#include "support/SimProcess.h"
#include "support/ZipFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Reads the kernel's high-water mark of resident memory, which never falls while a program runs,
// so a late sample also covers earlier peaks. A line "VmHWM:   12345 kB" gives 12345. Returns -1
// when the process is gone or the line is absent.
qint64 peakKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Writes the filler in chunks of 1 MiB, so a huge file needs little memory here. A size that is
// not a multiple of the chunk is rounded up.
bool writeRepeated(const QString &path, const QByteArray &head, char fill, qint64 bytes, const QByteArray &tail)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(head);
    const QByteArray chunk(1 << 20, fill);
    for (qint64 n = 0; n < bytes; n += chunk.size())
        f.write(chunk);
    f.write(tail);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = tmp.path();

    std::printf("preparing the files...\n");
    // The first record is a complete one that sets the upper address to 0x0800. The second begins
    // with its colon and then runs for 256 MiB before the only other newline.
    writeRepeated(dir + "/line.hex", ":020000040800F2\n:", 'A', 256LL << 20, "\n");
    {
        QByteArray profile = "<?xml version=\"1.0\"?>\n<OstraProfiles>\n";
        const QByteArray row = "    <Params Index=\"PITCH_P\" Value=\"40\"/>\n";
        QFile f(dir + "/big.xml");
        f.open(QIODevice::WriteOnly);
        f.write(profile);
        // A row is 41 bytes and a block 41000, so the loop stops after 1805 blocks, at 74005000
        // bytes of rows.
        for (qint64 n = 0; n < 74LL * 1000 * 1000; n += row.size() * 1000) {
            QByteArray block;
            for (int i = 0; i < 1000; ++i)
                block += row;
            f.write(block);
        }
        f.write("</OstraProfiles>\n");
    }
    {
        QFile f(dir + "/cut.xml");
        f.open(QIODevice::WriteOnly);
        // Ends in the middle of the second element's attribute name, after one complete row, with
        // the root element left open.
        f.write(
            "<?xml version=\"1.0\"?>\n<OstraProfiles>\n    <Params Index=\"PITCH_P\" Value=\"40\"/>\n    <Params Ind");
    }
    // The unpacked image is built whole in this process, which doesn't touch the figures: the peak
    // is read from the command's own process.
    ZipFixtures::writeZip(dir + "/bomb.zip", {{"bomb/fw.hex", QByteArray(512 << 20, '0')}});

    QProcess sim;
    const QString port = SimProcess::startSerial(sim);
    if (port.isEmpty()) {
        std::fprintf(stderr, "bench_hostileinput: the simulator did not start\n");
        return 1;
    }

    const struct
    {
        const char *label;
        QStringList args;
    } runs[] = {
        {"HEX, one 256 MiB line", {"flash", dir + "/line.hex"}},
        {"package, image of 512 MiB", {"flash", dir + "/bomb.zip"}},
        {"profile of 74 MB, dry run", {"--dry-run", "params", "load", dir + "/big.xml"}},
        {"cut profile, dry run", {"--dry-run", "params", "load", dir + "/cut.xml"}},
    };
    std::printf("%-28s %10s %12s  %s\n", "input", "ms", "peak KiB", "first error line");
    for (const auto &r : runs) {
        QProcess cli;
        QElapsedTimer clock;
        clock.start();
        cli.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"), QStringList{"--port", port} + r.args);
        // The process id used below is valid only once the command has started.
        cli.waitForStarted();
        qint64 peak = 0;
        // The wait both detects the end and spaces the samples 5 ms apart. Growth after the last
        // sample is not seen, and a command that ends within the first wait shows a peak of 0. A
        // reading of -1 can't lower the maximum.
        while (!cli.waitForFinished(5))
            peak = qMax(peak, peakKiB(cli.processId()));
        const double ms = clock.nsecsElapsed() / 1e6;
        const QByteArray err = cli.readAllStandardError().split('\n').value(0);
        std::printf("%-28s %10.0f %12lld  %s (exit %d)\n", r.label, ms, peak, err.constData(), cli.exitCode());
    }
    // Waiting here lets the simulator exit before its QProcess object is destroyed.
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
