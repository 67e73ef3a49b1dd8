// Replay through the real application: a session the tool recorded against
// the virtual gimbal, opened with --replay. The window goes straight to the
// dashboard under the replay bar; the gauges show the recorded attitude at
// the recorded times (paused, after a seek with the bar's slider, and while
// playing); nothing is searched for or sent (the virtual gimbal on its port
// hears nothing, no port is opened); an editor refuses input; CLOSE ends it.
//
// The recording is made by this program run again with --record-into, so
// the application starts on a finished file as a user's would.
#include "SettingsPageDriver.h"

#include "app/Startup.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/RecordedSession.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    GimbalSimulator *sim = nullptr;
    QString recording;
    QVector<RecordedSession::Attitude> attitudes;
};

Run run;

// What the virtual gimbal received (its own events left out).
QStringList received()
{
    QStringList out;
    for (const QString &line : run.sim->log().lines())
        if (!line.contains(QLatin1String(" event ")))
            out.append(line);
    return out;
}

QString tiltText(double degrees)
{
    return QString::number(degrees, 'f', 1);
}

} // namespace

class UiReplay : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;
    std::unique_ptr<SettingsPageDriver> page;

    QString shownTilt() const
    {
        return SettingsPageDriver::findBelow(ui->item("gaugeTilt"), "gaugeValue")->property("text").toString();
    }
    qint64 positionMs() const { return ui->eval("sessionReplay.position").toLongLong(); }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        page = std::make_unique<SettingsPageDriver>(*ui);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.sim);
        QVERIFY(run.attitudes.size() > 20);
    }

    // No search splash, no device choice: the dashboard under the replay bar.
    void opensOnTheDashboardAsAReplay()
    {
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainDashboard.scale").toDouble() == 1.0; }, 10000));
        QVERIFY(ui->item("screenStartup") == nullptr);
        QVERIFY(ui->isShown("replayBar"));
        QCOMPARE(ui->read("replayLabel", "text").toString(), QString("REPLAY"));
        QCOMPARE(ui->read("replayFile", "text").toString(), QFileInfo(run.recording).fileName());
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("Gimbal.connected").toBool(); }, 10000));
        QVERIFY(UiDriver::waitFor([&] { return shownTilt() != "---"; }, 10000));
        QVERIFY(ui->read("replayTime", "text")
                    .toString()
                    .endsWith(" / " + ui->eval("sessionReplay.durationText").toString()));
    }

    // Paused and moved with the slider as a user would: the gauge shows what
    // was recorded at the position the bar shows.
    void pausedAndSeekedShowsThatMoment()
    {
        QVERIFY(ui->click("replayPlayPause"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("sessionReplay.playing").toBool(); }, 5000));
        QCOMPARE(ui->read("replayPlayPause", "_header").toString(), QString("PLAY"));
        QQuickItem *slider = ui->item("replaySeek");
        QVERIFY(slider);
        for (double fraction : {0.7, 0.35, 0.55}) {
            const qint64 before = positionMs();
            page->settleFrame();
            const QPointF at = slider->mapToScene(QPointF(slider->width() * fraction, slider->height() / 2));
            QTest::mouseClick(ui->window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
            QVERIFY(UiDriver::waitFor([&] { return positionMs() != before; }, 5000));
            const qint64 pos = positionMs();
            const double duration = ui->eval("sessionReplay.duration").toDouble();
            QVERIFY2(std::abs(pos / duration - fraction) < 0.1, qPrintable(QString::number(pos / duration)));
            const QString want = tiltText(RecordedSession::attitudeAt(run.attitudes, pos * 1000).tilt);
            QVERIFY(UiDriver::waitFor([&] { return shownTilt() == want; }, 5000));
            QCOMPARE(ui->read("replayTime", "text").toString().section(" / ", 0, 0),
                     ui->eval("sessionReplay.positionText").toString());
        }
    }

    // Playing at real speed, each look at the screen: the attitude recorded
    // at the moment the replay has reached.
    void playingFollowsTheRecording()
    {
        QVERIFY(ui->click("replayPlayPause"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("sessionReplay.playing").toBool(); }, 5000));
        const qint64 start = positionMs();
        int looked = 0;
        QString mismatch;
        UiDriver::waitFor(
            [&] {
                const qint64 us = positionMs() * 1000;
                const QString shown = shownTilt();
                const QString a = tiltText(RecordedSession::attitudeAt(run.attitudes, us).tilt);
                const QString b = tiltText(RecordedSession::attitudeAt(run.attitudes, us + 999).tilt);
                if (shown != a && shown != b)
                    mismatch = QString("at %1 ms: %2, recorded %3").arg(us / 1000).arg(shown, a);
                ++looked;
                return !mismatch.isEmpty() || positionMs() > start + 1500
                    || !ui->eval("sessionReplay.playing").toBool();
            },
            15000);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(looked > 5);
        QVERIFY(ui->click("replaySpeed4"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("sessionReplay.speed").toDouble() == 4; }, 5000));
    }

    // The settings editors show the recorded values and take nothing.
    void editorsRefuseInput()
    {
        QVERIFY(ui->click("menuSettings"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("settingsStiffness"); }, 10000));
        QQuickItem *editor = ui->item("stiffTilt");
        QQuickItem *field = page->child("stiffTilt", "valueField");
        QVERIFY(editor && field);
        const QString held = QString::number(ui->eval("Gimbal.param('PITCH_P').value").toDouble());
        QVERIFY(UiDriver::waitFor([&] { return field->property("text").toString() == held; }, 5000));
        QVERIFY(!editor->property("editable").toBool());
        QVERIFY(page->clickItem(field));
        QTest::keyClick(ui->window(), Qt::Key_A, Qt::ControlModifier);
        page->typeText("77");
        QTest::keyClick(ui->window(), Qt::Key_Return);
        page->settleFrame();
        QCOMPARE(field->property("text").toString(), held);
        QCOMPARE(ui->eval("Gimbal.param('PITCH_P').writing").toBool(), false);
        QVERIFY(!ui->eval("Gimbal.param('PITCH_P').write(12)").toBool());
    }

    // Nothing went to any link the whole time.
    void nothingWasSentOrSearched()
    {
        QVERIFY(!run.serial->get_serial_status());
        QVERIFY2(received().isEmpty(), qPrintable(received().join("\n")));
        QCOMPARE(run.session->sendQueueLength(), 0);
    }

    void closeEndsTheReplay()
    {
        QVERIFY(ui->click("replayClose"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("replayBar"); }, 5000));
        QVERIFY(!ui->eval("Gimbal.connected").toBool());
        QVERIFY(!ui->eval("Gimbal.replaying").toBool());
        QVERIFY(UiDriver::waitFor([&] { return shownTilt() == "---"; }, 5000));
        QVERIFY(received().isEmpty());
    }

    // From the connection page: what is no recording is said there; a
    // recording plays under the bar again.
    void connectionPageOpensARecording()
    {
        QVERIFY(ui->click("menuConnection"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("replayOpenButton"); }, 10000));
        QQuickItem *open = ui->item("replayOpen");
        const QString junk = QFileInfo(run.recording).absolutePath() + "/junk.tlog";
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
        f.close();
        QVERIFY(QMetaObject::invokeMethod(open, "openFile", Q_ARG(QVariant, QUrl::fromLocalFile(junk).toString())));
        QVERIFY(ui->read("replayOpenFailure", "text").toString().contains("not a MAVLink telemetry log"));
        QVERIFY(!ui->isShown("replayBar"));
        QVERIFY(QMetaObject::invokeMethod(open, "openFile",
                                          Q_ARG(QVariant, QUrl::fromLocalFile(run.recording).toString())));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("replayBar"); }, 5000));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("Gimbal.connected").toBool(); }, 10000));
        QVERIFY(!run.serial->get_serial_status());
        QVERIFY(received().isEmpty());
        QVERIFY(ui->click("replayClose"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("replayBar"); }, 5000));
    }
};

int main(int argc, char *argv[])
{
    // The recording, made in a process of its own.
    if (argc == 3 && QByteArray(argv[1]) == "--record-into") {
        QCoreApplication app(argc, argv);
        const RecordedSession::Result r = RecordedSession::make(QString::fromLocal8Bit(argv[2]));
        if (!r.error.isEmpty()) {
            std::fprintf(stderr, "FAIL: recording: %s\n", qPrintable(r.error));
            return 1;
        }
        return 0;
    }
    QTemporaryDir dir;
    const QByteArray record = "'" + QByteArray(argv[0]) + "' --record-into '" + dir.path().toLocal8Bit() + "'";
    if (std::system(record.constData()) != 0)
        return 1;
    const QStringList files = QDir(dir.path()).entryList({"*.tlog"}, QDir::Files);
    if (files.size() != 1) {
        std::fprintf(stderr, "FAIL: %d recordings\n", int(files.size()));
        return 1;
    }
    run.recording = dir.filePath(files.first());
    run.attitudes = RecordedSession::attitudes(run.recording);

    int failures = 0;
    StartupHooks hooks;
    hooks.commandLine = true;
    std::unique_ptr<GimbalSimulator> sim;
    hooks.beforeExec = [&](QQmlApplicationEngine &engine, const QList<QObject *> &backend) {
        run.engine = &engine;
        for (QObject *o : backend) {
            if (auto *s = qobject_cast<GimbalSession *>(o))
                run.session = s;
            if (auto *p = qobject_cast<SerialLink *>(o))
                run.serial = p;
        }
        // A gimbal the serial search would find: a replay must not look for it.
        SimConfig config;
        config.serial = true;
        config.registerExtraPort = true;
        sim = std::make_unique<GimbalSimulator>();
        QString error;
        if (!sim->start(config, &error)) {
            std::fprintf(stderr, "FAIL: virtual gimbal: %s\n", qPrintable(error));
            ++failures;
        }
        run.sim = sim.get();
        QTimer::singleShot(0, [&] {
            char *testArgv[] = {argv[0], nullptr};
            failures += QTest::qExec(new UiReplay, 1, testArgv);
            QCoreApplication::exit(0);
        });
    };
    QByteArray replayOption = "--replay";
    QByteArray replayFile = run.recording.toLocal8Bit();
    QByteArray platform = "-platform";
    QByteArray offscreen = "offscreen";
    char *appArgv[] = {argv[0], replayOption.data(), replayFile.data(), platform.data(), offscreen.data(), nullptr};
    const int code = runOstraDesktop(5, appArgv, hooks);
    if (sim)
        sim->stop();
    if (code != 0) {
        std::fprintf(stderr, "FAIL: exit code %d\n", code);
        ++failures;
    }
    std::printf("%s: replay\n", failures ? "FAIL" : "PASS");
    return failures ? 1 : 0;
}

#include "tst_ui_replay.moc"
