// The serial link on real QSerialPorts over pseudo-terminals: scan order,
// auto-connect, the write gate of upgrade mode, port settings, the read path,
// the reset lines, the stored records and a device that goes away.
#include "links/SerialLink.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "sim/PseudoTerminal.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <thread>

namespace {

// Runs whatever is already posted; with no timer running nothing else can follow.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Two frames of ../shared/vectors/mavlink-frames.jsonl: "tool heartbeat v2" and
// "custom heartbeat fixed addressing". The link never parses them; they only
// make the exchange look like the real one.
const QByteArray kToolHeartbeat = QByteArray::fromHex("fd09000000f0fa0000000000000006080004035e59");
const QByteArray kGimbalHeartbeat = QByteArray::fromHex("fd090000070afa000000050000001a000004031ed4");

// A heartbeat from the gimbal's own component, which the search listens for.
QByteArray gimbalHeartbeat(uint8_t seq)
{
    mavlink::Heartbeat hb;
    hb.type = 26;
    hb.mavlink_version = 3;
    mavlink_message_t msg;
    hb.pack(msg);
    MavlinkFrame::finalize(msg, 10, 154, seq, false);
    return MavlinkFrame::toBytes(msg);
}

std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>(SerialLink::settingsOrganisation(), SerialLink::settingsApplication());
}

// The name QSerialPort itself gives a device path ("/dev/pts/3" -> "pts/3").
QString portNameOf(const QString &path)
{
    QSerialPort p;
    p.setPortName(path);
    return p.portName();
}

QStringList systemPortNames()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

QStringList asStrings(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &v : list)
        out << v.toString();
    return out;
}

// The far side of a pseudo-terminal: collects what the link wrote and, when it
// has a reply, answers every chunk it sees with it (a gimbal answering our
// heartbeat with its own).
class FarSide : public QObject
{
    Q_OBJECT
public:
    explicit FarSide(QByteArray reply = {})
        : m_reply(std::move(reply))
    {
        connect(&m_poll, &QTimer::timeout, this, &FarSide::poll);
        m_poll.start(5);
    }
    PseudoTerminal pty;
    QByteArray received;
    QString name() const { return portNameOf(pty.slavePath()); }
    void poll()
    {
        const QByteArray got = pty.read();
        if (got.isEmpty())
            return;
        received += got;
        if (!m_reply.isEmpty())
            pty.write(m_reply);
    }

private:
    QByteArray m_reply;
    QTimer m_poll;
};

// Signals with the shapes of the session's and the flasher's outputs.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void messageReadyToSendToLink(const char *buf, uint len);
    void updateFW_write_to_comport_ready(const char *buf, uint len);
};

void send(Emitter &e, void (Emitter::*sig)(const char *, uint), const QByteArray &bytes)
{
    (e.*sig)(bytes.constData(), uint(bytes.size()));
}

speed_t outputSpeed(const PseudoTerminal &pty)
{
    termios t{};
    ::tcgetattr(pty.masterFd(), &t); // a master reports its slave's settings
    return ::cfgetospeed(&t);
}

// Bytes waiting in the device for whoever opens it next.
int queuedInDevice(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        n = -1;
    ::close(fd);
    return n;
}

QSerialPort *portOf(SerialLink &link)
{
    return link.findChild<QSerialPort *>();
}

} // namespace

class SerialPortTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnv::setApplicationIdentity(); }

    void init()
    {
        store()->clear();
        store()->sync();
    }

    void scanListsSavedPortFirst_data()
    {
        // Extra ports A, B, C are pseudo-terminals; "SYS" stands for the system's
        // own ports in the system's order, "GONE" for a path that does not exist.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");
        QTest::newRow("setting absent") << "-"
                                        << ""
                                        << "SYS";
        QTest::newRow("no saved port") << "A,B,C"
                                       << ""
                                       << "SYS,A,B,C";
        QTest::newRow("saved second") << "A,B,C"
                                      << "B"
                                      << "B,SYS,A,C";
        QTest::newRow("saved last") << "A,B,C"
                                    << "C"
                                    << "C,SYS,A,B";
        QTest::newRow("saved port absent") << "A,B,C"
                                           << "ttyGONE9"
                                           << "SYS,A,B,C";
        QTest::newRow("missing and repeated entries") << "A,GONE,B,A,C"
                                                      << ""
                                                      << "SYS,A,B,C";
    }
    void scanListsSavedPortFirst()
    {
        QFETCH(QString, extra);
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        PseudoTerminal a, b, c;
        QVERIFY(a.isOpen() && b.isOpen() && c.isOpen());
        const QMap<QString, QString> path = {
            {"A", a.slavePath()}, {"B", b.slavePath()}, {"C", c.slavePath()}, {"GONE", "/dev/ostra-no-such-port"}};
        if (extra != "-") {
            QStringList paths;
            for (const QString &k : extra.split(','))
                paths << path.value(k);
            store()->setValue(SerialLink::extraPortsSettingsKey(), paths);
        }
        if (!saved.isEmpty())
            store()->setValue("SerialPort/Portname", path.contains(saved) ? portNameOf(path.value(saved)) : saved);
        store()->sync();

        QStringList want;
        for (const QString &k : expected.split(','))
            want << (k == "SYS" ? systemPortNames() : QStringList{portNameOf(path.value(k))});

        SerialLink link;
        QSignalSpy names(&link, &SerialLink::updatePortname);
        link.update_portname();
        QCOMPARE(names.count(), 1);
        QCOMPARE(asStrings(names.at(0).at(0).toList()), want);
        QCOMPARE(link.get_ports_count(), want.size());
        // A scan only reads the store.
        QCOMPARE(store()->value("SerialPort/Portname").toString(),
                 saved.isEmpty() ? QString() : (path.contains(saved) ? portNameOf(path.value(saved)) : saved));
    }

    // Every candidate is listened to at once: two silent ports and a busy one
    // listed before the gimbal's delay nothing, the busy one is reported at
    // once, and the losers are released as soon as the gimbal has answered.
    void searchListensToEveryPortAtOnce()
    {
        FarSide silentA, silentB, answering(gimbalHeartbeat(1));
        PseudoTerminal busy;
        QSerialPort holder;
        holder.setPortName(busy.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        store()->setValue(
            SerialLink::extraPortsSettingsKey(),
            QStringList{silentA.pty.slavePath(), busy.slavePath(), silentB.pty.slavePath(), answering.pty.slavePath()});
        store()->sync();

        SerialLink link; // the real 8 s listening time
        QCOMPARE(link.autoConnectInterval(), 8000);
        QByteArray fromGimbal;
        int announced = 0;
        // What the session does: on hardwareConnected it starts sending its heartbeat.
        connect(&link, &SerialLink::hardwareConnected, [&] {
            ++announced;
            link.send_message_to_comport(kToolHeartbeat.constData(), uint(kToolHeartbeat.size()));
        });
        connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) { fromGimbal += d; });
        QSignalSpy failed(&link, &SerialLink::auto_connect_failed);

        QElapsedTimer clock;
        clock.start();
        link.start_auto_connect();
        QVERIFY(link.isAutoConnectRunning());
        // The busy port is reported before anything was waited for.
        const QString busyName = portNameOf(busy.slavePath());
        QVERIFY2(!link.scanFailures().filter(busyName + QLatin1String(" is busy")).isEmpty(),
                 qPrintable(link.scanFailures().join('\n')));
        QVERIFY(link.searchedPorts().contains(silentA.name()));
        QVERIFY(link.searchedPorts().contains(answering.name()));

        QTRY_VERIFY_WITH_TIMEOUT(fromGimbal.contains(gimbalHeartbeat(1)), 5000);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(announced, 1);
        QCOMPARE(link.get_connected_portname(), answering.name());
        QVERIFY(link.get_serial_status());
        QCOMPARE(link.currentPortName(), answering.name());
        QVERIFY(!link.isAutoConnectRunning());
        QVERIFY(link.searchedPorts().isEmpty());
        QCOMPARE(failed.count(), 0);
        // Both silent ports heard the tool while it searched...
        QTRY_VERIFY(silentA.received.contains(kToolHeartbeat) && silentB.received.contains(kToolHeartbeat));
        // ...and are free again: another program can open them now.
        for (FarSide *silent : {&silentA, &silentB}) {
            QSerialPort other;
            other.setPortName(silent->pty.slavePath());
            QVERIFY2(other.open(QIODevice::ReadWrite), qPrintable(silent->name()));
        }
        // The winner keeps carrying the gimbal's bytes to the session.
        fromGimbal.clear();
        answering.pty.write(gimbalHeartbeat(2));
        QTRY_VERIFY(fromGimbal.contains(gimbalHeartbeat(2)));
    }

    // Two gimbals answering in the same moment: the last good port wins.
    void lastGoodPortWinsATie_data()
    {
        QTest::addColumn<int>("saved");
        QTest::newRow("saved listed first") << 0;
        QTest::newRow("saved listed second") << 1;
    }
    void lastGoodPortWinsATie()
    {
        QFETCH(int, saved);
        PseudoTerminal first, second;
        const QList<PseudoTerminal *> ptys{&first, &second};
        store()->setValue(SerialLink::extraPortsSettingsKey(), QStringList{first.slavePath(), second.slavePath()});
        store()->setValue("SerialPort/Portname", portNameOf(ptys.at(saved)->slavePath()));
        store()->sync();
        // Both say it before the search starts listening; the first pass of the loop hears both.
        SerialLink link;
        link.start_auto_connect();
        QCOMPARE(link.searchedPorts().size() >= 2, true);
        first.write(gimbalHeartbeat(1));
        second.write(gimbalHeartbeat(1));
        QTRY_VERIFY_WITH_TIMEOUT(!link.isAutoConnectRunning(), 5000);
        QCOMPARE(link.get_connected_portname(), portNameOf(ptys.at(saved)->slavePath()));
    }

    // A device plugged in while the search runs is tried at once.
    void devicePluggedInDuringTheSearchIsFound()
    {
        FarSide silent;
        store()->setValue(SerialLink::extraPortsSettingsKey(), QStringList{silent.pty.slavePath()});
        store()->sync();
        SerialLink link;
        connect(&link, &SerialLink::hardwareConnected,
                [&] { link.send_message_to_comport(kToolHeartbeat.constData(), uint(kToolHeartbeat.size())); });
        QByteArray fromGimbal;
        connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) { fromGimbal += d; });
        link.start_auto_connect();

        std::unique_ptr<FarSide> late;
        QElapsedTimer sincePlugged;
        QTimer::singleShot(3000, [&] {
            late = std::make_unique<FarSide>(gimbalHeartbeat(1));
            store()->setValue(SerialLink::extraPortsSettingsKey(),
                              QStringList{silent.pty.slavePath(), late->pty.slavePath()});
            store()->sync();
            sincePlugged.start();
            // It answers whatever it hears; the tool's heartbeat repeats once a second.
            QTimer::singleShot(0, [&] { late->pty.write(gimbalHeartbeat(1)); });
        });
        QTRY_VERIFY_WITH_TIMEOUT(fromGimbal.contains(gimbalHeartbeat(1)), 15000);
        QVERIFY2(sincePlugged.elapsed() < 2000, qPrintable(QString::number(sincePlugged.elapsed())));
        QCOMPARE(link.get_connected_portname(), late->name());
    }

    void searchGivesUpAfterTheListeningTime()
    {
        FarSide silent;
        store()->setValue(SerialLink::extraPortsSettingsKey(), QStringList{silent.pty.slavePath()});
        store()->sync();
        SerialLink link;
        QCOMPARE(link.get_connected_portname(), QStringLiteral("NA"));
        link.setAutoConnectInterval(300);
        QSignalSpy failed(&link, &SerialLink::auto_connect_failed);
        link.start_auto_connect();
        QVERIFY(link.get_ports_count() >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QVERIFY(!link.isAutoConnectRunning());
        QVERIFY(link.searchedPorts().isEmpty());
        settle();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(link.get_connected_portname(), QStringLiteral("NA"));
        QVERIFY(!link.get_serial_status());
    }

    // The gimbal answered on another link: the serial candidates are let go.
    void connectionElsewhereEndsTheSearch()
    {
        FarSide silent;
        store()->setValue(SerialLink::extraPortsSettingsKey(), QStringList{silent.pty.slavePath()});
        store()->sync();
        SerialLink link;
        link.start_auto_connect();
        QVERIFY(link.searchedPorts().contains(silent.name()));
        link.sys_connected(true);
        QVERIFY(!link.isAutoConnectRunning());
        QVERIFY(link.searchedPorts().isEmpty());
        QCOMPARE(link.get_connected_portname(), QStringLiteral("NA"));
        QVERIFY(!link.get_serial_status());
        QSerialPort other;
        other.setPortName(silent.pty.slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
    }

    void manualOpen_data()
    {
        QTest::addColumn<QString>("device"); // "pty" for a pseudo-terminal
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("opens");
        QTest::newRow("pty") << "pty" << false << true;
        QTest::newRow("pty with reset pulse") << "pty" << true << true;
        QTest::newRow("no such device") << "/dev/ostra-no-such-port" << true << false;
        QTest::newRow("empty name") << "" << false << false;
        QTest::newRow("a directory") << "/tmp" << false << false;
        QTest::newRow("a regular file") << "file" << false << false;
    }
    void manualOpen()
    {
        QFETCH(QString, device);
        QFETCH(bool, reset);
        QFETCH(bool, opens);
        FarSide far;
        QString name = device;
        if (device == "pty")
            name = far.pty.slavePath();
        if (device == "file") {
            name = TestEnv::tempRoot() + "/not-a-port";
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        SerialLink link;
        link.gimbalLinkChanged("serial");
        QSignalSpy up(&link, &SerialLink::hardwareConnected);
        QSignalSpy down(&link, &SerialLink::isSocketConnectedChanged);
        link.set_portname(name);
        link.openSerialPort(reset);
        QCOMPARE(link.get_serial_status(), opens);
        QCOMPARE(up.count(), opens ? 1 : 0);
        QCOMPARE(down.count(), opens ? 0 : 1);
        if (!opens) {
            QCOMPARE(down.at(0).at(0).toBool(), false);
            QVERIFY(!link.carriesGimbal());
        } else {
            QVERIFY(link.carriesGimbal()); // a good open leaves what the session told alone
        }
        QVERIFY(store()->allKeys().isEmpty());
    }

    void closeReportsDownEvenWhenClosed()
    {
        FarSide far;
        SerialLink link;
        for (bool openFirst : {true, false}) {
            link.gimbalLinkChanged("serial");
            if (openFirst) {
                link.set_portname(far.pty.slavePath());
                link.openSerialPort(false);
                QVERIFY(link.get_serial_status());
            }
            QSignalSpy down(&link, &SerialLink::isSocketConnectedChanged);
            link.closeSerialPort();
            QCOMPARE(down.count(), 1);
            QCOMPARE(down.at(0).at(0).toBool(), false);
            QVERIFY(!link.get_serial_status());
            QVERIFY(!link.carriesGimbal());
        }
    }

    void upgradeModeChoosesWhoWrites()
    {
        FarSide far;
        SerialLink link;
        Emitter session, flasher;
        connect(&session, &Emitter::messageReadyToSendToLink, &link, &SerialLink::send_message_to_comport);
        connect(&flasher, &Emitter::updateFW_write_to_comport_ready, &link, &SerialLink::send_message_to_comport);
        connect(&flasher, &Emitter::updateFW_write_to_comport_ready, &link, &SerialLink::send_message_to_comportFW);
        const auto mavlink = &Emitter::messageReadyToSendToLink;
        const auto flash = &Emitter::updateFW_write_to_comport_ready;

        // Closed port: the switch does nothing, and everything is dropped.
        link.change_parity_4_upgrade();
        QVERIFY(!link.isUpgradeMode());
        send(session, mavlink, "closed");
        link.set_portname(far.pty.slavePath());
        link.openSerialPort(false);

        send(session, mavlink, "HB1|");
        send(flasher, flash, "F1|");
        QTRY_COMPARE(far.received, QByteArray("HB1|F1|"));

        link.change_parity_4_upgrade();
        QVERIFY(link.isUpgradeMode());
        QVERIFY(link.get_serial_status());
        far.received.clear();
        send(session, mavlink, "HB2|");
        send(flasher, flash, "F2|");
        send(flasher, flash, QByteArray("\x7f\x00\xff|", 4));
        send(session, mavlink, "HB3|");
        QTRY_COMPARE(far.received, QByteArray("F2|\x7f\x00\xff|", 7));

        link.change_parity_4_normal();
        QVERIFY(!link.isUpgradeMode());
        far.received.clear();
        send(session, mavlink, "HB4|");
        send(flasher, flash, "F3|");
        // A marker behind them: nothing else went out in between.
        send(session, mavlink, "END|");
        QTRY_VERIFY(far.received.endsWith("END|"));
        QCOMPARE(far.received, QByteArray("HB4|F3|END|"));
    }

    void oldBytesAreDiscardedOnOpen_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("connect page") << true;
        QTest::newRow("auto-connect step") << false;
    }
    void oldBytesAreDiscardedOnOpen()
    {
        // Frames a gimbal sent while nobody had the device open, before it went silent.
        QFETCH(bool, manual);
        FarSide far;
        const QByteArray old = kGimbalHeartbeat.repeated(8);
        QVERIFY(far.pty.write(old));
        // The kernel hands master writes to the device a moment later: wait until they are queued there.
        QTRY_VERIFY(queuedInDevice(far.pty.slavePath()) >= old.size());
        SerialLink link;
        QByteArray got;
        connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) { got += d; });
        link.set_portname(far.pty.slavePath());
        if (manual)
            link.openSerialPort(false);
        else
            link.openSerialPort_autoconnect();
        QVERIFY(link.get_serial_status());
        QVERIFY(far.pty.write("NEW|"));
        QTRY_VERIFY(got.contains("NEW|"));
        QCOMPARE(got, QByteArray("NEW|"));
    }

    void failedModeReopenIsReportedAndRecovered()
    {
        // The device goes away for the moment of the upgrade page's reopen.
        QTemporaryDir dir(qEnvironmentVariable("OSTRA_TEST_TMP", QDir::tempPath()) + "/linkXXXXXX");
        const QString path = dir.filePath("ttyGIMBAL");
        FarSide far;
        QVERIFY(QFile::link(far.pty.slavePath(), path));
        SerialLink link;
        Emitter session;
        connect(&session, &Emitter::messageReadyToSendToLink, &link, &SerialLink::send_message_to_comport);
        QSignalSpy down(&link, &SerialLink::isSocketConnectedChanged);
        link.set_portname(path);
        link.openSerialPort(false);
        QVERIFY(link.get_serial_status());
        link.gimbalLinkChanged("serial");

        QVERIFY(QFile::remove(path));
        link.change_parity_4_upgrade();
        QVERIFY(!link.get_serial_status());
        QCOMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(0).toBool(), false);
        QVERIFY2(!link.carriesGimbal(), "a port that did not reopen carries no gimbal");

        // Leaving the page on the closed port still returns to normal mode.
        QVERIFY(QFile::link(far.pty.slavePath(), path));
        link.change_parity_4_normal();
        QVERIFY(!link.isUpgradeMode());
        QCOMPARE(portOf(link)->parity(), QSerialPort::NoParity);
        QVERIFY(!link.get_serial_status());
        // And the next open is an ordinary one: the session's bytes go out.
        link.openSerialPort(false);
        QVERIFY(link.get_serial_status());
        far.received.clear();
        send(session, &Emitter::messageReadyToSendToLink, "HB|");
        QTRY_COMPARE(far.received, QByteArray("HB|"));
    }

    void rateSurvivesUpgradeRoundTrip_data()
    {
        QTest::addColumn<int>("version"); // 0: never reported, 1 or 2: MAVLink version
        QTest::addColumn<int>("rateAfter");
        QTest::newRow("MAVLink 1") << 1 << 57600;
        QTest::newRow("MAVLink 2") << 2 << 115200;
        QTest::newRow("version not reported") << 0 << 115200;
    }
    void rateSurvivesUpgradeRoundTrip()
    {
        QFETCH(int, version);
        QFETCH(int, rateAfter);
        FarSide far;
        SerialLink link;
        link.set_portname(far.pty.slavePath());
        link.openSerialPort(false);
        QCOMPARE(outputSpeed(far.pty), speed_t(B115200));
        if (version)
            link.changeBaudrateForMavlinkV1(version == 1);
        QCOMPARE(portOf(link)->baudRate(), rateAfter);

        link.change_parity_4_upgrade();
        QCOMPARE(outputSpeed(far.pty), speed_t(B115200));
        QCOMPARE(portOf(link)->parity(), QSerialPort::EvenParity);
        link.change_parity_4_normal();
        QVERIFY(link.get_serial_status());
        QCOMPARE(portOf(link)->baudRate(), rateAfter);
        QCOMPARE(outputSpeed(far.pty), speed_t(rateAfter == 57600 ? B57600 : B115200));
        QCOMPARE(portOf(link)->parity(), QSerialPort::NoParity);
        QCOMPARE(portOf(link)->dataBits(), QSerialPort::Data8);
        QCOMPARE(portOf(link)->stopBits(), QSerialPort::OneStop);
    }

    void readPathHandsOnEveryByte()
    {
        FarSide far;
        SerialLink link;
        QByteArray got;
        connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) { got += d; });
        link.set_portname(far.pty.slavePath());
        link.openSerialPort(false);
        QByteArray sent;
        for (int i = 0; i < 20000; ++i)
            sent.append(char((i * 7919) & 0xff));
        // In pieces: the pty's buffer is smaller than the whole and the link only
        // reads when the loop runs.
        for (int at = 0; at < sent.size(); at += 2000) {
            QVERIFY(far.pty.write(sent.mid(at, 2000)));
            QTRY_COMPARE_WITH_TIMEOUT(got.size(), qMin(sent.size(), at + 2000), 5000);
        }
        QCOMPARE(got, sent);
    }

    void bootloaderEntrySequence_data()
    {
        QTest::addColumn<bool>("resetEnabled");
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<bool>("linesTouched");
        QTest::newRow("enabled, open") << true << true << true;
        QTest::newRow("disabled, open") << false << true << false;
        QTest::newRow("enabled, closed") << true << false << false;
    }
    void bootloaderEntrySequence()
    {
        QFETCH(bool, resetEnabled);
        QFETCH(bool, portOpen);
        QFETCH(bool, linesTouched);
        FarSide far;
        SerialLink link;
        link.setLineSequenceStep(200);
        link.set_is_reset_gimbal_upgrade(resetEnabled);
        link.set_portname(far.pty.slavePath());
        if (portOpen)
            link.openSerialPort(false);
        // A pseudo-terminal has no modem lines: every line change is refused with
        // UnsupportedOperationError, which makes the attempts countable.
        int lineAttempts = 0;
        connect(portOf(link), &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::UnsupportedOperationError)
                ++lineAttempts;
        });
        QByteArray got;
        connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) { got += d; });
        QSignalSpy down(&link, &SerialLink::isSocketConnectedChanged);

        QSignalSpy done(&link, &SerialLink::lineSequenceDone);

        QElapsedTimer clock;
        clock.start();
        link.send_updateFW_rst_cmd();
        // Timed steps, not waits: the call returns at once and the loop runs on.
        QVERIFY2(clock.elapsed() < 150, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(link.isLineSequenceRunning(), linesTouched);
        if (!linesTouched) {
            settle();
            QCOMPARE(lineAttempts, 0);
            QCOMPARE(done.count(), 0);
            return;
        }
        // The bootloader's answer is read while the lines are still being worked.
        far.pty.write("\x79");
        QTRY_COMPARE(got, QByteArray("\x79"));
        QVERIFY(link.isLineSequenceRunning());
        // Asked again meanwhile (the flasher's next sync): the running sequence goes on alone.
        link.send_updateFW_rst_cmd();
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
        // Five waits of 200 ms between the line changes.
        QVERIFY2(clock.elapsed() >= 5 * 200 - 5, qPrintable(QString::number(clock.elapsed())));
        const int attempts = lineAttempts;
        QVERIFY(attempts > 0);
        settle();
        QCOMPARE(lineAttempts, attempts);
        QCOMPARE(done.count(), 1);
        QCOMPARE(down.count(), 0);
        QVERIFY(link.get_serial_status());
        QVERIFY(!link.isLineSequenceRunning());
    }

    void resetAfterUpgradeReopens()
    {
        FarSide far;
        SerialLink link;
        link.set_portname(far.pty.slavePath());
        QSignalSpy up(&link, &SerialLink::hardwareConnected);
        QSignalSpy down(&link, &SerialLink::isSocketConnectedChanged);
        link.reset_after_upgrade(); // from closed
        QVERIFY(link.get_serial_status());
        link.reset_after_upgrade(); // from open
        QVERIFY(link.get_serial_status());
        QCOMPARE(up.count(), 0);
        QCOMPARE(down.count(), 0);
        QByteArray got;
        connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) { got += d; });
        far.pty.write("ok");
        QTRY_COMPARE(got, QByteArray("ok"));
    }

    void savedNameAtDestruction_data()
    {
        QTest::addColumn<QString>("before"); // stored name before the run, "" for none
        QTest::addColumn<bool>("gimbalConnected");
        QTest::addColumn<bool>("overWifi");
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<bool>("written");
        // Pseudo-terminals (the virtual gimbal's) are gone after the run: never kept.
        QTest::newRow("connected on a pseudo-terminal") << "ttyOLD" << true << false << true << false;
        QTest::newRow("connected on a pseudo-terminal, fresh store") << "" << true << false << true << false;
        QTest::newRow("not connected") << "ttyOLD" << false << false << true << false;
        QTest::newRow("not connected, fresh store") << "" << false << false << true << false;
        QTest::newRow("connected over Wi-Fi") << "ttyOLD" << true << true << true << false;
        QTest::newRow("port closed") << "ttyOLD" << true << false << false << false;
    }
    void savedNameAtDestruction()
    {
        QFETCH(QString, before);
        QFETCH(bool, gimbalConnected);
        QFETCH(bool, overWifi);
        QFETCH(bool, portOpen);
        QFETCH(bool, written);
        if (!before.isEmpty())
            store()->setValue("SerialPort/Portname", before);
        store()->sync();
        FarSide far;
        {
            SerialLink link;
            link.set_portname(far.pty.slavePath());
            if (portOpen) {
                link.openSerialPort(false);
                // The gimbal's bytes arrived on it: only the kind of device can rule it out.
                QSignalSpy read(&link, &SerialLink::mavlink_data_ready);
                far.pty.write(gimbalHeartbeat(1));
                QTRY_VERIFY(!read.isEmpty());
            }
            link.gimbalLinkChanged(!gimbalConnected ? QString() : overWifi ? QString("wifi") : QString("serial"));
        }
        const auto after = store();
        if (written) {
            QCOMPARE(after->value("SerialPort/Portname").toString(), far.name());
        } else if (before.isEmpty()) {
            QVERIFY(after->allKeys().isEmpty());
        } else {
            QCOMPARE(after->value("SerialPort/Portname").toString(), before);
        }
    }

    void rcRestoreRecord()
    {
        SerialLink link;
        const QVariantList fresh = link.load_rc_params();
        QCOMPARE(fresh.size(), 5);
        for (const QVariant &v : fresh)
            QVERIFY(!v.isValid());
        QVERIFY(store()->allKeys().isEmpty());

        // Too short a record is refused whole.
        link.save_rc_params({true, 2});
        QVERIFY(store()->allKeys().isEmpty());

        link.save_rc_params({true, 2, 9, 1, 0});
        QCOMPARE(link.load_rc_params(), (QVariantList{"true", "2", "9", "1", "0"}));
        QCOMPARE(store()->value("RC_Params/rc_mode").type(), QVariant::String);

        link.confirm_rc_params({true, 1, 3, 0, 2});
        QCOMPARE(link.load_rc_params(), (QVariantList{"false", "1", "3", "0", "2"}));
        QCOMPARE(store()->childGroups(), QStringList{"RC_Params"});
    }

    void vanishingDeviceReportedLost_data()
    {
        QTest::addColumn<bool>("whileReading");
        QTest::newRow("idle") << false;
        QTest::newRow("while reading") << true;
    }
    void vanishingDeviceReportedLost()
    {
        QFETCH(bool, whileReading);
        auto far = std::make_unique<FarSide>();
        SerialLink link;
        link.set_portname(far->pty.slavePath());
        link.openSerialPort(false);
        QVERIFY(link.get_serial_status());
        link.gimbalLinkChanged("serial");
        QByteArray got;
        connect(&link, &SerialLink::mavlink_data_ready, [&](const QByteArray &d) { got += d; });
        QSignalSpy down(&link, &SerialLink::isSocketConnectedChanged);
        if (whileReading) {
            QVERIFY(far->pty.write(QByteArray(3000, 'a')));
            QTRY_COMPARE(got.size(), 3000);
            far->pty.write(QByteArray(3000, 'b')); // may or may not arrive before the hang-up
        }
        far->pty.close();
        QTRY_COMPARE(down.count(), 1);
        QCOMPARE(down.at(0).at(0).toBool(), false);
        QVERIFY(!link.carriesGimbal());
        QTRY_VERIFY(!link.get_serial_status());
        // Closed, the dead device can report nothing more; run what is still posted.
        settle();
        QCOMPARE(down.count(), 1);
        QVERIFY(got.startsWith(QByteArray(whileReading ? 3000 : 0, 'a')));
        // Writes to the dead port are dropped quietly, and it can be chosen again.
        link.send_message_to_comport("x", 1);
        far.reset();
        FarSide replacement;
        link.set_portname(replacement.pty.slavePath());
        link.openSerialPort(false);
        QVERIFY(link.get_serial_status());
    }
};

QTEST_MAIN(SerialPortTest)
#include "tst_seriallink.moc"
