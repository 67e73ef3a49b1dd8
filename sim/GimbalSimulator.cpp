/*
 * Builds one simulator run from a SimConfig and tears it down again. Incoming messages from the
 * serial, UDP and TCP transports meet in route(), which logs them and hands them to the gimbal and
 * the optional camera. Outgoing messages are framed on a channel per sender, pass through m_faults
 * and come back by its deliver signal to broadcast(), which writes them to each transport in use.
 * start() begins with stop(), so an instance can be started again; m_faults and m_log live across
 * runs, while the gimbal, camera and transports are made anew.
 */
#include "sim/GimbalSimulator.h"

#include "sim/ExtraPortRegistry.h"

#include <QFileInfo>
#include <QTimer>

GimbalSimulator::GimbalSimulator(QObject *parent)
    : QObject(parent)
{
    // Connected once here because m_faults outlives each run; connecting in start() would send
    // every frame twice after a restart.
    connect(&m_faults, &FaultInjector::deliver, this, &GimbalSimulator::broadcast);
}

GimbalSimulator::~GimbalSimulator()
{
    // Takes back the serial link and the ExtraPorts entry, which exist outside this process's
    // memory and would otherwise stay behind.
    stop();
}

bool GimbalSimulator::start(const SimConfig &config, QString *error)
{
    // Has to run before m_config is replaced: stop() finds the link to remove under the old
    // serialLink.
    stop();
    m_config = config;
    // Reports the reason and returns false, but undoes nothing. Parts already built stay until
    // stop(), the next start() or the destructor.
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };

    if (!config.logPath.isEmpty()) {
        QString why;
        if (!m_log.openFile(config.logPath, &why))
            return fail(QStringLiteral("cannot open log %1: %2").arg(config.logPath, why));
    }
    m_log.setEcho(config.echoLog);

    m_gimbal = std::make_unique<VirtualGimbal>(config.model);
    m_gimbal->setTiming(config.timing);
    m_gimbal->setJoyAxisRequestOnBoot(config.joyAxisRequest);
    // A state file that does not exist yet is no error: the model's defaults stay in force and the
    // first parameter change creates the file. One that exists but cannot be read ends the start.
    if (!config.statePath.isEmpty() && QFile::exists(config.statePath)) {
        QString why;
        if (!m_gimbal->parameters().load(config.statePath, config.model, &why))
            return fail(QStringLiteral("cannot read state %1: %2").arg(config.statePath, why));
    }
    // Applied after the state file, so a configured id wins over a saved one. With -1 and a camera
    // the gimbal gets 171, with -1 and no camera it keeps the loaded or default value, and 0 also
    // leaves it alone.
    int compid = config.componentId;
    if (compid < 0 && config.camera)
        compid = 171; // leave 154 to the camera module
    if (compid > 0)
        m_gimbal->parameters().setValue(ParameterSet::GimbalCompIdIndex, float(compid));
    connect(m_gimbal.get(), &VirtualGimbal::messageReady, this,
            [this](const SimMessage &m) { m_faults.send(m_gimbalOut.frame(m)); });
    connect(m_gimbal.get(), &VirtualGimbal::event, &m_log, &ReceiveLog::note);
    if (!config.statePath.isEmpty()) {
        // Each change writes the whole set again. A failed save is only noted in the log, and the
        // run goes on.
        connect(m_gimbal.get(), &VirtualGimbal::parameterChanged, this, [this] {
            QString why;
            if (!m_gimbal->parameters().save(m_config.statePath, &why))
                m_log.note(QStringLiteral("cannot save state: %1").arg(why));
        });
    }

    if (config.camera) {
        m_camera = std::make_unique<CameraModule>(config.cameraSystemId);
        m_camera->setHeartbeatInterval(config.timing.heartbeatMs);
        m_camera->setRebootDuration(config.timing.rebootMs);
        // The camera has its own GimbalChannel but shares m_faults with the gimbal, so one fault
        // plan covers both senders.
        connect(m_camera.get(), &CameraModule::messageReady, this,
                [this](const SimMessage &m) { m_faults.send(m_cameraOut.frame(m)); });
        connect(m_camera.get(), &CameraModule::event, &m_log, &ReceiveLog::note);
        connect(m_gimbal.get(), &VirtualGimbal::payloadRebootRequested, m_camera.get(), &CameraModule::reboot);
    }

    if (config.serial) {
        m_serial = std::make_unique<SerialTransport>(config.model.productId);
        QString why;
        if (!m_serial->open(&why))
            return fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(why));
        m_serial->entryDetector().setQuietMs(config.bootloaderQuietMs);
        connect(m_serial.get(), &SerialTransport::messageReceived, this, &GimbalSimulator::route);
        connect(m_serial.get(), &SerialTransport::bootloaderEntered, this, [this] {
            m_log.note(QStringLiteral("bootloader entered"));
            m_gimbal->holdInBootloader();
        });
        connect(m_serial.get(), &SerialTransport::bootloaderLeft, this, [this](const QString &reason) {
            m_log.note(QStringLiteral("bootloader left: %1").arg(reason));
            m_gimbal->releaseFromBootloader();
        });
        if (!config.serialLink.isEmpty()) {
            // Replace a link left by an earlier run, never anything else.
            const QFileInfo old(config.serialLink);
            // QFile::link does not overwrite, so an ordinary file at this path is kept and makes
            // the start fail just below.
            if (old.isSymLink())
                QFile::remove(config.serialLink);
            if (!QFile::link(m_serial->devicePath(), config.serialLink))
                return fail(QStringLiteral("cannot link %1 to the pseudo-terminal").arg(config.serialLink));
            // Set only once the link exists, so stop() never removes a link this run did not make.
            // From here on serialPath() gives the link, and that is the name registered below.
            m_linked = true;
        }
        if (config.registerExtraPort) {
            if (!ExtraPortRegistry::add(serialPath()))
                return fail(QStringLiteral("cannot write the tool's ExtraPorts setting"));
            // Remembers that the entry was written, so that stop() removes only what this run
            // added.
            m_registered = true;
        }
    }
    if (config.udp) {
        m_udp = std::make_unique<UdpTransport>();
        QString why;
        if (!m_udp->open(config.udpAddress, config.udpPort, &why))
            return fail(QStringLiteral("cannot bind UDP %1:%2: %3")
                            .arg(config.udpAddress.toString())
                            .arg(config.udpPort)
                            .arg(why));
        if (!config.udpPeerAddress.isNull())
            m_udp->setPeer(config.udpPeerAddress, config.udpPeerPort);
        connect(m_udp.get(), &UdpTransport::messageReceived, this, &GimbalSimulator::route);
    }
    if (config.tcp) {
        m_tcp = std::make_unique<TcpTransport>();
        QString why;
        if (!m_tcp->open(config.tcpAddress, config.tcpPort, &why))
            return fail(QStringLiteral("cannot listen on TCP %1:%2: %3")
                            .arg(config.tcpAddress.toString())
                            .arg(config.tcpPort)
                            .arg(why));
        connect(m_tcp.get(), &TcpTransport::messageReceived, this, &GimbalSimulator::route);
    }

    // Comes after the parts are built, since the plan reaches only those that exist, and before
    // power-on, so that the faults already hold for the boot.
    setFaultPlan(config.faults);
    // A negative time turns the timed fault off; 0 fires as soon as the event loop runs.
    if (config.silentAfterMs >= 0)
        QTimer::singleShot(config.silentAfterMs, this, [this] { setSilent(true); });
    if (config.closeAfterMs >= 0)
        QTimer::singleShot(config.closeAfterMs, this, &GimbalSimulator::closeTransports);

    // The bootloader is reached through the serial transport. Without one the request is passed
    // over and the gimbal powers on normally.
    if (config.startInBootloader && m_serial) {
        m_gimbal->holdInBootloader();
        m_serial->enterBootloader();
    } else {
        m_gimbal->powerOn();
    }
    if (m_camera)
        m_camera->start();
    return true;
}

// Empty without a serial transport. The choice follows m_linked and not the configured name, so a
// link that was never made is not offered.
QString GimbalSimulator::serialPath() const
{
    if (!m_serial)
        return QString();
    return m_linked ? m_config.serialLink : m_serial->devicePath();
}

void GimbalSimulator::stop()
{
    // Goes first because serialPath() needs both m_serial and m_linked to give the same name that
    // was registered.
    if (m_registered && m_serial)
        ExtraPortRegistry::remove(serialPath());
    m_registered = false;
    // The link is removed only while it still points at this run's device; if another run has
    // replaced it since, it stays.
    if (m_linked && m_serial && QFileInfo(m_config.serialLink).symLinkTarget() == m_serial->devicePath())
        QFile::remove(m_config.serialLink);
    m_linked = false;
    // The transports go before the gimbal: the bootloader handlers use m_gimbal without a null
    // check.
    m_serial.reset();
    m_udp.reset();
    m_tcp.reset();
    m_camera.reset();
    m_gimbal.reset();
}

// Can be called in the middle of a run. The plan is kept in m_config so that setSilent() can build
// on it; a later start() replaces it with the plan in its own config.
void GimbalSimulator::setFaultPlan(const FaultPlan &plan)
{
    m_config.faults = plan;
    m_faults.setPlan(plan);
    if (m_gimbal)
        m_gimbal->setFaultPlan(plan);
    if (m_serial) {
        BootloaderFaults bootloader = plan.bootloader;
        // A stage set directly in the plan wins over the one inside plan.bootloader; when it is
        // not set, the inner one stands.
        if (plan.bootloaderNackStage)
            bootloader.nackStage = plan.bootloaderNackStage;
        m_serial->bootloader().setFaults(bootloader);
    }
    if (m_camera)
        m_camera->setRefuseTransfer(plan.refuseWrites);
}

// Changes only the silent flag of the current plan, so other faults stay active through silence
// and after it.
void GimbalSimulator::setSilent(bool silent)
{
    FaultPlan plan = m_config.faults;
    plan.silent = silent;
    setFaultPlan(plan);
    m_log.note(silent ? QStringLiteral("silent") : QStringLiteral("talking again"));
}

// Closes the transports without destroying them. The gimbal and camera are left as they are, and
// the link and registry entry wait for stop().
void GimbalSimulator::closeTransports()
{
    if (m_serial)
        m_serial->close();
    if (m_udp)
        m_udp->close();
    if (m_tcp)
        m_tcp->close();
    m_log.note(QStringLiteral("transports closed"));
    emit transportsClosed();
}

// The message is logged before anyone reacts to it. Gimbal and camera both get every message,
// since no address is checked here.
void GimbalSimulator::route(const QString &transport, const SimMessage &message)
{
    m_log.record(transport, message);
    if (m_gimbal)
        m_gimbal->handleMessage(message);
    if (m_camera)
        m_camera->handleMessage(message);
}

// Frames go out on all transports in use, not just the one a request came in on.
void GimbalSimulator::broadcast(const QByteArray &frame)
{
    if (m_serial)
        m_serial->sendFrame(frame);
    if (m_udp)
        m_udp->sendFrame(frame);
    if (m_tcp)
        m_tcp->sendFrame(frame);
}
