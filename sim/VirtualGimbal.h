#pragma once

#include "sim/FaultPlan.h"
#include "sim/GimbalModel.h"
#include "sim/ModuleUpdateReceiver.h"
#include "sim/MotionModel.h"
#include "sim/ParameterSet.h"
#include "sim/SimMessage.h"
#include "sim/TelemetryStreams.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Durations of the controller's own behaviour; tests shorten them.
struct GimbalTiming
{
    int heartbeatMs = 1000;  // heartbeat period when the tool asked for none
    int rebootMs = 2000;     // silence of a reboot before the fresh start
    int paramPaceMs = 5;     // spacing of the PARAM_VALUEs of a list request (0: one burst)
    int stepMs = 1500;       // one step of an IMU calibration
    int motorCalibMs = 6000; // motor calibration
    int homeSearchMs = 4000; // home search
    int autoTuneMs = 4000;   // auto-tune run
    int physicsMs = 20;      // attitude model step
};

// The simulated gimbal controller, independent of any transport: it takes
// decoded messages from the tool and emits the messages it sends back.
// Everything runs on the thread's event loop.
class VirtualGimbal : public QObject
{
    Q_OBJECT
public:
    explicit VirtualGimbal(const GimbalModel &model, QObject *parent = nullptr);

    const GimbalModel &model() const { return m_model; }
    void setTiming(const GimbalTiming &timing);
    const GimbalTiming &timing() const { return m_timing; }
    void setFaultPlan(const FaultPlan &plan) { m_faults = plan; }
    // Raise JOY_AXIS bit 7 at every start (the gimbal asks the tool to confirm its joystick setup).
    void setJoyAxisRequestOnBoot(bool on) { m_joyAxisRequest = on; }

    ParameterSet &parameters() { return m_params; }
    const ParameterSet &parameters() const { return m_params; }

    bool isRunning() const { return m_running; }
    bool isHeldInBootloader() const { return m_inBootloader; }
    int bootCount() const { return m_bootCount; }
    quint8 componentId() const { return m_componentId; }
    bool speaksVersion1() const { return m_model.version1; }
    quint16 statusFlags() const;
    quint16 errorFlags() const { return m_errorFlags; }
    void setErrorFlags(quint16 flags) { m_errorFlags = flags; }
    quint8 calibrationCode() const { return m_calibCode; }
    int streamInterval(int messageId) const { return m_streams.interval(messageId); }
    QList<int> runningStreams() const { return m_streams.running(); }
    const MotionModel &motion() const { return m_motion; }
    bool motorsOn() const { return m_motorsOn; }
    int controlMode() const { return m_mode; }
    bool autoTuneRunning() const { return m_autoTuneTimer.isActive(); }
    // Between an accelerometer-tuning nudge and its end command.
    bool inAccelTuning() const { return m_calibKind == 3; }
    const ModuleUpdateReceiver &moduleUpdate() const { return m_module; }

public slots:
    // Power on: starts at once (no reboot silence).
    void powerOn();
    // A reboot: silent for the reboot time, then a fresh start.
    void reboot();
    // Reset into the system bootloader: silent until released.
    void holdInBootloader();
    // Leave the bootloader (its Go command or a reset): a fresh start.
    void releaseFromBootloader();
    void handleMessage(const SimMessage &message);
    // A parameter changed on the controller's own side (its buttons, its remote).
    void changeParameter(int index, float value);

signals:
    void messageReady(const SimMessage &message);
    void booted(int bootCount);
    void rebootStarted();
    void parameterChanged(int index, float value);
    // The camera (payload) reboot was asked for.
    void payloadRebootRequested();
    void moduleImageReceived(bool ok, const QByteArray &image, const QString &detail);
    void event(const QString &text);

private:
    void boot();
    void stopActivity();
    void send(quint32 id, const QByteArray &payload, int crcOverride = -1);
    bool addressedToMe(quint8 targetSystem, quint8 targetComponent, const SimMessage &m) const;
    void applyLimits();
    double uptimeSeconds() const { return m_uptime.isValid() ? m_uptime.elapsed() / 1000.0 : 0.0; }

    void onStreamDue(int messageId);
    void onParamListTick();
    void onPhysics();
    void onCalibStep();
    void onMotorCalibDone();
    void onHomeSearchDone();
    void onAutoTuneDone();

    void handleParamRequestRead(const SimMessage &m);
    void handleParamRequestList(const SimMessage &m);
    void handleParamSet(const SimMessage &m);
    void handleRequestDataStream(const SimMessage &m);
    void handleCommandLong(const SimMessage &m);
    void handleLegacy(const SimMessage &m);
    void handleModuleMessage(const SimMessage &m);

    void startImuCalibration(int kind);
    void setMotors(bool on);
    void setMode(int mode);
    void sendCommandAck(quint16 command, quint8 result, quint8 progress, const SimMessage &to);
    void sendParamValue(int index);
    void sendUniqueId();
    void sendModuleInfo(quint8 selector);

    // Messages the controller sends.
    void sendHeartbeat();
    void sendSysStatus();
    void sendCompactStatus();
    void sendAttitude();
    void sendRawImu();
    void sendRcChannels();
    void sendRcValues();
    void sendDebugValues();
    void sendMountStatus();
    void sendDebug();
    void sendGps();

    GimbalModel m_model;
    GimbalTiming m_timing;
    FaultPlan m_faults;
    ParameterSet m_params;
    TelemetryStreams m_streams;
    MotionModel m_motion;
    ModuleUpdateReceiver m_module;

    QTimer m_heartbeatTimer;
    QTimer m_bootTimer;
    QTimer m_paramListTimer;
    QTimer m_physicsTimer;
    QTimer m_calibTimer;
    QTimer m_motorCalibTimer;
    QTimer m_homeTimer;
    QTimer m_autoTuneTimer;
    QTimer m_rollTestTimer;
    QElapsedTimer m_uptime;
    QElapsedTimer m_physicsClock;

    bool m_running = false;
    bool m_inBootloader = false;
    bool m_joyAxisRequest = false;
    int m_bootCount = 0;
    quint8 m_componentId = 154;
    quint8 m_toolSystem = 240;
    quint8 m_toolComponent = 250;

    int m_paramListNext = ParameterSet::Count;
    bool m_motorsOn = true;
    int m_mode = 1;
    bool m_motorCalibrating = false;
    bool m_homeSearching = false;
    int m_homeDoneReports = 0;
    quint16 m_errorFlags = 0;
    quint8 m_calibCode = 0;
    int m_calibKind = -1; // -1 none, 0 six-position, 1 gyro, 2 accel, 3 tuning
    int m_calibStep = 0;
    float m_debug[14] = {};
    int m_debugNext = 0;
    double m_battery = 16.4;
};
