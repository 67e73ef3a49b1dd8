/*
 * Sits between a raw byte link and the message handlers. Received bytes go through the channel's
 * parser, and each valid frame reaches onFrame, which shows it to the observer, may adapt framing
 * and addressing to it, and dispatches it if a gimbal component sent it. Outgoing messages are
 * finalized first, then sent at once or through a paced queue; both ways end in emitFrame. The
 * addressing mode set while receiving decides which target ids the senders get.
 */
#include "mavlink/MavlinkCodec.h"

#include "mavlink/MavlinkFrame.h"

MavlinkCodec::MavlinkCodec(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    m_frameHandler = [this](const mavlink_message_t &msg) { onFrame(msg); };
    // The pacing timer runs only while frames wait: an idle tool does not wake
    // up a hundred times a second for an empty queue.
    m_sendQueueTimer.setTimerType(Qt::PreciseTimer);
    m_sendQueueTimer.setSingleShot(true);
    connect(&m_sendQueueTimer, &QTimer::timeout, this, &MavlinkCodec::handleSendMessageQueue);
}

void MavlinkCodec::processBytes(const QByteArray &data)
{
    // A receiver that answers synchronously may call this again from inside a handler. The channel
    // defers those bytes until the current block is parsed, so onFrame does not nest and one
    // m_dispatching flag is enough.
    m_channel.parse(reinterpret_cast<const uint8_t *>(data.constData()), static_cast<std::size_t>(data.size()),
                    m_frameHandler);
}

void MavlinkCodec::registerHandler(uint32_t msgid, Handler handler)
{
    if (m_dispatching) // takes effect after the frame being dispatched
        m_pendingHandlers.emplace_back(msgid, std::move(handler));
    else
        m_handlers[msgid].push_back(std::move(handler));
}

void MavlinkCodec::registerAnyHandler(Handler handler)
{
    if (m_dispatching)
        m_pendingAnyHandlers.push_back(std::move(handler));
    else
        m_anyHandlers.push_back(std::move(handler));
}

bool MavlinkCodec::isGimbalComponent(uint8_t compid)
{
    return compid == kGimbalComponentId || (compid >= 171 && compid <= 175);
}

void MavlinkCodec::detectVersion(const mavlink_message_t &msg)
{
    if (msg.magic == MAVLINK_STX_V1) {
        m_addressMode = FixedAddressing;
        m_channel.setSendVersion1(true);
        if (!m_isMavlinkV1Protocol) {
            m_isMavlinkV1Protocol = true;
            emit isMavlinkV1ProtocolChanged(true);
        }
    } else if (msg.magic == MAVLINK_STX_V2) {
        m_addressMode = LearnedAddressing;
        // The channel records a frame's start marker before delivering it, so this already
        // reflects the frame being handled.
        if (!m_channel.incomingVersion1())
            m_channel.setSendVersion1(false);
        if (m_isMavlinkV1Protocol) {
            m_isMavlinkV1Protocol = false;
            emit isMavlinkV1ProtocolChanged(false);
        }
    }
}

void MavlinkCodec::onFrame(const mavlink_message_t &msg)
{
    // Comes before the component filter, so the observer also sees frames that are not dispatched.
    // Its last argument is false for received frames and true for sent ones.
    if (m_observer) {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const std::size_t n = MavlinkFrame::serialize(msg, buffer);
        m_observer(reinterpret_cast<const char *>(buffer), static_cast<uint>(n), false);
    }
    // Version detection looks at every valid frame, whoever sent it.
    if (m_mavInit)
        detectVersion(msg);

    if (!isGimbalComponent(msg.compid))
        return;

    m_onBoardSysId = msg.sysid;
    emit onBoardSysIdChanged(m_onBoardSysId);

    // Must follow detectVersion: for these two ids it overrides the learned addressing that a
    // version-2 frame has just selected.
    if (m_systemIdRule && (msg.sysid == 12 || msg.sysid == 108)) {
        m_addressMode = FixedAddressing;
        m_ownSystemId = kFixedSystemId;
    }

    // Handlers registered from inside a handler wait until this frame is done,
    // so the lists are not changed while they run.
    m_dispatching = true;
    for (const Handler &h : m_anyHandlers)
        h(msg);
    auto it = m_handlers.find(msg.msgid);
    if (it != m_handlers.end()) {
        for (const Handler &h : it->second)
            h(msg);
    }
    m_dispatching = false;
    // Handlers added during this frame join here and first run for the next one.
    for (Handler &h : m_pendingAnyHandlers)
        m_anyHandlers.push_back(std::move(h));
    m_pendingAnyHandlers.clear();
    for (auto &p : m_pendingHandlers)
        m_handlers[p.first].push_back(std::move(p.second));
    m_pendingHandlers.clear();
}

void MavlinkCodec::setGimbalTarget(int systemId, int componentId)
{
    m_gimbalSystemId = systemId;
    m_gimbalComponentId = componentId;
}

uint8_t MavlinkCodec::targetSystem() const
{
    // With fixed addressing the target system equals our own id, so both ends share one system id.
    return m_addressMode == FixedAddressing ? m_ownSystemId : learnedTargetSystem();
}

uint8_t MavlinkCodec::targetComponent() const
{
    return m_addressMode == FixedAddressing ? kGimbalComponentId : learnedTargetComponent();
}

uint8_t MavlinkCodec::learnedTargetSystem() const
{
    // A negative id means no target is set yet and becomes 0, the MAVLink broadcast id.
    return m_gimbalSystemId < 0 ? 0 : static_cast<uint8_t>(m_gimbalSystemId);
}

uint8_t MavlinkCodec::learnedTargetComponent() const
{
    return m_gimbalComponentId < 0 ? 0 : static_cast<uint8_t>(m_gimbalComponentId);
}

// The sequence number is taken here, not on sending, so call this once per message and before
// queueing it.
void MavlinkCodec::finalize(mavlink_message_t &msg)
{
    m_channel.finalize(msg, m_ownSystemId, kOwnComponentId);
}

void MavlinkCodec::finalizeLegacy(mavlink_message_t &msg, uint8_t senderComponent, uint8_t crcExtra)
{
    m_channel.finalizeLegacy(msg, m_ownSystemId, senderComponent, crcExtra);
}

void MavlinkCodec::sendImmediately(const mavlink_message_t &msg)
{
    emitFrame(msg);
}

void MavlinkCodec::setQueueInterval(int ms)
{
    // Clamped because the qBound in pushMessageToQueue needs a maximum of at least 0. A timer
    // already running keeps its old delay.
    m_queueIntervalMs = qMax(0, ms);
}

void MavlinkCodec::setSendingEnabled(bool enabled)
{
    m_sendingEnabled = enabled;
    if (!enabled) {
        // Waiting frames are dropped, not held until sending is enabled again.
        m_sendQueue.clear();
        m_sendQueueTimer.stop();
    }
}

void MavlinkCodec::pushMessageToQueue(const mavlink_message_t &msg)
{
    if (!m_sendingEnabled)
        return;
    m_sendQueue.append(msg);
    if (m_sendQueueTimer.isActive())
        return;
    // Keep the pace across idle gaps: a frame queued just after the last one
    // left waits out the rest of its interval.
    const qint64 since = m_lastQueuedEmit.isValid() ? m_lastQueuedEmit.elapsed() : m_queueIntervalMs;
    // With an interval of 10 ms, a last frame sent 4 ms ago gives a delay of 6; one sent 25 ms ago
    // gives -15, raised to 0. Before the first queued frame the delay is also 0.
    m_sendQueueTimer.start(int(qBound<qint64>(0, m_queueIntervalMs - since, m_queueIntervalMs)));
}

void MavlinkCodec::handleSendMessageQueue()
{
    if (m_sendQueue.isEmpty())
        return;
    const mavlink_message_t msg = m_sendQueue.takeFirst();
    m_lastQueuedEmit.start();
    // Restarted before the emission: a frame queued by a receiver of this one
    // keeps the pace rather than starting a timer of its own.
    if (!m_sendQueue.isEmpty())
        m_sendQueueTimer.start(m_queueIntervalMs);
    else
        m_sendQueueTimer.stop();
    emitFrame(msg);
}

void MavlinkCodec::emitFrame(const mavlink_message_t &msg)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    if (!m_sendingEnabled)
        return;
    const std::size_t n = MavlinkFrame::serialize(msg, buffer);
    if (m_observer)
        m_observer(reinterpret_cast<const char *>(buffer), static_cast<uint>(n), true);
    // The pointer refers to a stack buffer, so receivers must use or copy the bytes during the
    // emission; a queued connection would read it too late.
    emit frameReady(reinterpret_cast<const char *>(buffer), static_cast<uint>(n));
}
