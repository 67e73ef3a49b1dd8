#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>

#include <memory>

namespace {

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
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString h = text.left(colon);
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p == 0 || p > 65535 || QHostAddress(h).isNull())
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
    const QCommandLineOption udp(QStringLiteral("udp"),
                                 QStringLiteral("Connect to the gimbal's Wi-Fi address (for example 192.168.4.1:14550)."),
                                 QStringLiteral("host:port"));
    parser.addOption(port);
    parser.addOption(udp);

    if (!parser.parse(arguments))
        return refused(parser.errorText() + QStringLiteral("\nTry --help."));
    CommandLine c;
    if (parser.isSet(help)) {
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
        return refused(QStringLiteral("unexpected argument \"%1\"\nTry --help.").arg(parser.positionalArguments().first()));
    if (parser.isSet(port)) {
        QString path = parser.value(port);
        if (!path.contains(QLatin1Char('/')))
            path.prepend(QStringLiteral("/dev/"));
        if (!QFileInfo::exists(path))
            return refused(QStringLiteral("no serial device at %1").arg(path));
        c.port = path;
    }
    if (parser.isSet(udp) && !splitUdp(parser.value(udp), &c.udpHost, &c.udpPort))
        return refused(QStringLiteral("\"%1\" is not a Wi-Fi address: give HOST:PORT, for example 192.168.4.1:14550")
                           .arg(parser.value(udp)));
    return c;
}
