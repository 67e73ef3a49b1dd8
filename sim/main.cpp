/*
 * Runs the gimbal simulator as a console program on one Qt event loop. Options are parsed into a
 * configuration, the simulator starts from it, and the endpoints that came up are printed. From
 * then on two socket notifiers feed the loop: one turns signals into a normal quit, the other
 * hands lines typed on standard input to the console. Exit code 2 means refused options, 1 a
 * failed start.
 */
#include "sim/GimbalSimulator.h"
#include "sim/SimConsole.h"
#include "sim/SimOptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Global because a signal handler gets no context pointer: the handler writes to end 1, the event
// loop reads from end 0.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls and printf are not allowed, so it only writes one byte,
// and the notifier in main does the quitting.
void onSignal(int)
{
    const char c = 1;
    ssize_t n = ::write(g_signalPipe[1], &c, 1);
    (void)n;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Korvel"));
    app.setApplicationName(QStringLiteral("ostra-gimbal-sim"));

    SimConfig config;
    QString error, text;
    if (!SimOptions::parse(app.arguments().mid(1), &config, &error, &text)) {
        std::fprintf(stderr, "ostra-gimbal-sim: %s\n", qPrintable(error));
        return 2;
    }
    if (!text.isEmpty()) {
        std::fputs(qPrintable(text), stdout);
        return 0;
    }

    // SIGINT and SIGTERM end the event loop, so the extra-port entry is removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("socketpair");
        return 1;
    }
    // The socket pair and its notifier come before the handlers are installed, so the handler
    // never writes to the initial -1.
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        ssize_t n = ::read(g_signalPipe[0], &c, 1);
        (void)n;
        app.quit();
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);

    GimbalSimulator sim;
    if (!sim.start(config, &error)) {
        std::fprintf(stderr, "ostra-gimbal-sim: %s\n", qPrintable(error));
        return 1;
    }
    const GimbalModel &m = config.model;
    std::printf("ostra-gimbal-sim: %s, system id %d, serial code %d, base mode %d, firmware %s, %s\n",
                qPrintable(m.displayName), m.systemId, m.serialCode, m.baseMode, qPrintable(m.firmwareText()),
                m.version1 ? "MAVLink 1" : "MAVLink 2");
    if (sim.serial())
        std::printf("serial: %s%s\n", qPrintable(sim.serialPath()),
                    config.registerExtraPort ? " (added to the tool's extra ports)" : "");
    if (sim.udp())
        std::printf("udp: %s:%d\n", qPrintable(sim.udp()->localAddress().toString()), sim.udp()->localPort());
    if (sim.tcp())
        std::printf("tcp: %s:%d\n", qPrintable(config.tcpAddress.toString()), sim.tcp()->localPort());
    if (sim.camera())
        std::printf("camera module: system %d, component 154\n", sim.camera()->systemId());
    std::printf("type help for the console commands\n");
    std::fflush(stdout);

    // Console commands on standard input, one per line; end of input just ends the console.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // At end of input the descriptor stays readable, so an enabled notifier would fire without
        // pause.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buf, int(n));
        int nl;
        // A read may end mid-line or hold several lines: "help\nqu" runs help and keeps "qu" until
        // its newline arrives.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString reply = SimConsole::execute(QString::fromLocal8Bit(pending.left(nl)), &sim);
            pending.remove(0, nl + 1);
            if (!reply.isEmpty()) {
                std::printf("%s\n", qPrintable(reply.trimmed()));
                std::fflush(stdout);
            }
        }
    });

    const int rc = app.exec();
    sim.stop();
    return rc;
}
