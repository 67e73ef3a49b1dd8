// Runs the application against the in-process virtual gimbal and saves
// pictures of its screens into the folder given as the first argument. Not a
// test: a person looks at the pictures (tools/screenshots.sh runs it under
// Xvfb). Each screen area has its own file here and adds itself (ShotAreas).
//   ui_screenshots <folder> [--sizes 1000x750,720x540] [--only area,area]
#include "ShotAreas.h"
#include "ShotRig.h"

#include "app/Startup.h"
#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"
#include "settings/ServiceConfig.h"
#include "sim/GimbalSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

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

    std::unique_ptr<GimbalSimulator> sim;
    std::unique_ptr<ShotRig> rig;
    BootloaderFlasher *flasher = nullptr;
    StartupHooks hooks;
    hooks.beforeExec = [&](QQmlApplicationEngine &engine, const QList<QObject *> &backend) {
        for (QObject *o : backend) {
            if (auto *p = qobject_cast<SerialLink *>(o)) {
                p->setAutoConnectInterval(2500);
                p->setLineSequenceStep(1);
            }
            if (auto *f = qobject_cast<BootloaderFlasher *>(o)) {
                flasher = f;
                f->setSyncInterval(150);
            }
        }
        SimConfig config;
        config.serial = true;
        config.registerExtraPort = true;
        config.camera = true; // the manual upgrade page offers CAM UPGRADE
        sim = std::make_unique<GimbalSimulator>();
        QString error;
        if (!sim->start(config, &error)) {
            std::fprintf(stderr, "ui_screenshots: virtual gimbal: %s\n", qPrintable(error));
            QTimer::singleShot(0, [] { QCoreApplication::exit(2); });
            return;
        }
        QTimer::singleShot(0, [&] {
            rig = std::make_unique<ShotRig>(engine, *sim, flasher, out, sizes);
            for (const ShotArea &a : areas) {
                std::printf("-- %s\n", a.name);
                std::fflush(stdout);
                a.run(*rig);
            }
            rig->ui().window()->close();
        });
    };
    const int code = runOstraDesktop(argc, argv, hooks);
    if (sim)
        sim->stop();
    if (!rig)
        return code ? code : 1;
    std::printf("%d pictures saved, %d not as planned\n", rig->saved(), int(rig->failures().size()));
    for (const QString &f : rig->failures())
        std::printf("  NOT as planned: %s\n", qPrintable(f));
    return code == 0 && rig->failures().isEmpty() && rig->saved() > 0 ? 0 : 1;
}
