// The real application against a virtual gimbal that never answers two of its
// parameters: the progress bar stops short of full, the status area names
// the two in words, and RETRY, once the gimbal answers again, reads every
// value and puts the notice away.
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "sim/ParameterSet.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Borrowed pointers, set by main() inside the DesktopRun callback just before the test object is
// built. They are null until then, so nothing may use them at static initialisation; initTestCase
// checks them before the slots rely on them.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    GimbalSimulator *sim = nullptr;
};

Run run;

// The order matters: failedLoadNamesTheMissingValues spells out "2 parameters could not be read:
// ROLL_I, YAW_D", so a change to this list needs that text changed as well. The received count
// follows by itself from size().
const QStringList kSilent = {QStringLiteral("ROLL_I"), QStringLiteral("YAW_D")};

} // namespace

class UiParamLoad : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;

    QQuickItem *bar() const { return ui->item(QStringLiteral("paramProgressBar")); }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.sim);
        // main() put these faults in before the application started. If they had not reached the
        // simulator, the load would succeed and the next slots would only fail later, on a long
        // timeout.
        for (const QString &name : kSilent)
            QVERIFY2(run.sim->faults().plan().unansweredParams.contains(ParameterSet::indexOf(name)), qPrintable(name));
    }

    void connects()
    {
        QVERIFY2(UiDriver::waitFor([&] { return !ui->eval("mainWindow.is_flashing").toBool(); }, 60000),
                 "the splash never finished");
        QVERIFY2(UiDriver::waitFor([&] { return ui->isShown("screenDeviceSelect"); }, 30000), "no device screen");
        QVERIFY(UiDriver::waitFor([&] { return ui->read("deviceModelName", "text").toString() == "WREN U"; }, 30000));
        QCOMPARE(ui->read("deviceConnectButton", "_header").toString(), QStringLiteral("CONNECT"));
        QVERIFY(ui->click("deviceConnectButton"));
        // The dashboard counts as entered once its scale has reached exactly 1.0, so the slots
        // that follow work on a page that has stopped moving.
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainDashboard.scale").toDouble() == 1.0; }, 30000));
    }

    void failedLoadNamesTheMissingValues()
    {
        QVERIFY(bar());
        QVERIFY2(UiDriver::waitFor([&] { return run.session->paramLoadFailed(); }, 120000), "the load never gave up");
        QCOMPARE(run.session->paramsExpected(), ParameterSet::Count);
        // Both silent parameters are missing and nothing else is: Count - 2 values must have
        // arrived.
        QCOMPARE(run.session->paramsReceived(), ParameterSet::Count - kSilent.size());
        QVERIFY(!run.session->paramsReadyToSet());

        QVERIFY(UiDriver::waitFor([&] { return bar()->isVisible(); }, 15000));
        const QString text = ui->read("paramProgressText", "text").toString();
        QCOMPARE(text, QStringLiteral("2 parameters could not be read: ROLL_I, YAW_D"));
        QVERIFY(ui->isShown("paramRetryButton"));
        QVERIFY(ui->isShown("paramDismissButton"));
        // The bar shows the share received, short of full.
        QCOMPARE(bar()->property("progress").toDouble(),
                 double(ParameterSet::Count - kSilent.size()) / ParameterSet::Count);
    }

    // Relies on the failed state the slot before leaves behind; Qt Test runs the slots in the
    // order they are declared.
    void retryReadsEveryValueOnceTheGimbalAnswers()
    {
        // A copy of the plan is changed and handed back, so only the silent list is emptied and
        // other faults in the plan stay as they are.
        FaultPlan plan = run.sim->faults().plan();
        plan.unansweredParams.clear();
        run.sim->setFaultPlan(plan);

        QVERIFY(ui->click("paramRetryButton"));
        // Both conditions are needed: every value read, and the failure from the first load
        // cleared.
        QVERIFY2(UiDriver::waitFor([&] { return run.session->paramsReadyToSet() && !run.session->paramLoadFailed(); },
                                   60000),
                 "the second read never completed");
        QVERIFY(UiDriver::waitFor([&] { return !bar()->isVisible(); }, 15000));
        QCOMPARE(run.session->paramsReceived(), ParameterSet::Count);
        QVERIFY(run.session->missingParams().isEmpty());
        // The two values the gimbal held back are the gimbal's own now.
        const ParameterSet &held = run.sim->gimbal()->parameters();
        for (const QString &name : kSilent)
            QCOMPARE(run.session->paramValue(ParameterSet::indexOf(name)),
                     int(held.value(ParameterSet::indexOf(name))));
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    // The faults go in before exec(), so the very first parameter load already meets them.
    for (const QString &name : kSilent)
        app.gimbal.faults.unansweredParams.insert(ParameterSet::indexOf(name));
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.sim = app.sim();
        UiParamLoad test;
        return QTest::qExec(&test, argc, argv);
    });
    // Folded to 0 or 1 because an exit status keeps only its low eight bits: 256 failures would
    // otherwise read as success.
    return failures ? 1 : 0;
}

#include "tst_ui_paramload.moc"
