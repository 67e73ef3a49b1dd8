// The CONTROLS page of the real application, in-process and offscreen,
// against the virtual gimbal on a pseudo-terminal: input types, channels,
// reverse switches, baud rate and mounting driven by mouse and keys, their
// effect read from the virtual gimbal and from what the screens show.
#include "links/v_serialport.h"
#include "session/messagesManager.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"
#include "SettingsPageDriver.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    messagesManager *session = nullptr;
    v_serialport *serial = nullptr;
    GimbalSimulator *sim = nullptr;
};

Run run;

int index(const char *name)
{
    return ParameterSet::indexOf(QString::fromLatin1(name));
}
float held(const char *name)
{
    return run.sim->gimbal()->parameters().value(index(name));
}

int paramSetsOf(const QString &name)
{
    int n = 0;
    for (const QString &line : run.sim->log().lines())
        if (line.contains(QStringLiteral("PARAM_SET")) && line.contains(" " + name + "="))
            ++n;
    return n;
}
bool readRequested(const QString &name)
{
    for (const QString &line : run.sim->log().lines())
        if ((line.contains(QStringLiteral("PARAM_REQUEST_READ")) && line.contains("id=" + name))
            || line.contains(QStringLiteral("PARAM_REQUEST_LIST")))
            return true;
    return false;
}

} // namespace

class UiControls : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;
    std::unique_ptr<SettingsPageDriver> page;

    // Distinct values a text shows within the range while the gimbal streams.
    bool follows(const char *item, int low, int high, int wantDistinct)
    {
        QSet<int> seen;
        const bool ok = UiDriver::waitFor(
            [&] {
                QQuickItem *t = ui->item(QString::fromLatin1(item));
                if (!t || !ui->isShown(QString::fromLatin1(item)))
                    return false;
                bool isNumber = false;
                const int v = t->property("text").toString().toInt(&isNumber);
                if (!isNumber || v < low || v > high)
                    return false;
                seen.insert(v);
                return seen.size() >= wantDistinct;
            },
            15000);
        if (!ok)
            std::printf("%s: %d distinct values in range\n", item, int(seen.size()));
        return ok;
    }
    bool answerTypeQuestion(const QString &question)
    {
        return page->dialogText("usr_dialog_confirm_rc", "dialogText", question, 3000)
            && page->clickDialogButton("usr_dialog_confirm_rc", "YES") && page->dialogGone("usr_dialog_confirm_rc");
    }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        page = std::make_unique<SettingsPageDriver>(*ui);
        QVERIFY(ui->isValid() && run.session && run.sim);
        QVERIFY2(page->connectToDashboard(), "never reached the dashboard with all parameters");
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("settingsStiffness"); }, 3000));
    }

    void sbusGimbalOpensSbusAndWritesNothing()
    {
        QCOMPARE(held("RADIO_TYPE"), 1.0f);
        run.sim->log().clear();
        QVERIFY(page->openSettingsEntry("CONTROLS", "settingsControls"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsSbus"); }, 3000));
        QVERIFY(ui->read("controlsMenu_SBUS", "checked").toBool());
        QVERIFY2(UiDriver::waitFor([&] { return readRequested("RADIO_TYPE"); }, 5000), "RADIO_TYPE not refreshed");
        QCOMPARE(paramSetsOf("RADIO_TYPE"), 0);
        QVERIFY(!ui->eval("usr_dialog_confirm_rc.isOpen").toBool());
    }

    void ppmAsksAndTakesOver()
    {
        QVERIFY(ui->click("controlsMenu_PPM"));
        QVERIFY(answerTypeQuestion("Do you want to enable PPM ?"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsPpm"); }, 3000));
        QVERIFY2(UiDriver::waitFor([&] { return held("RADIO_TYPE") == 6.0f; }, 10000),
                 qPrintable(QStringLiteral("the gimbal does not hold RADIO_TYPE 6 (change asked: %1, ready: %2)")
                                .arg(run.session->rc_type_change_get())
                                .arg(run.session->paramsReadyToSet())));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("statusRc", "statusText").toString() == "PPM"; }, 5000));
    }

    void tiltChannelThreeFollowsTheReceiver()
    {
        QVERIFY(ui->click("rcFunction_TILT"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("rcSmooth"); }, 2000));
        QVERIFY(page->enterValue("rcChannel", "3"));
        QVERIFY2(UiDriver::waitFor([&] { return held("SBUS_PITCH_CHAN") == 2.0f; }, 5000), "SBUS_PITCH_CHAN is not 2");
        // Channel 3 of the virtual receiver swings around 1500 by up to 8.
        QVERIFY(follows("rcLiveValue", 1492, 1508, 3));
        // Channel 5 holds 1000.
        QVERIFY(page->enterValue("rcChannel", "5"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("rcLiveValue", "text").toString() == "1000"; }, 5000));
        // Channel 0 is none: no value shown.
        QVERIFY(page->enterValue("rcChannel", "0"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("rcLiveValue"); }, 5000));
        page->clickEmptyPageSpot();
    }

    void tiltReverseChangesOnlyItsBit()
    {
        const int before = int(held("JOY_AXIS"));
        QCOMPARE(before & 0x7F, 0x7A);
        QVERIFY(!ui->read("rcReverse", "_status").toBool());
        QVERIFY(page->clickItem(page->child("rcReverse", "switchTrack")));
        QVERIFY2(UiDriver::waitFor([&] { return int(held("JOY_AXIS")) == (before | 0x01); }, 5000),
                 qPrintable(QString::number(int(held("JOY_AXIS")), 16)));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("rcReverse", "_status").toBool(); }, 5000));
        // Roll reverse is bit 2, with the others kept.
        QVERIFY(ui->click("rcFunction_ROLL"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->read("rcReverse", "_status").toBool(); }, 2000));
        QVERIFY(page->clickItem(page->child("rcReverse", "switchTrack")));
        QVERIFY2(UiDriver::waitFor([&] { return int(held("JOY_AXIS")) == (before | 0x05); }, 5000),
                 qPrintable(QString::number(int(held("JOY_AXIS")), 16) + " "
                            + run.sim->log().lines().filter("JOY_AXIS").join("\n")));
    }

    void mavlinkBaudRateJudgedByTheConfirmation()
    {
        QVERIFY(ui->click("controlsMenu_MAVLINK"));
        QVERIFY(answerTypeQuestion("Do you want to enable MAVLINK ?"));
        QVERIFY(UiDriver::waitFor([&] { return held("RADIO_TYPE") == 15.0f; }, 5000));
        QVERIFY(ui->click("mavlinkMenu_BAUDRATE"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("baudRate"); }, 2000));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->eval("mainDashboard.pageLoader.item.loader.item.loader.item._settled").toBool(); }, 3000));
        QVERIFY(page->chooseInCombo("baudRate", 3)); // 115200
        QVERIFY2(UiDriver::waitFor([&] { return held("BAUDRATE_COM2") == 1152.0f; }, 5000),
                 "BAUDRATE_COM2 is not 1152");
        QVERIFY(page->dialogText(
            "usr_dialog_change", "dialogText",
            "CHANGE BAUDRATE \n\n Change baudrate success, press REBOOT to apply \n\n new baudrate ... ", 6000));
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));

        // A gimbal that keeps the old value: the write is never confirmed.
        FaultPlan plan = run.sim->config().faults;
        plan.refuseWrites = true;
        run.sim->setFaultPlan(plan);
        QVERIFY(page->chooseInCombo("baudRate", 4)); // 57600
        QVERIFY(page->dialogText("usr_dialog_change", "dialogText",
                                 "CHANGE BAUDRATE \n\n Change baudrate failed, choose baudrate and try again ... ",
                                 10000));
        QCOMPARE(held("BAUDRATE_COM2"), 1152.0f);
        plan.refuseWrites = false;
        run.sim->setFaultPlan(plan);
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));
        // Put the held value back so the session's rewrite settles.
        QVERIFY(page->chooseInCombo("baudRate", 3));
        QVERIFY(page->dialogText(
            "usr_dialog_change", "dialogText",
            "CHANGE BAUDRATE \n\n Change baudrate success, press REBOOT to apply \n\n new baudrate ... ", 6000));
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));
    }

    void mountingComponentConfirmedByItsHeartbeat()
    {
        QVERIFY(ui->click("mavlinkMenu_MOUNTING"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("mountCompid"); }, 2000));
        QVERIFY(page->chooseInCombo("mountCompid", 1)); // GIMBAL_COMPID2: 171
        QVERIFY(UiDriver::waitFor([&] { return held("GIMBAL_COMPID") == 171.0f; }, 5000));
        QVERIFY(page->dialogText(
            "usr_dialog_change", "dialogText",
            "CHANGE COMPID GIMBAL \n\n Change compid success, press REBOOT to apply \n\n new compid ... ", 6000));
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));
        QCOMPARE(int(run.sim->gimbal()->componentId()), 154);

        const int boots = run.sim->gimbal()->bootCount();
        QVERIFY(ui->click("mountReboot"));
        QVERIFY(page->clickDialogButton("usr_dialog_changmounting", "OK"));
        QVERIFY(
            page->dialogText("usr_dialog_changmounting", "dialogText", "Waiting for the system to reboot ...", 2000));
        QVERIFY(UiDriver::waitFor([&] { return run.sim->gimbal()->bootCount() > boots; }, 10000));
        QVERIFY(page->dialogText("usr_dialog_changmounting", "dialogText", "System reboot success !", 15000));
        QCOMPARE(int(run.sim->gimbal()->componentId()), 171);
        QVERIFY(page->clickDialogButton("usr_dialog_changmounting", "ACCEPT"));
        QVERIFY(page->dialogGone("usr_dialog_changmounting"));
        QVERIFY(UiDriver::waitFor([&] { return run.session->isSystemConnected(); }, 10000));
        // The restart reads every parameter again; writes wait for that.
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 20000));
    }

    void customOneIsKeptWhenControlsReopen()
    {
        QVERIFY(page->chooseInCombo("mountMod", 3)); // Custom 1
        QVERIFY2(UiDriver::waitFor([&] { return held("RADIO_TYPE") == 17.0f; }, 5000),
                 qPrintable(run.sim->log().lines().filter("RADIO_TYPE").mid(0, 20).join("\n")));
        QVERIFY(page->dialogText("usr_dialog_change", "dialogText",
                                 "CHANGE MOD GIMBAL \n\n Change MOD success, press REBOOT to apply MOD  ... ", 6000));
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));
        QVERIFY(page->openSettingsEntry("STIFFNESS", "settingsStiffness"));
        run.sim->log().clear();
        QVERIFY(page->openSettingsEntry("CONTROLS", "settingsControls"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsMavlink"); }, 3000));
        QVERIFY(ui->read("controlsMenu_MAVLINK", "checked").toBool());
        QVERIFY(UiDriver::waitFor([&] { return readRequested("RADIO_TYPE"); }, 5000));
        QCOMPARE(paramSetsOf("RADIO_TYPE"), 0);
        QCOMPARE(held("RADIO_TYPE"), 17.0f);
    }

    void herelinkScrollWheelFollowsChannelTen()
    {
        QVERIFY(ui->click("controlsMenu_HERELINK"));
        QVERIFY(answerTypeQuestion("Do you want to enable HERELINK ?"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsHerelink"); }, 3000));
        QVERIFY(UiDriver::waitFor([&] { return held("RADIO_TYPE") == 14.0f; }, 5000));
        // Channel 10 of the virtual receiver turns slowly between 1100 and 1900.
        QVERIFY(follows("scrollWheelValue", 1100, 1900, 3));
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    app.prepare = [&] {
        // An SBUS gimbal whose JOY_AXIS holds other switches besides the reverses.
        app.sim()->gimbal()->changeParameter(index("RADIO_TYPE"), 1);
        app.sim()->gimbal()->changeParameter(index("JOY_AXIS"), 0x7A);
        return true;
    };
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.sim = app.sim();
        return QTest::qExec(new UiControls, argc, argv);
    });
    return failures ? 1 : 0;
}

#include "tst_ui_controls.moc"
