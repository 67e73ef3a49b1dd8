// The scene graph backend choice: made from what the display offers, and on
// a real X server without direct rendering (Xvfb, as on remote and GPU-less
// machines) the software renderer, chosen without loading an OpenGL driver
// or starting any thread.

#include "app/RendererChoice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Checks the choice in two ways: a table feeds platform names and extension lists to the pure
// decision function, and a second test asks a real Xvfb for its extensions and passes the answer
// to the same function. Two helpers read /proc for the thread count and the mapped driver
// libraries. Their values before and after the query are compared to show that it left neither
// behind.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Shared objects of OpenGL drivers mapped into this process.
QStringList driversLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList out;
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    // Read in one go because files under /proc report a size of zero. The path is the text after
    // the last space of a line.
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains("_dri.so") || line.contains("libLLVM") || line.contains("libGLX_mesa"))
            out.append(QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1)));
    // One library is mapped in several pieces, each with its own line, so its path turns up more
    // than once.
    out.removeDuplicates();
    return out;
}

} // namespace

class RendererChoiceTest : public QObject
{
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<bool>("software");
        // On xcb an empty list means software, and any one of the three extensions in the rows
        // below is enough to avoid it.
        QTest::newRow("X without direct rendering") << "xcb" << QStringList() << true;
        QTest::newRow("X with DRI3") << "xcb" << QStringList{"DRI3"} << false;
        QTest::newRow("X with DRI2 only") << "xcb" << QStringList{"DRI2"} << false;
        QTest::newRow("X with NVIDIA's GLX") << "xcb" << QStringList{"NV-GLX"} << false;
        QTest::newRow("offscreen") << "offscreen" << QStringList() << true;
        QTest::newRow("Wayland: Qt's default") << "wayland" << QStringList() << false;
    }
    void choice()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, extensions);
        QFETCH(bool, software);
        QCOMPARE(RendererChoice::softwareFor(platform, extensions), software);
    }

    void xvfbGetsTheSoftwareRendererWithoutAnyDriver()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        // A display number no other server holds.
        int number = 0;
        // Starting from the process id keeps parallel runs apart: id 1234 starts at 200 + 234 =
        // 434. A lock file or a socket alone marks a number as taken.
        for (number = 200 + int(QCoreApplication::applicationPid() % 500); number < 1200; ++number)
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
                && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                break;
        QProcess server;
        server.setProgram(xvfb);
        server.setArguments({QStringLiteral(":%1").arg(number), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")});
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start();
        QVERIFY(server.waitForStarted(10000));
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        // Also stops waiting when the server ends early. The next check then tells that case from
        // a socket that appeared.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket) || server.state() != QProcess::Running, 20000);
        QVERIFY2(server.state() == QProcess::Running, "Xvfb ended");
        // Must be set before the query, which finds its server through this variable.
        qputenv("DISPLAY", QStringLiteral(":%1").arg(number).toLatin1());

        // Both baselines are taken after the server has started, so anything that launching it
        // added to this process is not blamed on the query.
        const QStringList driversBefore = driversLoaded();
        const int threadsBefore = threadCount();
        // An empty list could also come from a failed connection; this flag tells the two apart.
        bool reached = false;
        const QStringList extensions = RendererChoice::directRenderingExtensions(&reached);
        QVERIFY(reached);
        QCOMPARE(extensions, QStringList());
        QVERIFY(RendererChoice::softwareFor(QStringLiteral("xcb"), extensions));
        QCOMPARE(threadCount(), threadsBefore);
        QCOMPARE(driversLoaded(), driversBefore);

        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }
};

QTEST_MAIN(RendererChoiceTest)
#include "tst_rendererchoice.moc"
