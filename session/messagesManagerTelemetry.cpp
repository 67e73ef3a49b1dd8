// Telemetry and status: the gimbal's periodic messages decoded into the value
// buffer, the status properties and the status signals.
#include "session/messagesManager.h"

#include "core/SharedState.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/Messages.h"

#include <cmath>
#include <limits>

namespace {

// Value-buffer slots written here.
enum TelemetrySlot : int {
    kSlotMotors = 0,
    kSlotMode = 1,
    kSlotTiltAngle = 2,
    kSlotTiltDelta = 3,
    // The three encoder slots are written both by MOUNT_STATUS and by the first three debug words,
    // so they show whichever frame came last.
    kSlotTiltEncoder = 4,
    kSlotRollAngle = 5,
    kSlotRollDelta = 6,
    kSlotRollEncoder = 7,
    kSlotPanAngle = 8,
    kSlotPanDelta = 9,
    kSlotPanEncoder = 10,
    kSlotDebug1 = 11, // debug values 1 to 8: slots 11 to 18
    kSlotDebug8 = 18, // also the SYS_STATUS load
    kSlotBatteryVolume = 128,
    kSlotBatteryGood = 129,
    kSlotErrorTilt = 130,
    kSlotErrorRoll = 131,
    kSlotErrorPan = 132,
    kSlotErrorImu = 133,
    kSlotErrorInvertedMode = 150,
    kSlotErrorPanSearchHome = 151,
    kSlotImuType = 173,
    kSlotDebug9 = 190, // debug values 9 to 14: slots 190 to 195
    kSlotCom2Error = 200,
    kSlotCom4Error = 201,
};

// Channel selections and the slots that receive the selected channel's value.
struct RcRoute
{
    // Buffer slot holding the number of the chosen channel, counted from 1.
    int selectionSlot;
    // Only the first valueSlotCount entries are valid. The padding zeros must not be written to,
    // since slot 0 is a real one, the motor state.
    int valueSlots[3];
    int valueSlotCount;
};

// With 6 held in slot 65, the value of channel 6 is copied to slots 66, 88 and 110.
const RcRoute kRcRoutes[] = {
    {65, {66, 88, 110}, 3}, // tilt
    {69, {70, 93, 114}, 3}, // roll
    {73, {74, 98, 118}, 3}, // pan
    {61, {62, 82, 106}, 3}, // mode
    {59, {60, 79, 104}, 3}, // tilt speed
    {63, {64, 85, 108}, 3}, // pan speed
    {159, {160, 0, 0}, 1},  // camera zoom
};

constexpr int kRcChannelCount = 18;
// Counted from 1 like the selections, so it is read from index 9.
constexpr int kScrollWheelChannel = 10;
constexpr double kRadToDeg = 180.0 / 3.141592654;

bool bit(unsigned value, int n)
{
    return ((value >> n) & 1u) != 0;
}

// Writes straight into the shared buffer and drops a slot outside it, since indexing past the end
// of the list is undefined.
void setSlot(int slot, const QVariant &value)
{
    QVariantList &buffer = SharedState::valueBuffer();
    if (slot >= 0 && slot < buffer.size())
        buffer[slot] = value;
}

// Channel number (1 to 18) held in a selection slot, 0 when the slot holds
// no whole number in that range (no value yet, text, a fraction).
int selectedChannel(int slot)
{
    // value() gives an invalid QVariant for a slot outside the buffer; its conversion fails and
    // the result is 0.
    const QVariant held = SharedState::valueBuffer().value(slot);
    bool ok = false;
    const double value = held.toDouble(&ok);
    // Comparing with the floor rejects fractions: 6.0 is channel 6, while 6.5 counts as no
    // selection.
    if (!ok || !std::isfinite(value) || value != std::floor(value))
        return 0;
    if (value < 1 || value > kRcChannelCount)
        return 0;
    return static_cast<int>(value);
}

// Battery voltage of the compact status: truncated like the SYS_STATUS word it
// stands for, so values the word cannot hold saturate instead of wrapping.
uint16_t batteryWord(float voltage)
{
    // Converting a float outside the target's range to an integer is undefined in C++, so NaN,
    // infinities and negatives are caught before the cast. 24.9 becomes 24, and 70000 becomes
    // 65535 below.
    if (!std::isfinite(voltage) || voltage <= 0)
        return 0;
    if (voltage >= static_cast<float>(std::numeric_limits<uint16_t>::max()))
        return std::numeric_limits<uint16_t>::max();
    return static_cast<uint16_t>(voltage);
}

} // namespace

// Connects message ids to their decoders. Both status messages end in handleStatus() and both
// channel messages in handleRcChannels(), so the rest of the code does not depend on which form
// the gimbal sends. The handlers capture this object, so they must not be called after it is
// destroyed.
void messagesManager::registerTelemetryHandlers()
{
    m_codec->registerHandler(mavlink::SysStatus::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::SysStatus::unpack(msg);
        // The gimbal reuses standard SYS_STATUS fields: errors_count1 holds the status flags,
        // errors_count2 the error flags and the sensor health field the calibration code.
        handleStatus(m.errors_count1, m.errors_count2, m.onboard_control_sensors_health, m.voltage_battery);
        // The compact status has no such call, so the load and port slots keep their values when
        // it arrives.
        handleSysStatusExtras(m.load, m.errors_count3);
    });
    m_codec->registerHandler(mavlink::GimbalCompactStatus::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::GimbalCompactStatus::unpack(msg);
        handleStatus(m.status_flags, m.error_flags, m.calibration_code, batteryWord(m.battery_voltage));
    });
    m_codec->registerHandler(mavlink::Attitude::kId,
                             [this](const mavlink_message_t &msg) { handleAttitude(mavlink::Attitude::unpack(msg)); });
    m_codec->registerHandler(mavlink::MountStatus::kId, [this](const mavlink_message_t &msg) {
        // Under version 1 the same id carries the unique device id (life cycle).
        if (isMavlinkV1Protocol())
            return;
        const auto m = mavlink::MountStatus::unpack(msg);
        // The pointing fields map in the order tilt, roll, pan.
        setSlot(kSlotTiltEncoder, m.pointing_a);
        setSlot(kSlotRollEncoder, m.pointing_b);
        setSlot(kSlotPanEncoder, m.pointing_c);
    });
    m_codec->registerHandler(mavlink::RawImu::kId,
                             [this](const mavlink_message_t &msg) { handleRawImu(mavlink::RawImu::unpack(msg)); });
    m_codec->registerHandler(mavlink::Debug::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::Debug::unpack(msg);
        handleDebug(m.ind, m.value);
    });
    m_codec->registerHandler(mavlink::GimbalDebugValues::kId, [this](const mavlink_message_t &msg) {
        handleDebugValues(mavlink::GimbalDebugValues::unpack(msg));
    });
    m_codec->registerHandler(mavlink::RcChannels::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::RcChannels::unpack(msg);
        RcValues values{};
        for (int i = 0; i < kRcChannelCount; ++i)
            values[i] = m.chan_raw[i];
        handleRcChannels(values);
    });
    m_codec->registerHandler(mavlink::GimbalRcValues::kId, [this](const mavlink_message_t &msg) {
        const auto m = mavlink::GimbalRcValues::unpack(msg);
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

// Common path of both status messages: keeps the raw words, decodes the flags into slots and
// properties, then moves the calibration state on.
void messagesManager::handleStatus(uint16_t statusFlags, uint16_t errorFlags, uint32_t calibCode, uint16_t battery)
{
    m_statusFlags = statusFlags;
    m_errorFlags = errorFlags;
    // Codes above the int range saturate, so a large unsigned code cannot turn into a negative
    // one.
    m_calibCode = calibCode > static_cast<uint32_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                     : static_cast<int>(calibCode);
    m_batteryRaw = battery;

    decodeStatusFlags(statusFlags, errorFlags);
    setSlot(kSlotBatteryVolume, static_cast<int>(battery));
    trackCalibration(m_calibCode);
}

// Spreads the status word s and the error word e over slots, properties and signals. The search
// and calibration signals are emitted for every status frame, not only on a change, so receivers
// must accept repeats.
void messagesManager::decodeStatusFlags(uint16_t s, uint16_t e)
{
    const int modeBits = s & 3;
    // The two low bits 1 and 3 give modes 2 and 3; both 0 and 2 give mode 1.
    setSlot(kSlotMode, modeBits == 1 ? 2 : modeBits == 3 ? 3 : 1);

    const bool batteryLow = bit(s, 3);
    // The slot and the property have opposite senses: a low battery stores false in the slot and
    // sets the status to 1.
    setSlot(kSlotBatteryGood, !batteryLow);
    setBatteryStatus(batteryLow ? 1 : 0);

    setSlot(kSlotMotors, bit(s, 4));

    // Bit 5 is both the motor calibration and the home search in progress.
    if (bit(s, 5))
        emit calibratingMotor();
    else
        emit motorCalibrationFinished();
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
    // Error bits 1 to 3 are shared: they mean encoder errors under bit 2 and phase errors under
    // bit 14. With s = 0x4000 and e = 2, only the tilt phase error is set; with both gates open,
    // both kinds are.
    const bool phaseGate = bit(s, 14);
    const bool angleGate = bit(s, 15);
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
    // The total is read back through the getters, so the setters above must run before it. The
    // property is set only when the total changes.
    if (motorError != isMotorHasError())
        setIsMotorHasError(motorError);

    const bool inverted = bit(s, 13);
    if (inverted != isInvertedMode())
        setIsInvertedMode(inverted);

    // These slots take the error bits without the gates, so a slot can be true while the matching
    // property above is false.
    setSlot(kSlotErrorImu, bit(e, 0));
    setSlot(kSlotErrorTilt, bit(e, 1));
    setSlot(kSlotErrorRoll, bit(e, 2));
    setSlot(kSlotErrorPan, bit(e, 3));
    setSlot(kSlotErrorInvertedMode, bit(e, 5));
    setSlot(kSlotErrorPanSearchHome, bit(e, 6));

    // Tells listeners once that status has arrived, after the flags have been decoded, so they
    // find the slots and properties above already filled.
    if (m_firstStatusPending) {
        m_firstStatusPending = false;
        emit init_load_status_done();
    }
}

// Follows a calibration through the code in each status frame. For kind 1 or 2 with m_calibStarted
// set, the codes 0, 0, 1, 0 run like this: the first zeros are ignored, 1 clears the started flag,
// and the last 0 reports success and resets the kind to 0.
void messagesManager::trackCalibration(int code)
{
    if (m_calibStarted) {
        // The gimbal reports 0 until it has taken the command and 1 once it
        // runs; only then do the finishing codes mean this calibration.
        if (code == 0)
            return;
        if (code == 1) {
            // From here on a 0 is no longer ignored but means the calibration has ended.
            m_calibStarted = 0;
            if (m_calibKind == 0)
                emit calibImu_6Surfaces_FinishedChanged(1);
            return;
        }
    }
    if (m_calibKind == 1 || m_calibKind == 2) {
        // Code 0 ends the calibration with success and 7 with failure; any other code leaves it
        // waiting for a later frame.
        if (code == 0) {
            m_calibKind = 0;
            emit calibImuFinishedChanged(true);
        } else if (code == 7) {
            m_calibKind = 0;
            emit calibImuFinishedChanged(false);
        }
        // Without this return the frame that ends the calibration would also reach the signal
        // below, because the kind has just become 0.
        return;
    }
    // For kind 0 the code is passed on as it is, with each frame that gets this far.
    if (m_calibKind == 0)
        emit calibImu_6Surfaces_FinishedChanged(code);
}

// Stores what only SYS_STATUS carries. The load goes to slot 18, which the fourth debug word also
// writes, so that slot shows whichever frame came last.
void messagesManager::handleSysStatusExtras(uint16_t load, uint16_t portFlags)
{
    m_loadRaw = load;
    m_portFlags = portFlags;
    setSlot(kSlotDebug8, static_cast<int>(load));
    // Bit 2 is read only while bit 1 is set. Flags 6 set both port slots; a following 0 clears
    // COM2 and leaves COM4 as it was.
    if (bit(portFlags, 1)) {
        setSlot(kSlotCom2Error, true);
        setSlot(kSlotCom4Error, bit(portFlags, 2));
    } else {
        setSlot(kSlotCom2Error, false);
    }
}

// Keeps the angles in radians and degrees and shows the degrees: pitch is tilt and yaw is pan. A
// pitch of 0.5 gives about 28.65.
void messagesManager::handleAttitude(const mavlink::Attitude &attitude)
{
    m_lastAttitude.roll = attitude.roll;
    m_lastAttitude.pitch = attitude.pitch;
    m_lastAttitude.yaw = attitude.yaw;
    m_lastAttitude.rollDeg = attitude.roll * kRadToDeg;
    m_lastAttitude.pitchDeg = attitude.pitch * kRadToDeg;
    m_lastAttitude.yawDeg = attitude.yaw * kRadToDeg;
    setSlot(kSlotTiltAngle, m_lastAttitude.pitchDeg);
    setSlot(kSlotRollAngle, m_lastAttitude.rollDeg);
    setSlot(kSlotPanAngle, m_lastAttitude.yawDeg);
}

void messagesManager::handleRawImu(const mavlink::RawImu &imu)
{
    m_lastImu = imu;
    // The magnetometer fields carry the axis deltas in hundredths, so 250 is stored as 2.5.
    // Dividing by 100.0 rather than 100 keeps the fraction.
    setSlot(kSlotTiltDelta, imu.xmag / 100.0);
    setSlot(kSlotRollDelta, imu.ymag / 100.0);
    setSlot(kSlotPanDelta, imu.zmag / 100.0);
    emit monitor_deltaChanged(true);
    setSlot(kSlotImuType, static_cast<int>(imu.id));
}

// Maps two separate index ranges to slots: 0 to 6 go to 11 to 17, and 8 to 13 go to 190 to 195.
// Other indexes are ignored.
void messagesManager::handleDebug(int ind, float value)
{
    // Index 7 has no slot of its own (slot 18 shows the load).
    if (ind >= 0 && ind <= 6)
        setSlot(kSlotDebug1 + ind, value);
    else if (ind >= 8 && ind <= 13)
        setSlot(kSlotDebug9 + ind - 8, value);
}

// Handles the message that brings eight values at once: the four floats fill slots 11 to 14 and
// the four words slots 15 to 18.
void messagesManager::handleDebugValues(const mavlink::GimbalDebugValues &values)
{
    for (int i = 0; i < 4; ++i)
        setSlot(kSlotDebug1 + i, values.debug_float[i]);
    for (int i = 0; i < 4; ++i)
        setSlot(kSlotDebug1 + 4 + i, static_cast<int>(values.debug_word[i]));
    // The first three words are the tilt, roll and pan encoders, so they also go to the slots that
    // MOUNT_STATUS fills.
    setSlot(kSlotTiltEncoder, static_cast<int>(values.debug_word[0]));
    setSlot(kSlotRollEncoder, static_cast<int>(values.debug_word[1]));
    setSlot(kSlotPanEncoder, static_cast<int>(values.debug_word[2]));
}

// Keeps all channel values, then copies each selected channel to the slots of its function.
void messagesManager::handleRcChannels(const RcValues &values)
{
    m_rcChannels = values;
    emit scroll_wheel_changed(values[kScrollWheelChannel - 1]);
    for (const RcRoute &route : kRcRoutes) {
        // The selection is looked up again for every frame, so a changed one takes effect with the
        // next. Without a valid selection the route is skipped and its slots keep their last
        // values.
        const int channel = selectedChannel(route.selectionSlot);
        if (channel == 0)
            continue;
        for (int i = 0; i < route.valueSlotCount; ++i)
            setSlot(route.valueSlots[i], values[channel - 1]);
    }
}
