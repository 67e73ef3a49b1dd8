// The value editors of the settings pages as a user meets them, in the real
// application offscreen against the virtual gimbal: every kind of editor
// writes a typed value by every way out of the field (Enter, Tab, a click
// elsewhere, another settings tab, another main screen), Escape writes
// nothing, signs survive, and the accelerometer tuning never leaves the
// gimbal in tuning.
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"
#include "SettingsPageDriver.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    GimbalSimulator *sim = nullptr;
};

Run run;

float held(const QString &name)
{
    return run.sim->gimbal()->parameters().value(ParameterSet::indexOf(name));
}

int paramSetsOf(const QString &name)
{
    int n = 0;
    for (const QString &line : run.sim->log().lines())
        if (line.contains(QStringLiteral("PARAM_SET")) && line.contains(name))
            ++n;
    return n;
}

} // namespace

class UiEditors : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;
    std::unique_ptr<SettingsPageDriver> page;

    QQuickItem *field(const QString &editor) const { return page->child(editor, "valueField"); }

    // The settings page with `entry` open and `editor` showing a value it may change.
    bool showEditor(const QString &entry, const char *pageName, const QString &editor)
    {
        if (!ui->isShown("screenSettings")) {
            // The page opens on STIFFNESS a moment later; choose after that.
            if (!ui->click("menuSettings")
                || !UiDriver::waitFor([&] { return ui->isShown("settingsStiffness"); }, 5000))
                return false;
        }
        if (!ui->isShown(QString::fromLatin1(pageName)) && !page->openSettingsEntry(entry, pageName))
            return false;
        return UiDriver::waitFor(
            [&] {
                QQuickItem *e = ui->item(editor);
                return e && e->isVisible() && e->property("editable").toBool() && !e->property("busy").toBool();
            },
            10000);
    }

    bool focusAndType(const QString &editor, const char *text)
    {
        QQuickItem *f = field(editor);
        if (!page->clickItem(f) || !UiDriver::waitFor([&] { return f->hasActiveFocus(); }, 2000))
            return false;
        QTest::keyClick(ui->window(), Qt::Key_A, Qt::ControlModifier);
        page->typeText(text);
        return f->property("text").toString() == QString::fromLatin1(text);
    }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        page = std::make_unique<SettingsPageDriver>(*ui);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.sim);
        QVERIFY2(page->connectToDashboard(), "never reached the dashboard with all parameters");
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("settingsStiffness"); }, 5000));
    }

    void typedValueIsWrittenByEveryWayOut_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("raw");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("way");

        struct Kind
        {
            const char *tag, *entry, *page, *editor, *param;
            int base;
            bool tenths; // HOME: one decimal, held in tenths
        };
        const Kind kinds[] = {
            {"stiffness (vertical)", "STIFFNESS", "settingsStiffness", "stiffTilt", "PITCH_P", 41, false},
            {"gyro filter (horizontal)", "STIFFNESS", "settingsStiffness", "gyroFilter", "GYRO_LPF", 11, false},
            {"tilt up (vertical, signed)", "ROTATION", "settingsRotation", "tiltUp", "TRAVEL_MIN_PIT", -171, false},
            {"roll up (horizontal, signed)", "ROTATION", "settingsRotation", "rollMin", "TRAVEL_MIN_ROLL", -61, false},
            {"home (tenths)", "MOTOR", "settingsMotor", "homeOffset", "ROLL_FOLLOW", 12, true},
        };
        const char *ways[] = {"Enter", "Tab", "click elsewhere", "settings tab", "main button"};
        for (const Kind &k : kinds) {
            int i = 0;
            for (const char *way : ways) {
                const int whole = k.base + (k.base < 0 ? -i : i);
                ++i;
                const QString typed = k.tenths ? QStringLiteral("%1.5").arg(whole) : QString::number(whole);
                const float raw = k.tenths ? float(whole * 10 + 5) : float(whole);
                const QString shown = k.tenths ? typed : QString::number(whole);
                QTest::addRow("%s, %s", k.tag, way)
                    << k.entry << k.page << k.editor << k.param << typed << raw << shown << QString::fromLatin1(way);
            }
        }
    }

    void typedValueIsWrittenByEveryWayOut()
    {
        QFETCH(QString, entry);
        QFETCH(QString, pageName);
        QFETCH(QString, editor);
        QFETCH(QString, param);
        QFETCH(QString, typed);
        QFETCH(float, raw);
        QFETCH(QString, shown);
        QFETCH(QString, way);

        QVERIFY(showEditor(entry, qPrintable(pageName), editor));
        QVERIFY2(held(param) != raw, "the gimbal holds the value already");
        QVERIFY(focusAndType(editor, qPrintable(typed)));
        // Typing alone sends nothing.
        QCOMPARE(held(param) == raw, false);

        if (way == "Enter") {
            QTest::keyClick(ui->window(), Qt::Key_Return);
        } else if (way == "Tab") {
            QTest::keyClick(ui->window(), Qt::Key_Tab);
            QVERIFY(UiDriver::waitFor([&] { return !field(editor)->hasActiveFocus(); }, 2000));
        } else if (way == "click elsewhere") {
            page->clickEmptyPageSpot();
        } else if (way == "settings tab") {
            const QString other = entry == "STIFFNESS" ? "FOLLOW" : "STIFFNESS";
            QVERIFY(ui->click("settingsMenu_" + other));
        } else {
            QVERIFY(ui->click("menuInfo"));
        }
        QVERIFY2(UiDriver::waitFor([&] { return held(param) == raw; }, 10000),
                 qPrintable(QStringLiteral("%1 holds %2, not %3").arg(param).arg(held(param)).arg(raw)));

        // Where the editor is still on show it holds the gimbal's value, with its sign.
        QVERIFY(showEditor(entry, qPrintable(pageName), editor));
        QVERIFY(UiDriver::waitFor([&] { return field(editor)->property("text").toString() == shown; }, 5000));
        page->clickEmptyPageSpot();
    }

    void escapeRestoresTheGimbalsValue_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("param");
        QTest::newRow("vertical") << "stiffTilt"
                                  << "PITCH_P";
        QTest::newRow("horizontal") << "gyroFilter"
                                    << "GYRO_LPF";
    }

    void escapeRestoresTheGimbalsValue()
    {
        QFETCH(QString, editor);
        QFETCH(QString, param);
        QVERIFY(showEditor("STIFFNESS", "settingsStiffness", editor));
        const float before = held(param);
        const QString text = field(editor)->property("text").toString();
        QCOMPARE(text, QString::number(before));
        run.sim->log().clear();
        QVERIFY(focusAndType(editor, "7"));
        QTest::keyClick(ui->window(), Qt::Key_Escape);
        QCOMPARE(field(editor)->property("text").toString(), text);
        // Leaving the field afterwards and going elsewhere writes nothing.
        page->clickEmptyPageSpot();
        QVERIFY(ui->click("settingsMenu_FOLLOW"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("settingsFollow"); }, 3000));
        // Let a stray write reach the gimbal, if one was made: five beats of
        // the tool's own heartbeat.
        QVERIFY(UiDriver::waitFor([&] { return run.sim->log().lines().filter(" HEARTBEAT(0)").size() >= 5; }, 20000));
        QCOMPARE(paramSetsOf(param), 0);
        QCOMPARE(held(param), before);
    }

    // Typing a sign where the range has none is refused key by key.
    void signOnlyWhereTheRangeHasOne()
    {
        QVERIFY(showEditor("STIFFNESS", "settingsStiffness", "stiffPan"));
        QQuickItem *f = field("stiffPan");
        QVERIFY(page->clickItem(f) && UiDriver::waitFor([&] { return f->hasActiveFocus(); }, 2000));
        QTest::keyClick(ui->window(), Qt::Key_A, Qt::ControlModifier);
        page->typeText("-5");
        QCOMPARE(f->property("text").toString(), QStringLiteral("5"));
        QTest::keyClick(ui->window(), Qt::Key_Escape);
    }

    // The gimbal is out of tuning however the user leaves it after a nudge.
    void accelTuningIsEndedOnEveryWayOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("APPLY then CANCEL") << "CANCEL";
        QTest::newRow("another settings tab") << "tab";
        QTest::newRow("the CALIBRATE entry") << "calibrate";
    }
    void accelTuningIsEndedOnEveryWayOut()
    {
        QFETCH(QString, way);
        QVERIFY(startTuning());
        if (way == "CANCEL") {
            QVERIFY(ui->click("accelTuningApply"));
            QVERIFY(page->clickDialogButton("usr_dialog_calib_accel_tuning", "CANCEL"));
            QVERIFY(page->dialogGone("usr_dialog_calib_accel_tuning"));
        } else if (way == "tab") {
            QVERIFY(ui->click("settingsMenu_STIFFNESS"));
        } else {
            QVERIFY(ui->click("imuMenu_CALIBRATE"));
        }
        QVERIFY2(UiDriver::waitFor([&] { return !run.sim->gimbal()->inAccelTuning(); }, 5000),
                 "the gimbal was left in tuning");
    }

    // Unknown values are shown as such, and the editors take no typing.
    void editorsAreReadOnlyWhileTheGimbalIsAway()
    {
        QVERIFY(showEditor("STIFFNESS", "settingsStiffness", "stiffTilt"));
        run.sim->setSilent(true);
        QVERIFY(UiDriver::waitFor([&] { return !run.session->isSystemConnected(); }, 15000));
        QVERIFY(UiDriver::waitFor([&] { return field("stiffTilt")->property("text").toString() == "---"; }, 5000));
        QVERIFY(field("stiffTilt")->property("readOnly").toBool());
        QVERIFY(!ui->read("stiffTilt", "editable").toBool());
        run.sim->setSilent(false);
        QVERIFY(UiDriver::waitFor([&] { return run.session->isSystemConnected(); }, 20000));
        QVERIFY(showEditor("STIFFNESS", "settingsStiffness", "stiffTilt"));
        QCOMPARE(field("stiffTilt")->property("text").toString(), QString::number(held("PITCH_P")));
    }

    // Last: the window closed in the middle of a tuning. The page's own end
    // (tuning over) reaches the gimbal before the application quits.
    void closingTheWindowEndsTheTuning()
    {
        QVERIFY(startTuning());
        closed = true;
        ui->window()->close();
        QVERIFY2(UiDriver::waitFor([&] { return !run.sim->gimbal()->inAccelTuning(); }, 5000),
                 "the gimbal was left in tuning");
    }

public:
    bool closed = false;

private:
    // The accelerometer tuning page open, the gimbal in tuning after one nudge.
    bool startTuning()
    {
        if (!ui->isShown("settingsImu") && !page->openSettingsEntry("IMU", "settingsImu"))
            return false;
        // A lit entry takes no click: back to CALIBRATE first.
        if (ui->read("imuMenu_ACCEL_TUNING", "checked").toBool() && !ui->click("imuMenu_CALIBRATE"))
            return false;
        return ui->click("imuMenu_ACCEL_TUNING") && page->clickDialogButton("usr_dialog_selected_accel_tuning", "OK")
            && page->dialogGone("usr_dialog_selected_accel_tuning")
            && UiDriver::waitFor([&] { return ui->isShown("settingsAccelTuning"); }, 3000)
            && ui->click("accelTuningEnable")
            && UiDriver::waitFor([&] { return ui->read("accelTuningEnable", "_status").toBool(); }, 2000)
            && page->clickItem(page->child("accelTuningTilt", "plus"))
            && UiDriver::waitFor([&] { return run.sim->gimbal()->inAccelTuning(); }, 5000);
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    app.gimbal.timing.stepMs = 300;
    // The model that offers the accelerometer tuning.
    app.gimbal.model.systemId = 0x44;
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.sim = app.sim();
        UiEditors test;
        const int failed = QTest::qExec(&test, QCoreApplication::arguments());
        app.closeRequested = test.closed;
        return failed;
    });
    return failures ? 1 : 0;
}

#include "tst_ui_editors.moc"
