// ostra-cli --all against three virtual gimbals on the tool's search list:
// every gimbal served at once, one line each and a summary, files named by
// unique id, and an exit code that says whether all succeeded.
#include "session/ParameterTable.h"
#include "sim/GimbalSimulator.h"
#include "support/CliRun.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <vector>

using CliRun::Result;

namespace {

// Unique id of the gimbal started with this tag. Just the fifth group varies: tag 0 gives 22617,
// tag 2 gives 22619. The tests look for it in the tool's output as it stands and, with the spaces
// removed, as a file name.
QString uniqueId(int tag)
{
    return QStringLiteral("12599 - 20753 - 58 - 8249 - %1 - 140").arg(22617 + tag);
}

} // namespace

// init() starts three fresh simulators before each test, and the test then runs the tool once or
// twice with --all. The simulators are objects of this process, so the tool's report can be set
// against what the gimbals really hold: parameters, flash contents and bootloader state.
class CliFleetTest : public QObject
{
    Q_OBJECT
private:
    // The index is the gimbal's tag, so m_sims.at(i) belongs to uniqueId(i). The order must stay
    // that of init().
    std::vector<std::unique_ptr<GimbalSimulator>> m_sims;

private slots:
    void init()
    {
        m_sims.clear();
        for (int tag = 0; tag < 3; ++tag) {
            CliRun::SimSetup setup;
            // The runs below name no port, so the tool has to find the gimbals by itself.
            setup.registerPort = true;
            setup.uniqueIdTag = tag;
            m_sims.push_back(CliRun::startSim(setup));
            QVERIFY(m_sims.back());
            // PITCH_P becomes 30, 31 and 32. With a different value in each gimbal, a mix-up
            // between them shows in the saved files.
            m_sims.back()->gimbal()->changeParameter(ParameterTable::indexOf("PITCH_P"), 30 + tag);
        }
    }

    void cleanup() { m_sims.clear(); }

    void saveEveryGimbalIntoAFolder()
    {
        const QString dir = TestEnv::tempRoot() + QStringLiteral("/fleet-backup");
        // With --all the target is a folder that receives one file per gimbal. The test does not
        // create it.
        const Result r = CliRun::run({"--all", "--json", "params", "save", dir, "--format=param"}, 120000);
        QVERIFY2(r.code == 0, qPrintable(r.describe()));
        // Standard output must be one JSON object and nothing else: with other text around it the
        // parse fails and the counts below read 0.
        const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed()).object();
        QCOMPARE(o.value("succeeded").toInt(), 3);
        QCOMPARE(o.value("failed").toInt(), 0);
        QCOMPARE(o.value("gimbals").toArray().size(), 3);
        // Tag 0 is expected in 12599-20753-58-8249-22617-140.param. The newlines around the
        // parameter line make the match cover the whole line, so 30 is not found in 300.
        for (int tag = 0; tag < 3; ++tag) {
            QString name = uniqueId(tag);
            name.remove(' ');
            QFile f(dir + "/" + name + ".param");
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName() + "\n" + r.describe()));
            // Each file holds its own gimbal's values.
            QVERIFY(f.readAll().contains(QStringLiteral("\nPITCH_P          %1\n").arg(30 + tag).toLatin1()));
        }
        // Saving only reads: no gimbal may have been sent a parameter set.
        for (const auto &sim : m_sims)
            QVERIFY(CliRun::paramSets(*sim).isEmpty());
    }

    // One gimbal's bootloader refuses every data frame: the other two are
    // flashed, at the same time, and the run fails naming the one.
    void flashAllWithOneFailing()
    {
        FaultPlan nack;
        nack.bootloaderNackStage = int(BootloaderEmulator::NackWriteData);
        // Only the middle gimbal gets the fault, so a healthy one stands on either side of it in
        // the list.
        m_sims.at(1)->setFaultPlan(nack);
        const QByteArray image = HexFixtures::pattern(24000, 4);
        const QString hex = HexFixtures::writeFile(QStringLiteral("fleet.hex"),
                                                   HexFixtures::hexText({{0x08000000, image}}));
        // Highest number of gimbals seen in their bootloaders at the same moment. The callback
        // samples it while the tool runs, since afterwards nothing would show whether the flashes
        // overlapped.
        int mostAtOnce = 0;
        const Result r = CliRun::run({"--all", "flash", hex}, 240000, QByteArray(), [&](QProcess &) {
            int now = 0;
            for (const auto &sim : m_sims)
                now += sim->serial()->inBootloader() ? 1 : 0;
            mostAtOnce = qMax(mostAtOnce, now);
            return false;
        });
        // One failure among three is enough for exit code 1, even though the other two succeed.
        QVERIFY2(r.code == 1, qPrintable(r.describe()));
        const QString out = QString::fromLocal8Bit(r.out);
        // The report alone is not trusted: the emulated flash must hold the image byte for byte.
        for (int i : {0, 2}) {
            QVERIFY2(out.contains(QStringLiteral("%1  %2  WREN U  ok: flashed 24000 bytes and verified")
                                      .arg(m_sims.at(i)->serialPath(), uniqueId(i))),
                     qPrintable(r.describe()));
            QCOMPARE(m_sims.at(i)->serial()->bootloader().flashAt(0x08000000, image.size()), image);
        }
        QVERIFY2(out.contains(QStringLiteral("%1  %2  WREN U  FAILED: ").arg(m_sims.at(1)->serialPath(), uniqueId(1))),
                 qPrintable(r.describe()));
        // The address is the start of the image, so the very first write is the one reported.
        QVERIFY2(out.contains("refused the write at 0x08000000"), qPrintable(r.describe()));
        QVERIFY2(out.endsWith("3 gimbal(s): 2 succeeded, 1 failed\n"), qPrintable(r.describe()));
        // In parallel: all three were in their bootloaders at one moment.
        QCOMPARE(mostAtOnce, 3);
    }

    void infoAndLoadOnEveryGimbal()
    {
        const Result info = CliRun::run({"--all", "info"}, 120000);
        QVERIFY2(info.code == 0, qPrintable(info.describe()));
        for (int tag = 0; tag < 3; ++tag)
            QVERIFY2(info.out.contains(QStringLiteral("%1  %2  WREN U  ok: firmware 7.8.1 - Official\n")
                                           .arg(m_sims.at(tag)->serialPath(), uniqueId(tag))
                                           .toLocal8Bit()),
                     qPrintable(info.describe()));

        const QString file = TestEnv::tempRoot() + QStringLiteral("/house.param");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# the house settings\nPITCH_P 44\nYAW_P 45\n");
        // Closing writes the buffered text to disk before the tool, a separate process, opens the
        // file.
        f.close();
        const Result load = CliRun::run({"--all", "params", "load", file}, 120000);
        QVERIFY2(load.code == 0, qPrintable(load.describe()));
        QVERIFY2(load.out.endsWith("3 gimbal(s): 3 succeeded, 0 failed\n"), qPrintable(load.describe()));
        // None of the gimbals started with PITCH_P at 44 (they had 30, 31 and 32), so the value
        // can only come from the load.
        for (const auto &sim : m_sims) {
            QCOMPARE(int(sim->gimbal()->parameters().value(ParameterTable::indexOf("PITCH_P"))), 44);
            QCOMPARE(int(sim->gimbal()->parameters().value(ParameterTable::indexOf("YAW_P"))), 45);
        }
    }
};

QTEST_MAIN(CliFleetTest)
#include "tst_cli_fleet.moc"
