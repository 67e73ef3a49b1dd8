// ostra-cli's flash run in this process beside the virtual gimbal, so that
// what the gimbal's port receives can be set against the tool's reset-line
// sequence, which a pseudo-terminal cannot carry: the synchronisation byte
// must wait until the sequence has ended, also for the models that need the
// lines before every attempt.
#include "cli/CliOptions.h"
#include "cli/CliRunner.h"
#include "firmware/BootloaderFlasher.h"
#include "sim/GimbalSimulator.h"
#include "support/CliRun.h"
#include "support/HexFixtures.h"
#include "support/ResetLineWitness.h"
#include "support/TestEnv.h"

#include <QtTest>

class CliFlashLinesTest : public QObject
{
    Q_OBJECT
private slots:
    void synchronisesOnlyAfterTheLines_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("linesEachAttempt");
        QTest::newRow("lines once") << "wren-u" << false;
        QTest::newRow("lines before every attempt (model 108)") << "lapwing-2axis" << true;
    }

    void synchronisesOnlyAfterTheLines()
    {
        QFETCH(QString, model);
        QFETCH(bool, linesEachAttempt);
        CliRun::SimSetup setup;
        setup.tweak = [&](SimConfig &c) {
            GimbalModel::find(model, &c.model);
            // The first byte is lost: a second attempt has to follow.
            c.faults.bootloader.lostSyncs = 1;
        };
        auto sim = CliRun::startSim(setup);
        QVERIFY(sim);
        const QByteArray image = HexFixtures::pattern(1500, 21);
        const QString hex = HexFixtures::writeFile(QStringLiteral("lines.hex"),
                                                   HexFixtures::hexText({{0x08000000, image}}));

        CliOptions options;
        QString error;
        QVERIFY2(CliOptions::parse({"--port", sim->serialPath(), "--json", "flash", hex}, &options, &error),
                 qPrintable(error));
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        ResetLineWitness witness(sim->serial());
        const int code = CliRunner(options, outStream, errStream).run();
        outStream.flush();
        errStream.flush();
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
        QCOMPARE(BootloaderFlasher::needsLinesEachAttempt(sim->config().model.systemId), linesEachAttempt);

        QString why;
        QVERIFY2(witness.followsTheLines(linesEachAttempt, &why), qPrintable(why));
    }
};

QTEST_MAIN(CliFlashLinesTest)
#include "tst_cli_flash_lines.moc"
