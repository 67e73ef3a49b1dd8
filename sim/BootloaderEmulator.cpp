/*
 * Plays the device end of an STM32-style serial bootloader against flash held in memory. feed()
 * hands incoming bytes one at a time to step(), a state machine that gathers m_need bytes in
 * m_frame and acts on the complete frame; dispatch() starts each command and picks the state that
 * reads its arguments. A session begins with the synchronisation byte 0x7F, and needs it again
 * after reset(). Faults set beforehand make chosen steps refuse, flip a bit or fall silent, and
 * logs of writes and erases record what was done.
 */
#include "sim/BootloaderEmulator.h"

namespace {

constexpr char kAck = char(0x79);
constexpr char kNack = char(0x1F);

// Needs at least four bytes and ignores a fifth, the checksum. The quint8 casts keep bytes from
// 0x80 up from being sign-extended into the higher ones: 08 00 80 00 gives 0x08008000.
quint32 bigEndian32(const QByteArray &b)
{
    return (quint32(quint8(b.at(0))) << 24) | (quint32(quint8(b.at(1))) << 16) | (quint32(quint8(b.at(2))) << 8)
        | quint32(quint8(b.at(3)));
}

} // namespace

BootloaderEmulator::BootloaderEmulator(quint16 productId, QObject *parent)
    : QObject(parent)
    , m_productId(productId)
{
    auto pages = [this](int count, quint32 size) {
        for (int i = 0; i < count; ++i)
            m_units.append({quint32(i) * size, size});
    };
    auto f4Bank = [this](quint32 start) {
        const quint32 kib[12] = {16, 16, 16, 16, 64, 128, 128, 128, 128, 128, 128, 128};
        quint32 offset = start;
        for (quint32 k : kib) {
            m_units.append({offset, k * 1024});
            offset += k * 1024;
        }
    };
    switch (productId) {
    case 0x412: // F10x low density: 32 KiB in 1 KiB pages
        m_version = 0x22;
        pages(32, 1024);
        break;
    case 0x414: // F10x high density: 512 KiB in 2 KiB pages
        m_version = 0x22;
        pages(256, 2048);
        break;
    case 0x411: // F2: 1 MiB in twelve sectors
    case 0x413: // F40x/41x
        m_extendedErase = true;
        f4Bank(0);
        break;
    case 0x419: // F42x/43x: two banks of twelve sectors
        m_extendedErase = true;
        f4Bank(0);
        f4Bank(1024 * 1024);
        break;
    case 0x450: // H74x/75x: sixteen 128 KiB sectors
        m_extendedErase = true;
        pages(16, 128 * 1024);
        break;
    case 0x410: // F10x medium density: 128 KiB in 1 KiB pages
    default:
        m_version = 0x22;
        pages(128, 1024);
        break;
    }
    // The last unit's end gives the flash size, so units must be added in ascending order: for
    // 0x414 it is 255 * 2048 + 2048 = 524288 bytes. Flash starts erased, all 0xFF.
    const Unit &last = m_units.last();
    m_flash = QByteArray(int(last.offset + last.size), char(0xFF));
}

QByteArray BootloaderEmulator::flashAt(quint32 address, int length) const
{
    if (address < kFlashBase)
        return QByteArray();
    return m_flash.mid(int(address - kFlashBase), length);
}

void BootloaderEmulator::fillFlash(char value)
{
    m_flash.fill(value);
}

// Only one stage is armed at a time, and a new call replaces the last. With skip 2 and times 1,
// the stage passes twice, is refused once, then passes again; a negative times refuses without
// end.
void BootloaderEmulator::setNack(Stage stage, int skip, int times)
{
    m_faultStage = stage;
    m_faultSkip = skip;
    m_faultTimes = times;
}

// The limit counts from writes already logged: after 3 writes, 2 more blocks give 5. A negative
// count removes the limit, and a non-zero count also ends a current silence.
void BootloaderEmulator::setSilentAfterWrites(int blocks)
{
    m_silentAfterWrites = blocks < 0 ? -1 : int(m_writes.size()) + blocks;
    m_silent = blocks == 0;
}

void BootloaderEmulator::setFaults(const BootloaderFaults &faults)
{
    setNack(Stage(faults.nackStage), faults.nackSkip, faults.nackTimes);
    setMoreCommands(faults.moreCommands);
    setFlipAfterWrite(faults.flipAddress);
    setSilentAfterWrites(faults.silentAfterWrites);
    setLostSyncs(faults.lostSyncs);
}

// Only the place in the protocol is lost. Flash, logs, armed faults and silence carry over.
void BootloaderEmulator::reset()
{
    m_state = WaitSync;
    m_frame.clear();
}

// Asking uses up the skip and times counters, so callers test it last, after the real checks, and
// a frame that is bad anyway does not spend a fault.
bool BootloaderEmulator::faultHits(Stage stage)
{
    if (m_faultStage != stage)
        return false;
    if (m_faultSkip > 0) {
        --m_faultSkip;
        return false;
    }
    if (m_faultTimes == 0)
        return false;
    if (m_faultTimes > 0)
        --m_faultTimes;
    return true;
}

bool BootloaderEmulator::addressValid(quint32 address, quint32 length) const
{
    return address >= kFlashBase && quint64(address - kFlashBase) + length <= quint64(m_flash.size());
}

// XOR over the data and its trailing checksum must cancel out, as in 08 00 10 00 18.
bool BootloaderEmulator::checksumOk(const QByteArray &bytes) const
{
    char x = 0;
    for (const char b : bytes)
        x ^= b;
    return x == 0;
}

void BootloaderEmulator::eraseUnit(int unit)
{
    const Unit &u = m_units.at(unit);
    std::fill(m_flash.begin() + int(u.offset), m_flash.begin() + int(u.offset + u.size), char(0xFF));
    m_erased.append(unit);
}

// Signals fire inside this call, before the caller has the reply. Silence is tested before each
// byte, so a reply already in out, such as the last write's acknowledgement, still reaches the
// caller.
QByteArray BootloaderEmulator::feed(const QByteArray &bytes)
{
    QByteArray out;
    for (const char b : bytes) {
        if (m_silent)
            break; // the cable is gone
        step(quint8(b), out);
    }
    return out;
}

// Commands with arguments set m_state and m_need and return early; a break means the exchange is
// over and the next command may come.
void BootloaderEmulator::dispatch(quint8 code, QByteArray &out)
{
    m_commandCounts[code] += 1;
    switch (code) {
    case 0x00: // Get
        if (faultHits(NackGet)) {
            out.append(kNack);
            break;
        }
        out.append(kAck);
        // The count is one less than the bytes that follow: version plus 11 commands is 12, sent
        // as 11.
        out.append(char(m_moreCommands ? 13 : 11));
        out.append(char(m_moreCommands ? 0x31 : m_version));
        out.append(QByteArray::fromHex("000102112131"));
        out.append(char(m_extendedErase ? 0x44 : 0x43));
        out.append(QByteArray::fromHex("63738292"));
        if (m_moreCommands)
            out.append(QByteArray::fromHex("a150")); // Get Checksum, Special
        out.append(kAck);
        break;
    case 0x01: // Get Version and read protection status
        out.append(kAck);
        out.append(char(m_version));
        out.append('\0');
        out.append('\0');
        out.append(kAck);
        break;
    case 0x02: // Get ID
        if (faultHits(NackGetId)) {
            out.append(kNack);
            break;
        }
        out.append(kAck);
        out.append(char(1));
        out.append(char(m_productId >> 8));
        out.append(char(m_productId & 0xFF));
        out.append(kAck);
        break;
    case 0x11:
        if (faultHits(NackRead)) {
            out.append(kNack);
            break;
        }
        out.append(kAck);
        m_state = ReadAddress;
        m_need = 5;
        return;
    case 0x21:
        out.append(kAck);
        m_state = GoAddress;
        m_need = 5;
        return;
    case 0x31:
        if (faultHits(NackWriteCommand)) {
            out.append(kNack);
            break;
        }
        out.append(kAck);
        m_state = WriteAddress;
        m_need = 5;
        return;
    case 0x43:
    case 0x44:
        if ((code == 0x44) != m_extendedErase || faultHits(NackErase)) {
            out.append(kNack);
            break;
        }
        out.append(kAck);
        m_state = code == 0x43 ? EraseCount : ExtEraseCount;
        m_need = code == 0x43 ? 1 : 2;
        return;
    case 0x63: // Write Protect: a sector list, then the device restarts
        out.append(kAck);
        m_state = ProtectCount;
        m_need = 1;
        return;
    case 0x73: // Write Unprotect, Readout Protect, Readout Unprotect
    case 0x82:
    case 0x92:
        // One acknowledgement is for the command, the other for its completion; the restart then
        // calls for a new synchronisation.
        out.append(kAck);
        out.append(kAck);
        reset();
        emit systemReset();
        return;
    default:
        out.append(kNack);
        break;
    }
    toCommand();
}

void BootloaderEmulator::step(quint8 b, QByteArray &out)
{
    switch (m_state) {
    case WaitSync:
        // A lost synchronisation gets no answer at all, so the sender must repeat it: with 2 lost,
        // the third 0x7F is acknowledged.
        if (b == 0x7F && m_lostSyncs > 0) {
            --m_lostSyncs;
            return;
        }
        if (b == 0x7F) {
            out.append(kAck);
            toCommand();
        }
        return;
    case Command:
        if (b == 0x7F) {
            // Already synchronised: a second synchronisation byte is refused.
            out.append(kNack);
            return;
        }
        m_command = b;
        m_state = Complement;
        return;
    case Complement:
        // A command is sent with its inverse, for example 0x11 then 0xEE.
        if (b != (m_command ^ 0xFF)) {
            out.append(kNack);
            toCommand();
            return;
        }
        m_frame.clear();
        dispatch(m_command, out);
        return;
    default:
        break;
    }

    // Argument states share this buffer. The length and count states leave it uncleared, so the
    // count stays at index 0 and takes part in the checksum.
    m_frame.append(char(b));
    if (m_frame.size() < m_need)
        return;

    switch (m_state) {
    case ReadAddress:
        if (!takeAddress(out))
            return;
        m_state = ReadCount;
        m_frame.clear();
        m_need = 2;
        return;
    case ReadCount: {
        const quint8 n = quint8(m_frame.at(0));
        // n is one less than the length, so 0x0F with its inverse 0xF0 reads 16 bytes.
        if (quint8(m_frame.at(1)) != (n ^ 0xFF) || !addressValid(m_address, quint32(n) + 1)) {
            out.append(kNack);
            toCommand();
            return;
        }
        out.append(kAck);
        out.append(flashAt(m_address, n + 1));
        toCommand();
        return;
    }
    case GoAddress:
        if (!takeAddress(out))
            return;
        m_goReceived = true;
        m_goAddress = m_address;
        reset(); // the application runs; the bootloader is gone until the next reset
        emit goRequested(m_address);
        return;
    case WriteAddress:
        // Writes start on a word boundary.
        if (!takeAddress(out, [this](quint32 address) { return (address & 3) != 0 || faultHits(NackWriteAddress); }))
            return;
        m_state = WriteLength;
        m_frame.clear();
        m_need = 1;
        return;
    case WriteLength:
        // N, then N + 1 data bytes, then the checksum of N and the data.
        m_state = WriteData;
        // For N = 3 the frame is 6 bytes: N, four data bytes and the checksum.
        m_need = quint8(m_frame.at(0)) + 3;
        return;
    case WriteData: {
        const int length = m_frame.size() - 2;
        if (!checksumOk(m_frame) || length % 4 != 0 || !addressValid(m_address, quint32(length))
            || faultHits(NackWriteData)) {
            out.append(kNack);
            toCommand();
            return;
        }
        const int at = int(m_address - kFlashBase);
        // Programming can only clear bits, as in real flash: 0x0F over 0xF0 leaves 0x00, so a
        // sector has to be erased first.
        for (int i = 0; i < length; ++i)
            m_flash[at + i] = char(m_flash.at(at + i) & m_frame.at(1 + i));
        // The block with the flipped bit is still acknowledged, so only reading back reveals it.
        if (m_flipAddress >= qint64(m_address) && m_flipAddress < qint64(m_address) + length)
            m_flash[int(m_flipAddress - kFlashBase)] = char(m_flash.at(int(m_flipAddress - kFlashBase)) ^ 0x10);
        m_writes.append({m_address, length});
        out.append(kAck);
        toCommand();
        if (m_silentAfterWrites >= 0 && m_writes.size() >= m_silentAfterWrites)
            m_silent = true;
        return;
    }
    case EraseCount: {
        const quint8 n = quint8(m_frame.at(0));
        m_state = EraseList;
        m_need = n == 0xFF ? 2 : n + 3; // global erase: only a 0x00 checksum follows
        return;
    }
    case EraseList: {
        const quint8 n = quint8(m_frame.at(0));
        // A global erase (0xFF) is followed by a 0x00 checksum byte alone.
        bool ok = (n == 0xFF ? m_frame.at(1) == '\0' : checksumOk(m_frame)) && !faultHits(NackEraseList);
        // The whole list is checked before the first erase, so a bad number leaves the flash
        // untouched.
        if (ok && n != 0xFF) {
            for (int i = 1; i <= n + 1; ++i)
                ok = ok && quint8(m_frame.at(i)) < m_units.size();
        }
        if (!ok) {
            out.append(kNack);
            toCommand();
            return;
        }
        if (n == 0xFF) {
            m_flash.fill(char(0xFF));
            m_erased.append(-1);
        } else {
            for (int i = 1; i <= n + 1; ++i)
                eraseUnit(quint8(m_frame.at(i)));
        }
        out.append(kAck);
        toCommand();
        return;
    }
    case ExtEraseCount: {
        const quint16 n = quint16((quint8(m_frame.at(0)) << 8) | quint8(m_frame.at(1)));
        m_state = ExtEraseList;
        // From 0xFFF0 up the count is a special code followed by its checksum alone; otherwise n =
        // 2 means three sectors in 2 + 6 + 1 = 9 bytes.
        m_need = n >= 0xFFF0 ? 3 : 2 + 2 * (n + 1) + 1;
        return;
    }
    case ExtEraseList: {
        const quint16 n = quint16((quint8(m_frame.at(0)) << 8) | quint8(m_frame.at(1)));
        bool ok = checksumOk(m_frame) && !faultHits(NackEraseList);
        QVector<int> list;
        if (ok && n < 0xFFF0) {
            for (int i = 0; i <= n; ++i) {
                const int unit = (quint8(m_frame.at(2 + 2 * i)) << 8) | quint8(m_frame.at(3 + 2 * i));
                ok = ok && unit < m_units.size();
                list.append(unit);
            }
        } else if (ok) {
            ok = n == 0xFFFF || n == 0xFFFE || n == 0xFFFD;
        }
        if (!ok) {
            out.append(kNack);
            toCommand();
            return;
        }
        if (n == 0xFFFF) {
            m_flash.fill(char(0xFF));
            m_erased.append(-1);
        } else if (n >= 0xFFF0) {
            // Bank erase: the first or second half of the sectors.
            const int half = m_units.size() / 2;
            // With 24 sectors, 0xFFFE erases 0 to 11 and 0xFFFD erases 12 to 23.
            const int from = n == 0xFFFE ? 0 : half;
            for (int u = from; u < from + half; ++u)
                eraseUnit(u);
        } else {
            for (int unit : list)
                eraseUnit(unit);
        }
        out.append(kAck);
        toCommand();
        return;
    }
    case ProtectCount:
        m_state = ProtectList;
        m_need = quint8(m_frame.at(0)) + 3;
        return;
    case ProtectList:
        out.append(checksumOk(m_frame) ? kAck : kNack);
        // The restart comes before the signal, so a directly connected slot finds the device
        // waiting for synchronisation.
        reset();
        emit systemReset();
        return;
    default:
        toCommand();
        return;
    }
}

// On refusal the exchange is already closed through toCommand(), so the caller just returns; on
// success the caller picks the next state. The range is tested for one byte only, since the block
// length is not known yet.
bool BootloaderEmulator::takeAddress(QByteArray &out, const std::function<bool(quint32)> &refused)
{
    m_address = bigEndian32(m_frame);
    if (!checksumOk(m_frame) || !addressValid(m_address, 1) || (refused && refused(m_address))) {
        out.append(kNack);
        toCommand();
        return false;
    }
    out.append(kAck);
    return true;
}
