#pragma once

#include <QMetaType>
#include <cstdint>

// Wire constants of MAVLink version 1 and 2 framing.
enum : uint8_t {
    MAVLINK_STX_V1 = 0xFE,
    MAVLINK_STX_V2 = 0xFD,
    MAVLINK_IFLAG_SIGNED = 0x01,
    MAVLINK_CORE_HEADER_V1_LEN = 5, // header bytes after the start marker, version 1
    MAVLINK_CORE_HEADER_V2_LEN = 9, // header bytes after the start marker, version 2
    MAVLINK_NUM_CHECKSUM_BYTES = 2,
    MAVLINK_SIGNATURE_BLOCK_LEN = 13,
};

enum : unsigned {
    MAVLINK_MAX_PAYLOAD_LEN = 255,
    // start marker + version-2 header + payload + checksum + signature
    MAVLINK_MAX_PACKET_LEN = 1 + MAVLINK_CORE_HEADER_V2_LEN + MAVLINK_MAX_PAYLOAD_LEN + MAVLINK_NUM_CHECKSUM_BYTES
        + MAVLINK_SIGNATURE_BLOCK_LEN,
};

// One MAVLink message, the unit of parsing, finalizing and the send queue.
// The payload holds `len` bytes on the wire; the parser zeroes every byte after
// them, so a reader may look past `len` and sees the zeros a truncated
// version-2 payload stands for.
struct mavlink_message_t
{
    uint16_t checksum = 0;      // X.25 checksum as computed (header, payload, CRC extra)
    uint8_t magic = 0;          // start marker: MAVLINK_STX_V1 or MAVLINK_STX_V2
    uint8_t len = 0;            // payload length on the wire
    uint8_t incompat_flags = 0; // version 2 only
    uint8_t compat_flags = 0;   // version 2 only
    uint8_t seq = 0;
    uint8_t sysid = 0;
    uint8_t compid = 0;
    uint32_t msgid = 0; // 24 bits used (8 in version-1 framing)
    uint8_t payload[MAVLINK_MAX_PAYLOAD_LEN] = {};
    uint8_t ck[2] = {}; // checksum bytes as on the wire (low byte first)
    uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN] = {};

    bool isVersion1() const { return magic == MAVLINK_STX_V1; }
    bool isSigned() const { return magic == MAVLINK_STX_V2 && (incompat_flags & MAVLINK_IFLAG_SIGNED); }
};

Q_DECLARE_METATYPE(mavlink_message_t)
