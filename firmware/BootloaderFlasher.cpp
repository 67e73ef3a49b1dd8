/*
 * Runs an STM32 bootloader flash as a state machine driven by received bytes. Choosing a file
 * parses and bounds its image; starting a flash loads it again and sends synchronisation bytes
 * until one is answered. ReceiveDataHandle then advances m_bootState through Get, Get ID, erase,
 * write and read-back, with m_ackCount telling how far the current command has come and m_rxBuffer
 * holding replies that arrive in pieces. writeHexData picks the next block to write and
 * sendNextReadBlock the next to compare, both from the segments held by m_hexReader. The state
 * must be set before a command goes out, because its reply is interpreted by that state alone.
 */
#include "firmware/BootloaderFlasher.h"

#include "firmware/BootloaderErasePlan.h"
#include "firmware/BootloaderSyncAnswer.h"
#include "firmware/FirmwarePackage.h"
#include "core/FileUrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr quint8 kAck = 0x79;
constexpr quint8 kNack = 0x1F;
// The frames carry the byte count minus one in a single byte, so 256 is the largest block that
// fits: it is sent as 0xFF.
constexpr int kMaxBlock = 256;

// Looks at the first byte alone, so whatever may precede a reply has to be dropped before this is
// asked.
bool acknowledged(const QByteArray &rx)
{
    return !rx.isEmpty() && quint8(rx.at(0)) == kAck;
}

// Enough for two whole MAVLink frames in front of the answer.
constexpr int kMaxSyncBacklog = 600;

} // namespace

BootloaderFlasher::BootloaderFlasher(QObject *parent)
    : QObject(parent)
{
    // Both timers are members, yet parented so that they follow the flasher if it is moved to
    // another thread.
    m_syncTimer.setParent(this);
    m_syncTimer.setSingleShot(false);
    connect(&m_syncTimer, &QTimer::timeout, this, &BootloaderFlasher::write_data);
    // The steps are chained through the object's own signals: received data reaches
    // ReceiveDataHandle, and a finished erase goes through writebutton and writeDataRequest to
    // writeHexData.
    connect(this, &BootloaderFlasher::dataReceived, this, &BootloaderFlasher::ReceiveDataHandle);
    connect(this, &BootloaderFlasher::writeDataRequest, this, &BootloaderFlasher::writeHexData);
    connect(this, &BootloaderFlasher::erase_memory_changed, this, &BootloaderFlasher::writebutton);
    m_watch.setParent(this);
    m_watch.setSingleShot(true);
    connect(&m_watch, &QTimer::timeout, this, &BootloaderFlasher::onWatchExpired);
}

// Defined here, where FirmwarePackage is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
BootloaderFlasher::~BootloaderFlasher() = default;

QString BootloaderFlasher::packageFolder() const
{
    return m_package ? m_package->folder() : QString();
}

void BootloaderFlasher::setProgressBar(int value)
{
    if (m_progressBar == value)
        return;
    m_progressBar = value;
    emit progressBarChanged(value);
}

// ---- file selection ----

bool BootloaderFlasher::browse_file(QString _browseFile)
{
    const QString path = fileUrlToLocalPath(_browseFile);
    m_fileType = fileExtension(path);
    m_selectionRefusal.clear();
    if (m_fileType == QLatin1String("zip")) {
        // browse_zip returns nothing and reports a refusal through m_lastRefusal. That is emptied
        // for the call, so text found afterwards belongs to this archive, and the earlier refusal
        // is put back if none appeared.
        const QString refusedBefore = m_lastRefusal;
        m_lastRefusal.clear();
        browse_zip(_browseFile);
        if (m_lastRefusal.isEmpty()) {
            m_lastRefusal = refusedBefore;
            checkSelection();
            if (!m_selectionRefusal.isEmpty()) {
                // Nothing of a package that cannot be flashed is kept unpacked.
                m_package.reset();
                m_zipHexPath.clear();
                m_zipXmlPath.clear();
                m_zipProfileName.clear();
                m_zipReleaseNotePath.clear();
            }
        } else {
            m_selectionRefusal = m_lastRefusal;
        }
        // The selection is announced even when it was refused. The return value only says that the
        // extension was handled; selectionRefusal tells whether the image can be flashed.
        emit selectFirmware(QStringLiteral("browse_zip"));
        return true;
    }
    if (m_fileType == QLatin1String("hex")) {
        browse_hex(_browseFile);
        checkSelection();
        emit selectFirmware(QStringLiteral("browse_hex"));
        return true;
    }
    return false;
}

// Does nothing while a flash is under way, since loadImage would replace the segments being
// written. A refusal found here is only recorded and announced: unlike refuse, it leaves the state
// as it is.
void BootloaderFlasher::checkSelection()
{
    // The image is read and bounded now, before the gimbal is touched; the
    // flash reads it again, so a file replaced meanwhile is still checked.
    if (m_bootState != Idle && m_bootState != Done)
        return;
    // loadImage has to come first, because it sets the m_eraseExtent that fitsFlash compares.
    QString reason;
    if (loadImage(reason) && fitsFlash(reason))
        return;
    m_selectionRefusal = reason;
    m_lastRefusal = reason;
    emit sig_firmwareRefused(reason);
}

bool BootloaderFlasher::fitsFlash(QString &reason) const
{
    // The part is known only once its bootloader answers Get ID (and may be
    // another gimbal than last time); before that, nothing larger than the
    // largest supported flash can be right.
    const quint32 bound = BootloaderErasePlan::largestFlashBytes();
    if (m_eraseExtent <= bound)
        return true;
    // The size is rounded up to whole KiB, so an image one byte too long for 2048 KiB is reported
    // as ending at 2049 and not at the limit itself.
    reason = QStringLiteral("the image ends %1 KiB into the flash; no supported controller holds more than %2 KiB")
                 .arg((quint64(m_eraseExtent) + 1023) / 1024)
                 .arg(bound / 1024);
    return false;
}

void BootloaderFlasher::browse_hex(QString _browse_hexfile)
{
    m_hexPath = fileUrlToLocalPath(_browse_hexfile);
    m_fileType = QStringLiteral("hex");
}

void BootloaderFlasher::browse_zip(QString _browse_zipfile)
{
    const QString zipPath = fileUrlToLocalPath(_browse_zipfile);
    // The old paths go first, so that an archive that fails to open leaves no path of the previous
    // package behind.
    m_zipHexPath.clear();
    m_zipXmlPath.clear();
    m_zipReleaseNotePath.clear();

    // A fresh private folder per selection: files of an earlier package, or
    // anything lying beside the archive, can never be taken for this one.
    m_package.reset(new FirmwarePackage);
    if (m_package->open(zipPath)) {
        m_zipHexPath = m_package->hexPath();
        m_zipXmlPath = m_package->profilePath();
        m_zipReleaseNotePath = m_package->releaseNotePath();
    } else {
        // The text is copied before the package is destroyed, as it comes from that object.
        const QString reason = m_package->errorString();
        m_package.reset();
        refuse(reason);
    }
    // Without a slash lastIndexOf gives -1, so the whole string is kept, and an empty path gives
    // an empty name. After a failed open this signal and the release note below still go out, with
    // empty strings that replace what listeners had from an earlier package.
    m_zipProfileName = m_zipXmlPath.mid(m_zipXmlPath.lastIndexOf(QLatin1Char('/')) + 1);
    emit sig_ProfileXml(m_zipProfileName, m_zipXmlPath);

    QString note;
    QFile noteFile(m_zipReleaseNotePath);
    if (!m_zipReleaseNotePath.isEmpty() && noteFile.open(QIODevice::ReadOnly | QIODevice::Text))
        note = QString::fromUtf8(noteFile.readAll());
    emit sig_ReleaseNoteZip(note);
}

// ---- image checks ----

qint32 BootloaderFlasher::writeStart(const HexSegment &s)
{
    // The leading fill of a window is not the image's: writing it would touch
    // flash (a resident loader, say) the image does not cover. Write Memory
    // starts on a word boundary.
    return qMin(s.firstByte, s.size) & ~qint32(3);
}

// Derives from the parsed segments what the later steps rely on: the bytes to write, and the start
// and end of the touched flash as offsets from kFlashStart. These members are set only when every
// check passes. A segment at 0x08004000 with data from its first byte and a size of 0x300 gives
// size 0x300, start 0x4000 and extent 0x4300.
bool BootloaderFlasher::checkImage(QString &reason)
{
    const QVector<HexSegment> &segments = m_hexReader.segments;
    if (segments.size() > 255) {
        reason = QStringLiteral("the image has %1 segments; at most 255 can be written").arg(segments.size());
        return false;
    }
    quint32 total = 0;
    quint64 extent = 0;
    // Starts at the largest value so that the first segment with data replaces it.
    quint64 lowest = ~quint64(0);
    for (const HexSegment &s : segments) {
        const qint32 from = writeStart(s);
        if (s.size - from <= 0)
            continue;
        // Added in 64 bits, so a segment near the top of the address space cannot wrap round and
        // look like a low address.
        const quint64 first = quint64(s.baseAddress) + quint64(from);
        // Also guards the subtractions below: with first at or above kFlashStart, neither offset
        // can go below zero.
        if (first < kFlashStart) {
            reason = QStringLiteral("the image holds data at 0x%1, below the flash at 0x08000000")
                         .arg(quint32(first), 8, 16, QLatin1Char('0'));
            return false;
        }
        total += quint32(s.size - from);
        lowest = qMin(lowest, first - kFlashStart);
        extent = qMax<quint64>(extent, quint64(s.baseAddress) + quint64(s.size) - kFlashStart);
    }
    if (total == 0) {
        reason = QStringLiteral("the image holds no data");
        return false;
    }
    m_imageSize = total;
    // Clamped instead of truncated: an offset beyond 32 bits stays huge and is still over the
    // flash bound, where a cut-off value might pass as a small one.
    m_eraseStart = quint32(qMin<quint64>(lowest, 0xFFFFFFFFu));
    m_eraseExtent = quint32(qMin<quint64>(extent, 0xFFFFFFFFu));
    return true;
}

// Parses the selected image afresh into m_hexReader, so the segments and the sizes taken from them
// are replaced together. The package's image is used only when the selected file type is zip.
bool BootloaderFlasher::loadImage(QString &reason)
{
    const bool package = m_fileType == QLatin1String("zip");
    const QString path = package ? m_zipHexPath : m_hexPath;
    if (path.isEmpty()) {
        reason = package ? QStringLiteral("the firmware package holds no .hex image")
                         : QStringLiteral("no firmware file is selected");
        return false;
    }
    m_hexReader.fileName = path;
    if (!m_hexReader.parseFile()) {
        reason = m_hexReader.errorString();
        return false;
    }
    return checkImage(reason);
}

// Returns to Idle, where received bytes are ignored. The parsed image, the progress values and the
// stored reasons are left alone.
void BootloaderFlasher::stopFlash()
{
    m_syncTimer.stop();
    m_watch.stop();
    m_bootState = Idle;
    m_ackCount = 0;
    m_retries = 0;
    m_rxBuffer.clear();
}

// Stops before emitting, so a slot that reacts to the refusal finds the flasher idle and may start
// again.
void BootloaderFlasher::refuse(const QString &reason)
{
    stopFlash();
    m_lastRefusal = reason;
    emit sig_firmwareRefused(reason);
}

void BootloaderFlasher::fail(const QString &reason)
{
    stopFlash();
    m_lastFailure = reason;
    emit sig_flashFailed(reason);
}

// Read when the last block has been acknowledged, so a change made during the writing still counts
// for that flash.
void BootloaderFlasher::setVerifyAfterWrite(bool on)
{
    if (m_verifyAfterWrite == on)
        return;
    m_verifyAfterWrite = on;
    emit verifyAfterWriteChanged(on);
}

void BootloaderFlasher::setVerifyProgress(int value)
{
    if (m_verifyProgress == value)
        return;
    m_verifyProgress = value;
    emit verifyProgressChanged(value);
}

// ---- flash sequence ----

bool BootloaderFlasher::prepareFlash()
{
    QString reason;
    if (!loadImage(reason) || !fitsFlash(reason)) {
        refuse(reason);
        return false;
    }
    // Ends a flash that may still be running, with its timers and half-gathered reply, before a
    // new one starts. The reasons are cleared only now, once the image has passed.
    stopFlash();
    m_lastRefusal.clear();
    m_lastFailure.clear();
    setProgressBar(0);
    setVerifyProgress(0);
    emit upgrading();
    return true;
}

void BootloaderFlasher::nextbutton()
{
    if (!prepareFlash())
        return;
    m_linesOnAttempt = m_repeatLines;
    emit updateFW_ready();
    // The first synchronisation byte goes out when the timer first fires, one interval after
    // updateFW_ready, and not at once as in beginSync.
    m_syncTimer.start(m_syncInterval);
}

void BootloaderFlasher::beginSync(bool repeat)
{
    if (!prepareFlash())
        return;
    // The caller drives the lines; the attempts here only send the byte.
    m_linesOnAttempt = false;
    // The timer is started before the first attempt because write_data stops it when the image is
    // refused; the other way round it would go on firing after the refusal.
    if (repeat)
        m_syncTimer.start(m_syncInterval);
    write_data();
}

void BootloaderFlasher::nextZipButton()
{
    nextbutton();
}

// Only false stops the flash; true is ignored.
void BootloaderFlasher::request_stop_flash(bool _flash)
{
    if (_flash)
        return;
    // Stopping the timer ends further attempts, but in Sync the state is kept and an answer is
    // still accepted.
    m_syncTimer.stop();
    // A flash already past synchronisation is abandoned as well; a late
    // acknowledge of the synchronisation byte may still move on to Get.
    if (m_bootState != Sync && m_bootState != Done)
        stopFlash();
}

// Takes effect when the erase plan is made from the Get ID reply; a change after that waits for
// the next flash.
void BootloaderFlasher::write_flag_erease(bool _flag)
{
    m_eraseAll = _flag;
}

void BootloaderFlasher::bootenable()
{
    emit updateFW_ready();
    m_hexReader.fileName = m_hexPath;
    m_hexReader.parseFile();
}

// Resets the counters and discards gathered bytes, so that an answer is looked for only in what
// arrives after this byte.
void BootloaderFlasher::startSyncAttempt()
{
    m_bytesSent = 0;
    m_bytesVerified = 0;
    m_retries = 0;
    m_rxBuffer.clear();
    m_bootState = Sync;
    sendByte(0x7F);
}

// Runs on each tick of the synchronisation timer and reads the image again each time, so the
// segments are fresh when the bootloader answers.
void BootloaderFlasher::write_data()
{
    QString reason;
    if (!loadImage(reason)) {
        refuse(reason);
        return;
    }
    if (m_linesOnAttempt)
        emit updateFW_ready();
    startSyncAttempt();
}

void BootloaderFlasher::write_data_flash()
{
    // The image read by bootenable; checkImage counts the bytes to write.
    QString reason;
    if (!checkImage(reason)) {
        refuse(reason);
        return;
    }
    startSyncAttempt();
}

void BootloaderFlasher::DataReady(QByteArray data)
{
    emit dataReceived(data);
}

void BootloaderFlasher::writebutton()
{
    emit writeDataRequest();
}

// Restarts the watch from zero with a limit that fits the current state, so the state and, for an
// erase, m_erasedBytes must be set before the call.
void BootloaderFlasher::armWatch()
{
    int ms = m_noProgressMs;
    // Erasing takes time in proportion to the flash erased (about 40 ms per
    // KiB at worst on these parts against a 10 s watch).
    if (m_bootState == Erase || m_bootState == ExtendedErase)
        ms = int(qMin<qint64>(qint64(ms) * (1 + qint64(m_erasedBytes / 1024) / 250), 0x7FFFFFFF));
    // With the default 10000 ms, erasing 1024 KiB gives 1024 / 250 = 4 extra shares, or 50 s;
    // anything under 250 KiB keeps the plain 10 s.
    m_watch.start(ms);
}

// Names the step that was waiting, with the address for erase, write and read-back.
void BootloaderFlasher::onWatchExpired()
{
    QString where;
    switch (m_bootState) {
    case Get:
        where = QStringLiteral("to Get");
        break;
    case GetId:
        where = QStringLiteral("to Get ID");
        break;
    case Erase:
    case ExtendedErase:
        where = QStringLiteral("while erasing from 0x%1").arg(m_eraseFirstAddress, 8, 16, QLatin1Char('0'));
        break;
    case Write:
        where = QStringLiteral("while writing at 0x%1").arg(m_blockAddress, 8, 16, QLatin1Char('0'));
        break;
    case Verify:
        where = QStringLiteral("while reading back at 0x%1").arg(m_blockAddress, 8, 16, QLatin1Char('0'));
        break;
    // Sync has its own repeating timer, and in Idle and Done no answer is awaited.
    default:
        return;
    }
    // The interval is read from the timer itself, so the lengthened limit of an erase is the one
    // reported.
    fail(QStringLiteral("the bootloader stopped answering %1 (nothing for %2 s)")
             .arg(where)
             .arg(m_watch.interval() / 1000.0, 0, 'f', 1));
}

// Starts the current step over from its command bytes, even if the refusal came at its address or
// data. The count is cleared when a step completes, so each block has its own allowance: with
// kMaxRetries at 3 the fourth refusal fails the flash.
void BootloaderFlasher::retryOrFail(const QString &what)
{
    if (m_retries >= kMaxRetries) {
        fail(QStringLiteral("the bootloader refused %1 after %2 tries").arg(what).arg(kMaxRetries + 1));
        return;
    }
    ++m_retries;
    m_ackCount = 0;
    m_rxBuffer.clear();
    armWatch();
    switch (m_bootState) {
    case Get:
        sendCommand(0x00);
        return;
    case GetId:
        sendCommand(0x02);
        return;
    case Erase:
    case ExtendedErase:
        sendErase();
        return;
    // The cursor in the segment has already moved past this block, but m_blockAddress and
    // m_blockData still hold it, so the same bytes are sent again.
    case Write:
        sendCommand(0x31);
        return;
    case Verify:
        sendCommand(0x11);
        return;
    default:
        return;
    }
}

// Leaves the last byte in place: a lone ACK may be the start of the real reply, and only the byte
// after it can tell.
void BootloaderFlasher::dropLateSyncAnswers()
{
    // A synchronisation byte sent while the first acknowledge was on its way
    // may be answered late, in front of the reply: an ACK (a bootloader reset
    // again) shows as ACK followed by ACK or NACK, since no reply counts 0x79
    // or 0x1F items. A late NACK cannot be told from a refused Get; Get is
    // then sent again and the second reply dropped in Get ID.
    while (m_rxBuffer.size() >= 2 && quint8(m_rxBuffer.at(0)) == kAck
           && (quint8(m_rxBuffer.at(1)) == kAck || quint8(m_rxBuffer.at(1)) == kNack))
        m_rxBuffer.remove(0, 1);
}

// The command follows from the state, which lets the first attempt and a retry share this call.
void BootloaderFlasher::sendErase()
{
    sendCommand(m_bootState == Erase ? 0x43 : 0x44);
}

void BootloaderFlasher::ReceiveDataHandle(QByteArray data)
{
    switch (m_bootState) {
    case Sync: {
        // Bytes the application was still streaming when the bootloader took
        // over arrive in front of its answer; the answer is a lone byte behind
        // them, never the end of a frame. A NACK comes from a bootloader
        // already synchronised (an earlier attempt's acknowledge was lost
        // among those bytes): it takes commands, so go on.
        if (data.isEmpty())
            return;
        m_rxBuffer.append(data);
        // The oldest bytes are cut, since the answer can only be at the end.
        if (m_rxBuffer.size() > kMaxSyncBacklog)
            m_rxBuffer.remove(0, m_rxBuffer.size() - kMaxSyncBacklog);
        if (BootloaderSyncAnswer::read(m_rxBuffer) != BootloaderSyncAnswer::None) {
            // No further synchronisation byte may go out from here on, as it would land in the
            // middle of a command.
            m_syncTimer.stop();
            m_rxBuffer.clear();
            m_retries = 0;
            // Set before the command is sent, so that a reply handed over during the send already
            // meets the new state.
            m_bootState = Get;
            armWatch();
            sendCommand(0x00);
            emit error_info_command();
        } else {
            // Emitted for each chunk without an answer; the state stays Sync and the timer goes on
            // trying.
            emit error_sending_init();
        }
        return;
    }

    case Get:
    case GetId: {
        // ACK, count N, N + 1 bytes, ACK: read by the count byte, since newer
        // bootloaders list more commands than older ones.
        m_rxBuffer.append(data);
        if (m_bootState == Get)
            dropLateSyncAnswers();
        if (m_rxBuffer.isEmpty())
            return;
        if (!acknowledged(m_rxBuffer)) {
            retryOrFail(m_bootState == Get ? QStringLiteral("the Get command") : QStringLiteral("the Get ID command"));
            return;
        }
        // The count byte has not arrived yet; what is here stays in the buffer for the next call.
        if (m_rxBuffer.size() < 2)
            return;
        // Counts the leading ACK, the count byte, the N + 1 bytes and the closing ACK: N = 1 makes
        // 5.
        const int length = quint8(m_rxBuffer.at(1)) + 4;
        if (m_rxBuffer.size() < length)
            return;
        const QByteArray reply = m_rxBuffer.left(length);
        // Only this reply is removed, because a second one may already be behind it.
        m_rxBuffer.remove(0, length);
        // A Get ID reply for these parts has a count of 1. The call with empty data then reads
        // what is left in the buffer, or returns and waits if nothing is.
        if (m_bootState == GetId && quint8(reply.at(1)) != 1) {
            // The second answer to a Get sent twice: the Get ID reply follows.
            ReceiveDataHandle(QByteArray());
            return;
        }
        m_rxBuffer.clear();
        if (quint8(reply.at(length - 1)) != kAck) {
            retryOrFail(m_bootState == Get ? QStringLiteral("the Get command") : QStringLiteral("the Get ID command"));
            return;
        }
        m_retries = 0;
        if (m_bootState == Get) {
            m_bootState = GetId;
            armWatch();
            sendCommand(0x02);
            return;
        }
        // Get ID: the product ID is the last two of the N + 1 bytes.
        m_productId = quint16((quint8(reply.at(length - 3)) << 8) | quint8(reply.at(length - 2)));
        // Only now is the part known, so this is where the image is checked against its real
        // layout, before any erase command is sent.
        const BootloaderErasePlan plan = BootloaderErasePlan::forProduct(m_productId, m_eraseStart, m_eraseExtent,
                                                                         m_eraseAll);
        switch (plan.kind) {
        case BootloaderErasePlan::UnknownProduct:
            refuse(QStringLiteral("the bootloader reports product 0x%1, which this tool cannot flash")
                       .arg(m_productId, 3, 16, QLatin1Char('0')));
            return;
        case BootloaderErasePlan::Refused:
            refuse(plan.reason);
            return;
        case BootloaderErasePlan::PageErase:
        case BootloaderErasePlan::ExtendedErase:
            // The plan is copied into members because a retry sends the same list again, and the
            // watch and the failure texts need its address and size.
            m_ackCount = 0;
            m_eraseUnits = plan.units;
            m_globalErase = plan.globalErase;
            m_eraseFirstAddress = plan.firstAddress;
            m_erasedBytes = plan.erasedBytes;
            m_bootState = plan.kind == BootloaderErasePlan::PageErase ? Erase : ExtendedErase;
            armWatch();
            sendErase();
            return;
        }
        return;
    }

    case Erase:
    case ExtendedErase:
        // An erase has two ACKs: one for the command, answered with the list, and one when the
        // erase is done.
        if (!takeAck(data)) {
            retryOrFail(QStringLiteral("the erase from 0x%1").arg(m_eraseFirstAddress, 8, 16, QLatin1Char('0')));
            return;
        }
        armWatch();
        if (m_ackCount == 1) {
            if (m_bootState == Erase)
                sendPageList(m_eraseUnits);
            else
                sendExtendedList(m_eraseUnits);
        } else if (m_ackCount == 2) {
            // Cleared only once the whole step has succeeded, so a refusal of the list counts
            // against the same allowance as one of the command.
            m_ackCount = 0;
            m_retries = 0;
            // Each segment is written from its first byte of the image on.
            for (HexSegment &s : m_hexReader.segments)
                s.cursor = writeStart(s);
            m_hexReader.currentSegment = 0;
            m_bytesSent = 0;
            // Ends in writeHexData, which sends the first Write Memory command.
            emit erase_memory_changed();
        }
        return;

    case Write:
        // Each block takes three ACKs: for the command, the address and the data. Only the third
        // counts its bytes and asks for the next block.
        if (!takeAck(data)) {
            retryOrFail(QStringLiteral("the write at 0x%1").arg(m_blockAddress, 8, 16, QLatin1Char('0')));
            return;
        }
        armWatch();
        if (m_ackCount == 1) {
            sendAddress(m_blockAddress);
        } else if (m_ackCount == 2) {
            sendDataFrame();
            m_blockLength = 0;
        } else if (m_ackCount == 3) {
            m_ackCount = 0;
            m_retries = 0;
            m_bytesSent += m_blockData.size();
            // 256 of 1024 bytes give 25. The lower bound of 1 keeps the division valid.
            setProgressBar(int((quint64(m_bytesSent) * 100u) / qMax<quint32>(1, m_imageSize)));
            emit writeDataRequest();
        }
        return;

    case Verify:
        // The ACKs to the command and to the address come singly. After the length is sent
        // m_ackCount stays at 2, and everything that follows is gathered as one ACK with the data
        // behind it.
        if (m_ackCount < 2) {
            if (!takeAck(data)) {
                retryOrFail(QStringLiteral("to read back 0x%1").arg(m_blockAddress, 8, 16, QLatin1Char('0')));
                return;
            }
            armWatch();
            if (m_ackCount == 1) {
                sendAddress(m_blockAddress);
            } else {
                // 256 bytes are asked for as FF 00 and 88 bytes as 57 A8.
                const quint8 n = quint8(m_blockData.size() - 1);
                sendByte(n);
                sendByte(n ^ 0xFF);
            }
            return;
        }
        m_rxBuffer.append(data);
        checkReadBlock();
        return;

    default:
        return; // Idle and Done: nothing is gathered or answered
    }
}

// Called for each piece that arrives and acts once the ACK and the whole block are there. Pieces
// do not restart the watch, so the block as a whole has to arrive within the limit.
void BootloaderFlasher::checkReadBlock()
{
    if (m_rxBuffer.isEmpty())
        return;
    if (!acknowledged(m_rxBuffer)) {
        retryOrFail(QStringLiteral("to read back 0x%1").arg(m_blockAddress, 8, 16, QLatin1Char('0')));
        return;
    }
    const int length = m_blockData.size();
    if (m_rxBuffer.size() < length + 1)
        return;
    armWatch();
    const QByteArray flash = m_rxBuffer.mid(1, length);
    m_rxBuffer.clear();
    for (int i = 0; i < length; ++i) {
        if (flash.at(i) != m_blockData.at(i)) {
            // A mismatch ends the flash at once, without a retry, and names the first differing
            // byte.
            fail(QStringLiteral("verify failed: the flash at 0x%1 holds 0x%2 where the image has 0x%3")
                     .arg(m_blockAddress + quint32(i), 8, 16, QLatin1Char('0'))
                     .arg(quint8(flash.at(i)), 2, 16, QLatin1Char('0'))
                     .arg(quint8(m_blockData.at(i)), 2, 16, QLatin1Char('0')));
            return;
        }
    }
    emit blockReadBack(m_blockAddress, flash);
    m_ackCount = 0;
    m_retries = 0;
    m_bytesVerified += quint32(length);
    m_verifyOffset += length;
    setVerifyProgress(int((quint64(m_bytesVerified) * 100u) / qMax<quint32>(1, m_imageSize)));
    sendNextReadBlock();
}

// Walks the segments with its own position, as the write cursors have run to the end by now.
// Segments with nothing left are skipped, and each new one starts at writeStart, where its writing
// began.
void BootloaderFlasher::sendNextReadBlock()
{
    const QVector<HexSegment> &segments = m_hexReader.segments;
    while (m_verifySegment < segments.size() && m_verifyOffset >= segments.at(m_verifySegment).size) {
        ++m_verifySegment;
        if (m_verifySegment < segments.size())
            m_verifyOffset = writeStart(segments.at(m_verifySegment));
    }
    if (m_verifySegment >= segments.size()) {
        finishFlash();
        return;
    }
    const HexSegment &s = segments.at(m_verifySegment);
    m_blockAddress = s.baseAddress + quint32(m_verifyOffset);
    // 600 bytes are read back as 256, 256 and 88.
    m_blockData = s.data.mid(m_verifyOffset, qMin(kMaxBlock, s.size - m_verifyOffset));
    m_ackCount = 0;
    m_rxBuffer.clear();
    sendCommand(0x11);
}

// Reached after the last write when read-back is off, otherwise after the last block has matched.
// In Done further bytes are ignored and a new selection is checked again.
void BootloaderFlasher::finishFlash()
{
    m_watch.stop();
    m_bootState = Done;
    emit progressBarSuccess();
    emit finishUpgrading();
}

bool BootloaderFlasher::takeAck(const QByteArray &data)
{
    m_rxBuffer.append(data);
    const bool ack = acknowledged(m_rxBuffer);
    // Empties the buffer whatever the answer was, so nothing of one reply is taken for the next.
    m_rxBuffer.clear();
    if (ack)
        m_ackCount = quint8(m_ackCount + 1);
    return ack;
}

// Sends the Write Memory command for the next block, or moves on to the read-back or the end when
// no segment is left. The address and data follow from ReceiveDataHandle as the ACKs come in.
void BootloaderFlasher::writeHexData()
{
    QVector<HexSegment> &segments = m_hexReader.segments;
    // A segment without bytes to write has no valid block length.
    while (m_hexReader.currentSegment < segments.size()
           && segments[m_hexReader.currentSegment].cursor >= segments[m_hexReader.currentSegment].size)
        ++m_hexReader.currentSegment;

    if (m_hexReader.currentSegment >= segments.size()) {
        if (!m_verifyAfterWrite) {
            finishFlash();
            return;
        }
        // The state and the start position are set before sendNextReadBlock, which reads both; an
        // empty segment list makes it finish at once.
        m_bootState = Verify;
        m_verifySegment = 0;
        m_verifyOffset = segments.isEmpty() ? 0 : writeStart(segments.first());
        m_bytesVerified = 0;
        m_retries = 0;
        setVerifyProgress(0);
        emit verifying();
        armWatch();
        sendNextReadBlock();
        return;
    }

    HexSegment &s = segments[m_hexReader.currentSegment];
    m_blockAddress = s.baseAddress + quint32(s.cursor);
    // The comparison is strict, so exactly 256 remaining bytes count as the segment's last block
    // and no empty block follows.
    if (quint32(s.cursor) + quint32(kMaxBlock) < quint32(s.size)) {
        m_blockLength = kMaxBlock;
        m_blockData = s.data.mid(s.cursor, kMaxBlock);
        s.cursor += kMaxBlock;
    } else {
        m_blockLength = quint16(s.size - s.cursor);
        m_blockData = s.data.mid(s.cursor, m_blockLength);
        s.cursor = s.size;
        ++m_hexReader.currentSegment;
    }
    m_ackCount = 0;
    m_retries = 0;
    m_rxBuffer.clear();
    m_bootState = Write;
    armWatch();
    sendCommand(0x31);
}

// ---- frames ----

void BootloaderFlasher::send(const char *bytes, int len)
{
    // The frame stays valid for the whole emission; the link writes it there.
    m_tx = QByteArray(bytes, len);
    emit updateFW_write_to_comport_ready(m_tx.constData(), uint(len));
}

void BootloaderFlasher::sendByte(quint8 b)
{
    const char c = char(b);
    send(&c, 1);
}

// Each command is followed by its complement, which the bootloader uses as a check: 0x31 goes out
// as 31 CE.
void BootloaderFlasher::sendCommand(quint8 code)
{
    sendByte(code);
    sendByte(code ^ 0xFF);
}

// Highest byte first, then the XOR of the four: 0x08000100 is sent as 08 00 01 00 09.
void BootloaderFlasher::sendAddress(quint32 address)
{
    char frame[5];
    frame[0] = char(address >> 24);
    frame[1] = char(address >> 16);
    frame[2] = char(address >> 8);
    frame[3] = char(address);
    frame[4] = char(frame[0] ^ frame[1] ^ frame[2] ^ frame[3]);
    send(frame, 5);
}

// The count is sent minus one, then one byte for each page and the XOR of all of them: pages 0, 1
// and 2 give 02 00 01 02 01.
void BootloaderFlasher::sendPageList(const QVector<quint16> &units)
{
    if (m_globalErase) {
        // For a global erase the count byte 0xFF stands alone, with its complement as the check.
        const char frame[2] = {char(0xFF), 0x00};
        send(frame, 2);
        return;
    }
    QByteArray frame;
    frame.append(char(units.size() - 1));
    for (quint16 k : units)
        frame.append(char(k));
    char x = 0;
    for (const char b : frame)
        x ^= b;
    frame.append(x);
    send(frame.constData(), frame.size());
}

// As the page list, but with the count and each number in two bytes, high byte first: sectors 0
// and 2 give 00 01 00 00 00 02 03.
void BootloaderFlasher::sendExtendedList(const QVector<quint16> &units)
{
    QByteArray frame;
    frame.append(char((units.size() - 1) >> 8)).append(char(units.size() - 1));
    for (quint16 k : units)
        frame.append(char(k >> 8)).append(char(k));
    char x = 0;
    for (const char b : frame)
        x ^= b;
    frame.append(x);
    send(frame.constData(), frame.size());
}

void BootloaderFlasher::sendDataFrame()
{
    const int length = m_blockData.size();
    // Rounded up to whole words, as Write Memory takes them: 10 bytes are sent as 12, with length
    // byte 0x0B.
    const int padded = (length + 3) / 4 * 4;
    const quint8 lengthByte = quint8(padded - 1);
    quint8 x = lengthByte;
    sendByte(lengthByte);
    send(m_blockData.constData(), length);
    for (const char b : m_blockData)
        x ^= quint8(b);
    // The fill is the value of erased flash. It is part of the checksum but not of m_blockData, so
    // it is neither counted as progress nor compared in the read-back.
    for (int i = length; i < padded; ++i) {
        sendByte(0xFF);
        x ^= 0xFF;
    }
    sendByte(x);
}
