// Parameter loads over a lossy link: the virtual gimbal drops a share of
// everything it sends (answers, heartbeats, telemetry), over its serial
// device and over UDP. The first load (a list, then names for what the list
// lost) and a later name-by-name load must each end holding all 90 values,
// equal to the gimbal's, with nothing reported missing and no name asked
// more often than its retries allow.

#include "SimFixture.h"

#include "app/Wiring.h"
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/ParameterSet.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QUdpSocket>

using namespace simtest;

namespace {

void wireWifi(WifiLink *socket, GimbalSession *session)
{
    QObject::connect(socket, &WifiLink::protocolMessageReadyToProcess, session,
                     &GimbalSession::processProtocolMessageReceived);
    QObject::connect(session, &GimbalSession::messageReadyToSendToLink, socket, &WifiLink::protocolMessageReadyToSend);
    QObject::connect(socket, &WifiLink::isSocketConnectedChanged, session,
                     &GimbalSession::updateSocketConnectionStatus);
    QObject::connect(socket, &WifiLink::checkUDPNetwork, session, &GimbalSession::requestUDPNetwork);
}

quint16 freeUdpPort(const QHostAddress &address)
{
    QUdpSocket probe;
    probe.bind(address, 0);
    return probe.localPort();
}

// Indexes whose value the tool differs from the gimbal's (empty when equal).
QList<int> differing(const GimbalSession &session, GimbalSimulator &sim)
{
    QList<int> out;
    for (int i = 0; i < ParameterSet::Count; ++i)
        if (session.paramValue(i) != int(sim.gimbal()->parameters().value(i)))
            out.append(i);
    return out;
}

// How often the gimbal received a read request for each index.
QHash<int, int> readRequests(GimbalSimulator &sim)
{
    static const QRegularExpression read(QStringLiteral("PARAM_REQUEST_READ\\(20\\) index=(-?\\d+)"));
    QHash<int, int> out;
    for (const QString &line : sim.log().lines()) {
        const QRegularExpressionMatch m = read.match(line);
        if (m.hasMatch())
            ++out[m.captured(1).toInt()];
    }
    return out;
}

} // namespace

class TestLossyParamLoad : public QObject
{
    Q_OBJECT
private slots:
    void everyLoadEndsComplete_data();
    void everyLoadEndsComplete();
};

void TestLossyParamLoad::everyLoadEndsComplete_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<double>("drop");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("serial, 20 % lost") << "serial" << 0.2 << 11u;
    QTest::newRow("serial, 50 % lost") << "serial" << 0.5 << 12u;
    QTest::newRow("udp, 20 % lost") << "udp" << 0.2 << 13u;
    QTest::newRow("udp, 50 % lost") << "udp" << 0.5 << 14u;
}

void TestLossyParamLoad::everyLoadEndsComplete()
{
    QFETCH(QString, transport);
    QFETCH(double, drop);
    QFETCH(quint32, seed);
    const bool serialCase = transport == "serial";

    SimConfig c = fastConfig("wren-u");
    c.serial = serialCase;
    c.udp = !serialCase;
    c.udpAddress = QHostAddress("127.0.0.2");
    c.udpPort = serialCase ? 0 : freeUdpPort(c.udpAddress);
    c.faults.dropShare = drop;
    c.faults.seed = seed;
    GimbalSimulator sim;
    QString error;
    QVERIFY2(sim.start(c, &error), qPrintable(error));

    WifiLink socket;
    GimbalSession session;
    SerialLink serial;
    wireWifi(&socket, &session);
    Wiring::serialLinkToSession(&serial, &session);
    // Short request interval to keep the run short; the real 3 s connection
    // checker, so lost heartbeats also cut the load and it must carry on.
    GimbalSession::Timings t;
    t.paramRequestMs = 100;
    session.setTimings(t);
    QSignalSpy failed(&session, &GimbalSession::paramLoadFailedChanged);

    if (serialCase) {
        serial.set_portname(sim.serialPath());
        serial.openSerialPort(false);
        QVERIFY(serial.get_serial_status());
    } else {
        socket.tryUDP_Connect(c.udpAddress.toString(), QString::number(c.udpPort));
        QVERIFY(socket.lastBindOk());
        session.requestUDPNetwork(); // what the link's datagram attempt triggers
        session.requestHeartbeatStream();
    }

    // First load: the list, then by name what it lost.
    QTRY_VERIFY_WITH_TIMEOUT(session.paramsReadyToSet(), 60000);
    QCOMPARE(session.paramCount(), ParameterSet::Count);
    QCOMPARE(session.paramsReceived(), ParameterSet::Count);
    // End-of-load corrections may still be confirming; the values converge.
    QTRY_COMPARE_WITH_TIMEOUT(differing(session, sim), QList<int>(), 20000);
    QVERIFY(sim.faults().droppedCount() > 0);

    // The gimbal changes values behind the tool's back; a name-by-name read
    // must fetch every one of them.
    for (int i = 2; i <= 12; ++i)
        sim.gimbal()->parameters().setValue(i, sim.gimbal()->parameters().value(i) + 3);
    QTRY_VERIFY_WITH_TIMEOUT(session.isSystemConnected(), 20000);
    sim.log().clear();
    int reconnects = 0;
    connect(&session, &GimbalSession::isSystemConnectedChanged, this, [&](bool up) { reconnects += up ? 1 : 0; });
    session.requestAllParams_mav2();
    QVERIFY(!session.paramsReadyToSet());
    QTRY_VERIFY_WITH_TIMEOUT(session.paramsReadyToSet(), 90000);
    QVERIFY(!session.loadingParamsProcessing());
    QCOMPARE(session.paramsReceived(), ParameterSet::Count);
    QCOMPARE(differing(session, sim), QList<int>());
    QVERIFY(!session.paramLoadFailed());
    QCOMPARE(failed.count(), 0);
    // Each index at most six requests in each of the three passes over what
    // is missing; a connection lost on the way gives the open names a fresh
    // start, so that load may ask them once more as often.
    const QHash<int, int> asked = readRequests(sim);
    QCOMPARE(asked.size(), ParameterSet::Count);
    const int bound = 3 * 6 * (1 + reconnects);
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        QVERIFY2(it.key() >= 0 && it.key() < ParameterSet::Count, qPrintable(QString::number(it.key())));
        QVERIFY2(it.value() <= bound,
                 qPrintable(QStringLiteral("index %1 asked %2 times").arg(it.key()).arg(it.value())));
    }

    serial.closeSerialPort();
    socket.disconnect();
}

QTEST_MAIN(TestLossyParamLoad)
#include "tst_lossyparamload.moc"
