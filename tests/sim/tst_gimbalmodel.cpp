// The gimbal model against the virtual gimbal over the Wi-Fi link: every
// write confirmed by its own echo, writes and reads tied to the gimbal they
// were made for, and a reboot noticed while heartbeats go on. Parameters are
// named, never numbered.

#include "SimFixture.h"

#include "links/WifiLink.h"
#include "session/Gimbal.h"
#include "session/GimbalSession.h"
#include "sim/ParameterSet.h"

#include <QSignalSpy>
#include <QUdpSocket>

using namespace simtest;

namespace {

quint16 freeUdpPort(const QHostAddress &address)
{
    QUdpSocket probe;
    probe.bind(address, 0);
    return probe.localPort();
}

int paramIndex(const char *name)
{
    return ParameterSet::indexOf(QString::fromLatin1(name));
}

// PARAM_SET lines of the gimbal's receive log for `name`.
int writesReceived(GimbalSimulator &sim, const QString &name)
{
    int n = 0;
    for (const QString &line : sim.log().lines())
        if (line.contains(QLatin1String("PARAM_SET(23)")) && line.contains(name + QLatin1Char('=')))
            ++n;
    return n;
}

int linesWith(GimbalSimulator &sim, const QString &text)
{
    int n = 0;
    for (const QString &line : sim.log().lines())
        if (line.contains(text))
            ++n;
    return n;
}

// The tool's Wi-Fi link and session, wired as at start-up, talking to one
// virtual gimbal on a loopback UDP port.
struct ToolOverUdp
{
    WifiLink socket;
    GimbalSession session;
    QHostAddress address{QStringLiteral("127.0.0.2")};
    quint16 port = 0;

    ToolOverUdp()
    {
        QObject::connect(&socket, &WifiLink::protocolMessageReadyToProcess, &session,
                         &GimbalSession::processProtocolMessageReceived);
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &socket,
                         &WifiLink::protocolMessageReadyToSend);
        QObject::connect(&socket, &WifiLink::isSocketConnectedChanged, &session,
                         &GimbalSession::updateSocketConnectionStatus);
        GimbalSession::Timings t;
        t.connectionTimeoutMs = 1500;
        t.writeEchoMs = 400;
        t.writeResends = 2;
        t.streamSilenceMs = 1200;
        session.setTimings(t);
        port = freeUdpPort(address);
    }

    SimConfig config(const QString &model) const
    {
        SimConfig c = fastConfig(model);
        c.serial = false;
        c.udp = true;
        c.udpAddress = address;
        c.udpPort = port;
        c.timing.heartbeatMs = 200;
        return c;
    }

    bool connectTo()
    {
        socket.tryUDP_Connect(address.toString(), QString::number(port));
        session.requestHeartbeatStream();
        return QTest::qWaitFor([&] { return session.isSystemConnected() && session.paramsReadyToSet(); }, 20000);
    }

    Gimbal &gimbal() { return *session.gimbal(); }
    GimbalParameter &param(const char *name) { return *gimbal().param(QString::fromLatin1(name)); }
};

} // namespace

class TestGimbalModel : public QObject
{
    Q_OBJECT
private slots:
    void writeOutcomes_data();
    void writeOutcomes();
    void anotherGimbalReceivesNothingOfTheFirst();
    void theSameGimbalBackGetsItsHeldWriteOnce();
    void rebootNoticed_data();
    void rebootNoticed();
    void restoreRecordBelongsToItsGimbal();
};

void TestGimbalModel::writeOutcomes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("state");  // GimbalParameter::State of PITCH_P at the end
    QTest::addColumn<float>("held"); // what the gimbal holds at the end
    QTest::addColumn<int>("sends");  // PITCH_P writes that left the tool, lost ones included
    QTest::newRow("echo equal") << "" << int(GimbalParameter::InStep) << 47.0f << 1;
    QTest::newRow("echo of another value") << "refuse" << int(GimbalParameter::Refused) << -1.0f << 1;
    QTest::newRow("no echo, then echo") << "lose one" << int(GimbalParameter::InStep) << 47.0f << 2;
    QTest::newRow("no echo ever") << "deaf" << int(GimbalParameter::Failed) << -1.0f << 3;
    QTest::newRow("two writes close together, the first lost")
        << "lose one, two writes" << int(GimbalParameter::InStep) << 47.0f << 2;
}

void TestGimbalModel::writeOutcomes()
{
    QFETCH(QString, fault);
    QFETCH(int, state);
    QFETCH(float, held);
    QFETCH(int, sends);

    ToolOverUdp tool;
    GimbalSimulator sim;
    QString error;
    QVERIFY2(sim.start(tool.config("wren-u"), &error), qPrintable(error));
    QVERIFY(tool.connectTo());
    const float before = sim.gimbal()->parameters().value(paramIndex("PITCH_P"));
    if (held < 0)
        held = before;

    FaultPlan plan = sim.config().faults;
    plan.refuseWrites = fault == "refuse";
    plan.lostWrites = fault.startsWith("lose one") ? 1 : 0;
    if (fault == "deaf")
        plan.deafParams.insert(paramIndex("PITCH_P"));
    sim.setFaultPlan(plan);

    GimbalParameter &pitch = tool.param("PITCH_P");
    GimbalParameter &roll = tool.param("ROLL_P");
    QVERIFY(pitch.editable());
    QSignalSpy ended(&tool.session, &GimbalSession::writeParamEnded);
    QVERIFY(pitch.write(47));
    QCOMPARE(pitch.state(), GimbalParameter::Writing);
    QCOMPARE(pitch.target(), QVariant(47.0));
    const bool two = fault.endsWith("two writes");
    if (two)
        QVERIFY(roll.write(52));

    // Every write ends: no spinner without an end.
    QTRY_VERIFY_WITH_TIMEOUT(pitch.state() != GimbalParameter::Writing, 10000);
    QCOMPARE(int(pitch.state()), state);
    QCOMPARE(sim.gimbal()->parameters().value(paramIndex("PITCH_P")), held);
    QCOMPARE(writesReceived(sim, "PITCH_P"), sends);
    if (state == GimbalParameter::InStep) {
        QCOMPARE(pitch.value(), QVariant(47.0));
        QVERIFY(pitch.reason().isEmpty());
    } else {
        // The gimbal's value is shown, with a word for the user.
        QCOMPARE(pitch.value(), QVariant(double(before)));
        QVERIFY2(pitch.reason().contains("PITCH_P"), qPrintable(pitch.reason()));
        const QList<QVariant> last = ended.last();
        QCOMPARE(last.at(0).toString(), QStringLiteral("PITCH_P"));
        QCOMPARE(last.at(1).toBool(), false);
        QCOMPARE(last.at(2).toString(), pitch.reason());
    }
    if (fault == "refuse") {
        // Refused at once, and never sent again.
        QTest::qWait(tool.session.timings().writeEchoMs * 2);
        QCOMPARE(writesReceived(sim, "PITCH_P"), 1);
    }
    if (two) {
        QTRY_COMPARE_WITH_TIMEOUT(roll.state(), GimbalParameter::InStep, 10000);
        QCOMPARE(sim.gimbal()->parameters().value(paramIndex("ROLL_P")), 52.0f);
    }
}

// Gimbal A goes away with a write held behind a half-done read and a write
// not yet confirmed; gimbal B (another model and unique id) comes on the same
// link. B receives nothing of A's, is read from the start, and the user is
// told what was not sent.
void TestGimbalModel::anotherGimbalReceivesNothingOfTheFirst()
{
    ToolOverUdp tool;
    GimbalSession::Timings t = tool.session.timings();
    t.writeEchoMs = 5000; // the unconfirmed write is still waiting when A goes
    tool.session.setTimings(t);
    auto a = std::make_unique<GimbalSimulator>();
    QString error;
    SimConfig ca = tool.config("wren-u");
    QVERIFY2(a->start(ca, &error), qPrintable(error));
    QVERIFY(tool.connectTo());

    // A re-read that stops half way: A answers no parameter from index 40 on.
    FaultPlan plan = ca.faults;
    for (int i = 40; i < ParameterSet::Count; ++i)
        plan.unansweredParams.insert(i);
    plan.deafParams.insert(paramIndex("ROLL_P")); // this write stays unconfirmed
    a->setFaultPlan(plan);
    QVERIFY(tool.param("ROLL_P").write(33));
    tool.session.requestAllParams_mav2();
    QTRY_VERIFY_WITH_TIMEOUT(tool.session.paramsReceived() >= 40, 10000);
    QVERIFY(tool.param("PITCH_P").write(71)); // held: a read is running
    QCOMPARE(writesReceived(*a, "PITCH_P"), 0);

    a->setSilent(true);
    QTRY_VERIFY_WITH_TIMEOUT(!tool.session.isSystemConnected(), 10000);
    QVERIFY(!tool.gimbal().connected());
    QVERIFY(!tool.param("PITCH_P").known());
    QVERIFY(!tool.param("PITCH_P").editable());
    a.reset();

    SimConfig cb = tool.config("skua");
    cb.model.uniqueId[0] = 0x1111;
    QVERIFY(cb.model.systemId != ca.model.systemId);
    GimbalSimulator b;
    QVERIFY2(b.start(cb, &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(tool.session.isSystemConnected() && tool.session.paramsReadyToSet(), 20000);

    // Nothing of A's went to B.
    QCOMPARE(linesWith(b, "PARAM_SET(23)"), 0);
    // B is read from the start: a list request, and every one of its values.
    QVERIFY(linesWith(b, "PARAM_REQUEST_LIST(21)") >= 1);
    for (int i = 0; i < ParameterSet::Count; ++i)
        QCOMPARE(tool.gimbal().paramAt(i)->raw(), b.gimbal()->parameters().value(i));
    QCOMPARE(tool.gimbal().systemId(), int(cb.model.systemId));
    // The user sees what was not sent.
    const QStringList notSent = tool.gimbal().notSent();
    QVERIFY2(notSent.contains("PITCH_P = 71"), qPrintable(notSent.join(", ")));
    QVERIFY2(notSent.contains("ROLL_P = 33"), qPrintable(notSent.join(", ")));
    QCOMPARE(tool.param("PITCH_P").state(), GimbalParameter::InStep);
}

// The same gimbal back after a short loss: the held write goes out once,
// after the read, and nothing is reported as not sent.
void TestGimbalModel::theSameGimbalBackGetsItsHeldWriteOnce()
{
    ToolOverUdp tool;
    GimbalSimulator sim;
    QString error;
    SimConfig c = tool.config("wren-u");
    QVERIFY2(sim.start(c, &error), qPrintable(error));
    QVERIFY(tool.connectTo());
    QTRY_VERIFY_WITH_TIMEOUT(!tool.gimbal().uniqueId().isEmpty(), 10000);

    FaultPlan plan = c.faults;
    for (int i = 40; i < ParameterSet::Count; ++i)
        plan.unansweredParams.insert(i);
    sim.setFaultPlan(plan);
    tool.session.requestAllParams_mav2();
    QTRY_VERIFY_WITH_TIMEOUT(tool.session.paramsReceived() >= 40, 10000);
    QVERIFY(tool.param("PITCH_P").write(64));

    sim.setSilent(true);
    QTRY_VERIFY_WITH_TIMEOUT(!tool.session.isSystemConnected(), 10000);
    sim.setFaultPlan(c.faults);
    sim.setSilent(false);
    QTRY_VERIFY_WITH_TIMEOUT(tool.session.isSystemConnected(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tool.param("PITCH_P").state(), GimbalParameter::InStep, 20000);
    QCOMPARE(sim.gimbal()->parameters().value(paramIndex("PITCH_P")), 64.0f);
    QVERIFY(tool.session.paramsReadyToSet());
    QTest::qWait(tool.session.timings().writeEchoMs * 2);
    QCOMPARE(writesReceived(sim, "PITCH_P"), 1);
    QVERIFY(tool.gimbal().notSent().isEmpty());
}

void TestGimbalModel::rebootNoticed_data()
{
    QTest::addColumn<int>("rebootMs");
    QTest::addColumn<bool>("lost"); // silent longer than the connection timeout
    // Shorter than the timeout: heartbeats go on, only the streams stop.
    QTest::newRow("heartbeats go on") << 400 << false;
    // Declared lost and back on the same link, which is never opened anew
    // (a Wi-Fi link, a serial port kept open).
    QTest::newRow("connection lost meanwhile") << 2500 << true;
}

void TestGimbalModel::rebootNoticed()
{
    QFETCH(int, rebootMs);
    QFETCH(bool, lost);
    ToolOverUdp tool;
    GimbalSimulator sim;
    QString error;
    SimConfig c = tool.config("wren-u");
    c.timing.rebootMs = rebootMs;
    QVERIFY2(sim.start(c, &error), qPrintable(error));
    QVERIFY(tool.connectTo());
    Gimbal &g = tool.gimbal();
    QTRY_VERIFY_WITH_TIMEOUT(g.attitude()->known() && g.battery()->known() && g.status()->known(), 10000);

    QSignalSpy disconnected(&tool.session, &GimbalSession::isSystemConnectedChanged);
    sim.log().clear();
    sim.gimbal()->reboot();
    // No stale value meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!g.attitude()->known() && !g.battery()->known() && !g.status()->known(), 10000);
    // Streams asked for again and the parameters read afresh; telemetry back.
    QTRY_VERIFY_WITH_TIMEOUT(linesWith(sim, "REQUEST_DATA_STREAM(66) stream=30") >= 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(linesWith(sim, "PARAM_REQUEST") >= 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(g.attitude()->known() && g.status()->known(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(tool.session.paramsReadyToSet(), 20000);
    if (lost) {
        QVERIFY(!disconnected.isEmpty() && !disconnected.first().at(0).toBool());
        QVERIFY(tool.session.isSystemConnected());
    } else {
        // Heartbeats never stopped long enough to lose the connection.
        for (const auto &args : disconnected)
            QVERIFY(args.at(0).toBool());
    }
}

// The input put back after time-lapse control: only to the gimbal it was
// taken from, and only while that gimbal still holds the time-lapse input.
void TestGimbalModel::restoreRecordBelongsToItsGimbal()
{
    ToolOverUdp tool;
    InputRestore &restore = *tool.session.inputRestore();
    SimConfig ca = tool.config("wren-u");
    const int radioType = paramIndex("RADIO_TYPE");
    auto a = std::make_unique<GimbalSimulator>();
    QString error;
    QVERIFY2(a->start(ca, &error), qPrintable(error));
    QVERIFY(tool.connectTo());
    QTRY_VERIFY_WITH_TIMEOUT(!restore.gimbalKey().isEmpty(), 10000);
    a->gimbal()->changeParameter(radioType, 6); // PPM
    tool.session.requestAllParams();
    QTRY_COMPARE_WITH_TIMEOUT(tool.param("RADIO_TYPE").value(), QVariant(6.0), 10000);

    // An ordinary re-read or mode change makes no record; the switch does.
    QVERIFY(!restore.pending());
    QVERIFY(restore.switchToTemporaryInput(2));
    QVERIFY(restore.pending());
    QTRY_COMPARE_WITH_TIMEOUT(a->gimbal()->parameters().value(radioType), 9.0f, 10000);
    // Already in the time-lapse input: the first record stays.
    QTRY_COMPARE_WITH_TIMEOUT(tool.param("RADIO_TYPE").state(), GimbalParameter::InStep, 10000);
    QVERIFY(!restore.switchToTemporaryInput(1));

    // A is lost (held in the time-lapse input); B comes: B receives nothing of it.
    a->setSilent(true);
    QTRY_VERIFY_WITH_TIMEOUT(!tool.session.isSystemConnected(), 10000);
    SimConfig cb = tool.config("skua");
    cb.model.uniqueId[0] = 0x2222;
    {
        GimbalSimulator b;
        QVERIFY2(b.start(cb, &error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(tool.session.paramsReadyToSet() && !tool.gimbal().uniqueId().isEmpty(), 20000);
        QTest::qWait(500);
        QCOMPARE(linesWith(b, "PARAM_SET(23)"), 0);
        QCOMPARE(linesWith(b, "command=31011"), 0);
        QVERIFY(!restore.restoreNow());
        QVERIFY(restore.pending());
        b.setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(!tool.session.isSystemConnected(), 10000);
    }

    // A is back, still in the time-lapse input: its own input goes back to it.
    QSignalSpy mode(&restore, &InputRestore::restoreMode);
    a->setSilent(false);
    QTRY_COMPARE_WITH_TIMEOUT(a->gimbal()->parameters().value(radioType), 6.0f, 20000);
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.first().first().toInt(), 2);
    QVERIFY(!restore.pending());

    // Switched again, then the user picks another input on the gimbal itself:
    // after a loss nothing is written back over that choice.
    QTRY_VERIFY_WITH_TIMEOUT(tool.session.paramsReadyToSet(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(restore.switchToTemporaryInput(1), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(a->gimbal()->parameters().value(radioType), 9.0f, 10000);
    a->setSilent(true);
    QTRY_VERIFY_WITH_TIMEOUT(!tool.session.isSystemConnected(), 10000);
    a->gimbal()->changeParameter(radioType, 2);
    a->log().clear();
    a->setSilent(false);
    QTRY_VERIFY_WITH_TIMEOUT(tool.session.paramsReadyToSet() && !tool.gimbal().uniqueId().isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!restore.pending(), 10000);
    QCOMPARE(writesReceived(*a, "RADIO_TYPE"), 0);
    QCOMPARE(a->gimbal()->parameters().value(radioType), 2.0f);
}

QTEST_GUILESS_MAIN(TestGimbalModel)
#include "tst_gimbalmodel.moc"
