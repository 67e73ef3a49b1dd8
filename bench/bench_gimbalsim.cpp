// Figures of the virtual gimbal over its pseudo-terminal: a full parameter
// list at several pacings, and the telemetry rate with every stream at its
// fastest interval.

#include "support/GimbalTestClient.h"
#include "mavlink/Messages.h"
#include "sim/GimbalSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <cstdio>

namespace {

// Brings up a simulator with the given pacing and connects the client to it. The simulator must
// start first, because only then is there a serial path for the client to open. Both objects
// belong to the caller and must outlive the measurement.
bool startRig(GimbalSimulator &sim, GimbalTestClient &client, int paceMs)
{
    SimConfig c;
    GimbalModel::find(QStringLiteral("wren-u"), &c.model);
    c.serial = true;
    c.timing.paramPaceMs = paceMs;
    QString error;
    if (!sim.start(c, &error) || !client.openSerial(sim.serialPath())) {
        std::fprintf(stderr, "cannot start: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    for (int pace : {0, 1, 5}) {
        // A new pair for each pacing, since the pacing is handed over when the simulator starts.
        // The client is declared second and so is destroyed first, while the simulator still
        // exists.
        GimbalSimulator sim;
        GimbalTestClient client;
        if (!startRig(sim, client, pace))
            return 1;
        // Lets traffic from the start pass before the first timed round.
        client.pump(200);
        QElapsedTimer clock;
        double total = 0;
        const int rounds = 5;
        for (int r = 0; r < rounds; ++r) {
            // Frames of the previous round would otherwise count towards the 90 of this one.
            client.clear();
            mavlink::ParamRequestList req;
            req.target_system = sim.config().model.systemId;
            req.target_component = 154;
            clock.start();
            client.send(req.packed());
            // Holds distinct parameter indexes, so a repeated frame doesn't end the round early.
            // If one never arrives, the round ends after 10 s and still enters the mean, adding
            // about 2000 ms to it (10000 / 5).
            QSet<int> seen;
            while (seen.size() < 90 && clock.elapsed() < 10000) {
                client.pump(1);
                for (const auto &m : client.frames(22))
                    seen.insert(mavlink::ParamValue::unpack(m).param_index);
            }
            total += double(clock.nsecsElapsed()) / 1e6;
        }
        std::printf("parameter list of 90 over the pty, pace %d ms: %.1f ms (mean of %d)\n", pace, total / rounds,
                    rounds);
    }

    {
        GimbalSimulator sim;
        GimbalTestClient client;
        if (!startRig(sim, client, 5))
            return 1;
        for (int id : {0, 27, 30, 1, 65, 254, 158, 152, 155, 156}) {
            mavlink::RequestDataStream r;
            r.req_stream_id = uint8_t(id);
            r.req_message_rate = 10;
            r.start_stop = 1;
            r.target_system = sim.config().model.systemId;
            r.target_component = 154;
            client.send(r.packed());
        }
        client.pump(300);
        // Drops the frames of the first 300 ms, so the counts cover only the timed window.
        client.clear();
        QElapsedTimer clock;
        clock.start();
        client.pump(3000);
        // The measured time is the divisor, not the nominal 3 s, because pumping may overrun.
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        std::printf("telemetry, ten streams at 10 ms: %.0f frames/s, %.0f bytes/s, %u checksum errors\n",
                    client.count() / seconds, client.rawReceived().size() / seconds, client.parseErrors());
    }
    return 0;
}
