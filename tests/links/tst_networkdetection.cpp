// How the Wi-Fi link finds the controller's network: the prefix rules over
// lists of interface entries, and once for real inside a network namespace
// this test creates (root only), where the test binary runs again as a helper
// so that QNetworkInterface sees the namespace's interfaces.
#include "links/NetworkDetection.h"
#include "links/WifiLink.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Only the presence of this variable counts, not its value. insideNetworkNamespace() sets it for
// the child process and main() tests it.
const char *const kHelperVariable = "OSTRA_NETWORK_DETECTION_HELPER";

// "<flags> <hardware address> <address,address>" per interface, ';' between
// interfaces; flags: u = up, l = loopback, - = neither.
QList<NetworkDetection::InterfaceEntry> parseInterfaces(const QString &spec)
{
    QList<NetworkDetection::InterfaceEntry> out;
    for (const QString &part : spec.split(';', Qt::SkipEmptyParts)) {
        // Fields are found by position between single spaces; a doubled space would shift the ones
        // after it. value() yields an empty string for a missing field instead of reading out of
        // range.
        const QStringList f = part.trimmed().split(' ');
        NetworkDetection::InterfaceEntry e;
        e.name = QStringLiteral("if%1").arg(out.size());
        e.up = f.value(0).contains('u');
        e.loopback = f.value(0).contains('l');
        e.hardwareAddress = f.value(1) == "none" ? QString() : f.value(1);
        e.addresses = f.value(2).split(',', Qt::SkipEmptyParts);
        out << e;
    }
    return out;
}

// Helper mode: what the real link chooses from this namespace's interfaces.
int runHelper(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WifiLink link;
    QSignalSpy asked(&link, &WifiLink::checkUDPNetwork);
    link.tryConnect(true);
    // The choice is read as soon as tryConnect() returns, without running exec(). The stream shows
    // in the link's own state, datagrams only through the signal, so the spy has to exist before
    // the call.
    const char *transport = link.isStreamTransport() ? "stream" : (asked.count() > 0 ? "datagram" : "none");
    // The parent compares the whole trimmed stdout with this line, so nothing else may be printed
    // there. Finding no network also exits with 0, which keeps "none" apart from a helper that
    // broke.
    std::printf("transport=%s\n", transport);
    return 0;
}

// True only for a program that started, ended within 20 seconds and returned 0. The list must not
// be empty, as its first entry is the program. The output holds stdout alone and stays untouched
// on a timeout or failed start.
bool run(const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(20000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A namespace that lives as long as this object.
struct Namespace
{
    QString name;
    bool created = false;
    explicit Namespace(const QString &n)
        : name(n)
    {
        // If the name is already taken the command fails, created stays false, and the destructor
        // leaves that other namespace alone.
        created = run({"ip", "netns", "add", name});
    }
    // QVERIFY, QCOMPARE and QSKIP leave the test function by returning, so the destructor also
    // removes the namespace after a failed or skipped run.
    ~Namespace()
    {
        if (created)
            run({"ip", "netns", "del", name});
    }
    // ip({"link", "set", "gimbal0", "up"}) runs `ip -n <name> link set gimbal0 up`, which acts
    // inside the namespace and not on the host.
    bool ip(const QStringList &args) { return run(QStringList{"ip", "-n", name} + args); }
};

} // namespace

class NetworkDetectionTest : public QObject
{
    Q_OBJECT
private slots:
    void prefixRules_data()
    {
        QTest::addColumn<QString>("interfaces");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("stream");
        const QString mac = QStringLiteral("02:11:22:33:44:55");
        QTest::newRow("10.10.10.5 selects the stream") << "u " + mac + " 10.10.10.5" << true << true;
        QTest::newRow("192.168.1.7 selects datagrams") << "u " + mac + " 192.168.1.7" << true << false;
        QTest::newRow("192.168.15.7 matches by text") << "u " + mac + " 192.168.15.7" << true << false;
        QTest::newRow("192.168.100.1 matches by text") << "u " + mac + " 192.168.100.1" << true << false;
        QTest::newRow("192.168.2.7 is no network") << "u " + mac + " 192.168.2.7" << false << false;
        QTest::newRow("10.10.1.5 is no network") << "u " + mac + " 10.10.1.5" << false << false;
        // The hardware address is not all zero and the IP address would select the stream, so only
        // the loopback flag can exclude this entry.
        QTest::newRow("loopback never counts") << "ul 00:00:00:00:00:01 10.10.10.5" << false << false;
        QTest::newRow("down never counts") << "- " + mac + " 192.168.1.7" << false << false;
        QTest::newRow("all-zero hardware address") << "u 00:00:00:00:00:00 192.168.1.7" << false << false;
        // An empty hardware address is accepted where an all-zero one is refused, so the two must
        // not be treated alike.
        QTest::newRow("no hardware address (tunnel)") << "u none 10.10.10.5" << true << true;
        QTest::newRow("IPv6 only") << "u " + mac + " fe80::1,2001:db8::1" << false << false;
        QTest::newRow("no interfaces") << "" << false << false;
        QTest::newRow("matching address after others")
            << "u " + mac + " 192.0.2.10;u " + mac + " fe80::2,192.168.1.20" << true << false;
        // The datagram network comes first in the list, so stopping at the first match would give
        // the wrong transport.
        QTest::newRow("stream network wins over a datagram one")
            << "u " + mac + " 192.168.1.7;u " + mac + " 10.10.10.9" << true << true;
    }
    void prefixRules()
    {
        QFETCH(QString, interfaces);
        QFETCH(bool, found);
        QFETCH(bool, stream);
        const NetworkDetection::Result r = NetworkDetection::detect(parseInterfaces(interfaces));
        QCOMPARE(r.networkFound, found);
        QCOMPARE(r.useStream, stream);
    }

    void insideNetworkNamespace()
    {
        if (::geteuid() != 0)
            QSKIP("creating a network namespace needs root; run the test as root to cover it");
        // The process id keeps test runs that go on at the same time from claiming one name.
        Namespace ns(QStringLiteral("ostra-links-%1").arg(QCoreApplication::applicationPid()));
        if (!ns.created)
            QSKIP("'ip netns add' is not permitted here");
        // A dummy interface where the kernel has them, else one end of a veth pair.
        QString dev = QStringLiteral("gimbal0");
        if (!ns.ip({"link", "add", dev, "type", "dummy"})) {
            dev = QStringLiteral("gimbalv0");
            if (!ns.ip({"link", "add", dev, "type", "veth", "peer", "name", "gimbalv1"}))
                QSKIP("neither a dummy nor a veth interface can be created here");
            // A veth end has carrier only while its peer is up as well.
            QVERIFY(ns.ip({"link", "set", "gimbalv1", "up"}));
        }
        // New interfaces start down, and a down interface is never chosen.
        QVERIFY(ns.ip({"link", "set", dev, "up"}));

        const QList<QPair<QString, QString>> cases = {
            {"10.10.10.5/24", "stream"}, {"192.168.1.7/24", "datagram"}, {"192.168.2.7/24", "none"}};
        for (const auto &c : cases) {
            QVERIFY(ns.ip({"addr", "flush", "dev", dev}));
            QVERIFY(ns.ip({"addr", "add", c.first, "dev", dev}));
            QString out;
            // `ip netns exec` starts this same binary inside the namespace, and `env` sets the
            // variable for that child alone, so the parent stays in test mode.
            QVERIFY(run({"ip", "netns", "exec", ns.name, "env", QString::fromLatin1(kHelperVariable) + "=1",
                         QCoreApplication::applicationFilePath()},
                        &out));
            QCOMPARE(out.trimmed(), "transport=" + c.second);
        }
    }
};

int main(int argc, char *argv[])
{
    // Tested before anything else: without this branch the child would run the tests again and
    // start children of its own. It also comes ahead of the QCoreApplication below, because
    // runHelper() creates one and a process may hold only one.
    if (qEnvironmentVariableIsSet(kHelperVariable))
        return runHelper(argc, argv);
    QCoreApplication app(argc, argv);
    NetworkDetectionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkdetection.moc"
