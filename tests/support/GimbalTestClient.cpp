/*
 * Sends MAVLink frames over one of three transports and collects what comes back. A successful
 * open call sets m_kind, which picks the transport for writing, while received bytes from each of
 * them go through feed() into one raw log and one frame list. Waiting runs the event loop on the
 * calling thread, so a simulator living in the same thread can answer meanwhile.
 */
#include "GimbalTestClient.h"

#include "mavlink/MavlinkFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QThread>

#include <cstring>

GimbalTestClient::GimbalTestClient(QObject *parent)
    : QObject(parent)
    , m_serial(this)
    , m_udp(this)
    , m_tcp(this)
{
    connect(&m_serial, &QSerialPort::readyRead, this, [this] { feed(m_serial.readAll()); });
    connect(&m_tcp, &QTcpSocket::readyRead, this, [this] { feed(m_tcp.readAll()); });
    connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
        // One readyRead can stand for several datagrams, and Qt does not signal again while one is
        // left unread, so the queue is emptied each time.
        while (m_udp.hasPendingDatagrams())
            feed(m_udp.receiveDatagram().data());
    });
}

bool GimbalTestClient::openSerial(const QString &path)
{
    m_serial.setPortName(path);
    m_serial.setBaudRate(115200);
    if (!m_serial.open(QIODevice::ReadWrite))
        return false;
    m_kind = Serial;
    return true;
}

bool GimbalTestClient::openUdp(const QHostAddress &peer, quint16 peerPort)
{
    // Port 0 lets the system choose a free local port; being bound to loopback, the socket reaches
    // only peers on this machine.
    if (!m_udp.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return false;
    m_peer = peer;
    m_peerPort = peerPort;
    m_kind = Udp;
    return true;
}

bool GimbalTestClient::openTcp(const QHostAddress &peer, quint16 peerPort)
{
    m_tcp.connectToHost(peer, peerPort);
    if (!m_tcp.waitForConnected(3000))
        return false;
    m_kind = Tcp;
    return true;
}

// Received frames and raw bytes stay readable after closing; only clear() drops them.
void GimbalTestClient::close()
{
    m_serial.close();
    m_udp.close();
    m_tcp.abort();
    m_kind = None;
}

void GimbalTestClient::writeRaw(const QByteArray &bytes)
{
    switch (m_kind) {
    case Serial:
        m_serial.write(bytes);
        // Pushes the bytes out now, without waiting for the caller to return to the event loop.
        m_serial.flush();
        break;
    case Udp:
        m_udp.writeDatagram(bytes, m_peer, m_peerPort);
        break;
    case Tcp:
        m_tcp.write(bytes);
        m_tcp.flush();
        break;
    case None:
        break;
    }
}

void GimbalTestClient::send(mavlink_message_t msg)
{
    m_out.finalize(msg, m_sysid, m_compid, m_v1);
    writeRaw(MavlinkFrame::toBytes(msg));
}

// The payload must fit msg.payload and its size a uint8_t, as neither is checked here. The compid
// argument is used instead of the one from setIdentity(), and the setVersion1() choice plays no
// part.
void GimbalTestClient::sendLegacy(quint32 msgid, const QByteArray &payload, quint8 compid, quint8 crcExtra)
{
    mavlink_message_t msg;
    msg.msgid = msgid;
    msg.len = uint8_t(payload.size());
    std::memcpy(msg.payload, payload.constData(), size_t(payload.size()));
    m_out.finalizeLegacy(msg, m_sysid, compid, crcExtra);
    writeRaw(MavlinkFrame::toBytes(msg));
}

void GimbalTestClient::feed(const QByteArray &bytes)
{
    m_raw += bytes;
    m_channel.parse(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                    [this](const mavlink_message_t &m) { m_frames.append(m); });
}

// Frames already received are scanned before the clock is read, so a timeout of 0 still finds an
// earlier match. Taking count() before a send and passing it as `from` leaves out older frames.
// The index stays valid until clear().
int GimbalTestClient::waitFor(const Match &match, int timeoutMs, int from)
{
    QElapsedTimer clock;
    clock.start();
    int scanned = from;
    for (;;) {
        for (; scanned < m_frames.size(); ++scanned)
            if (match(m_frames.at(scanned)))
                return scanned;
        if (clock.elapsed() > timeoutMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the short sleep keeps the wait
        // from using a whole core.
        QThread::msleep(1);
    }
}

void GimbalTestClient::pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Runs for the full time whatever arrives; with 0 no events are processed at all.
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QList<mavlink_message_t> GimbalTestClient::frames(quint32 msgid, int from) const
{
    QList<mavlink_message_t> out;
    for (int i = from; i < m_frames.size(); ++i)
        if (m_frames.at(i).msgid == msgid)
            out.append(m_frames.at(i));
    return out;
}

void GimbalTestClient::clear()
{
    m_frames.clear();
    m_raw.clear();
}

GimbalTestClient::Match GimbalTestClient::id(quint32 msgid)
{
    return [msgid](const mavlink_message_t &m) { return m.msgid == msgid; };
}
