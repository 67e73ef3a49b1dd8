// Time from the gimbal's first heartbeat to paramsReadyToSet for a full
// name-by-name read of 90 parameters, the peer answering every request at
// once. The 10 ms send queue sets the floor: every request waits for its tick.
#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "session/GimbalSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Plays the gimbal's side of a parameter read inside one process, with no real link, and reports
// the median of several runs against the time the send queue alone needs. Each run feeds packed
// messages straight into a GimbalSession, parses the frames the session emits and answers its read
// requests, while a local event loop drives the timers. The result carries the elapsed time, the
// frame count that sets the floor, and whether the read finished.
struct Run
{
    double ms = 0;
    int framesQueued = 0; // frames that left the queue between heartbeat and ready
    bool completed = false;
};

Run readOnce()
{
    GimbalSession session;
    MavlinkChannel rx, tx;
    Run run;
    // Stays false during setup, so frames sent before the heartbeat don't enter the floor.
    bool counting = false;

    auto send = [&](mavlink_message_t msg) {
        tx.finalize(msg, 10, 154);
        session.processProtocolMessageReceived(MavlinkFrame::toBytes(msg));
    };
    auto paramValue = [&](int index) {
        mavlink::ParamValue pv;
        pv.param_index = uint16_t(index);
        pv.param_count = 90;
        pv.param_value = float(index);
        pv.param_type = 9;
        send(pv.packed());
    };

    QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, [&](const char *buf, uint len) {
        // The callback runs once per decoded frame, so the count is of frames and not of emitted
        // buffers.
        rx.parse(reinterpret_cast<const uint8_t *>(buf), len, [&](const mavlink_message_t &m) {
            if (counting)
                ++run.framesQueued;
            if (m.msgid == mavlink::ParamRequestRead::kId) {
                const int index = mavlink::ParamRequestRead::unpack(m).param_index;
                // Replying from the event loop keeps the session from being re-entered while it is
                // still emitting. The index is copied because the lambda runs after this callback
                // has returned.
                QTimer::singleShot(0, &session, [&, index] { paramValue(index); });
            }
        });
    });

    // A count known from an earlier connection selects the name-by-name read.
    paramValue(5);

    QEventLoop loop;
    QObject::connect(&session, &GimbalSession::paramsReadyToSetChanged, [&](bool ready) {
        if (ready)
            loop.quit();
    });
    // Bounds the wait at 20 s, so a stalled read ends the loop instead of hanging.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);

    mavlink::Heartbeat hb;
    hb.type = 26;
    hb.system_status = 4;
    hb.mavlink_version = 2;
    QElapsedTimer clock;
    counting = true;
    clock.start();
    send(hb.packed());
    loop.exec();
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    // Either the signal or the timeout can end the loop, so the session's own state decides which
    // it was.
    run.completed = session.paramsReadyToSet();
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int kRuns = 5;
    constexpr double kTickMs = 10.0;
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(readOnce());
        if (!runs.back().completed) {
            std::fprintf(stderr, "run %d did not complete\n", i + 1);
            return 1;
        }
    }
    // Sorting by time puts the minimum first, the maximum last and the median of five at index 2.
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
    const Run &median = runs[kRuns / 2];
    const double nominalFloor = 90 * kTickMs;
    // Uses the median run's own frame count: 93 frames give 930 ms against the nominal 900, so a
    // 949 ms run prints ratios of 1.020 and 1.054.
    const double floor = median.framesQueued * kTickMs;
    std::printf("name-by-name read of 90 parameters, peer answering at once (%d runs)\n", kRuns);
    std::printf("  first heartbeat to paramsReadyToSet: median %.1f ms (min %.1f, max %.1f)\n", median.ms,
                runs.front().ms, runs.back().ms);
    std::printf("  queue floor: %d frames x %.0f ms = %.1f ms (90 requests alone: %.1f ms)\n", median.framesQueued,
                kTickMs, floor, nominalFloor);
    std::printf("  ratio to the floor: %.3f (to the 90-request floor: %.3f)\n", median.ms / floor,
                median.ms / nominalFloor);
    return 0;
}
