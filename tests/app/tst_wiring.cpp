// The start-up wiring between the links, the session and the profile store,
// with real objects: the serial link on a pseudo-terminal, the Wi-Fi link on
// loopback datagrams.
#include "app/Wiring.h"
#include "links/NetworkDetection.h"
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "profiles/DownloadManager.h"
#include "profiles/ProfileStore.h"
#include "session/GimbalSession.h"
#include "sim/PseudoTerminal.h"
#include "support/TestEnv.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <termios.h>

namespace {

// Gimbal heartbeats (system 10, component 154) from the independent reference frames.
QByteArray vectorFrame(const QString &name)
{
    // Each line of the file is one JSON object; the first whose name matches supplies the frame,
    // decoded from hex. An unopened file and an unknown name both give an empty array, which
    // callers should rule out first, since writing an empty heartbeat would look like a silent
    // gimbal.
    QFile f(TestEnv::vectorPath("mavlink-frames.jsonl"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    while (!f.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        if (o.value("name").toString() == name)
            return QByteArray::fromHex(o.value("hex").toString().toLatin1());
    }
    return {};
}

// One interface that is up with a private address, handed to the Wi-Fi link so that the test does
// not hang on the network of the machine it runs on.
QList<NetworkDetection::InterfaceEntry> gimbalNetwork()
{
    NetworkDetection::InterfaceEntry e;
    e.name = QStringLiteral("wlan0");
    e.up = true;
    e.hardwareAddress = QStringLiteral("02:11:22:33:44:55");
    e.addresses = QStringList{QStringLiteral("192.168.1.7")};
    return {e};
}

} // namespace

class WiringTest : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // The wiring is given the addresses of these members, so a Rig stays where it was built.
        // Members are destroyed in reverse order: the peer and the terminal go first, then the
        // serial link, and the session before the Wi-Fi link.
        WifiLink socket;
        GimbalSession session;
        ProfileStore xml;
        DownloadManager download;
        SerialLink serial;
        PseudoTerminal pty;
        QUdpSocket peer;

        Rig()
        {
            // Done in the constructor, before a test can open a port, so that the hardware
            // announcement made on opening already finds the session listening.
            Wiring::wifiLinkToSession(&socket, &session, &xml, &download);
            Wiring::serialLinkToSession(&serial, &session);
        }
    };

private slots:
    void initTestCase() { TestEnv::setApplicationIdentity(); }

    void sessionFramesReachBothLinks()
    {
        Rig rig;
        QVERIFY(rig.pty.isOpen());
        QVERIFY(rig.peer.bind(QHostAddress("127.0.0.2"), 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        rig.socket.tryUDP_Connect("127.0.0.2", QString::number(rig.peer.localPort()));

        // Opening the port announces the hardware, which starts the session's heartbeat requests.
        rig.serial.set_portname(rig.pty.slavePath());
        rig.serial.openSerialPort(false);
        QByteArray serialBytes;
        // Reads are added up because a terminal may hand over a frame in pieces; 8 bytes are
        // enough to see that one has begun. 0xFD is the start byte of MAVLink 2.
        QTRY_VERIFY_WITH_TIMEOUT((serialBytes += rig.pty.read()).size() >= 8, TestEnv::kSettleMs);
        QVERIFY2(serialBytes.size() >= 8 && quint8(serialBytes.at(0)) == 0xFD, serialBytes.toHex().constData());
        QTRY_VERIFY_WITH_TIMEOUT(rig.peer.hasPendingDatagrams(), TestEnv::kSettleMs);
        const QByteArray datagram = rig.peer.receiveDatagram().data();
        QCOMPARE(quint8(datagram.at(0)), quint8(0xFD));
        // The same frame went to both links.
        QVERIFY(serialBytes.startsWith(datagram));
    }

    void bytesFromEitherLinkReachTheSession()
    {
        Rig rig;
        QVERIFY(rig.peer.bind(QHostAddress("127.0.0.2"), 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        rig.socket.tryUDP_Connect("127.0.0.2", QString::number(rig.peer.localPort()));
        rig.serial.set_portname(rig.pty.slavePath());
        rig.serial.openSerialPort(false);
        QSignalSpy sysId(&rig.session, &GimbalSession::onBoardSysIdChanged);

        const QByteArray heartbeat = vectorFrame("gimbal heartbeat v2");
        QVERIFY(!heartbeat.isEmpty());
        QVERIFY(rig.pty.write(heartbeat));
        QTRY_COMPARE(sysId.count(), 1);
        // The same frame again, now by datagram. The signal comes for it although the system id
        // has not changed, so the count going from 1 to 2 shows that this link delivers as well.
        rig.peer.writeDatagram(heartbeat, QHostAddress("127.0.0.1"), rig.peer.localPort());
        QTRY_COMPARE(sysId.count(), 2);
        QCOMPARE(sysId.at(1).at(0).toInt(), 10);
    }

    // Each session keeps its own connection: a second tool in the process
    // finds its gimbal although the first one is connected, and keeps it when
    // the first one's is lost.
    void twoSessionsInOneProcessConnectApart()
    {
        Rig first, second;
        GimbalSession::Timings quick;
        // With a beat every 100 ms this leaves room for about three per window, so a beating
        // gimbal stays connected while a silent one is dropped quickly. The second session keeps
        // its default timings.
        quick.connectionTimeoutMs = 300;
        first.session.setTimings(quick);
        const QByteArray heartbeat = vectorFrame("gimbal heartbeat v2");
        QVERIFY(!heartbeat.isEmpty());
        for (Rig *rig : {&first, &second}) {
            rig->serial.set_portname(rig->pty.slavePath());
            rig->serial.openSerialPort(false);
            QVERIFY(rig->serial.get_serial_status());
        }

        bool firstBeats = true;
        QTimer beats;
        connect(&beats, &QTimer::timeout, [&] {
            if (firstBeats)
                first.pty.write(heartbeat);
            second.pty.write(heartbeat);
        });
        beats.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(first.session.isSystemConnected() && second.session.isSystemConnected(),
                                 TestEnv::kSettleMs);
        for (Rig *rig : {&first, &second}) {
            // One finding seen from three sides: the session names the link, the serial link knows
            // it carries the gimbal, and the Wi-Fi link has been told that another link does.
            QCOMPARE(rig->session.gimbalLink(), QString("serial"));
            QVERIFY(rig->serial.carriesGimbal());
            QCOMPARE(rig->socket.gimbalLink(), QString("serial"));
        }

        // Silences the first gimbal while the shared timer goes on feeding the second, so a
        // connection state common to both sessions would show in the checks below.
        firstBeats = false;
        QTRY_VERIFY_WITH_TIMEOUT(!first.session.isSystemConnected(), TestEnv::kSettleMs);
        QVERIFY(!first.serial.carriesGimbal());
        QCOMPARE(first.socket.gimbalLink(), QString());
        QVERIFY(second.session.isSystemConnected());
        QVERIFY(second.serial.carriesGimbal());
        QCOMPARE(second.socket.gimbalLink(), QString("serial"));
    }

    // The Wi-Fi link repairs its sockets only for a gimbal it carried; an open
    // serial port with bytes on it does not count as carrying a Wi-Fi gimbal.
    void lostGimbalRepairedByItsOwnLink_data()
    {
        QTest::addColumn<bool>("overWifi");
        QTest::newRow("over Wi-Fi") << true;
        QTest::newRow("over serial") << false;
    }
    void lostGimbalRepairedByItsOwnLink()
    {
        QFETCH(bool, overWifi);
        Rig rig;
        GimbalSession::Timings quick;
        quick.connectionTimeoutMs = 300;
        rig.session.setTimings(quick);
        rig.socket.setInterfaceEntries(gimbalNetwork());
        rig.socket.setCheckInterval(1000);
        QVERIFY(rig.peer.bind(QHostAddress("127.0.0.2"), 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        rig.socket.tryUDP_Connect("127.0.0.2", QString::number(rig.peer.localPort()));
        rig.serial.set_portname(rig.pty.slavePath());
        rig.serial.openSerialPort(false);
        // Sent in both rows before any heartbeat: in the Wi-Fi row these bytes must not make the
        // serial link count as the carrier.
        QVERIFY(rig.pty.write("noise"));
        const QByteArray heartbeat = vectorFrame("gimbal heartbeat v2");
        QTimer beats;
        connect(&beats, &QTimer::timeout, [&] {
            if (overWifi)
                rig.peer.writeDatagram(heartbeat, QHostAddress("127.0.0.1"), rig.peer.localPort());
            else
                rig.pty.write(heartbeat);
        });
        beats.start(100);
        rig.socket.tryConnect(true);

        // Found, and the Wi-Fi link's check has seen it.
        QTRY_VERIFY_WITH_TIMEOUT(rig.session.isSystemConnected() && !rig.socket.isCheckRunning(), TestEnv::kSettleMs);
        const QString expected = overWifi ? "wifi" : "serial";
        QCOMPARE(rig.session.gimbalLink(), expected);
        QCOMPARE(rig.socket.gimbalLink(), expected);
        QCOMPARE(rig.serial.carriesGimbal(), !overWifi);

        // QPointer turns null when the socket is deleted, so it tells a rebuilt socket from a kept
        // one. It has to be taken while the gimbal is still connected.
        QPointer<QUdpSocket> before = rig.socket.findChild<QUdpSocket *>();
        QSignalSpy broken(&rig.session, &GimbalSession::connection_broken);
        beats.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session.isSystemConnected(), TestEnv::kSettleMs);
        QCOMPARE(broken.count(), 1);
        QCOMPARE(rig.socket.gimbalLink(), QString());
        QVERIFY(!rig.serial.carriesGimbal());
        if (!overWifi) {
            QCOMPARE(rig.socket.currentLinkMode(), 0);
            QVERIFY(!before.isNull());
            return;
        }
        // Rebuilt sockets until the gimbal is heard again, then the checks stop.
        QCOMPARE(rig.socket.currentLinkMode(), 3);
        // Heartbeats stay off until the old socket is gone; resuming them earlier could end the
        // repair before a socket was replaced.
        QTRY_VERIFY_WITH_TIMEOUT(before.isNull(), TestEnv::kSettleMs);
        beats.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(rig.session.isSystemConnected(), TestEnv::kSettleMs);
        QCOMPARE(rig.socket.gimbalLink(), QString("wifi"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.socket.isCheckRunning(), TestEnv::kSettleMs);
    }

    void versionOneGimbalSlowsTheSerialPort()
    {
        Rig rig;
        rig.serial.set_portname(rig.pty.slavePath());
        rig.serial.openSerialPort(false);
        rig.session.setMavInit(true);
        QSignalSpy v1(&rig.session, &GimbalSession::isMavlinkV1ProtocolChanged);
        QVERIFY(rig.pty.write(vectorFrame("gimbal heartbeat v1 framing")));
        // Once from the framing switch, once more when the first heartbeat settles it.
        QTRY_COMPARE(v1.count(), 2);
        QCOMPARE(v1.last().at(0).toBool(), true);
        termios tio{};
        // On Linux the two ends of a pseudo-terminal share one set of line settings, so the speed
        // the serial link chose on the slave can be read through the master.
        QCOMPARE(::tcgetattr(rig.pty.masterFd(), &tio), 0);
        QCOMPARE(cfgetospeed(&tio), speed_t(B57600));
    }

    void profileAndSampleListsFlow()
    {
        Rig rig;
        // A profile hand-over reaches the session; an empty one completes at once.
        QSignalSpy complete(&rig.session, &GimbalSession::loadProfileComplete);
        emit rig.xml.dataToWriteToBoard(QVariantList());
        QTRY_COMPARE(complete.count(), 1);

        // Sample names reach the profile store's name list.
        QSignalSpy listed(&rig.xml, &ProfileStore::profileListLoaded);
        // Emitting the signal takes the place of a finished download. The file name goes in as
        // sample7.xml and is listed as sample7; the last emission is examined because earlier ones
        // may predate the name.
        emit rig.download.profile_list_changed(QList<QString>{"sample7.xml"});
        rig.xml.loadProfileList();
        QTRY_VERIFY(!listed.isEmpty());
        QVERIFY(listed.last().at(0).value<QList<QString>>().contains("sample7"));
    }
};

QTEST_MAIN(WiringTest)
#include "tst_wiring.moc"
