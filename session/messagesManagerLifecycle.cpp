// Session life cycle: heartbeats both ways, connection declared and lost,
// telemetry stream requests and identity polling.
#include "session/messagesManager.h"

#include "core/SharedState.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/Messages.h"

namespace {

// Indexes into the shared value buffer. The heartbeat slot is also read back by
// connectionCheckerTimer_Timeout() to tell whether a live heartbeat was seen.
constexpr int kModelSlot = 140;
constexpr int kBaseModeSlot = 196;
constexpr int kHeartbeatSlot = 142;
constexpr int kUdidLowSlot = 138;
constexpr int kUdidHighSlot = 139;

// Relayed gimbals show up behind an autopilot as system 1.
constexpr uint8_t kAutopilotSystemId = 1;
// Only this heartbeat version keeps the connection alive.
constexpr uint8_t kLiveMavlinkVersion = 2;

constexpr uint16_t kCmdUniqueDeviceId = 31013;
constexpr uint16_t kCmdModuleInformation = 31015;

} // namespace

// Arms the stream set-up: the flag set here makes the next accepted heartbeat run
// initDataStreamRequest() in handleHeartbeat().
void messagesManager::requestHeartbeatStream()
{
    setMavInit(true);
    // Once a heartbeat has been handled the gimbal is known to send them, so the stream is not
    // asked for again.
    if (!m_heartbeatSeen)
        requestDataStream(mavlink::Heartbeat::kId, 1000, 1);
    // This timer is restarted on each call and runs until initDataStreamRequest() stops it.
    m_heartbeatStreamTimer.start(m_timings.heartbeatStreamMs);
    if (!m_heartbeatTimer.isActive())
        m_heartbeatTimer.start(m_timings.heartbeatMs);
}

void messagesManager::requestSendHeartbeat(bool value)
{
    if (!value) {
        m_heartbeatTimer.stop();
        return;
    }
    // Restarting a running timer would shift the beat; only a stopped one starts.
    if (!m_heartbeatTimer.isActive())
        m_heartbeatTimer.start(m_timings.heartbeatMs);
}

void messagesManager::sendHeartBeat()
{
    mavlink::Heartbeat beat;
    beat.type = 6;      // ground station
    beat.autopilot = 8; // none
    beat.base_mode = 0;
    beat.custom_mode = 0;
    beat.system_status = 4; // active
    beat.mavlink_version = 3;
    mavlink_message_t msg = beat.packed();
    queueMessage(msg);
}

void messagesManager::sendConnectionHeartbeat()
{
    sendHeartBeat();
}

// Takes the sender as the target, records the beat, keeps the connection timeout running and, on
// the first beat, sets up the streams and declares the connection. Beats from system 1 are dropped
// before they can change the target.
void messagesManager::handleHeartbeat(const mavlink_message_t &msg)
{
    if (msg.sysid == kAutopilotSystemId)
        return;

    // The target is set before anything is sent below, since the requests are addressed with
    // targetSystem() and targetComponent().
    m_codec->setGimbalTarget(msg.sysid, msg.compid);
    sendHeldWrites();
    setValue_buffer(int(msg.sysid), kModelSlot);

    const mavlink::Heartbeat beat = mavlink::Heartbeat::unpack(msg);
    m_lastHeartbeat.customMode = beat.custom_mode;
    m_lastHeartbeat.type = beat.type;
    m_lastHeartbeat.autopilot = beat.autopilot;
    m_lastHeartbeat.baseMode = beat.base_mode;
    m_lastHeartbeat.systemStatus = beat.system_status;
    m_lastHeartbeat.mavlinkVersion = beat.mavlink_version;
    setValue_buffer(int(beat.base_mode), kBaseModeSlot);

    // Each such heartbeat restarts the checker, so it fires only after connectionTimeoutMs without
    // one. Other versions are recorded but do not extend the timeout.
    if (beat.mavlink_version == kLiveMavlinkVersion) {
        emit heartbeatChanged(true);
        emit heartbeatComponent(int(msg.compid));
        setValue_buffer(true, kHeartbeatSlot);
        m_connectionChecker.start(m_timings.connectionTimeoutMs);
    }

    // Runs once for each arming by requestHeartbeatStream(); clearing the flag keeps later
    // heartbeats from requesting every stream again.
    if (m_codec->mavInit()) {
        initDataStreamRequest();
        setMavInit(false);
        // Lets the serial link settle its baud rate for the detected framing.
        emit isMavlinkV1ProtocolChanged(isMavlinkV1Protocol());
    }

    // A reference to the shared flag, so the assignment below changes the shared state. Testing it
    // first limits the call to the first heartbeat of a connection, which matters because
    // setIsSystemConnected(true) can start a parameter read.
    bool &connectedFlag = SharedState::systemConnectedFlag();
    if (!connectedFlag) {
        connectedFlag = true;
        setIsSystemConnected(true);
    }

    // After an upgrade the connection is declared again even if the shared flag never dropped. The
    // flag is cleared so that this happens for one heartbeat only.
    if (m_upgradeReconnect) {
        setIsSystemConnected(true);
        m_upgradeReconnect = false;
    }

    m_heartbeatSeen = true;
}

// Stores the connection state and pauses, resumes or starts the parameter read to match. The
// signal at the end goes out on every call, even when the state is the same as before.
void messagesManager::setIsSystemConnected(bool systemConnectionState)
{
    const bool wasConnected = m_isSystemConnected;
    m_isSystemConnected = systemConnectionState;
    // A read waits while the gimbal is away and carries on where it stood when
    // it is back, so a link that drops heartbeats still ends with every value.
    m_load.setActive(systemConnectionState);
    if (!systemConnectionState) {
        m_reader.pause();
    } else {
        // Only a change from disconnected to connected with a load still running counts as a
        // resume. A repeated true while connected is not one, so it requests the parameters anew.
        // This is why the old state is saved before it is overwritten.
        const bool resumed = !wasConnected && m_load.isRunning();
        m_reader.resume();
        if (!resumed) {
            // Reading by name needs a known parameter count; with a count below 2, or under
            // version 1, the gimbal is asked to list them itself.
            if (isMavlinkV1Protocol() || m_paramCount < 2)
                requestAllParams();
            else
                requestAllParams_mav2();
        }
    }
    emit isSystemConnectedChanged(systemConnectionState);
}

// Changes the state without touching the shared connected flag, so if that flag is clear the next
// heartbeat still declares the connection itself.
void messagesManager::updateSocketConnectionStatus(bool currentSocketStatus)
{
    setIsSystemConnected(currentSocketStatus);
}

void messagesManager::connectionCheckerTimer_Timeout()
{
    // Only a heartbeat marks the slot true; -256 (never seen) is no connection.
    const QVariant seen = SharedState::valueBuffer().value(kHeartbeatSlot);
    // The type test is needed because toBool() on the integer -256 would also give true.
    if (seen.userType() == QMetaType::Bool && seen.toBool()) {
        emit heartbeatChanged(false);
        setValue_buffer(false, kHeartbeatSlot);
        emit connection_broken();
        // Cleared so that the next heartbeat takes the first-connection branch in
        // handleHeartbeat() again.
        SharedState::systemConnectedFlag() = false;
        setIsSystemConnected(false);
    }
    m_connectionChecker.stop();
}

// Starts (msg_status 1) or stops (0) one message stream. The id is narrowed to one byte, so it
// must lie in 0 to 255.
void messagesManager::requestDataStream(int msg_id, int msg_rate, int msg_status)
{
    mavlink::RequestDataStream request;
    request.target_system = targetSystem();
    request.target_component = targetComponent();
    request.req_stream_id = static_cast<uint8_t>(msg_id);
    request.req_message_rate = static_cast<uint16_t>(msg_rate);
    request.start_stop = static_cast<uint8_t>(msg_status);
    mavlink_message_t msg = request.packed();
    queueMessage(msg);
}

void messagesManager::requestRAWIMUStream(int msg_rate)
{
    requestDataStream(27, msg_rate, 1);
}

void messagesManager::initDataStreamRequest()
{
    // A heartbeat has arrived, so there is no more need to wait for its stream.
    m_heartbeatStreamTimer.stop();
    // Pairs of message id and rate. They are kept in a member because stopStatusStreamRequest()
    // walks the same list; until this has run there is nothing for it to stop.
    m_streamList = {
        {0, 1000},  // HEARTBEAT
        {27, 100},  // RAW_IMU
        {30, 100},  // ATTITUDE
        {1, 200},   // SYS_STATUS
        {65, 200},  // RC_CHANNELS
        {254, 100}, // DEBUG
        {158, 100}, // MOUNT_STATUS
    };
    startStatusStreamRequest();
}

void messagesManager::startStatusStreamRequest()
{
    for (const auto &stream : m_streamList)
        requestDataStream(stream.first, stream.second, 1);
}

void messagesManager::stopStatusStreamRequest()
{
    // Leaving, the telemetry the tool asked for stops, or the controller keeps
    // filling the link for nobody. The heartbeat stays: other ground stations
    // and the next start of the tool look for it.
    for (const auto &stream : m_streamList) {
        if (stream.first != 0)
            requestDataStream(stream.first, stream.second, 0);
    }
}

void messagesManager::requestUDPNetwork()
{
    requestAllParams();
}

// Asks for the device id in the form the protocol version needs, then for the module details, and
// arms the next poll. timerCheckUUIDHandle() calls it again, so the requests repeat until
// m_uuidPollingStopped is set.
void messagesManager::send_unique_device_id_request()
{
    if (isMavlinkV1Protocol()) {
        mavlink::LegacyUniqueIdRequest request;
        mavlink_message_t msg = request.packed();
        // The legacy request is finalized with its own component and CRC extra, then handed
        // straight to the codec's queue instead of going through queueMessage().
        m_codec->finalizeLegacy(msg, mavlink::LegacyUniqueIdRequest::kComponent,
                                mavlink::LegacyUniqueIdRequest::kCrcExtra);
        m_codec->pushMessageToQueue(msg);
    } else {
        queueCommandLong(kCmdUniqueDeviceId, {0, 0, 0, 0, 0, 0, 0});
    }
    send_module_info_request();
    restartIdentityPolling();
}

void messagesManager::restartIdentityPolling()
{
    if (m_uuidPollingStopped)
        m_uuidTimer.stop();
    else
        m_uuidTimer.start(m_timings.identityPollMs);
}

// Sends the unique id command, then one module information command per selector, with the selector
// as first parameter. handleModuleInformation() sorts the answers by that selector.
void messagesManager::send_module_info_request()
{
    queueCommandLong(kCmdUniqueDeviceId, {0, 0, 0, 0, 0, 0, 0});
    using mavlink::ModuleInfo;
    for (uint8_t selector : {ModuleInfo::Imu, ModuleInfo::TiltMotor, ModuleInfo::RollMotor, ModuleInfo::PanMotor})
        queueCommandLong(kCmdModuleInformation, {float(selector), 0, 0, 0, 0, 0, 0});
}

void messagesManager::timerCheckUUIDHandle()
{
    send_unique_device_id_request();
}

// The flag is needed besides stopping the timer, because a later send_unique_device_id_request()
// would otherwise start it again through restartIdentityPolling().
void messagesManager::stop_is_uuid_got()
{
    m_uuidPollingStopped = true;
    m_uuidTimer.stop();
}

// Makes the next accepted heartbeat declare the connection again, whatever the shared connected
// flag says.
void messagesManager::flag_upgradeFirmwareOn()
{
    m_upgradeReconnect = true;
}

void messagesManager::flag_upgradeFirmwareOff()
{
    m_upgradeReconnect = false;
}

void messagesManager::getComportConnect(QString _NameComPort)
{
    m_comportName = _NameComPort;
}

QString messagesManager::returnComportName() const
{
    return m_comportName;
}

// Stores one module's answer as display text, choosing the slots by the selector; unknown
// selectors are ignored.
void messagesManager::handleModuleInformation(const mavlink_message_t &msg)
{
    using mavlink::ModuleInfo;
    const ModuleInfo info = ModuleInfo::fromMessage(msg);
    const QString name = QString::fromLatin1(info.name);
    // Fills two neighbouring slots, the details and then the name: 179 and 180 for tilt, 181 and
    // 182 for roll, 183 and 184 for pan.
    const auto motorModule = [&](int infoSlot) {
        setValue_buffer(
            QStringLiteral("ID %1 - Version %2 - Types %3").arg(info.module_id).arg(info.version).arg(info.type),
            infoSlot);
        setValue_buffer(name, infoSlot + 1);
    };
    switch (info.selector) {
    case ModuleInfo::Imu:
        setValue_buffer(QStringLiteral("Version=%1 Type=%2 ID=%3").arg(info.version).arg(info.type).arg(info.module_id),
                        177);
        setValue_buffer(name, 178);
        break;
    case ModuleInfo::TiltMotor:
        motorModule(179);
        break;
    case ModuleInfo::RollMotor:
        motorModule(181);
        break;
    case ModuleInfo::PanMotor:
        motorModule(183);
        break;
    case ModuleInfo::UniqueId:
        storeUniqueId(info.uniqueId);
        break;
    default:
        break;
    }
}

void messagesManager::handleUniqueIdV1(const mavlink_message_t &msg)
{
    storeUniqueId(mavlink::UniqueDeviceId::fromMountStatusV1(msg));
}

// Splits the six words of the id over two slots. The first text keeps its trailing separator so
// that both join into one: words 1 to 6 give "1 - 2 - 3 - " and "4 - 5 - 6".
void messagesManager::storeUniqueId(const mavlink::UniqueDeviceId &id)
{
    const uint16_t *w = id.w;
    setValue_buffer(QStringLiteral("%1 - %2 - %3 - ").arg(w[0]).arg(w[1]).arg(w[2]), kUdidLowSlot);
    setValue_buffer(QStringLiteral("%1 - %2 - %3").arg(w[3]).arg(w[4]).arg(w[5]), kUdidHighSlot);
    // Only the flag is set here; the timer is stopped when restartIdentityPolling() next runs.
    m_uuidPollingStopped = true;
}
