// The pseudo-terminal helper carries bytes both ways through a real QSerialPort,
// and a closed pair's name reaches nothing, whatever the system does with its number.
#include "sim/PseudoTerminal.h"

#include <QSerialPort>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PseudoTerminalTest : public QObject
{
    Q_OBJECT
private slots:
    void bytesCrossBothWays()
    {
        PseudoTerminal pty;
        QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
        QSerialPort port;
        port.setPortName(pty.slavePath());
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));

        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary.append(char(i));
        port.write(binary);
        QVERIFY(port.waitForBytesWritten(1000));
        QCOMPARE(pty.readAtLeast(256, 2000), binary);

        QVERIFY(pty.write(binary));
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll()).size() >= 256, 2000);
        QCOMPARE(got, binary);
    }

    // A program that still names a closed pair (its scan list, its last good
    // port, a reconnect) must not open, and lock, the next pair the system
    // hands out under the same /dev/pts number: that pair's owner could not
    // open it any more.
    void aClosedPairsNameReachesNothing()
    {
        QString oldName, oldDevice;
        {
            PseudoTerminal first;
            QVERIFY2(first.isOpen(), qPrintable(first.errorString()));
            oldName = first.slavePath();
            oldDevice = first.devicePath();
            QVERIFY(QFileInfo::exists(oldName));
        }
        QVERIFY(!QFileInfo::exists(oldName) && !QFileInfo(oldName).isSymLink());

        // The lowest free number comes back at once; other programs on the
        // machine may take it first, so open pairs until it does.
        std::vector<std::unique_ptr<PseudoTerminal>> pairs;
        do {
            pairs.push_back(std::make_unique<PseudoTerminal>());
            QVERIFY2(pairs.back()->isOpen(), qPrintable(pairs.back()->errorString()));
        } while (pairs.back()->devicePath() != oldDevice && pairs.size() < 32);
        const PseudoTerminal &next = *pairs.back();
        QVERIFY(next.slavePath() != oldName);

        QSerialPort lingering(oldName);
        QVERIFY2(!lingering.open(QIODevice::ReadWrite), qPrintable(oldName + " opened " + next.devicePath()));
        QSerialPort owner(next.slavePath());
        QVERIFY2(owner.open(QIODevice::ReadWrite), qPrintable(owner.errorString()));
        // And while the owner holds it, the old name still reaches nothing.
        QVERIFY(!lingering.open(QIODevice::ReadWrite));
    }

    // Also when the owner is killed before it can remove its link (a virtual
    // gimbal stopped with SIGKILL, a crashed test): the link stays, dead.
    void aKilledOwnersNameReachesNothing()
    {
        int out[2];
        QVERIFY(::pipe(out) == 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(out[0]);
            PseudoTerminal pty;
            const QByteArray line = QFile::encodeName(pty.slavePath()) + '\n';
            [[maybe_unused]] const ssize_t n = ::write(out[1], line.constData(), size_t(line.size()));
            ::pause();
            ::_exit(0);
        }
        ::close(out[1]);
        QByteArray got;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            got.append(c);
        ::close(out[0]);
        const QString name = QFile::decodeName(got);
        QVERIFY2(!name.isEmpty(), "the child made no pair");

        // Another process reaches the pair by its name while the owner lives.
        QSerialPort whileAlive(name);
        QVERIFY2(whileAlive.open(QIODevice::ReadWrite), qPrintable(name + ": " + whileAlive.errorString()));
        whileAlive.close();

        QVERIFY(::kill(pid, SIGKILL) == 0);
        int status = 0;
        QVERIFY(::waitpid(pid, &status, 0) == pid);
        QVERIFY(QFileInfo(name).isSymLink());
        PseudoTerminal next; // most likely under the number just freed
        QVERIFY(next.isOpen());
        QSerialPort lingering(name);
        QVERIFY2(!lingering.open(QIODevice::ReadWrite), qPrintable(name + " opened " + next.devicePath()));
        QDir(QFileInfo(name).absolutePath()).removeRecursively();
    }
};

QTEST_MAIN(PseudoTerminalTest)
#include "tst_pseudoterminal.moc"
