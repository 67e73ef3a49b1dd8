#pragma once

#include "session/AttitudeTelemetry.h"
#include "session/BatteryTelemetry.h"
#include "session/DebugTelemetry.h"
#include "session/EncoderTelemetry.h"
#include "session/GimbalParameter.h"
#include "session/ImuTelemetry.h"
#include "session/ModeTelemetry.h"
#include "session/RcTelemetry.h"
#include "session/SessionChanges.h"
#include "session/StatusTelemetry.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The connected gimbal as the screens see it, one object for the run,
// published to QML as the singleton `Gimbal` (import Ostra 1.0). The session
// fills it; nothing else writes it. While no gimbal is connected every value
// reads as unknown, never as the last one seen.
//
// For a screen author:
//   Bind to a value by name:
//       readonly property var stiffness: Gimbal.param("PITCH_P")
//       text: stiffness.known ? stiffness.value.toFixed(stiffness.decimals) : "---"
//   Show its state: `stiffness.state` (GimbalParameter.Unknown, InStep,
//   Writing, Refused, Failed), `stiffness.writing` for a busy light and
//   `stiffness.reason` for the message of a refusal or failure.
//   Write it: `stiffness.write(42)` with the shown value; it returns false and
//   sends nothing while `stiffness.editable` is false (bind the editor's
//   `enabled` to it). Bit fields: `Gimbal.param("JOY_AXIS").parts.tiltReverse`
//   and `.writePart("tiltReverse", true)`, or several at once with
//   `.writeParts({inputType: 6, typeMode: true})`.
//   Telemetry: `Gimbal.attitude.tilt`, `Gimbal.status.motorsOn`,
//   `Gimbal.battery.text`, `Gimbal.mode.modeName`, `Gimbal.rc.channel(3)`;
//   each group has `known` and notifies once per frame that changed it.
//   Commands (motors, mode, calibrations) stay with `GimbalSession`.
class Gimbal : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(int systemId READ systemId NOTIFY identityChanged)
    Q_PROPERTY(int componentId READ componentId NOTIFY identityChanged)
    // "w0 - w1 - w2 - w3 - w4 - w5"; empty until the gimbal has told it.
    Q_PROPERTY(QString uniqueId READ uniqueId NOTIFY identityChanged)
    // The same in two lines, "w0 - w1 - w2 -" and "w3 - w4 - w5"; empty until known.
    Q_PROPERTY(QStringList uniqueIdLines READ uniqueIdLines NOTIFY identityChanged)
    // The model code (the gimbal's system id), -1 while no gimbal is connected.
    Q_PROPERTY(int modelCode READ modelCode NOTIFY identityChanged)
    Q_PROPERTY(int baseMode READ baseMode NOTIFY identityChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY identityChanged)
    Q_PROPERTY(QString firmwareText READ firmwareText NOTIFY firmwareChanged)
    // "x.y.z" to compare with `Versions`; empty while unknown.
    Q_PROPERTY(QString firmwareVersion READ firmwareVersion NOTIFY firmwareChanged)
    // "Official", "Alpha", "Beta" or "Preview"; empty while unknown.
    Q_PROPERTY(QString firmwareStability READ firmwareStability NOTIFY firmwareChanged)
    Q_PROPERTY(bool mavlinkV1 READ mavlinkV1 NOTIFY mavlinkV1Changed)
    // The link the gimbal's heartbeats arrive on: "serial" or "wifi"; empty
    // while no gimbal is connected.
    Q_PROPERTY(QString link READ link NOTIFY linkChanged)
    // The attached modules: IMU, tilt, roll and pan, each its text and its name.
    Q_PROPERTY(QStringList modules READ modules NOTIFY modulesChanged)
    // Every parameter has been read from this gimbal.
    Q_PROPERTY(bool paramsReady READ paramsReady NOTIFY paramsReadyChanged)
    // Changes the user made that were never sent (their gimbal went away and
    // another one came), as "NAME = value"; cleared by clearNotSent().
    Q_PROPERTY(QStringList notSent READ notSent NOTIFY notSentChanged)
    // The values come from a recording: shown as live, but nothing is written.
    Q_PROPERTY(bool replaying READ replaying NOTIFY replayingChanged)

    Q_PROPERTY(AttitudeTelemetry *attitude READ attitude CONSTANT)
    Q_PROPERTY(ImuTelemetry *imu READ imu CONSTANT)
    Q_PROPERTY(EncoderTelemetry *encoders READ encoders CONSTANT)
    Q_PROPERTY(StatusTelemetry *status READ status CONSTANT)
    Q_PROPERTY(BatteryTelemetry *battery READ battery CONSTANT)
    Q_PROPERTY(RcTelemetry *rc READ rc CONSTANT)
    Q_PROPERTY(ModeTelemetry *mode READ mode CONSTANT)
    Q_PROPERTY(DebugTelemetry *debug READ debug CONSTANT)
    // What changed since this gimbal connected, with revert and export.
    Q_PROPERTY(SessionChanges *changes READ changes CONSTANT)
public:
    explicit Gimbal(QObject *parent = nullptr);

    bool connected() const { return m_connected; }
    int systemId() const { return m_connected ? m_systemId : -1; }
    int componentId() const { return m_connected ? m_componentId : -1; }
    QString uniqueId() const { return m_connected ? m_uniqueId : QString(); }
    int modelCode() const { return systemId(); }
    int baseMode() const { return m_connected ? m_baseMode : -1; }
    QString modelName() const;
    QString firmwareText() const;
    QString firmwareVersion() const;
    QString firmwareStability() const;
    QStringList uniqueIdLines() const;
    bool mavlinkV1() const { return m_mavlinkV1; }
    QString link() const { return m_connected ? m_link : QString(); }
    QStringList modules() const;
    bool paramsReady() const { return m_connected && m_paramsReady; }
    QStringList notSent() const { return m_notSent; }
    bool replaying() const { return m_replaying; }

    // The parameter of that name; null for a name outside the catalogue.
    Q_INVOKABLE GimbalParameter *param(const QString &name) const;
    Q_INVOKABLE GimbalParameter *paramAt(int index) const;
    Q_INVOKABLE void clearNotSent();

    AttitudeTelemetry *attitude() { return &m_attitude; }
    ImuTelemetry *imu() { return &m_imu; }
    EncoderTelemetry *encoders() { return &m_encoders; }
    StatusTelemetry *status() { return &m_status; }
    BatteryTelemetry *battery() { return &m_battery; }
    RcTelemetry *rc() { return &m_rc; }
    ModeTelemetry *mode() { return &m_mode; }
    DebugTelemetry *debug() { return &m_debug; }
    SessionChanges *changes() const { return m_changes; }

    // The last identity reported, connected or not (the upgrade and the
    // change log go on with it after the link drops).
    int lastSystemId() const { return m_systemId; }
    const QString &lastUniqueId() const { return m_uniqueId; }

    // ---- Driven by the session ----
    void setConnected(bool connected);
    // Every editor is read-only while a replay shows its recording.
    void setReplaying(bool replaying);
    void setIdentity(int systemId, int componentId, int baseMode);
    void setUniqueId(const QString &id);
    void setMavlinkV1(bool v1);
    void setLink(const QString &link);
    // Module texts: 0 IMU, 1 tilt, 2 roll, 3 pan.
    void setModule(int module, const QString &text, const QString &name);
    void setParamsReady(bool ready);
    void parameterReceived(int index, float raw);
    // Another gimbal: the old one's values, identity and modules go.
    void forgetGimbal();
    // Telemetry reads as unknown (no gimbal, or its streams stopped).
    void clearTelemetry();
    void addNotSent(const QStringList &changes);

signals:
    void connectedChanged(bool connected);
    void identityChanged();
    void firmwareChanged();
    void mavlinkV1Changed(bool v1);
    void linkChanged();
    void modulesChanged();
    void paramsReadyChanged(bool ready);
    void notSentChanged();
    void replayingChanged(bool replaying);
    // A value of parameter `index` arrived or went unknown.
    void parameterChanged(int index);
    // A screen wrote a parameter: the session sends it and reports back.
    void writeRequested(int index, float raw);

private:
    bool m_connected = false;
    int m_systemId = -1;
    int m_componentId = -1;
    int m_baseMode = -1;
    QString m_uniqueId;
    bool m_mavlinkV1 = false;
    QString m_link;
    bool m_paramsReady = false;
    bool m_replaying = false;
    QStringList m_modules;
    QStringList m_notSent;
    QVector<GimbalParameter *> m_params;
    SessionChanges *m_changes = nullptr;

    AttitudeTelemetry m_attitude;
    ImuTelemetry m_imu;
    EncoderTelemetry m_encoders;
    StatusTelemetry m_status;
    BatteryTelemetry m_battery;
    RcTelemetry m_rc;
    ModeTelemetry m_mode;
    DebugTelemetry m_debug;
};
