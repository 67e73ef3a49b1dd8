// Session life cycle: heartbeats both ways, connection declared and lost,
// telemetry stream requests and identity polling.
#include "session/GimbalSession.h"
#include "session/GimbalIdentity.h"
#include "session/InputRestore.h"

#include "mavlink/MavlinkCodec.h"
#include "mavlink/Messages.h"

#include <utility>

namespace {

// Relayed gimbals show up behind an autopilot as system 1.
constexpr uint8_t kAutopilotSystemId = 1;
// Only this heartbeat version keeps the connection alive.
constexpr uint8_t kLiveMavlinkVersion = 2;

constexpr uint16_t kCmdUniqueDeviceId = 31013;
constexpr uint16_t kCmdModuleInformation = 31015;

} // namespace

void GimbalSession::requestHeartbeatStream()
{
    setMavInit(true);
    if (!m_heartbeatSeen)
        requestDataStream(mavlink::Heartbeat::kId, 1000, 1);
    m_heartbeatStreamTimer.start(m_timings.heartbeatStreamMs);
    if (!m_heartbeatTimer.isActive())
        m_heartbeatTimer.start(m_timings.heartbeatMs);
}

void GimbalSession::requestSendHeartbeat(bool value)
{
    if (!value) {
        m_heartbeatTimer.stop();
        return;
    }
    // Restarting a running timer would shift the beat; only a stopped one starts.
    if (!m_heartbeatTimer.isActive())
        m_heartbeatTimer.start(m_timings.heartbeatMs);
}

void GimbalSession::sendHeartBeat()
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

void GimbalSession::sendConnectionHeartbeat()
{
    sendHeartBeat();
}

void GimbalSession::handleHeartbeat(const mavlink_message_t &msg)
{
    if (msg.sysid == kAutopilotSystemId)
        return;

    const bool connectionStarts = !m_connectionDeclared;
    claimGimbal(msg.sysid, connectionStarts);
    m_codec->setGimbalTarget(msg.sysid, msg.compid);
    m_lastHeartbeatClock.start();

    const mavlink::Heartbeat beat = mavlink::Heartbeat::unpack(msg);
    m_lastHeartbeat.customMode = beat.custom_mode;
    m_lastHeartbeat.type = beat.type;
    m_lastHeartbeat.autopilot = beat.autopilot;
    m_lastHeartbeat.baseMode = beat.base_mode;
    m_lastHeartbeat.systemStatus = beat.system_status;
    m_lastHeartbeat.mavlinkVersion = beat.mavlink_version;
    m_gimbal->setIdentity(msg.sysid, msg.compid, beat.base_mode);
    if (!m_receivingLink.isEmpty())
        m_gimbal->setLink(m_receivingLink);
    sendHeldWrites();

    if (beat.mavlink_version == kLiveMavlinkVersion) {
        emit heartbeatChanged(true);
        emit heartbeatComponent(int(msg.compid));
        m_heartbeatAlive = true;
        m_connectionChecker.start(m_timings.connectionTimeoutMs);
    }

    if (m_codec->mavInit()) {
        initDataStreamRequest();
        setMavInit(false);
        // Lets the serial link settle its baud rate for the detected framing.
        emit isMavlinkV1ProtocolChanged(isMavlinkV1Protocol());
    }

    if (connectionStarts) {
        declareConnection();
        setIsSystemConnected(true);
    } else if (m_gimbalLink != m_receivingLink) {
        declareConnection();
    }
    // Heartbeats again after the streams went quiet: the gimbal started afresh.
    if (m_streamsStale && !m_rereadDone && m_isSystemConnected)
        recoverStreams();

    if (m_upgradeReconnect) {
        setIsSystemConnected(true);
        m_upgradeReconnect = false;
    }

    m_heartbeatSeen = true;
}

void GimbalSession::setIsSystemConnected(bool systemConnectionState)
{
    const bool wasConnected = m_isSystemConnected;
    m_isSystemConnected = systemConnectionState;
    // A read waits while the gimbal is away and carries on where it stood when
    // it is back, so a link that drops heartbeats still ends with every value.
    // Another gimbal has stopped it before this (claimGimbal): read from the start.
    m_load.setActive(systemConnectionState);
    m_gimbal->setConnected(systemConnectionState);
    if (!systemConnectionState) {
        m_reader.pause();
        m_writes.pause();
        m_streamWatch.stop();
        m_streamsStale = false;
        m_heartbeatAlive = false;
        // It may restart while away, and a link that stays open (Wi-Fi, a
        // serial port kept open) asks nothing by itself: the first heartbeat
        // back asks for the streams again.
        setMavInit(true);
        // Asked afresh at the next connection: it tells which gimbal that is.
        m_uidAskTimer.stop();
        m_uidAsksLeft = 0;
        m_gimbal->setUniqueId(QString());
        if (!m_writes.isEmpty() || !m_heldWrites.isEmpty())
            m_lostWritesTimer.start();
    } else {
        m_awayAnswers.stop();
        const bool resumed = !wasConnected && m_load.isRunning();
        m_reader.resume();
        if (!m_ownerUnconfirmed) {
            m_lostWritesTimer.stop();
            m_writes.resume();
            // Writes held for this gimbal go before a new read holds them again.
            sendHeldWrites();
        }
        // Values read just before, from this gimbal, need no second read.
        const bool freshRead = std::exchange(m_readBeforeConnection, false);
        if (!resumed && !freshRead)
            readAllParams();
    }
    emit isSystemConnectedChanged(systemConnectionState);
}

void GimbalSession::readAllParams()
{
    if (isMavlinkV1Protocol() || m_paramCount < 2)
        requestAllParams();
    else
        requestAllParams_mav2();
}

void GimbalSession::claimGimbal(int systemId, bool connectionStarts)
{
    if (m_owner.systemId < 0) {
        // The first gimbal: writes made before it are its own.
        m_owner.systemId = systemId;
        return;
    }
    if (systemId != m_owner.systemId) {
        adoptGimbal(systemId, QString());
        return;
    }
    // The same model is back; only its unique id tells whether it is the same
    // gimbal. Until then nothing made for the old one goes out.
    if (connectionStarts && !m_owner.uniqueId.isEmpty() && !m_ownerUnconfirmed) {
        m_ownerUnconfirmed = true;
        m_writes.pause();
    }
}

void GimbalSession::adoptGimbal(int systemId, const QString &uniqueId)
{
    dropWritesNotSent();
    m_owner.systemId = systemId;
    m_owner.uniqueId = uniqueId;
    m_ownerUnconfirmed = false;
    // Nothing of the old gimbal stays: its values, its count, its half read.
    m_load.stop();
    m_reader.clear();
    m_readBeforeConnection = false;
    m_paramValues.fill(0);
    m_paramCount = 0;
    m_joyAxisValue = 0;
    m_savedMirror.clear();
    m_gimbal->forgetGimbal();
    if (!uniqueId.isEmpty())
        m_gimbal->setUniqueId(uniqueId);
    setParamLoadFailed(false, {});
    if (m_loadingParamsProcessing)
        setLoadingParamsProcessing(false);
    if (m_paramsReadyToSet)
        setParamReadyToSet(false);
    announceProgress();
    if (m_isSystemConnected)
        requestAllParams();
}

void GimbalSession::ownerConfirmed()
{
    if (!m_ownerUnconfirmed)
        return;
    m_ownerUnconfirmed = false;
    m_lostWritesTimer.stop();
    if (m_isSystemConnected)
        m_writes.resume();
    sendHeldWrites();
}

void GimbalSession::askUniqueId()
{
    if (!m_isSystemConnected || !m_gimbal->uniqueId().isEmpty() || m_uidAsksLeft <= 0) {
        m_uidAskTimer.stop();
        return;
    }
    --m_uidAsksLeft;
    if (isMavlinkV1Protocol()) {
        mavlink::LegacyUniqueIdRequest request;
        mavlink_message_t msg = request.packed();
        m_codec->finalizeLegacy(msg, mavlink::LegacyUniqueIdRequest::kComponent,
                                mavlink::LegacyUniqueIdRequest::kCrcExtra);
        m_codec->pushMessageToQueue(msg);
    } else {
        queueCommandLong(kCmdUniqueDeviceId, {0, 0, 0, 0, 0, 0, 0});
    }
    m_uidAskTimer.start(m_timings.identityPollMs);
}

void GimbalSession::dropWritesNotSent()
{
    m_lostWritesTimer.stop();
    QStringList changes;
    const auto describe = [this](const QString &name, float raw) {
        const GimbalParameter *p = m_gimbal->param(name);
        const double shown = p ? p->toShown(raw) : double(raw);
        return QStringLiteral("%1 = %2").arg(name, QString::number(shown));
    };
    for (const HeldWrite &held : std::exchange(m_heldWrites, {}))
        changes.append(describe(held.name, held.value));
    for (const ParamWrites::Write &write : m_writes.takeAll()) {
        changes.append(describe(write.name, write.value));
        emit writeParamEnded(write.name, false,
                             QStringLiteral("%1 was not sent: its gimbal went away.").arg(write.name));
    }
    for (GimbalParameter *p : m_gimbal->findChildren<GimbalParameter *>()) {
        if (p->writing())
            p->setWriteState(GimbalParameter::InStep);
    }
    m_gimbal->addNotSent(changes);
}

void GimbalSession::telemetrySeen()
{
    if (!m_isSystemConnected)
        return;
    m_streamsStale = false;
    m_rereadDone = false;
    m_streamWatch.start();
}

void GimbalSession::streamsSilent()
{
    if (!m_isSystemConnected)
        return;
    // No stale value on any screen meanwhile.
    m_streamsStale = true;
    m_gimbal->clearTelemetry();
    const bool heartbeatsGoOn = m_lastHeartbeatClock.isValid()
        && m_lastHeartbeatClock.elapsed() < m_timings.streamSilenceMs;
    if (heartbeatsGoOn)
        recoverStreams();
    else
        m_rereadDone = false; // the next heartbeat does it
}

void GimbalSession::recoverStreams()
{
    // The gimbal lost the streams it was asked for (a reboot): ask again, and
    // read its parameters afresh once, as they may have changed with it.
    initDataStreamRequest();
    if (!m_rereadDone) {
        m_rereadDone = true;
        readAllParams();
    }
    m_streamWatch.start();
}

void GimbalSession::declareConnection()
{
    m_connectionDeclared = true;
    if (m_gimbalLink == m_receivingLink)
        return;
    m_gimbalLink = m_receivingLink;
    emit gimbalLinkChanged(m_gimbalLink);
}

void GimbalSession::forgetConnection()
{
    m_connectionDeclared = false;
    if (m_gimbalLink.isEmpty())
        return;
    m_gimbalLink.clear();
    emit gimbalLinkChanged(m_gimbalLink);
}

void GimbalSession::updateSocketConnectionStatus(bool currentSocketStatus)
{
    // A link that reports its transport, up or down, starts the connection
    // afresh: the next heartbeat is a first one.
    forgetConnection();
    setIsSystemConnected(currentSocketStatus);
}

void GimbalSession::connectionCheckerTimer_Timeout()
{
    if (m_heartbeatAlive) {
        m_heartbeatAlive = false;
        emit heartbeatChanged(false);
        // A replayed gimbal that goes quiet is no broken link to repair.
        if (!m_replaying)
            emit connection_broken();
        forgetConnection();
        setIsSystemConnected(false);
    }
    m_connectionChecker.stop();
}

void GimbalSession::requestDataStream(int msg_id, int msg_rate, int msg_status)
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

void GimbalSession::requestRAWIMUStream(int msg_rate)
{
    requestDataStream(kRawImuStream, msg_rate, 1);
}

void GimbalSession::requestNormalRAWIMUStream()
{
    requestDataStream(kRawImuStream, kRawImuIntervalMs, 1);
}

void GimbalSession::initDataStreamRequest()
{
    m_heartbeatStreamTimer.stop();
    m_streamList = {
        {0, 1000}, // HEARTBEAT
        {kRawImuStream, kRawImuIntervalMs},
        {30, 100},  // ATTITUDE
        {1, 200},   // SYS_STATUS
        {65, 200},  // RC_CHANNELS
        {254, 100}, // DEBUG
        {158, 100}, // MOUNT_STATUS
    };
    startStatusStreamRequest();
}

void GimbalSession::startStatusStreamRequest()
{
    for (const auto &stream : m_streamList)
        requestDataStream(stream.first, stream.second, 1);
}

void GimbalSession::stopStatusStreamRequest()
{
    // Leaving, the telemetry the tool asked for stops, or the controller keeps
    // filling the link for nobody. The heartbeat stays: other ground stations
    // and the next start of the tool look for it.
    for (const auto &stream : m_streamList) {
        if (stream.first != 0)
            requestDataStream(stream.first, stream.second, 0);
    }
    // Closed while the tool drives the gimbal (time-lapse, replay): its own
    // input goes back now, as leaving the page does, or the user's remote
    // control stays dead until this computer connects again.
    if (m_inputRestore && m_inputRestore->pending())
        m_inputRestore->restoreNow();
}

void GimbalSession::requestUDPNetwork()
{
    requestAllParams();
}

void GimbalSession::send_unique_device_id_request()
{
    if (isMavlinkV1Protocol()) {
        mavlink::LegacyUniqueIdRequest request;
        mavlink_message_t msg = request.packed();
        m_codec->finalizeLegacy(msg, mavlink::LegacyUniqueIdRequest::kComponent,
                                mavlink::LegacyUniqueIdRequest::kCrcExtra);
        m_codec->pushMessageToQueue(msg);
    } else {
        queueCommandLong(kCmdUniqueDeviceId, {0, 0, 0, 0, 0, 0, 0});
    }
    send_module_info_request();
    restartIdentityPolling();
}

void GimbalSession::restartIdentityPolling()
{
    if (m_uuidPollingStopped)
        m_uuidTimer.stop();
    else
        m_uuidTimer.start(m_timings.identityPollMs);
}

void GimbalSession::send_module_info_request()
{
    queueCommandLong(kCmdUniqueDeviceId, {0, 0, 0, 0, 0, 0, 0});
    using mavlink::ModuleInfo;
    for (uint8_t selector : {ModuleInfo::Imu, ModuleInfo::TiltMotor, ModuleInfo::RollMotor, ModuleInfo::PanMotor})
        queueCommandLong(kCmdModuleInformation, {float(selector), 0, 0, 0, 0, 0, 0});
}

void GimbalSession::timerCheckUUIDHandle()
{
    send_unique_device_id_request();
}

void GimbalSession::stop_is_uuid_got()
{
    m_uuidPollingStopped = true;
    m_uuidTimer.stop();
}

void GimbalSession::flag_upgradeFirmwareOn()
{
    m_upgradeReconnect = true;
}

void GimbalSession::flag_upgradeFirmwareOff()
{
    m_upgradeReconnect = false;
}

void GimbalSession::getComportConnect(QString _NameComPort)
{
    if (_NameComPort == m_comportName)
        return;
    m_comportName = _NameComPort;
    emit comportNameChanged();
}

QString GimbalSession::returnComportName() const
{
    return m_comportName;
}

void GimbalSession::handleModuleInformation(const mavlink_message_t &msg)
{
    using mavlink::ModuleInfo;
    const ModuleInfo info = ModuleInfo::fromMessage(msg);
    const QString name = QString::fromLatin1(info.name);
    const auto motorModule = [&](int module) {
        m_gimbal->setModule(
            module,
            QStringLiteral("ID %1 - Version %2 - Types %3").arg(info.module_id).arg(info.version).arg(info.type), name);
    };
    switch (info.selector) {
    case ModuleInfo::Imu:
        m_gimbal->setModule(
            0, QStringLiteral("Version=%1 Type=%2 ID=%3").arg(info.version).arg(info.type).arg(info.module_id), name);
        break;
    case ModuleInfo::TiltMotor:
        motorModule(1);
        break;
    case ModuleInfo::RollMotor:
        motorModule(2);
        break;
    case ModuleInfo::PanMotor:
        motorModule(3);
        break;
    case ModuleInfo::UniqueId:
        storeUniqueId(info.uniqueId);
        break;
    default:
        break;
    }
}

void GimbalSession::handleUniqueIdV1(const mavlink_message_t &msg)
{
    storeUniqueId(mavlink::UniqueDeviceId::fromMountStatusV1(msg));
}

void GimbalSession::storeUniqueId(const mavlink::UniqueDeviceId &id)
{
    m_uidAskTimer.stop();
    const QString uid = GimbalIdentity::uniqueId(id.w);
    m_uuidPollingStopped = true;
    m_gimbal->setUniqueId(uid);
    if (m_owner.uniqueId.isEmpty()) {
        m_owner.uniqueId = uid;
        ownerConfirmed();
    } else if (uid == m_owner.uniqueId) {
        ownerConfirmed();
    } else {
        // Same model, another gimbal: a read begun on the old one starts over.
        adoptGimbal(m_owner.systemId, uid);
    }
}

void GimbalSession::beginReplay()
{
    m_replaying = true;
    m_codec->setSendingEnabled(false);
    m_gimbal->setReplaying(true);
    restartReplay();
}

void GimbalSession::endReplay()
{
    if (!m_replaying)
        return;
    holdReplay(false);
    restartReplay();
    m_replaying = false;
    m_gimbal->setReplaying(false);
    m_codec->setSendingEnabled(true);
}

void GimbalSession::holdReplay(bool held)
{
    if (!m_replaying || held == m_replayHeld)
        return;
    m_replayHeld = held;
    if (held) {
        m_connectionChecker.stop();
        m_streamWatch.stop();
        m_reader.pause();
        m_load.setActive(false);
        return;
    }
    if (!m_isSystemConnected)
        return;
    // The replay goes on: the watches start afresh from now.
    if (m_heartbeatAlive)
        m_connectionChecker.start(m_timings.connectionTimeoutMs);
    m_streamWatch.start();
    m_load.setActive(true);
    m_reader.resume();
}

void GimbalSession::restartReplay()
{
    m_connectionChecker.stop();
    m_streamWatch.stop();
    if (m_heartbeatAlive) {
        m_heartbeatAlive = false;
        emit heartbeatChanged(false);
    }
    forgetConnection();
    if (m_isSystemConnected)
        setIsSystemConnected(false);
    // Nothing of the gimbal shown so far stays; the next heartbeat is a first one.
    adoptGimbal(-1, QString());
    m_owner = Owner{};
    m_gimbal->clearTelemetry();
    setMavInit(true);
}
