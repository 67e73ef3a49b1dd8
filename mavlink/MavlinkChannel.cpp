#include "mavlink/MavlinkChannel.h"

#include "mavlink/MavlinkFrame.h"
#include "mavlink/MessageTable.h"
#include "mavlink/X25Crc.h"

#include <algorithm>
#include <cstring>

MavlinkChannel::MavlinkChannel() = default;

void MavlinkChannel::setVersion1CrcExtra(uint32_t msgid, uint8_t crcExtra)
{
    for (std::size_t i = 0; i < m_overrideCount; ++i) {
        if (m_version1Overrides[i].msgid == msgid) {
            m_version1Overrides[i].crcExtra = crcExtra;
            return;
        }
    }
    if (m_overrideCount < kMaxOverrides)
        m_version1Overrides[m_overrideCount++] = {msgid, crcExtra};
}

uint8_t MavlinkChannel::crcExtraFor(uint32_t msgid, bool version1) const
{
    if (version1) {
        for (std::size_t i = 0; i < m_overrideCount; ++i) {
            if (m_version1Overrides[i].msgid == msgid)
                return m_version1Overrides[i].crcExtra;
        }
    }
    return MessageTable::receiveCrcExtra(msgid, version1);
}

void MavlinkChannel::parse(const uint8_t *data, std::size_t length, const FrameHandler &handler)
{
    if (m_busy) {
        m_deferred.push_back({std::vector<uint8_t>(data, data + length), handler});
        return;
    }
    m_busy = true;
    scan(data, length, handler);
    while (!m_deferred.empty()) {
        const Deferred next = std::move(m_deferred.front());
        m_deferred.pop_front();
        scan(next.bytes.data(), next.bytes.size(), next.handler);
    }
    m_busy = false;
}

// The block is walked in runs rather than byte by byte: the gap before a start
// marker is skipped in one search, and once a header gives the frame's length
// its body is copied in one piece. Only the header bytes and the frame's last
// byte go through step(), which keeps the per-byte rules in one place.
void MavlinkChannel::scan(const uint8_t *data, std::size_t length, const FrameHandler &handler)
{
    const uint8_t *p = data;
    const uint8_t *const end = data + length;
    while (p < end) {
        if (m_rawCount == 0) {
            while (p < end && *p != MAVLINK_STX_V1 && *p != MAVLINK_STX_V2)
                ++p;
            if (p == end)
                return;
        } else if (m_frameLength != 0 && m_frameLength - m_rawCount > 1) {
            const std::size_t take = std::min<std::size_t>(m_frameLength - m_rawCount - 1,
                                                           static_cast<std::size_t>(end - p));
            std::memcpy(m_raw + m_rawCount, p, take);
            m_rawCount += take;
            p += take;
            continue;
        }
        parseOne(*p++, handler);
    }
}

void MavlinkChannel::parseByte(uint8_t byte, const FrameHandler &handler)
{
    parse(&byte, 1, handler);
}

void MavlinkChannel::parseOne(uint8_t byte, const FrameHandler &handler)
{
    if (step(byte, handler) == Step::Failed)
        replay(handler);
}

MavlinkChannel::Step MavlinkChannel::step(uint8_t byte, const FrameHandler &handler)
{
    if (m_rawCount == 0) {
        if (byte != MAVLINK_STX_V1 && byte != MAVLINK_STX_V2)
            return Step::Pending; // between frames: skip to the next start marker
        m_raw[0] = byte;
        m_rawCount = 1;
        m_frameLength = 0;
        return Step::Pending;
    }

    m_raw[m_rawCount++] = byte;
    const bool version1 = m_raw[0] == MAVLINK_STX_V1;

    if (m_rawCount == 2 && version1) {
        m_frameLength = 1 + MAVLINK_CORE_HEADER_V1_LEN + byte + MAVLINK_NUM_CHECKSUM_BYTES;
    } else if (m_rawCount == 3 && !version1) {
        // Incompatibility flags: only signing is understood.
        if (byte & ~MAVLINK_IFLAG_SIGNED) {
            ++m_parseErrors;
            return Step::Failed;
        }
        m_frameLength = 1 + MAVLINK_CORE_HEADER_V2_LEN + m_raw[1] + MAVLINK_NUM_CHECKSUM_BYTES
            + ((byte & MAVLINK_IFLAG_SIGNED) ? MAVLINK_SIGNATURE_BLOCK_LEN : 0);
    }

    if (m_frameLength == 0 || m_rawCount < m_frameLength)
        return Step::Pending;

    // A whole frame: check it.
    const std::size_t headerLength = version1 ? MAVLINK_CORE_HEADER_V1_LEN : MAVLINK_CORE_HEADER_V2_LEN;
    const uint8_t payloadLength = m_raw[1];
    const uint32_t msgid = version1 ? m_raw[5]
                                    : static_cast<uint32_t>(m_raw[7]) | (static_cast<uint32_t>(m_raw[8]) << 8)
            | (static_cast<uint32_t>(m_raw[9]) << 16);
    uint16_t crc = X25Crc::initial;
    X25Crc::accumulate(m_raw + 1, headerLength + payloadLength, crc);
    X25Crc::accumulate(crcExtraFor(msgid, version1), crc);
    const std::size_t ckAt = 1 + headerLength + payloadLength;
    if (m_raw[ckAt] != static_cast<uint8_t>(crc & 0xFF) || m_raw[ckAt + 1] != static_cast<uint8_t>(crc >> 8)) {
        ++m_parseErrors;
        return Step::Failed;
    }

    mavlink_message_t &m = m_message;
    m.magic = m_raw[0];
    m.len = payloadLength;
    m.msgid = msgid;
    if (version1) {
        m.incompat_flags = 0;
        m.compat_flags = 0;
        m.seq = m_raw[2];
        m.sysid = m_raw[3];
        m.compid = m_raw[4];
    } else {
        m.incompat_flags = m_raw[2];
        m.compat_flags = m_raw[3];
        m.seq = m_raw[4];
        m.sysid = m_raw[5];
        m.compid = m_raw[6];
    }
    // Zero-complete: a truncated version-2 payload reads as its zero bytes.
    // Only bytes an earlier frame left behind need clearing: the rest are zero.
    std::memcpy(m.payload, m_raw + 1 + headerLength, payloadLength);
    if (m_payloadUsed > payloadLength)
        std::memset(m.payload + payloadLength, 0, m_payloadUsed - payloadLength);
    m_payloadUsed = payloadLength;
    m.checksum = crc;
    m.ck[0] = m_raw[ckAt];
    m.ck[1] = m_raw[ckAt + 1];
    if (m.isSigned()) { // accepted unverified: no key is ever installed
        std::memcpy(m.signature, m_raw + ckAt + 2, MAVLINK_SIGNATURE_BLOCK_LEN);
        m_signatureUsed = true;
    } else if (m_signatureUsed) {
        std::memset(m.signature, 0, sizeof(m.signature));
        m_signatureUsed = false;
    }

    m_rawCount = 0;
    m_frameLength = 0;
    ++m_framesReceived;
    m_lastMagic = m.magic;
    deliver(handler);
    return Step::Done;
}

void MavlinkChannel::deliver(const FrameHandler &handler)
{
    if (handler)
        handler(m_message);
}

// A failed frame may hide a good one: scan the bytes after its start marker
// again. Bytes of a frame that fails during that scan go back to the front of
// the queue, so the stream order is kept. Every failure drops one start
// marker, so the queue never holds more than one frame's bytes.
void MavlinkChannel::replay(const FrameHandler &handler)
{
    auto requeueFailedFrame = [this]() {
        for (std::size_t i = m_rawCount; i > 1; --i) {
            m_replayHead = (m_replayHead + kReplaySize - 1) % kReplaySize;
            m_replay[m_replayHead] = m_raw[i - 1];
            ++m_replayCount;
        }
        m_rawCount = 0;
        m_frameLength = 0;
    };

    requeueFailedFrame();
    while (m_replayCount > 0) {
        const uint8_t b = m_replay[m_replayHead];
        m_replayHead = (m_replayHead + 1) % kReplaySize;
        --m_replayCount;
        if (step(b, handler) == Step::Failed)
            requeueFailedFrame();
    }
}

void MavlinkChannel::finalize(mavlink_message_t &msg, uint8_t sysid, uint8_t compid)
{
    MavlinkFrame::finalize(msg, sysid, compid, nextSequence(), m_sendVersion1);
}

void MavlinkChannel::finalize(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, bool version1)
{
    MavlinkFrame::finalize(msg, sysid, compid, nextSequence(), version1);
}

void MavlinkChannel::finalizeLegacy(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, uint8_t crcExtra)
{
    MavlinkFrame::finalizeWith(msg, sysid, compid, nextSequence(), true, crcExtra);
}
