/*
 * Plays the controller side of a gimbal: requests enter through handleMessage(), answers leave
 * through send() as messageReady, and Qt timers stand in for the time that real work takes. boot()
 * sets m_running and stopActivity() clears it; while it is false, traffic is dropped in both
 * directions. Requested streams tick in m_streams and reach onStreamDue(), whose packet builders
 * read the motion model, parameters and battery at that moment. Calibrations and the home search
 * report their end through status fields, whereas auto-tune sends a second acknowledgement.
 */
#include "sim/VirtualGimbal.h"

#include "sim/Payload.h"

#include <QtMath>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Status flag bits the tool decodes.
constexpr quint16 kImuErrorsValid = 1u << 2;
constexpr quint16 kBatteryLow = 1u << 3;
constexpr quint16 kMotorsOn = 1u << 4;
constexpr quint16 kMotorBusy = 1u << 5;
constexpr quint16 kHomeSearchStart = 1u << 8;
constexpr quint16 kHomeSearchDone = 1u << 9;
constexpr quint16 kInverted = 1u << 13;
constexpr quint16 kPhaseErrorsValid = 1u << 14;
constexpr quint16 kAngleErrorsValid = 1u << 15;

// Calibration progress codes.
constexpr quint8 kCalibIdle = 0;
constexpr quint8 kCalibRunning = 1;
// One above the side codes 1 to 6 of the six-position calibration, so a failure cannot be read as
// a side.
constexpr quint8 kCalibFailed = 7;

// Timer steps of stepMs after which calibration kinds 1 and 2 end.
constexpr int kGyroSteps = 3;
constexpr int kSixFaces = 6;

} // namespace

VirtualGimbal::VirtualGimbal(const GimbalModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_params(model)
{
    // Single-shot timers mark the end of one delayed action. The others repeat until
    // stopActivity() or their own handler stops them.
    m_bootTimer.setSingleShot(true);
    connect(&m_bootTimer, &QTimer::timeout, this, &VirtualGimbal::boot);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &VirtualGimbal::sendHeartbeat);
    connect(&m_streams, &TelemetryStreams::due, this, &VirtualGimbal::onStreamDue);
    m_paramListTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paramListTimer, &QTimer::timeout, this, &VirtualGimbal::onParamListTick);
    connect(&m_physicsTimer, &QTimer::timeout, this, &VirtualGimbal::onPhysics);
    connect(&m_calibTimer, &QTimer::timeout, this, &VirtualGimbal::onCalibStep);
    m_motorCalibTimer.setSingleShot(true);
    connect(&m_motorCalibTimer, &QTimer::timeout, this, &VirtualGimbal::onMotorCalibDone);
    m_homeTimer.setSingleShot(true);
    connect(&m_homeTimer, &QTimer::timeout, this, &VirtualGimbal::onHomeSearchDone);
    m_autoTuneTimer.setSingleShot(true);
    connect(&m_autoTuneTimer, &QTimer::timeout, this, &VirtualGimbal::onAutoTuneDone);
    m_rollTestTimer.setSingleShot(true);
    connect(&m_rollTestTimer, &QTimer::timeout, this, [this] { m_motion.setRollSwing(0); });

    // The request goes to the address saved in m_toolSystem and m_toolComponent.
    // handleModuleMessage() saves it before it calls the receiver, so a request raised straight
    // from there already has the right target.
    connect(&m_module, &ModuleUpdateReceiver::requestData, this, [this](quint32 ofs, quint32 count) {
        Payload p(12);
        p.setU32(0, ofs);
        p.setU32(4, count);
        p.setU16(8, 0);
        p.setU8(10, m_toolSystem);
        p.setU8(11, m_toolComponent);
        send(119, p.bytes());
    });
    connect(&m_module, &ModuleUpdateReceiver::finished, this,
            [this](bool ok, const QByteArray &image, const QString &detail) {
                emit event(QStringLiteral("module image %1: %2").arg(ok ? "complete" : "failed", detail));
                emit moduleImageReceived(ok, image, detail);
            });
}

// Of the timers, just the heartbeat is restarted here. The others pick up their new delay when
// they are next started.
void VirtualGimbal::setTiming(const GimbalTiming &timing)
{
    m_timing = timing;
    if (m_heartbeatTimer.isActive() && m_streams.interval(0) == 0)
        m_heartbeatTimer.start(m_timing.heartbeatMs);
}

// Boots at once: booted and the first heartbeat are emitted before this returns, unlike reboot(),
// which stays silent for rebootMs first.
void VirtualGimbal::powerOn()
{
    m_inBootloader = false;
    stopActivity();
    boot();
}

// A second call during the wait starts the full delay again, since stopActivity() also cancels a
// pending boot.
void VirtualGimbal::reboot()
{
    stopActivity();
    m_inBootloader = false;
    emit rebootStarted();
    emit event(QStringLiteral("reboot"));
    m_bootTimer.start(m_timing.rebootMs);
}

// With m_running false and the boot timer stopped, no message can wake the controller. It takes
// releaseFromBootloader(), reboot() or powerOn().
void VirtualGimbal::holdInBootloader()
{
    stopActivity();
    m_inBootloader = true;
    emit event(QStringLiteral("held in bootloader"));
}

void VirtualGimbal::releaseFromBootloader()
{
    if (!m_inBootloader)
        return;
    m_inBootloader = false;
    emit event(QStringLiteral("bootloader left"));
    // Leaves sooner than a full reboot where that is slow: a rebootMs of 2000 waits 500 ms, one of
    // 300 waits 300 ms.
    m_bootTimer.start(qMin(m_timing.rebootMs, 500));
}

// Every timer of the class has to be stopped here. One that is left out would fire into the silent
// phase or into the next boot. The state flags are not reset here but in boot(). m_running is
// cleared first, so anything the later calls try to send is dropped.
void VirtualGimbal::stopActivity()
{
    m_running = false;
    m_bootTimer.stop();
    m_heartbeatTimer.stop();
    m_streams.stopAll();
    m_paramListTimer.stop();
    m_physicsTimer.stop();
    m_calibTimer.stop();
    m_motorCalibTimer.stop();
    m_homeTimer.stop();
    m_autoTuneTimer.stop();
    m_rollTestTimer.stop();
    m_module.abort();
}

// Puts the run state back to its start values. The stored parameters, the battery level and the
// saved tool address carry over from the previous run.
void VirtualGimbal::boot()
{
    stopActivity();
    m_running = true;
    ++m_bootCount;
    m_uptime.start();
    // Restarted so that the first onPhysics() step covers just the time since boot. A clock left
    // running through a reboot would turn the whole pause into one large step.
    m_physicsClock.start();
    // The component id and the limits come from the stored parameters at start.
    const int compid = int(m_params.value(ParameterSet::GimbalCompIdIndex));
    // A stored 172 is used as it is, while 180 falls back to 154. The test is needed although
    // handleParamSet() makes the same one, because changeParameter() stores a value unchecked.
    m_componentId = quint8(compid == 154 || (compid >= 171 && compid <= 175) ? compid : 154);
    m_motion.reset();
    applyLimits();
    m_motorsOn = true;
    m_motion.setMotorsOn(true);
    m_mode = 1;
    m_motorCalibrating = m_homeSearching = false;
    m_homeDoneReports = 0;
    m_calibCode = kCalibIdle;
    m_calibKind = -1;
    std::fill(std::begin(m_debug), std::end(m_debug), 0.0f);
    // The end position is what onParamListTick() takes as "list finished".
    m_paramListNext = ParameterSet::Count;
    // Sets bit 7 on top of the stored axis, so 5 becomes 133. A later write by the tool goes
    // through handleParamSet(), which masks the bit off and thereby ends the request.
    if (m_joyAxisRequest) {
        const int joy = int(m_params.value(ParameterSet::JoyAxisIndex));
        m_params.setValue(ParameterSet::JoyAxisIndex, float(joy | 0x80));
    }
    m_physicsTimer.start(m_timing.physicsMs);
    if (m_params.value(72) != 0.0f) // HEARTBEAT_EMIT
        m_heartbeatTimer.start(m_timing.heartbeatMs);
    emit event(QStringLiteral("boot %1 as %2 (system %3, component %4, %5)")
                   .arg(m_bootCount)
                   .arg(m_model.displayName)
                   .arg(m_model.systemId)
                   .arg(m_componentId)
                   .arg(m_model.version1 ? "MAVLink 1" : "MAVLink 2"));
    emit booted(m_bootCount);
    // Sent even when parameter 72 keeps the heartbeat timer off, so each boot shows at least one
    // sign of life.
    sendHeartbeat();
}

// Parameters 30 to 35 hold the limits in pairs. The index checks in handleParamSet() and
// changeParameter() must cover the same range, or a changed limit would wait for the next boot.
void VirtualGimbal::applyLimits()
{
    m_motion.setLimits(MotionModel::Tilt, m_params.value(30), m_params.value(31));
    m_motion.setLimits(MotionModel::Roll, m_params.value(32), m_params.value(33));
    m_motion.setLimits(MotionModel::Pan, m_params.value(34), m_params.value(35));
}

// The low two status bits as the tool reads them: 1 follow, 3 mapping,
// anything else lock. The mode number itself is not that code (lock is 1).
static quint16 modeBits(int mode)
{
    switch (mode) {
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

quint16 VirtualGimbal::statusFlags() const
{
    // The mode code fills bits 0 and 1 and the first flag is bit 2, so the parts can be combined
    // without overlap.
    quint16 s = modeBits(m_mode) | kImuErrorsValid | kPhaseErrorsValid | kAngleErrorsValid;
    if (m_battery < 14.0)
        s |= kBatteryLow;
    if (m_motorsOn)
        s |= kMotorsOn;
    // Both jobs raise the busy bit, and they may overlap. The start bit below tells a home search
    // from a motor calibration.
    if (m_motorCalibrating || m_homeSearching)
        s |= kMotorBusy;
    if (m_homeSearching)
        s |= kHomeSearchStart;
    // A counter instead of a flag: sendSysStatus() counts it down, so the done bit disappears by
    // itself after a few reports.
    if (m_homeDoneReports > 0)
        s |= kHomeSearchDone;
    if (m_params.value(26) < 0) // DIR_MOTOR_YAW -1: mounted upside down
        s |= kInverted;
    return s;
}

// The one way out for messages. The component id is the one chosen at boot, so a changed id
// parameter does not show in replies until the next start. crcOverride travels along for messages
// whose checksum needs a different CRC extra.
void VirtualGimbal::send(quint32 id, const QByteArray &payload, int crcOverride)
{
    if (!m_running)
        return;
    SimMessage m;
    m.systemId = m_model.systemId;
    m.componentId = m_componentId;
    m.messageId = id;
    m.payload = payload;
    m.version1 = m_model.version1;
    m.crcExtraOverride = crcOverride;
    emit messageReady(m);
}

bool VirtualGimbal::addressedToMe(quint8 targetSystem, quint8 targetComponent, const SimMessage &m) const
{
    // Learned addressing names this controller; fixed addressing (version 1
    // and models 12 and 108) puts the tool's own id into the target.
    const bool system = targetSystem == 0 || targetSystem == m_model.systemId || targetSystem == m.systemId;
    // 154 is accepted whatever id was chosen at boot. A controller running as 172 answers to 0,
    // 172 and 154, but not to 171.
    const bool component = targetComponent == 0 || targetComponent == m_componentId || targetComponent == 154;
    return system && component;
}

// Each case reads the target bytes itself, because they sit at different offsets in each message:
// 2 and 3 for id 20, 30 and 31 for id 76.
void VirtualGimbal::handleMessage(const SimMessage &m)
{
    if (!m_running)
        return;
    const Payload p(m.payload);
    switch (m.messageId) {
    case 0:
        return; // the tool's heartbeat needs no answer
    case 20:
        if (addressedToMe(p.u8(2), p.u8(3), m))
            handleParamRequestRead(m);
        return;
    case 21:
        if (addressedToMe(p.u8(0), p.u8(1), m))
            handleParamRequestList(m);
        return;
    case 23:
        if (addressedToMe(p.u8(4), p.u8(5), m))
            handleParamSet(m);
        return;
    case 66:
        if (addressedToMe(p.u8(2), p.u8(3), m))
            handleRequestDataStream(m);
        return;
    case 76:
        if (addressedToMe(p.u8(30), p.u8(31), m))
            handleCommandLong(m);
        return;
    case 119:
    case 120:
    case 122:
        handleModuleMessage(m);
        return;
    case 154:
    case 157:
    case 161:
        // What counts is the framing of the incoming message, not the model. With version 2
        // framing these three ids are ignored.
        if (m.version1)
            handleLegacy(m);
        return;
    default:
        return;
    }
}

// ---- parameters -----------------------------------------------------------

void VirtualGimbal::sendParamValue(int index)
{
    // An unknown name arrives here as a negative index and ends without an answer. Indexes in
    // unansweredParams look the same from outside.
    if (index < 0 || index >= ParameterSet::Count || m_faults.unansweredParams.contains(index))
        return;
    Payload p(25);
    p.setF32(0, m_params.value(index));
    // Total and index travel with each value, so a receiver can tell which entries of a list it
    // still lacks.
    p.setU16(4, ParameterSet::Count);
    p.setU16(6, quint16(index));
    p.setText(8, 16, ParameterSet::names().at(index));
    p.setU8(24, 9); // 32-bit float
    send(22, p.bytes());
}

void VirtualGimbal::handleParamRequestRead(const SimMessage &m)
{
    const Payload p(m.payload);
    // A negative index means that the parameter is asked for by name.
    int index = p.i16(0);
    if (index < 0)
        index = ParameterSet::indexOf(p.text(4, 16));
    sendParamValue(index);
}

void VirtualGimbal::handleParamRequestList(const SimMessage &m)
{
    m_toolSystem = m.systemId;
    m_toolComponent = m.componentId;
    // A new request starts over from index 0, even when a list is still being sent.
    m_paramListNext = 0;
    if (m_timing.paramPaceMs <= 0) {
        while (m_paramListNext < ParameterSet::Count)
            sendParamValue(m_paramListNext++); // one burst
        return;
    }
    m_paramListTimer.start(m_timing.paramPaceMs);
    // Sends the first entry right away: with a pace of 20 ms, index 0 goes out at 0 ms and index 1
    // at about 20 ms.
    onParamListTick();
}

void VirtualGimbal::onParamListTick()
{
    // The tick after the last entry sends nothing and just stops the timer.
    if (m_paramListNext >= ParameterSet::Count) {
        m_paramListTimer.stop();
        return;
    }
    // An index that sendParamValue() withholds still uses up its tick, which leaves a gap in the
    // list as a lost packet would.
    sendParamValue(m_paramListNext++);
}

// Has two kinds of failure. An unknown, deaf or lost write gets no reply, whereas a refused one is
// answered with the value still stored, so the refusal shows in the echo.
void VirtualGimbal::handleParamSet(const SimMessage &m)
{
    const Payload p(m.payload);
    const int index = ParameterSet::indexOf(p.text(6, 16));
    if (index < 0)
        return; // unknown names are not answered, as the tool's read-back would do
    // Lost on the way: the controller never sees it, so it neither takes nor echoes it.
    if (m_faults.deafParams.contains(index))
        return;
    // Counts down by one for each write that gets this far: with 2, the first two vanish and the
    // third is handled.
    if (m_faults.lostWrites > 0) {
        --m_faults.lostWrites;
        return;
    }
    float value = p.f32(0);
    // These four indexes cannot be written by message. changeParameter() can still set them.
    const bool identity = index == 0 || index == 1 || index == 67 || index == 68;
    // NaN has to be refused here, because it compares unequal to everything and would pass the
    // change test below on every write.
    bool accept = !m_faults.refuseWrites && !identity && std::isfinite(value);
    if (index == ParameterSet::JoyAxisIndex)
        value = float(int(value) & 0x7F); // bit 7 is the controller's own request flag
    if (index == ParameterSet::GimbalCompIdIndex) {
        const int c = int(value);
        accept = accept && (c == 154 || (c >= 171 && c <= 175));
    }
    // Writing the value already stored emits no parameterChanged, but it is still echoed.
    if (accept && m_params.value(index) != value) {
        m_params.setValue(index, value);
        if (index >= 30 && index <= 35)
            applyLimits();
        emit parameterChanged(index, value);
    }
    sendParamValue(index);
}

// Changes a parameter from the simulator's own side. It skips the fault settings and the
// acceptance rules of handleParamSet(), sends nothing to the tool, and emits parameterChanged even
// when the value stays the same.
void VirtualGimbal::changeParameter(int index, float value)
{
    if (index < 0 || index >= ParameterSet::Count)
        return;
    m_params.setValue(index, value);
    if (index >= 30 && index <= 35)
        applyLimits();
    emit parameterChanged(index, value);
}

// ---- streams --------------------------------------------------------------

void VirtualGimbal::handleRequestDataStream(const SimMessage &m)
{
    const Payload p(m.payload);
    const int id = p.u8(4);
    const int interval = p.u16(0);
    const bool start = p.u8(5) != 0;
    m_toolSystem = m.systemId;
    m_toolComponent = m.componentId;
    // Apart from 0, each id listed here needs a case in onStreamDue(), or its timer would run
    // without sending anything. Other ids are ignored without a reply.
    static const QList<int> known = {0, 1, 24, 27, 30, 65, 152, 155, 156, 158, 254};
    if (!known.contains(id))
        return;
    // A stop request takes effect only while parameter 72 is zero, and a start with interval 0
    // changes nothing.
    if (id == 0) {
        // The heartbeat runs anyway; a request only changes its period.
        if (start && interval > 0) {
            // An interval of 4 ms becomes 10. The timer is restarted only for a different period,
            // so repeated requests cannot keep pushing the next heartbeat away.
            const int period = qMax(TelemetryStreams::MinimumIntervalMs, interval);
            if (!m_heartbeatTimer.isActive() || m_heartbeatTimer.interval() != period)
                m_heartbeatTimer.start(period);
        } else if (!start && m_params.value(72) == 0.0f)
            m_heartbeatTimer.stop();
        return;
    }
    // An interval of 0 is how TelemetryStreams is told to stop, so a start request with interval 0
    // stops the stream as well.
    m_streams.request(id, start ? interval : 0);
}

void VirtualGimbal::onStreamDue(int id)
{
    switch (id) {
    case 1:
        sendSysStatus();
        break;
    case 24:
        sendGps();
        break;
    case 27:
        sendRawImu();
        break;
    case 30:
        sendAttitude();
        break;
    case 65:
        sendRcChannels();
        break;
    case 152:
        sendRcValues();
        break;
    case 155:
        sendCompactStatus();
        break;
    case 156:
        sendDebugValues();
        break;
    case 158:
        sendMountStatus();
        break;
    case 254:
        sendDebug();
        break;
    default:
        break;
    }
}

void VirtualGimbal::onPhysics()
{
    // Uses the measured time instead of the nominal timer period, so late ticks do not slow the
    // motion down: 50 ms gives 0.05 s. The battery loses 0.0005 V per second, 1.8 V in an hour,
    // and stays at 13.2 V from there on.
    const double dt = m_physicsClock.restart() / 1000.0;
    m_motion.step(dt, uptimeSeconds());
    // A slowly draining 4S pack.
    m_battery = qMax(13.2, m_battery - dt * 0.0005);
}

void VirtualGimbal::sendHeartbeat()
{
    Payload p(9);
    // Carries the plain mode number 1 to 3, whereas the status flags carry the code from
    // modeBits().
    p.setU32(0, quint32(m_mode));
    p.setU8(4, 26); // gimbal
    p.setU8(5, 8);  // no autopilot
    p.setU8(6, m_model.baseMode);
    p.setU8(7, 4); // active
    p.setU8(8, 2); // the tool takes version 2 as the sign of life
    send(0, p.bytes());
}

void VirtualGimbal::sendSysStatus()
{
    Payload p(31);
    p.setU32(0, 0x0000FFFF);
    p.setU32(4, 0x0000FFFF);
    p.setU32(8, m_calibCode);
    // Swings between 160 and 200 with the uptime, so a display has something moving to show.
    p.setU16(12, quint16(180 + int(20 * std::sin(uptimeSeconds()))));
    // In millivolts: 14.8 V is sent as 14800.
    p.setU16(14, quint16(std::lround(m_battery * 1000)));
    p.setI16(16, qint16(m_motorsOn ? 85 : 5));
    p.setU16(22, statusFlags());
    p.setU16(24, m_errorFlags);
    p.setU16(26, 0); // COM2 and COM4 healthy
    // Maps 13.2 to 16.8 V onto 0 to 100 percent. At 14.0 V, the edge of the low-battery flag, this
    // gives 22.
    p.setU8(30, quint8(qBound(0, int((m_battery - 13.2) / (16.8 - 13.2) * 100), 100)));
    send(1, p.bytes());
    // Counted down after the flags were read, so after a home search exactly three of these
    // packets carry the done bit. The compact status shares the counter but does not change it.
    if (m_homeDoneReports > 0)
        --m_homeDoneReports;
}

void VirtualGimbal::sendCompactStatus()
{
    Payload p(13);
    p.setF32(0, float(m_battery * 1000));
    p.setU8(4, m_calibCode);
    // One byte holds just bits 0 to 7. The home search, inverted and error-valid flags above them
    // are left to sendSysStatus().
    p.setU8(6, quint8(statusFlags()));
    p.setU8(7, quint8(m_errorFlags));
    send(155, p.bytes());
}

void VirtualGimbal::sendAttitude()
{
    Payload p(28);
    p.setU32(0, quint32(m_uptime.elapsed()));
    // Angles and rates go out in radians and in the order roll, tilt, pan. The encoder packets use
    // tilt, roll, pan.
    p.setF32(4, float(m_motion.angle(MotionModel::Roll) * kDegToRad));
    p.setF32(8, float(m_motion.angle(MotionModel::Tilt) * kDegToRad));
    p.setF32(12, float(m_motion.angle(MotionModel::Pan) * kDegToRad));
    p.setF32(16, float(m_motion.rate(MotionModel::Roll) * kDegToRad));
    p.setF32(20, float(m_motion.rate(MotionModel::Tilt) * kDegToRad));
    p.setF32(24, float(m_motion.rate(MotionModel::Pan) * kDegToRad));
    send(30, p.bytes());
}

void VirtualGimbal::sendRawImu()
{
    const double tilt = m_motion.angle(MotionModel::Tilt) * kDegToRad;
    const double roll = m_motion.angle(MotionModel::Roll) * kDegToRad;
    // Eight bytes of time and nine 16-bit values make 26. The extra byte at offset 26 exists only
    // in the version 2 form.
    Payload p(m_model.version1 ? 26 : 27);
    p.setU64(0, quint64(m_uptime.elapsed()) * 1000);
    // The three values are gravity, scaled to 1000, seen from the tilted and rolled camera. Level
    // gives 0, 0, 1000; a tilt of 30 degrees without roll gives -500, 0, 866.
    p.setI16(8, qint16(std::lround(-1000 * std::sin(tilt))));
    p.setI16(10, qint16(std::lround(1000 * std::sin(roll) * std::cos(tilt))));
    p.setI16(12, qint16(std::lround(1000 * std::cos(roll) * std::cos(tilt))));
    p.setI16(14, qint16(std::lround(m_motion.rate(MotionModel::Roll) * 10)));
    p.setI16(16, qint16(std::lround(m_motion.rate(MotionModel::Tilt) * 10)));
    p.setI16(18, qint16(std::lround(m_motion.rate(MotionModel::Pan) * 10)));
    // The magnetometer fields carry the axis deltas times 100.
    p.setI16(20, qint16(qBound(-32767.0, m_motion.delta(MotionModel::Tilt) * 100, 32767.0)));
    // Clamped because, at 100 counts per unit, a delta beyond 327.67 does not fit a signed 16-bit
    // field. 400 would need 40000 and is sent as 32767.
    p.setI16(22, qint16(qBound(-32767.0, m_motion.delta(MotionModel::Roll) * 100, 32767.0)));
    p.setI16(24, qint16(qBound(-32767.0, m_motion.delta(MotionModel::Pan) * 100, 32767.0)));
    if (!m_model.version1)
        p.setU8(26, 2); // IMU type
    send(27, p.bytes());
}

// Makes up a stick signal from channel and time, shared by both RC messages so that they agree.
// Channels 0 to 3 tremble by 8 around 1500, each at its own speed. Channel 4 rests at 1000, and
// channel 9 swings from 1100 to 1900 in about 12.6 s. The rest stay at 1500.
static quint16 rcValue(int channel, double t)
{
    if (channel == 9) // the scroll wheel turns slowly
        return quint16(1500 + std::lround(400 * std::sin(t * 0.5)));
    if (channel < 4)
        return quint16(1500 + std::lround(8 * std::sin(t * (channel + 1))));
    return channel == 4 ? 1000 : 1500;
}

void VirtualGimbal::sendRcChannels()
{
    Payload p(42);
    p.setU32(0, quint32(m_uptime.elapsed()));
    const double t = uptimeSeconds();
    // Channel 17 is written at offset 38 and ends right before the count at 40.
    for (int c = 0; c < 18; ++c)
        p.setU16(4 + 2 * c, rcValue(c, t));
    p.setU8(40, 18);
    p.setU8(41, 200);
    send(65, p.bytes());
}

void VirtualGimbal::sendRcValues()
{
    Payload p(36);
    const double t = uptimeSeconds();
    for (int c = 0; c < 18; ++c)
        p.setI16(2 * c, qint16(rcValue(c, t)));
    send(152, p.bytes());
}

void VirtualGimbal::sendDebugValues()
{
    Payload p(24);
    for (int i = 0; i < 4; ++i)
        p.setF32(4 * i, m_debug[i]);
    p.setU16(16, m_motion.encoder(MotionModel::Tilt));
    p.setU16(18, m_motion.encoder(MotionModel::Roll));
    p.setU16(20, m_motion.encoder(MotionModel::Pan));
    // Uptime in whole seconds. The 16-bit field wraps to 0 after 65535, a little over 18 hours.
    p.setU16(22, quint16(m_uptime.elapsed() / 1000));
    send(156, p.bytes());
}

void VirtualGimbal::sendMountStatus()
{
    // On version 1 models id 158 carries the unique id, so a stream requested for 158 repeats that
    // instead of encoder values.
    if (m_model.version1) {
        sendUniqueId();
        return;
    }
    Payload p(14);
    p.setI32(0, m_motion.encoder(MotionModel::Tilt));
    p.setI32(4, m_motion.encoder(MotionModel::Roll));
    p.setI32(8, m_motion.encoder(MotionModel::Pan));
    send(158, p.bytes());
}

void VirtualGimbal::sendDebug()
{
    // Slots 0-6 are live values, 8-13 the results of the last auto-tune.
    static const int order[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
    // One slot is sent per call, so a full round takes 13 ticks, or 1.3 s at a 100 ms interval.
    // The slot number goes along in byte 8, which lets the receiver sort the values.
    const int ind = order[m_debugNext];
    m_debugNext = (m_debugNext + 1) % int(sizeof order / sizeof order[0]);
    float value = m_debug[ind];
    if (ind < 7) {
        // The entries must match slots 0 to 6 in number and order, because ind is used as the
        // index directly.
        const double live[] = {m_motion.delta(MotionModel::Tilt),
                               m_motion.delta(MotionModel::Roll),
                               m_motion.delta(MotionModel::Pan),
                               m_battery,
                               42.0 + std::sin(uptimeSeconds()),
                               m_motorsOn ? 0.8 : 0.0,
                               double(m_bootCount)};
        value = float(live[ind]);
    }
    Payload p(9);
    p.setU32(0, quint32(m_uptime.elapsed()));
    p.setF32(4, value);
    p.setU8(8, quint8(ind));
    send(254, p.bytes());
}

void VirtualGimbal::sendGps()
{
    Payload p(30);
    p.setU64(0, quint64(m_uptime.elapsed()) * 1000);
    p.setI32(8, 485200000);
    p.setI32(12, 95300000);
    p.setI32(16, 310000);
    p.setU16(20, 120);
    p.setU16(22, 180);
    // Parameter 49 switches these two bytes between 3 and 9 and zero. The position fields are sent
    // either way.
    p.setU8(28, m_params.value(49) != 0.0f ? 3 : 0);
    p.setU8(29, m_params.value(49) != 0.0f ? 9 : 0);
    send(24, p.bytes());
}

// ---- identity -------------------------------------------------------------

void VirtualGimbal::sendUniqueId()
{
    // The same six 16-bit words go out in two forms: id 158 with 14 bytes for version 1 models, id
    // 7 with 32 bytes for the others.
    if (m_model.version1) {
        Payload p(14);
        for (int i = 0; i < 6; ++i)
            p.setU16(2 * i, m_model.uniqueId[i]);
        send(158, p.bytes(), 152); // the legacy form is checked with its own CRC extra
        return;
    }
    Payload p(32);
    for (int i = 0; i < 6; ++i)
        p.setU16(2 * i, m_model.uniqueId[i]);
    p.setU8(12, 26);
    send(7, p.bytes());
}

void VirtualGimbal::sendModuleInfo(quint8 selector)
{
    // The first module with this selector answers. If none matches, nothing is sent at all.
    for (const GimbalModule &mod : qAsConst(m_model.modules)) {
        if (mod.selector != selector)
            continue;
        Payload p(32);
        p.setU32(0, mod.id);
        p.setU16(4, mod.version);
        p.setU16(6, mod.type);
        p.setU8(12, selector);
        p.setText(24, 8, mod.name);
        send(7, p.bytes());
        return;
    }
}

// ---- commands -------------------------------------------------------------

void VirtualGimbal::sendCommandAck(quint16 command, quint8 result, quint8 progress, const SimMessage &to)
{
    // The version 1 form ends after the result, so progress and the addressee are dropped there.
    Payload p(m_model.version1 ? 3 : 10);
    p.setU16(0, command);
    p.setU8(2, result);
    if (!m_model.version1) {
        p.setU8(3, progress);
        p.setU8(8, to.systemId);
        p.setU8(9, to.componentId);
    }
    send(77, p.bytes());
}

// The flag feeds the status packets and the motion model keeps its own setting, so both have to
// change together.
void VirtualGimbal::setMotors(bool on)
{
    m_motorsOn = on;
    m_motion.setMotorsOn(on);
    emit event(QStringLiteral("motors %1").arg(on ? "on" : "off"));
}

// Takes the number unchecked: handleCommandLong() has already limited it to 1 to 3, and
// handleLegacy() passes 1 or 2.
void VirtualGimbal::setMode(int mode)
{
    m_mode = mode;
    emit event(QStringLiteral("mode %1").arg(mode));
}

// Also serves as a restart: a running calibration is replaced, the steps count from zero again,
// and an earlier failure code is cleared.
void VirtualGimbal::startImuCalibration(int kind)
{
    m_calibKind = kind;
    m_calibStep = 0;
    m_calibCode = kCalibRunning;
    m_calibTimer.start(m_timing.stepMs);
    emit event(QStringLiteral("IMU calibration %1 started").arg(kind));
}

// Runs once per stepMs. Kind 0 needs six steps, kinds 1 and 2 need three. Success falls through to
// the common ending at the bottom, while a failure returns early so that its code is not
// overwritten with idle. Steps count from 1, so a failSixPositionSide of 0 never matches.
void VirtualGimbal::onCalibStep()
{
    ++m_calibStep;
    if (m_calibKind == 0) {
        // Six positions: the code names the side being measured, 0 when all are
        // done. Step n ends the measurement of side n.
        if (m_calibStep == m_faults.failSixPositionSide) {
            // The side was not held still: the failure code stays until the next start.
            m_calibTimer.stop();
            m_calibCode = kCalibFailed;
            m_calibKind = -1;
            emit event(QStringLiteral("six-position calibration failed on side %1").arg(m_calibStep));
            return;
        }
        if (m_calibStep < kSixFaces) {
            // Step 1 sets code 2, step 5 sets code 6, and step 6 skips this branch and finishes.
            m_calibCode = quint8(m_calibStep + 1);
            emit event(QStringLiteral("six-position calibration: side %1").arg(m_calibCode));
            return;
        }
        // Shifts the three offsets by -2, 0 and +2. Parameter 44 is announced although its value
        // stays the same.
        for (int i = 43; i <= 45; ++i) {
            const float v = m_params.value(i) + float((i - 43) * 2 - 2);
            m_params.setValue(i, v);
            emit parameterChanged(i, v);
        }
    } else if (m_calibKind == 1 || m_calibKind == 2) {
        if (m_calibStep < kGyroSteps)
            return;
        if (m_faults.failImuCalibration) {
            // The failure code stays until the next calibration is started.
            m_calibTimer.stop();
            m_calibCode = kCalibFailed;
            m_calibKind = -1;
            emit event(QStringLiteral("IMU calibration failed"));
            return;
        }
        // A finished calibration stores fresh offsets.
        const int first = m_calibKind == 1 ? 46 : 43;
        // Kind 1 writes parameters 46 to 48, kind 2 writes 43 to 45.
        for (int i = first; i < first + 3; ++i) {
            // A whole number from -6 to 6. The uptime in the sine makes it vary from run to run.
            const float v = float(int(std::lround(std::sin(m_bootCount + i + uptimeSeconds()) * 6)));
            m_params.setValue(i, v);
            emit parameterChanged(i, v);
        }
    } else {
        return; // accelerometer tuning waits for its end command
    }
    m_calibTimer.stop();
    m_calibCode = kCalibIdle;
    m_calibKind = -1;
    emit event(QStringLiteral("IMU calibration finished"));
}

void VirtualGimbal::onMotorCalibDone()
{
    m_motorCalibrating = false;
    emit event(QStringLiteral("motor calibration finished"));
}

void VirtualGimbal::onHomeSearchDone()
{
    m_homeSearching = false;
    // Raises the done flag for the next three status packets from sendSysStatus().
    m_homeDoneReports = 3;
    // The pan angle in tenths of a degree, rounded: 12.34 degrees is stored as 123.
    const float home = float(std::lround(m_motion.angle(MotionModel::Pan) * 10));
    m_params.setValue(15, home); // ROLL_FOLLOW holds the home offset in tenths
    emit parameterChanged(15, home);
    emit event(QStringLiteral("home search finished"));
}

void VirtualGimbal::onAutoTuneDone()
{
    // The request that started the run is long gone, so the answer goes to the saved tool address.
    // A different tool that has sent a recorded request since then receives it instead.
    SimMessage to;
    to.systemId = m_toolSystem;
    to.componentId = m_toolComponent;
    if (m_faults.failAutoTune) {
        // No results; the same answer as a run that was stopped.
        sendCommandAck(31012, 4, 4, to);
        emit event(QStringLiteral("auto-tune failed"));
        return;
    }
    // Results: stiffness and hold strength per axis in debug slots 8-13.
    const float results[6] = {float(m_params.value(2) + 6), float(m_params.value(11) - 4),
                              float(m_params.value(5) + 3), float(m_params.value(12) - 2),
                              float(m_params.value(8) + 5), float(m_params.value(13) - 3)};
    // Keeps results within 1 to 254: a stored 250 plus 6 becomes 254, and 3 minus 4 becomes 1. The
    // parameters themselves stay as they were; the results can be read through sendDebug().
    for (int i = 0; i < 6; ++i)
        m_debug[8 + i] = qBound(1.0f, results[i], 254.0f);
    sendCommandAck(31012, 0, 0, to);
    emit event(QStringLiteral("auto-tune finished"));
}

void VirtualGimbal::handleCommandLong(const SimMessage &m)
{
    const Payload p(m.payload);
    // Sized 8 so that the indexes 1 to 7 match the command's parameter numbers. param[0] is never
    // set or read. The seventh value ends at byte 28, where the command number starts.
    float param[8];
    for (int i = 1; i <= 7; ++i)
        param[i] = p.f32((i - 1) * 4);
    const quint16 command = p.u16(28);
    const quint8 confirmation = p.u8(32);
    m_toolSystem = m.systemId;
    m_toolComponent = m.componentId;
    constexpr quint8 accepted = 0, denied = 2, unsupported = 3;

    switch (command) {
    case 31010:
        setMotors(param[1] != 0.0f);
        sendCommandAck(command, accepted, 0, m);
        return;
    case 31011: {
        const int mode = int(param[1]);
        // int() has cut off the fraction by now, so 3.7 counts as mode 3 and 0.9 is denied.
        if (mode < 1 || mode > 3) {
            sendCommandAck(command, denied, 0, m);
            return;
        }
        setMode(mode);
        sendCommandAck(command, accepted, 0, m);
        return;
    }
    case 31012:
        // Starting is acknowledged with progress 5 right away, and onAutoTuneDone() sends the
        // final answer. A start during a run begins the wait again.
        if (param[7] != 0.0f) {
            m_autoTuneTimer.start(m_timing.autoTuneMs);
            sendCommandAck(command, 0, 5, m);
            emit event(QStringLiteral("auto-tune started"));
        } else {
            // Read before the timer is stopped. A stop is acknowledged even when nothing was
            // running, but the event is emitted only for a real one.
            const bool wasRunning = m_autoTuneTimer.isActive();
            m_autoTuneTimer.stop();
            sendCommandAck(command, 4, 4, m);
            if (wasRunning)
                emit event(QStringLiteral("auto-tune stopped"));
        }
        return;
    case 31013:
        // The identity packet is itself the reply, so no acknowledgement follows. The module query
        // below works the same way.
        sendUniqueId();
        return;
    case 31015:
        sendModuleInfo(quint8(param[1]));
        return;
    case 42503: {
        const int what = int(param[7]);
        if (what == 1 || what == 2) {
            startImuCalibration(what);
        } else if (what == 0) {
            startImuCalibration(0);
            m_calibCode = 1;
        } else if (what == 3) {
            // Starts no timer: the running code stays until the end command, another calibration
            // or a reboot.
            m_calibKind = 3;
            m_calibCode = kCalibRunning;
            // The tuning nudges the level reference of tilt and roll.
            for (int i = 0; i < 2; ++i) {
                // Tenths, rounded: 0.52 is stored as 5. The first value goes to parameter 43, the
                // second to 44, and the third appears only in the event.
                const float v = float(std::lround(param[1 + i] * 10));
                m_params.setValue(43 + i, v);
                emit parameterChanged(43 + i, v);
            }
            emit event(QStringLiteral("accelerometer tuning %1 %2 %3")
                           .arg(double(param[1]))
                           .arg(double(param[2]))
                           .arg(double(param[3])));
        } else if (what == 4) {
            // Ends just the tuning. Another calibration in progress keeps running, though the
            // command is accepted in either case.
            if (m_calibKind == 3) {
                m_calibKind = -1;
                m_calibCode = kCalibIdle;
            }
            emit event(QStringLiteral("accelerometer tuning ended"));
        } else {
            sendCommandAck(command, denied, 0, m);
            return;
        }
        sendCommandAck(command, accepted, 0, m);
        return;
    }
    case 179: {
        const int what = int(param[7]);
        if (what == 1) {
            m_motorCalibrating = true;
            m_motorCalibTimer.start(m_timing.motorCalibMs);
            emit event(QStringLiteral("motor calibration started"));
        } else if (what == 2) {
            m_homeSearching = true;
            // Clears what is left of an earlier search, so that start and done are not reported
            // together.
            m_homeDoneReports = 0;
            m_homeTimer.start(m_timing.homeSearchMs);
            emit event(QStringLiteral("home search started"));
        } else if (what == 3) {
            m_motion.setRollSwing(10);
            // The swing lasts two steps, then the timer handler from the constructor sets it back
            // to 0.
            m_rollTestTimer.start(m_timing.stepMs * 2);
            emit event(QStringLiteral("roll test"));
        } else {
            sendCommandAck(command, denied, 0, m);
            return;
        }
        sendCommandAck(command, accepted, 0, m);
        return;
    }
    case 205:
        m_motion.setTarget(MotionModel::Roll, param[1]);
        m_motion.setTarget(MotionModel::Pan, param[2]);
        // Tilt travels in the confirmation byte as a signed whole number: 246 is read as -10, and
        // the range is -128 to 127.
        m_motion.setTarget(MotionModel::Tilt, qint8(confirmation));
        return; // set-points stream continuously; no acknowledgement
    case 246:
        // The acknowledgement has to come first, because reboot() clears m_running and send()
        // would then drop it.
        sendCommandAck(command, accepted, 0, m);
        // Tested before the controller's own reboot, so this combination leaves the controller
        // running even if the first parameter is 1 as well.
        if (int(param[3]) == 1 && int(param[4]) == 154) {
            emit payloadRebootRequested();
        } else if (int(param[4]) == 1 || int(param[1]) == 1) {
            reboot();
        }
        return;
    default:
        sendCommandAck(command, unsupported, 0, m);
        return;
    }
}

// The sender's component id is part of the key, because message 161 has two layouts: a plain
// on/off byte from 140 and a register from 200. Nothing here is acknowledged, and other
// combinations are ignored.
void VirtualGimbal::handleLegacy(const SimMessage &m)
{
    const Payload p(m.payload);
    if (m.messageId == 161 && m.componentId == 140) {
        setMotors(p.u8(0) != 0);
    } else if (m.messageId == 161 && m.componentId == 200) {
        // The version-1 control register: bit 0 motors, bit 2 follow (else lock).
        const quint8 reg = p.u8(0);
        // A register of 5 turns the motors on and selects follow; 1 turns them on and selects
        // lock. Each write sets both, so a cleared bit switches off or back.
        setMotors(reg & 0x01);
        setMode(reg & 0x04 ? 2 : 1);
    } else if (m.messageId == 157 && m.componentId == 140 && p.u8(0) == 1) {
        sendUniqueId();
    } else if (m.messageId == 154 && m.componentId == 140) {
        // The value 1 selects kind 1, and any other value selects kind 2.
        startImuCalibration(p.u16(0) == 1 ? 1 : 2);
    }
}

void VirtualGimbal::handleModuleMessage(const SimMessage &m)
{
    const Payload p(m.payload);
    m_toolSystem = m.systemId;
    m_toolComponent = m.componentId;
    if (m.messageId == 119) {
        // The tool announces an image: ofs 0, count = its size.
        if (addressedToMe(p.u8(10), p.u8(11), m))
            m_module.begin(p.u32(4));
    } else if (m.messageId == 120) {
        // The count byte could say up to 255, but a chunk carries at most 90 data bytes after its
        // 7-byte header.
        const int count = qMin<int>(p.u8(6), 90);
        m_module.chunk(p.u32(0), p.raw(7, count));
    } else if (m.messageId == 122) {
        m_module.end();
    }
}
