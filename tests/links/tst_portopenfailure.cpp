// A serial device that exists but will not open, on real pseudo-terminals:
// the serial link says why in words a user can act on — a device of a group
// the user is not in (the group named, with the command to join it), one held
// by another program, one that is gone — and forgets the reason once a device
// opens.

#include "links/PortOpenFailure.h"
#include "links/SerialLink.h"
#include "sim/PseudoTerminal.h"
#include "support/TestEnv.h"

#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `open` in a child process that has dropped to the unprivileged user
// "nobody" and returns the failure text it reports.
QString openFailureAsNobody(const QString &path)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return QStringLiteral("no user nobody");
    int out[2];
    if (::pipe(out) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        QByteArray text;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            text = "could not drop to nobody";
        } else {
            SerialLink link;
            link.set_portname(path);
            link.openSerialPort(false);
            text = link.openFailure().toUtf8();
        }
        [[maybe_unused]] const ssize_t n = ::write(out[1], text.constData(), size_t(text.size()));
        ::_exit(0); // no destructors: they would write the parent's settings
    }
    ::close(out[1]);
    QByteArray got;
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        got.append(buffer, int(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return QString::fromUtf8(got);
}

QString openFailureHere(SerialLink &link, const QString &path)
{
    link.set_portname(path);
    link.openSerialPort(false);
    return link.openFailure();
}

} // namespace

class PortOpenFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnv::setApplicationIdentity(); }

    void permissionDeniedNamesTheGroupAndHowToJoinIt()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isOpen());
        const QByteArray path = QFile::encodeName(pty.slavePath());
        QString text;
        if (::geteuid() == 0) {
            // As a USB adapter's device node is: root's, group dialout, 0660.
            const group *dialout = ::getgrnam("dialout");
            QVERIFY2(dialout, "no group dialout on this machine");
            QVERIFY(::chown(path.constData(), 0, dialout->gr_gid) == 0);
            QVERIFY(::chmod(path.constData(), 0660) == 0);
            // Nobody may not enter root's runtime folder, where the link is.
            text = openFailureAsNobody(pty.devicePath());
            QVERIFY2(
                text.startsWith(
                    QStringLiteral("Permission denied: %1 belongs to the group \"dialout\", which this user is not in.")
                        .arg(pty.devicePath())),
                qPrintable(text));
            QVERIFY2(text.contains(QLatin1String("sudo usermod -aG dialout $USER")), qPrintable(text));
            QVERIFY2(text.contains(QLatin1String("log out and back in")), qPrintable(text));
        } else {
            // Without root: a device this user may not read or write at all.
            QVERIFY(::chmod(path.constData(), 0000) == 0);
            SerialLink link;
            text = openFailureHere(link, pty.slavePath());
            QVERIFY2(text.startsWith(QStringLiteral("Permission denied: %1").arg(pty.slavePath())), qPrintable(text));
        }
    }

    // A device the group may not use at all: joining the group would not help.
    void permissionDeniedWithoutGroupAccessSaysSo()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to hand the device to another owner");
        PseudoTerminal pty;
        const QByteArray path = QFile::encodeName(pty.slavePath());
        QVERIFY(::chown(path.constData(), 0, 0) == 0);
        QVERIFY(::chmod(path.constData(), 0600) == 0);
        const QString text = openFailureAsNobody(pty.devicePath());
        QVERIFY2(text.startsWith(
                     QStringLiteral(
                         "Permission denied: %1 may not be opened by this user (owner root, group root, mode 600).")
                         .arg(pty.devicePath())),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("usermod")));
    }

    void heldByAnotherProgramIsBusy_data()
    {
        QTest::addColumn<bool>("viaQSerialPort");
        // Another Qt program: exclusive mode and a lock file.
        QTest::newRow("QSerialPort holds it") << true;
        // A plain program that asked for exclusive use (TIOCEXCL); root is exempt.
        QTest::newRow("TIOCEXCL") << false;
    }

    void heldByAnotherProgramIsBusy()
    {
        QFETCH(bool, viaQSerialPort);
        PseudoTerminal pty;
        QSerialPort holder;
        int fd = -1;
        QString text;
        // What the message names: the device node for nobody, who may not enter the runtime folder.
        QString named = pty.slavePath();
        if (viaQSerialPort) {
            holder.setPortName(pty.slavePath());
            QVERIFY(holder.open(QIODevice::ReadWrite));
            SerialLink link;
            text = openFailureHere(link, pty.slavePath());
        } else {
            fd = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY);
            QVERIFY(fd >= 0);
            QVERIFY(::ioctl(fd, TIOCEXCL) == 0);
            if (::geteuid() == 0) {
                ::chmod(QFile::encodeName(pty.slavePath()).constData(), 0666);
                named = pty.devicePath();
                text = openFailureAsNobody(named);
            } else {
                SerialLink link;
                text = openFailureHere(link, pty.slavePath());
            }
            ::close(fd);
        }
        QVERIFY2(text.startsWith(QStringLiteral("%1 is busy: another program holds it open").arg(named)),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Close that program")), qPrintable(text));
    }

    void vanishedDeviceIsGone()
    {
        QString path;
        {
            PseudoTerminal pty;
            path = pty.slavePath();
        }
        QVERIFY(!QFile::exists(path));
        SerialLink link;
        const QString text = openFailureHere(link, path);
        QCOMPARE(
            text,
            QStringLiteral("%1 is gone: the device was unplugged or switched off. Plug it in again and search again.")
                .arg(path));
        QCOMPARE(PortOpenFailure::explain(path, QSerialPort::DeviceNotFoundError, QString()).kind,
                 PortOpenFailure::Kind::Gone);
    }

    // The scan collects one reason per device that failed, for the search to
    // show, and a good open clears the latest reason.
    void scanCollectsReasonsAndAGoodOpenClearsThem()
    {
        PseudoTerminal busy, good;
        QSerialPort holder;
        holder.setPortName(busy.slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        {
            QSettings store(SerialLink::settingsOrganisation(), SerialLink::settingsApplication());
            store.setValue(SerialLink::extraPortsSettingsKey(), QStringList{busy.slavePath()});
        }

        SerialLink link;
        link.setAutoConnectInterval(60000);
        QSignalSpy failures(&link, &SerialLink::scanFailuresChanged);
        link.setPreferredPort(busy.slavePath());
        link.start_auto_connect();
        QVERIFY(!link.scanFailures().isEmpty());
        QVERIFY2(link.scanFailures().first().startsWith(busy.slavePath() + QStringLiteral(" is busy")),
                 qPrintable(link.scanFailures().join('\n')));
        // Every candidate is opened at once: the latest reason is one of those listed.
        QVERIFY(!link.openFailure().isEmpty());
        QVERIFY2(link.scanFailures().contains(link.openFailure()), qPrintable(link.openFailure()));

        // A device that opens leaves no reason behind.
        QSignalSpy changed(&link, &SerialLink::openFailureChanged);
        link.set_portname(good.slavePath());
        link.openSerialPort(false);
        QVERIFY(link.get_serial_status());
        QCOMPARE(link.openFailure(), QString());
        QVERIFY(changed.count() >= 1);
        // A new scan starts with a clean list.
        holder.close();
        link.closeSerialPort();
        link.start_auto_connect();
        // (Only ours: a system port may be held by another program meanwhile.)
        QVERIFY2(!link.scanFailures().join('\n').contains(busy.slavePath() + QLatin1String(" is busy")),
                 qPrintable(link.scanFailures().join('\n')));
    }
};

QTEST_GUILESS_MAIN(PortOpenFailureTest)
#include "tst_portopenfailure.moc"
