// Decoding cost of the gimbal's telemetry in a real session: the stream mix
// the session requests (status, attitude, deltas, RC channels, debug values,
// encoders), delivered in serial-sized blocks. Prints frames per second and
// the time per frame.

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "session/GimbalSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

template <class M> void append(QByteArray &stream, MavlinkChannel &gimbal, const M &m)
{
    mavlink_message_t msg = m.packed();
    gimbal.finalize(msg, 10, 154, false);
    stream += MavlinkFrame::toBytes(msg);
}

// One second of telemetry at the requested rates: 10 attitude, 10 deltas,
// 10 debug, 10 encoder, 5 status, 5 RC channel frames.
QByteArray oneSecond(MavlinkChannel &gimbal, int tick)
{
    QByteArray stream;
    for (int i = 0; i < 10; ++i) {
        mavlink::Attitude att;
        att.roll = 0.01f * float(i + tick);
        att.pitch = -0.02f * float(i);
        att.yaw = 1.5f;
        append(stream, gimbal, att);
        mavlink::RawImu imu;
        imu.xmag = int16_t(i * 7);
        imu.ymag = int16_t(-i * 3);
        imu.zmag = int16_t(tick % 1000);
        imu.id = 1;
        append(stream, gimbal, imu);
        mavlink::Debug dbg;
        dbg.ind = uint8_t(i % 14);
        dbg.value = float(tick);
        append(stream, gimbal, dbg);
        mavlink::MountStatus mount;
        mount.pointing_a = 1000 + i;
        mount.pointing_b = -2000 + i;
        mount.pointing_c = 4000 + tick % 90;
        append(stream, gimbal, mount);
        if (i % 2 == 0) {
            mavlink::SysStatus st;
            st.errors_count1 = uint16_t(0x0015 | (i << 8));
            st.errors_count2 = uint16_t(i);
            st.voltage_battery = 12340;
            st.load = 300;
            append(stream, gimbal, st);
            mavlink::RcChannels rc;
            for (int c = 0; c < 18; ++c)
                rc.chan_raw[c] = uint16_t(1000 + c * 50 + i);
            append(stream, gimbal, rc);
        }
    }
    return stream;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    GimbalSession session;
    MavlinkChannel gimbal;

    const int seconds = 2000;
    QByteArray stream;
    for (int t = 0; t < seconds; ++t)
        stream += oneSecond(gimbal, t);
    const int framesPerSecond = 50;
    const qint64 frames = qint64(seconds) * framesPerSecond;

    const int block = 256; // a typical serial read at 115200 baud
    QElapsedTimer clock;
    clock.start();
    for (int at = 0; at < stream.size(); at += block)
        session.processProtocolMessageReceived(stream.mid(at, block));
    const qint64 ns = clock.nsecsElapsed();

    std::printf("session telemetry decoding: %lld frames, %d bytes in %d-byte blocks\n", static_cast<long long>(frames),
                stream.size(), block);
    std::printf("  %.0f frames/s, %.2f us/frame, %.1f MB/s\n", double(frames) * 1e9 / double(ns),
                double(ns) / 1e3 / double(frames), double(stream.size()) * 1e3 / double(ns));
    std::printf("  one second of the requested streams costs %.1f us\n", double(ns) / 1e3 / double(seconds));
    return 0;
}
