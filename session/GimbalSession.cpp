// Construction of the session, its codec glue and the message building that
// every concern shares.
#include "session/GimbalSession.h"

#include "mavlink/MavlinkCodec.h"
#include "mavlink/Messages.h"
#include "links/LinkNames.h"
#include "session/ParameterTable.h"

// Raw bytes from the links go into the codec, which hands each decoded message to the handler
// registered here for its id. In the other direction, messages are finalized by the codec, then
// queued or emitted at once, and leave through messageReadyToSendToLink. Construction connects the
// timers and helper objects before setTimings gives them their intervals; the shown code sets
// those intervals without starting a timer. Most other methods pass straight through to the codec,
// which holds the protocol version, the addressing and the send queue.
GimbalSession::GimbalSession(QObject *parent)
    : QObject(parent)
    , m_codec(new MavlinkCodec(this))
    , m_gimbal(new Gimbal(this))
    , m_paramValues(ParameterTable::kCount, 0)
    , m_profileWriter([this](const QString &name) { return paramValue(ParameterTable::indexOf(name)); },
                      [this](const QString &name, float value) {
                          // A pair falling due while disconnected is skipped.
                          return m_isSystemConnected && writeParameter(name, value, true);
                      })
{
    // The signal carries a bare pointer and length, so a receiver has to use or copy the bytes
    // during the call; a queued connection would read them too late.
    connect(m_codec, &MavlinkCodec::frameReady, this, &GimbalSession::messageReadyToSendToLink);
    connect(m_codec, &MavlinkCodec::isMavlinkV1ProtocolChanged, this, &GimbalSession::isMavlinkV1ProtocolChanged);
    connect(m_codec, &MavlinkCodec::onBoardSysIdChanged, this, &GimbalSession::onBoardSysIdChanged);

    // Each timer is connected exactly once here; starting one again never
    // adds a second receiver.
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &GimbalSession::sendHeartBeat);
    connect(&m_heartbeatStreamTimer, &QTimer::timeout, this, &GimbalSession::requestHeartbeatStream);
    connect(&m_connectionChecker, &QTimer::timeout, this, &GimbalSession::connectionCheckerTimer_Timeout);
    connect(&m_uuidTimer, &QTimer::timeout, this, &GimbalSession::timerCheckUUIDHandle);
    m_streamWatch.setSingleShot(true);
    connect(&m_streamWatch, &QTimer::timeout, this, &GimbalSession::streamsSilent);
    m_awayAnswers.setSingleShot(true);
    // Reached when a read under way without a declared gimbal stops getting answers. With a
    // connection or a replay the read is left alone.
    connect(&m_awayAnswers, &QTimer::timeout, this, [this] {
        if (m_isSystemConnected || m_replaying)
            return;
        m_reader.pause();
        m_load.setActive(false);
    });
    m_uidAskTimer.setSingleShot(true);
    connect(&m_uidAskTimer, &QTimer::timeout, this, &GimbalSession::askUniqueId);
    m_lostWritesTimer.setSingleShot(true);
    connect(&m_lostWritesTimer, &QTimer::timeout, this, &GimbalSession::dropWritesNotSent);
    connect(m_codec, &MavlinkCodec::isMavlinkV1ProtocolChanged, m_gimbal, &Gimbal::setMavlinkV1);
    // Restoring goes through checked writes, and the result of writeParameter is dropped here,
    // unlike in the profile writer, which is told whether the write went out.
    m_inputRestore = new InputRestore(
        m_gimbal, [this](const QString &name, float value) { writeParameter(name, value, true); }, this);
    wireParameterTransfer();
    // The argument is the member itself, so the assignment inside is a harmless self-copy and the
    // call just spreads the defaults.
    setTimings(m_timings);

    registerHandlers();
}

GimbalSession::~GimbalSession() = default;

void GimbalSession::registerHandlers()
{
    m_codec->registerHandler(mavlink::Heartbeat::kId, [this](const mavlink_message_t &m) { handleHeartbeat(m); });
    m_codec->registerHandler(mavlink::AuthKey::kId, [this](const mavlink_message_t &m) { handleModuleInformation(m); });
    // Under version 1 this message carries the unique id; under version 2 this handler ignores it.
    m_codec->registerHandler(mavlink::MountStatus::kId, [this](const mavlink_message_t &m) {
        if (isMavlinkV1Protocol())
            handleUniqueIdV1(m);
    });
    m_codec->registerHandler(mavlink::ParamValue::kId, [this](const mavlink_message_t &m) { handleParamValue(m); });
    registerTelemetryHandlers();
    registerCommandHandlers();
}

// May be called again at any time. setInterval restarts the countdown of a running timer but does
// not start a stopped one.
void GimbalSession::setTimings(const Timings &timings)
{
    m_timings = timings;
    // Running timers take the new interval at once.
    const QPair<QTimer *, int> running[] = {
        {&m_heartbeatTimer, timings.heartbeatMs},
        {&m_heartbeatStreamTimer, timings.heartbeatStreamMs},
        {&m_connectionChecker, timings.connectionTimeoutMs},
        {&m_uuidTimer, timings.identityPollMs},
    };
    for (const auto &t : running)
        t.first->setInterval(t.second);
    m_reader.setTimeout(timings.paramRequestMs);
    // Twice the request timeout, so with the default 500 ms one request can go unanswered before
    // the 1000 ms silence pauses the read.
    m_awayAnswers.setInterval(2 * timings.paramRequestMs);
    m_load.setListQuietMs(timings.paramRequestMs);
    m_writes.setEchoWait(timings.writeEchoMs);
    // With the default of 3 resends a checked write goes out at most four times.
    m_writes.setMaxResends(timings.writeResends);
    m_streamWatch.setInterval(timings.streamSilenceMs);
    m_lostWritesTimer.setInterval(timings.lostWritesKeepMs);
    m_profileWriter.setInterval(timings.profilePairMs);
    m_profileWriter.setConfirmInterval(timings.writeCheckMs);
}

bool GimbalSession::isMavlinkV1Protocol() const
{
    return m_codec->isMavlinkV1Protocol();
}

int GimbalSession::onBoardSysId() const
{
    return m_codec->onBoardSysId();
}

void GimbalSession::setFrameObserver(FrameObserver observer)
{
    m_codec->setFrameObserver(std::move(observer));
}

void GimbalSession::setSendingEnabled(bool enabled)
{
    m_codec->setSendingEnabled(enabled);
}

bool GimbalSession::sendingEnabled() const
{
    return m_codec->sendingEnabled();
}

int GimbalSession::sendQueueLength() const
{
    return m_codec->queueLength();
}

// sender() is null on a direct call, which keeps the link name set before. Any sender that is not
// a WifiLink counts as serial. The name is set ahead of decoding so that handlers see the link of
// these bytes.
void GimbalSession::processProtocolMessageReceived(QByteArray msgData)
{
    // Both links feed this slot; the gimbal is named after the one that carries it.
    if (const QObject *from = sender())
        m_receivingLink = from->inherits("WifiLink") ? LinkNames::wifi() : LinkNames::serial();
    m_codec->processBytes(msgData);
}

void GimbalSession::pushMessageToQueue(mavlink_message_t msg)
{
    m_codec->pushMessageToQueue(msg);
}

void GimbalSession::handleSendMessageQueue()
{
    m_codec->handleSendMessageQueue();
}

void GimbalSession::setMavInit(bool _value)
{
    m_codec->setMavInit(_value);
}

uint8_t GimbalSession::targetSystem() const
{
    return m_codec->targetSystem();
}

uint8_t GimbalSession::targetComponent() const
{
    return m_codec->targetComponent();
}

uint8_t GimbalSession::learnedSystem() const
{
    return m_codec->learnedTargetSystem();
}

uint8_t GimbalSession::learnedComponent() const
{
    return m_codec->learnedTargetComponent();
}

// Finalizing changes the caller's message and has to come after the payload is complete, because
// the MAVLink checksum covers it.
void GimbalSession::queueMessage(mavlink_message_t &msg)
{
    m_codec->finalize(msg);
    m_codec->pushMessageToQueue(msg);
}

// Bypasses the queue, so this frame overtakes those still waiting there.
void GimbalSession::sendNow(mavlink_message_t &msg)
{
    m_codec->finalize(msg);
    m_codec->sendImmediately(msg);
}

// The array counts from 0 and the message fields from 1, so params[6] becomes param7. A
// confirmation above 255 wraps on the way in: 300 arrives as 44.
void GimbalSession::queueCommandLong(uint16_t command, const std::array<float, 7> &params, uint8_t confirmation,
                                     bool gimbalTarget)
{
    mavlink::CommandLong cmd;
    cmd.command = command;
    cmd.param1 = params[0];
    cmd.param2 = params[1];
    cmd.param3 = params[2];
    cmd.param4 = params[3];
    cmd.param5 = params[4];
    cmd.param6 = params[5];
    cmd.param7 = params[6];
    cmd.confirmation = confirmation;
    // With gimbalTarget set, the learned address is used even where the codec's normal target is a
    // fixed one.
    cmd.target_system = gimbalTarget ? learnedSystem() : targetSystem();
    cmd.target_component = gimbalTarget ? learnedComponent() : targetComponent();
    mavlink_message_t msg = cmd.packed();
    queueMessage(msg);
}
