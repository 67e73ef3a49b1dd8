#pragma once

#include <cstddef>
#include <cstdint>

// The X.25 (CRC-16/MCRF4XX) checksum MAVLink frames carry.
namespace X25Crc {

constexpr uint16_t initial = 0xFFFF;

inline void accumulate(uint8_t data, uint16_t &crc)
{
    uint8_t tmp = data ^ static_cast<uint8_t>(crc & 0xFF);
    tmp ^= static_cast<uint8_t>(tmp << 4);
    crc = static_cast<uint16_t>((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

void accumulate(const uint8_t *data, std::size_t length, uint16_t &crc);
uint16_t calculate(const uint8_t *data, std::size_t length);

} // namespace X25Crc
