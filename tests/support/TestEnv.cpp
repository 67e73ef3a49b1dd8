/*
 * Small helpers for test paths, application identity and event-loop waits.
 */
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkReply>
#include <QSerialPort>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace TestEnv {

QString vectorPath(const QString &name)
{
    return QDir(QStringLiteral(OSTRA_VECTORS_DIR)).filePath(name);
}

QString tempRoot()
{
    const QString t = qEnvironmentVariable("OSTRA_TEST_TMP");
    return t.isEmpty() ? QDir::tempPath() : t;
}

QString portNameOf(const QString &path)
{
    // Building the port object opens nothing, so the device need not exist.
    return QSerialPort(path).portName();
}

void setApplicationIdentity()
{
    // Affects settings objects made afterwards, so call this before building the backend.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Ostra-Desktop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTRA_VERSION));
}

bool repliesSettled(const QObject *owner)
{
    // The search covers nested children as well. A null owner gives false, so a wait on it times
    // out instead of passing.
    return owner && owner->findChildren<QNetworkReply *>().isEmpty();
}

bool waitTicks(int intervalMs, int ticks, int timeoutMs)
{
    int fired = 0;
    QTimer witness;
    witness.setTimerType(Qt::PreciseTimer);
    QObject::connect(&witness, &QTimer::timeout, [&fired] { ++fired; });
    witness.start(intervalMs);
    // With an interval of 50 and 3 ticks this takes about 150 ms on an idle machine.
    return QTest::qWaitFor([&] { return fired >= ticks; }, timeoutMs);
}

} // namespace TestEnv
