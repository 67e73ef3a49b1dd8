// Throughput of the two links on this machine: bytes from a pseudo-terminal
// through SerialLink, and MAVLink-sized datagrams from a loopback peer
// through WifiLink (with the sender check). Prints its figures.
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "sim/PseudoTerminal.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

namespace {

void serialThroughput()
{
    PseudoTerminal pty;
    SerialLink link;
    link.set_portname(pty.slavePath());
    link.openSerialPort(false);
    qint64 got = 0;
    int chunks = 0;
    QObject::connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) {
        got += d.size();
        ++chunks;
    });
    const QByteArray block(2048, 'x');
    const qint64 total = 16 * 1024 * 1024;
    qint64 sent = 0;
    QElapsedTimer clock;
    clock.start();
    while (got < total && clock.elapsed() < 30000) {
        if (sent - got < 8192 && sent < total) {
            pty.write(block);
            sent += block.size();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const double secs = clock.elapsed() / 1000.0;
    std::printf("serial: %lld bytes in %.2f s = %.1f MB/s, %d chunks, %.0f bytes per chunk\n",
                static_cast<long long>(got), secs, got / secs / 1e6, chunks, chunks ? double(got) / chunks : 0.0);
}

void datagramRate()
{
    QUdpSocket peer;
    peer.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    WifiLink link;
    link.tryUDP_Connect(QStringLiteral("127.0.0.2"), QString::number(peer.localPort()));
    int got = 0;
    QObject::connect(&link, &WifiLink::protocolMessageReadyToProcess, [&](const QByteArray &) { ++got; });
    const QByteArray frame(280, '\xfd'); // the longest MAVLink 2 frame
    const int total = 100000;
    const int window = 32; // in flight at once, well inside the 131072-byte receive buffer
    int sent = 0;
    QElapsedTimer clock, idle;
    clock.start();
    idle.start();
    int lastGot = 0;
    while (got < total && idle.elapsed() < 500) {
        while (sent < total && sent - got < window) {
            peer.writeDatagram(frame, QHostAddress(QStringLiteral("127.0.0.1")), peer.localPort());
            ++sent;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (got != lastGot) {
            lastGot = got;
            idle.restart();
        }
    }
    const double secs = clock.elapsed() / 1000.0;
    std::printf("datagrams: %d of %d frames of 280 bytes in %.2f s = %.0f per s (%.1f MB/s)\n", got, sent, secs,
                got / secs, got * 280.0 / secs / 1e6);
}

} // namespace

int main(int argc, char *argv[])
{
    // The links write the peer's address to the user's store: keep it away from the real one.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestEnv::setApplicationIdentity();
    serialThroughput();
    datagramRate();
    return 0;
}
