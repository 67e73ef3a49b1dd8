#pragma once

#include <cstddef>
#include <cstdint>

// The table of known message ids: the MAVLink common set with the ArduPilot
// dialect, where ids 152, 154, 155, 156 and 161 carry the gimbal's own
// definitions instead of the ArduPilot ones.
namespace MessageTable {

enum Flags : uint8_t {
    HasTargetSystem = 0x01,
    HasTargetComponent = 0x02,
    GimbalDefinition = 0x04,
};

struct Row
{
    uint32_t msgid;
    uint8_t crcExtra;
    uint8_t baseLength; // payload length without extension fields (version-1 length)
    uint8_t fullLength; // with extension fields
    uint8_t readLength; // what our receiver reads; shorter payloads are zero-completed
    uint8_t flags;
    uint8_t targetSystemOffset;    // valid when HasTargetSystem
    uint8_t targetComponentOffset; // valid when HasTargetComponent
    const char *name;
};

// Rows sorted by id; lookup is a bisection.
std::size_t size();
const Row &row(std::size_t index);
// nullptr for an unknown id.
const Row *find(uint32_t msgid);
// CRC extra used for a frame: the table's, 0 for an unknown id, and 152 for id 158
// arriving in version-1 framing (the gimbal's version-1 unique-id message).
uint8_t receiveCrcExtra(uint32_t msgid, bool version1Framing);

constexpr uint8_t kMountStatusV1CrcExtra = 152;

} // namespace MessageTable
