// The changes of this session as a user meets them, in the real application
// offscreen against the virtual gimbal: three values edited on two settings
// screens show in the changes panel (reached from the settings page) with
// their values at connection and now; the list exported as text; one change
// reverted by its own button, the rest with REVERT ALL: the gimbal holds
// what it held at connection and the list is empty.
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"
#include "SettingsPageDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Drives the running application like a user and checks each result twice, in the simulator's own
// parameters and in the texts on screen. main starts the application, stores its engine and
// simulator in run, then runs the test class inside that session. Qt Test calls the slots in the
// order they are declared, and they share one gimbal, one window and m_atConnection. The edits of
// the first test are what the export test looks for and the revert test undoes, so a later slot
// fails when it is run alone.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSimulator *sim = nullptr;
};

Run run;

// Reads the simulator's parameter and not the application's copy of it, so a match proves that the
// write reached the gimbal.
float held(const QString &name)
{
    return run.sim->gimbal()->parameters().value(ParameterSet::indexOf(name));
}

struct Edit
{
    const char *entry, *page, *editor, *param;
    float value, otherwise; // the second when the gimbal holds the first already
};
// The ROTATION row has to stay last: editsShowInThePanel expects that screen to be open when its
// loop ends. Two screens are used so that the list is shown to gather changes across pages.
const Edit kEdits[] = {
    {"STIFFNESS", "settingsStiffness", "stiffTilt", "PITCH_P", 43, 44},
    {"STIFFNESS", "settingsStiffness", "gyroFilter", "GYRO_LPF", 12, 13},
    {"ROTATION", "settingsRotation", "tiltUp", "TRAVEL_MIN_PIT", -168, -167},
};

} // namespace

class UiChanges : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;
    std::unique_ptr<SettingsPageDriver> page;
    // Filled once, before the first edit. It is the expected value for the initial column, the
    // export and both kinds of revert.
    QHash<QString, float> m_atConnection;

    QQuickItem *field(const QString &editor) const { return page->child(editor, "valueField"); }

    // Opens the page just when it isn't shown yet, so two edits on one screen share one visit. The
    // editor is looked up again at each poll because it may not exist until the page has loaded,
    // and it must be editable and not busy before keys are sent to it.
    bool showEditor(const Edit &e)
    {
        if (!ui->isShown(QString::fromLatin1(e.page)) && !page->openSettingsEntry(e.entry, e.page))
            return false;
        return UiDriver::waitFor(
            [&] {
                QQuickItem *item = ui->item(e.editor);
                return item && item->isVisible() && item->property("editable").toBool()
                    && !item->property("busy").toBool();
            },
            10000);
    }

    // Waiting for scale 1.0 means the panel has its full size, so later clicks on its buttons
    // don't aim at a panel that is still growing.
    bool panelShown()
    {
        return ui->read("changesDialog", "isOpen").toBool()
            && ui->read("changesDialog", "panel").value<QQuickItem *>()->scale() == 1.0;
    }

    QString rowText(const QString &prefix, const QString &name) { return ui->read(prefix + name, "text").toString(); }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        page = std::make_unique<SettingsPageDriver>(*ui);
        QVERIFY(ui->isValid());
        QVERIFY2(page->connectToDashboard(), "never reached the dashboard with all parameters");
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("settingsStiffness"); }, 5000));
        for (const Edit &e : kEdits)
            m_atConnection.insert(e.param, held(e.param));
    }

    void editsShowInThePanel()
    {
        QVERIFY(ui->isShown("changesEntry"));
        QCOMPARE(ui->read("changesEntry", "_header").toString(), QString("CHANGES"));
        int n = 0;
        for (const Edit &e : kEdits) {
            QVERIFY2(showEditor(e), e.editor);
            // Typing the value already held would change nothing and the counter would not rise.
            // If the gimbal connects with PITCH_P at 43, the target becomes 44.
            const float target = m_atConnection.value(e.param) == e.value ? e.otherwise : e.value;
            QQuickItem *f = field(e.editor);
            QVERIFY(page->clickItem(f));
            QVERIFY(UiDriver::waitFor([&] { return f->hasActiveFocus(); }, 2000));
            // Selects the old text so that the typed digits replace it instead of joining it.
            QTest::keyClick(ui->window(), Qt::Key_A, Qt::ControlModifier);
            page->typeText(qPrintable(QString::number(target)));
            QTest::keyClick(ui->window(), Qt::Key_Return);
            QVERIFY2(UiDriver::waitFor([&] { return held(e.param) == target; }, 10000), e.param);
            ++n;
            // The entry counts changed parameters, so it goes from CHANGES (1) to CHANGES (3) over
            // the three edits. Polled, because the header may follow the gimbal's value a little
            // later.
            QVERIFY(UiDriver::waitFor(
                [&] { return ui->read("changesEntry", "_header").toString() == QString("CHANGES (%1)").arg(n); },
                5000));
        }
        // From the other settings screen too: one entry for all of them.
        QVERIFY(ui->isShown("settingsRotation"));
        QVERIFY(ui->click("changesEntry"));
        QVERIFY(UiDriver::waitFor([&] { return panelShown(); }, 5000));
        for (const Edit &e : kEdits) {
            QVERIFY2(ui->item(QString("changeRow_") + e.param), e.param);
            QCOMPARE(rowText("changeInitial_", e.param), QString::number(m_atConnection.value(e.param)));
            QCOMPARE(rowText("changeCurrent_", e.param), QString::number(held(e.param)));
        }
        QVERIFY(!ui->isShown("changesEmpty"));
    }

    void exportWritesTheList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("changes");
        // The file dialog's answer, as it hands it over.
        QVERIFY(QMetaObject::invokeMethod(ui->item("changesDialog"), "exportTo",
                                          Q_ARG(QVariant, QUrl::fromLocalFile(path).toString())));
        // Read without waiting, so exportTo has to finish the file and set its status before it
        // returns.
        QVERIFY2(ui->read("changesStatus", "text").toString().startsWith("Saved to "),
                 qPrintable(ui->read("changesStatus", "text").toString()));
        // The path was handed over without a suffix; the export is expected to add .txt itself.
        QFile file(path + ".txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const Edit &e : kEdits) {
            // Name, value at connection and value now, separated by tabs. The closing tab ends the
            // last number, so 12 can't match the start of 120.
            const QString line =
                QString("%1\t%2\t%3\t").arg(e.param).arg(m_atConnection.value(e.param)).arg(held(e.param));
            QVERIFY2(text.contains(line), qPrintable(text));
        }
    }

    void revertOneThenAll()
    {
        // Drops the writes made by the edits, so that the PARAM_SET lines counted below come from
        // the reverts.
        run.sim->log().clear();
        QVERIFY(ui->click("revertChange_GYRO_LPF"));
        QVERIFY(UiDriver::waitFor([&] { return held("GYRO_LPF") == m_atConnection.value("GYRO_LPF"); }, 10000));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("changeRow_GYRO_LPF") == nullptr; }, 5000));
        QVERIFY(ui->item("changeRow_PITCH_P") != nullptr);
        // The single revert must leave the other changes alone; without this check, a button that
        // reverted everything would pass.
        QCOMPARE(held("PITCH_P") == m_atConnection.value("PITCH_P"), false);

        QVERIFY(ui->click("changesButton_REVERT ALL"));
        for (const Edit &e : kEdits)
            QVERIFY2(UiDriver::waitFor([&] { return held(e.param) == m_atConnection.value(e.param); }, 10000), e.param);
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("changesEmpty"); }, 5000));
        QCOMPARE(ui->eval("Gimbal.changes.count").toInt(), 0);
        QCOMPARE(ui->read("changesEntry", "_header").toString(), QString("CHANGES"));
        // Each revert went out as its own checked write.
        for (const Edit &e : kEdits) {
            int sets = 0;
            for (const QString &line : run.sim->log().lines())
                sets += line.contains("PARAM_SET") && line.contains(e.param);
            // At least one and not exactly one, so a write that is sent again doesn't fail the
            // test.
            QVERIFY2(sets >= 1, e.param);
        }
        QVERIFY(ui->click("changesButton_CLOSE"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->read("changesDialog", "isOpen").toBool(); }, 5000));
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.sim = app.sim();
        return QTest::qExec(new UiChanges, QCoreApplication::arguments());
    });
    // Folds the number of failures into 0 or 1, since a process exit status keeps just the low
    // eight bits and 256 failures would read as success.
    return failures ? 1 : 0;
}

#include "tst_ui_changes.moc"
