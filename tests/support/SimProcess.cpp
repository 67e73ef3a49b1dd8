/*
 * Launches the simulator and polls its standard output until the port path appears or the time
 * runs out.
 */
#include "support/SimProcess.h"

#include <QElapsedTimer>

namespace SimProcess {

QString startSerial(QProcess &sim, const QStringList &arguments, int timeoutMs)
{
    sim.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim"),
              QStringList{QStringLiteral("--serial")} + arguments);
    QString port;
    QByteArray out;
    QElapsedTimer wait;
    wait.start();
    // The simulator prints "serial: <path> ..." once its port is open.
    while (port.isEmpty() && wait.elapsed() < timeoutMs) {
        // Waits in short slices so the time limit is checked even while nothing is printed.
        sim.waitForReadyRead(100);
        out += sim.readAllStandardOutput();
        // Skips the eight characters of "serial: " and keeps the text up to the next space.
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("serial: "))
                port = QString::fromLocal8Bit(line.mid(8)).section(QLatin1Char(' '), 0, 0);
    }
    return port;
}

} // namespace SimProcess
