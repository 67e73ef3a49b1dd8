#pragma once

#include <QProcess>
#include <QString>

// ostra-gimbal-sim in a process of its own on a pseudo-terminal, for
// benchmarks that measure the tool as a user meets it.
namespace SimProcess {

// Starts the simulator in `sim` with "--serial" and `arguments`; returns the
// path of its serial port, or an empty string when it did not come up within
// `timeoutMs`.
QString startSerial(QProcess &sim, const QStringList &arguments = {}, int timeoutMs = 5000);

} // namespace SimProcess
