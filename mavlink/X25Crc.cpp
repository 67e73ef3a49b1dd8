#include "mavlink/X25Crc.h"

namespace X25Crc {

void accumulate(const uint8_t *data, std::size_t length, uint16_t &crc)
{
    for (std::size_t i = 0; i < length; ++i)
        accumulate(data[i], crc);
}

uint16_t calculate(const uint8_t *data, std::size_t length)
{
    uint16_t crc = initial;
    accumulate(data, length, crc);
    return crc;
}

} // namespace X25Crc
