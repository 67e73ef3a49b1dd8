/*
 * Turns the argument list into a CommandLine the start-up can act on, or into a text and an exit
 * code. parse() registers the options, lets Qt split the arguments, and answers help and version
 * before it looks at stray words and option values. The checks after that fill the fields, or
 * leave at once through refused(), whose fresh result carries nothing of what was read so far.
 * Their order decides which message a user with several mistakes sees.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

#include <memory>

namespace {

// Exit code 2 sets a refusal apart from help and version, which leave with 0.
CommandLine refused(const QString &why)
{
    CommandLine c;
    c.run = false;
    c.exitCode = 2;
    c.textIsError = true;
    c.text = QCoreApplication::applicationName() + QStringLiteral(": ") + why + QLatin1Char('\n');
    return c;
}

// "HOST:PORT" with a numeric address ("[v6]:PORT" for IPv6) and a port 1 to 65535.
bool splitUdp(const QString &text, QString *host, quint16 *port)
{
    // The last colon parts host and port, since an IPv6 address has colons of its own:
    // "[::1]:14550" gives "[::1]" and "14550". No colon (-1) or nothing before it (0) is refused.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString h = text.left(colon);
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    const QHostAddress address(h);
    // The range is tested on the wide number, before the cast to quint16: 65537 would otherwise
    // turn into port 1. The outputs are written only after the last test, so a refusal leaves them
    // as they were.
    if (!ok || p == 0 || p > 65535 || address.isNull())
        return false;
    // The resolver's short forms ("10.1" for 10.0.0.1) are typing errors here.
    if (address.protocol() == QAbstractSocket::IPv4Protocol && h.count(QLatin1Char('.')) != 3)
        return false;
    *host = h;
    *port = quint16(p);
    return true;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tunes and maintains three-axis camera gimbals over a serial link or Wi-Fi."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Connect to the gimbal on this serial device, also one the system "
                                                 "does not list (for example /dev/ttyUSB0)."),
                                  QStringLiteral("path"));
    const QCommandLineOption udp(
        QStringLiteral("udp"), QStringLiteral("Connect to the gimbal's Wi-Fi address (for example 192.168.4.1:14550)."),
        QStringLiteral("host:port"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Write the log to this file instead of the one in the state folder."),
                                 QStringLiteral("file"));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Play a session recording (.tlog) on the screens instead of connecting to a gimbal."),
        QStringLiteral("file"));
    parser.addOption(port);
    parser.addOption(replay);
    parser.addOption(udp);
    parser.addOption(log);
    // Qt's own options, which the application object takes later; they are
    // written with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Registered with a value, so that the parser takes the next word along. Otherwise "offscreen"
    // in "-platform offscreen" would count as a positional argument and be refused below.
    for (const char *name : {"platform", "display", "geometry", "style", "stylesheet", "plugin", "platformtheme",
                             "qwindowgeometry", "qwindowtitle", "qwindowicon", "session", "qmljsdebugger"}) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char *name : {"reverse", "nograb", "dograb", "sync"}) {
        QCommandLineOption qt(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    // parse() only reports an error, where process() would print it and end the program itself.
    if (!parser.parse(arguments))
        return refused(parser.errorText() + QStringLiteral("\nTry --help."));
    CommandLine c;
    // Help wins over the checks below, so it is shown even next to a missing device or a stray
    // word. An unknown option has already been refused by now.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        c.run = false;
        // The help text names the program from the application's arguments;
        // before the real application exists a bare one stands in.
        std::unique_ptr<QCoreApplication> standIn;
        QByteArray name = QFileInfo(arguments.value(0, QStringLiteral("OstraDesktop"))).fileName().toLocal8Bit();
        int argc = 1;
        char *argv[] = {name.data(), nullptr};
        if (!QCoreApplication::instance())
            standIn = std::make_unique<QCoreApplication>(argc, argv);
        c.text = parser.helpText();
        return c;
    }
    if (parser.isSet(version)) {
        c.run = false;
        c.text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
            + QLatin1Char('\n');
        return c;
    }
    if (!parser.positionalArguments().isEmpty())
        return refused(
            QStringLiteral("unexpected argument \"%1\"\nTry --help.").arg(parser.positionalArguments().first()));
    if (parser.isSet(port)) {
        QString path = parser.value(port);
        // A bare name is looked up in /dev: "ttyUSB0" becomes "/dev/ttyUSB0". A path with a slash
        // anywhere, relative ones too, stays as typed.
        if (!path.contains(QLatin1Char('/')))
            path.prepend(QStringLiteral("/dev/"));
        if (!QFileInfo::exists(path))
            return refused(QStringLiteral("no serial device at %1").arg(path));
        c.port = path;
    }
    if (parser.isSet(udp) && !splitUdp(parser.value(udp), &c.udpHost, &c.udpPort))
        return refused(QStringLiteral("\"%1\" is not a Wi-Fi address: give HOST:PORT, for example 192.168.4.1:14550")
                           .arg(parser.value(udp)));
    if (parser.isSet(replay)) {
        // The device has been checked by now, so a wrong --port together with --replay is reported
        // as a missing device first.
        if (parser.isSet(port) || parser.isSet(udp))
            return refused(QStringLiteral("--replay plays a recording and connects to no gimbal: leave out --port and "
                                          "--udp\nTry --help."));
        c.replayFile = parser.value(replay);
        const QFileInfo file(c.replayFile);
        if (!file.isFile() || !file.isReadable())
            return refused(QStringLiteral("no readable recording at %1").arg(c.replayFile));
    }
    if (parser.isSet(log)) {
        c.logFile = parser.value(log);
        // An empty logFile stands for an option that was not given, so an empty name passed on
        // would quietly select the default file.
        if (c.logFile.isEmpty())
            return refused(QStringLiteral("--log needs a file name\nTry --help."));
    }
    return c;
}
