/*
 * Starts ostra-cli as a child process while virtual gimbals run inside this one, so each wait for
 * the child has to keep the event loop turning. A test usually gets its gimbal from startSim(),
 * then either collects a whole run with run() or uses startUntil() to act on a child that is still
 * going.
 */
#include "support/CliRun.h"

#include "sim/GimbalSimulator.h"

#include <QProcess>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace CliRun {

QString Result::describe() const
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
        .arg(code)
        .arg(QString::fromLocal8Bit(out), QString::fromLocal8Bit(err));
}

Result run(const QStringList &args, int timeoutMs, const QByteArray &input,
           const std::function<bool(QProcess &)> &whileRunning)
{
    QProcess p;
    p.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"), args);
    Result r;
    if (!p.waitForStarted(5000))
        return r;
    if (!input.isEmpty())
        p.write(input);
    // Without a hook the child sees end of input right after the given bytes. With one, the
    // channel stays open until the hook returns true, so it can still write answers.
    if (!whileRunning)
        p.closeWriteChannel();
    bool hookDone = !whileRunning;
    QByteArray err;
    // A blocking waitForFinished() would stall the in-process gimbal that the child is talking to.
    const bool ended = QTest::qWaitFor(
        [&] {
            if (!hookDone) {
                hookDone = whileRunning(p);
                if (hookDone)
                    p.closeWriteChannel();
            }
            return p.state() == QProcess::NotRunning;
        },
        timeoutMs);
    // On a timeout the code stays -1 and only standard error is kept, to show how far the child
    // got.
    if (!ended) {
        p.kill();
        p.waitForFinished(2000);
        r.err = p.readAllStandardError();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

std::unique_ptr<GimbalSimulator> startSim(const SimSetup &s)
{
    SimConfig c;
    GimbalModel::find(QStringLiteral("wren-u"), &c.model);
    c.serial = s.serial;
    c.registerExtraPort = s.registerPort;
    c.udp = s.udp;
    c.udpPort = s.udpPort;
    c.joyAxisRequest = s.joyAxisRequest;
    c.faults.refuseWrites = s.refuseWrites;
    // The sum wraps at 16 bits: 65535 with a tag of 1 becomes 0.
    c.model.uniqueId[4] = quint16(c.model.uniqueId[4] + s.uniqueIdTag);
    c.timing.heartbeatMs = 200;
    c.timing.rebootMs = 300;
    c.bootloaderQuietMs = 100;
    // Runs last, so it can override any setting made above.
    if (s.tweak)
        s.tweak(c);
    auto sim = std::make_unique<GimbalSimulator>();
    QString error;
    if (!sim->start(c, &error)) {
        qWarning("simulator: %s", qPrintable(error));
        return nullptr;
    }
    return sim;
}

QStringList paramSets(GimbalSimulator &sim)
{
    return sim.log().lines().filter(QStringLiteral("PARAM_SET"));
}

bool startUntil(QProcess &p, const QStringList &args, const QByteArray &text, QByteArray *err, int ms)
{
    p.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"), args);
    const bool shown = QTest::qWaitFor(
        [&] {
            *err += p.readAllStandardError();
            return err->contains(text) || p.state() == QProcess::NotRunning;
        },
        ms);
    // The wait also ends when the child exits, so a child that printed the text and then ended
    // still gives false.
    return shown && p.state() == QProcess::Running;
}

} // namespace CliRun

void NobodyProcess::setupChildProcess()
{
    if (const passwd *nobody = ::getpwnam("nobody")) {
        // The order matters: once setuid() has given up root, the groups can no longer be changed.
        // _exit() leaves the forked child without running the parent's exit handlers.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(99);
    }
}
