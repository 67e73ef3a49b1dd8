/*
 * Interprets one typed line as a command for a running simulator and returns the reply as text.
 * execute() splits the line, checks the simulator, then goes through the command names in turn
 * until one returns. Fault commands change a copy of the current fault plan and hand the whole
 * copy back, while the others act directly on the gimbal, the serial transport or the simulator.
 * Nothing is kept between calls.
 */
#include "sim/SimConsole.h"

#include "sim/GimbalSimulator.h"
#include "sim/ParameterSet.h"

#include <QStringList>

QString SimConsole::help()
{
    // This text is separate from the chain of comparisons in execute(), so a new or changed
    // command has to be entered in both.
    return QStringLiteral("commands:\n"
                          "  status                  what the controller is doing\n"
                          "  silent | talk           stop or resume sending\n"
                          "  drop P | corrupt P      share (0..1) of outgoing frames dropped or damaged\n"
                          "  delay MS                delay of every outgoing frame\n"
                          "  refuse-writes on|off    echo parameter writes with the old value\n"
                          "  fail-imu-calibration on|off  gyroscope/accelerometer calibrations end with code 7\n"
                          "  fail-six-position N|off the six-position calibration fails on side N (1-6)\n"
                          "  fail-auto-tune on|off   auto-tune runs, then reports failure\n"
                          "  unanswered LIST|none    parameter names or indexes never answered\n"
                          "  lose-writes N           the next N parameter writes never arrive\n"
                          "  set NAME VALUE          change a parameter on the controller's side\n"
                          "  reboot                  reboot (silent, then a fresh start)\n"
                          "  bootloader | reset      reset into the STM32 bootloader, or out of it\n"
                          "  close                   close every transport\n");
}

QString SimConsole::execute(const QString &line, GimbalSimulator *sim)
{
    // Runs of blanks count as one separator, and a blank line gets an empty reply rather than an
    // error.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    if (!sim || !sim->gimbal())
        return QStringLiteral("error: the simulator is not running");
    const QString cmd = words.first().toLower();
    // The command may be typed in any case, but the argument is kept as typed, so "on" is accepted
    // and "ON" is not. A missing argument becomes an empty string, which the checks below refuse.
    const QString arg = words.value(1);
    // A copy: changes reach the simulator through setFaultPlan() alone. A command that fails its
    // check returns before that and leaves the running plan as it was, and a successful one keeps
    // the other faults.
    FaultPlan plan = sim->config().faults;
    VirtualGimbal *g = sim->gimbal();
    // Writes to its target after the checks have passed; 0.25 is stored, while 1.5 or a word is
    // refused.
    auto share = [&arg](double *out) {
        bool ok = false;
        const double v = arg.toDouble(&ok);
        if (!ok || v < 0 || v > 1)
            return false;
        *out = v;
        return true;
    };

    if (cmd == QLatin1String("help"))
        return help();
    if (cmd == QLatin1String("status")) {
        QStringList streams;
        // Each stream shows its id and interval, so stream 30 sent every 100 ms reads 30/100ms.
        for (int id : g->runningStreams())
            streams << QStringLiteral("%1/%2ms").arg(id).arg(g->streamInterval(id));
        // Being held in the bootloader is tested before running, so it wins if both should hold.
        // The flags are padded to four hex digits: 5 reads 0x0005.
        return QStringLiteral("%1: %2, boot %3, motors %4, mode %5, status flags 0x%6, streams [%7]%8")
            .arg(g->model().displayName)
            .arg(g->isHeldInBootloader() ? QStringLiteral("in the bootloader")
                     : g->isRunning()    ? QStringLiteral("running")
                                         : QStringLiteral("rebooting"))
            .arg(g->bootCount())
            .arg(g->motorsOn() ? "on" : "off")
            .arg(g->controlMode())
            .arg(g->statusFlags(), 4, 16, QLatin1Char('0'))
            .arg(streams.join(QLatin1Char(' ')))
            .arg(sim->config().faults.silent ? QStringLiteral(", silent") : QString());
    }
    if (cmd == QLatin1String("silent") || cmd == QLatin1String("talk")) {
        sim->setSilent(cmd == QLatin1String("silent"));
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("drop") || cmd == QLatin1String("corrupt")) {
        // The command name selects which of the two shares receives the number; both obey the same
        // limits.
        if (!share(cmd == QLatin1String("drop") ? &plan.dropShare : &plan.corruptShare))
            return QStringLiteral("error: %1 needs a share from 0 to 1").arg(cmd);
        sim->setFaultPlan(plan);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("delay")) {
        bool ok = false;
        const int ms = arg.toInt(&ok);
        if (!ok || ms < 0 || ms > 60000)
            return QStringLiteral("error: delay needs 0 to 60000 ms");
        plan.delayMs = ms;
        sim->setFaultPlan(plan);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("refuse-writes") || cmd == QLatin1String("fail-imu-calibration")
        || cmd == QLatin1String("fail-auto-tune")) {
        // Anything but the two exact words is an error, so a forgotten argument does not quietly
        // switch a fault off.
        if (arg != QLatin1String("on") && arg != QLatin1String("off"))
            return QStringLiteral("error: %1 needs on or off").arg(cmd);
        const bool on = arg == QLatin1String("on");
        if (cmd == QLatin1String("refuse-writes"))
            plan.refuseWrites = on;
        else if (cmd == QLatin1String("fail-imu-calibration"))
            plan.failImuCalibration = on;
        else
            plan.failAutoTune = on;
        sim->setFaultPlan(plan);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("fail-six-position")) {
        // Side 0 stands for no failure. "off" leaves it at 0 and skips the number check, whereas a
        // typed 0 is refused, as is 7.
        int side = 0;
        bool ok = arg == QLatin1String("off");
        if (!ok) {
            side = arg.toInt(&ok);
            ok = ok && side >= 1 && side <= 6;
        }
        if (!ok)
            return QStringLiteral("error: fail-six-position needs a side 1 to 6 or off");
        plan.failSixPositionSide = side;
        sim->setFaultPlan(plan);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("unanswered")) {
        // Starts empty, so the command replaces the earlier selection instead of adding to it, and
        // "none" clears it.
        QSet<int> set;
        if (arg != QLatin1String("none")) {
            // The list has to be a single word, because the line was split at blanks: of "3, 5"
            // just the "3," would arrive here.
            for (const QString &item : arg.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                int index = ParameterSet::indexOf(item);
                // A name is tried first and a number second. The number must lie from 0 to Count -
                // 1, since it serves as a parameter index.
                if (index < 0) {
                    index = item.toInt(&ok);
                    if (!ok || index < 0 || index >= ParameterSet::Count)
                        return QStringLiteral("error: unknown parameter \"%1\"").arg(item);
                }
                set.insert(index);
            }
            // A missing list, or one made of commas alone, must not pass for "none".
            if (set.isEmpty())
                return QStringLiteral("error: unanswered needs a list or none");
        }
        plan.unansweredParams = set;
        sim->setFaultPlan(plan);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("lose-writes")) {
        bool ok = false;
        const int n = arg.toInt(&ok);
        // A count of 0 is valid and ends the loss of writes.
        if (!ok || n < 0)
            return QStringLiteral("error: lose-writes needs a count");
        plan.lostWrites = n;
        sim->setFaultPlan(plan);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("set")) {
        // Takes a name but no index, unlike "unanswered". Name and number are both checked before
        // the gimbal is touched.
        const int index = ParameterSet::indexOf(arg);
        bool ok = false;
        const float value = words.value(2).toFloat(&ok);
        if (index < 0 || !ok)
            return QStringLiteral("error: set needs a parameter name and a number");
        g->changeParameter(index, value);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("reboot")) {
        g->reboot();
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("bootloader") || cmd == QLatin1String("reset")) {
        if (!sim->serial())
            return QStringLiteral("error: the bootloader lives on the serial transport");
        // "reset" depends on the state: it leaves the bootloader if the gimbal is held there and
        // is an ordinary reboot otherwise. "bootloader" while already inside starts the emulator
        // afresh.
        if (cmd == QLatin1String("bootloader"))
            sim->serial()->enterBootloader();
        else if (g->isHeldInBootloader())
            sim->serial()->leaveBootloader(QStringLiteral("reset from the console"));
        else
            g->reboot();
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("close")) {
        sim->closeTransports();
        return QStringLiteral("ok");
    }
    return QStringLiteral("error: unknown command \"%1\" (try help)").arg(cmd);
}
