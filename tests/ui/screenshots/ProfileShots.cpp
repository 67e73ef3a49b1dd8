// Profile screens: the local view with defaults and own profiles, the change
// preview of a profile with several changes, the cloud view before and after
// logging in to a loopback profile service, the predefined profiles, and the
// application-update dialog.
#include "ShotAreas.h"
#include "ShotRig.h"

#include "firmware/FirmwareList.h"
#include "session/messagesManager.h"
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

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

quint16 port = 0;
std::unique_ptr<LocalHttpServer> server;

QByteArray profileOf(const QList<QPair<QByteArray, QByteArray>> &rows)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraProfiles>\n";
    for (const auto &r : rows)
        doc += "    <Params Index=\"" + r.first + "\" Value=\"" + r.second + "\"/>\n";
    return doc + "</OstraProfiles>\n";
}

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
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(body);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(20, 40, 200, 110, 14, 14);
    p.drawRect(40, 25, 50, 20);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPoint(130, 95), 44, 44);
    p.setBrush(QColor(80, 120, 160));
    p.drawEllipse(QPoint(130, 95), 26, 26);
    p.end();
    img.save(path);
}

// Before the application reads its settings: the cloud service on loopback.
void prepare()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Korvel/Ostra-Desktop.ini", QSettings::IniFormat);
    ini.setValue(ServiceConfig::group() + "/CloudProfileBase", QStringLiteral("http://127.0.0.1:%1/svc/").arg(port));
}

void profileShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    QQmlApplicationEngine &engine = rig.engine();
    auto atBothSizes = [&](const QString &name, const std::function<bool()> &ready = {}) {
        rig.atEverySize(name, ready);
    };
    auto dialogOpen = [&](const char *dialog) {
        return [&ui, dialog] { return ui.eval(QStringLiteral("%1.isOpen").arg(dialog)).toBool(); };
    };
    auto *session = qobject_cast<messagesManager *>(
        engine.rootContext()->contextProperty("messagesManager").value<QObject *>());
    auto *firmware = qobject_cast<FirmwareList *>(
        engine.rootContext()->contextProperty("firmwareList").value<QObject *>());
    if (!rig.expect(session && firmware, "the session and the firmware list"))
        return;
    server = std::make_unique<LocalHttpServer>();
    if (!rig.expect(server->listen(port), "the loopback profile service"))
        return;
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0);

    // A firmware package for this gimbal's firmware with two default profiles.
    const QVariantList b = session->getBuffer();
    firmware->getSerialNumber(b.value(137).toInt());
    firmware->getSerialBaseMode(b.value(196).toInt());
    firmware->load_xml_local(b.value(140).toInt());
    const QString fw =
        QStringLiteral("%1.%2.%3").arg(b.value(134).toInt()).arg(b.value(135).toInt()).arg(b.value(136).toInt() & 63);
    const QString package = firmware->catalogueRoot() + firmware->repository() + "/v" + fw + "_2024-01-10/";
    writeFile(package + "ProfileWrenU-" + fw + ".xml", profileOf({{"PITCH_P", "41"}}));
    writeFile(package + "Heavy camera---Default---Default---58---0---" + fw + ".xml", profileOf({{"PITCH_P", "60"}}));

    // The user's own, one of them changing several parameters, a baud rate and
    // the serial-number code (kept).
    const QString user = data + "/user_profiles/";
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
    writeFile(user + "Imported.xml", profileOf({{"PITCH_P", "20"}}));

    rig.openPage("menuProfiles", "screenProfilesLocal");
    rig.expect(UiDriver::waitFor([&] { return ui.read("profileCount", "text").toString() == "6"; }, 5000),
               "six profiles listed");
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
        if (QQuickItem *rows = ui.item("profilePreviewList"))
            rows->setProperty("contentY", rows->property("contentHeight").toReal() - rows->height());
    };
    rig.atEverySize("21-profile-change-preview-end", dialogOpen("profileLoadDialog"), toEnd);
    // YES: the separate question before a baud rate changes.
    ui.click("profileLoadButton_YES");
    atBothSizes("21-profile-change-preview-baudrate",
                [&] { return ui.eval("profileLoadDialog.stage").toString() == "baudrate"; });
    ui.eval("profileLoadDialog._answer('CANCEL')");
    UiDriver::waitFor([&] { return !ui.eval("profileLoadDialog.visible").toBool(); }, 5000);

    // A profile cut short: refused with its line.
    writeFile(user + "Cut short.xml",
              profileOf({{"PITCH_P", "55"}, {"ROLL_P", "40"}}).left(profileOf({{"PITCH_P", "55"}}).size() - 10));
    ui.click("profileButton_REFRESH");
    rig.expect(UiDriver::waitFor([&] { return ui.read("profileCount", "text").toString() == "7"; }, 5000),
               "seven profiles listed");
    for (int i = 0; ui.item(QStringLiteral("profileEntry_%1").arg(i)); ++i) {
        if (ui.read(QStringLiteral("profileEntry_%1").arg(i), "entryName").toString().startsWith("Cut short"))
            ui.click(QStringLiteral("profileEntry_%1").arg(i));
    }
    ui.click("profileButton_LOAD");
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
    for (const auto &f : fields) {
        if (QQuickItem *field = ui.item(f[0]))
            field->setProperty("text", QString::fromLatin1(f[1]));
    }
    atBothSizes("25-profile-save-form", dialogOpen("profileSaveDialog"));
    ui.eval("profileSaveDialog.close()");
    UiDriver::waitFor([&] { return !ui.eval("profileSaveDialog.visible").toBool(); }, 5000);

    server->routeBody("/svc/testLI.asp", "<html>Login successful!</html>");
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
    ui.click("cloudLoginButton");
    auto cloudList = [&] {
        return ui.isShown("cloudListPanel") && ui.read("cloudProfileCount", "text").toString() == "8";
    };
    rig.expect(UiDriver::waitFor(cloudList, 10000), "the cloud list after logging in");
    ui.click("cloudEntry_1");
    atBothSizes("23-profiles-cloud", cloudList);
    // A failed upload's line, with the reason the client gave.
    auto statusLine = [&] { return ui.read("cloudStatusLine", "opacity").toDouble(); };
    for (const QSize &s : rig.sizes()) {
        rig.resize(s);
        if (QQuickItem *cloud = ui.item("screenProfilesCloud")) {
            cloud->setProperty("_failure",
                               QStringLiteral("http://profiles.example.com/svc/testServerPost.asp "
                                              "answered HTTP 500 (Internal Server Error)"));
            QMetaObject::invokeMethod(cloud, "outcome", Q_ARG(QVariant, false), Q_ARG(QVariant, QString()),
                                      Q_ARG(QVariant, QStringLiteral("Upload failed")));
        }
        rig.shot("23-profiles-cloud-failed" + ShotRig::tag(s), [&] { return statusLine() == 1.0; });
        rig.expect(UiDriver::waitFor([&] { return statusLine() == 0.0; }, 5000), "the status line to fade");
    }
    rig.resize(rig.sizes().value(0));
    ui.click("profilesTabLocal");
    rig.expect(UiDriver::waitFor([&] { return rig.shownInFull("screenProfilesLocal"); }, 5000), "the local profiles");

    // Predefined profiles of the Wren U, as UPDATE would have fetched them.
    const QString predefined = data + "/Wren_U_Profiles/";
    for (const char *n : {"wu_Alpha7_24mm.xml", "wu_Alpha7_35mm.xml", "wu_Alpha7_85mm.xml", "wu_GH6_12-35mm.xml"})
        writeFile(predefined + n, profileOf({{"PITCH_P", "50"}}));
    cameraPicture(predefined + "Alpha7.png", QColor(70, 70, 76));
    cameraPicture(predefined + "GH6.png", QColor(40, 40, 44));
    ui.click("cameraButton");
    rig.expect(UiDriver::waitFor([&] { return dialogOpen("cameraSelectingDialog")() && rig.settled(); }, 20000),
               "the predefined profiles");
    ui.click("predefinedLens_1");
    atBothSizes("24-predefined-profiles", dialogOpen("cameraSelectingDialog"));
    ui.eval("cameraSelectingDialog.close()");
    UiDriver::waitFor([&] { return !ui.eval("cameraSelectingDialog.visible").toBool(); }, 5000);
}

// The application-update dialog once its check has been answered (the
// appcast address points at a closed loopback port here).
void appUpdateShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    ui.eval("usr_dialog_update_app._show_app('New version app OstraDesktop', '', layoutInfor._dialog_infor_height,"
            " layoutInfor._dialog_infor_width * 1.3, 'app_update', '', '')");
    rig.atEverySize("5-app-update-dialog", [&] {
        const QString state = ui.eval("usr_dialog_update_app._state").toString();
        return ui.eval("usr_dialog_update_app.isOpen").toBool() && state != "checking" && state != "idle";
    });
    ui.eval("usr_dialog_update_app.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_update_app.visible").toBool(); }, 3000),
               "the application-update dialog to close");
}

const bool profiles = ShotAreas::add({"profiles", 10, &prepare, &profileShots});
const bool appUpdate = ShotAreas::add({"app update", 15, nullptr, &appUpdateShots});

} // namespace
