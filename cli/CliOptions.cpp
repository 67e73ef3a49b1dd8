#include "cli/CliOptions.h"

#include <QHostAddress>

QString CliOptions::help()
{
    return QStringLiteral(
        "Usage: ostra-cli [options] COMMAND [ARGUMENTS]\n"
        "Scripted maintenance of Ostra gimbals over a serial port or Wi-Fi (UDP).\n"
        "\n"
        "Commands:\n"
        "  ports                      the serial devices the tool scans; model, firmware and\n"
        "                             unique id of each that answers as a gimbal\n"
        "  info                       model, firmware, unique id, module versions, battery,\n"
        "                             mode and status flags\n"
        "  params get [NAME...]       parameter values (all when no name is given)\n"
        "  params set NAME=VALUE...   write parameters, each confirmed by reading it back\n"
        "  params save FILE           save every parameter as a profile file\n"
        "  params load FILE           load a profile file; prints the changes it makes\n"
        "  flash FILE.hex|FILE.zip    flash a firmware image through the serial bootloader\n"
        "\n"
        "Options:\n"
        "  --port PATH                the gimbal's serial device (e.g. /dev/ttyUSB0)\n"
        "  --udp HOST:PORT            the gimbal's Wi-Fi address\n"
        "                             (neither: the serial ports are searched as the window does)\n"
        "  --json                     machine-readable output\n"
        "  --dry-run                  params load: only print the changes\n"
        "  --no-verify                flash: do not read the flash back after writing\n"
        "  --interactive              ask before loading a profile or flashing\n"
        "  --timeout MS               bound of the connection and the parameter read (default 20000)\n"
        "  --help                     this text\n"
        "\n"
        "Exit codes: 0 done, 1 refused or failed (reason on standard error), 2 usage,\n"
        "3 no gimbal found.\n");
}

bool CliOptions::parse(const QStringList &arguments, CliOptions *out, QString *error)
{
    CliOptions o;
    QStringList words;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        auto value = [&](QString *v) {
            if (i + 1 >= arguments.size())
                return false;
            *v = arguments.at(++i);
            return true;
        };
        QString v;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.command = QStringLiteral("help");
            *out = o;
            return true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--interactive")) {
            o.interactive = true;
        } else if (a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (a == QLatin1String("--no-verify")) {
            o.noVerify = true;
        } else if (a == QLatin1String("--port")) {
            if (!value(&o.port) || o.port.isEmpty()) {
                *error = QStringLiteral("--port needs a device path");
                return false;
            }
        } else if (a == QLatin1String("--udp")) {
            const int colon = value(&v) ? v.lastIndexOf(QLatin1Char(':')) : -1;
            bool ok = false;
            const uint port = colon > 0 ? v.mid(colon + 1).toUInt(&ok) : 0;
            if (colon <= 0 || !ok || port == 0 || port > 65535 || QHostAddress(v.left(colon)).isNull()) {
                *error = QStringLiteral("--udp needs HOST:PORT with an IP address");
                return false;
            }
            o.udpHost = v.left(colon);
            o.udpPort = quint16(port);
        } else if (a == QLatin1String("--timeout")) {
            bool ok = false;
            o.timeoutMs = value(&v) ? v.toInt(&ok) : 0;
            if (!ok || o.timeoutMs < 100) {
                *error = QStringLiteral("--timeout needs milliseconds (at least 100)");
                return false;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unknown option \"%1\" (see --help)").arg(a);
            return false;
        } else {
            words << a;
        }
    }
    if (!o.port.isEmpty() && !o.udpHost.isEmpty()) {
        *error = QStringLiteral("give --port or --udp, not both");
        return false;
    }
    if (words.isEmpty()) {
        *error = QStringLiteral("no command (see --help)");
        return false;
    }
    o.command = words.takeFirst();
    static const QStringList commands = {"ports", "info", "params", "flash", "help"};
    if (!commands.contains(o.command)) {
        *error = QStringLiteral("unknown command \"%1\" (see --help)").arg(o.command);
        return false;
    }
    if (o.command == QLatin1String("params")) {
        static const QStringList subs = {"get", "set", "save", "load"};
        if (words.isEmpty() || !subs.contains(words.first())) {
            *error = QStringLiteral("params needs get, set, save or load");
            return false;
        }
        o.subcommand = words.takeFirst();
        if (o.subcommand == QLatin1String("set") && words.isEmpty()) {
            *error = QStringLiteral("params set needs NAME=VALUE");
            return false;
        }
        if ((o.subcommand == QLatin1String("save") || o.subcommand == QLatin1String("load")) && words.size() != 1) {
            *error = QStringLiteral("params %1 needs one FILE").arg(o.subcommand);
            return false;
        }
    } else if (o.command == QLatin1String("flash")) {
        if (words.size() != 1) {
            *error = QStringLiteral("flash needs one FILE.hex or FILE.zip");
            return false;
        }
        if (!o.udpHost.isEmpty()) {
            *error = QStringLiteral("flash works over a serial port only");
            return false;
        }
    } else if (!words.isEmpty()) {
        *error = QStringLiteral("%1 takes no arguments").arg(o.command);
        return false;
    }
    if (o.dryRun && o.subcommand != QLatin1String("load")) {
        *error = QStringLiteral("--dry-run goes with params load");
        return false;
    }
    if (o.noVerify && o.command != QLatin1String("flash")) {
        *error = QStringLiteral("--no-verify goes with flash");
        return false;
    }
    o.args = words;
    *out = o;
    return true;
}
