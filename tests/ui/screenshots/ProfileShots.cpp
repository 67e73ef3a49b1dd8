// Profile screens: the local view with defaults and own profiles and its
// dialogs, the change preview of a profile with several changes, the cloud
// view before and after logging in to a loopback profile service with its
// questions and messages, the predefined profiles, and the application-update
// dialog against a loopback update feed.
#include "ShotAreas.h"
#include "ShotRig.h"

#include "firmware/FirmwareList.h"
#include "session/Gimbal.h"
#include "session/GimbalSession.h"
#include "settings/ServiceConfig.h"
#include "support/LocalHttpServer.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Chosen once in prepare(), in host byte order, then used for the addresses in the settings and
// for each server started here. It must not change afterwards, as the settings already name it.
quint16 port = 0;
// Outlives profileShots() on purpose: appUpdateShots() adds its feed to the same server.
std::unique_ptr<LocalHttpServer> server;

// Writes one Params element for each row, in the order given, so {"PITCH_P", "41"} becomes
// Index="PITCH_P" Value="41". Nothing is escaped: names and values must be free of quotes and
// markup.
QByteArray profileOf(const QList<QPair<QByteArray, QByteArray>> &rows)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraProfiles>\n";
    for (const auto &r : rows)
        doc += "    <Params Index=\"" + r.first + "\" Value=\"" + r.second + "\"/>\n";
    return doc + "</OstraProfiles>\n";
}

// Creates missing folders and replaces an existing file. A short write counts as failure. The file
// is closed when f goes out of scope, so its bytes are on disk before the caller clicks on
// anything.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A plain picture standing in for a camera photo.
void cameraPicture(const QString &path, const QColor &body)
{
    QImage img(240, 160, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be filled before painting; the area around
    // the body stays transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(body);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(20, 40, 200, 110, 14, 14);
    // Reaches from y 25 to 45 and so overlaps the body, which starts at 40, leaving no gap. Both
    // circles are centred at y 95, the middle of the body's 40 to 150.
    p.drawRect(40, 25, 50, 20);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPoint(130, 95), 44, 44);
    p.setBrush(QColor(80, 120, 160));
    p.drawEllipse(QPoint(130, 95), 26, 26);
    // Painting must be finished before the image is saved. The file format follows from the suffix
    // of the path.
    p.end();
    img.save(path);
}

// Before the application reads its settings: the cloud service on loopback.
void prepare()
{
    // The address is zeroed, so it asks for port 0 and the system picks a free one; getsockname()
    // then tells which. If one of the calls fails, port stays 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    // Only the number is kept. The socket is closed so that the server in profileShots() can
    // listen on the same port.
    if (fd >= 0)
        ::close(fd);
    // XDG_CONFIG_HOME must be set, or the path would begin at the root folder. The values reach
    // the file at the latest when ini is destroyed at the end of this function, before the
    // application reads them.
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Korvel/Ostra-Desktop.ini", QSettings::IniFormat);
    ini.setValue(ServiceConfig::group() + "/CloudProfileBase", QStringLiteral("http://127.0.0.1:%1/svc/").arg(port));
    ini.setValue(ServiceConfig::group() + "/AppcastUrl", QStringLiteral("http://127.0.0.1:%1/updates.json").arg(port));
}

// Gives 0 for a parameter that is missing as well as for one whose value is not known yet, so
// callers cannot tell these from a real 0. A fraction is cut off.
int whole(const Gimbal *gimbal, const char *name)
{
    const GimbalParameter *p = gimbal->param(QLatin1String(name));
    return p && p->known() ? int(p->raw()) : 0;
}

// One long walk in which each step builds on the one before: the files written decide the counts
// waited for, and a dialog has to be gone before the next button is clicked. Moving or adding a
// profile changes the expected counts further down.
void profileShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    QQmlApplicationEngine &engine = rig.engine();
    // The number of sizes is up to the rig; the name does not limit it to two.
    auto atBothSizes = [&](const QString &name, const std::function<bool()> &ready = {}) {
        rig.atEverySize(name, ready);
    };
    // Gives a condition to poll. Opening is judged by isOpen, while closing is judged further down
    // by visible.
    auto dialogOpen = [&](const char *dialog) {
        return [&ui, dialog] { return ui.eval(QStringLiteral("%1.isOpen").arg(dialog)).toBool(); };
    };
    // A missing property or an object of another type gives null here, which the check below
    // catches before either pointer is used.
    auto *session = qobject_cast<GimbalSession *>(
        engine.rootContext()->contextProperty("gimbalSession").value<QObject *>());
    auto *firmware = qobject_cast<FirmwareList *>(
        engine.rootContext()->contextProperty("firmwareList").value<QObject *>());
    if (!rig.expect(session && firmware, "the session and the firmware list"))
        return;
    server = std::make_unique<LocalHttpServer>();
    if (!rig.expect(server->listen(port), "the loopback profile service"))
        return;
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0);

    // A firmware package for this gimbal's firmware with two default profiles.
    const Gimbal *gimbal = session->gimbal();
    // The gimbal's number, base mode and model are handed over first, because the package folder
    // below is built from the list's repository().
    firmware->getSerialNumber(whole(gimbal, "SERIAL_NUMBER"));
    firmware->getSerialBaseMode(gimbal->baseMode());
    firmware->load_xml_local(gimbal->modelCode());
    // Only the low six bits of the last number count: with 1, 2 and 70 the text is 1.2.6, since 70
    // & 63 is 6. The same text goes into the folder and file names below.
    const QString fw = QStringLiteral("%1.%2.%3")
                           .arg(whole(gimbal, "VERSION_X"))
                           .arg(whole(gimbal, "VERSION_Y"))
                           .arg(whole(gimbal, "VERSION_Z") & 63);
    const QString package = firmware->catalogueRoot() + firmware->repository() + "/v" + fw + "_2024-01-10/";
    writeFile(package + "ProfileWrenU-" + fw + ".xml", profileOf({{"PITCH_P", "41"}}));
    writeFile(package + "Heavy camera---Default---Default---58---0---" + fw + ".xml", profileOf({{"PITCH_P", "60"}}));

    // The user's own, one of them changing several parameters, a baud rate and
    // the serial-number code (kept).
    const QString user = data + "/user_profiles/";
    // The common tail of the user's file names. Name, camera and lens come before it, separated by
    // three hyphens; with firmware 1.2.6 the tail ends in ---1.2.6.xml.
    const QString ownFw = "---58---3A1F00C2---" + fw + ".xml";
    writeFile(user + "Studio---Alpha7 IV---FE 24-70mm F2.8 GM II" + ownFw,
              profileOf({{"PITCH_P", "55"},
                         {"ROLL_P", "48"},
                         {"YAW_P", "62"},
                         {"PITCH_I", "12"},
                         {"YAW_D", "9"},
                         {"GYRO_LPF", "3"},
                         {"PITCH_FOLLOW", "30"},
                         {"YAW_FOLLOW", "25"},
                         {"TRAVEL_MAX_PIT", "80"},
                         {"RC_YAW_MODE", "1"},
                         {"BAUDRATE_COM2", "3"},
                         {"SERIAL_NUMBER", "7"}}));
    writeFile(user + "Run and gun---GH6---12-35mm" + ownFw, profileOf({{"PITCH_P", "30"}}));
    writeFile(user + "Long lens telephoto on a windy hilltop---R5---RF 100-500mm" + ownFw,
              profileOf({{"PITCH_P", "70"}}));
    // A bare name without camera, lens or firmware parts. The failed upload further down finds the
    // profile by exactly this name.
    writeFile(user + "Imported.xml", profileOf({{"PITCH_P", "20"}}));

    rig.openPage("menuProfiles", "screenProfilesLocal");
    // Two default profiles from the package and four of the user's own.
    rig.expect(UiDriver::waitFor([&] { return ui.read("profileCount", "text").toString() == "6"; }, 5000),
               "six profiles listed");
    // The position depends on how the list is sorted, so the row is looked up by name. Rows are
    // numbered without gaps, and the first number without an item ends the loop.
    int studio = -1;
    for (int i = 0; ui.item(QStringLiteral("profileEntry_%1").arg(i)); ++i) {
        if (ui.read(QStringLiteral("profileEntry_%1").arg(i), "entryName").toString().startsWith("Studio---"))
            studio = i;
    }
    ui.click(QStringLiteral("profileEntry_%1").arg(studio));
    atBothSizes("20-profiles-local", [&] { return rig.shownInFull("screenProfilesLocal"); });

    ui.click("profileButton_LOAD");
    atBothSizes("21-profile-change-preview", dialogOpen("profileLoadDialog"));
    // The end of the list: the baud rate and the kept serial-number code.
    auto toEnd = [&] {
        // Measured anew on each call, since a resize changes the heights: rows 900 high in a view
        // of 300 scroll to 600.
        if (QQuickItem *rows = ui.item("profilePreviewList"))
            rows->setProperty("contentY", rows->property("contentHeight").toReal() - rows->height());
    };
    rig.atEverySize("21-profile-change-preview-end", dialogOpen("profileLoadDialog"), toEnd);
    // YES: the separate question before a baud rate changes.
    ui.click("profileLoadButton_YES");
    // The Studio profile has a BAUDRATE_COM2 row, which brings up this stage; the other profiles
    // written here have none.
    atBothSizes("21-profile-change-preview-baudrate",
                [&] { return ui.eval("profileLoadDialog.stage").toString() == "baudrate"; });
    ui.eval("profileLoadDialog._answer('CANCEL')");
    // The same dialog is opened again for the next profile, so it has to be fully gone first.
    UiDriver::waitFor([&] { return !ui.eval("profileLoadDialog.visible").toBool(); }, 5000);

    // A profile cut short: refused with its line.
    writeFile(user + "Cut short.xml",
              profileOf({{"PITCH_P", "55"}, {"ROLL_P", "40"}}).left(profileOf({{"PITCH_P", "55"}}).size() - 10));
    // The file just written breaks off in its second row. A document with one row ends in a
    // closing tag and line break of 17 characters; cutting 10 leaves 7, which in the two-row
    // document are four spaces and "<Pa".
    ui.click("profileButton_REFRESH");
    rig.expect(UiDriver::waitFor([&] { return ui.read("profileCount", "text").toString() == "7"; }, 5000),
               "seven profiles listed");
    for (int i = 0; ui.item(QStringLiteral("profileEntry_%1").arg(i)); ++i) {
        if (ui.read(QStringLiteral("profileEntry_%1").arg(i), "entryName").toString().startsWith("Cut short"))
            ui.click(QStringLiteral("profileEntry_%1").arg(i));
    }
    ui.click("profileButton_LOAD");
    // A refusal appears in the same dialog as the preview, so isOpen alone would also accept the
    // preview; the stage tells them apart.
    atBothSizes("21-profile-load-refused", [&] {
        return ui.eval("profileLoadDialog.isOpen").toBool()
            && ui.eval("profileLoadDialog.stage").toString() == "failed";
    });
    ui.eval("profileLoadDialog._answer('OK')");
    UiDriver::waitFor([&] { return !ui.eval("profileLoadDialog.visible").toBool(); }, 5000);

    // The save form, filled in.
    ui.click("profileButton_NEW");
    rig.expect(UiDriver::waitFor(dialogOpen("profileSaveDialog"), 5000), "the save form");
    const char *fields[][2] = {{"profileNameField", "Interview"},
                               {"profileCameraField", "Alpha7 IV"},
                               {"profileLensField", "FE 24-70mm F2.8 GM II"}};
    // The texts are set directly rather than typed. A field that is not found is passed over and
    // stays as it was.
    for (const auto &f : fields) {
        if (QQuickItem *field = ui.item(f[0]))
            field->setProperty("text", QString::fromLatin1(f[1]));
    }
    atBothSizes("25-profile-save-form", dialogOpen("profileSaveDialog"));
    ui.eval("profileSaveDialog.close()");
    UiDriver::waitFor([&] { return !ui.eval("profileSaveDialog.visible").toBool(); }, 5000);

    // The local view's questions and the export, each as its button opens it.
    auto closed = [&](const char *dialog) {
        // Unlike dialogOpen, this waits on the spot, up to five seconds, and returns the outcome.
        return UiDriver::waitFor([&] { return !ui.eval(QStringLiteral("%1.visible").arg(dialog)).toBool(); }, 5000);
    };
    // The cut-short profile was the last one clicked, so Studio is selected again for the buttons
    // below.
    for (int i = 0; ui.item(QStringLiteral("profileEntry_%1").arg(i)); ++i) {
        if (ui.read(QStringLiteral("profileEntry_%1").arg(i), "entryName").toString().startsWith("Studio---"))
            ui.click(QStringLiteral("profileEntry_%1").arg(i));
    }
    ui.click("profileButton_OVERWRITE");
    atBothSizes("26-profile-overwrite-question", dialogOpen("profileSaveOverwriteDialog"));
    // CANCEL here and in the delete question keeps the Studio file, which the sync question needs
    // later: the cloud's list names the same profile.
    ui.click("profileSaveOverwriteButton_CANCEL");
    rig.expect(closed("profileSaveOverwriteDialog"), "the overwrite question to close");
    ui.click("profileButton_DELETE");
    atBothSizes("26-profile-delete-question", dialogOpen("profileDeleteDialog"));
    ui.click("profileDeleteButton_CANCEL");
    rig.expect(closed("profileDeleteDialog"), "the delete question to close");
    ui.click("profileButton_EXPORT");
    atBothSizes("27-export", dialogOpen("exportDialog"));
    ui.click("exportButton_EXPORT");
    atBothSizes("27-export-done", dialogOpen("exportDoneDialog"));
    ui.click("exportDoneButton_OK");
    rig.expect(closed("exportDoneDialog"), "the export notice to close");
    // An import of a file that is not a profile, refused with the reason.
    writeFile(data + "/elsewhere/notes.xml", "<notes>tilt 40</notes>\n");
    // Calls the page's own handler with the file and its folder, in place of a file dialog.
    // Functions written in QML take their arguments as QVariant. The file lies outside
    // user_profiles, so it does not add to the profiles listed.
    if (QQuickItem *local = ui.item("screenProfilesLocal"))
        QMetaObject::invokeMethod(local, "importChosen",
                                  Q_ARG(QVariant, QUrl::fromLocalFile(data + "/elsewhere/notes.xml").toString()),
                                  Q_ARG(QVariant, QUrl::fromLocalFile(data + "/elsewhere").toString()));
    atBothSizes("28-profile-import-refused", dialogOpen("profileRemindDialog"));
    ui.click("profileRemindButton_OK");
    rig.expect(closed("profileRemindDialog"), "the import message to close");

    server->routeBody("/svc/testLI.asp", "<html>Login successful!</html>");
    // Four hyphens separate the profiles and three the parts within a name. The first one equals
    // the local Studio file; the other two exist in the cloud only.
    server->routeBody("/svc/TestUser.asp",
                      "<html>UserProfilesResultStudio---Alpha7 IV---FE 24-70mm F2.8 GM II" + ownFw.toUtf8()
                          + "----Handheld walk---FX3---FE 16-35mm F4" + ownFw.toUtf8()
                          + "----Car mount---BMPCC 6K---Sigma 18-35mm" + ownFw.toUtf8() + "----</html>");
    ui.click("profilesTabCloud");
    rig.expect(UiDriver::waitFor([&] { return ui.isShown("cloudLoginPanel"); }, 5000), "the cloud login");
    if (QQuickItem *email = ui.item("cloudEmailField"))
        email->setProperty("text", "operator@example.com");
    if (QQuickItem *password = ui.item("cloudPasswordField"))
        password->setProperty("text", "secret");
    atBothSizes("22-profiles-cloud-login", [&] { return ui.isShown("cloudLoginPanel"); });
    // 0 means faded out and 1 fully shown; the loops below wait for exactly these ends, so no
    // picture catches the line halfway.
    auto statusLine = [&] { return ui.read("cloudStatusLine", "opacity").toDouble(); };
    // A refused login: the line right under the form, while it is shown in full.
    server->routeBody("/svc/testLI.asp", "<html>Login failed!</html>");
    // The line fades by itself, so the login is tried again at each size instead of showing one
    // state at all of them.
    for (const QSize &s : rig.sizes()) {
        rig.resize(s);
        // Without this wait the line left from the previous size could pass for the new answer,
        // and a click could come while a request is still running.
        rig.expect(
            UiDriver::waitFor([&] { return statusLine() == 0.0 && !ui.eval("cloudProfiles.busy").toBool(); }, 5000),
            "the status line to fade");
        ui.click("cloudLoginButton");
        rig.shot("22-profiles-cloud-login-failed" + ShotRig::tag(s), [&] { return statusLine() == 1.0; });
    }
    rig.resize(rig.sizes().value(0));
    // Replaces the refusal set above, so the same form now logs in.
    server->routeBody("/svc/testLI.asp", "<html>Login successful!</html>");
    ui.click("cloudLoginButton");
    // The count is checked along with the panel, because the panel may be shown before the list
    // has arrived.
    auto cloudList = [&] {
        return ui.isShown("cloudListPanel") && ui.read("cloudProfileCount", "text").toString() == "8";
    };
    rig.expect(UiDriver::waitFor(cloudList, 10000), "the cloud list after logging in");
    ui.click("cloudEntry_1");
    atBothSizes("23-profiles-cloud", cloudList);
    // SYNC asks first: the cloud holds a profile of the same name as this device.
    ui.click("cloudSyncButton");
    atBothSizes("23-profiles-cloud-sync-question", dialogOpen("profileOverwriteDialog"));
    ui.click("profileOverwriteButton_CANCEL");
    rig.expect(closed("profileOverwriteDialog"), "the sync question to close");
    // A failed upload's line, with the reason the client gave.
    LocalHttpServer::Response broken;
    broken.status = 500;
    broken.body = "<html>Internal Server Error</html>";
    // Only the upload address answers with the error; login and list keep their routes.
    server->route("/svc/testServerPost.asp", broken);
    // Imported.xml is on this device but not in the cloud's answer, so the transfer button uploads
    // it.
    for (int i = 0; ui.item(QStringLiteral("cloudEntry_%1").arg(i)); ++i) {
        if (ui.read(QStringLiteral("cloudEntry_%1").arg(i), "entryName").toString() == "Imported.xml")
            ui.click(QStringLiteral("cloudEntry_%1").arg(i));
    }
    for (const QSize &s : rig.sizes()) {
        rig.resize(s);
        rig.expect(
            UiDriver::waitFor([&] { return statusLine() == 0.0 && !ui.eval("cloudProfiles.busy").toBool(); }, 5000),
            "the status line to fade");
        ui.click("cloudTransferButton");
        rig.shot("23-profiles-cloud-failed" + ShotRig::tag(s), [&] { return statusLine() == 1.0; });
    }
    // A service that refuses the connection: told at once.
    server.reset();
    for (const QSize &s : rig.sizes()) {
        rig.resize(s);
        rig.expect(UiDriver::waitFor([&] { return !ui.eval("cloudProfiles.busy").toBool(); }, 5000), "no request");
        ui.click("cloudRefreshButton");
        // The line of the failed upload may still be showing, so its text is checked as well as
        // its opacity.
        rig.shot("23-profiles-cloud-refused" + ShotRig::tag(s), [&] {
            return statusLine() == 1.0 && ui.read("cloudStatusLine", "text").toString().startsWith("Refresh failed");
        });
    }
    // The new server starts without any routes and has to use the old port, which the application
    // took from its settings.
    server = std::make_unique<LocalHttpServer>();
    rig.expect(server->listen(port), "the loopback service back");
    rig.resize(rig.sizes().value(0));
    ui.click("profilesTabLocal");
    rig.expect(UiDriver::waitFor([&] { return rig.shownInFull("screenProfilesLocal"); }, 5000), "the local profiles");

    // Predefined profiles of the Wren U, as UPDATE would have fetched them.
    const QString predefined = data + "/Wren_U_Profiles/";
    // Three lenses for one camera and one for another. The part after wu_ matches the names of the
    // two pictures below.
    for (const char *n : {"wu_Alpha7_24mm.xml", "wu_Alpha7_35mm.xml", "wu_Alpha7_85mm.xml", "wu_GH6_12-35mm.xml"})
        writeFile(predefined + n, profileOf({{"PITCH_P", "50"}}));
    cameraPicture(predefined + "Alpha7.png", QColor(70, 70, 76));
    cameraPicture(predefined + "GH6.png", QColor(40, 40, 44));
    ui.click("cameraButton");
    // The files and pictures are all in place before the click; the lens is chosen only once the
    // dialog has come to rest.
    rig.expect(UiDriver::waitFor([&] { return dialogOpen("cameraSelectingDialog")() && rig.settled(); }, 20000),
               "the predefined profiles");
    ui.click("predefinedLens_1");
    atBothSizes("24-predefined-profiles", dialogOpen("cameraSelectingDialog"));
    ui.eval("cameraSelectingDialog.close()");
    UiDriver::waitFor([&] { return !ui.eval("cameraSelectingDialog.visible").toBool(); }, 5000);
}

// The application-update dialog, driven by its flow against a loopback
// update feed: a newer version with its notes, then a download the server
// does not have.
void appUpdateShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    // The server is made in profileShots(), so that area has to run first; without it there is
    // nothing to answer the request.
    if (!rig.expect(server != nullptr, "the loopback update feed"))
        return;
    const QByteArray base = QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8();
    // Version 99.1 is there to be newer than the running application, which leads to the
    // "available" state below. The doubled backslash leaves an escaped line break inside the JSON
    // text, so the notes show as two lines.
    server->routeBody("/updates.json",
                      "{\"updates\": {\"linux\": {\"latest-version\": \"99.1\", \"download-url\": \"" + base
                          + "/OstraDesktop-99.1.deb\", \"changelog\": \"Cloud profiles: refresh, log out and a sync "
                            "that asks first.\\nThe settings export waits for every value.\"}}}",
                      "application/json");
    ui.eval("usr_dialog_update_app._show_app('New version app OstraDesktop', '', layoutInfor._dialog_infor_height,"
            " layoutInfor._dialog_infor_width * 1.3, 'app_update', '', '')");
    // The dialog can be open before the feed has answered, so the state of the flow is awaited
    // too.
    rig.atEverySize("5-app-update-dialog", [&] {
        return ui.eval("usr_dialog_update_app.isOpen").toBool()
            && ui.eval("appUpdateFlow.stateName").toString() == "available";
    });
    // UPGRADE: the installer is not on the server.
    ui.click("appUpdateButton_UPGRADE");
    // No route exists for the .deb file named in the feed, so the download fails.
    rig.atEverySize("5-app-update-download-failed",
                    [&] { return ui.eval("appUpdateFlow.stateName").toString() == "failed"; });
    ui.eval("usr_dialog_update_app.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_update_app.visible").toBool(); }, 3000),
               "the application-update dialog to close");
}

// prepare() is registered only here, though the feed address it writes serves the next area as
// well.
const bool profiles = ShotAreas::add({"profiles", 10, &prepare, &profileShots});
// Comes after the profiles area, whose server it uses.
const bool appUpdate = ShotAreas::add({"app update", 15, nullptr, &appUpdateShots});

} // namespace
