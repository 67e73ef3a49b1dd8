// ostra-cli --all params save DIR over 1, 2, 4 and 8 virtual gimbals, each an
// ostra-gimbal-sim process of its own on a pseudo-terminal on the tool's
// extra-port list, in a private home. Prints the wall time of each run
// (process start to exit, the port search included) and the ratio to one
// gimbal (goal: 8 gimbals within 1.5 times one).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Takes its own copy, so sorting leaves the caller's order alone. Three runs give index 1, the
// middle one; an even count would give the upper of the middle two.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Starts one simulator; false when it did not report its device.
bool startSim(QProcess &sim, int tag, const QProcessEnvironment &env)
{
    sim.setProcessEnvironment(env);
    // The tag keeps the ids apart: tag 0 ends in 30000-140 and tag 7 in 30007-140.
    sim.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim"),
              {QStringLiteral("--serial"), QStringLiteral("--register-extra-port"), QStringLiteral("--unique-id"),
               QStringLiteral("12599-20753-58-8249-%1-140").arg(30000 + tag)});
    // Output is collected across reads because the marker may arrive split between two of them.
    QByteArray out;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000) {
        sim.waitForReadyRead(100);
        out += sim.readAllStandardOutput();
        if (out.contains("serial: "))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = 3;
    // Indexed like counts, so perCount[0] holds the one-gimbal runs that the ratios divide by.
    QVector<double> perCount[4];
    const int counts[] = {1, 2, 4, 8};
    for (int c = 0; c < 4; ++c) {
        // A new home per count keeps ports registered by the previous round's simulators off the
        // list. It is declared before sims, so it is removed only after their processes are gone,
        // on an early return too, where the QProcess destructor kills them.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        // Held by pointer because a QProcess can be neither copied nor moved when the vector
        // grows.
        std::vector<std::unique_ptr<QProcess>> sims;
        for (int i = 0; i < counts[c]; ++i) {
            sims.push_back(std::make_unique<QProcess>());
            if (!startSim(*sims.back(), i, env)) {
                std::fprintf(stderr, "bench_cli_fleet: simulator %d did not start\n", i);
                return 1;
            }
        }
        for (int run = 0; run < runs; ++run) {
            // A directory per run, so files left by an earlier run cannot make up the count
            // checked below.
            const QString dir = home.filePath(QStringLiteral("backup-%1").arg(run));
            QProcess cli;
            cli.setProcessEnvironment(env);
            // Started before the process, so launching it is part of the time; the reading is
            // taken before the files are counted.
            QElapsedTimer clock;
            clock.start();
            cli.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"),
                      {QStringLiteral("--all"), QStringLiteral("params"), QStringLiteral("save"), dir});
            if (!cli.waitForFinished(300000) || cli.exitCode() != 0) {
                std::fprintf(stderr, "bench_cli_fleet: ostra-cli failed: %s\n%s\n",
                             cli.readAllStandardError().constData(), cli.readAllStandardOutput().constData());
                return 1;
            }
            perCount[c].append(clock.nsecsElapsed() / 1e6);
            const int files = QDir(dir).entryList(QDir::Files).size();
            // A run that missed a gimbal would look fast, so its time must not reach the results.
            if (files != counts[c]) {
                std::fprintf(stderr, "bench_cli_fleet: %d files for %d gimbals\n", files, counts[c]);
                return 1;
            }
        }
        for (auto &sim : sims) {
            sim->terminate();
            sim->waitForFinished(3000);
        }
    }
    // For example, medians of 2000 ms for one gimbal and 2600 ms for eight print 1.30 for the
    // eight.
    const double one = median(perCount[0]);
    std::printf("ostra-cli --all params save DIR, median of %d runs (process start to exit, port search included):\n",
                runs);
    for (int c = 0; c < 4; ++c)
        std::printf("  %d gimbal(s): %.0f ms  (%.2f x one gimbal)\n", counts[c], median(perCount[c]),
                    median(perCount[c]) / one);
    return 0;
}
