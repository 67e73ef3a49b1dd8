// ostra-cli params save against ostra-gimbal-sim (its own process, a
// pseudo-terminal), compared with the floor: the same session in this
// process opening the port and reading the 90 parameters. Prints both and
// the ratio (goal: within 1.2 of the floor plus the connection).
#include "cli/GimbalLink.h"
#include "session/GimbalSession.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
// Sorts a copy; with the five runs made here it returns the third smallest.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    QProcess sim;
    const QString port = SimProcess::startSerial(sim);
    if (port.isEmpty()) {
        std::fprintf(stderr, "bench_cli_save: the simulator did not start\n");
        return 1;
    }
    QVector<double> floor, cli;
    // Each round times the floor and then the tool against the same simulator, so a drift in
    // machine load touches both series.
    for (int run = 0; run < 5; ++run) {
        {
            // The block closes and destroys the link before the tool opens the same port.
            QElapsedTimer clock;
            clock.start();
            GimbalLink link;
            // The order matters: each wait runs only if the step before it succeeded, and the
            // first failure ends the bench.
            if (!link.openSerial(port) || !link.waitConnected(20000) || !link.waitParameters(30000)) {
                std::fprintf(stderr, "bench_cli_save: the floor run failed\n");
                return 1;
            }
            // Read before close(), so closing is not in the floor, whereas the tool's time runs
            // until its process has exited.
            floor.append(clock.nsecsElapsed() / 1e6);
            link.close();
        }
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        p.start(
            QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"),
            {QStringLiteral("--port"), port, QStringLiteral("params"), QStringLiteral("save"), tmp.filePath("p.xml")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "bench_cli_save: ostra-cli failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        cli.append(clock.nsecsElapsed() / 1e6);
    }
    std::printf("floor (open %s, first heartbeat, 90 parameters, same session in-process): median %.1f ms\n",
                qPrintable(port), median(floor));
    std::printf("ostra-cli --port params save (process start included): median %.1f ms\n", median(cli));
    // A floor of 500 ms and a tool time of 600 ms print 1.20. Neither list can be empty here,
    // since a failed run returns earlier.
    std::printf("ratio cli/floor: %.2f\n", median(cli) / median(floor));
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
