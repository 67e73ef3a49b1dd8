/*
 * Runs a buffer through the lookup table; crc is carried in and out, so a checksum can be built
 * over several pieces.
 */
#include "mavlink/X25Crc.h"

namespace X25Crc {

void accumulate(const uint8_t *data, std::size_t length, uint16_t &crc)
{
    uint16_t c = crc;
    for (std::size_t i = 0; i < length; ++i)
        c = static_cast<uint16_t>((c >> 8) ^ detail::table[(c ^ data[i]) & 0xFF]);
    crc = c;
}

uint16_t calculate(const uint8_t *data, std::size_t length)
{
    uint16_t crc = initial;
    accumulate(data, length, crc);
    return crc;
}

} // namespace X25Crc
