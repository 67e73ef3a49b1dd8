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
#include "support/TestEnv.h"

#include <QLoggingCategory>
#include <QtTest>

namespace {

// What happened on the tool's side and on the gimbal's, in one order.
QStringList *g_events = nullptr;
QtMessageHandler g_previous = nullptr;

void recordLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_events && qstrcmp(context.category, "ostra.support") == 0 && text.startsWith("serial: reset lines")) {
        if (text.endsWith("driven"))
            g_events->append(QStringLiteral("lines"));
        else
            g_events->append(QStringLiteral("lines end"));
    }
    if (g_previous)
        g_previous(type, context, text);
}

bool onlySyncBytes(const QByteArray &block)
{
    return !block.isEmpty() && block.count(char(0x7F)) == block.size();
}

} // namespace

class CliFlashLinesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("ostra.support.info=true"));
        g_previous = qInstallMessageHandler(recordLines);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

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
        QStringList events;
        QObject::connect(sim->serial(), &SerialTransport::bytesReceived, [&](const QByteArray &block) {
            if (onlySyncBytes(block))
                events << QStringLiteral("sync");
        });
        const QByteArray image = HexFixtures::pattern(1500, 21);
        const QString hex = HexFixtures::writeFile(QStringLiteral("lines.hex"),
                                                   HexFixtures::hexText({{0x08000000, image}}));

        CliOptions options;
        QString error;
        QVERIFY2(CliOptions::parse({"--port", sim->serialPath(), "--json", "flash", hex}, &options, &error),
                 qPrintable(error));
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        g_events = &events;
        const int code = CliRunner(options, outStream, errStream).run();
        g_events = nullptr;
        outStream.flush();
        errStream.flush();
        QVERIFY2(code == 0, qPrintable(err));
        QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
        QCOMPARE(BootloaderFlasher::needsLinesEachAttempt(sim->config().model.systemId), linesEachAttempt);

        // Each synchronisation byte, and whether a whole line sequence came
        // between it and the one before.
        QVector<bool> linesBefore;
        bool inLines = false;
        bool completed = false;
        for (const QString &e : qAsConst(events)) {
            if (e == QLatin1String("lines")) {
                inLines = true;
            } else if (e == QLatin1String("lines end")) {
                inLines = false;
                completed = true;
            } else {
                QVERIFY2(!inLines,
                         qPrintable("a synchronisation byte arrived during the reset lines: " + events.join(", ")));
                linesBefore << completed;
                completed = false;
            }
        }
        QVERIFY2(linesBefore.size() >= 2, qPrintable(events.join(", ")));
        QVERIFY2(linesBefore.at(0), qPrintable(events.join(", ")));
        QVERIFY2(linesBefore.at(1) == linesEachAttempt, qPrintable(events.join(", ")));
    }
};

QTEST_MAIN(CliFlashLinesTest)
#include "tst_cli_flash_lines.moc"
