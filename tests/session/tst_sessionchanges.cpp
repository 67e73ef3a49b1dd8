// The changes of this session against the virtual gimbal: edits listed with
// their value at connection, reverted through checked writes, exported as
// text, and gone with their gimbal.
#include "GimbalPeer.h"
#include "SimSession.h"

#include "session/Gimbal.h"
#include "session/ParameterTable.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class SessionChangesTest : public QObject
{
    Q_OBJECT
private slots:

    void editsRevertedToTheValuesAtConnection()
    {
        SimSession rig;
        QVERIFY(rig.start("wren-u"));
        QVERIFY(rig.open());
        Gimbal &g = *rig.session.gimbal();
        SessionChanges &changes = *g.changes();
        QTRY_VERIFY_WITH_TIMEOUT(rig.session.paramsReadyToSet(), 15000);
        // The end-of-load corrections may still be writing; wait for the gimbal to settle.
        QTRY_VERIFY_WITH_TIMEOUT(!changes.reverting(), 10000);
        const int settled = changes.count();

        const QList<const char *> names = {"PITCH_P", "ROLL_POWER", "YAW_FOLLOW"};
        QHash<QString, float> atConnection;
        for (const char *name : names)
            atConnection.insert(name, rig.held(name));

        QVERIFY(g.param("PITCH_P")->write(g.param("PITCH_P")->value().toDouble() + 5));
        QVERIFY(g.param("ROLL_POWER")->write(g.param("ROLL_POWER")->value().toDouble() - 10));
        QVERIFY(g.param("YAW_FOLLOW")->write(g.param("YAW_FOLLOW")->value().toDouble() + 3));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), settled + 3, 10000);
        for (const char *name : names)
            QVERIFY2(rig.held(name) != atConnection.value(name), name);

        // Listed with both values, as the screens show them.
        const int row = changes.names().indexOf("PITCH_P");
        QVERIFY(row >= 0);
        const QModelIndex at = changes.index(row);
        const GimbalParameter *pitch = g.param("PITCH_P");
        QCOMPARE(changes.data(at, SessionChanges::InitialRole).toString(),
                 QString::number(pitch->initialValue().toDouble(), 'f', pitch->decimals()));
        QCOMPARE(changes.data(at, SessionChanges::CurrentRole).toString(),
                 QString::number(pitch->value().toDouble(), 'f', pitch->decimals()));
        QVERIFY(QTime::fromString(changes.data(at, SessionChanges::WhenRole).toString(), "HH:mm:ss").isValid());

        // Export: one line per change, both values.
        QTemporaryDir dir;
        const QString file = dir.filePath("changes.txt");
        QCOMPARE(changes.exportTo(QUrl::fromLocalFile(file).toString()), QString());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const char *name : names)
            QVERIFY2(text.contains(QString(name) + "\t"), qPrintable(text));
        QCOMPARE(text, changes.text());
        QVERIFY(!changes.exportTo(dir.filePath("no/such/folder/x.txt")).isEmpty());

        // Revert all: written and confirmed like any edit; the list empties as they land.
        QCOMPARE(changes.revertAll(), changes.count());
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 0, 15000);
        for (const char *name : names)
            QCOMPARE(rig.held(name), atConnection.value(name));
        QCOMPARE(g.param("PITCH_P")->state(), GimbalParameter::InStep);
    }

    void revertOneAndTheListBelongsToItsGimbal()
    {
        SimSession rig;
        QVERIFY(rig.start("wren-u"));
        QVERIFY(rig.open());
        Gimbal &g = *rig.session.gimbal();
        SessionChanges &changes = *g.changes();
        QTRY_VERIFY_WITH_TIMEOUT(rig.session.paramsReadyToSet(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!changes.reverting(), 10000);
        const float pitch = rig.held("PITCH_P"), roll = rig.held("ROLL_P");
        QVERIFY(g.param("PITCH_P")->write(g.param("PITCH_P")->value().toDouble() + 4));
        QVERIFY(g.param("ROLL_P")->write(g.param("ROLL_P")->value().toDouble() + 4));
        QTRY_VERIFY_WITH_TIMEOUT(changes.names().contains("PITCH_P") && changes.names().contains("ROLL_P"), 10000);

        QVERIFY(!changes.revert("NOT_CHANGED_NAME"));
        QVERIFY(changes.revert("PITCH_P"));
        QTRY_VERIFY_WITH_TIMEOUT(!changes.names().contains("PITCH_P"), 10000);
        QCOMPARE(rig.held("PITCH_P"), pitch);
        QVERIFY(changes.names().contains("ROLL_P"));
        QVERIFY(rig.held("ROLL_P") != roll);

        // The gimbal goes away: the list stays to be read, nothing can be
        // reverted; another gimbal starts with an empty list.
        rig.sim.setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session.isSystemConnected(), 10000);
        QVERIFY(changes.names().contains("ROLL_P"));
        QVERIFY(!changes.revert("ROLL_P"));
        QCOMPARE(changes.revertAll(), 0);
        g.forgetGimbal();
        QCOMPARE(changes.count(), 0);
    }
};

QTEST_GUILESS_MAIN(SessionChangesTest)
#include "tst_sessionchanges.moc"
