/*
 * Flashes a hex image, picked directly or found in a zip package, through a serial bootloader.
 * nextbutton() checks the image and starts a timer whose ticks send the synchronisation byte; the
 * first ACK stops it, and from then on the replies drive the sequence in ReceiveDataHandle().
 * m_bootState holds the command in progress and m_ackCount the ACKs it has had. Blocks follow one
 * another through the object's own signals, with writeHexData() cutting each from the segments
 * until none is left.
 */
#include "firmware/updatefw.h"

#include "firmware/BootloaderErasePlan.h"
#include "core/FileUrl.h"
#include "core/SharedState.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr quint8 kAck = 0x79;
constexpr int kMaxBlock = 256;
constexpr int kSystemModelSlot = 140;

QString extensionOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

bool acknowledged(const QByteArray &rx)
{
    return !rx.isEmpty() && quint8(rx.at(0)) == kAck;
}

} // namespace

updatefw::updatefw(QObject *parent)
    : QObject(parent)
{
    // As a child the timer moves along when the object changes thread. Being a member, it is
    // destroyed before the QObject base deletes its children, so it is not deleted twice.
    m_syncTimer.setParent(this);
    m_syncTimer.setSingleShot(false);
    connect(&m_syncTimer, &QTimer::timeout, this, &updatefw::write_data);
    connect(this, &updatefw::dataReceived, this, &updatefw::ReceiveDataHandle);
    connect(this, &updatefw::writeDataRequest, this, &updatefw::writeHexData);
    connect(this, &updatefw::erase_memory_changed, this, &updatefw::writebutton);
}

void updatefw::setProgressBar(int value)
{
    m_progressBar = value;
    emit progressBarChanged(value);
}

// ---- file selection ----

bool updatefw::browse_file(QString _browseFile)
{
    // True means that the extension was accepted, not that the content is usable: a package
    // refused in browse_zip() still gives true, with the reason in sig_firmwareRefused.
    const QString path = fileUrlToLocalPath(_browseFile);
    m_fileType = extensionOf(path);
    if (m_fileType == QLatin1String("zip")) {
        browse_zip(_browseFile);
        emit selectFirmware(QStringLiteral("browse_zip"));
        return true;
    }
    if (m_fileType == QLatin1String("hex")) {
        browse_hex(_browseFile);
        emit selectFirmware(QStringLiteral("browse_hex"));
        return true;
    }
    return false;
}

void updatefw::browse_hex(QString _browse_hexfile)
{
    m_hexPath = fileUrlToLocalPath(_browse_hexfile);
    m_fileType = QStringLiteral("hex");
}

bool updatefw::packageEntriesSafe(const QString &zipPath, QString &reason) const
{
    // Reads the entry list and extracts nothing. The first entry that is absolute, climbs through
    // ".." or is a symbolic link ends the check, with the cause in reason.
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        reason = QStringLiteral("cannot open the firmware package %1").arg(zipPath);
        return false;
    }
    const QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    zip.close();
    for (const QuaZipFileInfo64 &e : entries) {
        QString name = e.name;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const bool absolute = name.startsWith(QLatin1Char('/'))
                              || (name.size() >= 2 && name.at(1) == QLatin1Char(':'));
        // Compares whole path parts, so "a/../b.hex" is refused while "v1..2.hex" passes.
        const bool climbs = name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
        if (absolute || climbs) {
            reason = QStringLiteral("the firmware package holds an entry outside its folder: %1").arg(e.name);
            return false;
        }
        if (e.isSymbolicLink()) {
            reason = QStringLiteral("the firmware package holds a symbolic link: %1").arg(e.name);
            return false;
        }
    }
    return true;
}

void updatefw::browse_zip(QString _browse_zipfile)
{
    const QString zipPath = fileUrlToLocalPath(_browse_zipfile);
    // Forgetting the former package first keeps a refused or incomplete one from leaving an
    // earlier image selected.
    m_zipHexPath.clear();
    m_zipXmlPath.clear();
    m_zipReleaseNotePath.clear();

    const QString dir = zipPath.left(zipPath.lastIndexOf(QLatin1Char('/')));
    QString reason;
    if (packageEntriesSafe(zipPath, reason))
        JlCompress::extractDir(zipPath, dir);
    else
        refuse(reason);

    if (reason.isEmpty()) {
        QString folder = zipPath;
        const int dot = folder.lastIndexOf(QLatin1Char('.'));
        // Takes off the four characters of ".zip". "/fw/v2.zip" is extracted into "/fw", then
        // "/fw/v2/" is searched, so the package has to hold a folder of its own name.
        if (dot >= 0)
            folder.remove(dot, 4);
        QDir().mkpath(folder);
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        const QFileInfoList listing = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
        // With several files of one kind the last by name wins: "b.hex" replaces "a.hex".
        for (const QFileInfo &f : listing) {
            const QString path = f.absoluteFilePath();
            const QString ext = extensionOf(path);
            if (ext == QLatin1String("hex"))
                m_zipHexPath = path;
            else if (ext == QLatin1String("xml"))
                m_zipXmlPath = path;
            else if (ext == QLatin1String("txt"))
                m_zipReleaseNotePath = path;
        }
    }
    // Without an xml file lastIndexOf() gives -1 and the name becomes empty. The signals below go
    // out even for a refused package.
    m_zipProfileName = m_zipXmlPath.mid(m_zipXmlPath.lastIndexOf(QLatin1Char('/')) + 1);
    emit sig_ProfileXml(m_zipProfileName, m_zipXmlPath);

    QString note;
    QFile noteFile(m_zipReleaseNotePath);
    if (!m_zipReleaseNotePath.isEmpty() && noteFile.open(QIODevice::ReadOnly | QIODevice::Text))
        note = QString::fromUtf8(noteFile.readAll());
    emit sig_ReleaseNoteZip(note);
}

// ---- image checks ----

bool updatefw::checkImage(QString &reason)
{
    const QVector<HexSegment> &segments = m_hexReader.segments;
    if (segments.size() > 255) {
        reason = QStringLiteral("the image has %1 segments; at most 255 can be written").arg(segments.size());
        return false;
    }
    quint32 total = 0;
    quint64 extent = 0;
    for (const HexSegment &s : segments) {
        if (s.size <= 0)
            continue;
        if (s.baseAddress < kFlashStart) {
            reason = QStringLiteral("the image holds data at 0x%1, below the flash at 0x08000000")
                         .arg(s.baseAddress, 8, 16, QLatin1Char('0'));
            return false;
        }
        total += quint32(s.size);
        // Distance from the flash start to the highest end of data, not the sum of the sizes:
        // 0x1000 bytes at 0x08004000 give 0x5000, so gaps count too. The 64-bit sum keeps an end
        // beyond 4 GiB from wrapping.
        extent = qMax<quint64>(extent, quint64(s.baseAddress) + quint64(s.size) - kFlashStart);
    }
    if (total == 0) {
        reason = QStringLiteral("the image holds no data");
        return false;
    }
    // Limited before narrowing, since a plain cast could turn a huge extent into a small one and
    // the erase would be planned too short.
    m_eraseExtent = quint32(qMin<quint64>(extent, 0xFFFFFFFFu));
    return true;
}

bool updatefw::loadImage(QString &reason)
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

void updatefw::refuse(const QString &reason)
{
    // Back in Idle, incoming bytes are ignored. The reason is stored before the signal, so a
    // receiver can already read lastRefusal().
    m_syncTimer.stop();
    m_bootState = Idle;
    m_ackCount = 0;
    m_rxBuffer.clear();
    m_lastRefusal = reason;
    emit sig_firmwareRefused(reason);
}

// ---- flash sequence ----

void updatefw::nextbutton()
{
    // An image that fails the check starts and announces no upgrade. Otherwise the first
    // synchronisation byte leaves one timer period later, not here.
    QString reason;
    if (!loadImage(reason)) {
        refuse(reason);
        return;
    }
    m_lastRefusal.clear();
    m_ackCount = 0;
    m_bootState = Idle;
    m_rxBuffer.clear();
    emit upgrading();
    emit updateFW_ready();
    m_syncTimer.start(m_syncInterval);
}

void updatefw::nextZipButton()
{
    nextbutton();
}

void updatefw::request_stop_flash(bool _flash)
{
    // Acts on the synchronisation timer alone; once the first ACK has stopped that timer, the call
    // changes nothing.
    if (!_flash)
        m_syncTimer.stop();
}

void updatefw::write_flag_erease(bool _flag)
{
    // Read when the Get ID reply is handled, so it has to be set before then.
    m_eraseAll = _flag;
}

void updatefw::bootenable()
{
    emit updateFW_ready();
    m_hexReader.fileName = m_hexPath;
    m_hexReader.parseFile();
}

void updatefw::startSyncAttempt()
{
    m_bytesSent = 0;
    m_rxBuffer.clear();
    // The state is set before the byte goes out, so a reply delivered during the send already
    // counts as the synchronisation answer.
    m_bootState = Sync;
    sendByte(0x7F);
}

void updatefw::write_data()
{
    QString reason;
    if (!loadImage(reason)) {
        refuse(reason);
        return;
    }
    const QVariantList &buffer = SharedState::valueBuffer();
    if (buffer.size() > kSystemModelSlot) {
        const int model = buffer.at(kSystemModelSlot).toInt();
        if (model == 12 || model == 108)
            emit updateFW_ready();
    }
    m_imageSize = m_hexReader.totalSize();
    startSyncAttempt();
}

void updatefw::write_data_flash()
{
    // Unlike write_data(), this takes the image already parsed, for example by bootenable(), and
    // makes one attempt without starting the timer.
    QString reason;
    if (!checkImage(reason)) {
        refuse(reason);
        return;
    }
    const qint64 lines = qMax<qint64>(0, qint64(m_hexReader.lineCount) - 3);
    m_imageSize = quint32(lines * 16) + m_hexReader.totalSize();
    startSyncAttempt();
}

void updatefw::DataReady(QByteArray data)
{
    emit dataReceived(data);
}

void updatefw::writebutton()
{
    emit writeDataRequest();
}

void updatefw::ReceiveDataHandle(QByteArray data)
{
    // Serial data may come in pieces. Get and GetId gather until the reply has its full length,
    // while Sync, the erase steps and Write judge each call by its first byte.
    switch (m_bootState) {
    case Sync:
        m_rxBuffer.append(data);
        if (acknowledged(m_rxBuffer)) {
            m_syncTimer.stop();
            m_rxBuffer.clear();
            m_bootState = Get;
            sendCommand(0x00);
            emit error_info_command();
        } else {
            m_rxBuffer.clear();
            emit error_sending_init();
        }
        return;

    case Get:
        m_rxBuffer.append(data);
        // Answers to synchronisation bytes sent while the first acknowledge was
        // on its way come before the reply: it starts with ACK and the count 11.
        while (!m_rxBuffer.isEmpty()
               && !(quint8(m_rxBuffer.at(0)) == kAck && (m_rxBuffer.size() < 2 || quint8(m_rxBuffer.at(1)) == 0x0B)))
            m_rxBuffer.remove(0, 1);
        // data was appended above, hence the empty argument. The 15 bytes are ACK, the count 11,
        // twelve bytes, as the count is one less than what it covers, and the closing ACK.
        gather(QByteArray(), 15);
        if (m_rxBuffer.size() != 15)
            return;
        if (acknowledged(m_rxBuffer)) {
            m_rxBuffer.clear();
            m_bootState = GetId;
            sendCommand(0x02);
            return;
        }
        m_rxBuffer.clear();
        return;

    case GetId: {
        gather(data, 5);
        if (m_rxBuffer.size() != 5 || quint8(m_rxBuffer.at(0)) != kAck || quint8(m_rxBuffer.at(1)) != 0x01)
            return;
        // High byte first: the reply 79 01 04 13 79 gives 0x0413.
        m_productId = quint16((quint8(m_rxBuffer.at(2)) << 8) | quint8(m_rxBuffer.at(3)));
        if (quint8(m_rxBuffer.at(4)) != kAck)
            return;
        const BootloaderErasePlan plan = BootloaderErasePlan::forProduct(m_productId, m_eraseExtent, m_eraseAll);
        switch (plan.kind) {
        case BootloaderErasePlan::UnknownProduct:
            return; // nothing is sent: the flash stays here
        case BootloaderErasePlan::Refused:
            refuse(plan.reason);
            return;
        case BootloaderErasePlan::PageErase:
            m_rxBuffer.clear();
            m_ackCount = 0;
            // The number of units is all that is kept: the list goes out after the first ACK and
            // numbers its units from 0.
            m_eraseCount = quint8(plan.units.size());
            m_bootState = Erase;
            sendCommand(0x43);
            return;
        case BootloaderErasePlan::ExtendedErase:
            m_rxBuffer.clear();
            m_ackCount = 0;
            m_eraseCount = quint8(plan.units.size());
            m_bootState = ExtendedErase;
            sendCommand(0x44);
            return;
        }
        return;
    }

    case Erase:
    case ExtendedErase:
        if (!takeAck(data))
            return;
        // The first ACK accepts the command and calls for the list; the second reports the erase
        // done and starts the writing.
        if (m_ackCount == 1) {
            if (m_bootState == Erase)
                sendPageList(m_eraseCount);
            else
                sendExtendedList(m_eraseCount);
        } else if (m_ackCount == 2) {
            m_ackCount = 0;
            emit erase_memory_changed();
        }
        return;

    case Write:
        if (!takeAck(data))
            return;
        // Three ACKs per block: command accepted, so send the address; address accepted, so send
        // the data; data written, so ask for the next block.
        if (m_ackCount == 1) {
            sendAddress(m_blockAddress);
        } else if (m_ackCount == 2) {
            sendDataFrame();
            m_blockLength = 0;
        } else if (m_ackCount == 3) {
            m_ackCount = 0;
            emit writeDataRequest();
        }
        return;

    default:
        return; // Idle and Done: nothing is gathered or answered
    }
}

bool updatefw::takeAck(const QByteArray &data)
{
    // A NACK (or anything else) restarts the count of the running step.
    m_rxBuffer.append(data);
    const bool ack = acknowledged(m_rxBuffer);
    m_rxBuffer.clear();
    m_ackCount = ack ? quint8(m_ackCount + 1) : quint8(0);
    return ack;
}

void updatefw::gather(const QByteArray &data, int replyLength)
{
    // A reply that has grown past its length can never match again; keep one
    // byte too many so the stall stays, but do not let later traffic (the
    // session's stream, say) pile up without end.
    m_rxBuffer.append(data);
    if (m_rxBuffer.size() > replyLength)
        m_rxBuffer.truncate(replyLength + 1);
}

void updatefw::writeHexData()
{
    // Sends just the command; address and data wait in m_blockAddress and m_blockData for their
    // ACKs. The cursor moves on already here, so a call before the third ACK would skip the
    // pending block.
    QVector<HexSegment> &segments = m_hexReader.segments;
    // A segment without bytes has nothing to write and no valid block length.
    while (m_hexReader.currentSegment < segments.size() && segments[m_hexReader.currentSegment].size <= 0)
        ++m_hexReader.currentSegment;

    if (m_hexReader.currentSegment >= segments.size()) {
        m_bootState = Done;
        emit progressBarSuccess();
        emit finishUpgrading();
        return;
    }

    HexSegment &s = segments[m_hexReader.currentSegment];
    m_blockAddress = s.baseAddress + quint32(s.cursor);
    // The strict comparison sends an exact remainder to the other branch: 512 bytes give 256 and
    // 256, then the next segment, with no empty block between. 600 bytes give 256, 256 and 88.
    if (quint32(s.cursor) + quint32(kMaxBlock) < quint32(s.size)) {
        m_blockLength = kMaxBlock;
        m_blockData = s.data.mid(s.cursor, kMaxBlock);
        s.cursor += kMaxBlock;
    } else {
        m_blockLength = quint16(s.size - s.cursor);
        m_blockData = s.data.mid(s.cursor, m_blockLength);
        ++m_hexReader.currentSegment;
    }
    m_bytesSent += m_blockLength;
    m_ackCount = 0;
    m_rxBuffer.clear();
    m_bootState = Write;
    sendCommand(0x31);
    // Counts a block when its command goes out, ahead of the ACKs: 51200 of 204800 bytes shows 25.
    setProgressBar(int((quint32(m_bytesSent) * 100u) / m_imageSize));
}

// ---- frames ----

void updatefw::send(const char *bytes, int len)
{
    // The signal carries a pointer into m_tx, which the next send overwrites, so a receiver has to
    // use or copy the bytes before it returns.
    std::memcpy(m_tx.data(), bytes, size_t(len));
    emit updateFW_write_to_comport_ready(m_tx.data(), uint(len));
}

void updatefw::sendByte(quint8 b)
{
    const char c = char(b);
    send(&c, 1);
}

void updatefw::sendCommand(quint8 code)
{
    sendByte(code);
    // The complement lets the bootloader check the code: 0x31 is followed by 0xCE.
    sendByte(code ^ 0xFF);
}

void updatefw::sendAddress(quint32 address)
{
    char frame[5];
    frame[0] = char(address >> 24);
    frame[1] = char(address >> 16);
    frame[2] = char(address >> 8);
    frame[3] = char(address);
    // The checksum is the XOR of the address bytes: 0x08000100 goes out as 08 00 01 00 and 09.
    frame[4] = char(frame[0] ^ frame[1] ^ frame[2] ^ frame[3]);
    send(frame, 5);
}

void updatefw::sendPageList(int count)
{
    char frame[258];
    int n = 0;
    // Count minus one, then the page numbers, then the XOR of them all: three pages give 02 00 01
    // 02 and 01.
    frame[n++] = char(count - 1);
    for (int k = 0; k < count; ++k)
        frame[n++] = char(k);
    char x = 0;
    for (int i = 0; i < n; ++i)
        x ^= frame[i];
    frame[n++] = x;
    send(frame, n);
}

void updatefw::sendExtendedList(int count)
{
    char frame[2 * 256 + 3];
    int n = 0;
    // The same layout with two bytes per number, high byte first: two units give 00 01, 00 00, 00
    // 01 and the checksum 00.
    frame[n++] = char((count - 1) >> 8);
    frame[n++] = char(count - 1);
    for (int k = 0; k < count; ++k) {
        frame[n++] = char(k >> 8);
        frame[n++] = char(k);
    }
    char x = 0;
    for (int i = 0; i < n; ++i)
        x ^= frame[i];
    frame[n++] = x;
    send(frame, n);
}

void updatefw::sendDataFrame()
{
    const int length = m_blockData.size();
    // Rounds up to a multiple of four: 5 bytes become 8, sent with 7 as the length byte and three
    // 0xFF at the end. Length byte and checksum both include this filling.
    const int padded = (length + 3) / 4 * 4;
    const quint8 lengthByte = quint8(padded - 1);
    quint8 x = lengthByte;
    sendByte(lengthByte);
    send(m_blockData.constData(), length);
    for (const char b : m_blockData)
        x ^= quint8(b);
    for (int i = length; i < padded; ++i) {
        sendByte(0xFF);
        x ^= 0xFF;
    }
    sendByte(x);
}
