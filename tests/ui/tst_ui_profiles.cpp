// The profile screens through the real application, in-process and
// offscreen, against the virtual gimbal on a pseudo-terminal and a local
// profile service: saving, the change preview and loading, an unreadable
// profile, import, delete, export, the cloud view and the predefined
// profiles of the Wren U, driven by mouse and keys.
#include "firmware/FirmwareList.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "session/ParameterTable.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/LocalHttpServer.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"
#include "support/UiDriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QTimer>
#include <QQmlContext>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace StoreTestEnv;

namespace {

// What the slots share. main() fills the pointers from the running DesktopRun and keeps the server
// alive; the test deletes none of them. closeRequested goes the other way: cleanupTestCase sets
// it, and main() reads it after the tests to tell a complete run from one that stopped short.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    FirmwareList *firmware = nullptr;
    GimbalSimulator *sim = nullptr;
    LocalHttpServer *server = nullptr;
    bool closeRequested = false;
};

Run run;

// Ends in a slash, so callers append a file name directly.
QString userFolder()
{
    return appDataFolder() + QStringLiteral("/user_profiles/");
}

// A free loopback port, chosen before the application reads its settings.
quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zero port in the address above asks the kernel to choose a free one, and getsockname
    // then reads back which it was. If a step fails, port stays 0 and that is what the caller
    // gets.
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    // Closed so that the profile service can bind the same port later. Nothing holds the number in
    // between, which is why main() checks the result of listen().
    if (fd >= 0)
        ::close(fd);
    return port;
}

// Returns a copy of a profile with one value replaced. The quotes around the name make the match
// exact, so PITCH_P cannot hit a longer name that contains it. A name the profile does not hold
// leaves the text unchanged, and so does an old value that is not a whole number.
QByteArray profileWith(const QByteArray &source, const QByteArray &name, const QByteArray &value)
{
    QByteArray out = source;
    const QRegularExpression re(QStringLiteral("Index=\"%1\" Value=\"[-0-9]+\"").arg(QString::fromLatin1(name)));
    return QString::fromUtf8(out)
        .replace(re,
                 QStringLiteral("Index=\"%1\" Value=\"%2\"").arg(QString::fromLatin1(name), QString::fromLatin1(value)))
        .toUtf8();
}

// Builds a small profile with the rows in the order given: {{"PITCH_P", "41"}} becomes one Params
// line with Index="PITCH_P" and Value="41". Names and values are not escaped, so they must hold no
// quotes or angle brackets.
QByteArray profileOf(const QList<QPair<QByteArray, QByteArray>> &rows)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraProfiles>\n";
    for (const auto &r : rows)
        doc += "    <Params Index=\"" + r.first + "\" Value=\"" + r.second + "\"/>\n";
    return doc + "</OstraProfiles>\n";
}

// Reads the simulator's own copy, not the application's. A value seen here has really reached the
// gimbal, which is why the load tests poll this and not toolValue().
float gimbalValue(const char *name)
{
    return run.sim->gimbal()->parameters().value(ParameterTable::indexOf(QLatin1String(name)));
}

// A whole value as the tool read it from the gimbal.
int toolValue(const char *name)
{
    return int(run.session->gimbal()->param(QLatin1String(name))->raw());
}

} // namespace

class UiProfiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;
    // Set by newProfileWritesTheSixFieldFile and needed by the two load slots after it, so those
    // cannot run on their own.
    QString savedName; // the profile NEW wrote

    bool waitShown(const QString &name, int ms = 5000)
    {
        return UiDriver::waitFor([&] { return ui->isShown(name); }, ms);
    }
    // A dialog has scaled in fully, so its controls sit where they will be clicked.
    // The load dialog past its read of the gimbal's values, at `stage`.
    bool waitStage(const QString &stage, int ms = 15000)
    {
        return UiDriver::waitFor([&] { return ui->eval("profileLoadDialog.stage").toString() == stage; }, ms);
    }

    bool waitOpen(const QString &dialog, int ms = 5000)
    {
        return UiDriver::waitFor(
            [&] {
                return ui->eval(dialog + ".isOpen").toBool() && ui->eval(dialog + ".panel.scale").toDouble() == 1.0;
            },
            ms);
    }
    // Watches visible and not isOpen, so a return of true means the dialog is no longer on screen
    // in front of the controls the next step clicks.
    bool waitClosed(const QString &dialog, int ms = 5000)
    {
        return UiDriver::waitFor([&] { return !ui->eval(dialog + ".visible").toBool(); }, ms);
    }
    // An item that does not exist counts as not enabled, so this can be polled before a control
    // has been created. It also means that !enabled(name) holds for a control that is absent.
    bool enabled(const QString &name) { return ui->item(name) && ui->item(name)->isEnabled(); }
    // A profile button acts only while every value is read; a busy machine
    // can make the gimbal model read them again (streams late), so wait.
    bool press(const QString &name)
    {
        // If the button never becomes enabled, the && skips the click and the caller's QVERIFY
        // fails here instead of at some later effect that did not come.
        return UiDriver::waitFor([&] { return enabled(name); }, TestEnv::kSettleMs) && ui->click(name);
    }
    // Index of the local entry with this file name, default or not.
    int localEntry(const QString &file, bool isDefault)
    {
        // Entries are numbered from 0 without gaps, so the first number with no item ends the
        // list. The name alone is not enough to tell entries apart: a default and a user profile
        // may both be called Shared.xml, hence the second test.
        for (int i = 0; ui->item(QStringLiteral("profileEntry_%1").arg(i)); ++i) {
            QQuickItem *e = ui->item(QStringLiteral("profileEntry_%1").arg(i));
            if (e->property("entryName").toString() == file && e->property("entryDefault").toBool() == isDefault)
                return i;
        }
        return -1;
    }
    bool selectLocal(const QString &file, bool isDefault = false)
    {
        // A file just written or refreshed may take a moment to be listed. The index is looked up
        // again for the click and not kept from the wait, because rows can shift when the list
        // changes.
        if (!UiDriver::waitFor([&] { return localEntry(file, isDefault) >= 0; }, 5000))
            return false;
        return ui->click(QStringLiteral("profileEntry_%1").arg(localEntry(file, isDefault)));
    }
    // Sends the keys to the window, so they go to whichever field has the focus: click or Tab into
    // it first. Characters outside Latin-1 cannot be typed this way.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(ui->window(), c.toLatin1());
    }
    // The firmware catalogue folder of the connected model, as the local view asks for it.
    QString packageFolder()
    {
        // The catalogue is told the serial-number code, the base mode and the model code before
        // repository() is read, since the folder depends on the connected gimbal. The first of
        // these comes through toolValue(), so the parameters must have been read by then. It acts
        // on the application's own FirmwareList, not on a copy.
        const Gimbal *g = run.session->gimbal();
        run.firmware->getSerialNumber(toolValue("SERIAL_NUMBER"));
        run.firmware->getSerialBaseMode(g->baseMode());
        run.firmware->load_xml_local(g->modelCode());
        return run.firmware->catalogueRoot() + run.firmware->repository() + "/";
    }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.sim && run.server && run.firmware);
        // The start is taken in two steps so the device screen can be checked while it is still
        // showing, before the run goes on to connect and read the parameters.
        QVERIFY2(DesktopRun::reach(*ui, DesktopRun::Point::Found), "no gimbal found");
        QVERIFY(waitShown("screenDeviceSelect"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("deviceModelName", "text").toString() == "WREN U"; }, 5000));
        QVERIFY2(DesktopRun::reach(*ui, DesktopRun::Point::ParametersReady), "parameters never finished");
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("mainDashboard.pageLoader.item === null").toBool(); }, 3000));

        // A firmware package for this gimbal's firmware holding a default
        // profile whose name a user profile shares, and one for another firmware.
        const QString fw = QStringLiteral("%1.%2.%3")
                               .arg(toolValue("VERSION_X"))
                               .arg(toolValue("VERSION_Y"))
                               .arg(toolValue("VERSION_Z") & 63);
        // From here on the fixtures are written, after the parameters are in, because both the
        // folder and the firmware version in the file names come from them, and before the profile
        // page is opened for the first time.
        const QString repo = packageFolder();
        // A package belongs to a firmware through the version in its ProfileWrenU file name:
        // v1_2020 carries this gimbal's version, v0_2019 carries 0.0.1. The other files of a
        // package stand or fall with it.
        QVERIFY(writeFile(repo + "v1_2020/ProfileWrenU-" + fw.toUtf8() + ".xml", profileOf({{"PITCH_P", "41"}})));
        QVERIFY(writeFile(repo + "v1_2020/Shared.xml", profileOf({{"PITCH_P", "42"}})));
        QVERIFY(writeFile(repo + "v0_2019/ProfileWrenU-0.0.1.xml", profileOf({{"PITCH_P", "1"}})));
        QVERIFY(writeFile(repo + "v0_2019/Old.xml", profileOf({{"PITCH_P", "1"}})));
        // Same name as the package's profile but another parameter, so a later slot can tell from
        // the preview which of the two files was loaded.
        QVERIFY(writeFile(userFolder() + "Shared.xml", profileOf({{"YAW_P", "7"}})));
    }

    void localViewListsDefaultsThenOwn()
    {
        QVERIFY(ui->click("menuProfiles"));
        QVERIFY(waitShown("screenProfilesLocal"));
        // The page scales in; clicks land where the controls will stay.
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainDashboard.pageLoader.scale").toDouble() == 1.0; }, 3000));
        QCOMPARE(ui->read("pageTitle", "text").toString(), QStringLiteral("PROFILES"));
        // Three entries: the two files of the matching package and the user's own Shared.xml. The
        // two files in v0_2019 must not be counted.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("profileCount", "text").toString() == "3"; }, 5000));
        QCOMPARE(ui->read("profileEntry_0", "entryDefault").toBool(), true);
        QVERIFY(localEntry("Shared.xml", true) >= 0 && localEntry("Shared.xml", false) >= 0);
        // Both entries named Shared.xml are listed, the default one first; neither hides the
        // other.
        QVERIFY(localEntry("Shared.xml", true) < localEntry("Shared.xml", false));
        QCOMPARE(localEntry("Old.xml", true), -1); // another firmware's package
    }

    void newProfileWritesTheSixFieldFile()
    {
        QVERIFY(press("profileButton_NEW"));
        QVERIFY(waitOpen("profileSaveDialog"));
        // Nothing has been filled in yet. The button is checked again after all three fields hold
        // text, when it must be enabled.
        QVERIFY(!enabled("profileSaveButton_SAVE"));
        QVERIFY(ui->click("profileNameField"));
        type("A/---");
        // "/" refused, and the dash that would make "---".
        QCOMPARE(ui->read("profileNameField", "text").toString(), QStringLiteral("A--"));
        // Two backspaces cut "A--" down to "A", so the name adds no dashes of its own to the "---"
        // that separates the fields in the file name.
        QTest::keyClick(ui->window(), Qt::Key_Backspace);
        QTest::keyClick(ui->window(), Qt::Key_Backspace);
        QTest::keyClick(ui->window(), Qt::Key_Tab);
        type("Cam");
        QTest::keyClick(ui->window(), Qt::Key_Tab);
        type("Lens");
        QVERIFY(enabled("profileSaveButton_SAVE"));
        QVERIFY(ui->click("profileSaveButton_SAVE"));
        QVERIFY(waitClosed("profileSaveDialog"));

        QString udid = run.session->gimbal()->uniqueId();
        // The file name carries the unique id without its spaces.
        udid.remove(' ');
        QVERIFY(!udid.isEmpty());
        // The six fields joined by "---" are name, camera, lens, model code, unique id and
        // firmware version. The last part of the version keeps only the low six bits of VERSION_Z:
        // a raw 69 would be written as 5, since 69 & 63 is 5.
        savedName = QStringLiteral("A---Cam---Lens---%1---%2---%3.%4.%5.xml")
                        .arg(run.session->gimbal()->modelCode())
                        .arg(udid)
                        .arg(toolValue("VERSION_X"))
                        .arg(toolValue("VERSION_Y"))
                        .arg(toolValue("VERSION_Z") & 63);
        // On failure this lists the files that are there, which shows at once whether the file is
        // missing or merely named differently.
        QVERIFY2(QFile::exists(userFolder() + savedName), qPrintable(filesBelow(userFolder()).join(", ")));
        const QByteArray saved = readFile(userFolder() + savedName);
        QCOMPARE(saved.count("<Params "), 47);
        // The file holds the value as a whole number, so the gimbal's float is cut to int before
        // the comparison.
        QVERIFY(
            saved.contains(QStringLiteral("Index=\"PITCH_P\" Value=\"%1\"").arg(int(gimbalValue("PITCH_P"))).toUtf8()));
        // Camera and lens shown beside the list must match what was typed above, although the test
        // only selects the file.
        QVERIFY(selectLocal(savedName));
        QCOMPARE(ui->read("profileCamera", "text").toString(), QStringLiteral("Camera: Cam"));
        QCOMPARE(ui->read("profileLens", "text").toString(), QStringLiteral("Lens: Lens"));
        QVERIFY(ui->read("profileFirmware", "text").toString().startsWith("Firmware: v"));
    }

    void loadOfTheSameValuesHasNothingToChange()
    {
        QVERIFY(selectLocal(savedName));
        QVERIFY(press("profileButton_LOAD"));
        QVERIFY(waitOpen("profileLoadDialog"));
        // The profile was saved from this same gimbal a moment ago, so every row equals the
        // current value and the dialog must go to its "nothing" stage instead of asking.
        QVERIFY(waitStage("nothing"));
        QVERIFY(ui->read("profileLoadText", "text").toString().startsWith("Nothing to change"));
        // Marks the end of the simulator's log. Only lines added after this point are searched, so
        // parameter writes from earlier in the run cannot fail the check.
        const int before = run.sim->log().lines().size();
        QVERIFY(ui->click("profileLoadButton_OK"));
        QVERIFY(waitClosed("profileLoadDialog"));
        for (const QString &line : run.sim->log().lines().mid(before))
            QVERIFY2(!line.contains("PARAM_SET"), qPrintable(line));
    }

    void loadShowsTheChangeAndAppliesItOnYes()
    {
        // The saved profile with PITCH_P 55, another gimbal's serial-number
        // code and another COM2 baud rate.
        const float serial = gimbalValue("SERIAL_NUMBER");
        const float baud = gimbalValue("BAUDRATE_COM2");
        // Without this the wait for 55 further down would pass even if nothing had been written.
        QVERIFY(gimbalValue("PITCH_P") != 55.0f);
        // Starting from the saved profile keeps all other rows equal to the gimbal, so just the
        // three values altered here can appear in the preview. Adding 3 and 1 to the current
        // values makes sure those two differ whatever the gimbal holds.
        QByteArray p = profileWith(readFile(userFolder() + savedName), "PITCH_P", "55");
        p = profileWith(p, "SERIAL_NUMBER", QByteArray::number(int(serial) + 3));
        p = profileWith(p, "BAUDRATE_COM2", QByteArray::number(int(baud) + 1));
        // Only the first field of the name, P55, is what the dialog shows in its question.
        QVERIFY(writeFile(userFolder() + "P55---Cam---Lens---58---X---1.0.0.xml", p));
        QVERIFY(press("profileButton_REFRESH"));
        QVERIFY(selectLocal("P55---Cam---Lens---58---X---1.0.0.xml"));
        QVERIFY(press("profileButton_LOAD"));
        QVERIFY(waitOpen("profileLoadDialog"));
        QVERIFY(waitStage("ask"));
        QCOMPARE(ui->read("profileLoadText", "text").toString(), QStringLiteral("Do you want to load [P55] ?"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("previewRow_PITCH_P") != nullptr; }, 3000));
        // A preview row reads name, current value, new value: with 40 on the gimbal it would be
        // "PITCH_P 40 55".
        QCOMPARE(ui->read("previewRow_PITCH_P", "rowText").toString(),
                 QStringLiteral("PITCH_P %1 55").arg(int(gimbalValue("PITCH_P"))));
        // The serial-number code shown as kept, the baud rate to be asked.
        QCOMPARE(ui->eval("profileLoadDialog.preview.rows.map(function (r) { return r.name + ':' + r.kind }).join(' ')")
                     .toString(),
                 QStringLiteral("PITCH_P:change BAUDRATE_COM2:baudrate SERIAL_NUMBER:kept"));
        // Three rows but two changes: PITCH_P and the baud rate count, the kept serial-number code
        // does not.
        QCOMPARE(ui->eval("profileLoadDialog.preview.changes").toInt(), 2);

        // YES, then NO to the baud rate: everything else loads.
        QVERIFY(ui->click("profileLoadButton_YES"));
        // YES does not start the writing when a baud rate would change; the dialog moves to a
        // second question first.
        QCOMPARE(ui->eval("profileLoadDialog.stage").toString(), QStringLiteral("baudrate"));
        // The new buttons are laid out before the click.
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->item("profileLoadButton_NO") && ui->read("profileLoadButton_YES", "x").toDouble() > 0; },
            3000));
        // Writes made while a full parameter read runs are refused: let any end first.
        QVERIFY(UiDriver::waitFor(
            [&] { return run.session->paramsReadyToSet() && !run.session->loadingParamsProcessing(); }, 30000));
        // Taken before the click on NO, because that click is what starts the writing. Taken
        // later, the mark could miss the write it is meant to catch.
        const int before = run.sim->log().lines().size();
        QVERIFY(ui->click("profileLoadButton_NO"));
        QCOMPARE(ui->eval("profileLoadDialog.stage").toString(), QStringLiteral("loading"));
        // Two changes less the refused baud rate leaves one value to write.
        QCOMPARE(ui->read("profileLoadText", "text").toString(), QStringLiteral("Writing 1 value..."));
        QVERIFY(!enabled("profileLoadButton_YES"));
        // Polls the simulator, so the wait ends when the value has arrived and not when the
        // application says it was sent.
        QVERIFY2(UiDriver::waitFor([&] { return gimbalValue("PITCH_P") == 55.0f; }, 15000),
                 "PITCH_P never reached the gimbal");
        QVERIFY2(waitClosed("profileLoadDialog", 20000), "the load dialog stayed open");
        QCOMPARE(gimbalValue("SERIAL_NUMBER"), serial);
        QCOMPARE(gimbalValue("BAUDRATE_COM2"), baud);
        // Only the one change was written.
        QStringList sets;
        for (const QString &line : run.sim->log().lines().mid(before)) {
            // The first section() keeps what follows the marker and the second cuts at the next
            // space, so "PARAM_SET(23) PITCH_P=55 ..." gives "PITCH_P=55".
            if (line.contains("PARAM_SET(23)"))
                sets << line.section("PARAM_SET(23) ", 1).section(' ', 0, 0);
        }
        // The whole list is compared, so a second write of the same value fails the test just as a
        // write of another parameter would.
        QCOMPARE(sets, QStringList{"PITCH_P=55"});
        // This time the log is searched from its beginning: neither value may have been written at
        // any time in the run so far.
        for (const QString &line : run.sim->log().lines()) {
            QVERIFY2(
                !(line.contains("PARAM_SET") && (line.contains("SERIAL_NUMBER=") || line.contains("BAUDRATE_COM2="))),
                qPrintable(line));
        }
    }

    void unreadableProfileFailsTheLoad()
    {
        // The length is given because the data starts with a zero byte; without it QByteArray
        // would stop there and the file would be empty. The 16 bytes are the two odd ones plus the
        // 14 characters of " not a profile".
        QVERIFY(writeFile(userFolder() + "Broken.xml", QByteArray("\x00\xff not a profile", 16)));
        // The file was written behind the application's back, so the list has to be read again
        // before the entry can be selected.
        QVERIFY(press("profileButton_REFRESH"));
        QVERIFY(selectLocal("Broken.xml"));
        QVERIFY(press("profileButton_LOAD"));
        QVERIFY(waitOpen("profileLoadDialog"));
        // The dialog says why: the reader's refusal with its line.
        QVERIFY(UiDriver::waitFor(
            [&] {
                return ui->read("profileLoadText", "text")
                    .toString()
                    .startsWith("Load profile failed:\nBroken.xml: line 1");
            },
            5000));
        QVERIFY(ui->click("profileLoadButton_OK"));
        QVERIFY(waitClosed("profileLoadDialog"));
    }

    void deleteActsOnOwnEntriesOnly()
    {
        // Kept for the check after the delete that the package's own Shared.xml is still there.
        const QString repo = packageFolder();
        // A default profile can be loaded but neither deleted nor overwritten. The same name is
        // selected again below as the user's own entry, where DELETE must be enabled.
        QVERIFY(selectLocal("Shared.xml", true));
        QVERIFY(!enabled("profileButton_DELETE"));
        QVERIFY(!enabled("profileButton_OVERWRITE"));
        QVERIFY(enabled("profileButton_LOAD"));
        // The default entry loads from its package folder, not from the user's.
        QVERIFY(press("profileButton_LOAD"));
        QVERIFY(waitOpen("profileLoadDialog"));
        QVERIFY(waitStage("ask"));
        // 42 is the PITCH_P of the package's file. The user's Shared.xml sets only YAW_P to 7, so
        // loading the wrong one would show 7 here.
        QCOMPARE(ui->eval("profileLoadDialog.preview.rows[0].profile").toString(), QStringLiteral("42"));
        // Cancelled, so the gimbal keeps its values for the slots that follow.
        QVERIFY(ui->click("profileLoadButton_CANCEL"));
        QVERIFY(waitClosed("profileLoadDialog"));

        QVERIFY(selectLocal("Shared.xml", false));
        QVERIFY(enabled("profileButton_DELETE"));
        QVERIFY(press("profileButton_DELETE"));
        QVERIFY(waitOpen("profileDeleteDialog"));
        QCOMPARE(ui->eval("profileDeleteDialog._content").toString(),
                 QStringLiteral("Do you want to delete [Shared.xml] ?"));
        QVERIFY(ui->click("profileDeleteButton_YES"));
        QVERIFY(waitClosed("profileDeleteDialog"));
        // The file of the user goes while the package file of the same name stays: the delete must
        // go by the selected entry, not by its name alone.
        QVERIFY(UiDriver::waitFor([&] { return !QFile::exists(userFolder() + "Shared.xml"); }, 3000));
        QVERIFY(QFile::exists(repo + "v1_2020/Shared.xml"));
        // The entry has to leave the list without a click on REFRESH.
        QVERIFY(UiDriver::waitFor([&] { return localEntry("Shared.xml", false) < 0; }, 3000));
        QVERIFY(localEntry("Shared.xml", true) >= 0);
    }

    void exportWritesBothFilesOrSaysItFailed()
    {
        QVERIFY(press("profileButton_EXPORT"));
        QVERIFY(waitOpen("exportDialog"));
        QVERIFY(ui->click("exportButton_EXPORT"));
        QVERIFY(waitOpen("exportDoneDialog"));
        // The same dialog reports success and failure; only the start of its text tells them
        // apart, so this prefix is compared with "EXPORT FAILED" further down.
        QVERIFY(ui->read("exportDoneText", "text").toString().startsWith("COMPLETED"));
        QVERIFY(QFile::exists(desktopFolder() + "/KorvelCustomerProfile.csv"));
        const QStringList exported = QDir(desktopFolder() + "/KorvelProfile").entryList({"*.xml"}, QDir::Files);
        // Exactly one file, which also makes the calls to first() below valid.
        QCOMPARE(exported.size(), 1);
        QVERIFY2(exported.first().startsWith("WREN U---camera---len---58---"), qPrintable(exported.first()));
        // An export holds 50 values, three more than the 47 of a profile saved with NEW.
        QCOMPARE(readFile(desktopFolder() + "/KorvelProfile/" + exported.first()).count("<Params "), 50);
        QVERIFY(ui->click("exportDoneButton_OK"));
        QVERIFY(waitClosed("exportDoneDialog"));

        // The export folder's place is taken by a file.
        removeTree(desktopFolder() + "/KorvelProfile");
        // With a plain file of that name in place the folder cannot be created. That holds even
        // when the tests run as root, whom a read-only folder would not stop.
        QVERIFY(writeFile(desktopFolder() + "/KorvelProfile", "in the way"));
        QVERIFY(press("profileButton_EXPORT"));
        QVERIFY(waitOpen("exportDialog"));
        QVERIFY(ui->click("exportButton_EXPORT"));
        QVERIFY(waitOpen("exportDoneDialog"));
        QVERIFY(ui->read("exportDoneText", "text").toString().startsWith("EXPORT FAILED"));
        QVERIFY(ui->click("exportDoneButton_OK"));
        QVERIFY(waitClosed("exportDoneDialog"));
        // Removes the obstacle so that the desktop folder is usable again after this slot.
        QFile::remove(desktopFolder() + "/KorvelProfile");
    }

    void importCopiesTheChosenFile()
    {
        QVERIFY(writeFile(TestEnv::tempRoot() + "/elsewhere/Imported.xml", profileOf({{"PITCH_P", "60"}})));
        // Well-formed XML that even mentions a parameter name, used at the end of this slot. It
        // has to be refused for not having the structure of a profile, not for a syntax error.
        QVERIFY(writeFile(TestEnv::tempRoot() + "/elsewhere/notes.xml", "<notes><line>PITCH_P is 40</line></notes>\n"));
        QVERIFY(press("profileButton_IMPORT"));
        QQuickItem *screen = ui->item("screenProfilesLocal");
        QVERIFY(screen);
        // Looked up as a plain QObject below the screen, because only its properties are read; the
        // window the user sees is the widget found further down.
        QObject *dialog = screen->findChild<QObject *>("profileImportDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Please choose a file"));
        QCOMPARE(dialog->property("nameFilters").toStringList(), (QStringList{"XML file (*.xml)", "All file (*)"}));
        // With a widget application the dialog is a real QFileDialog, shown
        // offscreen too: go to the folder and choose the file by keys.
        QFileDialog *files = nullptr;
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         // The search goes through all top-level widgets because the dialog is
                         // created by Qt Quick and hands out no pointer. The pointer found is used
                         // again for the second import, which shows the same dialog object.
                         for (QWidget *w : QApplication::topLevelWidgets()) {
                             if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                                 files = d;
                         }
                         return files != nullptr;
                     },
                     5000),
                 "the import dialog never showed");
        QCOMPARE(files->windowTitle(), QStringLiteral("Please choose a file"));
        // The object name of the name field inside Qt's own widget dialog. A native platform
        // dialog would have no such child.
        auto *nameEdit = files->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(nameEdit);
        // Typing a folder and pressing Return moves the dialog into that folder and does not
        // accept it, which is why the dialog must still be visible afterwards.
        QTest::keyClicks(nameEdit, TestEnv::tempRoot() + "/elsewhere");
        QTest::keyClick(nameEdit, Qt::Key_Return);
        QVERIFY(UiDriver::waitFor(
            [&] { return files->directory().absolutePath() == TestEnv::tempRoot() + "/elsewhere"; }, 5000));
        QVERIFY(files->isVisible());
        // Emptied first, or the file name would be added to whatever text the field still holds.
        nameEdit->clear();
        QTest::keyClicks(nameEdit, "Imported.xml");
        QTest::keyClick(nameEdit, Qt::Key_Return);
        QVERIFY(UiDriver::waitFor([&] { return !files->isVisible(); }, 5000));
        QVERIFY(UiDriver::waitFor([&] { return QFile::exists(userFolder() + "Imported.xml"); }, 5000));
        // The import is a plain copy: the bytes must be the same, not just the values.
        QCOMPARE(readFile(userFolder() + "Imported.xml"), readFile(TestEnv::tempRoot() + "/elsewhere/Imported.xml"));
        QVERIFY(UiDriver::waitFor([&] { return localEntry("Imported.xml", false) >= 0; }, 3000));
        // The folder is remembered for the next import.
        QSettings ini(QSettings::IniFormat, QSettings::UserScope, "Korvel", "Ostra-Desktop");
        QCOMPARE(ini.value("_urlImportProfile").toString(),
                 QUrl::fromLocalFile(TestEnv::tempRoot() + "/elsewhere").toString());

        // The next import starts in that folder; Escape imports nothing.
        QVERIFY(press("profileButton_IMPORT"));
        QVERIFY(UiDriver::waitFor([&] { return files->isVisible(); }, 5000));
        QVERIFY(UiDriver::waitFor(
            [&] { return files->directory().absolutePath() == TestEnv::tempRoot() + "/elsewhere"; }, 5000));
        // Listed before Escape is pressed and compared twice: after the cancelled import and again
        // after the refused file.
        const QStringList before = QDir(userFolder()).entryList(QDir::Files);
        QTest::keyClick(files, Qt::Key_Escape);
        QVERIFY(UiDriver::waitFor([&] { return !files->isVisible(); }, 5000));
        QCOMPARE(QDir(userFolder()).entryList(QDir::Files), before);

        // A file that is not a profile is refused, and the user is told why.
        // Chosen the way the import dialog hands a choice to the screen.
        QVERIFY(QMetaObject::invokeMethod(
            ui->item("screenProfilesLocal"), "importChosen",
            Q_ARG(QVariant, QUrl::fromLocalFile(TestEnv::tempRoot() + "/elsewhere/notes.xml").toString()),
            Q_ARG(QVariant, QUrl::fromLocalFile(TestEnv::tempRoot() + "/elsewhere").toString())));
        QVERIFY(waitOpen("profileRemindDialog"));
        QCOMPARE(ui->eval("profileRemindDialog._title").toString(), QStringLiteral("IMPORT"));
        // The text names the file and the reason, so both are checked, not just that some message
        // came up.
        const QString told = ui->read("profileRemindText", "text").toString();
        QVERIFY2(told.startsWith("Import failed:\nnotes.xml: not a profile"), qPrintable(told));
        QCOMPARE(QDir(userFolder()).entryList(QDir::Files), before);
        QCOMPARE(localEntry("notes.xml", false), -1);
        QVERIFY(ui->click("profileRemindButton_OK"));
        QVERIFY(waitClosed("profileRemindDialog"));
    }

    void cloudLogInListAndUpload()
    {
        run.server->routeBody("/svc/testLI.asp", "<html>Login successful!</html>");
        run.server->routeBody("/svc/TestUser.asp", "<html>UserProfilesResultcloud1.xml----</html>");
        run.server->routeBody("/svc/testServerPost.asp", "<html>good</html>");
        QVERIFY(ui->click("profilesTabCloud"));
        QVERIFY(waitShown("screenProfilesCloud"));
        QVERIFY(waitShown("cloudLoginPanel"));
        QVERIFY(!enabled("cloudLoginButton"));
        QVERIFY(ui->click("cloudEmailField"));
        // Selects whatever the field already holds, so the typed address replaces it.
        QTest::keyClick(ui->window(), Qt::Key_A, Qt::ControlModifier);
        // The plus sign is there on purpose: in a form body a bare + means a space, so the address
        // only arrives intact if it was percent-encoded.
        type("me+1@example.com");
        QVERIFY(ui->click("cloudPasswordField"));
        type("secret");
        QVERIFY(enabled("cloudLoginButton"));
        QVERIFY(ui->click("cloudLoginButton"));
        QVERIFY2(waitShown("cloudListPanel", 10000), "never logged in");
        // value(0) yields an empty entry when there was no request or no field, so a missing login
        // request fails the comparison instead of crashing the test.
        QCOMPARE(LocalHttpServer::formFields(run.server->requestsFor("/svc/testLI.asp").value(0).body).value(0).second,
                 QStringLiteral("me+1@example.com"));
        QVERIFY(
            UiDriver::waitFor([&] { return ui->read("cloudEntry_0", "entryName").toString() == "cloud1.xml"; }, 5000));
        // entryCloud is 1 for a profile the service holds and 0 for a local one; the next slot
        // relies on both values.
        QCOMPARE(ui->read("cloudEntry_0", "entryCloud").toInt(), 1);

        int local = -1;
        for (int i = 0; ui->item(QStringLiteral("cloudEntry_%1").arg(i)); ++i) {
            if (ui->read(QStringLiteral("cloudEntry_%1").arg(i), "entryName").toString() == "Imported.xml")
                local = i;
        }
        // Row 0 is the service's cloud1.xml, so a local entry must come later. The same test
        // catches -1, when the entry was not found at all.
        QVERIFY(local > 0);
        QVERIFY(ui->click(QStringLiteral("cloudEntry_%1").arg(local)));
        QCOMPARE(ui->read("cloudTransferButton", "_header").toString(), QStringLiteral("UPLOAD"));
        QVERIFY(ui->click("cloudTransferButton"));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("cloudStatusLine", "text").toString() == "Upload successful..."; }, 10000));
        // In the upload's form the first field is the profile text and the second the file name,
        // so the order of the fields is part of what is checked.
        const auto fields = LocalHttpServer::formFields(
            run.server->requestsFor("/svc/testServerPost.asp").value(0).body);
        QCOMPARE(fields.value(1).second, QStringLiteral("Imported.xml"));
        QVERIFY(fields.value(0).second.contains("PITCH_P"));

        // An error page that happens to say "good" is a failed upload, and the line says why.
        LocalHttpServer::Response broken;
        broken.status = 500;
        broken.body = "<html>good</html>";
        run.server->route("/svc/testServerPost.asp", broken);
        // Both upload addresses answer with the error, because a second upload of a name the
        // service was already sent may use the one for replacing a file.
        run.server->route("/svc/UserUpdateSameFileName.asp", broken);
        // The login's listing and the first upload's refresh, answered and shown.
        QVERIFY(UiDriver::waitFor([&] { return run.server->requestsFor("/svc/TestUser.asp").size() == 2; }, 10000));
        const QObject *cloud = run.engine->rootContext()->contextProperty("cloud_profile").value<QObject *>();
        // Waits until no reply is outstanding, so the rows no longer change between looking up the
        // entry and clicking on it.
        QVERIFY(UiDriver::waitFor([&] { return TestEnv::repliesSettled(cloud); }, TestEnv::kSettleMs));
        const int lists = 2;
        // Looked up again: the refresh after the first upload may have moved the row found
        // earlier.
        for (int i = 0; ui->item(QStringLiteral("cloudEntry_%1").arg(i)); ++i) {
            if (ui->read(QStringLiteral("cloudEntry_%1").arg(i), "entryName").toString() == "Imported.xml")
                local = i;
        }
        QVERIFY(ui->click(QStringLiteral("cloudEntry_%1").arg(local)));
        QCOMPARE(ui->read("cloudTransferButton", "_header").toString(), QStringLiteral("UPLOAD"));
        QVERIFY(ui->click("cloudTransferButton"));
        QVERIFY(UiDriver::waitFor(
            [&] {
                // Both the prefix and the status must be there: the failure has to come from HTTP
                // 500, although the body contains the word for success.
                const QString line = ui->read("cloudStatusLine", "text").toString();
                return line.startsWith("Upload failed: ") && line.contains("answered HTTP 500");
            },
            10000));
        // A failed upload must not ask for a new listing, so the count stays at the two requests
        // from before.
        QCOMPARE(run.server->requestsFor("/svc/TestUser.asp").size(), lists);
        QVERIFY(ui->click("cloudEntry_0"));
        // A row of the service turns the same button from UPLOAD into DOWNLOAD.
        QCOMPARE(ui->read("cloudTransferButton", "_header").toString(), QStringLiteral("DOWNLOAD"));
        QVERIFY(ui->click("profilesTabLocal"));
        QVERIFY(waitShown("screenProfilesLocal"));
    }

    // Back on the cloud view the login holds; REFRESH shows what the service
    // holds now, SYNC asks before replacing a profile this device has, the
    // model reads as in the local view, and after LOG OUT a refused login is
    // told right under the form.
    void cloudRefreshSyncAndLogOut()
    {
        // A name as long as the ones users save: camera and lens spelled out.
        const QString trip = QStringLiteral("Trip---Alpha7 IV---FE 24-70mm F2.8 GM II---58---3A1F00C2---1.2.3.xml");
        // The two versions differ in one value, so the file's content shows later whether the
        // local one was kept or replaced.
        const QByteArray mine = profileOf({{"PITCH_P", "44"}});
        const QByteArray theirs = profileOf({{"PITCH_P", "5"}});
        QVERIFY(writeFile(userFolder() + trip, mine));
        // The service does not list the long-named profile yet. It must therefore appear first as
        // a local row only, and as a cloud row after the answer is changed and REFRESH is clicked.
        run.server->routeBody("/svc/TestUser.asp", "<html>UserProfilesResultcloud1.xml----</html>");
        // In the answer to a download of all profiles each name is followed by "||", then the
        // content, then "----".
        run.server->routeBody("/svc/testServerDownLoadAllProfiles.asp",
                              "All_Profiles_Result" + trip.toUtf8() + "||" + theirs + "----");
        QVERIFY(ui->click("profilesTabCloud"));
        QVERIFY2(waitShown("cloudListPanel"), "the login did not hold for the run");
        QVERIFY(!ui->isShown("cloudLoginPanel"));
        // Searches by name and by origin, because after the refresh the same file name is listed
        // once for the service and once for this device.
        auto cloudEntry = [&](const QString &name, int cloud) {
            for (int i = 0; ui->item(QStringLiteral("cloudEntry_%1").arg(i)); ++i) {
                const QString n = QStringLiteral("cloudEntry_%1").arg(i);
                if (ui->read(n, "entryName").toString() == name && ui->read(n, "entryCloud").toInt() == cloud)
                    return i;
            }
            return -1;
        };
        // Also waits for the refresh button, since a click while it is disabled would do nothing.
        QVERIFY(UiDriver::waitFor([&] { return cloudEntry(trip, 0) >= 0 && enabled("cloudRefreshButton"); }, 10000));
        QCOMPARE(cloudEntry(trip, 1), -1);

        run.server->routeBody("/svc/TestUser.asp",
                              "<html>UserProfilesResultcloud1.xml----" + trip.toUtf8() + "----</html>");
        QVERIFY(ui->click("cloudRefreshButton"));
        QVERIFY2(UiDriver::waitFor([&] { return cloudEntry(trip, 1) >= 0; }, 10000), "REFRESH did not list it");
        QVERIFY(ui->click(QStringLiteral("cloudEntry_%1").arg(cloudEntry(trip, 1))));
        // Kept until the end of the slot, where the local view must show the same model text for
        // the same file.
        const QString cloudModel = ui->read("cloudModel", "text").toString();
        QVERIFY2(cloudModel.startsWith("Model: ") && !cloudModel.startsWith("Model: H"), qPrintable(cloudModel));

        // SYNC: asked first; CANCEL sends nothing and keeps the local profile.
        QVERIFY(UiDriver::waitFor([&] { return enabled("cloudSyncButton"); }, 10000));
        QVERIFY(ui->click("cloudSyncButton"));
        QVERIFY(waitOpen("profileOverwriteDialog"));
        QVERIFY2(ui->eval("profileOverwriteDialog._content").toString().contains(trip),
                 qPrintable(ui->eval("profileOverwriteDialog._content").toString()));
        // The question, a long file name in it, stays clear of its buttons, also at the small window.
        const QSize before = ui->window()->size();
        // Checked at the normal size and at 720 x 540, where the long file name takes up more
        // lines.
        for (const QSize size : {before, QSize(720, 540)}) {
            ui->window()->resize(size);
            QVERIFY(UiDriver::waitFor([&] { return ui->window()->size() == size; }, 3000));
            // The sizes are read only after a new frame, so that they come from the layout for the
            // new window size.
            ui->waitForFrame();
            QQuickItem *dialog = ui->item("profileOverwriteDialog");
            auto *text = dialog->findChild<QQuickItem *>(QStringLiteral("dialogText"));
            QQuickItem *button = ui->item("profileOverwriteButton_CANCEL");
            QVERIFY(text && button);
            // The text is centred in its item, so its lower edge lies at half the sum of both
            // heights: 40 of text in an item of 100 covers 30 to 70, and (100 + 40) / 2 is 70.
            const qreal textBottom =
                text->mapToScene(QPointF(0, (text->height() + text->property("contentHeight").toReal()) / 2)).y();
            const qreal buttonTop = button->mapToScene(QPointF(0, 0)).y();
            // The second condition catches text taller than its item, which would spill out at the
            // top as well.
            QVERIFY2(textBottom <= buttonTop && text->property("contentHeight").toReal() <= text->height(),
                     qPrintable(QStringLiteral("%1x%2: text to %3, buttons from %4")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(textBottom)
                                    .arg(buttonTop)));
            QQuickItem *panel = dialog->property("panel").value<QQuickItem *>();
            // The panel grows with its text; its top must not leave the window.
            QVERIFY(panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).top() >= 0);
        }
        ui->window()->resize(before);
        QVERIFY(UiDriver::waitFor([&] { return ui->window()->size() == before; }, 3000));
        QVERIFY(ui->click("profileOverwriteButton_CANCEL"));
        QVERIFY(waitClosed("profileOverwriteDialog"));
        // Until the question is answered with YES, no download may have been requested. The count
        // of exactly one after YES builds on this.
        QVERIFY(run.server->requestsFor("/svc/testServerDownLoadAllProfiles.asp").isEmpty());
        QCOMPARE(readFile(userFolder() + trip), mine);
        QVERIFY(ui->click("cloudSyncButton"));
        QVERIFY(waitOpen("profileOverwriteDialog"));
        QVERIFY(ui->click("profileOverwriteButton_YES"));
        QVERIFY(waitClosed("profileOverwriteDialog"));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("cloudStatusLine", "text").toString() == "Sync successful..."; }, 10000));
        QCOMPARE(run.server->requestsFor("/svc/testServerDownLoadAllProfiles.asp").size(), 1);
        // The synced file is the received text with a newline at its end.
        QCOMPARE(readFile(userFolder() + trip), theirs + "\n");

        // LOG OUT, then a refused login: the line sits right under the form.
        QVERIFY(ui->click("cloudLogOutButton"));
        QVERIFY(waitShown("cloudLoginPanel"));
        QVERIFY(!ui->isShown("cloudListPanel"));
        // From here on the service refuses the login; the route replaces the successful answer set
        // in the slot before.
        run.server->routeBody("/svc/testLI.asp", "<html>Login failed!</html>");
        QVERIFY(ui->click("cloudPasswordField"));
        type("wrong");
        QVERIFY(UiDriver::waitFor([&] { return enabled("cloudLoginButton"); }, 5000));
        QVERIFY(ui->click("cloudLoginButton"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("cloudStatusLine", "text").toString() == "Login failed..."; },
                                  10000));
        QQuickItem *line = ui->item("cloudStatusLine");
        QQuickItem *button = ui->item("cloudLoginButton");
        // The gap between the button's lower edge and the top of the line. With a button 40 high
        // it must be from 0 to just under 80: below the form, yet close to it.
        const qreal below = line->mapToScene(QPointF(0, 0)).y() - button->mapToScene(QPointF(0, button->height())).y();
        QVERIFY2(below >= 0 && below < 2 * button->height(), qPrintable(QString::number(below)));
        // The line must really be visible, so a text set on a faded-out item is not enough.
        QVERIFY(UiDriver::waitFor([&] { return line->opacity() > 0.5; }, 5000));
        QVERIFY(ui->isShown("cloudLoginPanel"));

        QVERIFY(ui->click("profilesTabLocal"));
        QVERIFY(waitShown("screenProfilesLocal"));
        QVERIFY(selectLocal(trip));
        QCOMPARE(ui->read("profileModel", "text").toString(), cloudModel);
    }

    void predefinedUpdateShowsALensAndLoadsIt()
    {
        const QByteArray base = run.server->baseUrl().toUtf8();
        // main() points the reachability probe of the settings at this address, so the application
        // finds itself online without using the real network.
        run.server->routeBody("/probe", "reachable");
        // One release with one asset. Camera and lens are taken from the asset's name,
        // wu_Alpha7_24mm.xml giving Alpha7 and 24mm, and its download address leads back to this
        // server.
        run.server->routeBody("/api/repos/Korvel/WREN_U_Profiles/releases/latest",
                              "{\"tag_name\":\"v1.0.0\",\"body\":\"notes\",\"assets\":["
                              "{\"name\":\"wu_Alpha7_24mm.xml\",\"browser_download_url\":\""
                                  + base + "/asset/1\"}]}",
                              "application/json");
        // Makes the later wait for 33 meaningful: the value can only come from the load.
        QVERIFY(gimbalValue("YAW_P") != 33.0f);
        // The serial-number code is included to show that a predefined profile, like a local one,
        // cannot change it.
        run.server->routeBody("/asset/1", profileOf({{"YAW_P", "33"}, {"SERIAL_NUMBER", "1"}}));
        QVERIFY(ui->isShown("cameraButton"));
        QVERIFY(ui->click("cameraButton"));
        QVERIFY(waitOpen("cameraSelectingDialog"));
        QVERIFY(ui->click("predefinedButton_UPDATE"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("predefinedLens_0", "lensText").toString() == "Lens: 24mm"; },
                                   15000),
                 "no lens after UPDATE");
        QCOMPARE(ui->read("predefinedCameraName", "text").toString(), QStringLiteral("Alpha7"));
        // No lens is chosen yet. The click on the lens is what enables loading.
        QVERIFY(!enabled("predefinedButton_LOAD PROFILE"));
        QVERIFY(ui->click("predefinedLens_0"));
        QVERIFY(enabled("predefinedButton_LOAD PROFILE"));
        QVERIFY(ui->click("predefinedButton_LOAD PROFILE"));
        QVERIFY(waitOpen("profileLoadDialog"));
        QVERIFY(waitStage("ask"));
        // The profile has two values but only YAW_P counts as a change, as the serial-number code
        // is kept.
        QCOMPARE(ui->eval("profileLoadDialog.preview.changes").toInt(), 1);
        QVERIFY(ui->click("profileLoadButton_YES"));
        QVERIFY2(UiDriver::waitFor([&] { return gimbalValue("YAW_P") == 33.0f; }, 15000),
                 "YAW_P never reached the gimbal");
        QVERIFY(waitClosed("profileLoadDialog", 20000));
        // The camera dialog, from which the load was started, has to close as well after the load
        // dialog.
        QVERIFY(waitClosed("cameraSelectingDialog", 5000));
        QVERIFY(gimbalValue("SERIAL_NUMBER") != 1.0f);
    }

    // Qt Test calls this after the last slot, also when a slot has failed. The flag tells main()
    // that closing the window was intended and that the run got this far.
    void cleanupTestCase()
    {
        run.closeRequested = true;
        ui->window()->close();
    }
};

int main(int argc, char *argv[])
{
    // The service settings point at a loopback server whose port is fixed now,
    // before the application reads them.
    const quint16 port = freePort();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    {
        // The place where QSettings looks for this application's user settings on Linux, so the
        // values are read as if the user had set them.
        const QString ini = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Korvel/Ostra-Desktop.ini");
        QDir().mkpath(QFileInfo(ini).path());
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "FAIL: cannot write %s\n", qPrintable(ini));
            return 1;
        }
        // One arg() call replaces all three %1, so every service address gets the same loopback
        // base. The file is closed at the end of this block, before the application starts.
        f.write(QStringLiteral(
                    "[Services]\nCloudProfileBase=%1/svc/\nReachabilityProbe=%1/probe\nReleasesApiBase=%1/api/repos/\n")
                    .arg(base)
                    .toUtf8());
    }

    DesktopRun app;
    // Declared out here so the server outlives the prepare step that creates it; the callback
    // passed to exec() uses it after that.
    std::unique_ptr<LocalHttpServer> server;
    // The server has to listen on the port already written to the settings, so a failed listen()
    // ends the preparation with false instead of choosing another port.
    app.prepare = [&] {
        server = std::make_unique<LocalHttpServer>();
        if (!server->listen(port)) {
            std::fprintf(stderr, "FAIL: local profile service on port %u\n", unsigned(port));
            return false;
        }
        return true;
    };
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.firmware = app.find<FirmwareList>();
        run.server = server.get();
        run.sim = app.sim();
        const int failed = QTest::qExec(new UiProfiles, argc, argv);
        // Handed over only after the tests are finished, so DesktopRun learns that the window was
        // closed on purpose.
        app.closeRequested = run.closeRequested;
        // A run in which the window was never asked to close counts as one failure more, even if
        // every slot passed.
        return failed + (run.closeRequested ? 0 : 1);
    });
    return failures ? 1 : 0;
}

#include "tst_ui_profiles.moc"
