// Commands and calibration: the operations the screens drive the gimbal with,
// the auto-tune acknowledgement and the firmware transfer to an attached module.
#include "session/GimbalSession.h"

#include "mavlink/MavlinkCodec.h"
#include "mavlink/Messages.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns calls from the screens into queued MAVLink messages. Motor, mode, auto-tune, gyroscope and
// accelerometer calls branch on the protocol: version 1 sends a legacy message through
// queueLegacy, otherwise a command long carries the request in its seven parameters. Under version
// 1, motors, mode and auto-tune share one register, m_control, which is changed first and then
// sent. Replies arrive through the handlers set in registerCommandHandlers, which report auto-tune
// progress and let the attached module pull its firmware image chunk by chunk.
enum Command : uint16_t {
    kCmdMotorFunctions = 179,
    kCmdAngleControl = 205,
    kCmdReboot = 246,
    kCmdMotorPower = 31010,
    kCmdSystemMode = 31011,
    kCmdAutoTune = 31012,
    kCmdImuCalibration = 42503,
};

// param7 of the IMU calibration command.
enum ImuCalibration : int {
    kCalibSixPosition = 0,
    kCalibGyroscope = 1,
    kCalibAccelerometer = 2,
    kCalibAccelTuning = 3,
    kCalibAccelTuningEnd = 4,
};

// param7 of the motor functions command.
enum MotorFunction : int {
    kMotorCalibration = 1,
    kMotorSaveHomeOffset = 2,
    kMotorRollTest = 3,
};

constexpr uint8_t kAutoTuneLearnedTarget = 1;
constexpr uint8_t kAutoTuneFixedTarget = 8;
constexpr uint8_t kPayloadComponent = 154;

} // namespace

// Call this once per session: a second call would connect both signals again, and their slots
// would run twice per signal.
void GimbalSession::registerCommandHandlers()
{
    m_codec->registerHandler(mavlink::CommandAck::kId, [this](const mavlink_message_t &msg) {
        const auto ack = mavlink::CommandAck::unpack(msg);
        if (ack.command == kCmdAutoTune)
            handleAutoTuneAck(ack.result, ack.progress);
    });
    // The module sets the pace: each request names the byte offset it wants and gets one message
    // back, so a repeated request simply gets the same chunk again.
    m_codec->registerHandler(mavlink::LogRequestData::kId, [this](const mavlink_message_t &msg) {
        sendModuleFirmwareData(mavlink::LogRequestData::unpack(msg).ofs);
    });
    connect(m_gimbal->status(), &StatusTelemetry::changed, this, &GimbalSession::motorsReported);
    connect(this, &GimbalSession::init_load_status_done, this, &GimbalSession::syncControlRegister);
}

void GimbalSession::queueLegacy(mavlink_message_t &msg, uint8_t component, uint8_t crcExtra)
{
    m_codec->finalizeLegacy(msg, component, crcExtra);
    pushMessageToQueue(msg);
}

namespace {

mavlink_message_t legacyControl(int value)
{
    mavlink::LegacyControl control;
    control.value = static_cast<uint8_t>(value);
    return control.packed();
}

mavlink_message_t legacyCalibration(uint16_t mode)
{
    mavlink::LegacyCalibration calibration;
    calibration.mode = mode;
    return calibration.packed();
}

} // namespace

void GimbalSession::setMotorsOn(bool on)
{
    if (!isMavlinkV1Protocol()) {
        motorPowerEnable(on ? 1 : 0);
        return;
    }
    // Register first, then send: the message carries the register's value, so the mode and
    // auto-tune settings held there go out together with the new motor state.
    m_control.setMotors(on);
    systemMode(m_control.value());
}

// Version 1 hands any mode to the register; otherwise only Lock, Follow and Mapping are sent, and
// another value is dropped without a message.
void GimbalSession::setGimbalMode(int mode)
{
    if (isMavlinkV1Protocol()) {
        m_control.setMode(mode);
        systemMode(m_control.value());
    } else if (mode == ControlRegister::Lock || mode == ControlRegister::Follow || mode == ControlRegister::Mapping) {
        systemMode(mode);
    }
}

void GimbalSession::setAutoTuneRunning(bool run)
{
    if (!isMavlinkV1Protocol()) {
        runAutoTune(run);
        return;
    }
    m_control.setAutoTune(run);
    systemMode(m_control.value());
}

void GimbalSession::syncControlRegister()
{
    const StatusTelemetry *status = m_gimbal->status();
    m_control.sync(isMavlinkV1Protocol(), status->known() && status->motorsOn());
}

// Runs on each status change but syncs only when the motor state flips, so other status changes
// leave the register alone. An unknown status counts as motors off.
void GimbalSession::motorsReported()
{
    const StatusTelemetry *status = m_gimbal->status();
    const bool on = status->known() && status->motorsOn();
    if (m_motorsReported == on)
        return;
    m_motorsReported = on;
    syncControlRegister();
}

void GimbalSession::motorPowerEnable(int _enabled)
{
    if (isMavlinkV1Protocol()) {
        mavlink_message_t msg = legacyControl(_enabled);
        // Motor power and system mode share the LegacyControl payload and CRC extra; only the
        // component id tells the two apart, so it must match the operation.
        queueLegacy(msg, mavlink::LegacyControl::kMotorPowerComponent, mavlink::LegacyControl::kCrcExtra);
        return;
    }
    queueCommandLong(kCmdMotorPower, {float(_enabled), 0, 0, 0, 0, 0, 0});
}

void GimbalSession::systemMode(int _control_value)
{
    if (isMavlinkV1Protocol()) {
        mavlink_message_t msg = legacyControl(_control_value);
        queueLegacy(msg, mavlink::LegacyControl::kSystemModeComponent, mavlink::LegacyControl::kCrcExtra);
        return;
    }
    queueCommandLong(kCmdSystemMode, {float(_control_value), 0, 0, 0, 0, 0, 0});
}

// Roll travels in the first parameter and pan in the second, while tilt is cut to its low eight
// bits: -10 becomes 246, which read as a signed byte is -10 again.
void GimbalSession::send_control_command(int tilt_angle_setpoint, int pan_angle_setpoint, int roll_angle_setpoint)
{
    // The gimbal reads the tilt set-point from the confirmation byte.
    const uint8_t tiltByte = static_cast<uint8_t>(tilt_angle_setpoint & 0xFF);
    queueCommandLong(kCmdAngleControl, {float(roll_angle_setpoint), float(pan_angle_setpoint), 0, 0, 0, 0, 0},
                     tiltByte);
}

void GimbalSession::calibGyro()
{
    m_calibKind = 1;
    m_calibStarted = 1;
    if (isMavlinkV1Protocol()) {
        mavlink_message_t msg = legacyCalibration(mavlink::LegacyCalibration::kGyroscope);
        queueLegacy(msg, mavlink::LegacyCalibration::kComponent, mavlink::LegacyCalibration::kCrcExtra);
        return;
    }
    queueCommandLong(kCmdImuCalibration, {0, 0, 0, 0, 0, 0, float(kCalibGyroscope)});
}

void GimbalSession::calibAccel()
{
    m_calibKind = 2;
    m_calibStarted = 2;
    if (isMavlinkV1Protocol()) {
        mavlink_message_t msg = legacyCalibration(mavlink::LegacyCalibration::kAccelerometer);
        queueLegacy(msg, mavlink::LegacyCalibration::kComponent, mavlink::LegacyCalibration::kCrcExtra);
        return;
    }
    queueCommandLong(kCmdImuCalibration, {0, 0, 0, 0, 0, 0, float(kCalibAccelerometer)});
}

void GimbalSession::calibAccel_6pos()
{
    m_calibKind = 0;
    queueCommandLong(kCmdImuCalibration, {0, 0, 0, 0, 0, 0, float(kCalibSixPosition)});
}

void GimbalSession::calibAccel_tuning(float _v_till, float _v_roll, float _v_pan)
{
    queueCommandLong(kCmdImuCalibration, {_v_till, _v_roll, _v_pan, 0, 0, 0, float(kCalibAccelTuning)});
}

void GimbalSession::calibAccel_tuning_end()
{
    queueCommandLong(kCmdImuCalibration, {0, 0, 0, 0, 0, 0, float(kCalibAccelTuningEnd)});
}

void GimbalSession::calibMotor()
{
    queueCommandLong(kCmdMotorFunctions, {0, 0, 0, 0, 0, 0, float(kMotorCalibration)});
}

void GimbalSession::saveHomeOffset()
{
    queueCommandLong(kCmdMotorFunctions, {0, 0, 0, 0, 0, 0, float(kMotorSaveHomeOffset)});
}

void GimbalSession::startRollTesting()
{
    queueCommandLong(kCmdMotorFunctions, {0, 0, 0, 0, 0, 0, float(kMotorRollTest)});
}

// Stopping sends target 0 and leaves m_uuidPollingStopped as it is. Starting sends 8 under fixed
// addressing and 1 otherwise; the flag it sets is cleared in handleAutoTuneAck when progress and
// result both arrive as 0.
void GimbalSession::runAutoTune(bool enable)
{
    if (!enable) {
        queueCommandLong(kCmdAutoTune, {0, 0, 0, 0, 0, 0, 0});
        return;
    }
    // Identity queries would disturb the tuning run; the acknowledgement of
    // its end lets them resume.
    m_uuidPollingStopped = true;
    const uint8_t target = m_codec->addressMode() == MavlinkCodec::FixedAddressing ? kAutoTuneFixedTarget
                                                                                   : kAutoTuneLearnedTarget;
    queueCommandLong(kCmdAutoTune, {0, 0, 0, 0, 0, 0, float(target)});
}

// Acknowledgements are passed on raw through the debug signal, but just three pairs of progress
// and result become a status. Another pair, such as progress 3 with result 0, has no further
// effect.
void GimbalSession::handleAutoTuneAck(int result, int progress)
{
    emit sig_debugACKAutoTune(result, progress);
    if (progress == 5 && result == 0) {
        emit sig_autoTuneStatus(QStringLiteral("tunning_start"));
    } else if (progress == 0 && result == 0) {
        // Lifts the hold that runAutoTune put on identity polling. No timer is started here;
        // restartIdentityPolling reads the flag at its next call.
        m_uuidPollingStopped = false;
        emit sig_autoTuneStatus(QStringLiteral("tunning_ok"));
    } else if (progress == 4 && result == 4) {
        emit sig_autoTuneStatus(QStringLiteral("tunning_false"));
    }
}

void GimbalSession::sendRebootGimbal()
{
    queueCommandLong(kCmdReboot, {0, 0, 0, 1, 0, 0, 0}, 0, true);
}

void GimbalSession::sendReboot_Payload()
{
    queueCommandLong(kCmdReboot, {0, 0, 1, float(kPayloadComponent), 0, 0, 0}, 0, true);
}

void GimbalSession::sendHeartBeat_custom(int value)
{
    mavlink::Heartbeat hb;
    hb.custom_mode = static_cast<uint32_t>(value);
    hb.type = m_codec->addressMode() == MavlinkCodec::FixedAddressing ? 26 : 6;
    hb.autopilot = 0;
    hb.base_mode = 0;
    hb.system_status = 4;
    hb.mavlink_version = 3;
    mavlink_message_t msg = hb.packed();
    queueMessage(msg);
}

void GimbalSession::sendEntireViradari(QString pID, int _mode, int flag_mod_mouting)
{
    // Kept for the screens that still call it; the gimbal has no such operation.
    Q_UNUSED(pID);
    Q_UNUSED(_mode);
    Q_UNUSED(flag_mod_mouting);
}

// ---- Module firmware transfer ----------------------------------------------

void GimbalSession::SlotHandleIntelHexData(QVector<uint8_t> data)
{
    // Chunks are cut from this image at request time, so replacing it during a transfer would mix
    // two images in the module.
    m_moduleImage = data;
}

// Opens the transfer by announcing the image size in bytes; the data follows only as the module
// asks for it. Store the image first, since an empty one announces 0.
void GimbalSession::sendModuleUpdateRequest()
{
    mavlink::LogRequestData request;
    request.ofs = 0;
    request.count = static_cast<uint32_t>(m_moduleImage.size());
    request.id = 0;
    request.target_system = targetSystem();
    request.target_component = targetComponent();
    mavlink_message_t msg = request.packed();
    queueMessage(msg);
}

// Progress is measured against the last valid offset, size - 1. With 1001 bytes, offset 500 gives
// 500 * 100 / 1000 = 50, and offset 1000 gives 100.
int GimbalSession::moduleProgressAt(uint32_t offset) const
{
    const uint64_t size = static_cast<uint64_t>(m_moduleImage.size());
    if (size == 0)
        return 0;
    // Widening to 64 bits keeps offset + 1 from wrapping at the top of uint32_t. The test also
    // catches a one-byte image, which would otherwise divide by zero below.
    if (offset + uint64_t(1) >= size)
        return 100;
    return static_cast<int>(uint64_t(offset) * 100 / (size - 1));
}

void GimbalSession::sendModuleFirmwareData(uint32_t offset)
{
    setModuleUpdateProgress(moduleProgressAt(offset));

    const uint32_t size = static_cast<uint32_t>(m_moduleImage.size());
    if (offset < size) {
        // Every byte is delivered, the last one included; the module asks
        // past the end once it has them all.
        mavlink::LogData chunk;
        // The last chunk shrinks to the bytes left, so the copy stays inside the image. The count
        // sent is a single byte, so kModuleChunkSize must not exceed 255, nor the room in
        // chunk.data.
        const uint32_t length = std::min<uint32_t>(size - offset, kModuleChunkSize);
        chunk.ofs = offset;
        chunk.id = 0;
        chunk.count = static_cast<uint8_t>(length);
        std::memcpy(chunk.data, m_moduleImage.constData() + offset, length);
        mavlink_message_t msg = chunk.packed();
        queueMessage(msg);
        return;
    }

    // Reached when the offset is at or past the end, which for an empty image is already true at
    // offset 0.
    mavlink::LogRequestEnd end;
    end.target_system = m_codec->ownSystemId();
    end.target_component = MavlinkCodec::kOwnComponentId;
    mavlink_message_t msg = end.packed();
    queueMessage(msg);
}
