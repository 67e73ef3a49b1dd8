#include "links/v_serialport.h"

#include "core/SharedState.h"
#include "links/PortOpenFailure.h"
#include "core/SupportLog.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace {

const char *const kPortGroup = "SerialPort";
const char *const kPortKey = "Portname";
const char *const kRcGroup = "RC_Params";
const char *const kRcKeys[5] = {"changed", "motor_mode", "rc_mode", "rc_pan_mode", "rc_tilt_mode"};

QSettings *openStore()
{
    return new QSettings(v_serialport::settingsOrganisation(), v_serialport::settingsApplication());
}

// QSerialPort reports "/dev/ttyX" as "ttyX"; keep extra ports in that same form
// so that a saved name matches the entry it came from.
QString portNameFromPath(const QString &path)
{
    return path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
}

QString pathFromPortName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./"))
        || name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}

} // namespace

v_serialport::v_serialport(QObject *parent)
    : QObject(parent)
{
    {
        QScopedPointer<QSettings> store(openStore());
        savedPortName = store->value(QStringLiteral("%1/%2").arg(kPortGroup, kPortKey)).toString();
    }
    setting_serial_port();
    connect(port, &QSerialPort::errorOccurred, this, &v_serialport::handleError);
    connect(port, &QSerialPort::readyRead, this, &v_serialport::readData);
    autoConnectTimer = new QTimer(this);
    autoConnectTimer->setSingleShot(false);
    connect(autoConnectTimer, &QTimer::timeout, this, &v_serialport::auto_connect);
}

v_serialport::~v_serialport()
{
    // Remember the port only when it carried the connection: a gimbal found over
    // Wi-Fi also sets the shared flag, and then the serial port proves nothing.
    const bool connectedHere = SharedState::systemConnectedFlag() && port->isOpen() && !port->portName().isEmpty()
        && SharedState::valueBuffer().value(SharedState::kWifiConnectedSlot).toBool() != true;
    if (connectedHere) {
        savedPortName = port->portName();
        QScopedPointer<QSettings> store(openStore());
        store->setValue(QStringLiteral("%1/%2").arg(kPortGroup, kPortKey), savedPortName);
    }
}

void v_serialport::setAutoConnectInterval(int ms)
{
    m_autoConnectIntervalMs = ms;
    if (autoConnectTimer->isActive())
        autoConnectTimer->setInterval(ms);
}

bool v_serialport::isAutoConnectRunning() const
{
    return autoConnectTimer->isActive();
}

void v_serialport::setting_serial_port()
{
    if (!port)
        port = new QSerialPort(this);
    port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
}

void v_serialport::set_portname(QString portname)
{
    if (port->isOpen())
        port->close();
    port->setPortName(portname);
}

void v_serialport::openSerialPort(bool _force_reset)
{
    if (openPort()) {
        port->setRequestToSend(false);
        if (_force_reset) {
            port->setDataTerminalReady(true);
            port->setDataTerminalReady(false);
        }
        emit hardwareConnected();
    } else {
        emit isSocketConnectedChanged(false);
        SharedState::systemConnectedFlag() = false;
    }
}

bool v_serialport::openPort()
{
    m_hangUpPending = false;
    if (!port->open(QIODevice::ReadWrite)) {
        if (port->portName().isEmpty())
            return false;
        const QString text =
            PortOpenFailure::explain(pathFromPortName(port->portName()), port->error(), port->errorString()).text;
        qCWarning(supportLog).noquote() << "serial: could not open" << port->portName() << "-" << text;
        m_openFailure = text;
        emit openFailureChanged();
        if (m_scanning && !m_scanFailures.contains(text)) {
            m_scanFailures.append(text);
            emit scanFailuresChanged();
        }
        return false;
    }
    qCInfo(supportLog).noquote() << "serial: opened" << port->portName() << "at" << port->baudRate() << "baud"
                                 << (upgradeMode ? "(bootloader, even parity)" : "");
    if (!m_openFailure.isEmpty()) {
        m_openFailure.clear();
        emit openFailureChanged();
    }
    // Whatever the device buffered while nobody had it open is old: frames from
    // a gimbal that may have gone silent since would pass for a live one.
    port->clear(QSerialPort::AllDirections);
    return true;
}

void v_serialport::reopenForMode()
{
    if (openPort())
        return;
    SharedState::systemConnectedFlag() = false;
    emit isSocketConnectedChanged(false);
}

void v_serialport::openSerialPort_autoconnect()
{
    if (openPort())
        emit hardwareConnected();
}

void v_serialport::closeSerialPort()
{
    if (port->isOpen())
        port->close();
    SharedState::systemConnectedFlag() = false;
    emit isSocketConnectedChanged(false);
}

void v_serialport::change_parity_4_upgrade()
{
    if (!port->isOpen())
        return;
    port->close();
    // A pseudo-terminal refuses parity on an open port, so set it while closed.
    port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    port->setParity(QSerialPort::EvenParity);
    upgradeMode = true;
    reopenForMode();
}

void v_serialport::change_parity_4_normal()
{
    // Also on a closed port: after a failed upgrade-mode reopen, the next open
    // must be a normal one again, and the session's bytes must go out.
    const bool wasOpen = port->isOpen();
    if (wasOpen)
        port->close();
    if (normalBaudRate != 0)
        port->setBaudRate(normalBaudRate, QSerialPort::AllDirections);
    port->setParity(QSerialPort::NoParity);
    upgradeMode = false;
    if (wasOpen)
        reopenForMode();
}

void v_serialport::changeBaudrateForMavlinkV1(bool value)
{
    const qint32 rate = value ? QSerialPort::Baud57600 : QSerialPort::Baud115200;
    port->setBaudRate(rate, QSerialPort::AllDirections);
    normalBaudRate = rate;
}

void v_serialport::writeData(QByteArray data)
{
    port->write(data);
}

void v_serialport::send_message_to_comport(const char *_buf, uint _len)
{
    if (!port->isOpen() || upgradeMode || !_buf)
        return;
    port->write(_buf, qint64(_len));
}

void v_serialport::send_message_to_comportFW(const char *_buf, uint _len)
{
    if (!port->isOpen() || !upgradeMode || !_buf)
        return;
    port->write(_buf, qint64(_len));
    // The bootloader waits for every frame: hand it over now rather than on
    // the next pass of the event loop.
    port->flush();
}

void v_serialport::waitLineStep()
{
    // The controller needs the lines held; the wait blocks on purpose.
    QThread::msleep(static_cast<unsigned long>(qMax(0, m_lineStepMs)));
}

void v_serialport::send_updateFW_rst_cmd()
{
    if (!resetGimbalOnUpgrade || !port->isOpen())
        return;
    port->setRequestToSend(false);
    waitLineStep();
    port->setDataTerminalReady(true);
    waitLineStep();
    port->setDataTerminalReady(false);
    waitLineStep();
    port->setDataTerminalReady(true);
    waitLineStep();
    port->setDataTerminalReady(false);
    port->setRequestToSend(true);
    port->setDataTerminalReady(true);
    waitLineStep();
    port->setDataTerminalReady(false);
}

void v_serialport::readData()
{
    const QByteArray data = port->readAll();
    port->flush();
    emit mavlink_data_ready(data);
}

void v_serialport::reportLost()
{
    SharedState::systemConnectedFlag() = false;
    emit isSocketConnectedChanged(false);
}

void v_serialport::closeHungUpPort()
{
    // The flag stays set until the next open, so later errors of the dead
    // device are not reported a second time.
    if (m_hangUpPending && port->isOpen())
        port->close();
}

void v_serialport::dropVanishedPort()
{
    if (m_hangUpPending)
        return;
    m_hangUpPending = true;
    reportLost();
    // Closing from inside the port's own notification is not safe; close
    // once it has returned.
    QTimer::singleShot(0, this, &v_serialport::closeHungUpPort);
}

void v_serialport::handleError(QSerialPort::SerialPortError error)
{
    // A vanished device (an unplugged adapter, a closed pseudo-terminal) shows
    // up as a resource error or, on Linux, as a read error on a hung-up
    // descriptor; either way Qt leaves the dead port open.
    if (error == QSerialPort::ResourceError) {
        if (port->isOpen())
            dropVanishedPort();
        else if (!m_hangUpPending)
            reportLost();
        return;
    }
#ifdef Q_OS_UNIX
    // Qt repeats the read error on every turn of the loop; only a hung-up
    // descriptor means the device is gone.
    if (error == QSerialPort::ReadError && port->isOpen() && !m_hangUpPending) {
        pollfd p{int(port->handle()), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            dropVanishedPort();
    }
#endif
}

void v_serialport::setPreferredPort(const QString &path)
{
    m_preferredPort = portNameFromPath(path);
}

QStringList v_serialport::extraPortNames(const QStringList &alreadyListed)
{
    QScopedPointer<QSettings> store(openStore());
    const QStringList paths = store->value(extraPortsSettingsKey()).toStringList();
    QStringList names;
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (path.isEmpty())
            continue;
        const QString name = portNameFromPath(path);
        // Only devices that are there now, and each once.
        if (alreadyListed.contains(name) || names.contains(name) || !QFileInfo::exists(pathFromPortName(name)))
            continue;
        names.append(name);
    }
    return names;
}

void v_serialport::update_portname()
{
    portList.clear();
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        portList.append(info.portName());
    portList.append(extraPortNames(portList));

    if (!savedPortName.isEmpty()) {
        const int at = portList.indexOf(savedPortName);
        if (at > 0)
            portList.move(at, 0);
    }
    if (!m_preferredPort.isEmpty() && QFileInfo::exists(pathFromPortName(m_preferredPort))) {
        portList.removeAll(m_preferredPort);
        portList.prepend(m_preferredPort);
    }

    QVariantList names;
    for (const QString &name : qAsConst(portList))
        names.append(name);
    emit updatePortname(names);
}

void v_serialport::update_portname_timeout()
{
    update_portname();
}

void v_serialport::start_auto_connect()
{
    m_scanning = true;
    if (!m_scanFailures.isEmpty()) {
        m_scanFailures.clear();
        emit scanFailuresChanged();
    }
    autoConnectTimer->start(m_autoConnectIntervalMs);
    update_portname();
    qCInfo(supportLog).noquote() << "serial: searching"
                                 << (portList.isEmpty() ? QStringLiteral("(no devices)")
                                                        : portList.join(QStringLiteral(", ")));
    autoConnectIndex = 0;
    auto_connect();
}

void v_serialport::auto_connect()
{
    if (autoConnectIndex >= portList.size()) {
        m_scanning = false;
        emit auto_connect_failed();
        autoConnectTimer->stop();
        return;
    }
    set_portname(portList.at(autoConnectIndex));
    openSerialPort_autoconnect();
    ++autoConnectIndex;
}

void v_serialport::sys_connected(bool status)
{
    if (status) {
        autoConnectTimer->stop();
        m_scanning = false;
    }
}

QString v_serialport::get_connected_portname()
{
    const int at = autoConnectIndex - 1;
    if (at < 0 || at >= portList.size())
        return QStringLiteral("NA");
    return portList.at(at);
}

int v_serialport::get_ports_count()
{
    return portList.size();
}

bool v_serialport::get_serial_status()
{
    return port->isOpen();
}

void v_serialport::reset_after_upgrade()
{
    if (port->isOpen())
        port->close();
    if (!openPort())
        return; // nothing to pulse on a port that did not open
    port->setRequestToSend(false);
    port->setDataTerminalReady(true);
    port->setDataTerminalReady(false);
}

void v_serialport::set_is_reset_gimbal_upgrade(bool value)
{
    resetGimbalOnUpgrade = value;
}

void v_serialport::save_rc_params(QVariantList params)
{
    if (params.size() < 5)
        return;
    QScopedPointer<QSettings> store(openStore());
    store->beginGroup(QLatin1String(kRcGroup));
    for (int i = 0; i < 5; ++i)
        store->setValue(QLatin1String(kRcKeys[i]), params.at(i).toString());
    store->endGroup();
}

void v_serialport::confirm_rc_params(QVariantList params)
{
    if (params.size() < 5)
        return;
    QScopedPointer<QSettings> store(openStore());
    store->beginGroup(QLatin1String(kRcGroup));
    store->setValue(QLatin1String(kRcKeys[0]), QStringLiteral("false"));
    for (int i = 1; i < 5; ++i)
        store->setValue(QLatin1String(kRcKeys[i]), params.at(i).toString());
    store->endGroup();
}

QVariantList v_serialport::load_rc_params()
{
    QScopedPointer<QSettings> store(openStore());
    store->beginGroup(QLatin1String(kRcGroup));
    QVariantList out;
    for (int i = 0; i < 5; ++i)
        out.append(store->value(QLatin1String(kRcKeys[i])));
    store->endGroup();
    return out;
}
