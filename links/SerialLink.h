#pragma once

#include "links/LinkStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QStringList>
#include <QVariantList>

class PortProbe;
class QTimer;

// The USB serial link to a gimbal controller: lists the ports and searches
// them, opens one, switches it between MAVLink and bootloader settings, moves
// bytes both ways and drives the reset lines.
//
// The search opens every candidate at once and listens to each for a gimbal
// heartbeat; the first port one arrives on wins (the last good port when
// several answer together), the others are closed at once. A silent port is
// listened to for the auto-connect interval; the port list is watched while
// the search runs, so a device plugged in meanwhile is tried at once. Apart
// from that heartbeat the link never looks at the bytes it carries.
class SerialLink : public QObject
{
    Q_OBJECT
    // Why the latest open failed, in words for the user ("" after a good open).
    Q_PROPERTY(QString openFailure READ openFailure NOTIFY openFailureChanged)
    // One such text per device that failed to open during the current scan.
    Q_PROPERTY(QStringList scanFailures READ scanFailures NOTIFY scanFailuresChanged)
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // How long a silent port is listened to during a search (8000 ms).
    void setAutoConnectInterval(int ms);
    int autoConnectInterval() const { return m_autoConnectIntervalMs; }
    // Ports being listened to by the running search.
    QStringList searchedPorts() const;
    // A device the search tries first, also one the system does not list.
    void setPreferredPort(const QString &path);
    // Length of one wait of the bootloader-entry line sequence (500 ms, five
    // waits). The sequence runs as timed steps; lineSequenceDone() ends it.
    void setLineSequenceStep(int ms) { m_lineStepMs = ms; }
    bool isAutoConnectRunning() const;
    bool isLineSequenceRunning() const;
    bool isUpgradeMode() const { return m_upgradeMode; }
    // Whether an upgrade restarts the gimbal through the reset lines.
    bool resetsGimbalOnUpgrade() const { return m_resetGimbalOnUpgrade; }
    // Name of the device the port object holds (open or not).
    QString currentPortName() const { return m_port->portName(); }
    // Whether the session's gimbal is connected over this port (as last told,
    // cleared when the port is lost or closed).
    bool carriesGimbal() const { return m_carriesGimbal; }
    // Bytes written but not yet handed to the device.
    qint64 pendingBytes() const { return m_port->bytesToWrite(); }

    // The native store the link keeps its records in ("Korvel"/"Ostra").
    static QString settingsOrganisation() { return LinkStore::organisation(); }
    static QString settingsApplication() { return LinkStore::application(); }
    static QString extraPortsSettingsKey() { return LinkStore::extraPortsKey(); }

    QString openFailure() const { return m_openFailure; }
    QStringList scanFailures() const { return m_scanFailures; }

signals:
    void openFailureChanged();
    void scanFailuresChanged();
    void isSocketConnectedChanged(bool socketState);
    void mavlink_data_ready(QByteArray data);
    // Kept for the flasher's interface; the flasher listens to mavlink_data_ready.
    void updateFW_data_ready(QByteArray data);
    void updatePortname(QVariantList ports);
    void auto_connect_failed();
    void hardwareConnected();
    // The bootloader-entry line sequence has run to its end (or its port closed).
    void lineSequenceDone();

public slots:
    void setting_serial_port();
    void set_portname(QString portname);
    void openSerialPort(bool _force_reset);
    void openSerialPort_autoconnect();
    void closeSerialPort();
    void change_parity_4_upgrade();
    void change_parity_4_normal();
    void changeBaudrateForMavlinkV1(bool value);
    void writeData(QByteArray data);
    void send_message_to_comport(const char *_buf, uint _len);
    void send_message_to_comportFW(const char *_buf, uint _len);
    void send_updateFW_rst_cmd();
    void readData();
    void handleError(QSerialPort::SerialPortError error);
    void update_portname();
    void update_portname_timeout();
    void start_auto_connect();
    void auto_connect();
    void sys_connected(bool status);
    // The link the session's gimbal is connected over, empty while none is.
    void gimbalLinkChanged(const QString &link);
    QString get_connected_portname();
    int get_ports_count();
    bool get_serial_status();
    void reset_after_upgrade();
    void set_is_reset_gimbal_upgrade(bool value);
    void save_rc_params(QVariantList params);
    void confirm_rc_params(QVariantList params);
    QVariantList load_rc_params();

private:
    bool openPort();
    void noteOpenFailure(const QString &name, QSerialPort::SerialPortError error, const QString &errorString);
    void attachPort(QSerialPort *p);
    void searchTick();
    void addProbe(const QString &name);
    void announceSearch();
    void dropProbe(PortProbe *probe);
    void probeHeardGimbal();
    void chooseWinner();
    void stopSearch();
    QStringList currentPortNames() const;
    static bool isPseudoTerminal(const QString &name);
    // After a mode switch: a reopen that failed leaves no working port, so say so.
    void reopenForMode();
    void reportLost();
    void closeHungUpPort();
    void dropVanishedPort();
    void lineStep();
    static QStringList extraPortNames(const QStringList &alreadyListed);

    QSerialPort *m_port = nullptr;
    QTimer *m_autoConnectTimer = nullptr;
    // Port names in scan order. Names, not QSerialPortInfo records: the extra
    // ports from the settings (pseudo-terminals and the like) have no record.
    QStringList m_portList;
    QString m_savedPortName;
    QString m_preferredPort; // from the command line: scanned first, listed or not
    bool m_resetGimbalOnUpgrade = true;
    qint32 normalBaudRate = 0;
    bool m_upgradeMode = false;

    int m_autoConnectIntervalMs = 8000;
    int m_lineStepMs = 500;
    int m_lineStep = -1; // next step of the running line sequence, -1 when none
    QTimer *m_lineTimer = nullptr;
    bool m_hangUpPending = false;
    QString m_openFailure;
    QStringList m_scanFailures;
    bool m_scanning = false;

    QList<PortProbe *> m_probes;
    QStringList m_tried; // names opened or failed in this search
    QElapsedTimer m_searchClock;
    bool m_announced = false; // hardwareConnected sent in this search
    bool m_choosing = false;
    QString m_connectedPort; // where the gimbal answered, or the port opened by hand
    qint64 m_bytesSinceOpen = 0;
    bool m_carriesGimbal = false;
};
