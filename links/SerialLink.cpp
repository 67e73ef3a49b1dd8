#include "links/SerialLink.h"

#include "core/SharedState.h"
#include "links/PortOpenFailure.h"
#include "links/PortProbe.h"
#include "core/SupportLog.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>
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
    return new QSettings(SerialLink::settingsOrganisation(), SerialLink::settingsApplication());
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

SerialLink::SerialLink(QObject *parent)
    : QObject(parent)
{
    {
        QScopedPointer<QSettings> store(openStore());
        m_savedPortName = store->value(QStringLiteral("%1/%2").arg(kPortGroup, kPortKey)).toString();
    }
    setting_serial_port();
    attachPort(m_port);
    m_autoConnectTimer = new QTimer(this);
    m_autoConnectTimer->setSingleShot(false);
    connect(m_autoConnectTimer, &QTimer::timeout, this, &SerialLink::auto_connect);
    m_lineTimer = new QTimer(this);
    m_lineTimer->setSingleShot(true);
    m_lineTimer->setTimerType(Qt::PreciseTimer);
    connect(m_lineTimer, &QTimer::timeout, this, &SerialLink::lineStep);
}

void SerialLink::attachPort(QSerialPort *p)
{
    connect(p, &QSerialPort::errorOccurred, this, &SerialLink::handleError);
    connect(p, &QSerialPort::readyRead, this, &SerialLink::readData);
}

SerialLink::~SerialLink()
{
    // Remember the port only when it carried the connection: a gimbal found over
    // Wi-Fi also sets the shared flag, and then the serial port proves nothing.
    // A pseudo-terminal (the virtual gimbal's) is gone after its run.
    const bool connectedHere = SharedState::systemConnectedFlag() && m_port->isOpen() && !m_port->portName().isEmpty()
        && m_bytesSinceOpen > 0 && SharedState::valueBuffer().value(SharedState::kWifiConnectedSlot).toBool() != true
        && !isPseudoTerminal(m_port->portName());
    if (connectedHere) {
        m_savedPortName = m_port->portName();
        QScopedPointer<QSettings> store(openStore());
        store->setValue(QStringLiteral("%1/%2").arg(kPortGroup, kPortKey), m_savedPortName);
    }
}

void SerialLink::setAutoConnectInterval(int ms)
{
    m_autoConnectIntervalMs = ms;
    if (m_autoConnectTimer->isActive())
        m_autoConnectTimer->setInterval(qBound(10, m_autoConnectIntervalMs / 4, 500));
}

bool SerialLink::isAutoConnectRunning() const
{
    return m_scanning;
}

void SerialLink::setting_serial_port()
{
    if (!m_port)
        m_port = new QSerialPort(this);
    m_port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
}

void SerialLink::set_portname(QString portname)
{
    // A port chosen by name ends a search: its probes would hold the device.
    stopSearch();
    if (m_port->isOpen())
        m_port->close();
    m_port->setPortName(portname);
}

void SerialLink::openSerialPort(bool _force_reset)
{
    if (openPort()) {
        m_connectedPort = m_port->portName();
        m_port->setRequestToSend(false);
        if (_force_reset) {
            m_port->setDataTerminalReady(true);
            m_port->setDataTerminalReady(false);
        }
        emit hardwareConnected();
    } else {
        emit isSocketConnectedChanged(false);
        SharedState::systemConnectedFlag() = false;
    }
}

bool SerialLink::openPort()
{
    m_hangUpPending = false;
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (m_port->portName().isEmpty())
            return false;
        noteOpenFailure(m_port->portName(), m_port->error(), m_port->errorString());
        return false;
    }
    m_bytesSinceOpen = 0;
    qCInfo(supportLog).noquote() << "serial: opened" << m_port->portName() << "at" << m_port->baudRate() << "baud"
                                 << (m_upgradeMode ? "(bootloader, even parity)" : "");
    if (!m_openFailure.isEmpty()) {
        m_openFailure.clear();
        emit openFailureChanged();
    }
    // Whatever the device buffered while nobody had it open is old: frames from
    // a gimbal that may have gone silent since would pass for a live one.
    m_port->clear(QSerialPort::AllDirections);
    return true;
}

void SerialLink::noteOpenFailure(const QString &name, QSerialPort::SerialPortError error, const QString &errorString)
{
    const QString text = PortOpenFailure::explain(pathFromPortName(name), error, errorString).text;
    qCWarning(supportLog).noquote() << "serial: could not open" << name << "-" << text;
    m_openFailure = text;
    emit openFailureChanged();
    if (m_scanning && !m_scanFailures.contains(text)) {
        m_scanFailures.append(text);
        emit scanFailuresChanged();
    }
}

void SerialLink::reopenForMode()
{
    if (openPort())
        return;
    SharedState::systemConnectedFlag() = false;
    emit isSocketConnectedChanged(false);
}

void SerialLink::openSerialPort_autoconnect()
{
    if (openPort()) {
        m_connectedPort = m_port->portName();
        emit hardwareConnected();
    }
}

void SerialLink::closeSerialPort()
{
    stopSearch();
    if (m_port->isOpen())
        m_port->close();
    SharedState::systemConnectedFlag() = false;
    emit isSocketConnectedChanged(false);
}

void SerialLink::change_parity_4_upgrade()
{
    if (!m_port->isOpen())
        return;
    m_port->close();
    // A pseudo-terminal refuses parity on an open port, so set it while closed.
    m_port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    m_port->setParity(QSerialPort::EvenParity);
    m_upgradeMode = true;
    reopenForMode();
}

void SerialLink::change_parity_4_normal()
{
    // Also on a closed port: after a failed upgrade-mode reopen, the next open
    // must be a normal one again, and the session's bytes must go out.
    const bool wasOpen = m_port->isOpen();
    if (wasOpen)
        m_port->close();
    if (normalBaudRate != 0)
        m_port->setBaudRate(normalBaudRate, QSerialPort::AllDirections);
    m_port->setParity(QSerialPort::NoParity);
    m_upgradeMode = false;
    if (wasOpen)
        reopenForMode();
}

void SerialLink::changeBaudrateForMavlinkV1(bool value)
{
    const qint32 rate = value ? QSerialPort::Baud57600 : QSerialPort::Baud115200;
    m_port->setBaudRate(rate, QSerialPort::AllDirections);
    normalBaudRate = rate;
}

void SerialLink::writeData(QByteArray data)
{
    m_port->write(data);
}

void SerialLink::send_message_to_comport(const char *_buf, uint _len)
{
    if (m_upgradeMode || !_buf)
        return;
    // While searching, every candidate hears the session: a gimbal may wait
    // for the tool's requests before it says anything.
    for (PortProbe *probe : qAsConst(m_probes))
        probe->write(_buf, qint64(_len));
    if (!m_port->isOpen())
        return;
    m_port->write(_buf, qint64(_len));
}

void SerialLink::send_message_to_comportFW(const char *_buf, uint _len)
{
    if (!m_port->isOpen() || !m_upgradeMode || !_buf)
        return;
    m_port->write(_buf, qint64(_len));
    // The bootloader waits for every frame: hand it over now rather than on
    // the next pass of the event loop.
    m_port->flush();
}

void SerialLink::send_updateFW_rst_cmd()
{
    if (!m_resetGimbalOnUpgrade || !m_port->isOpen())
        return;
    // A request while one runs (the flasher retrying its sync) waits for it
    // rather than starting the lines over.
    if (m_lineStep >= 0)
        return;
    qCInfo(supportLog).noquote() << "serial: reset lines of" << m_port->portName() << "driven";
    m_lineStep = 0;
    lineStep();
}

bool SerialLink::isLineSequenceRunning() const
{
    return m_lineStep >= 0;
}

// The bootloader-entry sequence, one step per wait: the controller needs each
// line state held for a while, and the event loop keeps running meanwhile.
void SerialLink::lineStep()
{
    if (m_lineStep < 0)
        return;
    if (!m_port->isOpen()) {
        m_lineStep = -1;
        qCInfo(supportLog).noquote() << "serial: reset lines stopped, the port closed";
        emit lineSequenceDone();
        return;
    }
    switch (m_lineStep++) {
    case 0:
        m_port->setRequestToSend(false);
        break;
    case 1:
        m_port->setDataTerminalReady(true);
        break;
    case 2:
        m_port->setDataTerminalReady(false);
        break;
    case 3:
        m_port->setDataTerminalReady(true);
        break;
    case 4:
        m_port->setDataTerminalReady(false);
        m_port->setRequestToSend(true);
        m_port->setDataTerminalReady(true);
        break;
    default:
        m_port->setDataTerminalReady(false);
        m_lineStep = -1;
        qCInfo(supportLog).noquote() << "serial: reset lines done";
        emit lineSequenceDone();
        return;
    }
    m_lineTimer->start(qMax(0, m_lineStepMs));
}

void SerialLink::readData()
{
    const QByteArray data = m_port->readAll();
    m_port->flush();
    m_bytesSinceOpen += data.size();
    emit mavlink_data_ready(data);
}

void SerialLink::reportLost()
{
    SharedState::systemConnectedFlag() = false;
    emit isSocketConnectedChanged(false);
}

void SerialLink::closeHungUpPort()
{
    // The flag stays set until the next open, so later errors of the dead
    // device are not reported a second time.
    if (m_hangUpPending && m_port->isOpen())
        m_port->close();
}

void SerialLink::dropVanishedPort()
{
    if (m_hangUpPending)
        return;
    m_hangUpPending = true;
    reportLost();
    // Closing from inside the port's own notification is not safe; close
    // once it has returned.
    QTimer::singleShot(0, this, &SerialLink::closeHungUpPort);
}

void SerialLink::handleError(QSerialPort::SerialPortError error)
{
    // A vanished device (an unplugged adapter, a closed pseudo-terminal) shows
    // up as a resource error or, on Linux, as a read error on a hung-up
    // descriptor; either way Qt leaves the dead port open.
    if (error == QSerialPort::ResourceError) {
        if (m_port->isOpen())
            dropVanishedPort();
        else if (!m_hangUpPending)
            reportLost();
        return;
    }
#ifdef Q_OS_UNIX
    // Qt repeats the read error on every turn of the loop; only a hung-up
    // descriptor means the device is gone.
    if (error == QSerialPort::ReadError && m_port->isOpen() && !m_hangUpPending) {
        pollfd p{int(m_port->handle()), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            dropVanishedPort();
    }
#endif
}

void SerialLink::setPreferredPort(const QString &path)
{
    m_preferredPort = portNameFromPath(path);
}

QStringList SerialLink::extraPortNames(const QStringList &alreadyListed)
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

QStringList SerialLink::currentPortNames() const
{
    QStringList names;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        names.append(info.portName());
    names.append(extraPortNames(names));
    return names;
}

void SerialLink::update_portname()
{
    m_portList = currentPortNames();
    if (!m_savedPortName.isEmpty()) {
        const int at = m_portList.indexOf(m_savedPortName);
        if (at > 0)
            m_portList.move(at, 0);
    }
    if (!m_preferredPort.isEmpty() && QFileInfo::exists(pathFromPortName(m_preferredPort))) {
        m_portList.removeAll(m_preferredPort);
        m_portList.prepend(m_preferredPort);
    }

    QVariantList names;
    for (const QString &name : qAsConst(m_portList))
        names.append(name);
    emit updatePortname(names);
}

void SerialLink::update_portname_timeout()
{
    update_portname();
}

QStringList SerialLink::searchedPorts() const
{
    QStringList names;
    for (const PortProbe *probe : m_probes)
        names.append(probe->name());
    return names;
}

void SerialLink::start_auto_connect()
{
    stopSearch();
    m_scanning = true;
    if (!m_scanFailures.isEmpty()) {
        m_scanFailures.clear();
        emit scanFailuresChanged();
    }
    m_connectedPort.clear();
    if (m_port->isOpen())
        m_port->close();
    m_announced = false;
    m_tried.clear();
    m_searchClock.start();
    update_portname();
    qCInfo(supportLog).noquote() << "serial: searching"
                                 << (m_portList.isEmpty() ? QStringLiteral("(no devices)")
                                                          : m_portList.join(QStringLiteral(", ")));
    for (const QString &name : qAsConst(m_portList))
        addProbe(name);
    announceSearch();
    // Often enough to notice a plugged-in device within a second, and to end
    // a short listening time on time.
    m_autoConnectTimer->start(qBound(10, m_autoConnectIntervalMs / 4, 500));
}

void SerialLink::addProbe(const QString &name)
{
    if (m_tried.contains(name))
        return;
    m_tried.append(name);
    auto *probe = new PortProbe(name, this);
    if (!probe->open(m_port->baudRate(), m_port->parity())) {
        noteOpenFailure(name, probe->port()->error(), probe->port()->errorString());
        delete probe;
        return;
    }
    qCInfo(supportLog).noquote() << "serial: listening on" << name << "at" << m_port->baudRate() << "baud";
    connect(probe, &PortProbe::gimbalHeard, this, &SerialLink::probeHeardGimbal);
    connect(probe, &PortProbe::gone, this, [this](PortProbe *p) {
        // Closed once its own notification has returned.
        QTimer::singleShot(0, this, [this, p] { dropProbe(p); });
    });
    m_probes.append(probe);
}

void SerialLink::announceSearch()
{
    // Once per search, when the first candidates are open: the session then
    // starts its requests, which every candidate hears.
    if (m_announced || m_probes.isEmpty())
        return;
    m_announced = true;
    emit hardwareConnected();
}

void SerialLink::dropProbe(PortProbe *probe)
{
    if (!m_probes.removeOne(probe))
        return;
    // Gone devices may come back (a replugged adapter): try them again then.
    if (probe->isGone())
        m_tried.removeAll(probe->name());
    probe->port()->close();
    delete probe;
}

void SerialLink::searchTick()
{
    // Hot plug: devices that appeared since the last look are tried at once;
    // ones that went away may be tried again when they return.
    const QStringList present = currentPortNames();
    for (int i = m_tried.size() - 1; i >= 0; --i) {
        if (!present.contains(m_tried.at(i)) && m_tried.at(i) != m_preferredPort)
            m_tried.removeAt(i);
    }
    for (const QString &name : present)
        addProbe(name);
    announceSearch();

    const QList<PortProbe *> probes = m_probes;
    for (PortProbe *probe : probes) {
        if (!probe->heardGimbal() && probe->age() >= m_autoConnectIntervalMs)
            dropProbe(probe);
    }
    if (m_probes.isEmpty() && m_searchClock.elapsed() >= m_autoConnectIntervalMs) {
        qCInfo(supportLog) << "serial: no gimbal answered";
        stopSearch();
        emit auto_connect_failed();
    }
}

void SerialLink::auto_connect()
{
    if (m_scanning)
        searchTick();
    else
        m_autoConnectTimer->stop();
}

void SerialLink::probeHeardGimbal()
{
    // Ports that answer in the same pass of the event loop count as together.
    if (m_choosing)
        return;
    m_choosing = true;
    QTimer::singleShot(0, this, &SerialLink::chooseWinner);
}

void SerialLink::chooseWinner()
{
    m_choosing = false;
    if (!m_scanning)
        return;
    PortProbe *winner = nullptr;
    for (PortProbe *probe : qAsConst(m_probes)) {
        if (!probe->heardGimbal() || probe->isGone())
            continue;
        if (!winner || probe->name() == m_preferredPort
            || (probe->name() == m_savedPortName && winner->name() != m_preferredPort))
            winner = probe;
    }
    if (!winner)
        return;
    QByteArray received;
    QSerialPort *found = winner->takePort(&received);
    stopSearch();

    // The winning descriptor stays open: no byte between heartbeat and session is lost.
    QSerialPort *old = m_port;
    found->setParent(this);
    found->setDataBits(old->dataBits());
    m_port = found;
    attachPort(m_port);
    old->disconnect(this);
    old->close();
    delete old;
    m_hangUpPending = false;
    m_connectedPort = m_port->portName();
    m_bytesSinceOpen = received.size();
    if (!m_openFailure.isEmpty()) {
        m_openFailure.clear();
        emit openFailureChanged();
    }
    qCInfo(supportLog).noquote() << "serial: gimbal answered on" << m_port->portName() << "at" << m_port->baudRate()
                                 << "baud";
    emit mavlink_data_ready(received);
}

void SerialLink::stopSearch()
{
    m_scanning = false;
    m_autoConnectTimer->stop();
    const QList<PortProbe *> probes = m_probes;
    m_probes.clear();
    for (PortProbe *probe : probes) {
        probe->port()->close();
        delete probe;
    }
}

void SerialLink::sys_connected(bool status)
{
    // Connected over another link (or on the winner): the remaining candidates
    // are released at once.
    if (status)
        stopSearch();
}

QString SerialLink::get_connected_portname()
{
    return m_connectedPort.isEmpty() ? QStringLiteral("NA") : m_connectedPort;
}

bool SerialLink::isPseudoTerminal(const QString &name)
{
    const QString canonical = QFileInfo(pathFromPortName(name)).canonicalFilePath();
    return canonical.startsWith(QLatin1String("/dev/pts/")) || canonical == QLatin1String("/dev/ptmx");
}

int SerialLink::get_ports_count()
{
    return m_portList.size();
}

bool SerialLink::get_serial_status()
{
    return m_port->isOpen();
}

void SerialLink::reset_after_upgrade()
{
    if (m_port->isOpen())
        m_port->close();
    if (!openPort())
        return; // nothing to pulse on a port that did not open
    m_port->setRequestToSend(false);
    m_port->setDataTerminalReady(true);
    m_port->setDataTerminalReady(false);
}

void SerialLink::set_is_reset_gimbal_upgrade(bool value)
{
    m_resetGimbalOnUpgrade = value;
}

void SerialLink::save_rc_params(QVariantList params)
{
    if (params.size() < 5)
        return;
    QScopedPointer<QSettings> store(openStore());
    store->beginGroup(QLatin1String(kRcGroup));
    for (int i = 0; i < 5; ++i)
        store->setValue(QLatin1String(kRcKeys[i]), params.at(i).toString());
    store->endGroup();
}

void SerialLink::confirm_rc_params(QVariantList params)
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

QVariantList SerialLink::load_rc_params()
{
    QScopedPointer<QSettings> store(openStore());
    store->beginGroup(QLatin1String(kRcGroup));
    QVariantList out;
    for (int i = 0; i < 5; ++i)
        out.append(store->value(QLatin1String(kRcKeys[i])));
    store->endGroup();
    return out;
}
