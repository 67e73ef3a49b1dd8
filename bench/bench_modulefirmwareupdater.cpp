// Camera module update figures: transfer rate against the virtual gimbal's
// camera module over a pseudo-terminal (real serial link, the session's 10 ms send queue)
// at the 50 ms stop-and-wait tick and at shorter ticks, and the time to cut a
// large image into chunks. Prints its figures.
#include "app/Wiring.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "firmware/ModuleImageFile.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Draws from the global generator, so the image differs on each call.
QByteArray randomBytes(int n)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Replaces any file of that name. The QFile closes as it goes out of scope, so the content is
// flushed before the caller gets the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Sends one random image of the given size to the simulated camera module and prints how long it
// took. The updater's messages travel through the session and the serial link, and the simulator's
// fileReceived signal marks the end.
void transfer(const QTemporaryDir &dir, int bytes, int tickMs)
{
    SimConfig config;
    GimbalModel::find(QStringLiteral("wren-u"), &config.model);
    config.serial = true;
    config.camera = true;
    // A quick heartbeat and a short reboot keep the waiting before the transfer small; the reboot
    // counts in the total but not in the file phase.
    config.timing.heartbeatMs = 100;
    config.timing.rebootMs = 300;
    GimbalSimulator sim;
    QString error;
    if (!sim.start(config, &error)) {
        std::printf("simulator: %s\n", qPrintable(error));
        return;
    }
    SerialLink serial;
    GimbalSession session;
    ModuleFirmwareUpdater cam;
    cam.setTransferInterval(tickMs);
    QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &serial, &SerialLink::send_message_to_comport);
    Wiring::serialLinkToModuleUpdater(&serial, &cam);
    Wiring::moduleUpdaterToSession(&session, &cam);
    serial.set_portname(sim.serialPath());
    serial.openSerialPort(false);

    // Counts the file transfer messages handed to the queue. The time of the first one separates
    // the reboot and check from the file phase.
    int requests = 0;
    qint64 firstCreateMs = -1;
    QElapsedTimer clock;
    QObject::connect(&cam, &ModuleFirmwareUpdater::binaryFW_write_to_queue, [&](const mavlink_message_t &m) {
        if (m.msgid != mavlink::FileTransferProtocol::kId)
            return;
        ++requests;
        if (firstCreateMs < 0)
            firstCreateMs = clock.elapsed();
    });
    bool done = false, intact = false;
    // Fires for a damaged file too, so done only ends the wait; the result line also compares the
    // received bytes with the image.
    QObject::connect(sim.camera(), &CameraModule::fileReceived, [&](const QByteArray &, bool complete) {
        done = true;
        intact = complete;
    });

    const QByteArray image = randomBytes(bytes);
    // The module has to be heard before an upgrade can start. The file is written and checked only
    // once the heartbeat has been seen.
    if (!QTest::qWaitFor([&] { return cam.isHeartbeatSeen(); }, 5000)
        || !cam.check_browse_file(writeFile(dir, QStringLiteral("bench.bin"), image))) {
        std::printf("no module or no file\n");
        return;
    }
    clock.start();
    cam.binary_upgrade_start();
    // After a timeout the figures are still printed, with the time spent so far.
    if (!QTest::qWaitFor([&] { return done; }, 120000))
        std::printf("transfer of %d bytes at a %d ms tick did not finish\n", bytes, tickMs);
    const qint64 totalMs = clock.elapsed();
    // With a total of 5200 ms and a first request at 700 ms, the file phase is 4500 ms, and 22000
    // bytes give about 4889 bytes/s.
    const qint64 fileMs = totalMs - firstCreateMs;
    const int chunks = cam.selectedFile().chunkCount();
    std::printf("transfer %6d bytes, tick %2d ms: %s, total %6lld ms (reboot and check %5lld ms), "
                "file phase %6lld ms = %7.0f bytes/s, %d file requests for %d chunks + create + terminate\n",
                bytes, tickMs, intact && sim.camera()->receivedFile() == image ? "intact" : "DAMAGED", totalMs,
                firstCreateMs, fileMs, fileMs > 0 ? bytes * 1000.0 / fileMs : 0.0, requests, chunks);
}

// Creating and writing the image happens before the clock starts, so the figure covers only load,
// averaged over five rounds on one object.
void chunking(const QTemporaryDir &dir, int bytes)
{
    const QString path = writeFile(dir, QStringLiteral("large.bin"), randomBytes(bytes));
    ModuleImageFile file;
    QElapsedTimer clock;
    clock.start();
    const int rounds = 5;
    for (int i = 0; i < rounds; ++i)
        file.load(path);
    std::printf("chunking %d bytes into %d chunks: %.1f ms per load\n", bytes, file.chunkCount(),
                double(clock.elapsed()) / rounds);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(TestEnv::tempRoot() + QStringLiteral("/bench-camera-XXXXXX"));
    // The size stays the same and only the tick changes, so the three lines can be compared
    // directly.
    transfer(dir, 22000, 50);
    transfer(dir, 22000, 20);
    transfer(dir, 22000, 10);
    chunking(dir, 8 * 1024 * 1024);
    return 0;
}
