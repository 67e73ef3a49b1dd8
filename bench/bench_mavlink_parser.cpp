// Parser throughput on the gimbal's telemetry mix and on random bytes.
// Prints MB/s (10^6 bytes per second), best of several passes.

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <chrono>
#include <cstdio>

using namespace mavlink;

namespace {

// Shared by all generated frames, so the sequence runs on from one telemetry second to the next.
// It wraps from 255 to 0, as the one-byte MAVLink sequence field does.
uint8_t g_seq = 0;

// Packs a message, frames it as system 10, component 154 and adds its wire bytes to the buffer.
// The payload has to be packed before finalize, because a MAVLink checksum covers it.
template <class M> void append(QByteArray &out, const M &m)
{
    mavlink_message_t msg;
    m.pack(msg);
    MavlinkFrame::finalize(msg, 10, 154, g_seq++, false);
    out += MavlinkFrame::toBytes(msg);
}

// One second of what a connected gimbal sends after the stream requests.
QByteArray telemetrySecond(QRandomGenerator &rng)
{
    QByteArray s;
    // Four messages go out on each step, five more on every second step and the heartbeat once: 40
    // + 25 + 1 = 66 frames per second.
    for (int tick = 0; tick < 10; ++tick) { // 100 ms steps
        // Spreads values around zero: r(2000) gives -1000 to 999, so a channel set to 1500 +
        // r(500) lies between 1250 and 1749.
        const auto r = [&rng](int span) { return int(rng.bounded(span)) - span / 2; };
        if (tick == 0) {
            Heartbeat hb;
            hb.type = 26;
            hb.system_status = 4;
            hb.mavlink_version = 2;
            append(s, hb);
        }
        RawImu imu;
        imu.time_usec = 1000000ull * tick;
        imu.xacc = int16_t(r(2000));
        imu.yacc = int16_t(r(2000));
        imu.zacc = int16_t(1000 + r(50));
        imu.xgyro = int16_t(r(100));
        imu.ygyro = int16_t(r(100));
        imu.zgyro = int16_t(r(100));
        imu.xmag = int16_t(r(500));
        imu.ymag = int16_t(r(500));
        imu.zmag = int16_t(r(500));
        imu.id = 1;
        append(s, imu);
        Attitude att;
        att.time_boot_ms = uint32_t(100 * tick);
        att.roll = float(r(100)) / 100;
        att.pitch = float(r(100)) / 100;
        att.yaw = float(r(600)) / 100;
        append(s, att);
        Debug dbg;
        dbg.ind = uint8_t(tick % 4);
        dbg.value = float(r(1000));
        append(s, dbg);
        MountStatus mount;
        mount.pointing_a = r(8000);
        mount.pointing_b = r(8000);
        mount.pointing_c = r(8000);
        append(s, mount);
        if (tick % 2 == 0) {
            SysStatus sys;
            sys.onboard_control_sensors_health = 1;
            sys.voltage_battery = uint16_t(12000 + r(500));
            sys.load = 300;
            sys.errors_count1 = 19;
            append(s, sys);
            RcChannels rc;
            for (int c = 0; c < 18; ++c)
                rc.chan_raw[c] = uint16_t(1500 + r(500));
            rc.chancount = 18;
            rc.rssi = 255;
            append(s, rc);
            GimbalRcValues g;
            for (int c = 0; c < 18; ++c)
                g.channels[c] = int16_t(r(1000));
            append(s, g);
            GimbalCompactStatus cs;
            cs.battery_voltage = 12.3f;
            cs.calibration_code = 1;
            cs.status_flags = 0x13;
            append(s, cs);
            GimbalDebugValues dv;
            for (float &v : dv.debug_float)
                v = float(r(100));
            for (uint16_t &w : dv.debug_word)
                w = uint16_t(rng.bounded(4096));
            append(s, dv);
        }
    }
    return s;
}

// The fastest pass of one measurement, with the number of frames counted in that same pass.
struct Result
{
    double mbPerSecond;
    std::size_t frames;
};

// Feeds the same data five times and keeps the highest rate, since other load on the machine can
// only slow a pass down. The feed function creates its parser inside the timed section, so that
// small cost is included.
template <class Feed> Result best(const QByteArray &data, Feed feed)
{
    Result r{0, 0};
    for (int pass = 0; pass < 5; ++pass) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::size_t frames = feed(data);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Megabytes are 10^6 bytes: 32,000,000 bytes in 0.1 s give 320 MB/s.
        const double mb = double(data.size()) / 1e6 / s;
        if (mb > r.mbPerSecond)
            r = {mb, frames};
    }
    return r;
}

// Uses a new channel for each call, so no half-read frame or counter carries over from the pass
// before. Blocks are cut without regard to frame borders, so the channel must carry a split frame
// over to the next call.
std::size_t viaChannel(const QByteArray &data)
{
    MavlinkChannel channel;
    std::size_t frames = 0;
    // Converted to the handler type once, outside the loop, so the conversion is not repeated for
    // each block.
    const MavlinkChannel::FrameHandler count = [&frames](const mavlink_message_t &) { ++frames; };
    // Serial-sized blocks, as the links deliver them.
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    // The last block takes what is left: 10,000 bytes are fed as 4096, 4096 and 1808.
    for (int at = 0; at < data.size(); at += 4096)
        channel.parse(p + at, std::size_t(std::min(4096, data.size() - at)), count);
    return frames;
}

// The same feed through the codec, counting the frames it hands to its any-message handler.
// Comparing it with viaChannel shows what the codec adds.
std::size_t viaCodec(const QByteArray &data)
{
    MavlinkCodec codec;
    std::size_t frames = 0;
    codec.registerAnyHandler([&frames](const mavlink_message_t &) { ++frames; });
    // fromRawData wraps the block without copying it, so no copy is timed. The bytes still belong
    // to data, which outlives the call.
    for (int at = 0; at < data.size(); at += 4096)
        codec.processBytes(QByteArray::fromRawData(data.constData() + at, std::min(4096, data.size() - at)));
    return frames;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The fixed seed makes the telemetry and the noise the same in each run, so figures can be
    // compared.
    QRandomGenerator rng(7);

    QByteArray telemetry;
    int seconds = 0;
    // Adds whole seconds until there are at least 32 MB. The count of seconds gives the average
    // link load further down.
    while (telemetry.size() < 32 * 1000 * 1000) {
        telemetry += telemetrySecond(rng);
        ++seconds;
    }
    // Every byte value can occur, so frame start bytes turn up by chance and the parser keeps
    // having to give up false starts.
    QByteArray noise(32 * 1000 * 1000, '\0');
    for (char &c : noise)
        c = char(rng.bounded(256));

    const Result chan = best(telemetry, viaChannel);
    const Result codec = best(telemetry, viaCodec);
    const Result rnd = best(noise, viaChannel);
    const double telemetryPerSecond = double(telemetry.size()) / seconds;

    std::printf("mavlink parser, telemetry mix (%d s of gimbal streams, %.0f bytes/s on the link, %.1f MB):\n", seconds,
                telemetryPerSecond, telemetry.size() / 1e6);
    // Frames per byte times megabytes per second gives million frames per second: 1,000,000 frames
    // in 32,000,000 bytes at 320 MB/s are 10 Mframes/s.
    std::printf("  channel: %8.1f MB/s  (%zu frames, %.2f Mframes/s)\n", chan.mbPerSecond, chan.frames,
                double(chan.frames) * chan.mbPerSecond / double(telemetry.size()));
    std::printf("  codec:   %8.1f MB/s  (%zu frames accepted)\n", codec.mbPerSecond, codec.frames);
    std::printf("mavlink parser, random bytes (%.1f MB):\n", noise.size() / 1e6);
    std::printf("  channel: %8.1f MB/s  (%zu frames)\n", rnd.mbPerSecond, rnd.frames);
    return 0;
}
