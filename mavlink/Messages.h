#pragma once

#include "mavlink/MavlinkMessage.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Typed messages of the catalogue: what the tool sends and acts on, what the
// gimbal sends back, and the module-update messages.
//
// Every message lists its fields in wire order through visit(); the payload
// is those fields packed back to back, little-endian, extension fields last.
// pack() writes the payload, msgid and len (the full length with extensions);
// framing and checksum are left to finalize (MavlinkChannel / MavlinkFrame).
// unpack() reads a received payload; bytes missing from a short payload read
// as zero.
namespace mavlink {

namespace wire {

template <class T> inline void putValue(uint8_t *p, T value)
{
    static_assert(std::is_arithmetic<T>::value, "arithmetic fields only");
    typename std::conditional<
        sizeof(T) == 1, uint8_t,
        typename std::conditional<sizeof(T) == 2, uint16_t,
                                  typename std::conditional<sizeof(T) == 4, uint32_t, uint64_t>::type>::type>::type
        bits;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <class T> inline T getValue(const uint8_t *p)
{
    static_assert(std::is_arithmetic<T>::value, "arithmetic fields only");
    typename std::conditional<
        sizeof(T) == 1, uint8_t,
        typename std::conditional<sizeof(T) == 2, uint16_t,
                                  typename std::conditional<sizeof(T) == 4, uint32_t, uint64_t>::type>::type>::type
        bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<decltype(bits)>(static_cast<decltype(bits)>(p[i]) << (8 * i));
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

struct Writer
{
    uint8_t *out;
    std::size_t pos = 0;
    template <class T> void operator()(const char *, const T &value)
    {
        putValue(out + pos, value);
        pos += sizeof(T);
    }
    template <class T, std::size_t N> void operator()(const char *, const T (&values)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            (*this)(nullptr, values[i]);
    }
};

struct Reader
{
    const uint8_t *in;
    std::size_t pos = 0;
    template <class T> void operator()(const char *, T &value)
    {
        value = getValue<T>(in + pos);
        pos += sizeof(T);
    }
    template <class T, std::size_t N> void operator()(const char *, T (&values)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            (*this)(nullptr, values[i]);
    }
};

struct Sizer
{
    std::size_t pos = 0;
    template <class T> void operator()(const char *, const T &) { pos += sizeof(T); }
};

} // namespace wire

// Bytes the fields of M take on the wire (the full length, extensions included).
template <class M> std::size_t wireLength()
{
    wire::Sizer s;
    M m;
    M::visit(m, s);
    return s.pos;
}

// Writes M's fields to out (wireLength<M>() bytes).
template <class M> std::size_t encodeFields(const M &m, uint8_t *out)
{
    wire::Writer w{out};
    M::visit(m, w);
    return w.pos;
}

// Reads M's fields from in, of which only `available` bytes are present; the
// rest read as zero.
template <class M> M decodeFields(const uint8_t *in, std::size_t available)
{
    uint8_t buffer[MAVLINK_MAX_PAYLOAD_LEN] = {};
    std::memcpy(buffer, in, available < sizeof(buffer) ? available : sizeof(buffer));
    M m;
    wire::Reader r{buffer};
    M::visit(m, r);
    return m;
}

template <class M> struct Message
{
    // Fills msgid, len and the payload (the rest of the payload is zeroed).
    void pack(mavlink_message_t &msg) const
    {
        std::memset(msg.payload, 0, sizeof(msg.payload));
        msg.msgid = M::kId;
        msg.len = static_cast<uint8_t>(encodeFields(static_cast<const M &>(*this), msg.payload));
    }
    mavlink_message_t packed() const
    {
        mavlink_message_t msg;
        pack(msg);
        return msg;
    }
    static M unpack(const mavlink_message_t &msg) { return decodeFields<M>(msg.payload, msg.len); }
};

// Copies text into a fixed character field, zero-padded, cut at N bytes (no terminator needed).
template <std::size_t N> void setText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), static_cast<std::size_t>(text.size()) < N ? text.size() : N);
}
// Reads a fixed character field: up to the first zero byte or all N bytes.
template <std::size_t N> QByteArray text(const char (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    return QByteArray(field, static_cast<int>(n));
}

// ---- Standard messages -----------------------------------------------------

struct Heartbeat : Message<Heartbeat>
{
    static constexpr uint32_t kId = 0;
    uint32_t custom_mode = 0;
    uint8_t type = 0;
    uint8_t autopilot = 0;
    uint8_t base_mode = 0;
    uint8_t system_status = 0;
    uint8_t mavlink_version = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("custom_mode", s.custom_mode);
        f("type", s.type);
        f("autopilot", s.autopilot);
        f("base_mode", s.base_mode);
        f("system_status", s.system_status);
        f("mavlink_version", s.mavlink_version);
    }
};

struct SysStatus : Message<SysStatus>
{
    static constexpr uint32_t kId = 1;
    uint32_t onboard_control_sensors_present = 0;
    uint32_t onboard_control_sensors_enabled = 0;
    uint32_t onboard_control_sensors_health = 0;
    uint16_t load = 0;
    uint16_t voltage_battery = 0;
    int16_t current_battery = -1; // -1: not measured
    uint16_t drop_rate_comm = 0;
    uint16_t errors_comm = 0;
    uint16_t errors_count1 = 0;
    uint16_t errors_count2 = 0;
    uint16_t errors_count3 = 0;
    uint16_t errors_count4 = 0;
    int8_t battery_remaining = -1; // -1: not measured
    uint32_t onboard_control_sensors_present_extended = 0;
    uint32_t onboard_control_sensors_enabled_extended = 0;
    uint32_t onboard_control_sensors_health_extended = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("onboard_control_sensors_present", s.onboard_control_sensors_present);
        f("onboard_control_sensors_enabled", s.onboard_control_sensors_enabled);
        f("onboard_control_sensors_health", s.onboard_control_sensors_health);
        f("load", s.load);
        f("voltage_battery", s.voltage_battery);
        f("current_battery", s.current_battery);
        f("drop_rate_comm", s.drop_rate_comm);
        f("errors_comm", s.errors_comm);
        f("errors_count1", s.errors_count1);
        f("errors_count2", s.errors_count2);
        f("errors_count3", s.errors_count3);
        f("errors_count4", s.errors_count4);
        f("battery_remaining", s.battery_remaining);
        f("onboard_control_sensors_present_extended", s.onboard_control_sensors_present_extended);
        f("onboard_control_sensors_enabled_extended", s.onboard_control_sensors_enabled_extended);
        f("onboard_control_sensors_health_extended", s.onboard_control_sensors_health_extended);
    }
};

// AUTH_KEY, which the gimbal reuses for module information (see ModuleInfo).
struct AuthKey : Message<AuthKey>
{
    static constexpr uint32_t kId = 7;
    uint8_t key[32] = {};
    template <class S, class F> static void visit(S &s, F &&f) { f("key", s.key); }
};

struct ParamRequestRead : Message<ParamRequestRead>
{
    static constexpr uint32_t kId = 20;
    int16_t param_index = -1;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    char param_id[16] = {};
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("param_index", s.param_index);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
        f("param_id", s.param_id);
    }
};

struct ParamRequestList : Message<ParamRequestList>
{
    static constexpr uint32_t kId = 21;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("target_system", s.target_system);
        f("target_component", s.target_component);
    }
};

struct ParamValue : Message<ParamValue>
{
    static constexpr uint32_t kId = 22;
    float param_value = 0;
    uint16_t param_count = 0;
    uint16_t param_index = 0;
    char param_id[16] = {};
    uint8_t param_type = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("param_value", s.param_value);
        f("param_count", s.param_count);
        f("param_index", s.param_index);
        f("param_id", s.param_id);
        f("param_type", s.param_type);
    }
};

struct ParamSet : Message<ParamSet>
{
    static constexpr uint32_t kId = 23;
    float param_value = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    char param_id[16] = {};
    uint8_t param_type = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("param_value", s.param_value);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
        f("param_id", s.param_id);
        f("param_type", s.param_type);
    }
};

struct GpsRawInt : Message<GpsRawInt>
{
    static constexpr uint32_t kId = 24;
    uint64_t time_usec = 0;
    int32_t lat = 0;
    int32_t lon = 0;
    int32_t alt = 0;
    uint16_t eph = 0;
    uint16_t epv = 0;
    uint16_t vel = 0;
    uint16_t cog = 0;
    uint8_t fix_type = 0;
    uint8_t satellites_visible = 0;
    int32_t alt_ellipsoid = 0;
    uint32_t h_acc = 0;
    uint32_t v_acc = 0;
    uint32_t vel_acc = 0;
    uint32_t hdg_acc = 0;
    uint16_t yaw = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("time_usec", s.time_usec);
        f("lat", s.lat);
        f("lon", s.lon);
        f("alt", s.alt);
        f("eph", s.eph);
        f("epv", s.epv);
        f("vel", s.vel);
        f("cog", s.cog);
        f("fix_type", s.fix_type);
        f("satellites_visible", s.satellites_visible);
        f("alt_ellipsoid", s.alt_ellipsoid);
        f("h_acc", s.h_acc);
        f("v_acc", s.v_acc);
        f("vel_acc", s.vel_acc);
        f("hdg_acc", s.hdg_acc);
        f("yaw", s.yaw);
    }
};

// RAW_IMU; the gimbal puts its tilt, roll and pan deltas (x100) into the
// magnetometer fields and its IMU type into id.
struct RawImu : Message<RawImu>
{
    static constexpr uint32_t kId = 27;
    uint64_t time_usec = 0;
    int16_t xacc = 0;
    int16_t yacc = 0;
    int16_t zacc = 0;
    int16_t xgyro = 0;
    int16_t ygyro = 0;
    int16_t zgyro = 0;
    int16_t xmag = 0;
    int16_t ymag = 0;
    int16_t zmag = 0;
    uint8_t id = 0;
    int16_t temperature = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("time_usec", s.time_usec);
        f("xacc", s.xacc);
        f("yacc", s.yacc);
        f("zacc", s.zacc);
        f("xgyro", s.xgyro);
        f("ygyro", s.ygyro);
        f("zgyro", s.zgyro);
        f("xmag", s.xmag);
        f("ymag", s.ymag);
        f("zmag", s.zmag);
        f("id", s.id);
        f("temperature", s.temperature);
    }
};

struct Attitude : Message<Attitude>
{
    static constexpr uint32_t kId = 30;
    uint32_t time_boot_ms = 0;
    float roll = 0;
    float pitch = 0;
    float yaw = 0;
    float rollspeed = 0;
    float pitchspeed = 0;
    float yawspeed = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("time_boot_ms", s.time_boot_ms);
        f("roll", s.roll);
        f("pitch", s.pitch);
        f("yaw", s.yaw);
        f("rollspeed", s.rollspeed);
        f("pitchspeed", s.pitchspeed);
        f("yawspeed", s.yawspeed);
    }
};

// RC_CHANNELS; chan_raw[0] is chan1_raw ... chan_raw[17] is chan18_raw.
struct RcChannels : Message<RcChannels>
{
    static constexpr uint32_t kId = 65;
    uint32_t time_boot_ms = 0;
    uint16_t chan_raw[18] = {};
    uint8_t chancount = 0;
    uint8_t rssi = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("time_boot_ms", s.time_boot_ms);
        f("chan_raw", s.chan_raw);
        f("chancount", s.chancount);
        f("rssi", s.rssi);
    }
};

// REQUEST_DATA_STREAM; the gimbal takes req_message_rate as an interval in ms.
struct RequestDataStream : Message<RequestDataStream>
{
    static constexpr uint32_t kId = 66;
    uint16_t req_message_rate = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    uint8_t req_stream_id = 0;
    uint8_t start_stop = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("req_message_rate", s.req_message_rate);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
        f("req_stream_id", s.req_stream_id);
        f("start_stop", s.start_stop);
    }
};

struct CommandLong : Message<CommandLong>
{
    static constexpr uint32_t kId = 76;
    float param1 = 0;
    float param2 = 0;
    float param3 = 0;
    float param4 = 0;
    float param5 = 0;
    float param6 = 0;
    float param7 = 0;
    uint16_t command = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    uint8_t confirmation = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("param1", s.param1);
        f("param2", s.param2);
        f("param3", s.param3);
        f("param4", s.param4);
        f("param5", s.param5);
        f("param6", s.param6);
        f("param7", s.param7);
        f("command", s.command);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
        f("confirmation", s.confirmation);
    }
};

struct CommandAck : Message<CommandAck>
{
    static constexpr uint32_t kId = 77;
    uint16_t command = 0;
    uint8_t result = 0;
    uint8_t progress = 0;
    int32_t result_param2 = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("command", s.command);
        f("result", s.result);
        f("progress", s.progress);
        f("result_param2", s.result_param2);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
    }
};

// FILE_TRANSFER_PROTOCOL; the payload field carries a FileTransferHeader.
struct FileTransferProtocol : Message<FileTransferProtocol>
{
    static constexpr uint32_t kId = 110;
    uint8_t target_network = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    uint8_t payload[251] = {};
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("target_network", s.target_network);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
        f("payload", s.payload);
    }
};

// LOG_REQUEST_DATA; reused for module updates (request: count = image size;
// from the module: ofs = offset of the next chunk it wants).
struct LogRequestData : Message<LogRequestData>
{
    static constexpr uint32_t kId = 119;
    uint32_t ofs = 0;
    uint32_t count = 0;
    uint16_t id = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("ofs", s.ofs);
        f("count", s.count);
        f("id", s.id);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
    }
};

// LOG_DATA; reused as a module firmware chunk of up to 90 bytes.
struct LogData : Message<LogData>
{
    static constexpr uint32_t kId = 120;
    uint32_t ofs = 0;
    uint16_t id = 0;
    uint8_t count = 0;
    uint8_t data[90] = {};
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("ofs", s.ofs);
        f("id", s.id);
        f("count", s.count);
        f("data", s.data);
    }
};

// LOG_REQUEST_END; reused as the end of a module update.
struct LogRequestEnd : Message<LogRequestEnd>
{
    static constexpr uint32_t kId = 122;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("target_system", s.target_system);
        f("target_component", s.target_component);
    }
};

struct SerialControl : Message<SerialControl>
{
    static constexpr uint32_t kId = 126;
    uint32_t baudrate = 0;
    uint16_t timeout = 0;
    uint8_t device = 0;
    uint8_t flags = 0;
    uint8_t count = 0;
    uint8_t data[70] = {};
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("baudrate", s.baudrate);
        f("timeout", s.timeout);
        f("device", s.device);
        f("flags", s.flags);
        f("count", s.count);
        f("data", s.data);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
    }
};

// MOUNT_STATUS; pointing_a/b/c carry the tilt, roll and pan encoder values.
// In version-1 framing the gimbal sends its unique device id under this id
// instead (UniqueDeviceId::fromMountStatusV1).
struct MountStatus : Message<MountStatus>
{
    static constexpr uint32_t kId = 158;
    int32_t pointing_a = 0;
    int32_t pointing_b = 0;
    int32_t pointing_c = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    uint8_t mount_mode = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("pointing_a", s.pointing_a);
        f("pointing_b", s.pointing_b);
        f("pointing_c", s.pointing_c);
        f("target_system", s.target_system);
        f("target_component", s.target_component);
        f("mount_mode", s.mount_mode);
    }
};

struct Debug : Message<Debug>
{
    static constexpr uint32_t kId = 254;
    uint32_t time_boot_ms = 0;
    float value = 0;
    uint8_t ind = 0;
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("time_boot_ms", s.time_boot_ms);
        f("value", s.value);
        f("ind", s.ind);
    }
};

// ---- The gimbal's own messages ---------------------------------------------

// 152: 18 signed RC channel values, channel 1 first (36 bytes).
struct GimbalRcValues : Message<GimbalRcValues>
{
    static constexpr uint32_t kId = 152;
    int16_t channels[18] = {};
    template <class S, class F> static void visit(S &s, F &&f) { f("channels", s.channels); }
};

// 155: compact status (13 bytes).
struct GimbalCompactStatus : Message<GimbalCompactStatus>
{
    static constexpr uint32_t kId = 155;
    float battery_voltage = 0;    // same scale as SYS_STATUS voltage_battery
    uint8_t calibration_code = 0; // as SYS_STATUS onboard_control_sensors_health
    uint8_t reserved5 = 0;
    uint8_t status_flags = 0; // as SYS_STATUS errors_count1
    uint8_t error_flags = 0;  // as SYS_STATUS errors_count2
    uint8_t reserved8[5] = {};
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("battery_voltage", s.battery_voltage);
        f("calibration_code", s.calibration_code);
        f("reserved5", s.reserved5);
        f("status_flags", s.status_flags);
        f("error_flags", s.error_flags);
        f("reserved8", s.reserved8);
    }
};

// 156: debug values 1 to 4 (floats) and 5 to 8 (words; 5, 6, 7 are also the
// tilt, roll and pan encoder values) (24 bytes).
struct GimbalDebugValues : Message<GimbalDebugValues>
{
    static constexpr uint32_t kId = 156;
    float debug_float[4] = {};
    uint16_t debug_word[4] = {};
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("debug_float", s.debug_float);
        f("debug_word", s.debug_word);
    }
};

// ---- Version-1 legacy messages (own CRC extras; the sender component id
// selects the operation; always version-1 framing, no target) ----------------

// 161: motor power (component 140: 1 on, 0 off) or system mode (component 200: mode value).
struct LegacyControl : Message<LegacyControl>
{
    static constexpr uint32_t kId = 161;
    static constexpr uint8_t kCrcExtra = 148;
    static constexpr uint8_t kMotorPowerComponent = 140;
    static constexpr uint8_t kSystemModeComponent = 200;
    uint8_t value = 0;
    template <class S, class F> static void visit(S &s, F &&f) { f("value", s.value); }
};

// 157: unique device id request (component 140, value 1).
struct LegacyUniqueIdRequest : Message<LegacyUniqueIdRequest>
{
    static constexpr uint32_t kId = 157;
    static constexpr uint8_t kCrcExtra = 205;
    static constexpr uint8_t kComponent = 140;
    uint8_t value = 1;
    template <class S, class F> static void visit(S &s, F &&f) { f("value", s.value); }
};

// 154: IMU calibration (component 140): 1 gyroscope, 0 accelerometer.
struct LegacyCalibration : Message<LegacyCalibration>
{
    static constexpr uint32_t kId = 154;
    static constexpr uint8_t kCrcExtra = 81;
    static constexpr uint8_t kComponent = 140;
    static constexpr uint16_t kGyroscope = 1;
    static constexpr uint16_t kAccelerometer = 0;
    uint16_t mode = 0;
    template <class S, class F> static void visit(S &s, F &&f) { f("mode", s.mode); }
};

// ---- Layouts inside other messages -------------------------------------------

// The unique device id: six words w0 to w5.
struct UniqueDeviceId
{
    uint16_t w[6] = {};
    template <class S, class F> static void visit(S &s, F &&f) { f("w", s.w); }
    // From message 158 received in version-1 framing.
    static UniqueDeviceId fromMountStatusV1(const mavlink_message_t &msg);
    // Builds the gimbal's version-1 message 158 payload (14 bytes).
    void packMountStatusV1(mavlink_message_t &msg) const;
};

// Module information inside AUTH_KEY (message 7).
struct ModuleInfo
{
    enum Selector : uint8_t {
        Imu = 255,
        TiltMotor = 254,
        RollMotor = 253,
        PanMotor = 252,
        UniqueId = 26, // the first 12 bytes hold the unique device id instead
    };
    uint32_t module_id = 0;  // offset 0
    uint16_t version = 0;    // offset 4
    uint16_t type = 0;       // offset 6
    uint8_t selector = 0;    // offset 12
    QByteArray name;         // offset 24, at most 8 ASCII bytes
    UniqueDeviceId uniqueId; // offsets 0 to 11 when selector is UniqueId

    static ModuleInfo fromAuthKey(const AuthKey &key);
    static ModuleInfo fromMessage(const mavlink_message_t &msg) { return fromAuthKey(AuthKey::unpack(msg)); }
    AuthKey toAuthKey() const;
};

// The file-transfer header and data inside FileTransferProtocol::payload (232 bytes).
struct FileTransferHeader
{
    enum Opcode : uint8_t {
        TerminateSession = 1,
        CreateFile = 6,
        WriteFile = 7,
        Nak = 129,
    };
    static constexpr std::size_t kDataLength = 220;
    uint16_t seq_number = 0;
    uint8_t session = 0;
    uint8_t opcode = 0;
    uint8_t size = 0;
    uint8_t req_opcode = 0;
    uint8_t burst_complete = 0;
    uint8_t padding = 0;
    uint32_t offset = 0;
    uint8_t data[kDataLength] = {};
    template <class S, class F> static void visit(S &s, F &&f)
    {
        f("seq_number", s.seq_number);
        f("session", s.session);
        f("opcode", s.opcode);
        f("size", s.size);
        f("req_opcode", s.req_opcode);
        f("burst_complete", s.burst_complete);
        f("padding", s.padding);
        f("offset", s.offset);
        f("data", s.data);
    }
    static FileTransferHeader fromMessage(const FileTransferProtocol &ftp);
    // Writes the header into ftp.payload (the remaining 19 bytes become zero).
    void writeTo(FileTransferProtocol &ftp) const;
};

} // namespace mavlink
