/*
 * Joins a firmware flasher to an emulated bootloader and records what the flasher emits, so that a
 * test can start a flash and judge it afterwards. The constructor wires the signals into the
 * public lists first and then, for the serial transport, builds the pseudo-terminal, the server
 * and the link in that order, leaving a text in m_setupError when a step fails. Waiting and
 * failure lookup work only on the strings in events, so the prefixes written in the constructor
 * and those tested further down must stay the same.
 */
#include "support/FlashRig.h"

#include "links/SerialLink.h"
#include "sim/BootloaderPtyServer.h"
#include "sim/PseudoTerminal.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>
#include <QUrl>

FlashRig::FlashRig(quint16 productId, Transport transport, int syncIntervalMs, bool upgradeMode)
    : emulator(productId)
{
    flasher.setSyncInterval(syncIntervalMs);
    // Each frame is copied and logged for both transports, but only Direct feeds the emulator from
    // here. The reply is queued instead of delivered at once, so DataReady runs from the event
    // loop after the flasher's own send has returned, not nested inside it. With answer set to
    // false the frame is still in sent, but no reply follows.
    connect(&flasher, &BootloaderFlasher::updateFW_write_to_comport_ready, this,
            [this, transport](const char *buf, uint len) {
                const QByteArray frame(buf, int(len));
                sent.append(frame);
                if (transport != Direct || !answer)
                    return;
                const QByteArray reply = emulator.feed(frame);
                if (!reply.isEmpty())
                    QMetaObject::invokeMethod(
                        &flasher, [this, reply] { flasher.DataReady(reply); }, Qt::QueuedConnection);
            });
    connect(&flasher, &BootloaderFlasher::progressBarChanged, this, [this](int p) { progress.append(p); });
    connect(&flasher, &BootloaderFlasher::progressBarSuccess, this, [this] { events << QStringLiteral("success"); });
    connect(&flasher, &BootloaderFlasher::finishUpgrading, this, [this] { events << QStringLiteral("finish"); });
    connect(&flasher, &BootloaderFlasher::upgrading, this, [this] { events << QStringLiteral("upgrading"); });
    connect(&flasher, &BootloaderFlasher::updateFW_ready, this, [this] { events << QStringLiteral("updateFW_ready"); });
    connect(&flasher, &BootloaderFlasher::error_sending_init, this,
            [this] { events << QStringLiteral("error_sending_init"); });
    connect(&flasher, &BootloaderFlasher::error_info_command, this,
            [this] { events << QStringLiteral("error_info_command"); });
    connect(&flasher, &BootloaderFlasher::erase_memory_changed, this, [this] { events << QStringLiteral("erased"); });
    connect(&flasher, &BootloaderFlasher::sig_firmwareRefused, this,
            [this](const QString &reason) { events << QStringLiteral("refused:") + reason; });
    connect(&flasher, &BootloaderFlasher::sig_flashFailed, this,
            [this](const QString &reason) { events << QStringLiteral("failed:") + reason; });
    connect(&flasher, &BootloaderFlasher::verifying, this, [this] { events << QStringLiteral("verifying"); });
    connect(&flasher, &BootloaderFlasher::verifyProgressChanged, this, [this](int p) { verifyProgress.append(p); });

    if (transport == Direct)
        return;
    // The members are declared in this same order, so destruction runs backwards: the link goes
    // before the server, and the server before the pseudo-terminal it was given by reference. The
    // emulator is declared earlier still and outlives all three.
    m_pty = std::make_unique<PseudoTerminal>();
    if (!m_pty->isOpen()) {
        m_setupError = QStringLiteral("no pseudo-terminal: ") + m_pty->errorString();
        return;
    }
    m_server = std::make_unique<BootloaderPtyServer>(*m_pty, emulator);
    m_serial = std::make_unique<SerialLink>();
    m_serial->setLineSequenceStep(1); // the line sequence runs, without its 2.5 s
    m_serial->set_portname(m_pty->slavePath());
    Wiring::serialLinkToFlasher(m_serial.get(), &flasher);
    m_serial->openSerialPort(false);
    if (!m_serial->get_serial_status()) {
        // Seen once with every core busy: say what the system answers to a second try.
        QSerialPort probe(m_pty->slavePath());
        const bool second = probe.open(QIODevice::ReadWrite);
        m_setupError = QStringLiteral("cannot open %1 (a second open %2: %3)")
                           .arg(m_pty->slavePath(), second ? QStringLiteral("succeeds") : QStringLiteral("fails"),
                                probe.errorString());
        return;
    }
    if (!upgradeMode)
        return;
    m_serial->change_parity_4_upgrade();
    if (!m_serial->get_serial_status() || !m_serial->isUpgradeMode())
        m_setupError = QStringLiteral("cannot switch %1 to upgrade mode").arg(m_pty->slavePath());
}

// Defined here, where the headers of the forward-declared classes are included, because unique_ptr
// needs the complete types to delete them.
FlashRig::~FlashRig() = default;

void FlashRig::spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Looks through the whole of events before waiting, so an end that was already recorded returns at
// once. This also means that an entry left from an earlier flash counts, unless the caller has
// cleared the list.
bool FlashRig::waitForEnd(int timeoutMs)
{
    auto ended = [this] {
        for (const QString &e : events)
            if (e == QLatin1String("finish") || e.startsWith(QLatin1String("refused:"))
                || e.startsWith(QLatin1String("failed:")))
                return true;
        return false;
    };
    if (!ended()) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Queued, so the loop quits only after the emission has returned to the event loop. The
        // recording lambdas from the constructor have added their entry by then, and the check at
        // the end sees it.
        auto c1 = connect(&flasher, &BootloaderFlasher::finishUpgrading, &loop, &QEventLoop::quit,
                          Qt::QueuedConnection);
        auto c2 = connect(&flasher, &BootloaderFlasher::sig_firmwareRefused, &loop, &QEventLoop::quit,
                          Qt::QueuedConnection);
        auto c3 = connect(&flasher, &BootloaderFlasher::sig_flashFailed, &loop, &QEventLoop::quit,
                          Qt::QueuedConnection);
        timeout.start(timeoutMs);
        loop.exec();
        disconnect(c1);
        disconnect(c2);
        disconnect(c3);
    }
    // A refusal, a failure and a timeout all give false; events and failure() tell them apart.
    return events.contains(QStringLiteral("finish"));
}

bool FlashRig::flash(const QString &path, int timeoutMs)
{
    if (!flasher.browse_file(QUrl::fromLocalFile(path).toString()))
        return false;
    // The flash may end inside this call; waitForEnd still notices, since it reads the recorded
    // events before it starts a loop.
    flasher.nextbutton();
    return waitForEnd(timeoutMs);
}

QString FlashRig::failure() const
{
    // The prefix "failed:" has 7 characters, so "failed:no reply" gives "no reply". Refusals are
    // not reported here.
    for (const QString &e : events)
        if (e.startsWith(QLatin1String("failed:")))
            return e.mid(7);
    return QString();
}

QString FlashRig::slavePath() const
{
    return m_pty ? m_pty->slavePath() : QString();
}

QStringList FlashRig::writePlan() const
{
    QStringList out;
    // The address is padded to eight lower-case hex digits and the length is decimal: 256 bytes at
    // 0x0800C000 give "0800c000+256".
    for (const BootloaderEmulator::WriteRecord &w : emulator.writes())
        out << QStringLiteral("%1+%2").arg(w.address, 8, 16, QLatin1Char('0')).arg(w.length);
    return out;
}
