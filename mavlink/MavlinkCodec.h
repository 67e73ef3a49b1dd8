#pragma once

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkMessage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

// The tool's side of one MAVLink channel: parses received blocks, applies
// version detection, the component filter and the addressing rules, dispatches
// decoded messages by id, finalizes outgoing messages with the tool's identity
// and paces the send queue (one frame per 10 ms, the timer running only while
// frames wait).
//
// The session owns one for the gimbal; the module updater owns another one.
class MavlinkCodec : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const mavlink_message_t &)>;
    // Every valid frame received (whoever sent it) and every frame sent, as
    // wire bytes; for the session recording.
    using FrameObserver = std::function<void(const char *frame, uint length, bool outgoing)>;

    enum AddressMode : uint8_t {
        FixedAddressing = 1,
        LearnedAddressing = 2,
    };

    static constexpr uint8_t kDefaultSystemId = 240;
    static constexpr uint8_t kFixedSystemId = 10; // after a frame from system 12 or 108
    static constexpr uint8_t kOwnComponentId = 250;
    static constexpr uint8_t kGimbalComponentId = 154;
    static constexpr int kQueueIntervalMs = 10;

    explicit MavlinkCodec(QObject *parent = nullptr);

    // ---- Receiving
    // Feeds every byte of the block in order; the parser state persists between calls.
    void processBytes(const QByteArray &data);
    // Adds a handler for a message id (several handlers per id run in the order
    // added). Added from inside a handler, it runs from the next frame on.
    void registerHandler(uint32_t msgid, Handler handler);
    // Handler for every accepted frame, before the id handlers.
    void registerAnyHandler(Handler handler);
    void setFrameObserver(FrameObserver observer) { m_observer = std::move(observer); }
    // While off, nothing leaves (a replay drives the session): frames are
    // finalized as usual and dropped, the queue included, so nothing made
    // meanwhile goes out once sending is on again.
    void setSendingEnabled(bool enabled);
    bool sendingEnabled() const { return m_sendingEnabled; }
    // Frames from these components are accepted: 154 and 171 to 175.
    static bool isGimbalComponent(uint8_t compid);

    // Version detection, armed while set.
    bool mavInit() const { return m_mavInit; }
    void setMavInit(bool value) { m_mavInit = value; }
    bool isMavlinkV1Protocol() const { return m_isMavlinkV1Protocol; }
    // The system-id 12/108 rule; on by default, off for an owner with a fixed identity.
    void setSystemIdRuleEnabled(bool enabled) { m_systemIdRule = enabled; }
    // System id of the last accepted frame (0 before the first).
    int onBoardSysId() const { return m_onBoardSysId; }

    // ---- Addressing
    uint8_t addressMode() const { return m_addressMode; }
    void setAddressMode(uint8_t mode) { m_addressMode = mode; }
    uint8_t ownSystemId() const { return m_ownSystemId; }
    void setOwnSystemId(uint8_t id) { m_ownSystemId = id; }
    // The learned target (from the gimbal's heartbeat, set by the owner); -1 until known.
    int gimbalSystemId() const { return m_gimbalSystemId; }
    int gimbalComponentId() const { return m_gimbalComponentId; }
    void setGimbalTarget(int systemId, int componentId);
    // Target of an addressed message under the current mode: fixed (ownSystemId,
    // 154) or learned (gimbalSystemId, gimbalComponentId; 0 while unknown).
    uint8_t targetSystem() const;
    uint8_t targetComponent() const;
    // The learned target whatever the mode (reboot commands).
    uint8_t learnedTargetSystem() const;
    uint8_t learnedTargetComponent() const;

    // ---- Sending
    // Outgoing framing (the send-version-1 flag); follows version detection.
    bool sendVersion1() const { return m_channel.sendVersion1(); }
    void setSendVersion1(bool version1) { m_channel.setSendVersion1(version1); }
    // Finalizes a packed message with ownSystemId, component 250, the next sequence
    // number and the current framing.
    void finalize(mavlink_message_t &msg);
    // Finalizes a version-1 legacy message with its own sender component and CRC extra.
    void finalizeLegacy(mavlink_message_t &msg, uint8_t senderComponent, uint8_t crcExtra);
    // Serializes a finalized message and emits it at once, bypassing the queue.
    void sendImmediately(const mavlink_message_t &msg);
    int queueLength() const { return static_cast<int>(m_sendQueue.size()); }
    // Interval of the pacing timer (tests shorten it).
    void setQueueInterval(int ms);
    int queueInterval() const { return m_queueIntervalMs; }
    // True while frames wait and the pacing timer runs.
    bool isPacing() const { return m_sendQueueTimer.isActive(); }

    MavlinkChannel &channel() { return m_channel; }
    const MavlinkChannel &channel() const { return m_channel; }

public slots:
    // Appends a finalized message to the send queue.
    void pushMessageToQueue(const mavlink_message_t &msg);
    // Emits the first queued message, if any (one per timer tick).
    void handleSendMessageQueue();

signals:
    // One complete frame; the buffer is valid only during the emission.
    void frameReady(const char *buffer, uint length);
    void isMavlinkV1ProtocolChanged(bool value);
    void onBoardSysIdChanged(int sysID);

private:
    void onFrame(const mavlink_message_t &msg);
    void detectVersion(const mavlink_message_t &msg);
    void emitFrame(const mavlink_message_t &msg);

    MavlinkChannel m_channel;
    MavlinkChannel::FrameHandler m_frameHandler;
    std::unordered_map<uint32_t, std::vector<Handler>> m_handlers;
    std::vector<Handler> m_anyHandlers;
    bool m_dispatching = false;
    std::vector<std::pair<uint32_t, Handler>> m_pendingHandlers;
    std::vector<Handler> m_pendingAnyHandlers;

    FrameObserver m_observer;
    bool m_sendingEnabled = true;
    bool m_mavInit = true;
    bool m_isMavlinkV1Protocol = false;
    bool m_systemIdRule = true;
    uint8_t m_addressMode = LearnedAddressing;
    uint8_t m_ownSystemId = kDefaultSystemId;
    int m_gimbalSystemId = -1;
    int m_gimbalComponentId = -1;
    int m_onBoardSysId = 0;

    QList<mavlink_message_t> m_sendQueue;
    QTimer m_sendQueueTimer;
    int m_queueIntervalMs = kQueueIntervalMs;
    QElapsedTimer m_lastQueuedEmit;
};
