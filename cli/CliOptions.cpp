/*
 * Turns the words of the command line into a checked CliOptions. parse sorts them into options and
 * plain words, takes the command and subcommand off the front of the plain words, and then checks
 * which options go with that command. It works on a local copy and assigns *out only on success,
 * so a refused line leaves the caller's object as it was. The remaining functions give the fixed
 * texts and tell whether the parsed command needs a gimbal.
 */
#include "cli/CliOptions.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <functional>

QString CliOptions::help()
{
    return QStringLiteral("Usage: ostra-cli [options] COMMAND [ARGUMENTS]\n"
                          "Scripted maintenance of Ostra gimbals over a serial port or Wi-Fi (UDP).\n"
                          "\n"
                          "Commands:\n"
                          "  ports                      the serial devices the tool scans; model, firmware and\n"
                          "                             unique id of each that answers as a gimbal\n"
                          "  info                       model, firmware, unique id, module versions, battery,\n"
                          "                             mode and status flags\n"
                          "  params get [NAME...]       parameter values (all when no name is given); names are\n"
                          "                             case-insensitive and take wildcards (PITCH_*, *_RATE)\n"
                          "  params set NAME=VALUE...   write parameters, each confirmed by reading it back; every\n"
                          "                             name and value is checked before the first write\n"
                          "  params save FILE|DIR|-     save the parameters: a profile file (the window's format,\n"
                          "                             the rows a profile holds) or, for FILE.param / FILE.parm or\n"
                          "                             --format param, all 90 as NAME VALUE lines; a folder gets\n"
                          "                             UNIQUE-ID.xml (or .param)\n"
                          "  params load FILE|-         load a profile or a parameter file; prints the changes first\n"
                          "  params diff FILE [FILE2]   the gimbal against FILE, or FILE against FILE2 (no gimbal)\n"
                          "  flash FILE.hex|FILE.zip    flash a firmware image through the serial bootloader\n"
                          "  log FILE.tlog              record the session (every frame both ways, as the window\n"
                          "                             records it) until --seconds pass, Ctrl-C or the gimbal\n"
                          "                             is lost; the window replays it with --replay\n"
                          "\n"
                          "Options (--opt VALUE or --opt=VALUE; \"--\" ends the options; \"-\" is standard\n"
                          "input or output):\n"
                          "  --port PATH                the gimbal's serial device (e.g. /dev/ttyUSB0)\n"
                          "  --udp HOST:PORT            the gimbal's Wi-Fi address\n"
                          "  --udp-local-port N         local UDP port (default: any free port)\n"
                          "                             (neither --port nor --udp: the serial ports are searched,\n"
                          "                             and a command for one gimbal refuses when two answer)\n"
                          "  --all                      info, params save DIR, params load FILE, flash FILE on\n"
                          "                             every gimbal that answers, in parallel, with a summary\n"
                          "  --json                     machine-readable output, one JSON object per run\n"
                          "  -q, --quiet                results and errors only\n"
                          "  -v, --verbose              every step on standard error\n"
                          "  --dry-run                  params load: only print the changes\n"
                          "  --interactive              list the changes, then ask before loading or flashing\n"
                          "  --format profile|param     params save: the file format\n"
                          "  --no-verify                flash: do not read the flash back after writing\n"
                          "  --read-back FILE.bin       flash: also store the flash as read back\n"
                          "  --seconds N                log: stop after N seconds\n"
                          "  --bootloader               flash: the device answers only its bootloader (its\n"
                          "                             firmware does not start); needs --port\n"
                          "  --timeout MS               bound of each wait for the gimbal (default 20000)\n"
                          "  --version                  the program's version\n"
                          "  -h, --help                 this text\n"
                          "\n"
                          "Exit codes: 0 done, 1 refused or failed (reason on standard error), 2 usage,\n"
                          "3 no gimbal found, 128+N ended by signal N (130 for Ctrl-C). With --all: 0 when\n"
                          "every gimbal succeeded.\n");
}

QString CliOptions::version()
{
    return QStringLiteral("ostra-cli %1\n").arg(QCoreApplication::applicationVersion());
}

bool CliOptions::needsOneGimbal() const
{
    if (command == QLatin1String("info") || command == QLatin1String("flash") || command == QLatin1String("log"))
        return true;
    if (command != QLatin1String("params"))
        return false;
    // Comparing two files needs no gimbal, so for diff the number of arguments decides: one file
    // gives true, two give false.
    return subcommand != QLatin1String("diff") || args.size() < 2;
}

namespace {

// Splits at the last colon, so the colons inside an IPv6 host stay with the host. The host must be
// a numeric address: QHostAddress looks no names up, and a host name gives a null address. The
// options are changed only once every part has passed.
bool parseUdp(const QString &v, CliOptions &o)
{
    const int colon = v.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? v.mid(colon + 1).toUInt(&ok) : 0;
    if (colon <= 0 || !ok || port == 0 || port > 65535 || QHostAddress(v.left(colon)).isNull())
        return false;
    o.udpHost = v.left(colon);
    // The range check above makes this cast lossless; without it 65537 would become port 1.
    o.udpPort = quint16(port);
    return true;
}

} // namespace

bool CliOptions::parse(const QStringList &arguments, CliOptions *out, QString *error, bool *json)
{
    CliOptions o;
    QStringList words;
    bool optionsEnd = false;
    // Stores the message and returns false, so that a failed check can leave parse in one
    // statement.
    auto bad = [&](const QString &why) {
        *error = why;
        // The whole line is searched as well, because the error may come before the loop has
        // reached --json.
        if (json)
            *json = o.json || arguments.contains(QLatin1String("--json"));
        return false;
    };
    // Options that take a value, with how to store it; false when the value does not fit.
    const QHash<QString, std::function<bool(const QString &)>> valued = {
        {"--port", [&](const QString &v) { return !(o.port = v).isEmpty(); }},
        {"--udp", [&](const QString &v) { return parseUdp(v, o); }},
        {"--udp-local-port",
         [&](const QString &v) {
             bool ok = false;
             o.udpLocalPort = v.toInt(&ok);
             // Zero passes here, unlike for the remote port, because it asks for any free port.
             return ok && o.udpLocalPort >= 0 && o.udpLocalPort <= 65535;
         }},
        {"--timeout",
         [&](const QString &v) {
             bool ok = false;
             o.timeoutMs = v.toInt(&ok);
             // A word that is no number leaves ok false, and 99 fails the lower bound; both end in
             // the same message from valueHelp.
             return ok && o.timeoutMs >= 100;
         }},
        {"--format",
         [&](const QString &v) {
             o.format = v;
             return v == QLatin1String("profile") || v == QLatin1String("param");
         }},
        {"--read-back", [&](const QString &v) { return !(o.readBack = v).isEmpty(); }},
        {"--seconds",
         [&](const QString &v) {
             bool ok = false;
             o.seconds = v.toInt(&ok);
             // Zero is refused because it is the default that stands for no limit, and the check
             // of --seconds against the command further down reads it as not given.
             return ok && o.seconds >= 1;
         }},
    };
    // The keys must match those of the table above: the message is looked up by option name, and a
    // missing key would give an empty one.
    const QHash<QString, QString> valueHelp = {
        {"--port", "--port needs a device path"},
        {"--udp", "--udp needs HOST:PORT with an IP address"},
        {"--udp-local-port", "--udp-local-port needs a port number (0 for any)"},
        {"--timeout", "--timeout needs milliseconds (at least 100)"},
        {"--format", "--format needs profile or param"},
        {"--read-back", "--read-back needs a file"},
        {"--seconds", "--seconds needs a whole number of seconds (at least 1)"},
    };
    // The quiet and verbose options write the same field, so the last one on the line wins.
    const QHash<QString, std::function<void()>> flags = {
        {"--json", [&] { o.json = true; }},
        {"--all", [&] { o.all = true; }},
        {"--interactive", [&] { o.interactive = true; }},
        {"--dry-run", [&] { o.dryRun = true; }},
        {"--no-verify", [&] { o.noVerify = true; }},
        {"--bootloader", [&] { o.bootloader = true; }},
        {"--quiet", [&] { o.verbosity = Verbosity::Quiet; }},
        {"-q", [&] { o.verbosity = Verbosity::Quiet; }},
        {"--verbose", [&] { o.verbosity = Verbosity::Verbose; }},
        {"-v", [&] { o.verbosity = Verbosity::Verbose; }},
    };

    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        // A lone "-" stands for standard input or output and so counts as a plain word; without
        // this test it would end as an unknown option.
        if (optionsEnd || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            words << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // Returns at once, before the checks of the command, so "flash --help" works without a
        // file. An error earlier on the line still comes first: the loop stops there and never
        // sees --help.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.command = QStringLiteral("help");
            *out = o;
            return true;
        }
        if (a == QLatin1String("--version")) {
            o.command = QStringLiteral("version");
            *out = o;
            return true;
        }
        // Only the first '=' splits, so a value may hold more of them: "--port=/dev/a=b" gives the
        // name --port and the value /dev/a=b.
        const int eq = a.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? a.left(eq) : a;
        if (valued.contains(name)) {
            // Without '=' the value is the next word, taken as it stands even when it begins with
            // a dash. The ++i keeps the loop from looking at that word again.
            QString v;
            if (eq > 0)
                v = a.mid(eq + 1);
            else if (i + 1 < arguments.size())
                v = arguments.at(++i);
            else
                return bad(valueHelp.value(name));
            // The stored function converts, stores and checks in one call. A value it refuses has
            // reached only the local copy, which is then dropped.
            if (!valued.value(name)(v))
                return bad(valueHelp.value(name));
        } else if (flags.contains(name) && eq < 0) {
            flags.value(name)();
        } else if (flags.contains(name)) {
            // A flag with a value, such as --json=1, is refused rather than having its value
            // ignored.
            return bad(QStringLiteral("%1 takes no value").arg(name));
        } else {
            return bad(QStringLiteral("unknown option \"%1\" (see --help)").arg(a));
        }
    }
    // Each way to name the target adds 0 or 1, so --port with --all gives 2 and is refused. A sum
    // of 0 is allowed and leaves the choice to the search of the serial ports.
    const int targets = int(!o.port.isEmpty()) + int(!o.udpHost.isEmpty()) + int(o.all);
    if (targets > 1)
        return bad(QStringLiteral("give one of --port, --udp and --all"));
    if (words.isEmpty())
        return bad(QStringLiteral("no command (see --help)"));
    o.command = words.takeFirst();
    // help and version are accepted as plain commands too. Unlike the options of the same name
    // they pass through the checks below, so "help info" is refused for its argument.
    static const QStringList commands = {"ports", "info", "params", "flash", "log", "help", "version"};
    if (!commands.contains(o.command))
        return bad(QStringLiteral("unknown command \"%1\" (see --help)").arg(o.command));
    if (o.command == QLatin1String("params")) {
        static const QStringList subs = {"get", "set", "save", "load", "diff"};
        if (words.isEmpty() || !subs.contains(words.first()))
            return bad(QStringLiteral("params needs get, set, save, load or diff"));
        o.subcommand = words.takeFirst();
        // get has no such check, because no names there means all parameters.
        if (o.subcommand == QLatin1String("set") && words.isEmpty())
            return bad(QStringLiteral("params set needs NAME=VALUE"));
        if ((o.subcommand == QLatin1String("save") || o.subcommand == QLatin1String("load")) && words.size() != 1)
            return bad(QStringLiteral("params %1 needs one FILE").arg(o.subcommand));
        if (o.subcommand == QLatin1String("diff") && (words.isEmpty() || words.size() > 2))
            return bad(QStringLiteral("params diff needs FILE (against the gimbal) or FILE FILE2"));
        if (o.subcommand == QLatin1String("diff") && words.size() == 2 && words.count(QStringLiteral("-")) == 2)
            return bad(QStringLiteral("params diff: standard input can be only one of the two files"));
    } else if (o.command == QLatin1String("flash")) {
        if (words.size() != 1)
            return bad(QStringLiteral("flash needs one FILE.hex or FILE.zip"));
        if (!o.udpHost.isEmpty())
            return bad(QStringLiteral("flash works over a serial port only"));
        // The search finds a gimbal by its heartbeat, which a device without working firmware does
        // not send, so the port must be named. As --port excludes --all, this also keeps
        // --bootloader away from --all.
        if (o.bootloader && o.port.isEmpty())
            return bad(QStringLiteral("--bootloader needs --port: name the device whose firmware does not start"));
    } else if (o.command == QLatin1String("log")) {
        if (words.size() != 1 || words.first() == QLatin1String("-"))
            return bad(QStringLiteral("log needs one FILE to record into"));
    } else if (!words.isEmpty()) {
        return bad(QStringLiteral("%1 takes no arguments").arg(o.command));
    }
    if (o.seconds > 0 && o.command != QLatin1String("log"))
        return bad(QStringLiteral("--seconds goes with log"));
    // The subcommand stays empty for commands other than params, so testing it alone is enough
    // here and for --format below.
    if (o.dryRun && o.subcommand != QLatin1String("load"))
        return bad(QStringLiteral("--dry-run goes with params load"));
    if (o.noVerify && o.command != QLatin1String("flash"))
        return bad(QStringLiteral("--no-verify goes with flash"));
    // The file is filled from the blocks read back after writing, and --no-verify leaves that
    // reading out.
    if (!o.readBack.isEmpty() && (o.command != QLatin1String("flash") || o.noVerify))
        return bad(QStringLiteral("--read-back goes with flash (and not with --no-verify)"));
    if (o.bootloader && o.command != QLatin1String("flash"))
        return bad(QStringLiteral("--bootloader goes with flash"));
    if (!o.format.isEmpty() && o.subcommand != QLatin1String("save"))
        return bad(QStringLiteral("--format goes with params save"));
    if (o.all) {
        const bool fleet = o.command == QLatin1String("info") || o.command == QLatin1String("flash")
            || o.subcommand == QLatin1String("save") || o.subcommand == QLatin1String("load");
        if (!fleet)
            return bad(QStringLiteral("--all goes with info, params save DIR, params load FILE and flash FILE"));
        // The gimbals are served in parallel, and one standard input or output cannot be shared
        // between them.
        if (words.contains(QStringLiteral("-")))
            return bad(QStringLiteral("--all needs a real file or folder, not \"-\""));
    }
    // What is left after the command and subcommand were taken off the front are the arguments.
    o.args = words;
    *out = o;
    return true;
}
