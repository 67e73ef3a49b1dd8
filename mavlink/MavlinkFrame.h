#pragma once

#include "mavlink/MavlinkMessage.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Framing of outgoing messages and their wire bytes.
namespace MavlinkFrame {

// Completes header and checksum of a message whose msgid, len and payload are set.
// Version 1: the payload is cut to the message's base length (extension fields
// are not sent). Version 2: trailing zero bytes are trimmed, at least one byte
// is kept. Never signs. The CRC extra comes from the message table (0 for an
// unknown id; 152 for 158 in version-1 framing). An id above 255 is always
// framed as version 2.
void finalize(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, uint8_t seq, bool version1);
// Same with an explicit CRC extra and no length rule beyond the version-2
// trimming (messages outside the table's definitions).
void finalizeWith(mavlink_message_t &msg, uint8_t sysid, uint8_t compid, uint8_t seq, bool version1, uint8_t crcExtra);

// Writes the frame (start marker to checksum, plus the signature when the
// signed flag is set) into buffer, which holds MAVLINK_MAX_PACKET_LEN bytes.
// Returns the number of bytes written.
std::size_t serialize(const mavlink_message_t &msg, uint8_t *buffer);
QByteArray toBytes(const mavlink_message_t &msg);

} // namespace MavlinkFrame
