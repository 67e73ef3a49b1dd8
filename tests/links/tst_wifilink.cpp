// The Wi-Fi link with real UDP and TCP sockets on loopback. The controller's
// network is given to the link as interface entries; the peer sits on
// 127.0.0.2 (the link binds the peer's port on every local address) and a
// stranger on 127.0.0.3.
#include "links/WifiLink.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// QNetworkConfigurationManager is deprecated in late Qt 5, so the warning is switched off around
// this include alone and stays on for the rest of the code.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfigurationManager>
QT_WARNING_POP

namespace {

// Used both as the address the peer binds and as the one given to the link, so a datagram's source
// matches the configured gimbal exactly.
const QString kPeer = QStringLiteral("127.0.0.2");

// Opens the same settings the link uses. The callers use it as a temporary; QSettings objects in
// one process share their data, so a value set through one is seen by the next.
std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>(WifiLink::settingsOrganisation(), WifiLink::settingsApplication());
}

QList<NetworkDetection::InterfaceEntry> network(const QString &address)
{
    NetworkDetection::InterfaceEntry e;
    e.name = QStringLiteral("wlan0");
    e.up = true;
    e.hardwareAddress = QStringLiteral("02:11:22:33:44:55");
    e.addresses = QStringList{address};
    return {e};
}

// A UDP endpoint on a loopback address that collects what it receives.
class DatagramEndpoint : public QObject
{
    Q_OBJECT
public:
    // Port 0 lets the system pick a free port, which port() then reports. The sharing flags let
    // the link bind that same port while this socket still holds it on its own address.
    explicit DatagramEndpoint(const QString &address, quint16 port = 0)
    {
        // A failed bind is only recorded in ok; construction carries on, so a test has to check
        // the flag itself.
        ok = socket.bind(QHostAddress(address), port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        // The loop must empty the socket: Qt does not emit readyRead again while an earlier
        // datagram is left unread.
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams())
                received << socket.receiveDatagram().data();
        });
    }
    quint16 port() const { return socket.localPort(); }
    void sendTo(quint16 port, const QByteArray &data)
    {
        socket.writeDatagram(data, QHostAddress(QStringLiteral("127.0.0.1")), port);
    }
    QUdpSocket socket;
    // One element per datagram, in order of arrival, so tests can check boundaries as well as
    // content.
    QList<QByteArray> received;
    bool ok = false;
};

// Runs whatever is already posted, deferred deletions included; with no timer
// running nothing else can follow.
void settle()
{
    QCoreApplication::sendPostedEvents();
    // processEvents() does not deliver deferred deletions, so objects given to deleteLater() would
    // survive without this explicit call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Waits for a datagram without running the event loop (which would read it).
bool pendingWithoutLoop(QUdpSocket &socket, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    // hasPendingDatagrams() asks the socket directly, so it notices arrivals although no events
    // are processed.
    while (!socket.hasPendingDatagrams()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // A plain sleep blocks the thread. QTest::qWait would run the event loop, and the link's
        // readyRead slot would take the datagram first.
        QThread::msleep(1);
    }
    return true;
}

// Passes pointer and length separately, so data with zero bytes inside goes out whole.
void send(WifiLink &link, const QByteArray &data)
{
    link.protocolMessageReadyToSend(data.constData(), uint(data.size()));
}

} // namespace

// Qt Test runs the private slots in order. A slot ending in _data supplies the rows for the test
// of the same name, and init() runs before each row, so tests share nothing through the settings.
class SocketConnectionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnv::setApplicationIdentity(); }

    void init()
    {
        // The link saves the peer's address, and a new link loads it. Without this wipe a test
        // would start with the address left by the one before, and the checks for an empty store
        // would fail.
        store()->clear();
        store()->sync();
    }

    void constructorLoadsAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        // An empty address means that the test writes no keys at all, which differs from storing
        // an empty string.
        QTest::newRow("first run") << ""
                                   << "";
        QTest::newRow("stored address") << "192.168.1.240"
                                        << "14564";
        // Loading does not validate: both texts must come back unchanged, even though neither can
        // be used for a connection.
        QTest::newRow("stored garbage") << "not an address"
                                        << "port?";
    }
    void constructorLoadsAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        if (!address.isEmpty()) {
            store()->setValue("Network/IPAddress", address);
            store()->setValue("Network/PORTAddress", port);
            store()->sync();
        }
        WifiLink link;
        QCOMPARE(link.getIP(), address);
        // getIpAddress() returns the address and also emits it with the port text, which getIP()
        // does not return. The spy is created after construction, so it counts only the signal
        // from that call.
        QSignalSpy loaded(&link, &WifiLink::sigGetIpAddress);
        QCOMPARE(link.getIpAddress(), address);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toString(), address);
        QCOMPARE(loaded.at(0).at(1).toString(), port);
        // Constructing and querying must not write to the store: on a first run it still holds no
        // keys afterwards.
        QCOMPARE(store()->allKeys().isEmpty(), address.isEmpty());
    }

    void datagramsBothWaysWithSenderFilter()
    {
        DatagramEndpoint peer(kPeer), stranger(QStringLiteral("127.0.0.3"));
        QVERIFY(peer.ok && stranger.ok);
        WifiLink link;
        link.setInterfaceEntries(network("192.168.1.7"));
        QList<QByteArray> handedOn;
        connect(&link, &WifiLink::protocolMessageReadyToProcess, [&](const QByteArray &d) { handedOn << d; });
        QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);

        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        QVERIFY(link.lastBindOk());
        link.tryConnect(true);
        QVERIFY(!link.isStreamTransport());
        QCOMPARE(asked.count(), 1);
        QVERIFY(link.isCheckRunning());
        // tryUDP_Connect has saved the pair as text; setIpKeepsStoredPortText relies on the same
        // step.
        QCOMPARE(store()->value("Network/IPAddress").toString(), kPeer);
        QCOMPARE(store()->value("Network/PORTAddress").toString(), QString::number(peer.port()));

        // One datagram per send, exactly the bytes given.
        send(link, "one");
        // The length is given explicitly because the first byte is zero; built from the bare
        // literal, the array would be empty.
        send(link, QByteArray("\x00\xfd\x01", 3));
        send(link, QByteArray(1400, 'x'));
        QTRY_COMPARE(peer.received.size(), 3);
        QCOMPARE(peer.received, (QList<QByteArray>{"one", QByteArray("\x00\xfd\x01", 3), QByteArray(1400, 'x')}));

        // Everything from the peer, in order, one chunk per datagram; nothing from a stranger.
        stranger.sendTo(peer.port(), "stranger-1");
        for (int i = 0; i < 20; ++i)
            peer.sendTo(peer.port(), "frame-" + QByteArray::number(i));
        stranger.sendTo(peer.port(), "stranger-2");
        // The peer's last datagram follows the stranger's, so once it is in,
        // the stranger's was read and refused.
        peer.sendTo(peer.port(), "last");
        // 20 frames plus "last" make 21. Had the first stranger's datagram passed, it would sit at
        // index 0 in place of frame-0; had the second passed, it would come right after frame-19,
        // ahead of "last".
        QTRY_COMPARE(handedOn.size(), 21);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(handedOn.at(i), "frame-" + QByteArray::number(i));
        QCOMPARE(handedOn.last(), QByteArray("last"));
    }

    // A flood from the gimbal's own address is read a batch per turn of the
    // event loop: timers (the window, a quit) run while it is drained.
    void floodYieldsToTheEventLoop()
    {
        DatagramEndpoint peer(kPeer);
        QVERIFY(peer.ok);
        WifiLink link;
        link.setInterfaceEntries(network("192.168.1.7"));
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        QVERIFY(link.lastBindOk());
        link.tryConnect(true);
        QList<QByteArray> handedOn;
        connect(&link, &WifiLink::protocolMessageReadyToProcess, [&](const QByteArray &d) { handedOn << d; });

        constexpr int kFlood = 100;
        // The event loop does not run during this loop, so the datagrams queue up in the link's
        // socket instead of being read one by one.
        for (int i = 0; i < kFlood; ++i)
            peer.sendTo(peer.port(), "flood-" + QByteArray::number(i));
        // The link's UDP socket is a child object of the link, which lets the test reach it
        // without an accessor.
        QUdpSocket *socket = link.findChild<QUdpSocket *>();
        // Making sure that data is waiting before the timer starts means the first turn of the
        // event loop already has both a timer and a backlog to serve.
        QVERIFY(socket && pendingWithoutLoop(*socket));

        // What a timer of the window sees each time it gets its turn.
        QList<int> seen;
        QTimer tick;
        // A zero interval fires once per turn of the event loop, so each entry in seen is the
        // number of datagrams handed on by that turn.
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, [&] { seen << handedOn.size(); });
        tick.start();
        QTRY_COMPARE(handedOn.size(), kFlood);
        tick.stop();
        for (int i = 0; i < kFlood; ++i)
            QCOMPARE(handedOn.at(i), "flood-" + QByteArray::number(i));
        // Looks for a timer turn in the middle of the drain. If seen were 0, 40, 100, the 40 would
        // set midway; with 0, 100 nothing lies strictly between 0 and kFlood, and the test fails.
        bool midway = false;
        for (int n : seen)
            midway = midway || (n > 0 && n < kFlood);
        QVERIFY2(midway, "the whole flood was read in one turn");
    }

    // Bound to any address (dual-stack), IPv4 senders arrive as ::ffff:a.b.c.d.
    void mappedSenderAcceptedOthersRefused()
    {
        DatagramEndpoint peer(kPeer), stranger(QStringLiteral("127.0.0.3"));
        QVERIFY(peer.ok && stranger.ok);
        WifiLink link;
        link.setBindAddress(QHostAddress(QHostAddress::Any));
        QList<QByteArray> handedOn;
        connect(&link, &WifiLink::protocolMessageReadyToProcess, [&](const QByteArray &d) { handedOn << d; });
        // No interface entries and no tryConnect here: binding through tryUDP_Connect is enough
        // for the link to start receiving.
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        QVERIFY(link.lastBindOk());

        // The stranger goes first; the peer's last datagram proves both were read.
        stranger.sendTo(peer.port(), "stranger");
        peer.sendTo(peer.port(), "peer-1");
        peer.sendTo(peer.port(), "peer-2");
        QTRY_COMPARE(handedOn.size(), 2);
        QCOMPARE(handedOn, (QList<QByteArray>{"peer-1", "peer-2"}));
        // The second round shows that the filter still applies after the peer has been accepted,
        // and not just to the first datagram.
        stranger.sendTo(peer.port(), "stranger-2");
        peer.sendTo(peer.port(), "peer-3");
        QTRY_COMPARE(handedOn.size(), 3);
        QCOMPARE(handedOn.last(), QByteArray("peer-3"));
    }

    void directReadAlsoChecksSender()
    {
        DatagramEndpoint peer(kPeer), stranger(QStringLiteral("127.0.0.3"));
        WifiLink link;
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        QSignalSpy handedOn(&link, &WifiLink::protocolMessageReadyToProcess);
        // Without the event loop the datagrams stay pending for the direct read.
        QUdpSocket *socket = link.findChild<QUdpSocket *>();
        QVERIFY(socket);
        stranger.sendTo(peer.port(), "stranger");
        // Waiting until the stranger's datagram has arrived gives the zero count below its
        // meaning: it was refused, not merely late.
        QVERIFY(pendingWithoutLoop(*socket));
        link.readyRead();
        QCOMPARE(handedOn.count(), 0);
        // The same direct call with the right sender must hand the data on, which proves that
        // readyRead() really reads.
        peer.sendTo(peer.port(), "peer");
        QVERIFY(pendingWithoutLoop(*socket));
        link.readyRead();
        QCOMPARE(handedOn.count(), 1);
        QCOMPARE(handedOn.at(0).at(0).toByteArray(), QByteArray("peer"));
    }

    void disconnectStopsReceiving()
    {
        DatagramEndpoint peer(kPeer);
        WifiLink link;
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        QSignalSpy handedOn(&link, &WifiLink::protocolMessageReadyToProcess);
        // Shows that reception works first; otherwise the unchanged count at the end would prove
        // nothing.
        peer.sendTo(peer.port(), "before");
        QTRY_COMPARE(handedOn.count(), 1);
        link.disconnect();
        // The port is free again: a witness bound to it gets what the link no longer reads.
        DatagramEndpoint witness(QStringLiteral("0.0.0.0"), peer.port());
        QVERIFY(witness.ok);
        peer.sendTo(peer.port(), "after");
        QTRY_COMPARE(witness.received.size(), 1);
        // Gives the link one more chance to deliver after the witness has the datagram, so a late
        // signal would still be counted.
        QCoreApplication::processEvents();
        QCOMPARE(handedOn.count(), 1);
    }

    void setIpKeepsStoredPortText()
    {
        // Both endpoints share one address, so only the port decides which of them receives.
        DatagramEndpoint first(kPeer), second(kPeer);
        WifiLink link;
        link.tryUDP_Connect(kPeer, QString::number(first.port()));
        // setIP redirects sending at once but leaves the stored port alone. With ports 40001 and
        // 40002, "hello" reaches 40002 while the store still says 40001.
        link.setIP(kPeer, QString::number(second.port()));
        send(link, "hello");
        QTRY_COMPARE(second.received.size(), 1);
        QCOMPARE(first.received.size(), 0);
        QCOMPARE(store()->value("Network/IPAddress").toString(), kPeer);
        QCOMPARE(store()->value("Network/PORTAddress").toString(), QString::number(first.port()));
    }

    void streamTransport()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        WifiLink link;
        link.setInterfaceEntries(network("10.10.10.5"));
        link.setIP(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()));
        QSignalSpy state(&link, &WifiLink::isSocketConnectedChanged);
        QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);
        QByteArray handedOn;
        connect(&link, &WifiLink::protocolMessageReadyToProcess, [&](const QByteArray &d) { handedOn += d; });

        link.tryConnect(true);
        QVERIFY(link.isStreamTransport());
        // The signal is already there when tryConnect returns, with no wait in between: the stream
        // connect finishes inside the call.
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), true);
        QVERIFY(link.getIsSocketConnected());
        QVERIFY(link.isCheckRunning());
        // checkUDPNetwork belongs to the datagram transport and must stay silent here, although
        // the periodic check is running.
        QCOMPARE(asked.count(), 0);

        QTRY_VERIFY(server.hasPendingConnections());
        // The server is the parent of this socket, but the pointer is declared later and so
        // deletes it first; a destroyed child removes itself from its parent, so it is not deleted
        // twice.
        std::unique_ptr<QTcpSocket> gimbal(server.nextPendingConnection());
        send(link, "to-gimbal");
        QByteArray atGimbal;
        // TCP may deliver the text in pieces, so each poll appends what has come in. The macro
        // evaluates the expression again once it holds, which is harmless because readAll() then
        // returns nothing.
        QTRY_VERIFY((atGimbal += gimbal->readAll()) == "to-gimbal");
        gimbal->write("from-gimbal");
        QTRY_COMPARE(handedOn, QByteArray("from-gimbal"));

        // Changing the peer while connected only closes the stream.
        state.clear();
        link.socketSetting(QStringLiteral("127.0.0.9"), 1);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        send(link, "dropped");
        // The gimbal sees the stream end; anything sent before would have come first.
        QTRY_VERIFY(gimbal->state() == QAbstractSocket::UnconnectedState);
        QCOMPARE(gimbal->readAll(), QByteArray());
    }

    void streamFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("refused") << "127.0.0.1";
        QTest::newRow("not an address") << "gimbal.invalid";
        QTest::newRow("empty") << "";
    }
    void streamFailures()
    {
        QFETCH(QString, address);
        quint16 closedPort = 0;
        {
            // Listening briefly yields a port number that was free, and leaving this block closes
            // it again, so the connect meets a port without a listener.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
            closedPort = probe.serverPort();
        }
        WifiLink link;
        link.setInterfaceEntries(network("10.10.10.5"));
        link.setIP(address, QString::number(closedPort));
        QSignalSpy state(&link, &WifiLink::isSocketConnectedChanged);
        QElapsedTimer clock;
        clock.start();
        link.tryConnect(true);
        // The failure is reported before tryConnect returns, for a refused port as well as for a
        // text that is no address.
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QVERIFY(!link.isCheckRunning()); // no retry after a failed stream connect
        // The connect blocks the caller, so the time it may take is bounded.
        QVERIFY(clock.elapsed() < 3500);
        // Only the row with a valid address may leave something in the store; the other two must
        // leave it empty.
        QVERIFY(store()->allKeys().isEmpty() || address == "127.0.0.1");
    }

    void noNetworkFailsAtOnce()
    {
        WifiLink link;
        // This network matches neither transport, so the link reports down inside the call and
        // starts no check.
        link.setInterfaceEntries(network("192.168.2.7"));
        QSignalSpy state(&link, &WifiLink::isSocketConnectedChanged);
        QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);
        link.tryConnect(true);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QCOMPARE(asked.count(), 0);
        QVERIFY(!link.isCheckRunning());
    }

    void badStoredAddressNeverStored_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::newRow("nothing stored") << ""
                                        << "";
        QTest::newRow("garbage address") << "gimbal!"
                                         << "14564";
        QTest::newRow("unparsable port") << "127.0.0.2"
                                         << "14564x";
        // 70000 is a well-formed number but does not fit into 16 bits, where the largest port is
        // 65535.
        QTest::newRow("port out of range") << "127.0.0.2"
                                           << "70000";
    }
    void badStoredAddressNeverStored()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        if (!address.isEmpty()) {
            store()->setValue("Network/IPAddress", address);
            store()->setValue("Network/PORTAddress", port);
            store()->sync();
        }
        // Taken before the link exists, so that a key added by construction, by the attempts or by
        // giving up would show.
        const QStringList keysBefore = store()->allKeys();
        WifiLink link;
        // Four checks have to fit into the five seconds QTRY_COMPARE waits by default; at the
        // usual 3 s interval they would take 12.
        link.setCheckInterval(30);
        link.setInterfaceEntries(network("192.168.1.7"));
        QSignalSpy state(&link, &WifiLink::isSocketConnectedChanged);
        QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);
        link.tryConnect(true);
        // The bad address leaves nothing bound, yet the attempt goes on and the check keeps
        // running until its retries are used up.
        QVERIFY(!link.lastBindOk());
        send(link, "nowhere"); // dropped quietly
        // It gives up as for a silent gimbal: the first attempt and three retries.
        QTRY_COMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QCOMPARE(asked.count(), 4);
        QVERIFY(!link.isCheckRunning());
        QCOMPARE(store()->allKeys(), keysBefore);
        QCOMPARE(store()->value("Network/IPAddress").toString(), address);
    }

    // The timing is the behaviour here: checks at 3, 6 and 9 s retry, the one at 12 s gives up.
    void silentGimbalRetryTableAtRealTime()
    {
        DatagramEndpoint peer(kPeer);
        WifiLink link;
        link.setInterfaceEntries(network("192.168.15.7"));
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        QElapsedTimer clock;
        QList<qint64> attempts;
        // -1 means that the link has not gone down yet; elapsed times are never negative, so the
        // wait below can test for zero or more.
        qint64 down = -1;
        connect(&link, &WifiLink::checkUDPNetwork, [&] { attempts << clock.elapsed(); });
        connect(&link, &WifiLink::isSocketConnectedChanged, [&](bool up) {
            if (!up)
                down = clock.elapsed();
        });
        clock.start();
        link.tryConnect(true);
        // Giving up takes about 12 s, more than the default wait of five.
        QTRY_VERIFY_WITH_TIMEOUT(down >= 0, 20000);
        QCOMPARE(attempts.size(), 4);
        for (int k = 0; k < 4; ++k) {
            // Attempt k is due at k * 3000 ms and may be 10 percent early or 3 s late. For k = 2
            // the window is 5400 to 9000 ms; for k = 0 it is 0 to 3000.
            QVERIFY2(attempts.at(k) >= k * 2700 && attempts.at(k) <= k * 3000 + 3000,
                     qPrintable(QString::number(attempts.at(k))));
        }
        // The same margin for the fourth check: 4 * 2700 = 10800 ms at the earliest.
        QVERIFY2(down >= 10800 && down <= 16000, qPrintable(QString::number(down)));
        QVERIFY(!link.isCheckRunning());
        QCOMPARE(link.gimbalLink(), QString());
        QCOMPARE(link.currentLinkMode(), 0);
    }

    void answeringGimbalEndsChecks()
    {
        DatagramEndpoint peer(kPeer);
        WifiLink link;
        link.setCheckInterval(30);
        link.setInterfaceEntries(network("192.168.1.7"));
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);
        QSignalSpy state(&link, &WifiLink::isSocketConnectedChanged);
        link.tryConnect(true);
        link.gimbalLinkChanged("wifi"); // the session decoded a heartbeat
        QTRY_VERIFY(!link.isCheckRunning());
        // With the check stopped nothing can ask again.
        settle();
        // Just the first attempt from tryConnect; an answer in time leaves no room for a retry.
        QCOMPARE(asked.count(), 1);
        // On the datagram transport the link itself does not announce that it is up, so even a
        // successful connection emits nothing here.
        QCOMPARE(state.count(), 0);
    }

    void brokenConnectionRebuildsUntilHeartbeat()
    {
        DatagramEndpoint peer(kPeer);
        WifiLink link;
        link.setCheckInterval(30);
        link.setInterfaceEntries(network("192.168.1.7"));
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        link.tryConnect(true);
        link.gimbalLinkChanged("wifi");
        QTRY_VERIFY(!link.isCheckRunning());

        // QPointer turns null when its object is deleted, so it shows later whether the old socket
        // really went away or was kept.
        QPointer<QUdpSocket> oldSocket = link.findChild<QUdpSocket *>();
        QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);
        link.connectionBroken_tryFixed();
        // Mode 3 marks the repair of a link that had been up; brokenReportWithoutWifiOrHistory
        // gets 1 for one that never was.
        QCOMPARE(link.currentLinkMode(), 3);
        QCOMPARE(link.gimbalLink(), QString());
        // No retry limit while repairing: well past three rebuilds it keeps going.
        QTRY_VERIFY(asked.count() >= 8);
        QVERIFY(oldSocket.isNull());

        link.gimbalLinkChanged("wifi");
        QTRY_VERIFY(!link.isCheckRunning());
        // The number of rebuilds depends on timing, so the count is recorded once the check has
        // stopped and only has to stay the same from then on.
        const int settled = asked.count();
        settle();
        QVERIFY(!link.isCheckRunning());
        QCOMPARE(asked.count(), settled);
        // The heartbeat ends the checks but does not reset the mode.
        QCOMPARE(link.currentLinkMode(), 3);
        // The rebuilt socket carries the peer's datagrams.
        QSignalSpy handedOn(&link, &WifiLink::protocolMessageReadyToProcess);
        peer.sendTo(peer.port(), "again");
        QTRY_COMPARE(handedOn.count(), 1);
        QCOMPARE(handedOn.at(0).at(0).toByteArray(), QByteArray("again"));
    }

    // The window losing and regaining focus leaves a working link alone.
    // The window losing and regaining focus leaves a working link alone.
    void focusChangesLeaveTheLinkAlone_data()
    {
        QTest::addColumn<bool>("wasDeactivated");
        QTest::addColumn<bool>("overWifi");
        // The rows vary two things separately: whether an inactive state came before the active
        // one, and whether the gimbal answers over Wi-Fi or over the serial link.
        QTest::newRow("after inactive, on Wi-Fi") << true << true;
        QTest::newRow("never inactive") << false << true;
        QTest::newRow("not on Wi-Fi") << true << false;
    }
    void focusChangesLeaveTheLinkAlone()
    {
        QFETCH(bool, wasDeactivated);
        QFETCH(bool, overWifi);
        DatagramEndpoint peer(kPeer);
        WifiLink link;
        link.setCheckInterval(30);
        link.setInterfaceEntries(network("192.168.1.7"));
        link.tryUDP_Connect(kPeer, QString::number(peer.port()));
        link.tryConnect(true);
        // Either name ends the check, so each row starts from a settled link with its socket in
        // place.
        link.gimbalLinkChanged(overWifi ? "wifi" : "serial");
        QTRY_VERIFY(!link.isCheckRunning());

        QPointer<QUdpSocket> oldSocket = link.findChild<QUdpSocket *>();
        QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);
        QSignalSpy state(&link, &WifiLink::isSocketConnectedChanged);
        // Several rounds, so that an effect which builds up or appears only on a later focus
        // change is caught too.
        for (int i = 0; i < 3; ++i) {
            if (wasDeactivated)
                link.wakeupApp(Qt::ApplicationInactive);
            link.wakeupApp(Qt::ApplicationActive);
        }
        settle();
        QVERIFY(!link.isCheckRunning());
        // The very same socket must still exist; a rebuild would have deleted it and left this
        // pointer null.
        QVERIFY(!oldSocket.isNull());
        QCOMPARE(asked.count(), 0);
        QCOMPARE(state.count(), 0);
        QCOMPARE(link.currentLinkMode(), 0);
        // Still carrying the gimbal's datagrams.
        QSignalSpy handedOn(&link, &WifiLink::protocolMessageReadyToProcess);
        peer.sendTo(peer.port(), "still here");
        QTRY_COMPARE(handedOn.count(), 1);
    }

    void brokenReportWithoutWifiOrHistory()
    {
        WifiLink link;
        link.setCheckInterval(30);
        QSignalSpy state(&link, &WifiLink::isSocketConnectedChanged);
        // Not on Wi-Fi: ignored, also for a gimbal on the serial link.
        for (const QString &gimbalOn : {QString(), QString("serial")}) {
            // The empty name stands for no gimbal on any link. In both cases the report must
            // change neither the mode nor the connection state.
            link.gimbalLinkChanged(gimbalOn);
            link.connectionBroken_tryFixed();
            QCOMPARE(link.currentLinkMode(), 0);
            QCOMPARE(state.count(), 0);
        }
        // On Wi-Fi but never seen connected: the sockets are rebuilt and the link goes down.
        link.gimbalLinkChanged("wifi");
        link.connectionBroken_tryFixed();
        QCOMPARE(link.currentLinkMode(), 1);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        // Unlike the repair of a link that had been up, this path starts no periodic check, so
        // nothing tries again by itself.
        QVERIFY(!link.isCheckRunning());
    }

    void destructionReportsDown()
    {
        auto link = std::make_unique<WifiLink>();
        // The spy outlives the link and still records a signal emitted from its destructor,
        // because QObject cuts the connections only after that has run.
        QSignalSpy state(link.get(), &WifiLink::isSocketConnectedChanged);
        link.reset();
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
    }

    void wifiNameWithoutWirelessNetwork()
    {
        WifiLink link;
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QNetworkConfigurationManager manager;
        // An active wireless network would give a real name, so the test is skipped on such a
        // machine; elsewhere the placeholder text is expected.
        for (const QNetworkConfiguration &c : manager.allConfigurations()) {
            if (c.bearerType() == QNetworkConfiguration::BearerWLAN
                && c.state().testFlag(QNetworkConfiguration::Active))
                QSKIP("this machine has an active wireless network");
        }
        QT_WARNING_POP
        QCOMPARE(link.getWifiName(), QStringLiteral("_ _ _ _"));
    }
};

// Creates a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(SocketConnectionTest)
#include "tst_wifilink.moc"
