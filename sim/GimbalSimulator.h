#pragma once

#include "sim/CameraModule.h"
#include "sim/FaultInjector.h"
#include "sim/GimbalChannel.h"
#include "sim/ReceiveLog.h"
#include "sim/SerialTransport.h"
#include "sim/SimConfig.h"
#include "sim/TcpTransport.h"
#include "sim/UdpTransport.h"
#include "sim/VirtualGimbal.h"

#include <QObject>
#include <memory>

// The whole virtual gimbal: the controller, its optional camera module, the
// fault injector, the receive log and the transports, wired together. Tests
// run it in-process; the ostra-gimbal-sim program wraps it.
class GimbalSimulator : public QObject
{
    Q_OBJECT
public:
    explicit GimbalSimulator(QObject *parent = nullptr);
    ~GimbalSimulator() override;

    // Opens the transports and powers the controller on.
    bool start(const SimConfig &config, QString *error = nullptr);
    // Closes the transports and takes the serial device out of the tool's list.
    void stop();

    const SimConfig &config() const { return m_config; }
    VirtualGimbal *gimbal() { return m_gimbal.get(); }
    CameraModule *camera() { return m_camera.get(); }
    SerialTransport *serial() { return m_serial.get(); }
    UdpTransport *udp() { return m_udp.get(); }
    TcpTransport *tcp() { return m_tcp.get(); }
    FaultInjector &faults() { return m_faults; }
    ReceiveLog &log() { return m_log; }
    // The device a client opens: the fixed link when one was asked for.
    QString serialPath() const;

    void setFaultPlan(const FaultPlan &plan);
    void setSilent(bool silent);

public slots:
    // The transport-closing fault.
    void closeTransports();

signals:
    void transportsClosed();

private:
    void route(const QString &transport, const SimMessage &message);
    void broadcast(const QByteArray &frame);

    SimConfig m_config;
    std::unique_ptr<VirtualGimbal> m_gimbal;
    std::unique_ptr<CameraModule> m_camera;
    std::unique_ptr<SerialTransport> m_serial;
    std::unique_ptr<UdpTransport> m_udp;
    std::unique_ptr<TcpTransport> m_tcp;
    FaultInjector m_faults;
    ReceiveLog m_log;
    GimbalChannel m_gimbalOut;
    GimbalChannel m_cameraOut;
    bool m_registered = false;
    bool m_linked = false;
};
