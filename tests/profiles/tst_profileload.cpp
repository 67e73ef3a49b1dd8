// The profile load and save flows without a screen, against the virtual
// gimbal on a pseudo-terminal: a load compares with values read from the
// gimbal for this load and writes only what differs; a save never writes a
// profile while a value is unknown.

#include "sim/SimFixture.h"

#include "links/SerialLink.h"
#include "profiles/ProfileLoadController.h"
#include "profiles/ProfileReader.h"
#include "profiles/ProfileStore.h"
#include "session/Gimbal.h"
#include "session/ParameterTable.h"
#include "session/GimbalSession.h"
#include "sim/ParameterSet.h"
#include "support/StoreTestEnv.h"

#include <QSignalSpy>
#include <QStandardPaths>

using namespace simtest;

namespace {

// PARAM_SET lines of the gimbal's receive log, as "NAME=value".
QStringList paramSets(GimbalSimulator &sim)
{
    // The marker "PARAM_SET(23) " is 14 characters long, so at + 14 is where the payload starts,
    // and the text up to the next space is kept. A line holding "PARAM_SET(23) PITCH_P=19 ..."
    // gives "PITCH_P=19". Log order and repeats are kept, so a value written twice shows up twice.
    QStringList out;
    for (const QString &line : sim.log().lines()) {
        const int at = line.indexOf(QLatin1String("PARAM_SET(23) "));
        if (at >= 0)
            out.append(line.mid(at + 14).section(QLatin1Char(' '), 0, 0));
    }
    return out;
}

QString userFolder()
{
    // value(0) yields an empty string rather than failing when the platform names no location.
    return QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0) + "/user_profiles/";
}

// The tool and the gimbal on one serial device, the store and the load flow on top.
struct LoadRig
{
    GimbalSimulator sim;
    GimbalSession session;
    SerialLink serial;
    ProfileStore store;
    // The load flow holds pointers to session and store, so it must stay declared after them:
    // members are built in this order and destroyed in reverse, which ends the flow before the
    // objects it points at.
    ProfileLoadController load{&session, &store};

    // Returns false when the simulator does not start or the port does not open, so a test can
    // stop at once. Everything is connected and timed before openSerialPort(), because a signal
    // emitted while nothing is connected to it is lost.
    bool start()
    {
        QString error;
        if (!sim.start(fastConfig("wren-u"), &error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        // Bytes from the port go to the session, and the next connection carries the session's
        // messages back out. Without either one the parameters could not be read.
        QObject::connect(&serial, &SerialLink::mavlink_data_ready, &session,
                         &GimbalSession::processProtocolMessageReceived);
        QObject::connect(&session, &GimbalSession::messageReadyToSendToLink, &serial,
                         &SerialLink::send_message_to_comport);
        QObject::connect(&serial, &SerialLink::isSocketConnectedChanged, &session,
                         &GimbalSession::updateSocketConnectionStatus);
        QObject::connect(&session, &GimbalSession::isMavlinkV1ProtocolChanged, &serial,
                         &SerialLink::changeBaudrateForMavlinkV1);
        QObject::connect(&session, &GimbalSession::isSystemConnectedChanged, &serial, &SerialLink::sys_connected);
        QObject::connect(&serial, &SerialLink::hardwareConnected, &session, &GimbalSession::requestHeartbeatStream);
        // The name and value pairs a load takes from a file leave the store through this signal;
        // the session turns them into writes to the gimbal.
        QObject::connect(&store, &ProfileStore::dataToWriteToBoard, &session, &GimbalSession::processLoadDataToBoard);
        // Reading only: the window's end-of-load corrections would write on their own.
        session.setEndOfLoadCorrections(false);
        // Waits are set to fractions of a second so that the reading and writing phases fit well
        // inside the timeouts the tests allow.
        GimbalSession::Timings t;
        t.paramRequestMs = 200;
        t.writeCheckMs = 300;
        t.profilePairMs = 20;
        session.setTimings(t);
        store.setGimbal(session.gimbal());
        load.setReadQuietMs(400);
        serial.set_portname(sim.serialPath());
        serial.openSerialPort(false);
        return serial.get_serial_status();
    }
    // Reads the simulator's own table and not the tool's copy, so a comparison shows what really
    // arrived at the gimbal.
    float held(const char *name) { return sim.gimbal()->parameters().value(ParameterSet::indexOf(name)); }
    void change(const char *name, float by)
    {
        // Writes straight into the simulator's table with no message on the link, so the tool's
        // copy goes stale until it reads again.
        const int i = ParameterSet::indexOf(name);
        sim.gimbal()->parameters().setValue(i, sim.gimbal()->parameters().value(i) + by);
    }
};

} // namespace

class TestProfileLoad : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so no profile from an earlier
    // one can be picked up.
    void init() { StoreTestEnv::removeTree(StoreTestEnv::appDataFolder()); }

    // The gimbal changed three values behind the tool's back: the preview
    // lists exactly them with the gimbal's values, the load writes only them
    // and the gimbal ends with the profile's values.
    void loadComparesWithFreshValuesAndWritesOnlyTheChanges()
    {
        LoadRig rig;
        QVERIFY(rig.start());
        // The save on the next line is refused while a value is unknown, so the first full read
        // has to be finished.
        QTRY_VERIFY_WITH_TIMEOUT(rig.session.paramsReadyToSet(), 30000);
        QVERIFY(rig.store.saveXML("p.xml"));
        // These are the values the profile now holds. They are noted before the changes below, as
        // the load must bring them back.
        const float tilt = rig.held("PITCH_P"), roll = rig.held("ROLL_P"), pan = rig.held("YAW_FOLLOW");

        rig.change("PITCH_P", 5);
        rig.change("ROLL_P", 7);
        rig.change("YAW_FOLLOW", 3);
        // Emptied here so that paramSets() below sees only what the load flow itself causes.
        rig.sim.log().clear();

        rig.load.begin("p.xml", QString(), "p");
        // begin() starts the reading and returns. The answers need the event loop, which first
        // runs inside the next QTRY macro, so Reading can still be observed here.
        QCOMPARE(rig.load.state(), ProfileLoadController::Reading);
        QTRY_COMPARE_WITH_TIMEOUT(rig.load.state(), ProfileLoadController::Asking, 15000);
        QCOMPARE(rig.load.message(), QStringLiteral("Do you want to load [p] ?"));
        QStringList rows;
        for (const QVariant &r : rig.load.preview().value("rows").toList()) {
            const QVariantMap m = r.toMap();
            rows << m.value("name").toString() + ":" + m.value("current").toString() + ":"
                    + m.value("profile").toString() + ":" + m.value("kind").toString();
        }
        // Both sides are compared in alphabetical order, so the test does not depend on the
        // preview's row order. With 19 in the profile and 24 on the gimbal the first row reads
        // "PITCH_P:24:19:change".
        rows.sort();
        QCOMPARE(rows,
                 (QStringList{QStringLiteral("PITCH_P:%1:%2:change").arg(tilt + 5).arg(tilt),
                              QStringLiteral("ROLL_P:%1:%2:change").arg(roll + 7).arg(roll),
                              QStringLiteral("YAW_FOLLOW:%1:%2:change").arg(pan + 3).arg(pan)}));
        // Until the question is answered the gimbal must not have received a single write.
        QCOMPARE(paramSets(rig.sim), QStringList());

        // Created before accept(), so that the signal cannot be missed.
        QSignalSpy finished(&rig.load, &ProfileLoadController::finished);
        rig.load.accept();
        QCOMPARE(rig.load.state(), ProfileLoadController::Writing);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(rig.load.state(), ProfileLoadController::Done);
        QCOMPARE(rig.load.progress(), 100);
        QCOMPARE(rig.held("PITCH_P"), tilt);
        QCOMPARE(rig.held("ROLL_P"), roll);
        QCOMPARE(rig.held("YAW_FOLLOW"), pan);
        // An exact list and not a search: a fourth parameter or a repeated write of one of the
        // three would fail here.
        QStringList sets = paramSets(rig.sim);
        sets.sort();
        QCOMPARE(sets,
                 (QStringList{QStringLiteral("PITCH_P=%1").arg(tilt), QStringLiteral("ROLL_P=%1").arg(roll),
                              QStringLiteral("YAW_FOLLOW=%1").arg(pan)}));

        // Loaded again: the gimbal holds it all, nothing is written.
        rig.sim.log().clear();
        rig.load.begin("p.xml", QString(), "p");
        QTRY_COMPARE_WITH_TIMEOUT(rig.load.state(), ProfileLoadController::NothingToChange, 15000);
        QVERIFY(rig.load.message().startsWith("Nothing to change"));
        // There is nothing to confirm in this state, so accepting must not send a write either.
        rig.load.accept();
        QCOMPARE(paramSets(rig.sim), QStringList());
    }

    // Every failure ends the flow with a reason, and nothing is written.
    void loadFailuresSayWhy_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // A readable profile with one parameter. It passes the file checks, so the row that uses
        // it fails at the missing gimbal.
        const QByteArray good =
            "<?xml version=\"1.0\"?><OstraProfiles><Params Index=\"PITCH_P\" Value=\"3\"/></OstraProfiles>";
        QTest::newRow("cut file") << QByteArray("<?xml version=\"1.0\"?><OstraProfiles><Params Ind") << "p.xml: line 1";
        QTest::newRow("not a profile") << QByteArray("<html><body>hello</body></html>")
                                       << "the file holds no parameter";
        QTest::newRow("no gimbal") << good << "no gimbal is connected";
    }
    void loadFailuresSayWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QVERIFY(StoreTestEnv::writeFile(userFolder() + "p.xml", content));
        // The file is judged before the gimbal: no simulator needed.
        LoadRig rig;
        // start() is never called on this rig, so nothing is connected.
        QSignalSpy finished(&rig.load, &ProfileLoadController::finished);
        rig.load.begin("p.xml", QString(), "p");
        // The state is compared without waiting: these failures are found inside begin() itself.
        QCOMPARE(rig.load.state(), ProfileLoadController::Failed);
        QVERIFY2(rig.load.message().contains(reason), qPrintable(rig.load.message()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // Accepting after a failure must not revive the flow; the state stays Failed.
        rig.load.accept();
        QCOMPARE(rig.load.state(), ProfileLoadController::Failed);
    }

    // A save while one value is unknown writes no file and says which value;
    // once it is known the profile holds every value as the gimbal has it.
    void saveRefusedWhileAValueIsUnknown()
    {
        // No link here: the values are put into the Gimbal object by hand, which allows leaving
        // out exactly one.
        Gimbal gimbal;
        ProfileStore store;
        store.setGimbal(&gimbal);
        QSignalSpy refused(&store, &ProfileStore::profileSaveRefused);
        QVERIFY(!store.addNewProfile("none"));
        QVERIFY(refused.last().at(0).toString().contains("no gimbal is connected"));

        gimbal.setConnected(true);
        gimbal.setIdentity(58, 154, 0);
        const QVector<int> order = ParameterTable::profileOrder(false);
        for (int index = 0; index < ParameterTable::kCount; ++index) {
            // Values run from 1 to 7, so index 9 gets 9 % 7 + 1 = 3. None is zero, so a
            // placeholder of zero could not pass for a real value.
            if (index != ParameterTable::indexOf("TRAVEL_MAX_PIT"))
                gimbal.parameterReceived(index, float(index % 7 + 1));
        }
        QVERIFY(!store.addNewProfile("half"));
        QVERIFY(!QFile::exists(userFolder() + "half.xml"));
        QVERIFY2(refused.last().at(0).toString().contains("TRAVEL_MAX_PIT"),
                 qPrintable(refused.last().at(0).toString()));
        QVERIFY(store.saveBlocker().contains("TRAVEL_MAX_PIT"));

        // 30 lies outside the 1 to 7 of the others, so this late value cannot be confused with one
        // of them in the file.
        gimbal.parameterReceived(ParameterTable::indexOf("TRAVEL_MAX_PIT"), 30);
        QVERIFY(store.saveBlocker().isEmpty());
        QVERIFY(store.addNewProfile("whole"));
        ProfileReader reader;
        QVERIFY(reader.readFile(userFolder() + "whole.xml"));
        // pairs() is one flat list with name and value in turn: row i has its name at 2 * i and
        // its value at 2 * i + 1, hence twice the size of the order.
        QCOMPARE(reader.pairs().size(), order.size() * 2);
        for (int i = 0; i < order.size(); ++i) {
            const int index = order.at(i);
            QCOMPARE(reader.pairs().at(2 * i).toString(), ParameterTable::nameAt(index));
            const int want = index == ParameterTable::indexOf("TRAVEL_MAX_PIT") ? 30 : index % 7 + 1;
            // Whole numbers are expected as plain text without decimals, "30" and not "30.0".
            QCOMPARE(reader.pairs().at(2 * i + 1).toString(), QString::number(want));
        }
    }
};

// The application object made here provides the event loop that the serial link, the timers and
// the QTRY macros depend on.
QTEST_MAIN(TestProfileLoad)
#include "tst_profileload.moc"
