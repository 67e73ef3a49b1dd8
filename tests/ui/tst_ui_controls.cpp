// The CONTROLS page of the real application, in-process and offscreen,
// against the virtual gimbal on a pseudo-terminal: input types, channels,
// reverse switches, baud rate and mounting driven by mouse and keys, their
// effect read from the virtual gimbal and from what the screens show.
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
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

// Works through the input settings by mouse and keys, and compares what the editors show with what
// the simulator holds and what its log recorded. main presets the gimbal, fills run from the
// started application and runs the test class inside it. The slots run in declaration order on one
// gimbal and one window: each starts from the screen, input type and JOY_AXIS bits the one before
// it left. Moving, removing or running a slot alone therefore changes the starting point of the
// later ones. Helpers that wait return false on a timeout, and the slots turn that into a failure.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    GimbalSimulator *sim = nullptr;
};

Run run;

int index(const char *name)
{
    return ParameterSet::indexOf(QString::fromLatin1(name));
}
// Asks the simulator directly, past the application's model, so it shows what really arrived over
// the link.
float held(const char *name)
{
    return run.sim->gimbal()->parameters().value(index(name));
}

// The space before the name and the equals sign after it make the match exact, so a longer name
// that contains this one isn't counted.
int paramSetsOf(const QString &name)
{
    int n = 0;
    for (const QString &line : run.sim->log().lines())
        if (line.contains(QStringLiteral("PARAM_SET")) && line.contains(" " + name + "="))
            ++n;
    return n;
}
// A request for the whole list counts too, since it also brings back the named parameter.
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
        // Collects values over many polls. A poll where the text is hidden, not a number or out of
        // range is skipped and does not fail the check, which passes once enough different values
        // have been seen.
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
    // The question must appear with this exact text, then the button is clicked, then the dialog
    // has to go. The next click would otherwise meet a dialog that is still open.
    bool answerTypeQuestion(const QString &question, const QString &answer = QStringLiteral("YES"))
    {
        return page->dialogText("usr_dialog_confirm_rc", "dialogText", question, 3000)
            && page->clickDialogButton("usr_dialog_confirm_rc", answer) && page->dialogGone("usr_dialog_confirm_rc");
    }
    // Clicks without waiting for an effect. Callers follow it with gimbalHolds or switchShows,
    // except where two flips are meant to come close together.
    bool flip(const char *switchName)
    {
        return page->clickItem(page->child(QString::fromLatin1(switchName), "switchTrack"));
    }
    // True stands for the left position. For rcKind that is input type 1 and the right is 13; for
    // a reverse switch, left means its JOY_AXIS bit is set.
    bool switchShows(const char *switchName, bool left)
    {
        return UiDriver::waitFor([&] { return ui->read(QString::fromLatin1(switchName), "_status").toBool() == left; },
                                 5000);
    }
    bool showsText(const char *editor, const QString &text)
    {
        return UiDriver::waitFor([&] { return ui->read(QString::fromLatin1(editor), "text").toString() == text; },
                                 5000);
    }
    // Exact comparison works because the values used here are whole numbers small enough for a
    // float to hold without rounding.
    bool gimbalHolds(const char *name, float value)
    {
        const bool ok = UiDriver::waitFor([&] { return held(name) == value; }, 8000);
        if (!ok)
            std::printf("%s: the gimbal holds %g, not %g\n", name, double(held(name)), double(value));
        return ok;
    }
    // Reads the application's copy, unlike gimbalHolds. It is needed after the simulator changes a
    // parameter by itself, when the gimbal already holds the value but the application may not
    // have read it yet.
    bool modelHolds(const char *name, float raw)
    {
        return UiDriver::waitFor(
            [&] {
                const QVariant v = ui->eval(QStringLiteral("Gimbal.param(\"%1\").rawValue").arg(name));
                return v.isValid() && float(v.toDouble()) == raw;
            },
            8000);
    }
    // Types a value into an editor: the gimbal holds the value (less one for a
    // channel) and the editor shows what it holds.
    bool typeInto(const char *editor, const char *param, int shown, int onGimbal)
    {
        // shown is what the user types and onGimbal what must be stored. They differ for channels,
        // which start at 1 on screen and at 0 in the parameter: typing 4 stores 3, and the editor
        // must still show 4.
        if (!page->enterValue(QString::fromLatin1(editor), QByteArray::number(shown).constData()))
            return false;
        const bool ok = gimbalHolds(param, float(onGimbal)) && showsText(editor, QString::number(shown));
        // Clicks away from the editor, so the next step does not start with this field still in
        // use.
        page->clickEmptyPageSpot();
        return ok;
    }
    // At the small and the wide window the drop-down shows `text` whole:
    // not elided and within its box.
    bool comboShowsInFull(const char *combo, const QString &text)
    {
        const QSize before = ui->window()->size();
        bool ok = true;
        for (const QSize size : {QSize(720, 540), QSize(1024, 700)}) {
            ui->window()->resize(size);
            // A resize takes effect through the event loop, so the new size is awaited, and then
            // one settled frame, before widths are measured. Measuring sooner would judge the old
            // layout.
            if (!UiDriver::waitFor([&] { return ui->window()->size() == size; }, 3000))
                return false;
            page->settleFrame();
            QQuickItem *box = ui->item(QString::fromLatin1(combo));
            auto *shown = box ? box->property("contentItem").value<QQuickItem *>() : nullptr;
            if (!shown)
                return false;
            const QString is = shown->property("text").toString();
            const bool cut = shown->property("truncated").toBool();
            const double painted = shown->property("contentWidth").toDouble();
            // A text of no width is a failure too: it would otherwise count as fitting while
            // nothing is drawn.
            if (is != text || cut || painted <= 0 || painted > shown->width()) {
                std::printf("%s at %dx%d: \"%s\"%s, %g of %g wide\n", combo, size.width(), size.height(),
                            qPrintable(is), cut ? " cut" : "", painted, shown->width());
                ok = false;
            }
        }
        ui->window()->resize(before);
        // The wait stands before ok so that it runs even after a failed check; the next slot then
        // starts at the old window size.
        return UiDriver::waitFor([&] { return ui->window()->size() == before; }, 3000) && ok;
    }
    // An open dialog's text stays clear of its buttons at the small window too.
    bool dialogTextFits(const char *dialog, const char *button)
    {
        const QSize before = ui->window()->size();
        bool ok = true;
        for (const QSize size : {before, QSize(720, 540)}) {
            ui->window()->resize(size);
            if (!UiDriver::waitFor([&] { return ui->window()->size() == size; }, 3000))
                return false;
            page->settleFrame();
            QQuickItem *d = ui->item(QString::fromLatin1(dialog));
            auto *text = d ? d->findChild<QQuickItem *>(QStringLiteral("dialogText")) : nullptr;
            // Searched below this dialog, because the same button name is used in several dialogs.
            QQuickItem *b = SettingsPageDriver::findBelow(d, QString::fromLatin1(button));
            if (!text || !b)
                return false;
            const qreal content = text->property("contentHeight").toReal();
            // The text is centred in its item, so its lower edge lies half the content below the
            // middle: an item 100 high with 60 of content ends at 80. Both edges are mapped to
            // scene coordinates, since text and button may have different parents.
            const qreal bottom = text->mapToScene(QPointF(0, (text->height() + content) / 2)).y();
            const qreal top = b->mapToScene(QPointF(0, 0)).y();
            // The first test catches text taller than its own item, the second text that reaches
            // into the buttons.
            if (content > text->height() || bottom > top) {
                std::printf("%s at %dx%d: text to %g, buttons from %g\n", dialog, size.width(), size.height(), bottom,
                            top);
                ok = false;
            }
        }
        ui->window()->resize(before);
        return UiDriver::waitFor([&] { return ui->window()->size() == before; }, 3000) && ok;
    }
    // The receiver screen of a menu entry, agreeing to the type change.
    bool showReceiver(const QString &header, const QString &pageName)
    {
        // A screen already open is left as it is, so rows of the data test that share a receiver
        // don't ask for the type again.
        if (ui->isShown(pageName))
            return true;
        if (!ui->click("controlsMenu_" + header))
            return false;
        // The question may stay away, for example when the type already fits, so a second without
        // it is no failure. If it does open, it must be answered YES. The SPKT entry is spelled
        // SPEKTRUM in the question.
        if (UiDriver::waitFor([&] { return ui->eval("usr_dialog_confirm_rc.isOpen").toBool(); }, 1000)
            && !answerTypeQuestion("Do you want to enable " + (header == "SPKT" ? QStringLiteral("SPEKTRUM") : header)
                                   + " ?"))
            return false;
        return UiDriver::waitFor([&] { return ui->isShown(pageName); }, 3000);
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

    // A gimbal on the joystick: its own screen, with no menu entry, showing
    // and writing the joystick's parameters by name.
    void joystickGimbalOpensTheJoystickScreen()
    {
        // Confirms that the preset from main is in force; the expected numbers below rest on it.
        QCOMPARE(held("RADIO_TYPE"), 2.0f);
        QVERIFY(page->openSettingsEntry("CONTROLS", "settingsControls"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsJoystick"); }, 3000));
        QVERIFY(!ui->isShown("controlsUnmatched"));
        for (const char *entry : {"SBUS", "SPKT", "PPM", "LB2", "HERELINK", "MAVLINK"})
            QVERIFY2(!ui->read(QStringLiteral("controlsMenu_%1").arg(entry), "checked").toBool(), entry);

        // Tilt: what the gimbal holds.
        QVERIFY(showsText("joystickSpeed", "37"));
        QVERIFY(showsText("joystickSmooth", "11"));
        QVERIFY(switchShows("joystickReverse", false));
        // 120 differs from both preset speeds, 37 and 52, so a write that went to the wrong axis
        // would show in the comparisons at the end.
        QVERIFY(typeInto("joystickSpeed", "RC_PITCH_SPEED", 120, 120));
        QVERIFY(flip("joystickReverse"));
        // JOY_AXIS starts at 0x7A with bit 0 clear. Tilt reverse sets that bit and must leave the
        // others, which gives 0x7B.
        QVERIFY(gimbalHolds("JOY_AXIS", float(0x7B)));
        QVERIFY(switchShows("joystickReverse", true));

        // Pan: its own parameters, and its reverse bit only.
        QVERIFY(flip("joystickAxis"));
        QVERIFY(showsText("joystickSpeed", "52"));
        QVERIFY(showsText("joystickSmooth", "23"));
        QVERIFY(switchShows("joystickReverse", true));
        QVERIFY(typeInto("joystickSmooth", "RC_YAW_LPF", 64, 64));
        QVERIFY(flip("joystickReverse"));
        // Pan reverse is bit 1: clearing it in 0x7B gives 0x79. The tilt bit set before has to
        // survive.
        QVERIFY(gimbalHolds("JOY_AXIS", float(0x79)));
        QVERIFY(switchShows("joystickReverse", false));
        // The edit on each axis must not have touched the other: tilt keeps the typed 120 and its
        // smoothing of 11, pan keeps its speed of 52, and the input is still the joystick.
        QCOMPARE(held("RC_PITCH_SPEED"), 120.0f);
        QCOMPARE(held("RC_YAW_SPEED"), 52.0f);
        QCOMPARE(held("RC_PITCH_LPF"), 11.0f);
        QCOMPARE(held("RADIO_TYPE"), 2.0f);
    }

    // Declining the question shows the screen but changes no input; agreeing
    // writes the entry's type, and the receiver's kind switch writes only the
    // input type, keeping the gimbal's mode flag.
    void inputTypeChanges()
    {
        // The check on the first RADIO_TYPE write further down needs a log that starts here.
        run.sim->log().clear();
        QVERIFY(ui->click("controlsMenu_SBUS"));
        QVERIFY(answerTypeQuestion("Do you want to enable SBUS ?", "NO"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsSbus"); }, 3000));
        QVERIFY(ui->read("controlsMenu_SBUS", "checked").toBool());
        QVERIFY(switchShows("rcKind", false)); // neither FASST nor SFHSS: the joystick
        // With the joystick still selected this flip must have no effect. The log check below
        // covers it as well: had it written 1 or 13, the first write found would not be 6.
        QVERIFY(flip("rcKind"));
        QVERIFY(switchShows("rcKind", false));

        QVERIFY(showReceiver("PPM", "controlsPpm"));
        QVERIFY(gimbalHolds("RADIO_TYPE", 6.0f));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("statusRc", "statusText").toString() == "PPM"; }, 5000));
        // The declined SBUS screen wrote nothing: the first input type written is PPM's.
        const QStringList writes = run.sim->log().lines().filter(" RADIO_TYPE=");
        // Guards first() on the next line, which must not be called on an empty list.
        QVERIFY(!writes.isEmpty());
        QVERIFY2(writes.first().contains(" RADIO_TYPE=6 "), qPrintable(writes.join("\n")));

        QVERIFY(showReceiver("SBUS", "controlsSbus"));
        QVERIFY(gimbalHolds("RADIO_TYPE", 1.0f));
        QVERIFY(switchShows("rcKind", true));
        // The kind switch moves between the two types of the SBUS screen, here from 1 to 13.
        QVERIFY(flip("rcKind"));
        QVERIFY(gimbalHolds("RADIO_TYPE", 13.0f));
        QVERIFY(switchShows("rcKind", false));

        // Opened again over SFHSS: SBUS is selected and nothing is written.
        QVERIFY(page->openSettingsEntry("STIFFNESS", "settingsStiffness"));
        // Cleared after leaving the page, so that the log holds just what reopening it causes.
        run.sim->log().clear();
        QVERIFY(page->openSettingsEntry("CONTROLS", "settingsControls"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsSbus"); }, 3000));
        QVERIFY(ui->read("controlsMenu_SBUS", "checked").toBool());
        // Wait for the refresh before counting writes. Counting straight after the page opens
        // could find none simply because nothing had happened yet.
        QVERIFY2(UiDriver::waitFor([&] { return readRequested("RADIO_TYPE"); }, 5000), "RADIO_TYPE not refreshed");
        QVERIFY(modelHolds("RADIO_TYPE", 13.0f));
        QCOMPARE(paramSetsOf("RADIO_TYPE"), 0);

        // The gimbal sets its mode flag (bit 8): the kind switch keeps it, and
        // another receiver's default carries it.
        run.sim->gimbal()->changeParameter(index("RADIO_TYPE"), float(256 | 13));
        // The flag was set on the gimbal's side, so the page is left and opened again to make the
        // application read it. The model must hold 269, which is 256 + 13, before the switch is
        // flipped, or the write would be built on the old value.
        QVERIFY(page->openSettingsEntry("STIFFNESS", "settingsStiffness"));
        QVERIFY(page->openSettingsEntry("CONTROLS", "settingsControls"));
        QVERIFY(modelHolds("RADIO_TYPE", float(256 | 13)));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsSbus"); }, 3000));
        QVERIFY(switchShows("rcKind", false));
        QVERIFY(flip("rcKind"));
        // Just the low part changes: 269 becomes 257, which is 256 + 1. The next two steps give
        // 262 for PPM and 257 for SBUS again.
        QVERIFY(gimbalHolds("RADIO_TYPE", float(256 | 1)));
        QVERIFY(showReceiver("PPM", "controlsPpm"));
        QVERIFY(gimbalHolds("RADIO_TYPE", float(256 | 6)));
        QVERIFY(showReceiver("SBUS", "controlsSbus"));
        QVERIFY(gimbalHolds("RADIO_TYPE", float(256 | 1)));

        // The flag goes again for the screens after this one.
        run.sim->gimbal()->changeParameter(index("RADIO_TYPE"), 1);
        QVERIFY(page->openSettingsEntry("STIFFNESS", "settingsStiffness"));
        QVERIFY(page->openSettingsEntry("CONTROLS", "settingsControls"));
        // The later slots compare against plain types, so the application has to have read the
        // value without the flag before this one ends.
        QVERIFY(modelHolds("RADIO_TYPE", 1.0f));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsSbus"); }, 3000));
    }

    // Each receiver screen's editors and switches write exactly the parameter
    // (or JOY_AXIS bit) they show, and show what the gimbal then holds.
    void receiverControlsWriteTheirParameters_data()
    {
        // An empty parameter name means that the function has no such editor, and the test then
        // expects the control to be hidden. A reverse bit of -1 means the same for the reverse
        // switch. typedChannel is the number as shown, one above what the gimbal stores.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("typedChannel");
        QTest::addColumn<QString>("smooth");
        QTest::addColumn<QString>("deadZone");
        QTest::addColumn<QString>("speedAngle");
        QTest::addColumn<int>("reverseBit");
        QTest::newRow("SBUS tilt") << "SBUS"
                                   << "controlsSbus"
                                   << "TILT"
                                   << "SBUS_PITCH_CHAN" << 4 << "RC_PITCH_LPF"
                                   << "NPOLES_PITCH"
                                   << "RC_PITCH_MODE" << 0;
        // Pan has no speed or angle switch on this screen, hence the empty name, but it does have
        // a reverse switch on bit 1.
        QTest::newRow("SBUS pan") << "SBUS"
                                  << "controlsSbus"
                                  << "PAN"
                                  << "SBUS_YAW_CHAN" << 7 << "RC_YAW_LPF"
                                  << "NPOLES_YAW"
                                  << "" << 1;
        QTest::newRow("SBUS mode") << "SBUS"
                                   << "controlsSbus"
                                   << "MODE"
                                   << "SBUS_MODE_CHAN" << 9 << ""
                                   << ""
                                   << "" << -1;
        QTest::newRow("Spektrum roll") << "SPKT"
                                       << "controlsSpektrum"
                                       << "ROLL"
                                       << "SBUS_ROLL_CHAN" << 11 << "RC_ROLL_LPF"
                                       << "NPOLES_ROLL"
                                       << "RC_ROLL_MODE" << 2;
        // The speed functions keep their channel in parameters named differently from the others,
        // PITCH_D here and YAW_D below. They have no editor besides the channel.
        QTest::newRow("Spektrum tilt speed") << "SPKT"
                                             << "controlsSpektrum"
                                             << "TILT SPEED"
                                             << "PITCH_D" << 13 << ""
                                             << ""
                                             << "" << -1;
        // Typed as 18 and stored as 17; the last row takes the low end, where 1 is stored as 0.
        QTest::newRow("PPM tilt") << "PPM"
                                  << "controlsPpm"
                                  << "TILT"
                                  << "SBUS_PITCH_CHAN" << 18 << "RC_PITCH_LPF"
                                  << "NPOLES_PITCH"
                                  << "RC_PITCH_MODE" << 0;
        QTest::newRow("PPM pan speed") << "PPM"
                                       << "controlsPpm"
                                       << "PAN SPEED"
                                       << "YAW_D" << 1 << ""
                                       << ""
                                       << "" << -1;
    }
    void receiverControlsWriteTheirParameters()
    {
        QFETCH(QString, entry);
        QFETCH(QString, screen);
        QFETCH(QString, function);
        QFETCH(QString, channel);
        QFETCH(int, typedChannel);
        QFETCH(QString, smooth);
        QFETCH(QString, deadZone);
        QFETCH(QString, speedAngle);
        QFETCH(int, reverseBit);
        // Distinct values for each row, so every write changes something.
        static int round = 0;
        // Static, so it counts on from row to row. The first row writes a smoothing of 17 and a
        // dead zone of -8, the second 24 and -11.
        ++round;
        QVERIFY(showReceiver(entry, screen));
        // The function's name with its spaces replaced gives the button's name: TILT SPEED is
        // found as rcFunction_TILT_SPEED.
        QVERIFY(ui->click("rcFunction_" + QString(function).replace(' ', '_')));
        // The controls change with the selected function, so the first one is awaited; the other
        // three are then expected to be in step and are read at once.
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("rcSmooth") == !smooth.isEmpty(); }, 2000));
        QVERIFY(ui->isShown("rcDeadZone") == !deadZone.isEmpty());
        QVERIFY(ui->isShown("rcSpeedAngle") == !speedAngle.isEmpty());
        QVERIFY(ui->isShown("rcReverse") == (reverseBit >= 0));

        // Taken before any edit of this row, so the comparison at the end also notices a channel
        // or smoothing write that disturbed JOY_AXIS.
        const int joyBefore = int(held("JOY_AXIS"));
        QVERIFY(typeInto("rcChannel", qPrintable(channel), typedChannel, typedChannel - 1));
        if (!smooth.isEmpty())
            QVERIFY(typeInto("rcSmooth", qPrintable(smooth), 10 + round * 7, 10 + round * 7));
        if (!deadZone.isEmpty())
            QVERIFY(typeInto("rcDeadZone", qPrintable(deadZone), -(5 + round * 3), -(5 + round * 3)));
        if (!speedAngle.isEmpty()) {
            const float before = held(qPrintable(speedAngle));
            QVERIFY(switchShows("rcSpeedAngle", before == 1.0f));
            QVERIFY(flip("rcSpeedAngle"));
            // The switch toggles between 0 and 1, so the expected value follows from what was held
            // and not from the row. This lets two rows share RC_PITCH_MODE.
            QVERIFY(gimbalHolds(qPrintable(speedAngle), before == 1.0f ? 0.0f : 1.0f));
            QVERIFY(switchShows("rcSpeedAngle", before != 1.0f));
        }
        if (reverseBit >= 0) {
            const bool was = (joyBefore >> reverseBit) & 1;
            QVERIFY(switchShows("rcReverse", was));
            QVERIFY(flip("rcReverse"));
            // Compares the whole value and not just the one bit, so a lost neighbour is noticed.
            // With 0x79 held, flipping bit 0 must give 0x78.
            QVERIFY(gimbalHolds("JOY_AXIS", float(joyBefore ^ (1 << reverseBit))));
            QVERIFY(switchShows("rcReverse", !was));
        } else {
            // A function without a reverse switch must leave the value exactly as it was.
            QCOMPARE(int(held("JOY_AXIS")), joyBefore);
        }
    }

    void tiltChannelThreeFollowsTheReceiver()
    {
        // Works on the PPM screen that the last data row left open.
        QVERIFY(ui->click("rcFunction_TILT"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("rcSmooth"); }, 2000));
        QVERIFY(page->enterValue("rcChannel", "3"));
        // Channel 3 is stored as 2. The live value is judged after that, so it belongs to the new
        // channel.
        QVERIFY2(UiDriver::waitFor([&] { return held("SBUS_PITCH_CHAN") == 2.0f; }, 5000), "SBUS_PITCH_CHAN is not 2");
        // Channel 3 of the virtual receiver swings around 1500 by up to 8.
        QVERIFY(follows("rcLiveValue", 1492, 1508, 3));
        // Channel 5 holds 1000.
        QVERIFY(page->enterValue("rcChannel", "5"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("rcLiveValue", "text").toString() == "1000"; }, 5000),
                 qPrintable(ui->read("rcLiveValue", "text").toString() + " channel "
                            + ui->read("rcChannel", "text").toString()));
        // Channel 0 is none: no value shown.
        QVERIFY(page->enterValue("rcChannel", "0"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("rcLiveValue"); }, 5000));
        page->clickEmptyPageSpot();
    }

    // Tilt and roll reverse flipped one right after the other: both land, and
    // every other JOY_AXIS switch keeps what the gimbal holds.
    void reversesFlippedBackToBackBothLand()
    {
        QVERIFY(ui->click("rcFunction_TILT"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("rcReverse"); }, 2000));
        const int before = int(held("JOY_AXIS"));
        QVERIFY(flip("rcReverse"));
        // No wait stands between the two flips, on purpose: the second may come before the gimbal
        // has confirmed the first, and must still build on it. Adding a wait here would empty the
        // test of its point.
        QVERIFY(ui->click("rcFunction_ROLL"));
        QVERIFY(flip("rcReverse"));
        // 0x05 is bit 0 for tilt and bit 2 for roll. From 0x7F both flips give 0x7A; if the second
        // write started from the old value, it would give 0x7B and the tilt change would be lost.
        QVERIFY2(UiDriver::waitFor([&] { return int(held("JOY_AXIS")) == (before ^ 0x05); }, 8000),
                 qPrintable(QString::number(int(held("JOY_AXIS")), 16) + " "
                            + run.sim->log().lines().filter("JOY_AXIS").join("\n")));
        QVERIFY(switchShows("rcReverse", ((before ^ 0x05) >> 2) & 1));
    }

    void mavlinkBaudRateJudgedByTheConfirmation()
    {
        QVERIFY(ui->click("controlsMenu_MAVLINK"));
        QVERIFY(answerTypeQuestion("Do you want to enable MAVLINK ?"));
        QVERIFY(UiDriver::waitFor([&] { return held("RADIO_TYPE") == 15.0f; }, 5000));
        QVERIFY(ui->click("mavlinkMenu_BAUDRATE"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("baudRate"); }, 2000));
        // The nested loaders show the page before it reports itself settled; the drop-down is
        // judged and used after that.
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->eval("mainDashboard.pageLoader.item.loader.item.loader.item._settled").toBool(); }, 3000));
        // The factory value is a rate the list does not offer: shown as held, and marked.
        QCOMPARE(held("BAUDRATE_COM2"), 4.0f);
        QVERIFY(comboShowsInFull("baudRate", "400 (NOT OFFERED)"));
        // The gimbal stores the rate divided by 100, so 115200 is held as 1152. The factory value
        // 4 is shown as 400 for the same reason.
        QVERIFY(page->chooseInCombo("baudRate", 3)); // 115200
        QVERIFY2(UiDriver::waitFor([&] { return held("BAUDRATE_COM2") == 1152.0f; }, 5000),
                 "BAUDRATE_COM2 is not 1152");
        QVERIFY(page->dialogText(
            "usr_dialog_change", "dialogText",
            "CHANGE BAUDRATE \n\n Change baudrate success, press REBOOT to apply \n\n new baudrate ... ", 6000));
        QVERIFY(dialogTextFits("usr_dialog_change", "dialogButton_OK"));
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));

        // A gimbal that keeps the old value: the write is never confirmed.
        FaultPlan plan = run.sim->config().faults;
        plan.refuseWrites = true;
        run.sim->setFaultPlan(plan);
        QVERIFY(page->chooseInCombo("baudRate", 4)); // 57600
        // Waits longer than the success cases do, since the failure is judged by a confirmation
        // that does not come.
        QVERIFY(page->dialogText("usr_dialog_change", "dialogText",
                                 "CHANGE BAUDRATE \n\n Change baudrate failed, choose baudrate and try again ... ",
                                 10000));
        // The refused 57600 must not have reached the parameter, which still holds 115200.
        QCOMPARE(held("BAUDRATE_COM2"), 1152.0f);
        // Writes are accepted again before the dialog is closed, so that the next choice can be
        // confirmed.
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
        // Needs the MAVLINK screen that the baud rate test left open.
        QVERIFY(ui->click("mavlinkMenu_MOUNTING"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("mountCompid"); }, 2000));
        // What the gimbal holds: its component id, and its MAVLink input with the default mounting.
        QCOMPARE(held("GIMBAL_COMPID"), 154.0f);
        QCOMPARE(held("RADIO_TYPE"), 15.0f);
        QVERIFY(comboShowsInFull("mountCompid", "GIMBAL_COMPID"));
        QVERIFY(comboShowsInFull("mountMod", "Default"));
        QVERIFY(page->chooseInCombo("mountCompid", 1)); // GIMBAL_COMPID2: 171
        QVERIFY(UiDriver::waitFor([&] { return held("GIMBAL_COMPID") == 171.0f; }, 5000));
        QVERIFY(page->dialogText(
            "usr_dialog_change", "dialogText",
            "CHANGE COMPID GIMBAL \n\n Change compid success, press REBOOT to apply \n\n new compid ... ", 6000));
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));
        // The parameter already holds 171, but the gimbal still speaks as 154: a new component id
        // takes effect with the restart.
        QCOMPARE(int(run.sim->gimbal()->componentId()), 154);

        // Read before the button is pressed, so that a quick restart can't be missed; the later
        // check asks for a higher count.
        const int boots = run.sim->gimbal()->bootCount();
        QVERIFY(ui->click("mountReboot"));
        QVERIFY(page->clickDialogButton("usr_dialog_changmounting", "OK"));
        QVERIFY(
            page->dialogText("usr_dialog_changmounting", "dialogText", "Waiting for the system to reboot ...", 2000));
        // The simulator must really have started again. The dialog's success text is checked
        // separately, so it can't stand in for the restart.
        QVERIFY(UiDriver::waitFor([&] { return run.sim->gimbal()->bootCount() > boots; }, 10000));
        QVERIFY(page->dialogText("usr_dialog_changmounting", "dialogText", "System reboot success !", 15000));
        // Now the gimbal uses the new id, and the success message must have come from finding it
        // under 171.
        QCOMPARE(int(run.sim->gimbal()->componentId()), 171);
        QVERIFY(page->clickDialogButton("usr_dialog_changmounting", "ACCEPT"));
        QVERIFY(page->dialogGone("usr_dialog_changmounting"));
        // The session has to find the gimbal again under its new id before the next slot can write
        // anything.
        QVERIFY(UiDriver::waitFor([&] { return run.session->isSystemConnected(); }, 10000));
        // The restart reads every parameter again; writes wait for that.
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 20000));
    }

    void customOneIsKeptWhenControlsReopen()
    {
        QVERIFY(page->chooseInCombo("mountMod", 3)); // Custom 1
        // Custom 1 is stored in the input type itself, which goes from 15 to 17. On failure, the
        // first twenty log lines about the parameter are printed.
        QVERIFY2(UiDriver::waitFor([&] { return held("RADIO_TYPE") == 17.0f; }, 5000),
                 qPrintable(run.sim->log().lines().filter("RADIO_TYPE").mid(0, 20).join("\n")));
        QVERIFY(page->dialogText("usr_dialog_change", "dialogText",
                                 "CHANGE MOD GIMBAL \n\n Change MOD success, press REBOOT to apply MOD  ... ", 6000));
        QVERIFY(page->clickDialogButton("usr_dialog_change", "OK"));
        QVERIFY(page->dialogGone("usr_dialog_change"));
        QVERIFY(page->openSettingsEntry("STIFFNESS", "settingsStiffness"));
        run.sim->log().clear();
        QVERIFY(page->openSettingsEntry("CONTROLS", "settingsControls"));
        // Type 17 must lead back to the MAVLINK screen just as 15 does. A page that knew only 15
        // could treat it as foreign and write its default over it.
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsMavlink"); }, 3000));
        QVERIFY(ui->read("controlsMenu_MAVLINK", "checked").toBool());
        // The read shows that the page has begun its refresh; counting the writes before that
        // would prove little.
        QVERIFY(UiDriver::waitFor([&] { return readRequested("RADIO_TYPE"); }, 5000));
        QCOMPARE(paramSetsOf("RADIO_TYPE"), 0);
        QCOMPARE(held("RADIO_TYPE"), 17.0f);
    }

    void herelinkScrollWheelFollowsChannelTen()
    {
        QVERIFY(ui->click("controlsMenu_HERELINK"));
        QVERIFY(answerTypeQuestion("Do you want to enable HERELINK ?"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("controlsHerelink"); }, 3000));
        // The type is awaited before the wheel's value is judged, so the reading belongs to the
        // HERELINK input.
        QVERIFY(UiDriver::waitFor([&] { return held("RADIO_TYPE") == 14.0f; }, 5000));
        // Channel 10 of the virtual receiver turns slowly between 1100 and 1900.
        QVERIFY(follows("scrollWheelValue", 1100, 1900, 3));
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    // Presets go through app.sim() because run is not filled until the application has started;
    // held() can't be used here.
    app.prepare = [&] {
        // A gimbal on the joystick whose JOY_AXIS holds other switches
        // besides the reverses (pan reversed, drift reduction on).
        app.sim()->gimbal()->changeParameter(index("RADIO_TYPE"), 2);
        // In bits 0111 1010: pan reverse (bit 1) is on, tilt (bit 0) and roll (bit 2) are off. The
        // expected values of the joystick test are worked out from this number.
        app.sim()->gimbal()->changeParameter(index("JOY_AXIS"), 0x7A);
        // The four numbers all differ, so an editor that shows the wrong axis or the wrong
        // parameter can't match by chance.
        app.sim()->gimbal()->changeParameter(index("RC_PITCH_SPEED"), 37);
        app.sim()->gimbal()->changeParameter(index("RC_YAW_SPEED"), 52);
        app.sim()->gimbal()->changeParameter(index("RC_PITCH_LPF"), 11);
        app.sim()->gimbal()->changeParameter(index("RC_YAW_LPF"), 23);
        return true;
    };
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        // The pointers must be set before qExec, as every slot and helper reads the application
        // through run.
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.sim = app.sim();
        return QTest::qExec(new UiControls, argc, argv);
    });
    return failures ? 1 : 0;
}

#include "tst_ui_controls.moc"
