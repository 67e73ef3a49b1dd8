// Parameter loads over a lossy link: the virtual gimbal drops a share of
// everything it sends (answers, heartbeats, telemetry), over its serial
// device and over UDP. The first load (a list, then names for what the list
// lost) and a later name-by-name load must each end holding all 90 values,
// equal to the gimbal's, with nothing reported missing and no name asked
// more often than its retries allow.

#include "SimFixture.h"

#include "session/GimbalSession.h"
#include "sim/ParameterSet.h"
#include "support/DesktopRun.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace simtest;

namespace {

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

private:
    void checkLoads(GimbalSession &session, GimbalSimulator &sim, QSignalSpy &failed);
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

    DesktopRun app;
    app.gimbal = fastConfig("wren-u");
    app.gimbal.faults.seed = seed;
    app.link = transport == "serial" ? DesktopRun::Link::Serial : DesktopRun::Link::Udp;
    std::unique_ptr<QSignalSpy> failed;
    app.prepare = [&] {
        // The loss starts with the connection, before the first request: the
        // loads are the point here, not the search.
        QObject::connect(app.session(), &GimbalSession::isSystemConnectedChanged, app.sim(), [&](bool up) {
            FaultPlan plan = app.sim()->config().faults;
            if (!up || plan.dropShare == drop)
                return;
            plan.dropShare = drop;
            app.sim()->setFaultPlan(plan);
        });
        // Short request interval to keep the run short; the real 3 s connection
        // checker, so lost heartbeats also cut the load and it must carry on.
        GimbalSession::Timings t = app.session()->timings();
        t.paramRequestMs = 100;
        app.session()->setTimings(t);
        failed = std::make_unique<QSignalSpy>(app.session(), &GimbalSession::paramLoadFailedChanged);
        return true;
    };
    static char name[] = "tst_lossyparamload";
    static char *argv[] = {name, nullptr};
    static int argc = 1;
    app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        checkLoads(*app.session(), *app.sim(), *failed);
        return QTest::currentTestFailed() ? 1 : 0;
    });
    QVERIFY2(app.exitCode() == 0, "the application did not end cleanly");
}

void TestLossyParamLoad::checkLoads(GimbalSession &session, GimbalSimulator &sim, QSignalSpy &failed)
{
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
}

// Each case starts the application itself.
QTEST_APPLESS_MAIN(TestLossyParamLoad)
#include "tst_lossyparamload.moc"
