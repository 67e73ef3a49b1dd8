// Time to hold all 90 parameters when the link loses a share of what the
// gimbal sends (0, 20 and 50 %), over a pseudo-terminal and over UDP, with
// the virtual gimbal in its own process and the tool's default timings.
//   first load:    from the first parameter request on the wire to
//                  paramsReadyToSet (a list, then names for what it lost)
//   open to ready: from opening the link (serial) or the list request (UDP)
//                  to paramsReadyToSet; on serial it includes the wait for
//                  the gimbal's next heartbeat, which names the target
//   heartbeat:     from opening the link to the connection
//   name by name:  from requestAllParams_mav2 to paramsReadyToSet
// Usage: bench_lossy_param_load [runs] (default 3 per row).
#include "BenchWait.h"
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Figures of one run, in milliseconds. A stage that was not reached keeps its -1, and main adds
// only values of 0 or more to the medians.
struct Result
{
    double firstMs = -1;
    double openToReadyMs = -1;
    double heartbeatMs = -1;
    double byNameMs = -1;
    // True only when the second load, name by name, ended with 90 parameters; the first load alone
    // does not set it.
    bool complete = false;
};

// Binding to port 0 lets the system pick an unused port. The probe socket closes on return, which
// frees the port for the simulator to bind, so the number should be used straight away.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    return probe.localPort();
}

// Starts the simulator program and returns the line naming its transport.
QString startSim(QProcess &sim, const QStringList &args)
{
    sim.setProgram(QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim"));
    sim.setArguments(args);
    sim.start();
    // An empty string is the failure result, here and after the 5 s limit below; runOnce tests for
    // it.
    if (!sim.waitForStarted(5000))
        return QString();
    // Output can arrive in pieces, so it is accumulated and split again on each pass rather than
    // read line by line.
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        // The short wait keeps the 5 s limit effective while the simulator prints nothing.
        sim.waitForReadyRead(100);
        out += sim.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n')) {
            // The second word is the transport: a line "udp: X" yields X.
            if (line.startsWith("serial: ") || line.startsWith("udp: "))
                return QString::fromLocal8Bit(line).section(QLatin1Char(' '), 1, 1);
        }
    }
    return QString();
}

// Runs one simulator process and measures two loads against it: the one that follows opening the
// link, then one asked for name by name. Any stage that fails leaves its figures and those of the
// later stages at -1, so the caller can still use what was measured before it.
Result runOnce(bool serialCase, double drop, int seed)
{
    Result r;
    const quint16 udpPort = serialCase ? 0 : freeUdpPort();
    QStringList args = {QStringLiteral("--drop"), QString::number(drop), QStringLiteral("--seed"),
                        QString::number(seed)};
    if (serialCase)
        args << QStringLiteral("--serial");
    else
        args << QStringLiteral("--udp") << QStringLiteral("127.0.0.2:%1").arg(udpPort);
    QProcess sim;
    const QString where = startSim(sim, args);
    if (where.isEmpty()) {
        std::fprintf(stderr, "the simulator did not start\n");
        // Returning here destroys the QProcess, which kills a simulator that started but never
        // named its transport.
        return r;
    }

    {
        // The inner scope destroys the links and the session while the simulator is still running;
        // it is only terminated afterwards. Both links are wired to the session in either case,
        // and only the one under test is opened.
        WifiLink socket;
        GimbalSession session;
        SerialLink serial;
        QObject::connect(&serial, &SerialLink::mavlink_data_ready, &session,
                         &GimbalSession::processProtocolMessageReceived);
        QObject::connect(&socket, &WifiLink::protocolMessageReadyToProcess, &session,
                         &GimbalSession::processProtocolMessageReceived);
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &serial,
                         &SerialLink::send_message_to_comport);
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &socket,
                         &WifiLink::protocolMessageReadyToSend);
        // On serial this connection asks for the heartbeat stream once the port is open; the UDP
        // branch below has to make that call itself.
        QObject::connect(&serial, &SerialLink::hardwareConnected, &session, &GimbalSession::requestHeartbeatStream);
        QObject::connect(&session, &GimbalSession::isMavlinkV1ProtocolChanged, &serial,
                         &SerialLink::changeBaudrateForMavlinkV1);

        // Started after the wiring and before either link is opened, so the heartbeat and
        // open-to-ready figures include the opening itself.
        QElapsedTimer clock;
        clock.start();
        // The frames as they leave for the wire: the first parameter request
        // (PARAM_REQUEST_READ 20 or PARAM_REQUEST_LIST 21) starts the load.
        qint64 firstRequestNs = -1;
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, [&](const char *buf, uint len) {
            // Only the first request counts, so repeats after a loss do not move the start. The
            // length test keeps the read of byte 5 inside the buffer.
            if (firstRequestNs >= 0 || len < 6)
                return;
            const auto *b = reinterpret_cast<const unsigned char *>(buf);
            // A MAVLink 2 frame starts with 0xFD and holds a 24-bit message id in bytes 7 to 9,
            // lowest byte first: 21, 0, 0 gives 21. A MAVLink 1 frame has a one-byte id at offset
            // 5.
            const unsigned id = b[0] == 0xFD && len >= 10 ? unsigned(b[7] | b[8] << 8 | b[9] << 16) : b[5];
            if (id == 20 || id == 21)
                firstRequestNs = clock.nsecsElapsed();
        });
        QObject::connect(&session, &GimbalSession::isSystemConnectedChanged, [&](bool connected) {
            // Keeps the first connection only; a later drop and reconnect on a lossy link must not
            // overwrite it.
            if (connected && r.heartbeatMs < 0)
                r.heartbeatMs = double(clock.nsecsElapsed()) / 1e6;
        });
        if (serialCase) {
            serial.set_portname(where);
            serial.openSerialPort(false);
        } else {
            socket.tryUDP_Connect(QStringLiteral("127.0.0.2"), QString::number(udpPort));
            session.requestUDPNetwork();
            session.requestHeartbeatStream();
        }
        // A reported load failure ends the wait early instead of using up the 180 s. The second
        // test then separates success from failure and timeout.
        if (waitFor([&] { return session.paramsReadyToSet() || session.paramLoadFailed(); }, 180000)
            && session.paramsReadyToSet()) {
            r.openToReadyMs = double(clock.nsecsElapsed()) / 1e6;
            // Both figures end at the same moment; this one leaves out the time before the first
            // request left the session.
            r.firstMs = double(clock.nsecsElapsed() - firstRequestNs) / 1e6;
            // The outcome is not checked: after at most 30 s the second load starts either way.
            waitFor([&] { return session.isSystemConnected(); }, 30000);
            clock.restart();
            session.requestAllParams_mav2();
            // The ready state is already true from the first load, so this wait depends on
            // requestAllParams_mav2 having cleared it before returning. Otherwise the condition
            // would hold at once and the time would be close to zero.
            if (waitFor([&] { return session.paramsReadyToSet() || session.paramLoadFailed(); }, 300000)
                && session.paramsReadyToSet()) {
                r.byNameMs = double(clock.nsecsElapsed()) / 1e6;
                r.complete = session.paramsReceived() == 90;
            }
        }
        serial.closeSerialPort();
        socket.disconnect();
    }
    sim.terminate();
    // A simulator that ignores the polite request for 3 s is killed, so that it does not live on
    // into the next run.
    if (!sim.waitForFinished(3000))
        sim.kill();
    return r;
}

// Takes the vector by value because it sorts it. With an even count the median is the upper of the
// two middle values: of 4 sorted values, the third.
void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("    %-13s no complete run\n", what);
        return;
    }
    std::printf("    %-13s median %8.0f ms   (min %6.0f, max %6.0f)\n", what, ms[ms.size() / 2], ms.front(), ms.back());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number makes atoi return 0, which is raised to 1 run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("parameter loads of 90 values against ostra-gimbal-sim dropping part of what it sends\n");
    std::printf("(default timings: 500 ms per unanswered request, 10 ms send queue)\n");
    int failures = 0;
    // Counts up across all rows, so each run gets its own seed while the same run count repeats
    // the same seeds. With 3 runs, the serial rows use 101 to 109 and the UDP rows 110 to 118.
    int seed = 100;
    for (bool serialCase : {true, false}) {
        for (double drop : {0.0, 0.2, 0.5}) {
            const int n = runs;
            std::vector<double> first, openToReady, heartbeat, byName;
            for (int i = 0; i < n; ++i) {
                const Result r = runOnce(serialCase, drop, ++seed);
                if (!r.complete)
                    ++failures;
                // An incomplete run still contributes the stages it reached, so the rows of one
                // block may rest on different numbers of runs.
                if (r.firstMs >= 0) {
                    first.push_back(r.firstMs);
                    openToReady.push_back(r.openToReadyMs);
                }
                if (r.heartbeatMs >= 0)
                    heartbeat.push_back(r.heartbeatMs);
                if (r.byNameMs >= 0)
                    byName.push_back(r.byNameMs);
            }
            std::printf("  %-6s %2.0f %% lost, %d run%s\n", serialCase ? "serial" : "udp", drop * 100, n,
                        n == 1 ? "" : "s");
            report("first load", first);
            report("open to ready", openToReady);
            report("heartbeat", heartbeat);
            report("name by name", byName);
            // A row can take minutes, so its result is pushed out at once even when the output
            // goes to a file or pipe.
            std::fflush(stdout);
        }
    }
    if (failures)
        std::printf("  %d run(s) did not end with all 90 values\n", failures);
    return failures ? 1 : 0;
}
