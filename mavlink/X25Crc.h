/*
 * Builds the 256-entry lookup table at compile time and uses it to fold bytes into a running
 * checksum, which starts from initial.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The X.25 (CRC-16/MCRF4XX) checksum MAVLink frames carry, one table lookup
// per byte.
namespace X25Crc {

constexpr uint16_t initial = 0xFFFF;

namespace detail {
constexpr std::array<uint16_t, 256> makeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        uint16_t crc = static_cast<uint16_t>(b);
        // Eight shifts, low bit first, work out what one byte does to the checksum: for b = 1 the
        // first gives 0x8408 and the last 0x1189.
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1);
        table[b] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> table = makeTable();
} // namespace detail

inline void accumulate(uint8_t data, uint16_t &crc)
{
    crc = static_cast<uint16_t>((crc >> 8) ^ detail::table[(crc ^ data) & 0xFF]);
}

void accumulate(const uint8_t *data, std::size_t length, uint16_t &crc);
uint16_t calculate(const uint8_t *data, std::size_t length);

} // namespace X25Crc
