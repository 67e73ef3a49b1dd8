/*
 * Decides whether the newest received byte is the bootloader's reply or just the tail of
 * telemetry. read() tests that byte first, then walks what came before it with frameLengthAt(),
 * which accepts a frame only if its marker, message id and checksum hold. Nothing is remembered
 * between calls, so the caller hands over the whole buffer each time.
 */
#include "firmware/BootloaderSyncAnswer.h"

#include "mavlink/MessageTable.h"
#include "mavlink/X25Crc.h"

namespace {

constexpr quint8 kAck = 0x79;
constexpr quint8 kNack = 0x1F;
constexpr quint8 kMagicV1 = 0xFE;
constexpr quint8 kMagicV2 = 0xFD;

} // namespace

namespace BootloaderSyncAnswer {

int frameLengthAt(const QByteArray &bytes, int at)
{
    const auto byte = [&](int i) { return quint8(bytes.at(at + i)); };
    const int available = bytes.size() - at;
    if (available < 8)
        return 0;
    const bool v2 = byte(0) == kMagicV2;
    if (!v2 && byte(0) != kMagicV1)
        return 0;
    const int payload = byte(1);
    const int header = v2 ? 10 : 6;
    const int signature = v2 && (byte(2) & 0x01) ? 13 : 0;
    // A signed v2 frame with 9 payload bytes is 10 + 9 + 2 + 13 = 34 long. This must be compared
    // with what is available before the v2 message id is read, as that reaches byte 9 and only 8
    // bytes are certain so far.
    const int length = header + payload + 2 + signature;
    if (available < length)
        return 0;
    const quint32 msgid = v2 ? quint32(byte(7)) | quint32(byte(8)) << 8 | quint32(byte(9)) << 16 : byte(5);
    if (!MessageTable::find(msgid))
        return 0;
    uint16_t crc = 0xFFFF;
    // The checksum leaves out the marker byte and the signature; the message's own extra byte goes
    // in last.
    X25Crc::accumulate(reinterpret_cast<const uint8_t *>(bytes.constData() + at + 1), std::size_t(header - 1 + payload),
                       crc);
    X25Crc::accumulate(MessageTable::receiveCrcExtra(msgid, !v2), crc);
    if (byte(header + payload) != (crc & 0xFF) || byte(header + payload + 1) != (crc >> 8))
        return 0;
    return length;
}

Answer read(const QByteArray &sinceSync)
{
    if (sinceSync.isEmpty())
        return None;
    const quint8 last = quint8(sinceSync.back());
    if (last != kAck && last != kNack)
        return None;
    // Walk the frames; the last byte must be loose, right behind one of them
    // or alone.
    int at = 0;
    const int end = sinceSync.size() - 1;
    int looseFrom = 0;
    while (at < end) {
        const int length = frameLengthAt(sinceSync, at);
        // A frame that would swallow the last byte is not stepped over, so looseFrom stays behind
        // and the answer is None.
        if (length > 0 && at + length <= end) {
            at += length;
            looseFrom = at;
        } else {
            ++at;
        }
    }
    // An 8-byte frame followed by 0x79 gives end 8 and looseFrom 8, so Ack. A lone byte gives 0
    // and 0.
    if (looseFrom != end)
        return None;
    return last == kAck ? Ack : Nack;
}

} // namespace BootloaderSyncAnswer
