// The information page with its recording preferences, the changes of this
// session (opened from the settings page), and a recording replayed under
// the replay bar, at every size.
#include "ShotAreas.h"
#include "ShotRig.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>

namespace {

void changesShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    rig.openPage("menuSettings", "screenSettings");
    // Two edits, as a user makes them, so the list has rows to show.
    ui.eval("Gimbal.param('PITCH_P').write(Gimbal.param('PITCH_P').value + 3)");
    ui.eval("Gimbal.param('GYRO_LPF').write(Gimbal.param('GYRO_LPF').value + 1)");
    rig.expect(UiDriver::waitFor([&] { return ui.eval("Gimbal.changes.count").toInt() >= 2; }, 10000),
               "the two changes listed");
    rig.expect(ui.click("changesEntry"), "the CHANGES entry");
    rig.atEverySize("changes", [&] {
        return rig.shownInFull("changesDialog") && ui.item("changeRow_PITCH_P") && ui.item("changeRow_GYRO_LPF");
    });
    ui.eval("Gimbal.changes.revertAll()");
    rig.expect(UiDriver::waitFor([&] { return ui.eval("Gimbal.changes.count").toInt() == 0; }, 10000),
               "the changes reverted");
    rig.expect(ui.click("changesButton_CLOSE"), "the panel's CLOSE");
    UiDriver::waitFor([&] { return !ui.isShown("changesDialog"); }, 5000);
}

// The recording preferences sit at the end of the scrolling column.
void scrollToRecordings(UiDriver &ui)
{
    QQuickItem *panel = ui.item("recordingPanel");
    QQuickItem *view = panel && panel->parentItem() && panel->parentItem()->parentItem()
        ? panel->parentItem()->parentItem()->parentItem()
        : nullptr;
    if (view && view->inherits("QQuickFlickable"))
        view->setProperty("contentY", qMax(0.0, view->property("contentHeight").toDouble() - view->height()));
}

void infoShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    changesShots(rig);
    rig.openPage("menuInfo", "screenInfo");
    rig.atEverySize("info", [&] {
        return rig.shownInFull("screenInfo") && rig.gimbalReady() && ui.item("infoFirmware")
            && ui.read("infoFirmware", "text").toString() != "---";
    });
    rig.atEverySize(
        "info-recordings",
        [&] { return rig.shownInFull("recordingPanel") && !ui.read("recordingNow", "text").toString().isEmpty(); },
        [&] { scrollToRecordings(ui); });
}

// Last: the replay lets go of the gimbal.
void replayShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    rig.openPage("menuMonitor", "screenMonitor");
    // What the tool has recorded of this run: the recording under way, else the newest one.
    QString file = ui.eval("sessionRecorder.currentFile").toString();
    if (file.isEmpty()) {
        const QDir folder(ui.eval("sessionRecorder.folder").toString());
        const QStringList files = folder.entryList({"*.tlog"}, QDir::Files, QDir::Time);
        if (!files.isEmpty())
            file = folder.filePath(files.first());
    }
    rig.expect(!file.isEmpty(), "a recording of this run");
    // Frames on the disk (the recorder writes once a second).
    rig.expect(UiDriver::waitFor([&] { return QFileInfo(file).size() > 20000; }, 15000), "a recording on disk");
    rig.expect(ui.eval(QString("sessionReplay.open('%1')").arg(file)).toBool(), "the recording opened");
    rig.expect(UiDriver::waitFor([&] { return ui.eval("Gimbal.connected").toBool(); }, 10000), "replayed gimbal");
    ui.eval("sessionReplay.speed = 2");
    rig.atEverySize("replay", [&] {
        return rig.shownInFull("replayBar") && ui.eval("Gimbal.attitude.known").toBool()
            && ui.eval("sessionReplay.position").toInt() > 500;
    });
}

const bool info = ShotAreas::add({"information", 45, nullptr, &infoShots});
const bool replay = ShotAreas::add({"replay", 99, nullptr, &replayShots});

} // namespace
