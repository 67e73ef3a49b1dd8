// The reconnect policy over a real serial link on pseudo-terminals: after a
// lost gimbal the same device is opened afresh a few times, then the scan
// runs, then the same device again; nothing is opened in upgrade mode; a
// user's DISCONNECT ends the search and a user's CONNECT opens in normal
// mode; a gimbal carried over Wi-Fi is left to the Wi-Fi link.
#include "links/ReconnectPolicy.h"
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "sim/PseudoTerminal.h"
#include "support/TestEnv.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A far side that reads what the link wrote (and so keeps the device usable).
class FarSide : public QObject
{
public:
    FarSide()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { received += pty.read(); });
        m_poll.start(5);
    }
    PseudoTerminal pty;
    QByteArray received;

private:
    QTimer m_poll;
};

const QByteArray kGimbalHeartbeat = QByteArray::fromHex("fd090000070afa000000050000001a000004031ed4");

} // namespace

class ReconnectPolicyTest : public QObject
{
    Q_OBJECT

    // A link on far's device, with a gimbal that has answered once.
    void connectOnce(SerialLink &link, ReconnectPolicy &policy, FarSide &far)
    {
        link.set_portname(far.pty.slavePath());
        link.openSerialPort(false);
        QVERIFY(link.get_serial_status());
        QSignalSpy data(&link, &SerialLink::mavlink_data_ready);
        QVERIFY(far.pty.write(kGimbalHeartbeat));
        QTRY_VERIFY(!data.isEmpty());
        policy.systemConnectedChanged(true);
        QVERIFY(!policy.isSearching());
    }

private slots:
    void initTestCase() { TestEnv::setApplicationIdentity(); }
    void init() { QSettings(SerialLink::settingsOrganisation(), SerialLink::settingsApplication()).clear(); }

    void sameDeviceFirstThenTheScanThenAgain()
    {
        FarSide far;
        SerialLink link;
        link.setAutoConnectInterval(100);
        ReconnectPolicy policy(&link, nullptr);
        policy.setRetryInterval(50);
        policy.setSameDeviceTries(2);
        connectOnce(link, policy, far);
        const QString device = link.currentPortName();

        // One ordered record: "open <device>" for each open, "scan" for each scan start.
        QStringList events;
        connect(&link, &SerialLink::hardwareConnected, this, [&] { events << "open " + link.currentPortName(); });
        connect(&link, &SerialLink::updatePortname, this, [&] { events << "scan"; });
        connect(&link, &SerialLink::auto_connect_failed, this, [&] { events << "scan failed"; });
        policy.systemConnectedChanged(false);
        QVERIFY(policy.isSearching());
        QCOMPARE(policy.lostPort(), device);
        QTRY_VERIFY_WITH_TIMEOUT(
            events.lastIndexOf("scan failed") >= 0 && events.size() > events.lastIndexOf("scan failed") + 1, 10000);
        // Two fresh opens of the same device, then a scan over every port...
        QCOMPARE(events.mid(0, 3), (QStringList{"open " + device, "open " + device, "scan"}));
        // ...and when it found nothing, the same device again.
        QCOMPARE(events.at(events.indexOf("scan failed") + 1), "open " + device);
        QVERIFY(policy.isSearching());
        // The gimbal answers: the search ends.
        policy.systemConnectedChanged(true);
        QVERIFY(!policy.isSearching());
    }

    void nothingIsOpenedInUpgradeMode()
    {
        FarSide far;
        SerialLink link;
        ReconnectPolicy policy(&link, nullptr);
        policy.setRetryInterval(30);
        connectOnce(link, policy, far);
        link.change_parity_4_upgrade(); // the flasher's port from now on
        QVERIFY(link.isUpgradeMode());
        QSignalSpy opened(&link, &SerialLink::hardwareConnected);
        policy.systemConnectedChanged(false); // the gimbal went into its bootloader
        QVERIFY(policy.isSearching());
        // Ten retry periods pass without an attempt.
        QTRY_VERIFY(policy.retryTicks() >= 10);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(policy.attempts(), 0);
        // Back in normal mode, the search goes on.
        link.change_parity_4_normal();
        QTRY_VERIFY(opened.count() >= 1);
    }

    void userDisconnectEndsTheSearch()
    {
        FarSide far;
        SerialLink link;
        ReconnectPolicy policy(&link, nullptr);
        policy.setRetryInterval(30);
        connectOnce(link, policy, far);
        QSignalSpy down(&link, &SerialLink::isSocketConnectedChanged);
        policy.disconnectSerial();
        QCOMPARE(down.count(), 1);
        policy.systemConnectedChanged(false); // what the session then reports
        QVERIFY(!policy.isSearching());
        QVERIFY(!link.get_serial_status());
    }

    void userConnectIsAFreshNormalOpen()
    {
        FarSide far;
        SerialLink link;
        ReconnectPolicy policy(&link, nullptr);
        policy.setRetryInterval(30);
        connectOnce(link, policy, far);
        link.change_parity_4_upgrade();
        policy.systemConnectedChanged(false);
        QVERIFY(policy.isSearching());
        QSignalSpy opened(&link, &SerialLink::hardwareConnected);
        policy.connectSerial(far.pty.slavePath(), false);
        QVERIFY(!policy.isSearching());
        QVERIFY(link.get_serial_status());
        QVERIFY(!link.isUpgradeMode());
        QCOMPARE(link.findChild<QSerialPort *>()->parity(), QSerialPort::NoParity);
        QCOMPARE(opened.count(), 1);
        // The bytes of the session go out again.
        QVERIFY(far.pty.write(kGimbalHeartbeat));
        far.received.clear();
        const QByteArray hb = "HB|";
        link.send_message_to_comport(hb.constData(), uint(hb.size()));
        QTRY_COMPARE(far.received, hb);
    }

    void gimbalOverWifiIsLeftToTheWifiLink()
    {
        // A serial port is open (a silent one), but the gimbal's bytes came over Wi-Fi.
        FarSide far;
        SerialLink link;
        WifiLink socket;
        ReconnectPolicy policy(&link, &socket);
        policy.setRetryInterval(30);
        link.set_portname(far.pty.slavePath());
        link.openSerialPort(false);
        emit socket.protocolMessageReadyToProcess(kGimbalHeartbeat);
        policy.systemConnectedChanged(true);
        policy.systemConnectedChanged(false);
        QVERIFY(!policy.isSearching());
    }
};

QTEST_MAIN(ReconnectPolicyTest)
#include "tst_reconnectpolicy.moc"
