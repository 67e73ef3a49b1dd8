#include "links/ReconnectPolicy.h"

#include "links/WifiLink.h"
#include "links/SerialLink.h"

ReconnectPolicy::ReconnectPolicy(SerialLink *serial, WifiLink *socket, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
    , m_socket(socket)
{
    m_clock.start();
    m_retry.setInterval(2000);
    connect(&m_retry, &QTimer::timeout, this, &ReconnectPolicy::attempt);
    // Which link carried the gimbal: the one its bytes came in on last.
    connect(m_serial, &SerialLink::mavlink_data_ready, this, [this](const QByteArray &data) {
        if (!data.isEmpty())
            m_lastSerialData = m_clock.elapsed();
    });
    if (m_socket) {
        connect(m_socket, &WifiLink::protocolMessageReadyToProcess, this,
                [this] { m_lastWifiData = m_clock.elapsed(); });
    }
    connect(m_serial, &SerialLink::auto_connect_failed, this, &ReconnectPolicy::scanFailed);
}

void ReconnectPolicy::setRetryInterval(int ms)
{
    m_retry.setInterval(qMax(10, ms));
}

void ReconnectPolicy::systemConnectedChanged(bool connected)
{
    if (connected) {
        const bool serial = m_serial->get_serial_status() && m_lastSerialData >= 0
            && m_lastSerialData >= m_lastWifiData;
        m_connected = true;
        m_port = serial ? m_serial->currentPortName() : QString();
        stopSearching();
        return;
    }
    const bool wasConnected = m_connected;
    m_connected = false;
    if (wasConnected && !m_port.isEmpty())
        startSearching();
}

void ReconnectPolicy::connectSerial(const QString &portName, bool resetGimbal)
{
    stopSearching();
    m_connected = false;
    m_port.clear();
    m_serial->set_portname(portName);
    // The port is closed now: settle normal settings first, so that this is
    // the one open, in normal mode, even after a failed upgrade-mode reopen.
    m_serial->change_parity_4_normal();
    m_serial->openSerialPort(resetGimbal);
}

void ReconnectPolicy::disconnectSerial()
{
    stopSearching();
    m_connected = false;
    m_port.clear();
    m_serial->closeSerialPort();
}

void ReconnectPolicy::startSearching()
{
    m_tries = 0;
    m_ticks = 0;
    m_scanning = false;
    const bool was = isSearching();
    m_retry.start();
    if (!was)
        emit searchingChanged(true);
}

void ReconnectPolicy::stopSearching()
{
    const bool was = isSearching();
    m_retry.stop();
    m_scanning = false;
    if (was)
        emit searchingChanged(false);
}

void ReconnectPolicy::attempt()
{
    ++m_ticks;
    if (m_connected || m_port.isEmpty()) {
        stopSearching();
        return;
    }
    if (m_serial->isUpgradeMode() || m_scanning)
        return; // the flasher's port, or the scan is stepping through the ports
    ++m_attempts;
    if (m_tries >= m_sameDeviceTries) {
        m_tries = 0;
        m_scanning = true;
        m_serial->start_auto_connect();
        return;
    }
    ++m_tries;
    m_serial->set_portname(m_port);
    m_serial->openSerialPort_autoconnect();
}

void ReconnectPolicy::scanFailed()
{
    // Only the scans this class started; the start-up search has its own screens.
    if (m_scanning)
        m_scanning = false;
}
