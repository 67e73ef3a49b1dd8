// Arbitrary messages from "the tool" into the virtual gimbal and its camera
// module, framed correctly so they reach the handlers, and arbitrary bytes
// through its channel parser and bootloader trigger. Nothing may crash, the
// parameters stay 90, and a module transfer never grows past its announced size.

#include "sim/BootloaderEntryDetector.h"
#include "sim/CameraModule.h"
#include "sim/GimbalChannel.h"
#include "sim/ParameterSet.h"
#include "sim/VirtualGimbal.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {

const quint32 kIds[] = {0, 20, 21, 23, 66, 76, 110, 119, 120, 122, 126, 154, 157, 161};

struct Peers
{
    Peers()
        : gimbal(model())
        , camera(1)
    {
        GimbalTiming t;
        t.paramPaceMs = 0;
        gimbal.setTiming(t);
        gimbal.powerOn();
        camera.start();
    }
    static GimbalModel model()
    {
        GimbalModel m;
        GimbalModel::find(QStringLiteral("wren-u"), &m);
        return m;
    }
    VirtualGimbal gimbal;
    CameraModule camera;
    GimbalChannel channel;
    BootloaderEntryDetector detector;
};

Peers &peers()
{
    static Peers p;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

// Byte 0 picks the id, byte 1 flags (bit 0 version-1 framing, bit 1 sender
// component 140, bit 2 also feed the raw input to the parser); the rest is the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Peers &p = peers();
    SimMessage m;
    m.messageId = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
    m.version1 = data[1] & 1;
    m.systemId = 240;
    m.componentId = (data[1] & 2) ? 140 : 250;
    m.payload = QByteArray(reinterpret_cast<const char *>(data + 2), int(qMin<size_t>(size - 2, 255)));
    // Through a real frame, as the transports deliver it.
    GimbalChannel sender;
    const QByteArray frame = sender.frame(m);
    for (const SimMessage &got : p.channel.parse(frame)) {
        p.gimbal.handleMessage(got);
        p.camera.handleMessage(got);
    }
    if (data[1] & 4) {
        const QByteArray raw(reinterpret_cast<const char *>(data), int(size));
        for (const SimMessage &got : p.channel.parse(raw))
            p.gimbal.handleMessage(got);
        p.detector.onBlock(raw, qint64(size));
    }
    QCoreApplication::processEvents();

    if (p.gimbal.parameters().values().size() != ParameterSet::Count) {
        std::fprintf(stderr, "parameter count changed\n");
        std::abort();
    }
    const ModuleUpdateReceiver &mod = p.gimbal.moduleUpdate();
    if (quint32(mod.image().size()) > mod.announcedSize()) {
        std::fprintf(stderr, "module image beyond its announced size\n");
        std::abort();
    }
    if (p.camera.receivedFile().size() > 16 * 1024 * 1024) {
        std::fprintf(stderr, "camera file beyond its limit\n");
        std::abort();
    }
    return 0;
}
