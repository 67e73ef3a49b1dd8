/*
 * Joins a session to a serial or Wi-Fi link through Qt signals and waits on the session by running
 * the event loop. Received bytes go two ways: to the session, and to watch(), which notes who sent
 * heartbeats so that silenceReason() can explain a failed wait. A successful open means only that
 * the device or socket is ready; waitConnected() tells whether a gimbal answered, and
 * waitParameters() comes after that.
 */
#include "cli/GimbalLink.h"

#include "cli/Interruption.h"

#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTimer>

GimbalLink::GimbalLink(QObject *parent)
    : QObject(parent)
    , m_session(std::make_unique<GimbalSession>())
{
    // The console program writes only what its command names.
    m_session->setEndOfLoadCorrections(false);
}

GimbalLink::~GimbalLink()
{
    // Shuts the links while every member still exists. The members then go in reverse order of
    // declaration, so both links are destroyed before the session they are connected to.
    close();
}

QStringList GimbalLink::candidatePorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    // The names come from SerialLink, so this reads the store that holds its settings and not one
    // named after the console program.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, SerialLink::settingsOrganisation(),
                    SerialLink::settingsApplication());
    for (const QString &extra : store.value(SerialLink::extraPortsSettingsKey()).toStringList())
        if (!extra.isEmpty() && !ports.contains(extra))
            ports << extra;
    return ports;
}

bool GimbalLink::openSerial(const QString &path)
{
    m_serial = std::make_unique<SerialLink>();
    SerialLink *serial = m_serial.get();
    GimbalSession *session = m_session.get();
    // The application's serial rows.
    connect(serial, &SerialLink::mavlink_data_ready, session, &GimbalSession::processProtocolMessageReceived);
    connect(serial, &SerialLink::mavlink_data_ready, this, &GimbalLink::watch);
    // Makes the outgoing connection, or leaves it out if muting was asked for before the port was
    // opened. All connections are made before openSerialPort(), so signals it emits while opening
    // already reach the session.
    setSessionMuted(m_muted);
    connect(serial, &SerialLink::isSocketConnectedChanged, session, &GimbalSession::updateSocketConnectionStatus);
    connect(session, &GimbalSession::isMavlinkV1ProtocolChanged, serial, &SerialLink::changeBaudrateForMavlinkV1);
    connect(session, &GimbalSession::isSystemConnectedChanged, serial, &SerialLink::sys_connected);
    connect(session, &GimbalSession::gimbalLinkChanged, serial, &SerialLink::gimbalLinkChanged);
    connect(serial, &SerialLink::hardwareConnected, session, &GimbalSession::requestHeartbeatStream);
    serial->set_portname(path);
    serial->openSerialPort(false);
    m_where = path;
    // The outcome is read from the port's state after the attempt. The reason falls back to a
    // general sentence, so openFailure() is not empty after a failed open.
    if (!serial->get_serial_status()) {
        m_openFailure = serial->openFailure();
        if (m_openFailure.isEmpty())
            m_openFailure = QStringLiteral("%1 could not be opened.").arg(path);
        return false;
    }
    return true;
}

void GimbalLink::watch(const QByteArray &bytes)
{
    m_watchChannel.parse(reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()),
                         [this](const mavlink_message_t &msg) {
                             // Message id 0 is MAVLink's HEARTBEAT. The set keeps one entry per
                             // sending system however often it repeats, and is not emptied during
                             // the life of this object.
                             if (msg.msgid == 0)
                                 m_heartbeatSystems.insert(msg.sysid);
                         });
}

// Meant for use after waitConnected() has failed: any heartbeat seen by then came from a system
// the session did not accept. The cases go from most to least evidence: heartbeats, other frames,
// nothing. `ms` is only printed, 1500 as "1.5 s".
QString GimbalLink::silenceReason(int ms) const
{
    const QString within = QStringLiteral("%1 s").arg(ms / 1000.0, 0, 'f', 1);
    if (!m_heartbeatSystems.isEmpty()) {
        QStringList ids;
        for (int id : m_heartbeatSystems)
            ids << QString::number(id);
        // A QSet has no fixed order, so sorting keeps the message the same from run to run. The
        // ids are sorted as text, which puts 10 before 2.
        ids.sort();
        return QStringLiteral("heartbeats came only from MAVLink system %1, which the tool does not take for a "
                              "gimbal (system 1 is an autopilot's)")
            .arg(ids.join(QStringLiteral(", ")));
    }
    if (m_watchChannel.framesReceived() > 0)
        return QStringLiteral("MAVLink frames came, but no heartbeat within %1").arg(within);
    return QStringLiteral("no MAVLink heartbeat within %1").arg(within);
}

void GimbalLink::setSessionMuted(bool muted)
{
    m_muted = muted;
    if (!m_serial)
        return;
    // Dropping the old connection first keeps a repeated unmute from connecting twice, which would
    // send each frame twice. Only the outgoing path is cut; received bytes still reach the session
    // and watch().
    disconnect(m_sessionToSerial);
    if (!muted)
        m_sessionToSerial = connect(m_session.get(), &GimbalSession::messageReadyToSendToLink, m_serial.get(),
                                    &SerialLink::send_message_to_comport);
}

bool GimbalLink::serialOpen() const
{
    return m_serial && m_serial->get_serial_status();
}

bool GimbalLink::openUdp(const QString &host, quint16 port, int localPort)
{
    m_socket = std::make_unique<WifiLink>();
    WifiLink *socket = m_socket.get();
    // A one-off command keeps the window's saved Wi-Fi address, and a port of
    // its own, so it can run beside the window or another command.
    socket->setRemembersAddress(false);
    socket->setLocalPort(localPort);
    GimbalSession *session = m_session.get();
    // The application's Wi-Fi rows.
    connect(socket, &WifiLink::protocolMessageReadyToProcess, session, &GimbalSession::processProtocolMessageReceived);
    connect(socket, &WifiLink::protocolMessageReadyToProcess, this, &GimbalLink::watch);
    connect(session, &GimbalSession::messageReadyToSendToLink, socket, &WifiLink::protocolMessageReadyToSend);
    connect(socket, &WifiLink::isSocketConnectedChanged, session, &GimbalSession::updateSocketConnectionStatus);
    connect(socket, &WifiLink::checkUDPNetwork, session, &GimbalSession::requestUDPNetwork);
    connect(session, &GimbalSession::connection_broken, socket, &WifiLink::connectionBroken_tryFixed);
    connect(session, &GimbalSession::gimbalLinkChanged, socket, &WifiLink::gimbalLinkChanged);
    socket->tryUDP_Connect(host, QString::number(port));
    m_where = QStringLiteral("%1:%2").arg(host).arg(port);
    // The local bind is the only failure seen here. UDP has no handshake, so a wrong host or port
    // also returns true and shows up later as a wait that runs out.
    if (!socket->lastBindOk()) {
        m_openFailure = QStringLiteral("cannot listen on local UDP port %1 (in use?)").arg(localPort);
        return false;
    }
    // The serial path does this when hardwareConnected arrives; here it is called directly once
    // the socket is bound.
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

// `done` is tested before the clock, so a condition that already holds succeeds even with `ms` 0,
// and one that came true during the last pause still counts. It is tested again after each pause
// of about 10 ms. Other slots and timers run inside those pauses, so state may change under the
// caller.
bool GimbalLink::waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // An interruption ends the wait with the same false as a timeout; a caller that must tell
        // them apart has to ask Interruption::requested().
        if (clock.elapsed() >= ms || Interruption::requested())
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
    // A failed read also ends the wait, so the caller does not sit out the rest of `ms`. The
    // second test then turns that early end into false.
    return waitFor([this] { return m_session->paramsReadyToSet() || m_session->paramLoadFailed(); }, ms)
        && m_session->paramsReadyToSet();
}
