// The camera module updater driven by arbitrary module behaviour: transfer
// ticks interleaved with heartbeats, acknowledgements, bootloader replies,
// file-transfer answers (matching, late or random sequence numbers, any
// opcode) and raw bytes. Whatever the module does, the updater stays inside
// its states, never writes past its chunk list, and reports progress 0-100.

#include "firmware/ModuleFirmwareUpdater.h"
#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

QString imagePath()
{
    static const QString path = [] {
        static QTemporaryDir dir; // removed when the fuzzer exits
        const QString p = dir.filePath(QStringLiteral("image.bin"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        // With writes of up to 220 bytes, 441 bytes split into two full chunks and a last one of a
        // single byte, so the short chunk is covered too.
        QByteArray bytes(441, '\0');
        // The pattern repeats only every 256 bytes, so the chunks differ from their first byte on:
        // 0 at offset 0, 4 at 220 (1540 mod 256), 8 at 440. A chunk sent under the wrong offset
        // shows in its contents.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        f.write(bytes);
        return p;
    }();
    return path;
}

// Reads past the end give 0, so a case may take its arguments without asking more() first. The
// loop still ends, as each round uses up the byte that picks the case.
struct Input
{
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool more() const { return pos < size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    uint16_t word() { return uint16_t(byte() | (byte() << 8)); }
};

void feed(ModuleFirmwareUpdater &cam, MavlinkChannel &module, mavlink_message_t msg)
{
    // Framed as coming from the module itself: system 1 and the module's component id.
    module.finalize(msg, 1, ModuleFirmwareUpdater::moduleComponentId, false);
    cam.receiveBinaryHandle(MavlinkFrame::toBytes(msg));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    imagePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ModuleFirmwareUpdater cam;
    MavlinkChannel module;
    bool badPercent = false;
    // The flag latches: a later percentage within range does not clear it before the loop tests
    // it.
    QObject::connect(&cam, &ModuleFirmwareUpdater::sig_binaryFw_percent,
                     [&](int p) { badPercent |= p < 0 || p > 100; });
    if (!cam.check_browse_file(imagePath()))
        std::abort();
    const quint32 fileSize = cam.selectedFile().fileSize();
    QByteArray image;
    for (const BinaryChunk &c : cam.selectedFile().chunks())
        image += c.bytes;

    // Writes go out in file order, each chunk whole, none skipped; repeats allowed.
    qint64 lastOffset = -1;
    int lastSize = 0;
    QObject::connect(&cam, &ModuleFirmwareUpdater::binaryFW_write_to_queue, [&](const mavlink_message_t &m) {
        if (m.msgid != mavlink::FileTransferProtocol::kId)
            return;
        const auto h = mavlink::FileTransferHeader::fromMessage(mavlink::FileTransferProtocol::unpack(m));
        if (h.opcode == mavlink::FileTransferHeader::CreateFile) {
            // After a CreateFile only offset 0 is accepted, so a transfer that starts over is
            // checked from its beginning.
            lastOffset = -1;
            lastSize = 0;
            return;
        }
        if (h.opcode != mavlink::FileTransferHeader::WriteFile)
            return;
        // Accepts the last write again or the one straight after it. Following 220 bytes at offset
        // 220, both 220 and 440 pass; before the first write only 0 does.
        if (qint64(h.offset) != lastOffset && qint64(h.offset) != (lastOffset < 0 ? 0 : lastOffset + lastSize))
            std::abort();
        if (h.size != qMin<quint32>(220, fileSize - h.offset))
            std::abort();
        if (QByteArray(reinterpret_cast<const char *>(h.data), h.size) != image.mid(int(h.offset), h.size))
            std::abort();
        lastOffset = h.offset;
        lastSize = h.size;
    });

    mavlink::Heartbeat hb;
    feed(cam, module, hb.packed());
    cam.binary_upgrade_start();

    Input in{data, size};
    while (in.more()) {
        switch (in.byte() % 7) {
        case 0:
        case 1:
            cam.processSendFileBinary();
            break;
        case 2:
            feed(cam, module, hb.packed());
            break;
        case 3: {
            mavlink::CommandAck ack;
            ack.command = 246;
            ack.result = in.byte() % 5;
            feed(cam, module, ack.packed());
            break;
        }
        case 4: {
            mavlink::SerialControl sc;
            // An even byte leads to a 16-bit value, at most 65535, which can never equal 115200.
            sc.baudrate = (in.byte() & 1) ? 115200u : in.word();
            feed(cam, module, sc.packed());
            break;
        }
        case 5: {
            mavlink::FileTransferHeader h;
            const uint8_t how = in.byte();
            const uint16_t pending = cam.currentRequest().seq_number;
            // A value of 129 has remainder 0 and its top bit set: the pending number with an
            // opcode from the input. Remainder 1 gives the number before, where 0 wraps to 65535.
            h.seq_number = how % 3 == 0 ? pending : how % 3 == 1 ? uint16_t(pending - 1) : in.word();
            h.opcode = (how & 0x80) ? in.byte() : 128;
            h.size = in.byte();
            h.offset = in.word();
            mavlink::FileTransferProtocol ftp;
            h.writeTo(ftp);
            feed(cam, module, ftp.packed());
            break;
        }
        default: {
            const size_t n = in.byte() % 64;
            QByteArray raw;
            for (size_t i = 0; i < n && in.more(); ++i)
                raw.append(char(in.byte()));
            cam.receiveBinaryHandle(raw);
            break;
        }
        }
        // Tested after every event, so an abort points at the event that caused it. Only the upper
        // ends are compared, which relies on these two being the highest values of their enums.
        if (cam.state() > ModuleFirmwareUpdater::StateIdle || cam.step() > ModuleFirmwareUpdater::StepTerminate
            || badPercent)
            std::abort();
    }
    return 0;
}
