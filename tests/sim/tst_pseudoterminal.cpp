// The pseudo-terminal helper carries bytes both ways through a real QSerialPort.
#include "sim/PseudoTerminal.h"

#include <QSerialPort>
#include <QtTest>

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
};

QTEST_MAIN(PseudoTerminalTest)
#include "tst_pseudoterminal.moc"
