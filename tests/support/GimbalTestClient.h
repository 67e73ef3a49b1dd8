#pragma once

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkMessage.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>
#include <functional>

// A plain MAVLink peer for tests of the virtual gimbal: opens a serial
// device, a datagram socket or a stream, frames what the test sends with the
// shared codec and collects every valid frame that comes back.
class GimbalTestClient : public QObject
{
    Q_OBJECT
public:
    using Match = std::function<bool(const mavlink_message_t &)>;

    explicit GimbalTestClient(QObject *parent = nullptr);

    bool openSerial(const QString &path);
    bool openUdp(const QHostAddress &peer, quint16 peerPort);
    bool openTcp(const QHostAddress &peer, quint16 peerPort);
    void close();

    void setIdentity(quint8 sysid, quint8 compid)
    {
        m_sysid = sysid;
        m_compid = compid;
    }
    void setVersion1(bool v1) { m_v1 = v1; }
    // Finalizes (msgid, len and payload set) and sends one message.
    void send(mavlink_message_t msg);
    void sendLegacy(quint32 msgid, const QByteArray &payload, quint8 compid, quint8 crcExtra);
    void writeRaw(const QByteArray &bytes);

    // Waits until a frame received at or after index `from` matches; returns its index or -1.
    int waitFor(const Match &match, int timeoutMs, int from = 0);
    // Processes events for ms milliseconds.
    void pump(int ms);
    int count() const { return m_frames.size(); }
    const mavlink_message_t &at(int i) const { return m_frames.at(i); }
    QList<mavlink_message_t> frames(quint32 msgid, int from = 0) const;
    QByteArray rawReceived() const { return m_raw; }
    void clear();
    uint32_t parseErrors() const { return m_channel.parseErrors(); }

    static Match id(quint32 msgid);

private:
    void feed(const QByteArray &bytes);

    QSerialPort m_serial;
    QUdpSocket m_udp;
    QTcpSocket m_tcp;
    QHostAddress m_peer;
    quint16 m_peerPort = 0;
    enum Kind {
        None,
        Serial,
        Udp,
        Tcp
    } m_kind = None;
    MavlinkChannel m_channel;
    MavlinkChannel m_out;
    QList<mavlink_message_t> m_frames;
    QByteArray m_raw;
    quint8 m_sysid = 240;
    quint8 m_compid = 250;
    bool m_v1 = false;
};
