// Telemetry and status: the gimbal's periodic messages decoded into the value
// buffer, the status properties and the status signals.
#include "session/GimbalSession.h"

#include "session/BatteryTelemetry.h"

#include "mavlink/MavlinkCodec.h"
#include "mavlink/Messages.h"

#include <cmath>
#include <limits>

namespace {

// Both RC handlers copy exactly this many entries, so both message arrays and RcValues must hold
// at least 18.
constexpr int kRcChannelCount = 18;
// Counted from 1, so channel 10 is read at index 9.
constexpr int kScrollWheelChannel = 10;
constexpr double kRadToDeg = 180.0 / 3.141592654;

bool bit(unsigned value, int n)
{
    return ((value >> n) & 1u) != 0;
}

// Battery voltage of the compact status: truncated like the SYS_STATUS word it
// stands for, so values the word cannot hold saturate instead of wrapping.
uint16_t batteryWord(float voltage)
{
    // NaN, infinities, zero and negative voltages all become 0.
    if (!std::isfinite(voltage) || voltage <= 0)
        return 0;
    // This test must come before the cast, because converting a float outside the target range to
    // an integer is undefined in C++. So 70000 gives 65535, while 12.9 reaches the cast and gives
    // 12.
    if (voltage >= static_cast<float>(std::numeric_limits<uint16_t>::max()))
        return std::numeric_limits<uint16_t>::max();
    return static_cast<uint16_t>(voltage);
}

} // namespace

// Binds one handler to each message id. Both status messages end in handleStatus and both RC
// messages in handleRcChannels, so whichever arrived last sets the shared state.
void GimbalSession::registerTelemetryHandlers()
{
    m_codec->registerHandler(mavlink::SysStatus::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::SysStatus::unpack(msg);
        telemetrySeen();
        m_loadRaw = m.load;
        m_portFlags = m.errors_count3;
        // SYS_STATUS carries the gimbal's own words in standard fields: errors_count1 is the
        // status flags, errors_count2 the error flags and the sensor health word the calibration
        // code.
        handleStatus(m.errors_count1, m.errors_count2, m.onboard_control_sensors_health, m.voltage_battery, m.load,
                     m.errors_count3);
    });
    m_codec->registerHandler(mavlink::GimbalCompactStatus::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::GimbalCompactStatus::unpack(msg);
        telemetrySeen();
        // This message brings no load or port flags, so those two arguments take their declared
        // defaults, and m_loadRaw and m_portFlags keep what the last SYS_STATUS left.
        handleStatus(m.status_flags, m.error_flags, m.calibration_code, batteryWord(m.battery_voltage));
    });
    m_codec->registerHandler(mavlink::Attitude::kId,
                             [this](const mavlink_message_t &msg) { handleAttitude(mavlink::Attitude::unpack(msg)); });
    m_codec->registerHandler(mavlink::MountStatus::kId, [this](const mavlink_message_t &msg) {
        // Under version 1 the same id carries the unique device id (life cycle).
        if (isMavlinkV1Protocol())
            return;
        const auto m = mavlink::MountStatus::unpack(msg);
        telemetrySeen();
        m_gimbal->encoders()->update({m.pointing_a, m.pointing_b, m.pointing_c});
    });
    m_codec->registerHandler(mavlink::RawImu::kId,
                             [this](const mavlink_message_t &msg) { handleRawImu(mavlink::RawImu::unpack(msg)); });
    m_codec->registerHandler(mavlink::Debug::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::Debug::unpack(msg);
        telemetrySeen();
        handleDebug(m.ind, m.value);
    });
    m_codec->registerHandler(mavlink::GimbalDebugValues::kId, [this](const mavlink_message_t &msg) {
        handleDebugValues(mavlink::GimbalDebugValues::unpack(msg));
    });
    m_codec->registerHandler(mavlink::RcChannels::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::RcChannels::unpack(msg);
        telemetrySeen();
        RcValues values{};
        for (int i = 0; i < kRcChannelCount; ++i)
            values[i] = m.chan_raw[i];
        handleRcChannels(values);
    });
    m_codec->registerHandler(mavlink::GimbalRcValues::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::GimbalRcValues::unpack(msg);
        telemetrySeen();
        RcValues values{};
        for (int i = 0; i < kRcChannelCount; ++i)
            values[i] = m.channels[i];
        handleRcChannels(values);
    });
    m_codec->registerHandler(mavlink::GpsRawInt::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::GpsRawInt::unpack(msg);
        m_lastGps.lat = m.lat;
        m_lastGps.lon = m.lon;
        m_lastGps.fixType = m.fix_type;
        m_lastGps.satellites = m.satellites_visible;
        setSatelliteNumber(m.satellites_visible);
        setGpsFixed(m.fix_type);
    });
}

void GimbalSession::handleStatus(uint16_t statusFlags, uint16_t errorFlags, uint32_t calibCode, uint16_t battery,
                                 int load, int portFlags)
{
    m_statusFlags = statusFlags;
    m_errorFlags = errorFlags;
    // Codes above the int range are clamped, so 0xFFFFFFFF becomes 2147483647 and not a negative
    // number. trackCalibration then cannot mistake it for 0, 1 or 7.
    m_calibCode = calibCode > static_cast<uint32_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                     : static_cast<int>(calibCode);
    m_batteryRaw = battery;

    decodeStatusFlags(statusFlags, errorFlags, load, portFlags);
    const int raw = static_cast<int>(battery);
    // Status bit 3 is passed on inverted here, while decodeStatusFlags hands the same bit to
    // setBatteryStatus as 1 when set.
    m_gimbal->battery()->update(
        {raw, BatteryTelemetry::voltsOf(raw), !bit(statusFlags, 3), BatteryTelemetry::textOf(raw)});
    trackCalibration(m_calibCode);
}

void GimbalSession::decodeStatusFlags(uint16_t s, uint16_t e, int load, int portFlags)
{
    m_gimbal->status()->update(s, e, load, portFlags);
    // Debug value 8 is the controller's load; only SYS_STATUS tells it.
    if (load >= 0)
        setDebugValue(7, load);
    m_gimbal->mode()->updateFromStatus(s);
    setBatteryStatus(bit(s, 3) ? 1 : 0);

    // Bit 5 is both the motor calibration and the home search in progress.
    if (bit(s, 5))
        emit calibratingMotor();
    else
        emit motorCalibrationFinished();
    // The homing and calibration signals follow the level of their bit, not a change: while bit 8
    // stays set, each status message emits again, so receivers must cope with repeats.
    if (bit(s, 8))
        emit startSearchingHome();
    if (bit(s, 9))
        emit doneSearchingHome();
    if (bit(s, 5))
        emit statusSearchingHome();
    else
        emit statusSearchingHomeFinished();

    // The error bits mean something only while their gate bit is set.
    const bool encoderGate = bit(s, 2);
    const bool phaseGate = bit(s, 14);
    const bool angleGate = bit(s, 15);
    // Error bits 1 to 3 serve both the encoder and the phase errors, and the gate tells which is
    // meant. With e = 0x0002, s = 0x0004 raises the tilt encoder error, s = 0x4000 the tilt phase
    // error and s = 0x4004 both. A closed gate clears its errors.
    setIsImuError(encoderGate && bit(e, 0));
    setIsTiltEncoderError(encoderGate && bit(e, 1));
    setIsRollEncoderError(encoderGate && bit(e, 2));
    setIsPanEncoderError(encoderGate && bit(e, 3));
    setIsTiltPhaseError(phaseGate && bit(e, 1));
    setIsRollPhaseError(phaseGate && bit(e, 2));
    setIsPanPhaseError(phaseGate && bit(e, 3));
    setIsTiltAngleError(angleGate && bit(e, 7));
    setIsRollAngleError(angleGate && bit(e, 8));
    setIsPanAngleError(angleGate && bit(e, 9));

    // The tilt encoder and the IMU do not count as motor errors.
    const bool motorError = isTiltAngleError() || isRollEncoderError() || isPanEncoderError() || isTiltPhaseError()
        || isRollPhaseError() || isPanPhaseError() || isRollAngleError() || isPanAngleError();
    // The sum is built from the getters, so it has to come after the setters above; computed
    // earlier it would describe the previous message.
    if (motorError != isMotorHasError())
        setIsMotorHasError(motorError);

    const bool inverted = bit(s, 13);
    if (inverted != isInvertedMode())
        setIsInvertedMode(inverted);

    // Announced once, after the flags are decoded, so listeners find the error properties filled.
    // The battery group and the calibration code of this same message are handled only after this
    // returns. The flag is cleared before the signal, so a nested status cannot announce again.
    if (m_firstStatusPending) {
        m_firstStatusPending = false;
        emit init_load_status_done();
    }
}

// Turns the repeated calibration code into progress and result signals. For kind 1 the codes 0, 0,
// 1, 1, 0 run like this: the zeros are skipped while m_calibStarted is set, the first 1 clears it,
// the second does nothing, and the last 0 reports success.
void GimbalSession::trackCalibration(int code)
{
    if (m_calibStarted) {
        // The gimbal reports 0 until it has taken the command and 1 once it
        // runs; only then do the finishing codes mean this calibration.
        if (code == 0)
            return;
        // Code 1 ends the waiting phase. Codes other than 0 and 1 go on to the checks below even
        // while waiting, so a 7 is reported as a failure at once.
        if (code == 1) {
            m_calibStarted = 0;
            if (m_calibKind == 0)
                emit calibImu_6Surfaces_FinishedChanged(1);
            return;
        }
    }
    // For these two kinds 0 means finished and 7 means failed; other codes leave the calibration
    // running. The kind goes back to 0 before the signal, so each result is reported once.
    if (m_calibKind == 1 || m_calibKind == 2) {
        if (code == 0) {
            m_calibKind = 0;
            emit calibImuFinishedChanged(true);
        } else if (code == 7) {
            m_calibKind = 0;
            emit calibImuFinishedChanged(false);
        }
        // Needed because m_calibKind may just have become 0: without the return the same code
        // would also be sent as a six-surface result.
        return;
    }
    // With kind 0 the code is forwarded unchanged on each status message, not only when it
    // changes.
    if (m_calibKind == 0)
        emit calibImu_6Surfaces_FinishedChanged(code);
}

void GimbalSession::handleAttitude(const mavlink::Attitude &attitude)
{
    telemetrySeen();
    m_lastAttitude.roll = attitude.roll;
    m_lastAttitude.pitch = attitude.pitch;
    m_lastAttitude.yaw = attitude.yaw;
    m_lastAttitude.rollDeg = attitude.roll * kRadToDeg;
    m_lastAttitude.pitchDeg = attitude.pitch * kRadToDeg;
    m_lastAttitude.yawDeg = attitude.yaw * kRadToDeg;
    // The group takes pitch, roll, yaw in degrees, whereas m_lastAttitude is filled roll first and
    // keeps the radians too. A pitch of 0.5 rad arrives as about 28.65.
    m_gimbal->attitude()->update({m_lastAttitude.pitchDeg, m_lastAttitude.rollDeg, m_lastAttitude.yawDeg});
}

void GimbalSession::handleRawImu(const mavlink::RawImu &imu)
{
    telemetrySeen();
    m_lastImu = imu;
    // The list is positional and must follow the member order of ImuValues. Dividing by 100.0
    // keeps the fraction: an xmag of 250 becomes a tilt deviation of 2.5.
    m_gimbal->imu()->update({imu.xacc, imu.yacc, imu.zacc, imu.xgyro, imu.ygyro, imu.zgyro, imu.xmag / 100.0,
                             imu.ymag / 100.0, imu.zmag / 100.0, static_cast<int>(imu.id)});
    emit monitor_deltaChanged(true);
}

void GimbalSession::handleDebug(int ind, float value)
{
    // Index 7 has no place of its own: debug value 8 is the load of SYS_STATUS.
    if ((ind >= 0 && ind <= 6) || (ind >= 8 && ind <= 13))
        setDebugValue(ind, value);
}

// Changes one value by copying the whole frame, editing the copy and handing it back, so the other
// positions keep what earlier messages put there.
void GimbalSession::setDebugValue(int position, const QVariant &value)
{
    DebugTelemetry::Values v = m_gimbal->debug()->frame();
    // An empty frame is first filled with 14 invalid variants, which makes positions 0 to 13
    // assignable and leaves those not yet received recognisable.
    if (v.values.isEmpty()) {
        for (int i = 0; i < 14; ++i)
            v.values.append(QVariant());
    }
    if (position < 0 || position >= v.values.size())
        return;
    v.values[position] = value;
    m_gimbal->debug()->update(v);
}

void GimbalSession::handleDebugValues(const mavlink::GimbalDebugValues &values)
{
    telemetrySeen();
    DebugTelemetry::Values v = m_gimbal->debug()->frame();
    if (v.values.isEmpty()) {
        for (int i = 0; i < 14; ++i)
            v.values.append(QVariant());
    }
    for (int i = 0; i < 4; ++i)
        v.values[i] = values.debug_float[i];
    // The words fill positions 4 to 7, so position 7 holds whichever came last, debug_word[3] or
    // the load from SYS_STATUS. Positions 8 to 13 are left as they were.
    for (int i = 0; i < 4; ++i)
        v.values[4 + i] = static_cast<int>(values.debug_word[i]);
    // All eight values go out in one update, so listeners do not see a half-replaced frame.
    m_gimbal->debug()->update(v);
    // The first three words double as encoder readings and feed the same group as MOUNT_STATUS.
    m_gimbal->encoders()->update({static_cast<int>(values.debug_word[0]), static_cast<int>(values.debug_word[1]),
                                  static_cast<int>(values.debug_word[2])});
}

void GimbalSession::handleRcChannels(const RcValues &values)
{
    m_rcChannels = values;
    // Sent before the RC group is updated, so a directly connected slot should use the signal's
    // value and not the group's.
    emit scroll_wheel_changed(values[kScrollWheelChannel - 1]);
    RcTelemetry::Values v;
    for (int value : values)
        v.channels.append(value);
    m_gimbal->rc()->update(v);
}
