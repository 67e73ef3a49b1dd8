// Runs the application against the in-process virtual gimbal and saves
// pictures of its screens into the folder given as the first argument. Not a
// test: a person looks at the pictures (tools/screenshots.sh runs it under
// Xvfb). Each screen area has its own file here and adds itself (ShotAreas).
//   ui_screenshots <folder> [--sizes 1000x750,720x540] [--only area,area]
#include "ShotAreas.h"
#include "ShotRig.h"

#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"
#include "settings/ServiceConfig.h"
#include "support/DesktopRun.h"

#include <QDir>
#include <QQuickWindow>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

QList<QSize> parseSizes(const QString &list)
{
    QList<QSize> sizes;
    for (const QString &s : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList wh = s.split(QLatin1Char('x'));
        const int w = wh.value(0).toInt(), h = wh.value(1).toInt();
        if (wh.size() == 2 && w > 0 && h > 0)
            sizes << QSize(w, h);
    }
    return sizes;
}

// Nothing here reaches the internet: every service address the program does
// not serve itself points at a closed loopback port.
void servicesOnLoopback()
{
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Korvel/Ostra-Desktop.ini", QSettings::IniFormat);
    const QString closed = QStringLiteral("http://127.0.0.1:9/");
    for (const char *key : {"ReleasesApiBase", "RawFileHost", "ReachabilityProbe", "AppcastUrl", "CloudProfileBase"})
        ini.setValue(ServiceConfig::group() + "/" + key, closed);
}

} // namespace

int main(int argc, char *argv[])
{
    QString out = QDir::currentPath() + "/screenshots";
    QList<QSize> sizes = {QSize(1000, 750), QSize(720, 540)};
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--sizes" && i + 1 < argc)
            sizes = parseSizes(QString::fromLocal8Bit(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (!a.startsWith("-"))
            out = a;
    }
    if (sizes.isEmpty()) {
        std::fprintf(stderr, "ui_screenshots: --sizes wants WxH[,WxH...]\n");
        return 2;
    }
    QDir().mkpath(out);
    QList<ShotArea> areas;
    for (const ShotArea &a : ShotAreas::all()) {
        // The shell brings the application to the dashboard: every area needs it.
        if (only.isEmpty() || only.contains(QLatin1String(a.name)) || a.order == 0)
            areas << a;
    }

    servicesOnLoopback();
    for (const ShotArea &a : areas) {
        if (a.prepare)
            a.prepare();
    }

    DesktopRun app;
    std::unique_ptr<ShotRig> rig;
    BootloaderFlasher *flasher = nullptr;
    // The manual upgrade page offers CAM UPGRADE.
    app.gimbal.camera = true;
    app.prepare = [&] {
        app.serial()->setLineSequenceStep(1);
        flasher = app.find<BootloaderFlasher>();
        if (flasher)
            flasher->setSyncInterval(150);
        return true;
    };
    // The areas close the window when they are done.
    app.closeRequested = true;
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        rig = std::make_unique<ShotRig>(*app.engine(), *app.sim(), flasher, out, sizes);
        for (const ShotArea &a : areas) {
            std::printf("-- %s\n", a.name);
            std::fflush(stdout);
            a.run(*rig);
        }
        rig->ui().window()->close();
        return 0;
    });
    if (!rig)
        return failures ? failures : 1;
    std::printf("%d pictures saved, %d not as planned\n", rig->saved(), int(rig->failures().size()));
    for (const QString &f : rig->failures())
        std::printf("  NOT as planned: %s\n", qPrintable(f));
    return failures == 0 && rig->failures().isEmpty() && rig->saved() > 0 ? 0 : 1;
}
