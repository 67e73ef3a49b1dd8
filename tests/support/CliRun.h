#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class GimbalSimulator;
struct SimConfig;

// ostra-cli started as a script starts it, while this process's event loop
// keeps the in-process virtual gimbals answering.
namespace CliRun {

struct Result
{
    int code = -1; // -1 did not start or end, -2 crashed
    QByteArray out;
    QByteArray err;
    QString describe() const;
};

// `input` goes to its standard input (closed after it). `whileRunning` is
// called on every turn of the event loop until it returns true once, e.g.
// to answer a question when it shows on standard error.
Result run(const QStringList &args, int timeoutMs = 60000, const QByteArray &input = QByteArray(),
           const std::function<bool(QProcess &)> &whileRunning = {});

struct SimSetup
{
    bool serial = true;
    bool registerPort = false; // listed for the tool's search
    bool udp = false;
    quint16 udpPort = 0;
    bool refuseWrites = false;
    bool joyAxisRequest = false;
    int uniqueIdTag = 0; // changes the unique id's last word, so gimbals differ
    std::function<void(SimConfig &)> tweak;
};
std::unique_ptr<GimbalSimulator> startSim(const SimSetup &setup);

// PARAM_SET lines of the gimbal's receive log.
QStringList paramSets(GimbalSimulator &sim);

// Starts ostra-cli and runs the event loop until its standard error shows
// `text` (collected into `err`); false when it ended first or `ms` passed.
bool startUntil(QProcess &p, const QStringList &args, const QByteArray &text, QByteArray *err, int ms = 60000);

} // namespace CliRun

// A QProcess whose child drops to the unprivileged user "nobody" (run as root).
class NobodyProcess : public QProcess
{
protected:
    void setupChildProcess() override;
};

namespace CliRun {

} // namespace CliRun
