// The settings page of the real application, in-process and offscreen,
// against the virtual gimbal on a pseudo-terminal: edits and buttons driven
// by mouse and keys, their effect read back from the virtual gimbal (its
// parameters, motors, reboots and receive log) and from what the screens show.
// Run with --mavlink1 it connects a version-1 gimbal and checks its menu.
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "settings/ServiceConfig.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"
#include "SettingsPageDriver.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Main fills this in just before the test object is built, with pointers borrowed from its
// DesktopRun object. Nothing here owns or deletes them, and the test cases rely on them being set.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    GimbalSimulator *sim = nullptr;
    // Set from the command line before the application starts. The cases that run for both
    // protocol versions choose their expected values by it.
    bool mavlink1 = false;
};

Run run;

// Reads the virtual gimbal's own table, not the session's copy or the text on the page, so a match
// shows that a write really arrived. The callers compare the floats exactly, which works because
// the expected values are small whole numbers that a float holds without rounding.
float held(const char *name)
{
    return run.sim->gimbal()->parameters().value(ParameterSet::indexOf(QString::fromLatin1(name)));
}

// PARAM_SET lines of the receive log naming this parameter.
int paramSetsOf(const QString &name)
{
    // Counts over everything the log holds since it was last cleared, resends included, so a
    // caller that wants the writes of one action clears the log first. The name is matched as a
    // substring: PITCH_P also counts lines for PITCH_POWER.
    int n = 0;
    for (const QString &line : run.sim->log().lines())
        if (line.contains(QStringLiteral("PARAM_SET")) && line.contains(name))
            ++n;
    return n;
}

// Records, in order, the sides the six-position dialog highlights and the
// texts it shows, as they change (the gimbal moves on by itself).
class SixPositionWatch : public QObject
{
    Q_OBJECT
public:
    // One entry for each time a tile enters the "now" state, without removing repeats. A side that
    // was highlighted twice would show up twice and fail the comparison with the expected order.
    QList<int> highlighted;
    QStringList texts;
    void watch(QQuickItem *dialog, const QList<QQuickItem *> &tiles)
    {
        // The string form of connect is needed because these change signals belong to properties
        // declared in QML and have no C++ member to point to. The dialog and every tile must be
        // non-null; the caller checks that before it calls this.
        connect(dialog, SIGNAL(_textChanged()), this, SLOT(textChanged()));
        for (QQuickItem *t : tiles)
            connect(t, SIGNAL(_stateChanged()), this, SLOT(tileChanged()));
    }
public slots:
    void textChanged()
    {
        // The text is read back from the sender because the change signal carries no value. A text
        // equal to the last recorded one is dropped, so the list holds only real changes.
        const QString t = sender()->property("_text").toString();
        if (texts.isEmpty() || texts.last() != t)
            texts << t;
    }
    void tileChanged()
    {
        // Only the entry into "now" is recorded. Changes to other states, such as "done" or
        // "failed", also arrive here and are passed over.
        if (sender()->property("_state").toString() == QLatin1String("now"))
            highlighted << sender()->property("_number").toInt();
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one
// application and one gimbal. Several cases start from the page, the parameters or the motor state
// that an earlier one left, so they can't be reordered freely, and each puts back the timing,
// faults or window size it changed. The case that silences the gimbal has to stay last because it
// never brings it back.
class UiTuning : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;
    // Built from *ui, so it is declared after it: members are destroyed in reverse order, and the
    // page driver goes before the driver it was given.
    std::unique_ptr<SettingsPageDriver> page;

    // This and the following helpers forward to the page driver to keep the cases short. They
    // dereference page, so they work only once initTestCase has created it.
    QQuickItem *child(const QString &parent, const QString &name) const { return page->child(parent, name); }
    QPoint centreOf(QQuickItem *item) const { return page->centreOf(item); }
    bool clickItem(QQuickItem *item) { return page->clickItem(item); }
    void typeText(const char *text) { page->typeText(text); }
    void clickEmptyPageSpot() { page->clickEmptyPageSpot(); }
    bool dialogText(const char *d, const char *t, const QString &text, int ms)
    {
        return page->dialogText(d, t, text, ms);
    }
    bool clickDialogButton(const char *d, const QString &label) { return page->clickDialogButton(d, label); }
    bool dialogGone(const char *d) { return page->dialogGone(d); }
    bool openSettingsEntry(const QString &h, const char *p) { return page->openSettingsEntry(h, p); }

private slots:
    void initTestCase()
    {
        // Qt Test calls this before the first case, and a failed check here keeps all the cases
        // from running. That is why the pointers are checked once here and not again in each case.
        ui = std::make_unique<UiDriver>(*run.engine);
        page = std::make_unique<SettingsPageDriver>(*ui);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.sim);
    }

    void connectsAndOpensTheSettingsPage()
    {
        // Every later case needs this connection and the parameters that come with it, so this
        // case has to come first in both protocol versions.
        QVERIFY2(page->connectToDashboard(), "never reached the dashboard with all parameters");
        // STIFFNESS is chosen shortly after the page opens.
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("settingsStiffness"); }, 3000));
        QVERIFY(ui->read("settingsMenu_STIFFNESS", "checked").toBool());
    }

    void menuFollowsTheProtocolVersion()
    {
        const QStringList shown = {"STIFFNESS", "FOLLOW", "CONTROLS", "IMU", "ROTATION"};
        for (const QString &h : shown)
            QVERIFY2(ui->isShown("settingsMenu_" + h), qPrintable(h));
        // An entry that the menu does not offer must not exist at all, which is why the lookup is
        // expected to give null. Checking that it is hidden would not be enough.
        QVERIFY(ui->item("settingsMenu_CANLINK") == nullptr);
        QCOMPARE(ui->item("settingsMenu_MOTOR") != nullptr, !run.mavlink1);
        // The count catches an entry under a name not checked above: the five in the list make 5
        // for version 1, and MOTOR makes 6 otherwise.
        const int entries = ui->eval("mainDashboard.pageLoader.item._entries.length").toInt();
        QCOMPARE(entries, run.mavlink1 ? 5 : 6);
    }

    // A version-1 gimbal takes neither the mapping angle nor the JOY_AXIS
    // switches from this dialog: they are disabled and dimmed, not just inert.
    void modeSettingsFollowTheProtocolVersion()
    {
        QVERIFY(ui->click("modeSettings"));
        // The panel reaches a scale of exactly 1.0 when it has finished opening. Controls are
        // examined only after that, so the checks do not run on a half-open dialog.
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_modesettings.panel.scale").toDouble() == 1.0; },
                                  10000));
        const bool usable = !run.mavlink1;
        for (const char *control : {"mappingAngle", "homeReturnSwitch", "panAxisSwitch"}) {
            QQuickItem *item = ui->item(control);
            QVERIFY2(item, control);
            QCOMPARE(item->isEnabled(), usable);
            // Dimmed: the control or the row it sits in.
            const double shown = item->opacity() * (item->parentItem() ? item->parentItem()->opacity() : 1.0);
            // An item's opacity property holds only its own value, not what it inherits, so the
            // parent's is multiplied in. A control at 1.0 inside a row at 0.4 gives 0.4 and counts
            // as dimmed; a usable one needs 1.0 in both places.
            QVERIFY2(usable ? shown == 1.0 : shown < 0.5, control);
        }
        if (!usable)
            QVERIFY(!ui->item("modeMapping")->isEnabled());
        // Only a gimbal that supports the mapping angle is expected to fill this field, so the
        // wait for something other than the dashes is skipped for version 1.
        if (usable)
            QVERIFY(UiDriver::waitFor([&] { return child("mappingAngle", "valueField")->property("text") != "---"; },
                                      10000));
        // Closed through its own function and then waited for, because a dialog still on screen
        // could catch the clicks that the next case aims at the page.
        ui->eval("usr_dialog_modesettings.close()");
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("usr_dialog_modesettings.visible").toBool(); }, 10000));
    }

    void stiffnessTiltTypedAndLeftIsHeldByTheGimbal()
    {
        QQuickItem *field = child("stiffTilt", "valueField");
        QVERIFY(field);
        QVERIFY(UiDriver::waitFor(
            [&] { return field->property("text").toString() == QString::number(held("PITCH_P")); }, 5000));
        // Start from a value the gimbal itself reports.
        run.sim->gimbal()->changeParameter(ParameterSet::indexOf("PITCH_P"), 31);
        // The value was changed inside the gimbal, not through the tool. Asking for it by name
        // means the field's update does not depend on the gimbal announcing the change by itself.
        run.session->requestParamByPID(QStringLiteral("PITCH_P"));
        QVERIFY(UiDriver::waitFor([&] { return field->property("text").toString() == "31"; }, 5000));
        QVERIFY(clickItem(field));
        QVERIFY(UiDriver::waitFor([&] { return field->hasActiveFocus(); }, 2000));
        // Selects the old text so that typing replaces it. Without the selection the digits would
        // be inserted next to the 31 and give something like 3140.
        QTest::keyClick(ui->window(), Qt::Key_A, Qt::ControlModifier);
        typeText("40");
        QCOMPARE(field->property("text").toString(), QStringLiteral("40"));
        // Typing alone writes nothing; leaving the field does.
        QCOMPARE(paramSetsOf("PITCH_P"), 0);
        // Taking the focus away is what commits the edit. The spot must hold no control, or the
        // click would set off something else as well.
        clickEmptyPageSpot();
        QVERIFY(UiDriver::waitFor([&] { return !field->hasActiveFocus(); }, 2000));
        QVERIFY2(UiDriver::waitFor([&] { return held("PITCH_P") == 40.0f; }, 5000), "the gimbal never took PITCH_P 40");
        QQuickItem *editor = ui->item("stiffTilt");
        // The text is compared again only after the write indicator has stopped, so a field that
        // jumped back to the old value when the answer came in would be caught.
        QVERIFY2(UiDriver::waitFor([&] { return !editor->property("busy").toBool(); }, 5000),
                 "the write indicator kept running");
        QCOMPARE(field->property("text").toString(), QStringLiteral("40"));
    }

    // Holding an arrow steps the shown value every 50 ms but writes only at
    // the press and at the release.
    void holdingAnArrowWritesAtPressAndRelease()
    {
        QQuickItem *field = child("stiffRoll", "valueField");
        QVERIFY(field);
        // Taken from the gimbal before the press, as the base for counting steps. With 33 here,
        // the hold below lasts until the field shows at least 53.
        const float before = held("ROLL_P");
        // The arrow is waited for only after the field has the focus, and it must be visible
        // before its centre is used as the place to press.
        QVERIFY(clickItem(field));
        QVERIFY(UiDriver::waitFor([&] { return field->hasActiveFocus(); }, 2000));
        QQuickItem *up = child("stiffRoll", "arrowUp");
        QVERIFY(up && UiDriver::waitFor([&] { return up->isVisible(); }, 2000));
        // A write made while a full parameter read runs is refused: let any end first.
        QVERIFY(UiDriver::waitFor(
            [&] { return run.session->paramsReadyToSet() && !run.session->loadingParamsProcessing(); }, 30000));
        // Starts the count of writes at zero, after any parameter read has ended, so that only
        // writes of this press and release are counted.
        run.sim->log().clear();
        const QPoint at = centreOf(up);
        QTest::mousePress(ui->window(), Qt::LeftButton, Qt::NoModifier, at);
        // The write of the press reaches the gimbal (on a busy machine it may
        // still be on its way when the steps below are done).
        QVERIFY2(UiDriver::waitFor([&] { return paramSetsOf("ROLL_P") >= 1; }, 20000), "no write at the press");
        // The hold starts after 800 ms; wait for twenty steps of it.
        QVERIFY(UiDriver::waitFor([&] { return field->property("text").toString().toDouble() >= before + 20; }, 20000));
        // Counted while the button is still down and at least twenty steps have gone by. A tool
        // that wrote at every step would already have sent about twenty here instead of one.
        const int duringHold = paramSetsOf("ROLL_P");
        QTest::mouseRelease(ui->window(), Qt::LeftButton, Qt::NoModifier, at);
        // Read after the release because the value may go on stepping until then. This final value
        // is the one the gimbal must end up with, not the one seen when the wait above ended.
        const double shown = field->property("text").toString().toDouble();
        QVERIFY(UiDriver::waitFor([&] { return double(held("ROLL_P")) == shown; }, 5000));
        // Let confirmations settle, then count.
        QVERIFY(UiDriver::waitFor([&] { return !ui->item("stiffRoll")->property("busy").toBool(); }, 5000));
        // Only an upper limit is checked on the total. The gimbal already holds a value twenty or
        // more steps away from the start, which the single write at the press could not have
        // brought, so the write at the release is proved without counting it.
        const int total = paramSetsOf("ROLL_P");
        std::printf("hold of %.0f steps: %d PARAM_SET during the hold, %d in all\n", shown - before, duringHold, total);
        QCOMPARE(duringHold, 1);
        QVERIFY2(total <= 3, qPrintable(QString::number(total))); // press, release, at most one confirmation resend
        clickEmptyPageSpot();
    }

    void expertDefaultWritesTheNineValues()
    {
        // The switch swaps the basic panel for the expert one. Both are checked, since showing the
        // expert panel on top of the basic one would also satisfy the first wait.
        QVERIFY(clickItem(child("stiffnessModeSwitch", "switchTrack")));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("stiffnessExpert"); }, 2000));
        QVERIFY(!ui->isShown("stiffnessBasic"));
        QVERIFY(ui->isShown("dampingRow"));
        QVERIFY(ui->click("defaultButton"));
        // The list also covers parameters that earlier cases changed: PITCH_P, left at 40 by the
        // typing case, must become 53. Every value must be held at the same moment for the wait
        // below to end.
        const QList<QPair<const char *, float>> want = {{"GYRO_LPF", 5},    {"YAW_I", 2},      {"PITCH_POWER", 44},
                                                        {"ROLL_POWER", 32}, {"YAW_POWER", 35}, {"PITCH_P", 53},
                                                        {"ROLL_P", 33},     {"YAW_P", 44},     {"PITCH_I", 120}};
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         for (const auto &w : want)
                             if (held(w.first) != w.second)
                                 return false;
                         return true;
                     },
                     10000),
                 "the gimbal does not hold the nine defaults");
        // The gimbal holding the values is not enough; the page has to follow. The hold strength
        // field for tilt must show the 44 written to PITCH_POWER.
        QVERIFY(UiDriver::waitFor([&] { return child("holdTilt", "valueField")->property("text").toString() == "44"; },
                                  5000));
        // Back to the basic panel, the state in which this case found the page.
        QVERIFY(clickItem(child("stiffnessModeSwitch", "switchTrack")));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("stiffnessBasic"); }, 2000));
    }

    void autoTuneWarnsWithMotorsOffAndWritesItsResults()
    {
        QVERIFY(ui->isShown("autoTuneButton"));
        // Motors off: the dialog only warns.
        run.session->motorPowerEnable(0);
        // Waits for both ends: the gimbal's real motor state and the session's idea of it. The
        // session learns of the change a little later, and acting in between would test the dialog
        // with an outdated state.
        QVERIFY(UiDriver::waitFor([&] { return !run.sim->gimbal()->motorsOn() && !run.session->get_motor_status(); },
                                  5000));
        QVERIFY(ui->click("autoTuneButton"));
        QVERIFY(dialogText("usr_dialog_autotune", "autoTuneText",
                           " WARNING AUTO TUNE \n\n ON motor before Press auto tune!", 3000));
        // Even YES must do no more than close the warning. The check that no tuning is running
        // afterwards is the point of this half of the case.
        QVERIFY(clickDialogButton("usr_dialog_autotune", "YES"));
        QVERIFY(dialogGone("usr_dialog_autotune"));
        QVERIFY(!run.sim->gimbal()->autoTuneRunning());

        run.session->motorPowerEnable(1);
        QVERIFY(
            UiDriver::waitFor([&] { return run.sim->gimbal()->motorsOn() && run.session->get_motor_status(); }, 5000));
        // Taken before the tuning because its results are relative to the current values. After
        // the expert defaults these are 53, 33, 44 and 44, 32, 35, so the expected results are 59,
        // 36, 49 and 40, 30, 32. The order, tilt, roll, pan for stiffness and then for hold
        // strength, is relied on by the index in the table check below.
        const float p[6] = {held("PITCH_P"),     held("ROLL_P"),     held("YAW_P"),
                            held("PITCH_POWER"), held("ROLL_POWER"), held("YAW_POWER")};
        // A reboot is recognised by this counter going up, so it has to be read before the write
        // that causes the reboot.
        const int boots = run.sim->gimbal()->bootCount();
        QVERIFY(ui->click("autoTuneButton"));
        QVERIFY(
            UiDriver::waitFor([&] { return ui->eval("usr_dialog_autotune.flowState").toString() == "confirm"; }, 3000));
        QVERIFY(clickDialogButton("usr_dialog_autotune", "OK"));
        QVERIFY(dialogText("usr_dialog_autotune", "autoTuneText", "Auto-Tune is running...", 3000));
        QVERIFY(UiDriver::waitFor([&] { return run.sim->gimbal()->autoTuneRunning(); }, 3000));
        QVERIFY2(dialogText("usr_dialog_autotune", "autoTuneText",
                            "Auto-Tune success! Press WRITE PARAM to update new value or Press CANCEL", 15000),
                 qPrintable(ui->eval("usr_dialog_autotune._text").toString()));
        // The virtual gimbal's results: stiffness +6/+3/+5, hold strength -4/-2/-3.
        const float expect[6] = {p[0] + 6, p[1] + 3, p[2] + 5, p[3] - 4, p[4] - 2, p[5] - 3};
        // Each result stands on the line of its label and under its axis.
        const QStringList axes = {"TILT", "ROLL", "PAN"};
        // The first string of each pair is the part used in the object names, the second the label
        // that the user sees. They differ for the hold row.
        const QList<QPair<QString, QString>> rows = {{"STIFFNESS", "STIFFNESS"}, {"HOLD", "HOLD STRENGTH"}};
        // Positions are compared in scene coordinates because the cells, labels and headings may
        // have different parents. Rows are compared by their top edge, columns by their centre, so
        // items of different widths still line up.
        auto sceneY = [](QQuickItem *i) { return i->mapToScene(QPointF(0, 0)).y(); };
        auto sceneX = [](QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, 0)).x(); };
        for (int r = 0; r < rows.size(); ++r) {
            QQuickItem *label = child("usr_dialog_autotune", QStringLiteral("autoTuneRowLabel_%1").arg(r + 1));
            QVERIFY(label && label->isVisible());
            QCOMPARE(label->property("text").toString(), rows[r].second);
            for (int a = 0; a < axes.size(); ++a) {
                QQuickItem *cell = child("usr_dialog_autotune", "autoTune_" + rows[r].first + "_" + axes[a]);
                QQuickItem *heading = child("usr_dialog_autotune", "autoTuneHeading_" + axes[a]);
                QVERIFY(cell && heading);
                // The six values lie row by row, three to a row: the PAN cell of the second row
                // has r = 1 and a = 2, which gives index 5, the YAW_POWER result.
                QCOMPARE(cell->property("text").toString(), QString::number(expect[r * 3 + a]));
                QCOMPARE(sceneY(cell), sceneY(label));
                QCOMPARE(sceneX(cell), sceneX(heading));
                QVERIFY(sceneY(heading) < sceneY(label));
            }
        }
        // Row 0 is the line of the axis headings, so its label has to stay empty.
        QVERIFY(child("usr_dialog_autotune", "autoTuneRowLabel_0")->property("text").toString().isEmpty());
        QVERIFY(clickDialogButton("usr_dialog_autotune", "WRITE PARAM"));
        QVERIFY(dialogGone("usr_dialog_autotune"));
        const char *names[6] = {"PITCH_P", "ROLL_P", "YAW_P", "PITCH_POWER", "ROLL_POWER", "YAW_POWER"};
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         // The writes arrive one after another, so the check is repeated until all
                         // six match. On a timeout the message lists the held values and then the
                         // expected ones.
                         for (int i = 0; i < 6; ++i)
                             if (held(names[i]) != expect[i])
                                 return false;
                         return true;
                     },
                     10000),
                 qPrintable(QStringLiteral("the six results were not written: %1 %2 %3 %4 %5 %6 / %7 %8 %9 %10 %11 %12")
                                .arg(held(names[0]))
                                .arg(held(names[1]))
                                .arg(held(names[2]))
                                .arg(held(names[3]))
                                .arg(held(names[4]))
                                .arg(held(names[5]))
                                .arg(expect[0])
                                .arg(expect[1])
                                .arg(expect[2])
                                .arg(expect[3])
                                .arg(expect[4])
                                .arg(expect[5])));
        QVERIFY2(UiDriver::waitFor([&] { return run.sim->gimbal()->bootCount() > boots; }, 10000),
                 "the gimbal did not reboot");
        // Afterwards the tool asks for the streams and the parameters again.
        QVERIFY2(UiDriver::waitFor([&] { return !run.sim->gimbal()->runningStreams().isEmpty(); }, 15000),
                 "no telemetry after the reboot");
        // The next case calibrates over this connection, so this one ends only when the session
        // counts the gimbal as connected again.
        QVERIFY(UiDriver::waitFor([&] { return run.session->isSystemConnected(); }, 15000));
    }

    void gyroCalibrationEndsDone()
    {
        // Leaves the IMU page open. The next two cases use its controls without opening it
        // themselves.
        QVERIFY(openSettingsEntry("IMU", "settingsImu"));
        QVERIFY(ui->isShown("imuGyro"));
        QVERIFY(ui->click("gyroCalibrateButton"));
        QVERIFY(dialogText("usr_dialog_calib", "calibText",
                           "GYRO CALIBRATION\n\n Please make sure your system standstill during this process.\n Press "
                           "OK to calibrate...",
                           3000));
        QVERIFY(clickDialogButton("usr_dialog_calib", "OK"));
        QVERIFY(dialogText("usr_dialog_calib", "calibText", "Calibration is running...", 2000));
        // CANCEL has to be disabled while the calibration runs, and this is checked right after
        // the running text appears, before the gimbal finishes.
        QVERIFY(!child("usr_dialog_calib", "dialogButton_CANCEL")->isEnabled());
        QVERIFY(dialogText("usr_dialog_calib", "calibText", "Calibration is Done !", 20000));
        QVERIFY(clickDialogButton("usr_dialog_calib", "ACCEPT"));
        QVERIFY(dialogGone("usr_dialog_calib"));
    }

    void failedGyroCalibrationIsShownAtOnce()
    {
        // A copy of the current faults, so only the one field differs when the plan is handed back
        // to the simulator. The same copy is used at the end to remove the fault.
        FaultPlan plan = run.sim->config().faults;
        plan.failImuCalibration = true;
        run.sim->setFaultPlan(plan);
        QVERIFY(ui->click("gyroCalibrateButton"));
        QVERIFY(clickDialogButton("usr_dialog_calib", "OK"));
        QElapsedTimer t;
        t.start();
        QVERIFY(dialogText("usr_dialog_calib", "calibText",
                           "Calibration is Failed !\n Keep the system still and press OK to try again...", 20000));
        std::printf("failed calibration shown after %lld ms\n", static_cast<long long>(t.elapsed()));
        QVERIFY(t.elapsed() < 30000);
        QVERIFY(clickDialogButton("usr_dialog_calib", "CANCEL"));
        QVERIFY(dialogGone("usr_dialog_calib"));
        // The simulator is shared by all the cases, so the fault is removed here; left in place,
        // it would still apply to the calibrations that follow.
        plan.failImuCalibration = false;
        run.sim->setFaultPlan(plan);
    }

    void wrongPassPhraseKeepsTheOffsetsReadOnly()
    {
        // Stores the phrase under the service configuration's settings group before the dialog is
        // opened. The other cases behind the phrase set it again, so they don't depend on this
        // one.
        QSettings().setValue(ServiceConfig::group() + "/AdvancedPassPhrase", "opal sesame");
        QQuickItem *offset = ui->item("gyroOffset0");
        QVERIFY(offset);
        QVERIFY(!offset->property("editable").toBool());
        QVERIFY(ui->click("adjustOffsetSwitch"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_password.panel.scale").toDouble() == 1.0; }, 3000));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("passPhraseInput")->hasActiveFocus(); }, 2000));
        // One letter short of the right phrase, so a comparison that accepted a matching beginning
        // would be caught.
        typeText("opal sesam");
        QTest::keyClick(ui->window(), Qt::Key_Return);
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("passPhraseError", "text").toString() == "* Password is incorrect"; }, 2000));
        // After a wrong try the field is emptied but the dialog stays open for another one, and
        // neither the offsets nor the switch may have changed.
        QCOMPARE(ui->read("passPhraseInput", "text").toString(), QString());
        QVERIFY(ui->eval("usr_dialog_password.isOpen").toBool());
        QVERIFY(!offset->property("editable").toBool());
        QVERIFY(!ui->read("adjustOffsetSwitch", "_status").toBool());
        // The notice goes after two seconds.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("passPhraseError", "text").toString().isEmpty(); }, 5000));
        // At most 18 characters; surrounding blanks do not count.
        typeText(" opal sesame  and more");
        // The text typed has 22 characters, so the last four must have been cut off.
        QCOMPARE(ui->read("passPhraseInput", "text").toString().size(), 18);
        // Set as a property to replace the cut-off text in one go. It has two blanks in front and
        // one behind, 14 characters in all, so it fits the limit and tests only that the outer
        // blanks are ignored.
        ui->item("passPhraseInput")->setProperty("text", QStringLiteral("  opal sesame "));
        QVERIFY(clickDialogButton("usr_dialog_password", "OK"));
        QVERIFY(UiDriver::waitFor([&] { return offset->property("editable").toBool(); }, 3000));
        QVERIFY(ui->read("adjustOffsetSwitch", "_status").toBool());
        QVERIFY(dialogGone("usr_dialog_password"));
        // Switching it off locks them again.
        QVERIFY(ui->click("adjustOffsetSwitch"));
        // Turning the switch off needs no phrase: the offsets must become read-only again without
        // the dialog being used.
        QVERIFY(UiDriver::waitFor([&] { return !offset->property("editable").toBool(); }, 2000));
    }

    // Once the dialog closes, the keyboard leaves its hidden field: the next
    // click on a settings tab opens that page.
    void passPhraseDialogGivesTheFocusBack()
    {
        QSettings().setValue(ServiceConfig::group() + "/AdvancedPassPhrase", "opal sesame");
        QVERIFY(openSettingsEntry("IMU", "settingsImu"));
        QVERIFY(ui->click("adjustOffsetSwitch"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_password.panel.scale").toDouble() == 1.0; }, 3000));
        QQuickItem *field = ui->item("passPhraseInput");
        QVERIFY(UiDriver::waitFor([&] { return field->hasActiveFocus(); }, 2000));
        typeText("opal sesame");
        QVERIFY(clickDialogButton("usr_dialog_password", "OK"));
        QVERIFY(dialogGone("usr_dialog_password"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("adjustOffsetSwitch", "_status").toBool(); }, 3000));
        // A hidden field that kept the focus would go on receiving the keys and could spoil the
        // next click, which is what the tab change below checks.
        QVERIFY(!field->hasActiveFocus());

        QVERIFY(openSettingsEntry("STIFFNESS", "settingsStiffness"));
        QVERIFY(ui->read("settingsMenu_STIFFNESS", "checked").toBool());
        QVERIFY(!ui->isShown("settingsImu"));

        // Leaving the page may or may not have reset the switch, so it is turned off only if it is
        // still on. Clicking it without looking could open the pass phrase dialog instead.
        QVERIFY(openSettingsEntry("IMU", "settingsImu"));
        if (ui->read("adjustOffsetSwitch", "_status").toBool()) {
            QVERIFY(ui->click("adjustOffsetSwitch"));
            QVERIFY(UiDriver::waitFor([&] { return !ui->read("adjustOffsetSwitch", "_status").toBool(); }, 2000));
        }
        QVERIFY(!ui->eval("usr_dialog_password.isOpen").toBool());
    }

    // Behind ADVANCE: the gimbal fails on one side, the user tries again and
    // is led through all six, each named and highlighted in turn.
    void sixPositionCalibrationFailsThenWalksAllSides()
    {
        QSettings().setValue(ServiceConfig::group() + "/AdvancedPassPhrase", "opal sesame");
        QVERIFY(ui->isShown("imuGyro"));
        QVERIFY(clickItem(child("imuModeSwitch", "switchTrack")));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("imuAccel"); }, 2000));
        // Checked before the switch is touched, so that the button becoming enabled later is known
        // to come from the pass phrase.
        QVERIFY(!ui->read("sixPositionButton", "enabled").toBool());
        QVERIFY(ui->click("advanceSwitch"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_password.panel.scale").toDouble() == 1.0; }, 3000));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("passPhraseInput")->hasActiveFocus(); }, 2000));
        typeText("opal sesame");
        QTest::keyClick(ui->window(), Qt::Key_Return);
        QVERIFY(dialogGone("usr_dialog_password"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("sixPositionButton", "enabled").toBool(); }, 3000));

        // Sides long enough for the status stream to report each one.
        GimbalTiming timing = run.sim->gimbal()->timing();
        // Kept so that the normal timing can be put back at the end; the cases after this one use
        // the same gimbal.
        const GimbalTiming shortTiming = timing;
        // Five times the 300 ms set in main. With shorter steps a side could pass between two
        // status messages and be missing from the recorded order.
        timing.stepMs = 1500;
        run.sim->gimbal()->setTiming(timing);
        FaultPlan plan = run.sim->config().faults;
        // Sides are numbered from 1, and 0 stands for no failure, which the second attempt below
        // uses.
        plan.failSixPositionSide = 3;
        run.sim->setFaultPlan(plan);

        QQuickItem *dialog = ui->item("usr_dialog_manual_accel");
        QList<QQuickItem *> tiles;
        for (int side = 1; side <= 6; ++side)
            tiles << child("usr_dialog_manual_accel", QStringLiteral("calibSurface_%1").arg(side));
        // The tiles must all exist before the helpers below and the watch use them, since neither
        // checks for null.
        QVERIFY(dialog && !tiles.contains(nullptr));
        // The sides run from 1 to 6 but the list from 0, hence the subtraction.
        auto tileState = [&](int side) { return tiles[side - 1]->property("_state").toString(); };
        auto tileTitle = [&](int side) {
            return SettingsPageDriver::findBelow(tiles[side - 1], "calibSurfaceTitle")->property("text").toString();
        };
        const QStringList titles = {"1 LEVEL",           "2 UPSIDE DOWN", "3 LEFT SIDE DOWN",
                                    "4 RIGHT SIDE DOWN", "5 FRONT DOWN",  "6 BACK DOWN"};
        // Connected before the button is clicked, so that the first highlight can't be missed. The
        // gimbal moves from side to side by itself, and checking the tiles from time to time could
        // skip one.
        SixPositionWatch watch;
        watch.watch(dialog, tiles);

        QVERIFY(ui->click("sixPositionButton"));
        QVERIFY(
            UiDriver::waitFor([&] { return ui->eval("usr_dialog_manual_accel.flowState").toString() == "ask"; }, 3000));
        for (int side = 1; side <= 6; ++side) {
            QCOMPARE(tileTitle(side), titles[side - 1]);
            QCOMPARE(tileState(side), QStringLiteral("waiting"));
        }
        // From here on the log holds only this calibration, so the command looked for below can't
        // be one from an earlier case.
        run.sim->log().clear();
        QVERIFY(clickDialogButton("usr_dialog_manual_accel", "OK"));
        QVERIFY2(dialogText("usr_dialog_manual_accel", "manualCalibText",
                            "Calibration failed on side 3 (LEFT SIDE DOWN).\n"
                            "Keep the gimbal still on each side and press OK to try again...",
                            20000),
                 qPrintable(ui->eval("usr_dialog_manual_accel._text").toString()));
        // The blank at the end of the pattern closes the seventh parameter: it must be exactly 0,
        // and a value such as 0.5 would not match.
        QVERIFY(!run.sim->log()
                     .lines()
                     .filter(QRegularExpression("COMMAND_LONG.*command=42503 params=0,0,0,0,0,0,0 "))
                     .isEmpty());
        // The order stops at the side that failed, so no later side may have been highlighted. The
        // progress text counts only the finished sides, 1 and 2.
        QCOMPARE(watch.highlighted, (QList<int>{1, 2, 3}));
        QCOMPARE(tileState(1), QStringLiteral("done"));
        QCOMPARE(tileState(2), QStringLiteral("done"));
        QCOMPARE(tileState(3), QStringLiteral("failed"));
        QCOMPARE(tileState(4), QStringLiteral("waiting"));
        QCOMPARE(ui->read("manualCalibProgress", "text").toString(), QStringLiteral("2 of 6 sides done"));

        // Held still this time: all six sides, then the new offsets are read.
        plan.failSixPositionSide = 0;
        run.sim->setFaultPlan(plan);
        // Without clearing, the 1, 2, 3 of the failed attempt would stand in front of the six
        // sides expected now.
        watch.highlighted.clear();
        watch.texts.clear();
        const int accX = ParameterSet::indexOf("ACCX_OFFSET");
        // Read before the second attempt, so that the new offset can be shown to differ from it.
        // This proves that the calibration stored a result and did not just report success.
        const float before = run.sim->gimbal()->parameters().value(accX);
        QVERIFY(clickDialogButton("usr_dialog_manual_accel", "OK"));
        QVERIFY2(dialogText("usr_dialog_manual_accel", "manualCalibText", "Calibration is Done !", 30000),
                 qPrintable(ui->eval("usr_dialog_manual_accel._text").toString()));
        QCOMPARE(watch.highlighted, (QList<int>{1, 2, 3, 4, 5, 6}));
        // Each side was named with its words while it was measured.
        const QStringList named = watch.texts.filter(QRegularExpression("^Side \\d of 6: "));
        QCOMPARE(named.size(), 6);
        // The title without its first two characters is the name used in the text: "3 LEFT SIDE
        // DOWN" becomes "LEFT SIDE DOWN", so the third text must begin with "Side 3 of 6: LEFT
        // SIDE DOWN".
        for (int side = 1; side <= 6; ++side)
            QVERIFY2(
                named[side - 1].startsWith(QStringLiteral("Side %1 of 6: %2\n").arg(side).arg(titles[side - 1].mid(2))),
                qPrintable(named[side - 1]));
        for (int side = 1; side <= 6; ++side)
            QCOMPARE(tileState(side), QStringLiteral("done"));
        const float after = run.sim->gimbal()->parameters().value(accX);
        QVERIFY(after != before);
        // The dialog reporting success does not mean that the page is up to date. The field must
        // come to show the gimbal's new offset, formatted in the same way as here.
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         return child("accelOffset0", "valueField")->property("text").toString()
                             == QString::number(double(after));
                     },
                     15000),
                 "the new accelerometer offset was not read back");
        QVERIFY(clickDialogButton("usr_dialog_manual_accel", "ACCEPT"));
        QVERIFY(dialogGone("usr_dialog_manual_accel"));
        run.sim->gimbal()->setTiming(shortTiming);
        // Lock the offsets again and go back to the gyroscope side.
        QVERIFY(ui->click("advanceSwitch"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->read("sixPositionButton", "enabled").toBool(); }, 2000));
        // The last case clicks the gyroscope calibration button, so the page must not be left on
        // the accelerometer side.
        QVERIFY(clickItem(child("imuModeSwitch", "switchTrack")));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("imuGyro"); }, 2000));
    }

    void searchHomeEndsDoneAndLeavesTheMotorsOn()
    {
        QVERIFY(openSettingsEntry("MOTOR", "settingsMotor"));
        // CANCEL switches the motors back on.
        QVERIFY(ui->click("searchHomeButton"));
        // Opening the dialog already switches the motors off, before OK is pressed. CANCEL
        // therefore has something to undo, and the wait makes sure they were really off before it
        // is tried.
        QVERIFY(UiDriver::waitFor([&] { return !run.sim->gimbal()->motorsOn(); }, 5000));
        QVERIFY(clickDialogButton("usr_dialog_calib_searchhome", "CANCEL"));
        QVERIFY(dialogGone("usr_dialog_calib_searchhome"));
        QVERIFY2(UiDriver::waitFor([&] { return run.sim->gimbal()->motorsOn(); }, 5000), "CANCEL left the motors off");

        QVERIFY(ui->click("searchHomeButton"));
        QVERIFY(UiDriver::waitFor([&] { return !run.sim->gimbal()->motorsOn(); }, 5000));
        QVERIFY(clickDialogButton("usr_dialog_calib_searchhome", "OK"));
        QVERIFY(dialogText("usr_dialog_calib_searchhome", "searchHomeText", "Search Home is running...", 2000));
        QVERIFY(dialogText("usr_dialog_calib_searchhome", "searchHomeText", "Search Home is Done !", 20000));
        // Read before ACCEPT, because that button brings about the reboot that the counter has to
        // show.
        const int boots = run.sim->gimbal()->bootCount();
        QVERIFY(clickDialogButton("usr_dialog_calib_searchhome", "ACCEPT"));
        QVERIFY(dialogGone("usr_dialog_calib_searchhome"));
        QVERIFY(UiDriver::waitFor([&] { return run.sim->gimbal()->bootCount() > boots; }, 10000));
        // After the reboot and re-read the motors go on again, by the tool's command.
        run.sim->log().clear();
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         // The log was cleared once the reboot had been seen, so a motor command
                         // found now was sent after it. Looking for the command, and not just for
                         // running motors, shows that the tool switched them on.
                         for (const QString &l : run.sim->log().lines())
                             if (l.contains("COMMAND_LONG") && l.contains("31010"))
                                 return true;
                         return false;
                     },
                     15000),
                 "no motor command after the reboot");
        QVERIFY(UiDriver::waitFor([&] { return run.sim->gimbal()->motorsOn(); }, 5000));
        QVERIFY(UiDriver::waitFor([&] { return !run.sim->gimbal()->runningStreams().isEmpty(); }, 10000));
        // Motors, telemetry and connection must all be back before the next case starts another
        // procedure on the same gimbal.
        QVERIFY(UiDriver::waitFor([&] { return run.session->isSystemConnected(); }, 10000));
    }

    // Behind the pass phrase; done only once the gimbal reported it started.
    void motorCalibrationBehindThePassPhrase()
    {
        QSettings().setValue(ServiceConfig::group() + "/AdvancedPassPhrase", "opal sesame");
        QVERIFY(openSettingsEntry("MOTOR", "settingsMotor"));
        QVERIFY(ui->click("calibMotorButton"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_password.panel.scale").toDouble() == 1.0; }, 3000));
        // The same pass phrase dialog guards several functions, and the title shows which one it
        // was opened for.
        QCOMPARE(ui->eval("usr_dialog_password._title").toString(), QStringLiteral("ENABLE CALIB MOTOR"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("passPhraseInput")->hasActiveFocus(); }, 2000));
        typeText("opal sesame");
        QTest::keyClick(ui->window(), Qt::Key_Return);
        QVERIFY(dialogGone("usr_dialog_password"));
        // This dialog follows by itself once the phrase is accepted; the calibration button is not
        // clicked a second time.
        QVERIFY(dialogText("usr_dialog_motor_calib", "motorCalibText",
                           "Do you want to do motor calibration?\nPress OK to accept...", 3000));
        QVERIFY(clickDialogButton("usr_dialog_motor_calib", "OK"));
        QVERIFY2(dialogText("usr_dialog_motor_calib", "motorCalibText", "Motor calibration is Done !", 20000),
                 qPrintable(ui->eval("usr_dialog_motor_calib._text").toString()));
        // The seventh parameter must be exactly 1 and the six before it 0; the blank at the end of
        // the pattern keeps a longer number from matching.
        QVERIFY(!run.sim->log()
                     .lines()
                     .filter(QRegularExpression("COMMAND_LONG.*command=179 params=0,0,0,0,0,0,1 "))
                     .isEmpty());
        QCOMPARE(run.sim->gimbal()->statusFlags() & 0x20, 0); // no longer busy
        QVERIFY(clickDialogButton("usr_dialog_motor_calib", "EXIT"));
        QVERIFY(dialogGone("usr_dialog_motor_calib"));
    }

    // At every window size the camera side button stays clear of the menu
    // and the status bar, and button labels keep a margin inside their frame.
    void buttonsKeepTheirRoom_data()
    {
        // Qt Test runs the case below once for each of these rows, fetching the size by the column
        // name. The smallest window leaves the buttons the least room.
        QTest::addColumn<QSize>("size");
        QTest::newRow("720x540") << QSize(720, 540);
        QTest::newRow("1000x750") << QSize(1000, 750);
        QTest::newRow("1024x700") << QSize(1024, 700);
        QTest::newRow("1280x720") << QSize(1280, 720);
    }
    void buttonsKeepTheirRoom()
    {
        QFETCH(QSize, size);
        // The window is shared with the other cases, so its size is put back at the end of each
        // row.
        const QSize before = ui->window()->size();
        ui->window()->resize(size);
        QVERIFY(UiDriver::waitFor([&] { return ui->window()->size() == size; }, 3000));
        QVERIFY(openSettingsEntry("MOTOR", "settingsMotor"));
        QQuickItem *camera = ui->item("cameraButton");
        QVERIFY(camera);
        // The camera button may be hidden at this point, but its place must be right whenever it
        // appears. It is shown for the measurement and then given back its earlier state.
        const bool wasVisible = camera->isVisible();
        camera->setVisible(true);
        // Gives the layout a chance to follow the new size and visibility. Rectangles read
        // straight away could still be those of the old window.
        page->settleFrame();
        auto rect = [](QQuickItem *i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
        const QRectF cam = rect(camera);
        for (const char *other : {"menuUpgrade", "statusBar"})
            QVERIFY2(!cam.intersects(rect(ui->item(other))), other);
        // A button squeezed to nothing would never overlap its neighbours, so it must also keep
        // more than a tenth of the window's height: over 54 pixels in a window 540 high.
        QVERIFY(cam.height() > size.height() * 0.1);
        camera->setVisible(wasVisible);
        for (const char *button : {"calibMotorButton", "searchHomeButton"}) {
            QQuickItem *b = ui->item(button);
            QQuickItem *label = SettingsPageDriver::findBelow(b, "buttonLabel");
            QVERIFY(b && label);
            // The width of the text as painted, which can differ from the width of the label item.
            // In a button 200 wide it may take up to 180; a width of zero fails too, because then
            // no text was laid out.
            const double painted = label->property("contentWidth").toDouble();
            QVERIFY2(painted > 0 && painted <= b->width() * 0.9,
                     qPrintable(QStringLiteral("%1: %2 of %3").arg(button).arg(painted).arg(b->width())));
        }
        ui->window()->resize(before);
        QVERIFY(UiDriver::waitFor([&] { return ui->window()->size() == before; }, 3000));
    }

    // The last case: the gimbal goes away during a calibration.
    void silentGimbalClosesTheCalibrationDialog()
    {
        QVERIFY(openSettingsEntry("IMU", "settingsImu"));
        QVERIFY(ui->click("gyroCalibrateButton"));
        QVERIFY(clickDialogButton("usr_dialog_calib", "OK"));
        QVERIFY(dialogText("usr_dialog_calib", "calibText", "Calibration is running...", 2000));
        // Silenced only after the running text has appeared, so the gimbal is lost in the middle
        // of the calibration and not before it began.
        run.sim->setSilent(true);
        QVERIFY2(UiDriver::waitFor([&] { return !ui->eval("usr_dialog_calib.isOpen").toBool(); }, 15000),
                 "the dialog stayed open without a gimbal");
        QVERIFY(!run.session->isSystemConnected());
        // With the dialog gone the dashboard must accept input again. A dashboard left disabled
        // would lock the user out although nothing is open any more.
        QVERIFY(ui->eval("mainDashboard.enabled").toBool());
    }
};

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The flag is taken out of the list because Qt Test does not know it and would refuse to run.
    // Its removal count also tells whether it was given.
    run.mavlink1 = args.removeAll(QStringLiteral("--mavlink1")) > 0;
    // The version-1 run checks only the connection and the menu.
    if (run.mavlink1)
        args << QStringLiteral("connectsAndOpensTheSettingsPage") << QStringLiteral("menuFollowsTheProtocolVersion")
             << QStringLiteral("modeSettingsFollowTheProtocolVersion");

    // The gimbal's model and timing are set on this object before exec is called. It also has to
    // outlive the tests, since they work with pointers taken from it.
    DesktopRun app;
    // An unknown model name ends the program with an error before anything is started, so the
    // version-1 cases can't run against the default model by mistake.
    if (run.mavlink1 && !GimbalModel::find(QStringLiteral("dunlin"), &app.gimbal.model))
        return 1;
    // The gimbal's own procedures, shortened.
    app.gimbal.timing.stepMs = 300;
    // One second each, well inside the 15 and 20 seconds that the cases wait for these procedures
    // to end.
    app.gimbal.timing.autoTuneMs = 1000;
    app.gimbal.timing.homeSearchMs = 1000;
    app.gimbal.timing.motorCalibMs = 1000;
    // The function passed here runs once the application has started, which is when its engine,
    // session, link and simulator are picked up. It returns the number of failed cases to exec.
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.sim = app.sim();
        return QTest::qExec(new UiTuning, args);
    });
    // Reduced to 0 or 1 because many systems keep only the low eight bits of an exit code, and a
    // count of 256 failures would look like success.
    return failures ? 1 : 0;
}

#include "tst_ui_tuning.moc"
