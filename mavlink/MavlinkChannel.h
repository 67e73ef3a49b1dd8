#pragma once

#include "mavlink/MavlinkMessage.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// One MAVLink channel: the receive state of the parser, which persists
// between blocks, and the transmit side (sequence counter and framing
// choice). Each owner (the session, the module updater, the virtual gimbal)
// keeps its own channel. Plain class, no Qt objects.
//
// Receiving: version-1 and version-2 frames, checksum with the message's CRC
// extra (158 in version-1 framing uses 152), signed frames read with their
// signature and accepted unverified, frames with any other incompatibility
// flag dropped. After a frame fails, the bytes after its start marker are
// scanned again, so a broken or truncated frame never hides a good one that
// follows it.
class MavlinkChannel
{
public:
    using FrameHandler = std::function<void(const mavlink_message_t &)>;

    MavlinkChannel();

    // Feeds bytes in order; handler runs once per valid frame, in stream order.
    // Bytes fed from inside a handler (a peer answering synchronously) are
    // parsed once the bytes already being parsed are done.
    void parse(const uint8_t *data, std::size_t length, const FrameHandler &handler);
    void parseByte(uint8_t byte, const FrameHandler &handler);

    // Counters since construction.
    uint32_t framesReceived() const { return m_framesReceived; }
    uint32_t parseErrors() const { return m_parseErrors; }
    // Start marker of the last valid frame (0 before the first).
    uint8_t lastFrameMagic() const { return m_lastMagic; }
    // True when the last valid frame arrived in version-1 framing.
    bool incomingVersion1() const { return m_lastMagic == MAVLINK_STX_V1; }

    // CRC extra for version-1 frames of msgid on this channel, in place of the
    // table's (for example the gimbal side reading the tool's legacy 157 with 205).
    void setVersion1CrcExtra(uint32_t msgid, uint8_t crcExtra);

    // Transmit side.
    bool sendVersion1() const { return m_sendVersion1; }
    void setSendVersion1(bool version1) { m_sendVersion1 = version1; }
    uint8_t txSequence() const { return m_txSequence; }
    void setTxSequence(uint8_t seq) { m_txSequence = seq; }

    // Finalizes a message whose msgid, len and payload are set (typed pack does
    // that): takes the next sequence number and frames it with the channel's
    // framing choice (see MavlinkFrame::finalize for the length rules).
    void finalize(mavlink_message_t &msg, uint8_t sysid, uint8_t compid);
    // Same with an explicit framing.
    void finalize(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, bool version1);
    // Version-1 frame with its own CRC extra and length (the gimbal's legacy messages).
    void finalizeLegacy(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, uint8_t crcExtra);

private:
    enum class Step {
        Pending,
        Done,
        Failed
    };
    void scan(const uint8_t *data, std::size_t length, const FrameHandler &handler);
    void parseOne(uint8_t byte, const FrameHandler &handler);
    Step step(uint8_t byte, const FrameHandler &handler);
    void replay(const FrameHandler &handler);
    void deliver(const FrameHandler &handler);
    uint8_t nextSequence() { return m_txSequence++; }

    // Bytes of the frame being collected, from its start marker on.
    uint8_t m_raw[MAVLINK_MAX_PACKET_LEN] = {};
    std::size_t m_rawCount = 0;
    std::size_t m_frameLength = 0; // total bytes of the frame, known once its header is read

    // Bytes waiting to be scanned again after a failed frame (a ring).
    static constexpr std::size_t kReplaySize = 512;
    uint8_t m_replay[kReplaySize] = {};
    std::size_t m_replayHead = 0;
    std::size_t m_replayCount = 0;

    uint8_t crcExtraFor(uint32_t msgid, bool version1) const;
    struct CrcOverride
    {
        uint32_t msgid;
        uint8_t crcExtra;
    };
    static constexpr std::size_t kMaxOverrides = 8;
    CrcOverride m_version1Overrides[kMaxOverrides] = {};
    std::size_t m_overrideCount = 0;

    // Input that arrived from inside a handler, with the handler it came with.
    struct Deferred
    {
        std::vector<uint8_t> bytes;
        FrameHandler handler;
    };
    std::deque<Deferred> m_deferred;
    bool m_busy = false;

    mavlink_message_t m_message{};
    std::size_t m_payloadUsed = 0; // payload bytes the last frame wrote
    bool m_signatureUsed = false;
    uint32_t m_framesReceived = 0;
    uint32_t m_parseErrors = 0;
    uint8_t m_lastMagic = 0;

    bool m_sendVersion1 = false;
    uint8_t m_txSequence = 0;
};
