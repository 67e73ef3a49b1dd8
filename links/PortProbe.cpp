#include "links/PortProbe.h"

#include "mavlink/MavlinkCodec.h"

namespace {
// A silent port is listened to for seconds; a chatty non-gimbal device must
// not grow the buffer without end while it is.
constexpr int kMaxKept = 64 * 1024;
} // namespace

PortProbe::PortProbe(const QString &name, QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    m_port->setPortName(name);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    connect(m_port, &QSerialPort::readyRead, this, &PortProbe::read);
    connect(m_port, &QSerialPort::errorOccurred, this, &PortProbe::error);
}

bool PortProbe::open(qint32 baudRate, QSerialPort::Parity parity)
{
    m_port->setBaudRate(baudRate, QSerialPort::AllDirections);
    m_port->setParity(parity);
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    // Whatever the device buffered while nobody had it open is old.
    m_port->clear(QSerialPort::AllDirections);
    m_opened.start();
    return true;
}

void PortProbe::write(const char *data, qint64 length)
{
    if (m_port->isOpen() && !m_gone)
        m_port->write(data, length);
}

void PortProbe::read()
{
    const QByteArray data = m_port->readAll();
    if (data.isEmpty())
        return;
    m_received += data;
    if (m_received.size() > kMaxKept && !m_heardGimbal)
        m_received.remove(0, m_received.size() - kMaxKept);
    if (m_heardGimbal)
        return;
    m_channel.parse(reinterpret_cast<const uint8_t *>(data.constData()), std::size_t(data.size()),
                    [this](const mavlink_message_t &msg) {
                        if (msg.msgid == 0 && MavlinkCodec::isGimbalComponent(msg.compid))
                            m_heardGimbal = true;
                    });
    if (m_heardGimbal)
        emit gimbalHeard(this);
}

void PortProbe::error(QSerialPort::SerialPortError error)
{
    if (m_gone || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError))
        return;
    // Qt repeats a read error on a live port now and then; only a port that
    // stops being readable is gone. Either way the probe is not worth keeping.
    m_gone = true;
    emit gone(this);
}

QSerialPort *PortProbe::takePort(QByteArray *received)
{
    disconnect(m_port, nullptr, this, nullptr);
    QSerialPort *port = m_port;
    port->setParent(nullptr);
    m_port = new QSerialPort(this);
    if (received)
        *received = m_received;
    m_received.clear();
    return port;
}
