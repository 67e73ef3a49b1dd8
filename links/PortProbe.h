#pragma once

#include "mavlink/MavlinkChannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>

// One candidate serial port during a search: opened with the link's settings
// and listened to for a gimbal heartbeat. What arrives is kept, so the port
// that wins hands the session every byte, the heartbeat that decided included.
class PortProbe : public QObject
{
    Q_OBJECT
public:
    explicit PortProbe(const QString &name, QObject *parent = nullptr);

    // Opens with the given line settings; false with the port's error when it
    // cannot be opened.
    bool open(qint32 baudRate, QSerialPort::Parity parity);
    QString name() const { return m_port->portName(); }
    QSerialPort *port() const { return m_port; }
    // Time since the open.
    qint64 age() const { return m_opened.elapsed(); }
    bool heardGimbal() const { return m_heardGimbal; }
    // The device went away (unplugged, the far side of a pseudo-terminal closed).
    bool isGone() const { return m_gone; }

    void write(const char *data, qint64 length);
    // Gives up the open port and what it received; the probe is spent after.
    QSerialPort *takePort(QByteArray *received);

signals:
    void gimbalHeard(PortProbe *probe);
    void gone(PortProbe *probe);

private:
    void read();
    void error(QSerialPort::SerialPortError error);

    QSerialPort *m_port;
    MavlinkChannel m_channel;
    QByteArray m_received;
    QElapsedTimer m_opened;
    bool m_heardGimbal = false;
    bool m_gone = false;
};
