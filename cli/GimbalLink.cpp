#include "cli/GimbalLink.h"

#include "links/tcpSocketConnection.h"
#include "links/v_serialport.h"
#include "session/messagesManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTimer>

GimbalLink::GimbalLink(QObject *parent)
    : QObject(parent)
    , m_session(std::make_unique<messagesManager>())
{
}

GimbalLink::~GimbalLink()
{
    close();
}

QStringList GimbalLink::candidatePorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, v_serialport::settingsOrganisation(),
                    v_serialport::settingsApplication());
    for (const QString &extra : store.value(v_serialport::extraPortsSettingsKey()).toStringList())
        if (!extra.isEmpty() && !ports.contains(extra))
            ports << extra;
    return ports;
}

bool GimbalLink::openSerial(const QString &path)
{
    m_serial = std::make_unique<v_serialport>();
    v_serialport *serial = m_serial.get();
    messagesManager *session = m_session.get();
    // The application's serial rows.
    connect(serial, &v_serialport::mavlink_data_ready, session, &messagesManager::processProtocolMessageReceived);
    connect(session, &messagesManager::messageReadyToSendToLink, serial, &v_serialport::send_message_to_comport);
    connect(serial, &v_serialport::isSocketConnectedChanged, session, &messagesManager::updateSocketConnectionStatus);
    connect(session, &messagesManager::isMavlinkV1ProtocolChanged, serial, &v_serialport::changeBaudrateForMavlinkV1);
    connect(session, &messagesManager::isSystemConnectedChanged, serial, &v_serialport::sys_connected);
    connect(serial, &v_serialport::hardwareConnected, session, &messagesManager::requestHeartbeatStream);
    serial->set_portname(path);
    serial->openSerialPort(false);
    m_where = path;
    return serial->get_serial_status();
}

bool GimbalLink::openUdp(const QString &host, quint16 port)
{
    m_socket = std::make_unique<tcpSocketConnection>();
    tcpSocketConnection *socket = m_socket.get();
    messagesManager *session = m_session.get();
    // The application's Wi-Fi rows.
    connect(socket, &tcpSocketConnection::protocolMessageReadyToProcess, session,
            &messagesManager::processProtocolMessageReceived);
    connect(session, &messagesManager::messageReadyToSendToLink, socket,
            &tcpSocketConnection::protocolMessageReadyToSend);
    connect(socket, &tcpSocketConnection::isSocketConnectedChanged, session,
            &messagesManager::updateSocketConnectionStatus);
    connect(socket, &tcpSocketConnection::checkUDPNetwork, session, &messagesManager::requestUDPNetwork);
    connect(session, &messagesManager::connection_broken, socket, &tcpSocketConnection::connectionBroken_tryFixed);
    socket->tryUDP_Connect(host, QString::number(port));
    m_where = QStringLiteral("%1:%2").arg(host).arg(port);
    m_session->requestHeartbeatStream();
    return true;
}

void GimbalLink::close()
{
    if (m_serial)
        m_serial->closeSerialPort();
    if (m_socket)
        m_socket->disconnect();
}

bool GimbalLink::waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool GimbalLink::waitConnected(int ms)
{
    return waitFor([this] { return m_session->isSystemConnected(); }, ms);
}

bool GimbalLink::waitParameters(int ms)
{
    return waitFor([this] { return m_session->paramsReadyToSet() || m_session->paramLoadFailed(); }, ms)
        && m_session->paramsReadyToSet();
}
