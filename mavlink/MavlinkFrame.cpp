#include "mavlink/MavlinkFrame.h"

#include "mavlink/MessageTable.h"
#include "mavlink/X25Crc.h"

#include <cstring>

namespace MavlinkFrame {

namespace {

// Header bytes after the start marker, as they go on the wire.
std::size_t writeHeader(const mavlink_message_t &msg, uint8_t *out)
{
    if (msg.magic == MAVLINK_STX_V1) {
        out[0] = msg.len;
        out[1] = msg.seq;
        out[2] = msg.sysid;
        out[3] = msg.compid;
        out[4] = static_cast<uint8_t>(msg.msgid & 0xFF);
        return MAVLINK_CORE_HEADER_V1_LEN;
    }
    out[0] = msg.len;
    out[1] = msg.incompat_flags;
    out[2] = msg.compat_flags;
    out[3] = msg.seq;
    out[4] = msg.sysid;
    out[5] = msg.compid;
    out[6] = static_cast<uint8_t>(msg.msgid & 0xFF);
    out[7] = static_cast<uint8_t>((msg.msgid >> 8) & 0xFF);
    out[8] = static_cast<uint8_t>((msg.msgid >> 16) & 0xFF);
    return MAVLINK_CORE_HEADER_V2_LEN;
}

void complete(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, uint8_t seq, bool version1, uint8_t length,
              uint8_t crcExtra)
{
    if (msg.msgid > 0xFF)
        version1 = false; // version-1 framing has room for 8-bit ids only
    msg.sysid = sysid;
    msg.compid = compid;
    msg.seq = seq;
    msg.incompat_flags = 0; // we never sign
    msg.compat_flags = 0;
    if (version1) {
        msg.magic = MAVLINK_STX_V1;
    } else {
        msg.magic = MAVLINK_STX_V2;
        msg.msgid &= 0xFFFFFF;
        while (length > 1 && msg.payload[length - 1] == 0)
            --length;
    }
    msg.len = length;
    // Bytes past the frame stay zero, so a finalized record reads like a received one.
    std::memset(msg.payload + length, 0, sizeof(msg.payload) - length);

    uint8_t header[MAVLINK_CORE_HEADER_V2_LEN];
    const std::size_t headerLength = writeHeader(msg, header);
    uint16_t crc = X25Crc::initial;
    X25Crc::accumulate(header, headerLength, crc);
    X25Crc::accumulate(msg.payload, msg.len, crc);
    X25Crc::accumulate(crcExtra, crc);
    msg.checksum = crc;
    msg.ck[0] = static_cast<uint8_t>(crc & 0xFF);
    msg.ck[1] = static_cast<uint8_t>(crc >> 8);
    std::memset(msg.signature, 0, sizeof(msg.signature));
}

} // namespace

void finalize(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, uint8_t seq, bool version1)
{
    msg.msgid &= 0xFFFFFF;
    const MessageTable::Row *row = MessageTable::find(msg.msgid);
    uint8_t length = msg.len;
    // Version 1 has no extension fields: cut at the base length where the message has extensions.
    if (version1 && row && row->fullLength > row->baseLength && length > row->baseLength)
        length = row->baseLength;
    // 158 in version-1 framing is the gimbal's unique-id message, checked with its own CRC extra.
    const bool framedV1 = version1 && msg.msgid <= 0xFF;
    complete(msg, sysid, compid, seq, version1, length, MessageTable::receiveCrcExtra(msg.msgid, framedV1));
}

void finalizeWith(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, uint8_t seq, bool version1, uint8_t crcExtra)
{
    complete(msg, sysid, compid, seq, version1, msg.len, crcExtra);
}

std::size_t serialize(const mavlink_message_t &msg, uint8_t *buffer)
{
    std::size_t n = 0;
    buffer[n++] = msg.magic == MAVLINK_STX_V1 ? MAVLINK_STX_V1 : MAVLINK_STX_V2;
    n += writeHeader(msg, buffer + n);
    std::memcpy(buffer + n, msg.payload, msg.len);
    n += msg.len;
    buffer[n++] = msg.ck[0];
    buffer[n++] = msg.ck[1];
    if (msg.isSigned()) {
        std::memcpy(buffer + n, msg.signature, MAVLINK_SIGNATURE_BLOCK_LEN);
        n += MAVLINK_SIGNATURE_BLOCK_LEN;
    }
    return n;
}

QByteArray toBytes(const mavlink_message_t &msg)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const std::size_t n = serialize(msg, buffer);
    return QByteArray(reinterpret_cast<const char *>(buffer), static_cast<int>(n));
}

} // namespace MavlinkFrame
