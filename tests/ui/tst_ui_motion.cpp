// The replay and time-lapse pages through the real application against the
// virtual gimbal, by mouse and keys: a restore record left by a killed run is
// applied after the connection's parameter load; PLAYBACK puts the gimbal in
// time-lapse input; a one-second recording, saved as "demo", listed again by
// a fresh store; playback drives the gimbal's attitude (10° of tilt
// included, sent in degrees); leaving the page gives the gimbal its input
// back; a short time-lapse runs its steps and ends in "Timelapse done !!!".
#include "links/SerialLink.h"
#include "playback/MotionRecordStore.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "sim/ParameterSet.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <csignal>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    std::unique_ptr<GimbalSimulator> sim;
};

Run run;

const int kRadioType = ParameterSet::indexOf(QStringLiteral("RADIO_TYPE"));

int radioType()
{
    return int(run.sim->gimbal()->parameters().value(kRadioType));
}

// The RC-mode restore record as the serial link keeps it.
QString rcRecord(const char *key)
{
    QSettings store(SerialLink::settingsOrganisation(), SerialLink::settingsApplication());
    return store.value(QStringLiteral("RC_Params/") + QLatin1String(key)).toString();
}

// Angle set-points (COMMAND_LONG 205) the gimbal has received so far.
int setpointsReceived()
{
    return run.sim->log().lines().filter(QStringLiteral("command=205 ")).size();
}

// The tilt of every angle set-point received from line `from` on (the
// gimbal reads it from the command's confirmation byte, a signed degree).
QList<int> setpointTiltsSince(int from)
{
    QList<int> tilts;
    const QStringList lines = run.sim->log().lines().filter(QStringLiteral("command=205 "));
    for (int i = from; i < lines.size(); ++i)
        tilts << int(qint8(lines.at(i).section(QStringLiteral("confirmation="), 1).section(' ', 0, 0).toInt()));
    return tilts;
}

} // namespace

// Types text into the focused item (QTest has no keyClicks for windows).
void typeText(QWindow *window, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

class UiMotion : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;

    QPoint centreOf(QQuickItem *i, qreal fx = 0.5, qreal fy = 0.5) const
    {
        return i->mapToScene(QPointF(i->width() * fx, i->height() * fy)).toPoint();
    }
    // Types into a text field as a user does: click it, select what is there, type, Enter.
    bool typeInto(const QString &field, const QString &text)
    {
        if (!ui->click(field))
            return false;
        QTest::keyClick(ui->window(), Qt::Key_A, Qt::ControlModifier);
        typeText(ui->window(), text);
        QTest::keyClick(ui->window(), Qt::Key_Return);
        return true;
    }
    QQuickItem *page() const { return qvariant_cast<QQuickItem *>(ui->item("pageLoader")->property("item")); }
    // A dialog scales in too.
    bool dialogShown(const QString &name)
    {
        return UiDriver::waitFor(
            [&] {
                QQuickItem *d = ui->item(name);
                QQuickItem *panel = d ? qvariant_cast<QQuickItem *>(d->property("panel")) : nullptr;
                return panel && panel->scale() == 1.0;
            },
            5000);
    }
    // A page scales in; clicks wait until it stands at full size.
    bool pageShown(const QString &title)
    {
        return UiDriver::waitFor(
            [&] { return ui->read("pageTitle", "text").toString() == title && ui->item("pageLoader")->scale() == 1.0; },
            5000);
    }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY(kRadioType >= 0);
        for (const char *page : {"qrc:/Screen/General/Screen_Record.qml", "qrc:/Screen/General/Screen_TimeLapse.qml"}) {
            const QString errors = ui->eval(QStringLiteral("Qt.createComponent('%1').errorString()").arg(page))
                                       .toString();
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
        }
    }

    void recordOfAKilledRunIsAppliedAfterTheParameterLoad()
    {
        // The gimbal is still in time-lapse input; the killed run left its record marked.
        QCOMPARE(radioType(), 9);
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("deviceConnectButton", "_header").toString() == "CONNECT"; },
                                   40000),
                 "the gimbal was not found");
        QVERIFY(UiDriver::waitFor(
            [&] {
                return ui->isShown("screenDeviceSelect") && ui->item("screenDeviceSelect")->scale() == 1.0
                    && ui->read("screenDeviceSelect", "enabled").toBool()
                    && ui->read("deviceConnectButton", "enabled").toBool();
            },
            5000));
        QVERIFY(ui->click("deviceConnectButton"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainDashboard.scale").toDouble() == 1.0; }, 5000));
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 20000));
        QVERIFY2(UiDriver::waitFor([&] { return radioType() == 2; }, 10000), "the stored input type was not put back");
        QVERIFY(UiDriver::waitFor([&] { return rcRecord("changed") == "false"; }, 3000));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("Gimbal.param(\"RADIO_TYPE\").value").toInt() == 2; }, 10000));
    }

    void playbackTabPutsTheGimbalInTimelapseInput()
    {
        QVERIFY(ui->click("menuMotion"));
        QVERIFY(pageShown("REPLAY"));
        QVERIFY(ui->click("recordTab_PLAYBACK"));
        QVERIFY2(UiDriver::waitFor([&] { return radioType() == 9; }, 10000),
                 qPrintable(QStringLiteral("RADIO_TYPE 9 not written (ready: %1, tab: %2)")
                                .arg(run.session->paramsReadyToSet())
                                .arg(page()->property("tab").toString())
                            + run.sim->log().lines().filter(QStringLiteral("RADIO_TYPE")).join(QLatin1Char('|'))));
        // The switch wrote the record first, so a crash from here on is repaired at the next connection.
        QCOMPARE(rcRecord("changed"), QStringLiteral("true"));
        QCOMPARE(rcRecord("rc_mode"), QStringLiteral("2"));
    }

    void oneSecondRecordingHoldsFiftySamples()
    {
        // Level first, and let the smooth move of the switch finish.
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("_speed_control.running").toBool(); }, 5000));
        QVERIFY(UiDriver::waitFor([&] { return std::fabs(run.sim->gimbal()->motion().angle(MotionModel::Tilt)) < 1; },
                                  5000));
        QVERIFY(ui->click("recordButton"));
        QVERIFY(page()->property("recording").toBool());
        // The user tilts the gimbal up by 10 degrees while it records.
        run.session->send_control_command(10, 0, 0);
        QDeadlineTimer deadline(10000);
        while (page()->property("total").toInt() < 50 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // At once: a frame's wait would let the next sample in.
        QVERIFY(ui->clickNow("recordStopButton"));
        QCOMPARE(page()->property("total").toInt(), 50);
        QCOMPARE(ui->read("recordTotalLength", "text").toString(), QStringLiteral("Total length: 1 [s]"));
        QCOMPARE(ui->read("recordTotalPoints", "text").toString(), QStringLiteral("Total points: 50"));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("playlistItem_0", "text").toString() == "CURRENT RECORD STREAM"; }, 3000));
        // The clock ran along: about a second.
        QVERIFY(ui->read("recordClock", "text").toString().startsWith("00:0"));
        const double lastTilt = ui->eval("(function () { var p = mainDashboard.pageLoader.item; return "
                                         "p.samples[p.samples.length - 1].tilt })()")
                                    .toDouble();
        QVERIFY2(std::fabs(lastTilt - 10) < 1.0, qPrintable(QString::number(lastTilt)));
    }

    void saveDemoIsListedAgain()
    {
        QVERIFY(ui->click("recordSaveButton"));
        QVERIFY(dialogShown("recordSaveDialog"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("recordNameField")->hasActiveFocus(); }, 3000));
        typeText(ui->window(), "de/mo");
        QCOMPARE(ui->read("recordNameField", "text").toString(), QStringLiteral("demo"));
        QTest::keyClick(ui->window(), Qt::Key_Return);
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("recordSaveDialog"); }, 3000));
        const QString file = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + "/user_playback/demo.xml";
        QVERIFY2(UiDriver::waitFor([&] { return QFile::exists(file); }, 3000), qPrintable(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        QVERIFY(xml.contains("<Sample_Params Interval=\"20\"/>"));
        QCOMPARE(xml.count("<Point "), 50);
        // A store started afresh lists it, and so does the page.
        MotionRecordStore fresh;
        QVERIFY(fresh.get_playback_filelist().contains("demo.xml"));
        QString demoItem;
        QVERIFY(UiDriver::waitFor(
            [&] {
                for (int i = 0; ui->item(QStringLiteral("playlistItem_%1").arg(i)); ++i)
                    if (ui->read(QStringLiteral("playlistItem_%1").arg(i), "text").toString() == "demo")
                        demoItem = QStringLiteral("playlistItem_%1").arg(i);
                return !demoItem.isEmpty();
            },
            3000));
        // Cleared, then chosen from the list: the file's 50 samples come back.
        QVERIFY(ui->click("recordClearButton"));
        QCOMPARE(page()->property("total").toInt(), 0);
        QVERIFY(ui->click(demoItem));
        QVERIFY(UiDriver::waitFor([&] { return page()->property("total").toInt() == 50; }, 3000));
        QCOMPARE(ui->read("recordTotalLength", "text").toString(), QStringLiteral("Total length: 1 [s]"));
    }

    void playbackDrivesTheGimbal()
    {
        // Back to level, then play: the gimbal follows the recording up to 10 degrees.
        run.session->send_control_command(0, 0, 0);
        QVERIFY(UiDriver::waitFor([&] { return std::fabs(run.sim->gimbal()->motion().angle(MotionModel::Tilt)) < 1; },
                                  5000));
        const int before = setpointsReceived();
        QVERIFY(ui->click("recordPlayButton"));
        QVERIFY(page()->property("playing").toBool());
        // The list follows the sample being played.
        QQuickItem *list = ui->item("sampleList");
        QVERIFY(list);
        bool followed = false;
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         const int at = list->property("currentIndex").toInt();
                         if (page()->property("playing").toBool() && at > 0
                             && at == page()->property("position").toInt())
                             followed = true;
                         return !page()->property("playing").toBool();
                     },
                     10000),
                 "playback never ended");
        QVERIFY2(followed, "the sample list did not follow the playback");
        QCOMPARE(list->property("currentIndex").toInt(), 49);
        // One set-point per sample but the last, every 20 ms.
        QVERIFY(UiDriver::waitFor([&] { return setpointsReceived() - before >= 49; }, 3000));
        QCOMPARE(setpointsReceived() - before, 49);
        QCOMPARE(ui->read("recordCurrentPoints", "text").toString(), QStringLiteral("Current points: 49/50"));
        // Ten degrees, not wrapped: the set-points are degrees.
        QVERIFY2(UiDriver::waitFor(
                     [&] { return std::fabs(run.sim->gimbal()->motion().angle(MotionModel::Tilt) - 10) < 1; }, 3000),
                 qPrintable(QString::number(run.sim->gimbal()->motion().angle(MotionModel::Tilt))));
    }

    void leavingThePageGivesTheInputBack()
    {
        QVERIFY(ui->click("menuSettings"));
        QVERIFY2(UiDriver::waitFor([&] { return radioType() == 2; }, 5000), "RADIO_TYPE not restored");
        QCOMPARE(rcRecord("changed"), QStringLiteral("false"));
    }

    void timelapseRunsToItsEnd()
    {
        // The replay page leads on to the time-lapse page.
        QVERIFY(ui->click("menuMotion"));
        QVERIFY(pageShown("REPLAY"));
        QVERIFY(ui->click("toTimelapse"));
        QVERIFY(pageShown("TIMELAPSE"));
        QVERIFY(UiDriver::waitFor([&] { return radioType() == 9; }, 5000));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("timelapsePath", "stops").toList().size() == 2; }, 3000));
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("_speed_control.running").toBool(); }, 5000));

        // A point added by right-click in the middle, then dragged up: tilt set-points follow the drag.
        QQuickItem *area = ui->item("timelapseArea");
        QVERIFY(area);
        QTest::mouseClick(ui->window(), Qt::RightButton, Qt::NoModifier, centreOf(area));
        QVERIFY(UiDriver::waitFor(
            [&] {
                return ui->item("tiltPoint_1") != nullptr && ui->read("timelapsePath", "stops").toList().size() == 3;
            },
            2000));
        QQuickItem *point = ui->item("tiltPoint_1");
        const QPoint from = centreOf(point);
        QTest::mousePress(ui->window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int dy = 4; dy <= 40; dy += 4)
            QTest::mouseMove(ui->window(), from - QPoint(0, dy));
        QTest::mouseRelease(ui->window(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 40));
        const double dragged =
            ui->read("timelapseReadout", "text").toString().section("0x", 1).section(' ', 0, 0).toDouble();
        QVERIFY2(dragged > 5, qPrintable(ui->read("timelapseReadout", "text").toString()));
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         return std::fabs(run.sim->gimbal()->motion().angle(MotionModel::Tilt) - std::round(dragged))
                             < 1.5;
                     },
                     5000),
                 "the gimbal did not follow the drag");

        // Settings: 0 is refused with a reason; interval 1 s, clip 2 s at 1 fps.
        QVERIFY(ui->click("tlSettings"));
        QVERIFY(dialogShown("timelapseSettingsDialog"));
        QVERIFY(typeInto("settingClipLength", "0"));
        QCOMPARE(ui->read("settingReason", "text").toString(), QStringLiteral("Must be more than 0."));
        QCOMPARE(ui->read("settingClipLength", "text").toString(), QStringLiteral("20"));
        QVERIFY(typeInto("settingClipLength", "2"));
        QVERIFY(typeInto("settingClipFps", "1"));
        QVERIFY(typeInto("settingInterval", "1"));
        QCOMPARE(ui->read("settingDuration", "text").toString(), QStringLiteral("TIMELAPSE DURATION: 2 s"));
        QCOMPARE(ui->read("settingPhotos", "text").toString(), QStringLiteral("TOTAL PHOTOS: 2"));
        QVERIFY(ui->click("settingsButton_OK"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("timelapseSettingsDialog"); }, 3000));

        const int before = setpointsReceived();
        QVERIFY(ui->click("tlPlay"));
        QVERIFY(ui->eval("timeLapseState.running").toBool());
        QVERIFY(!ui->read("menuSettings", "enabled").toBool());
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("timelapseFinishedDialog", "isOpen").toBool(); }, 15000),
                 "the run never ended");
        QCOMPARE(ui->read("timelapseFinishedText", "text").toString(), QStringLiteral("Timelapse done !!!"));
        QVERIFY(!ui->eval("timeLapseState.running").toBool());
        // 20 steps of 100 ms, each sent.
        QVERIFY(UiDriver::waitFor([&] { return setpointsReceived() - before >= 20; }, 3000));
        QCOMPARE(setpointsReceived() - before, 20);
        // A beep each second until OK.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("timelapseFinishedDialog", "beeps").toInt() >= 2; }, 5000));
        QVERIFY(dialogShown("timelapseFinishedDialog"));
        QVERIFY(ui->click("finishedButton_OK"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("timelapseFinishedDialog"); }, 3000));
        QVERIFY(ui->click("menuSettings"));
        QVERIFY2(UiDriver::waitFor([&] { return radioType() == 2; }, 5000),
                 "RADIO_TYPE not restored after the time-lapse");
    }

    // The drawing shows the gimbal's travel (tilt -90 to +45 on this one) and
    // keeps points and runs inside it; STOP clears the read-out.
    void timelapseStaysWithinTheTravelLimits()
    {
        const int maxTilt = int(run.sim->gimbal()->parameters().value(ParameterSet::indexOf("TRAVEL_MAX_PIT")));
        QCOMPARE(maxTilt, 45);
        QVERIFY(ui->click("menuMotion"));
        QVERIFY(pageShown("REPLAY"));
        QVERIFY(ui->click("toTimelapse"));
        QVERIFY(pageShown("TIMELAPSE"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("timelapsePath", "stops").toList().size() >= 2; }, 3000));
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("_speed_control.running").toBool(); }, 5000));
        QVERIFY(ui->isShown("tiltLimitMax"));
        QVERIFY(!ui->isShown("tiltLimitMin")); // -90: the drawing's own edge
        const double h = ui->read("timelapsePath", "h").toDouble();
        QCOMPARE(ui->read("tiltLimitMax", "limitY").toDouble(), (90.0 - maxTilt) * h / 180.0);

        // The first (limit) point dragged to the very top stops at the limit.
        QQuickItem *point = ui->item("tiltPoint_0");
        QVERIFY(point);
        const QPoint from = centreOf(point);
        const int before = setpointsReceived();
        QTest::mousePress(ui->window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int dy = 10; dy <= int(h); dy += 10)
            QTest::mouseMove(ui->window(), from - QPoint(0, dy));
        QTest::mouseRelease(ui->window(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, int(h)));
        QVERIFY2(ui->read("timelapseReadout", "text").toString().startsWith(QString("__ TILT: 0x%1 ").arg(maxTilt)),
                 qPrintable(ui->read("timelapseReadout", "text").toString()));
        for (const QVariant &stop : ui->read("timelapsePath", "stops").toList())
            QVERIFY(stop.toMap().value("tilt").toDouble() >= (90.0 - maxTilt) * h / 180.0 - 0.01);
        QVERIFY(UiDriver::waitFor([&] { return setpointsReceived() > before; }, 3000));

        // A run sends nothing beyond the limit; STOP leaves no stale read-out.
        const int runFrom = setpointsReceived();
        QVERIFY(ui->click("tlPreview"));
        QVERIFY(UiDriver::waitFor([&] { return setpointsReceived() - runFrom >= 5; }, 5000));
        QVERIFY(ui->click("tlStop"));
        QVERIFY(UiDriver::waitFor([&] { return !page()->property("running").toBool(); }, 3000));
        QCOMPARE(ui->read("timelapseReadout", "text").toString(), QStringLiteral("__ TILT: 0x---   __ PAN: ---"));
        const QList<int> tilts = setpointTiltsSince(before);
        QVERIFY(!tilts.isEmpty());
        for (int t : tilts)
            QVERIFY2(t <= maxTilt, qPrintable(QString::number(t)));
        QVERIFY(tilts.contains(maxTilt));
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("_speed_control.running").toBool(); }, 5000));
        QVERIFY2(run.sim->gimbal()->motion().angle(MotionModel::Tilt) <= maxTilt + 0.5,
                 qPrintable(QString::number(run.sim->gimbal()->motion().angle(MotionModel::Tilt))));
        QVERIFY(ui->click("menuSettings"));
        QVERIFY2(UiDriver::waitFor([&] { return radioType() == 2; }, 5000), "RADIO_TYPE not restored");
    }

    // Last: a logout's SIGTERM while on the time-lapse page closes the window
    // and gives the gimbal its input back, as leaving the page does.
    void sigtermOnTheTimelapsePageGivesTheInputBack()
    {
        QVERIFY(ui->click("menuMotion"));
        QVERIFY(pageShown("REPLAY"));
        QVERIFY(ui->click("toTimelapse"));
        QVERIFY(pageShown("TIMELAPSE"));
        QVERIFY(UiDriver::waitFor([&] { return radioType() == 9; }, 5000));
        QCOMPARE(rcRecord("changed"), QStringLiteral("true"));
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainWindow._closing").toBool(); }, 5000));
        QVERIFY2(UiDriver::waitFor([&] { return radioType() == 2; }, 5000), "RADIO_TYPE not restored at close");
        QCOMPARE(rcRecord("changed"), QStringLiteral("false"));
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    app.gimbal.timing.heartbeatMs = 250;
    app.prepare = [&] {
        // A run killed in time-lapse input: the record says to restore the joystick input.
        QSettings store(SerialLink::settingsOrganisation(), SerialLink::settingsApplication());
        store.setValue("RC_Params/changed", "true");
        store.setValue("RC_Params/motor_mode", "1");
        store.setValue("RC_Params/rc_mode", "2");
        store.setValue("RC_Params/rc_pan_mode", "0");
        store.setValue("RC_Params/rc_tilt_mode", "0");
        // The gimbal it was taken from: the virtual gimbal's model code and unique id.
        store.setValue("RC_Params/gimbal", "58/12599 - 20753 - 67 - 8249 - 22617 - 38");
        store.sync();
        app.sim()->gimbal()->changeParameter(kRadioType, 9);
        return true;
    };
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.sim = app.takeSim();
        return QTest::qExec(new UiMotion, argc, argv);
    });
    run.sim.reset();
    std::printf("%s: replay and time-lapse end-to-end run\n", failures ? "FAIL" : "PASS");
    return failures ? 1 : 0;
}

#include "tst_ui_motion.moc"
