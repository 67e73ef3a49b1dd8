/*
 * Turns command-line arguments into a SimConfig, or into a help or model text, or into an error
 * message. SimOptions::parse() walks the arguments once, with small helpers that convert and
 * range-check values, and collects everything in a local configuration. Single model fields given
 * on the command line are held back and laid over the chosen preset after the loop. Checks that
 * involve several options come last, and the caller's configuration is written once all of them
 * have passed.
 */
#include "sim/SimOptions.h"

#include "sim/ParameterSet.h"

#include <QRegularExpression>

namespace {

// Reads decimal, or hexadecimal after 0x: "0x413" gives 1043. Base 10 is fixed for the rest, so a
// leading zero does not mean octal and "010" is 10. Text that is no number or does not fit an int
// fails in toInt(), and the bounds are inclusive. On failure *out keeps its value, which lets
// callers pass a field that already holds a default.
bool parseInt(const QString &text, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                            : text.toInt(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// The fraction counterpart of parseInt(): 0 and 1 are both allowed, and *out is left alone on
// failure.
bool parseShare(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v < 0.0 || v > 1.0)
        return false;
    *out = v;
    return true;
}

// "[ADDRESS:]PORT"
bool parseEndpoint(const QString &text, QHostAddress *address, quint16 *port)
{
    QString host;
    QString portText = text;
    // Split at the last colon, so that a bare IPv6 address keeps its own: "::1:14564" gives host
    // "::1" and port 14564.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
    }
    // The port is checked before the address is stored, so a failure of either part leaves both
    // outputs as they were.
    int p = 0;
    if (!parseInt(portText, 0, 65535, &p))
        return false;
    // Without an address the caller's value stays. "--udp 5000" therefore changes the port and
    // keeps the default 127.0.0.2.
    if (!host.isEmpty()) {
        QHostAddress a;
        if (!a.setAddress(host))
            return false;
        *address = a;
    }
    *port = quint16(p);
    return true;
}

} // namespace

QString SimOptions::usage()
{
    // The defaults named in this text are set in SimConfig, GimbalTiming and parse(), not taken
    // from here, so a changed default has to be changed here as well.
    return QStringLiteral(
        "Usage: ostra-gimbal-sim [options]\n"
        "A virtual gimbal controller that Ostra Desktop can connect to.\n"
        "\n"
        "Transports (at least one):\n"
        "  --serial                 serve on a new pseudo-terminal (its path is printed)\n"
        "  --register-extra-port    add the pseudo-terminal to the tool's extra serial ports\n"
        "  --link PATH              also reach the pseudo-terminal as PATH (a symbolic link kept\n"
        "                           across runs, like a USB adapter's fixed name)\n"
        "                           (removed again on exit)\n"
        "  --udp [ADDR:]PORT        datagram service (default address 127.0.0.2); answers the last sender\n"
        "  --udp-peer ADDR:PORT     send datagrams to this peer instead\n"
        "  --tcp [ADDR:]PORT        stream service (default address 127.0.0.1)\n"
        "\n"
        "Identity:\n"
        "  --model KEY              preset (default wren-u); --list-models shows them\n"
        "  --system-id N            model code (MAVLink system id)\n"
        "  --serial-code N          serial-number code\n"
        "  --unique-id A-B-C-D-E-F  the six words of the unique id (as the tool shows them)\n"
        "  --base-mode N            heartbeat base mode\n"
        "  --firmware X.Y.Z[-WORD]  firmware version, WORD one of official alpha beta preview\n"
        "  --mavlink1               version-1 framing and the legacy messages\n"
        "  --compid N               component id (154 or 171-175)\n"
        "  --product-id N           STM32 product id of the bootloader (e.g. 0x413)\n"
        "  --camera                 add the camera module (component 154 of its own system;\n"
        "                           the controller then uses component 171)\n"
        "  --camera-system N        system id of the camera module (default 1)\n"
        "\n"
        "Behaviour:\n"
        "  --heartbeat-ms N         heartbeat period (default 1000)\n"
        "  --reboot-ms N            silence of a reboot (default 2000)\n"
        "  --joy-axis-request       raise JOY_AXIS bit 7 at every start\n"
        "  --state FILE             keep parameter values in FILE across runs\n"
        "  --bootloader             start held in the STM32 bootloader\n"
        "  --bootloader-quiet-ms N  quiet time before a lone 0x7F enters the bootloader (default 200)\n"
        "  --log FILE               one line per received message\n"
        "  --verbose                print the received messages\n"
        "\n"
        "Faults:\n"
        "  --drop P                 share (0..1) of outgoing frames dropped\n"
        "  --corrupt P              share (0..1) of outgoing frames damaged\n"
        "  --delay MS               delay of every outgoing frame\n"
        "  --silent                 send nothing\n"
        "  --silent-after MS        go silent after MS milliseconds\n"
        "  --close-after MS         close every transport after MS milliseconds\n"
        "  --unanswered LIST        parameter indexes or names never answered (comma separated)\n"
        "  --refuse-writes          echo PARAM_SET with the old value\n"
        "  --fail-imu-calibration   gyroscope and accelerometer calibrations end with code 7\n"
        "  --fail-six-position SIDE the six-position calibration fails on SIDE (1-6)\n"
        "  --fail-auto-tune         auto-tune runs, then reports failure\n"
        "  --bootloader-nack STAGE  bootloader NACK at: get, getid, erase, eraselist, write,\n"
        "                           writeaddress, writedata, read\n"
        "  --bootloader-nack-times N  give that NACK N times only, then answer normally\n"
        "  --bootloader-nack-skip N   answer that stage normally N times first\n"
        "  --bootloader-13-commands Get lists 13 commands, as newer bootloaders do\n"
        "  --bootloader-flip ADDR   flip one bit of the flash byte at ADDR once it is written\n"
        "  --bootloader-unplug-after N  stop answering after N written blocks (cable pulled)\n"
        "  --seed N                 random seed of drops and damage\n");
}

// Returns true in two cases: the configuration is complete, or a text was asked for. In the second
// case *config is not written, so the caller has to look at *text before starting anything. On
// false, *error says why and *config is likewise unchanged.
bool SimOptions::parse(const QStringList &args, SimConfig *config, QString *error, QString *text)
{
    SimConfig c;
    // The preset that applies when no --model is given.
    GimbalModel::find(QStringLiteral("wren-u"), &c.model);
    // Model fields given one by one. --model replaces the whole model, so writing them straight
    // into it would make the result depend on the order: "--system-id 9 --model KEY" would lose
    // the 9.
    struct Override
    {
        // -1 means not given. 0 cannot serve for that, because it is a valid serial code and base
        // mode.
        int systemId = -1, serial = -1, base = -1, product = -1;
        int x = -1, y = -1, z = -1, stability = -1;
        bool v1 = false;
        QVector<quint16> uniqueId;
    } o;
    // Returns false, so that an option can store its message and leave parse() in one statement.
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };

    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Moves i on to the value, so the loop does not read it as an option afterwards. The next
        // argument is taken whatever it looks like: "--seed -1" reaches the range check and is
        // refused there. Call it once per option, since a second call would take a further
        // argument.
        auto value = [&](QString *out) {
            if (i + 1 >= args.size())
                return false;
            *out = args.at(++i);
            return true;
        };
        // Scratch variables, fresh for each argument. n receives numbers whose target is not an
        // int and has to be converted first.
        QString v;
        int n = 0;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Ends the parse at once: later arguments are not examined, and no transport is
            // required. A mistake before this option is still reported first.
            if (text)
                *text = usage();
            return true;
        } else if (a == QLatin1String("--list-models")) {
            QStringList lines;
            // The key is padded on the right to 14 characters, so that the names line up in a
            // column.
            for (const GimbalModel &m : GimbalModel::catalogue())
                lines << QStringLiteral("%1  %2 (system id %3, serial code %4, base mode %5, %6)")
                             .arg(m.key, -14)
                             .arg(m.displayName)
                             .arg(m.systemId)
                             .arg(m.serialCode)
                             .arg(m.baseMode)
                             .arg(m.version1 ? "MAVLink 1" : "MAVLink 2");
            if (text)
                *text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
            return true;
        } else if (a == QLatin1String("--serial")) {
            c.serial = true;
        } else if (a == QLatin1String("--link")) {
            if (!value(&v) || v.isEmpty())
                return fail(QStringLiteral("--link needs a path"));
            c.serialLink = v;
        } else if (a == QLatin1String("--register-extra-port")) {
            c.registerExtraPort = true;
        } else if (a == QLatin1String("--udp")) {
            // Address and port are written straight into the local configuration. That is harmless
            // on failure, because it is then thrown away.
            if (!value(&v) || !parseEndpoint(v, &c.udpAddress, &c.udpPort))
                return fail(QStringLiteral("--udp needs [ADDRESS:]PORT"));
            c.udp = true;
        } else if (a == QLatin1String("--udp-peer")) {
            // The colon is demanded separately, since parseEndpoint() would accept a port alone.
            // This option does not switch the UDP service on, so --udp is needed too unless
            // another transport is given.
            if (!value(&v) || !v.contains(QLatin1Char(':')) || !parseEndpoint(v, &c.udpPeerAddress, &c.udpPeerPort))
                return fail(QStringLiteral("--udp-peer needs ADDRESS:PORT"));
        } else if (a == QLatin1String("--tcp")) {
            if (!value(&v) || !parseEndpoint(v, &c.tcpAddress, &c.tcpPort))
                return fail(QStringLiteral("--tcp needs [ADDRESS:]PORT"));
            c.tcp = true;
        } else if (a == QLatin1String("--model")) {
            if (!value(&v) || !GimbalModel::find(v, &c.model))
                return fail(QStringLiteral("unknown model \"%1\"; known: %2")
                                .arg(v, GimbalModel::keys().join(QStringLiteral(", "))));
        } else if (a == QLatin1String("--system-id")) {
            // Starts at 1: in MAVLink, system id 0 stands for all systems and cannot name a single
            // one.
            if (!value(&v) || !parseInt(v, 1, 255, &o.systemId))
                return fail(QStringLiteral("--system-id needs 1 to 255"));
        } else if (a == QLatin1String("--serial-code")) {
            if (!value(&v) || !parseInt(v, 0, 255, &o.serial))
                return fail(QStringLiteral("--serial-code needs 0 to 255"));
        } else if (a == QLatin1String("--unique-id")) {
            // A missing value becomes an empty list and fails the count below.
            const QStringList words = value(&v) ? v.split(QLatin1Char('-')) : QStringList();
            // Cleared so that a repeated option replaces the earlier id instead of adding six more
            // words to it.
            o.uniqueId.clear();
            for (const QString &w : words)
                if (parseInt(w.trimmed(), 0, 65535, &n))
                    o.uniqueId << quint16(n);
            // Both counts are needed, because words that are not numbers are skipped above.
            // "1-2-x-4-5-6" has six words but five numbers, and "1-2-x-4-5-6-7" has six numbers
            // but seven words; each is refused.
            if (words.size() != 6 || o.uniqueId.size() != 6)
                return fail(QStringLiteral("--unique-id needs six numbers 0 to 65535, joined by -"));
        } else if (a == QLatin1String("--base-mode")) {
            if (!value(&v) || !parseInt(v, 0, 255, &o.base))
                return fail(QStringLiteral("--base-mode needs 0 to 255"));
        } else if (a == QLatin1String("--firmware")) {
            // Static, so the pattern is compiled once. The word at the end is optional and may be
            // typed in any case.
            static const QRegularExpression re(
                QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)(?:-(official|alpha|beta|preview))?$"),
                QRegularExpression::CaseInsensitiveOption);
            const auto m = re.match(value(&v) ? v : QString());
            if (!m.hasMatch() || m.captured(1).toInt() > 255 || m.captured(2).toInt() > 255
                || m.captured(3).toInt() > 63)
                return fail(QStringLiteral("--firmware needs X.Y.Z[-official|alpha|beta|preview] (Z at most 63)"));
            // All four parts are set together, so x >= 0 is enough later to tell that a version
            // was given.
            o.x = m.captured(1).toInt();
            o.y = m.captured(2).toInt();
            o.z = m.captured(3).toInt();
            static const QStringList words = {"official", "alpha", "beta", "preview"};
            // The position in the list is the stability code, so the order of the words matters.
            // "1.4.7-beta" gives 1, 4, 7 and code 2; without a word the code is 0, the same as for
            // official. The text is lowered first because the lookup is case-sensitive, unlike the
            // pattern.
            o.stability = m.captured(4).isEmpty() ? 0 : words.indexOf(m.captured(4).toLower());
        } else if (a == QLatin1String("--mavlink1")) {
            o.v1 = true;
        } else if (a == QLatin1String("--compid")) {
            // The range alone would let 155 to 170 through; the last test cuts out that gap, so
            // 160 is refused while 154 and 171 pass.
            if (!value(&v) || !parseInt(v, 154, 175, &n) || (n != 154 && n < 171))
                return fail(QStringLiteral("--compid needs 154 or 171 to 175"));
            c.componentId = n;
        } else if (a == QLatin1String("--product-id")) {
            if (!value(&v) || !parseInt(v, 1, 0xFFFF, &o.product))
                return fail(QStringLiteral("--product-id needs a 16-bit number"));
        } else if (a == QLatin1String("--camera")) {
            c.camera = true;
        } else if (a == QLatin1String("--camera-system")) {
            // Read into n first, because parseInt() writes an int and the field is a quint8. The
            // range makes the conversion lossless.
            if (!value(&v) || !parseInt(v, 1, 255, &n))
                return fail(QStringLiteral("--camera-system needs 1 to 255"));
            c.cameraSystemId = quint8(n);
        } else if (a == QLatin1String("--heartbeat-ms")) {
            if (!value(&v) || !parseInt(v, 10, 60000, &c.timing.heartbeatMs))
                return fail(QStringLiteral("--heartbeat-ms needs 10 to 60000"));
        } else if (a == QLatin1String("--reboot-ms")) {
            if (!value(&v) || !parseInt(v, 0, 60000, &c.timing.rebootMs))
                return fail(QStringLiteral("--reboot-ms needs 0 to 60000"));
        } else if (a == QLatin1String("--joy-axis-request")) {
            c.joyAxisRequest = true;
        } else if (a == QLatin1String("--state")) {
            if (!value(&c.statePath))
                return fail(QStringLiteral("--state needs a file"));
        } else if (a == QLatin1String("--bootloader")) {
            c.startInBootloader = true;
        } else if (a == QLatin1String("--bootloader-quiet-ms")) {
            if (!value(&v) || !parseInt(v, 0, 60000, &c.bootloaderQuietMs))
                return fail(QStringLiteral("--bootloader-quiet-ms needs 0 to 60000"));
        } else if (a == QLatin1String("--log")) {
            if (!value(&c.logPath))
                return fail(QStringLiteral("--log needs a file"));
        } else if (a == QLatin1String("--verbose")) {
            c.echoLog = true;
        } else if (a == QLatin1String("--drop")) {
            if (!value(&v) || !parseShare(v, &c.faults.dropShare))
                return fail(QStringLiteral("--drop needs a share from 0 to 1"));
        } else if (a == QLatin1String("--corrupt")) {
            if (!value(&v) || !parseShare(v, &c.faults.corruptShare))
                return fail(QStringLiteral("--corrupt needs a share from 0 to 1"));
        } else if (a == QLatin1String("--delay")) {
            if (!value(&v) || !parseInt(v, 0, 60000, &c.faults.delayMs))
                return fail(QStringLiteral("--delay needs 0 to 60000 ms"));
        } else if (a == QLatin1String("--silent")) {
            c.faults.silent = true;
        } else if (a == QLatin1String("--silent-after")) {
            // The upper bound is 24 hours in milliseconds. 0 is a valid time, which is why
            // SimConfig marks an unused timer with -1.
            if (!value(&v) || !parseInt(v, 0, 86400000, &c.silentAfterMs))
                return fail(QStringLiteral("--silent-after needs milliseconds"));
        } else if (a == QLatin1String("--close-after")) {
            if (!value(&v) || !parseInt(v, 0, 86400000, &c.closeAfterMs))
                return fail(QStringLiteral("--close-after needs milliseconds"));
        } else if (a == QLatin1String("--unanswered")) {
            if (!value(&v))
                return fail(QStringLiteral("--unanswered needs a list"));
            // Blanks around an item are allowed if the shell passes the list as one argument.
            // Repeated options add up, and naming a parameter twice, or by name and by index, has
            // no further effect.
            for (const QString &item : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                int index = ParameterSet::indexOf(item.trimmed());
                // Tried as a number if it is not a known name; the bounds keep it a valid
                // parameter index.
                if (index < 0 && !parseInt(item.trimmed(), 0, ParameterSet::Count - 1, &index))
                    return fail(QStringLiteral("--unanswered: unknown parameter \"%1\"").arg(item));
                c.faults.unansweredParams.insert(index);
            }
        } else if (a == QLatin1String("--refuse-writes")) {
            c.faults.refuseWrites = true;
        } else if (a == QLatin1String("--fail-imu-calibration")) {
            c.faults.failImuCalibration = true;
        } else if (a == QLatin1String("--fail-six-position")) {
            // There is no "off" here as there is on the console, because leaving the option out
            // does the same.
            if (!value(&v) || !parseInt(v, 1, 6, &c.faults.failSixPositionSide))
                return fail(QStringLiteral("--fail-six-position needs a side 1 to 6"));
        } else if (a == QLatin1String("--fail-auto-tune")) {
            c.faults.failAutoTune = true;
        } else if (a == QLatin1String("--bootloader-nack")) {
            static const QStringList stages = {"get",   "getid",        "erase",     "eraselist",
                                               "write", "writeaddress", "writedata", "read"};
            // A missing value and an unknown word both give -1 and share one error.
            const int at = value(&v) ? stages.indexOf(v.toLower()) : -1;
            if (at < 0)
                return fail(QStringLiteral("--bootloader-nack needs one of %1").arg(stages.join(QStringLiteral(", "))));
            // Stages are numbered from 1 in the order of the list, "get" being 1 and "erase" 3.
            // Reordering the list, or inserting a word anywhere but at the end, would change which
            // stage a word selects.
            c.faults.bootloaderNackStage = at + 1;
        } else if (a == QLatin1String("--bootloader-nack-times")) {
            if (!value(&v) || !parseInt(v, 0, 1000000, &c.faults.bootloader.nackTimes))
                return fail(QStringLiteral("--bootloader-nack-times needs a count"));
        } else if (a == QLatin1String("--bootloader-nack-skip")) {
            if (!value(&v) || !parseInt(v, 0, 1000000, &c.faults.bootloader.nackSkip))
                return fail(QStringLiteral("--bootloader-nack-skip needs a count"));
        } else if (a == QLatin1String("--bootloader-13-commands")) {
            c.faults.bootloader.moreCommands = true;
        } else if (a == QLatin1String("--bootloader-flip")) {
            bool ok = false;
            // Not parseInt(), since addresses up to 0xFFFFFFFF do not fit an int. Base 0 takes the
            // notation from the prefix: 0x for hexadecimal, a leading 0 for octal, decimal
            // otherwise.
            const qint64 address = value(&v) ? v.toLongLong(&ok, 0) : -1;
            // STM32 main flash begins at 0x08000000, so a lower address is refused. ok also stays
            // false when the value is missing.
            if (!ok || address < 0x08000000 || address > 0xFFFFFFFFLL)
                return fail(QStringLiteral("--bootloader-flip needs a flash address such as 0x08000100"));
            c.faults.bootloader.flipAddress = address;
        } else if (a == QLatin1String("--bootloader-unplug-after")) {
            if (!value(&v) || !parseInt(v, 0, 1000000, &c.faults.bootloader.silentAfterWrites))
                return fail(QStringLiteral("--bootloader-unplug-after needs a block count"));
        } else if (a == QLatin1String("--seed")) {
            // The limit is the largest int, because parseInt() works with int although the seed is
            // stored as a quint32.
            if (!value(&v) || !parseInt(v, 0, 0x7FFFFFFF, &n))
                return fail(QStringLiteral("--seed needs a number"));
            c.faults.seed = quint32(n);
        } else {
            // Stray words end here too, as there are no positional arguments.
            return fail(QStringLiteral("unknown option \"%1\" (see --help)").arg(a));
        }
    }

    // The preset is final from here on, so the single values can be laid over it. Each was
    // range-checked when read, and those still at -1 leave the preset's value in place.
    if (o.systemId >= 0)
        c.model.systemId = quint8(o.systemId);
    if (o.serial >= 0)
        c.model.serialCode = quint8(o.serial);
    if (o.base >= 0)
        c.model.baseMode = quint8(o.base);
    if (o.x >= 0) {
        c.model.firmwareX = quint8(o.x);
        c.model.firmwareY = quint8(o.y);
        c.model.firmwareZ = quint8(o.z);
        c.model.stability = quint8(o.stability);
    }
    if (o.product >= 0)
        c.model.productId = quint16(o.product);
    // The list is either empty or exactly six long at this point, so the preset's id is kept whole
    // or replaced whole.
    for (int i = 0; i < o.uniqueId.size(); ++i)
        c.model.uniqueId[i] = o.uniqueId.at(i);
    // Can switch version 1 on but not off: a preset that already uses it stays that way without
    // the option.
    if (o.v1)
        c.model.version1 = true;
    // Checked after the loop so that the order of options does not matter: "--link PATH --serial"
    // is as good as the reverse.
    if (!c.serialLink.isEmpty() && !c.serial)
        return fail(QStringLiteral("--link needs --serial"));
    if (c.registerExtraPort && !c.serial)
        return fail(QStringLiteral("--register-extra-port needs --serial"));
    if (!c.serial && !c.udp && !c.tcp)
        return fail(QStringLiteral("no transport: give --serial, --udp or --tcp"));
    // The one place where the caller's configuration is written, after the last check that can
    // fail.
    if (config)
        *config = c;
    return true;
}
