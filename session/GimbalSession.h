#pragma once

#include "mavlink/MavlinkMessage.h"
#include "mavlink/Messages.h"
#include "session/ControlRegister.h"
#include "session/Gimbal.h"
#include "session/InputRestore.h"
#include "session/ParamWrites.h"
#include "session/ParamRequestQueue.h"
#include "session/ParameterLoad.h"
#include "session/ProfileWriter.h"
#include "session/SessionProperty.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class MavlinkCodec;
namespace mavlink {
struct UniqueDeviceId;
}

// The one session object between the screens and a gimbal. One header, one
// source file per concern:
//   GimbalSession.cpp               construction, codec glue, message building
//   GimbalSessionLifecycle.cpp      heartbeats, connection, streams, identity
//   GimbalSessionParamTable.cpp     parameter table and property model
//   GimbalSessionParamTransfer.cpp  reading and writing parameters, profiles
//   GimbalSessionTelemetry.cpp      telemetry and status
//   GimbalSessionCommands.cpp       commands and calibration
class GimbalSession : public QObject
{
    Q_OBJECT

    // ---- Properties driven by the session (the screens only read them) ----
    Q_PROPERTY(bool isMavlinkV1Protocol READ isMavlinkV1Protocol NOTIFY isMavlinkV1ProtocolChanged)
    Q_PROPERTY(bool isSystemConnected READ isSystemConnected NOTIFY isSystemConnectedChanged)
    Q_PROPERTY(int onBoardSysId READ onBoardSysId NOTIFY onBoardSysIdChanged)
    Q_PROPERTY(bool paramsReadyToSet READ paramsReadyToSet WRITE setParamReadyToSet NOTIFY paramsReadyToSetChanged)
    Q_PROPERTY(bool loadingParamsProcessing READ loadingParamsProcessing WRITE setLoadingParamsProcessing NOTIFY
                   loadingParamsProcessingChanged)
    // Progress of the running parameter read: values received of those expected.
    Q_PROPERTY(int paramsReceived READ paramsReceived NOTIFY paramsReceivedChanged)
    Q_PROPERTY(int paramsExpected READ paramsExpected NOTIFY paramsExpectedChanged)
    // The last read ended without every value; missingParams names them
    // (empty when nothing at all came back).
    Q_PROPERTY(bool paramLoadFailed READ paramLoadFailed NOTIFY paramLoadFailedChanged)
    Q_PROPERTY(QStringList missingParams READ missingParams NOTIFY missingParamsChanged)
    Q_PROPERTY(int ovalOffset READ ovalOffset NOTIFY ovalOffsetChanged)
    // The remote-control input put back after time-lapse or playback control.
    Q_PROPERTY(InputRestore *inputRestore READ inputRestore CONSTANT)
    // The serial device the gimbal was found or connected on.
    Q_PROPERTY(QString comportName READ returnComportName NOTIFY comportNameChanged)
    Q_PROPERTY(bool enableMotorStatus READ enableMotorStatus WRITE triggerMotorStatus NOTIFY enableMotorStatusChanged)
    // Status values decoded from telemetry; set by the telemetry code.
    SESSION_STATUS_PROPERTY(int, batteryStatus, setBatteryStatus, 0)
    SESSION_STATUS_PROPERTY(bool, isInvertedMode, setIsInvertedMode, false)
    SESSION_STATUS_PROPERTY(bool, isImuError, setIsImuError, false)
    SESSION_STATUS_PROPERTY(bool, isTiltEncoderError, setIsTiltEncoderError, false)
    SESSION_STATUS_PROPERTY(bool, isRollEncoderError, setIsRollEncoderError, false)
    SESSION_STATUS_PROPERTY(bool, isPanEncoderError, setIsPanEncoderError, false)
    SESSION_STATUS_PROPERTY(bool, isTiltPhaseError, setIsTiltPhaseError, false)
    SESSION_STATUS_PROPERTY(bool, isRollPhaseError, setIsRollPhaseError, false)
    SESSION_STATUS_PROPERTY(bool, isPanPhaseError, setIsPanPhaseError, false)
    SESSION_STATUS_PROPERTY(bool, isTiltAngleError, setIsTiltAngleError, false)
    SESSION_STATUS_PROPERTY(bool, isRollAngleError, setIsRollAngleError, false)
    SESSION_STATUS_PROPERTY(bool, isPanAngleError, setIsPanAngleError, false)
    SESSION_STATUS_PROPERTY(bool, isMotorHasError, setIsMotorHasError, false)
    SESSION_STATUS_PROPERTY(int, satelliteNumber, setSatelliteNumber, 0)
    SESSION_STATUS_PROPERTY(int, gpsFixed, setGpsFixed, 0)
    // Module firmware update progress in percent; set by the command code.
    SESSION_STATUS_PROPERTY(int, moduleUpdateProgress, setModuleUpdateProgress, 0)

    Q_PROPERTY(bool isRCTypeChanged READ rc_type_change_get WRITE rc_type_change_set)

public:
    // Timer intervals in milliseconds. Tests shorten them; the application
    // keeps the defaults.
    struct Timings
    {
        int heartbeatMs = 1000;         // tool heartbeat
        int heartbeatStreamMs = 1000;   // repeat of requestHeartbeatStream
        int connectionTimeoutMs = 3000; // silence before the gimbal is declared lost
        int identityPollMs = 1000;      // unique id and module queries
        int paramRequestMs = 500;       // one name-by-name request without answer
        int writeCheckMs = 500;         // read-back / compare of a profile write
        int writeEchoMs = 1000;         // wait for the echo of a checked write before sending it again
        int writeResends = 3;           // resends of a checked write without echo before it has failed
        int streamSilenceMs = 2000;     // telemetry silence, heartbeats going on, taken as a reboot
        int lostWritesKeepMs = 30000;   // how long writes wait for their gimbal to come back
        int profilePairMs = 100;        // one name/value pair of a profile
    };

    explicit GimbalSession(QObject *parent = nullptr);
    ~GimbalSession() override;

    void setTimings(const Timings &timings);
    Timings timings() const { return m_timings; }

    // The window answers a read with its corrections (DIR_MOTOR_ROLL at the
    // end of a full read, the JOY_AXIS request flag whenever it is seen),
    // which write to the gimbal; a caller that only reads switches them off,
    // so reading never changes the gimbal.
    void setEndOfLoadCorrections(bool on) { m_endOfLoadCorrections = on; }
    bool endOfLoadCorrections() const { return m_endOfLoadCorrections; }

    bool isMavlinkV1Protocol() const;
    bool isSystemConnected() const { return m_isSystemConnected; }
    // The link the connected gimbal's heartbeats come on ("serial", "wifi"),
    // empty until the first heartbeat of a connection and after it is lost.
    QString gimbalLink() const { return m_gimbalLink; }
    int onBoardSysId() const;
    bool paramsReadyToSet() const { return m_paramsReadyToSet; }
    bool loadingParamsProcessing() const { return m_loadingParamsProcessing; }
    int paramsReceived() const;
    int paramsExpected() const;
    bool paramLoadFailed() const { return m_paramLoadFailed; }
    QStringList missingParams() const { return m_missingParams; }
    int ovalOffset() const { return m_ovalOffset; }
    bool enableMotorStatus() const { return m_enableMotorStatus; }

    // Parameter count reported by the gimbal (capped at 90) and the last
    // integer value of every index.
    int paramCount() const { return m_paramCount; }
    int paramValue(int index) const;
    // Frames waiting in the 10 ms send queue.
    int sendQueueLength() const;

    // Every frame received and sent, as wire bytes (the session recording).
    using FrameObserver = std::function<void(const char *frame, uint length, bool outgoing)>;
    void setFrameObserver(FrameObserver observer);
    // Off during a replay: the session decodes as live but nothing leaves it.
    void setSendingEnabled(bool enabled);
    bool sendingEnabled() const;

    // ---- Replay ----
    // A replay drives the session from a recording: its frames are decoded as
    // if a link had brought them, nothing is sent, no parameter is written and
    // a lost heartbeat asks no link to reconnect. The gimbal shown is
    // forgotten when the replay begins and when it ends.
    void beginReplay();
    void endReplay();
    bool isReplaying() const { return m_replaying; }
    // The replay stands still (paused, or at its end): the silence does not
    // make the gimbal lost, and a parameter read under way waits.
    void holdReplay(bool held);
    // Back to no gimbal, as before a recording's first frame (a seek back).
    void restartReplay();

    // The connected gimbal as the screens see it (the QML singleton `Gimbal`).
    Gimbal *gimbal() const { return m_gimbal; }
    InputRestore *inputRestore() const { return m_inputRestore; }

public slots:
    // ---- Codec and link ----
    // Every received chunk of both links, unframed; the parser keeps its
    // state between chunks.
    void processProtocolMessageReceived(QByteArray msgData);
    // Appends a finalized message to the 10 ms send queue.
    void pushMessageToQueue(mavlink_message_t msg);
    // Sends the first queued frame; driven by the queue timer.
    void handleSendMessageQueue();
    void setMavInit(bool _value);

    // ---- Life cycle ----
    void requestHeartbeatStream();
    void requestSendHeartbeat(bool value);
    void sendHeartBeat();
    void sendConnectionHeartbeat();
    void connectionCheckerTimer_Timeout();
    void setIsSystemConnected(bool systemConnectionState);
    void updateSocketConnectionStatus(bool currentSocketStatus);
    void requestDataStream(int msg_id, int msg_rate, int msg_status);
    void requestRAWIMUStream(int msg_rate);
    // The raw-IMU stream back at the rate every connection asks for.
    void requestNormalRAWIMUStream();
    void initDataStreamRequest();
    void startStatusStreamRequest();
    void stopStatusStreamRequest();
    void requestUDPNetwork();
    void send_unique_device_id_request();
    void send_module_info_request();
    void timerCheckUUIDHandle();
    void stop_is_uuid_got();
    void flag_upgradeFirmwareOn();
    void flag_upgradeFirmwareOff();
    void getComportConnect(QString _NameComPort);
    QString returnComportName() const;

    // ---- Parameter table ----
    bool get_motor_status() const;
    void remoteModeChange(int _low_idx, int _mid_idx, int _high_idx);
    int get_remoteMode(int _level, int _modeVal) const;
    void gyroCalibFlagChange(bool _status);
    void rc_type_change_set(bool status);
    bool rc_type_change_get() const;
    void imuAccelAdvanceConfirm(int type, bool status);
    void motorPasswordConfirm(int type, bool status);
    void triggerMotorStatus(bool value);
    void play_beep();
    void resetDebugValue();

    // ---- Parameter transfer ----
    void requestAllParams();
    void requestAllParams_mav2();
    void requestParamByPID(QString pid);
    void addParamIndexToQueue(QString pid);
    void startSendParamRequest();
    void sendNextParamRequest();
    void requestTimeoutHandle();
    void sendDataToBoard(QString pID, float pValue, bool check);
    void sendDataToBoard(QString pID, float pValue);
    void writeParamsTimerHandle();
    void processLoadDataToBoard(QVariantList value);
    void send_loadProfileData_toBoard();
    void saveParamsToBoard();
    void setParamReadyToSet(bool value);
    void setLoadingParamsProcessing(bool value);
    int getLoadingParamStatus() const;
    void resetParamLength();

    // ---- Telemetry and status ----
    // (decoding is driven by received messages; resetDebugValue is above)

    // ---- Commands and calibration ----
    // Motors, mode (1 lock, 2 follow, 3 mapping) and an auto-tune run, each
    // in the form the gimbal's protocol version takes: the control register
    // for version 1, separate commands for version 2.
    void setMotorsOn(bool on);
    void setGimbalMode(int mode);
    void setAutoTuneRunning(bool run);
    void motorPowerEnable(int _enabled);
    void systemMode(int _control_value);
    // The tilt set-point travels in the confirmation byte (low 8 bits).
    void send_control_command(int tilt_angle_setpoint, int pan_angle_setpoint, int roll_angle_setpoint);
    void calibGyro();
    void calibAccel();
    void calibAccel_6pos();
    void calibAccel_tuning(float _v_till, float _v_roll, float _v_pan);
    void calibAccel_tuning_end();
    void calibMotor();
    void saveHomeOffset();
    void startRollTesting();
    void runAutoTune(bool enable);
    void sendRebootGimbal();
    void sendReboot_Payload();
    void sendHeartBeat_custom(int value);
    void sendEntireViradari(QString pID, int _mode, int flag_mod_mouting);
    // Module firmware transfer: the image from the HEX converter, the
    // announcement, and one answer per request of the module.
    void SlotHandleIntelHexData(QVector<uint8_t> data);
    void sendModuleUpdateRequest();
    void sendModuleFirmwareData(uint32_t offset);

signals:
    // ---- Codec and link ----
    // One complete frame; the buffer is valid only during the emission.
    void messageReadyToSendToLink(const char *_buf, uint _len);
    void isMavlinkV1ProtocolChanged(bool value);
    void onBoardSysIdChanged(int sysID);

    // ---- Life cycle ----
    void heartbeatChanged(bool status);
    // Every gimbal heartbeat, with the component it came from.
    void heartbeatComponent(int componentId);
    void isSystemConnectedChanged(bool value);
    // The links go by it: which of them carries the gimbal, if any.
    void gimbalLinkChanged(QString link);
    void comportNameChanged();
    void connection_broken();

    // ---- Parameter table ----
    void ovalOffsetChanged(int value);
    void enableMotorStatusChanged(bool value);
    void imuAdvanceChaned(int type, bool status);
    void motorPassword(int type, bool status);

    // ---- Parameter transfer ----
    void updatedAParamDone();
    void paramReceive(int idx, int length);
    void paramsReadyToSetChanged(bool value);
    void loadingParamsProcessingChanged(bool value);
    void paramsReceivedChanged(int received);
    void paramsExpectedChanged(int expected);
    void paramLoadFailedChanged(bool failed);
    void missingParamsChanged(QStringList names);
    void writeParamStatusChanged(bool status, QString pid);
    // Every checked write ends here: confirmed (ok), refused or failed, with
    // the message for the user in the last two cases.
    void writeParamEnded(QString pid, bool ok, QString message);
    void loadProfileComplete();
    // Just before loadProfileComplete: profile names the gimbal did not take.
    void loadProfileUnconfirmed(const QStringList &names);

    // ---- Telemetry and status ----
    void calibratingMotor();
    void motorCalibrationFinished();
    void startSearchingHome();
    void doneSearchingHome();
    void statusSearchingHome();
    void statusSearchingHomeFinished();
    void calibImuFinishedChanged(bool status);
    void calibImu_6Surfaces_FinishedChanged(int code);
    void init_load_status_done();
    void monitor_deltaChanged(bool value);
    void scroll_wheel_changed(int value);

    // ---- Commands and calibration ----
    void sig_debugACKAutoTune(int _result, int _progress);
    void sig_autoTuneStatus(QString _stune);

private:
    // ---- Message building (shared by every concern) ----
    // Target of an addressed message: fixed or learned addressing.
    uint8_t targetSystem() const;
    uint8_t targetComponent() const;
    uint8_t learnedSystem() const;
    uint8_t learnedComponent() const;
    // Finalizes with the tool's identity and appends to the send queue.
    void queueMessage(mavlink_message_t &msg);
    // Finalizes with the tool's identity and emits the frame at once.
    void sendNow(mavlink_message_t &msg);
    void queueCommandLong(uint16_t command, const std::array<float, 7> &params, uint8_t confirmation = 0,
                          bool gimbalTarget = false);
    void registerHandlers();

    // ---- Life cycle ----
    void handleHeartbeat(const mavlink_message_t &msg);
    // The connection as the heartbeats declare it: taken on the first one,
    // forgotten when they stop or a link reports its transport.
    void declareConnection();
    void forgetConnection();
    void handleModuleInformation(const mavlink_message_t &msg);
    void handleUniqueIdV1(const mavlink_message_t &msg);
    void storeUniqueId(const mavlink::UniqueDeviceId &id);
    void restartIdentityPolling();
    // The gimbal whose heartbeat this is owns the values, writes and read from
    // now on; another one than the owner so far takes over from nothing.
    void claimGimbal(int systemId, bool connectionStarts);
    void adoptGimbal(int systemId, const QString &uniqueId);
    // Writes made for a gimbal that is gone: dropped and reported as not sent.
    void dropWritesNotSent();
    void ownerConfirmed();
    // The unique id alone, a few times a second apart, until it is told.
    void askUniqueId();
    // Telemetry frames keep the stream watch quiet; heartbeats without them
    // mean the gimbal started afresh (a reboot).
    void telemetrySeen();
    void streamsSilent();
    void recoverStreams();
    void readAllParams();

    // ---- Parameter table ----
    // Stores one received value and hands it to the model.
    void receiveParameter(int index, float value);
    void applyEndOfLoadCorrections();
    // Whole value of a parameter as the gimbal last reported it; 0 before that.
    int heldWhole(int index) const;
    // SKIP_GYRO_CALIB with the start-up flag set or cleared and the
    // remote-mode mapping (bits 0-11) kept.
    int gyroCalibFlagValue(bool status) const;

    // ---- Parameter transfer ----
    void wireParameterTransfer();
    void handleParamValue(const mavlink_message_t &msg);
    void queueParamRequestRead(const QString &name);
    void queueParamRequestList();
    // PARAM_SET at once, or held until the gimbal is known.
    void sendParamSet(const QString &name, float value);
    void holdWrite(const QString &name, float value, bool check);
    void sendHeldWrites();
    bool gimbalKnown() const;
    // Known gimbal and a parameter table to write against.
    bool writesCanGoOut() const;
    // sendDataToBoard; false when nothing went out.
    bool writeParameter(const QString &pID, float pValue, bool check);
    void writeEnded(const QString &name, GimbalParameter::State state, const QString &message);
    void finishParamLoad();
    void failParamLoad(const QVector<int> &missing);
    void setParamLoadFailed(bool failed, const QStringList &missing);
    void announceProgress();

    // ---- Telemetry and status ----
    using RcValues = std::array<int, 18>;
    void registerTelemetryHandlers();
    // SYS_STATUS and message 155 share this part of their decoding.
    // Only SYS_STATUS has the load and the port flags (load -1 otherwise).
    void handleStatus(uint16_t statusFlags, uint16_t errorFlags, uint32_t calibCode, uint16_t battery, int load = -1,
                      int portFlags = 0);
    void decodeStatusFlags(uint16_t s, uint16_t e, int load, int portFlags);
    void trackCalibration(int code);
    void handleAttitude(const mavlink::Attitude &attitude);
    void handleRawImu(const mavlink::RawImu &imu);
    void handleDebug(int ind, float value);
    void handleDebugValues(const mavlink::GimbalDebugValues &values);
    void handleRcChannels(const RcValues &values);
    void setDebugValue(int position, const QVariant &value);

    uint16_t m_statusFlags = 0;
    uint16_t m_errorFlags = 0;
    uint16_t m_portFlags = 0;
    int m_calibCode = 0;
    uint16_t m_batteryRaw = 0;
    uint16_t m_loadRaw = 0;
    // Pending IMU calibration (1 gyroscope, 2 accelerometer, 0 none or
    // six-position) and whether its start is still to be confirmed.
    uint8_t m_calibKind = 0;
    uint8_t m_calibStarted = 0;
    RcValues m_rcChannels{};
    bool m_firstStatusPending = true;
    mavlink::RawImu m_lastImu;
    struct
    {
        double roll = 0, pitch = 0, yaw = 0;
        double rollDeg = 0, pitchDeg = 0, yawDeg = 0;
    } m_lastAttitude;
    struct
    {
        int32_t lat = 0, lon = 0;
        uint8_t fixType = 0, satellites = 0;
    } m_lastGps;

    // ---- Commands and calibration ----
    static constexpr uint32_t kModuleChunkSize = 90;
    static constexpr int kRawImuStream = 27;
    static constexpr int kRawImuIntervalMs = 100;
    void registerCommandHandlers();
    // Version-1 legacy message: own sender component and CRC extra.
    void queueLegacy(mavlink_message_t &msg, uint8_t component, uint8_t crcExtra);
    void handleAutoTuneAck(int result, int progress);
    // The register takes the motors the gimbal reports whenever they change,
    // and again after each connection's first status.
    void syncControlRegister();
    void motorsReported();
    int moduleProgressAt(uint32_t offset) const;

    QVector<uint8_t> m_moduleImage;
    ControlRegister m_control;
    std::optional<bool> m_motorsReported;

    MavlinkCodec *m_codec = nullptr;
    Gimbal *m_gimbal = nullptr;
    InputRestore *m_inputRestore = nullptr;
    Timings m_timings;

    // The gimbal the values, writes and reads belong to: its system id and,
    // once it told it, its unique id. Same system id back after a loss: held
    // writes wait until the unique id says it is the same gimbal.
    struct Owner
    {
        int systemId = -1;
        QString uniqueId;
    } m_owner;
    bool m_ownerUnconfirmed = false;
    QTimer m_lostWritesTimer;
    QTimer m_uidAskTimer;
    int m_uidAsksLeft = 0;
    bool m_heartbeatAlive = false;
    bool m_replaying = false;
    bool m_replayHeld = false;
    QElapsedTimer m_lastHeartbeatClock;
    // "serial" or "wifi": the link whose bytes are being decoded.
    QString m_receivingLink;
    QTimer m_streamWatch;
    // While the gimbal is not declared, a read goes on as long as answers come.
    QTimer m_awayAnswers;
    bool m_streamsStale = false;
    bool m_rereadDone = false;

    // Life cycle
    bool m_isSystemConnected = false;
    bool m_connectionDeclared = false;
    QString m_gimbalLink;
    bool m_heartbeatSeen = false;
    // A full read ended before the connection was declared (a list answered
    // before the first heartbeat): the connection need not read again.
    bool m_readBeforeConnection = false;
    struct Heartbeat
    {
        uint32_t customMode = 0;
        uint8_t type = 0, autopilot = 0, baseMode = 0, systemStatus = 0, mavlinkVersion = 0;
    } m_lastHeartbeat;
    QVector<QPair<int, int>> m_streamList;
    bool m_uuidPollingStopped = false;
    bool m_upgradeReconnect = false;
    QString m_comportName;
    QTimer m_heartbeatTimer;
    QTimer m_heartbeatStreamTimer;
    QTimer m_connectionChecker;
    QTimer m_uuidTimer;

    // Parameter table
    QVector<int> m_paramValues;
    int m_paramCount = 0;
    int m_joyAxisValue = 0;
    int m_ovalOffset = 0;
    bool m_enableMotorStatus = true;
    bool m_rcTypeChanging = false;

    // Parameter transfer
    bool m_paramsReadyToSet = false;
    bool m_endOfLoadCorrections = true;
    bool m_loadingParamsProcessing = false;
    bool m_paramLoadFailed = false;
    QStringList m_missingParams;
    ParamRequestQueue m_reader;
    ParameterLoad m_load;
    ParamWrites m_writes;
    ProfileWriter m_profileWriter;
    QHash<QString, float> m_savedMirror;
    // Writes made before the gimbal was learned, in order, latest value per name.
    struct HeldWrite
    {
        QString name;
        float value = 0;
        bool check = false;
    };
    QVector<HeldWrite> m_heldWrites;
};
