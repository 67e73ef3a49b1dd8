#pragma once

#include "firmware/HexReader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class FirmwarePackage;

// Writes a firmware image into the controller's flash through its STM32
// serial system bootloader: synchronisation, Get, Get ID, erase of the pages
// or sectors the image covers, Write Memory blocks of at most 256 bytes, one
// command at a time, then (when on) Read Memory of everything written to
// compare it with the image. A NACK is answered by sending the step again, a
// bounded number of times; a stall is caught by a no-progress watch. Either
// ends the flash with sig_flashFailed, leaving the flasher idle.
class BootloaderFlasher : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int progressBar READ progressBar WRITE setProgressBar NOTIFY progressBarChanged)
    Q_PROPERTY(bool verifyAfterWrite READ verifyAfterWrite WRITE setVerifyAfterWrite NOTIFY verifyAfterWriteChanged)
    Q_PROPERTY(int verifyProgress READ verifyProgress NOTIFY verifyProgressChanged)
public:
    enum BootState : quint8 {
        Idle = 0xFF,
        Sync = 0x7F,
        Get = 0x00,
        GetId = 0x02,
        Erase = 0x43,
        ExtendedErase = 0x44,
        Write = 0x31,
        Verify = 0x11,
        Done = 0x03,
    };
    Q_ENUM(BootState)

    static constexpr quint32 kFlashStart = 0x08000000;
    // A step the bootloader answers with NACK is sent this many times more.
    static constexpr int kMaxRetries = 3;
    static constexpr int kDefaultNoProgressMs = 10000;

    explicit BootloaderFlasher(QObject *parent = nullptr);
    ~BootloaderFlasher() override;

    int progressBar() const { return m_progressBar; }
    void setProgressBar(int value);
    bool verifyAfterWrite() const { return m_verifyAfterWrite; }
    void setVerifyAfterWrite(bool on);
    int verifyProgress() const { return m_verifyProgress; }
    // Longest silence of the bootloader once it has answered the first
    // synchronisation byte; an erase gets more in proportion to its size.
    void setNoProgressTimeout(int ms) { m_noProgressMs = ms; }
    int noProgressTimeout() const { return m_noProgressMs; }
    bool isWatching() const { return m_watch.isActive(); }
    // Bytes the current image puts into the flash (what progressBar counts).
    quint32 bytesToWrite() const { return m_imageSize; }

    quint8 bootState() const { return m_bootState; }
    quint16 productId() const { return m_productId; }
    // The reason of the last refused selection or flash, empty when none.
    QString lastRefusal() const { return m_lastRefusal; }
    // Why the current selection cannot be flashed (checked when it was
    // chosen), empty when it can.
    Q_INVOKABLE QString selectionRefusal() const { return m_selectionRefusal; }
    // The reason of the last failed flash, empty when none.
    QString lastFailure() const { return m_lastFailure; }
    const HexReader &hexReader() const { return m_hexReader; }
    // Reply bytes gathered and not yet acted on.
    int pendingReplyBytes() const { return m_rxBuffer.size(); }
    QString zipHexPath() const { return m_zipHexPath; }
    // The private folder the selected package was unpacked into; empty when none.
    QString packageFolder() const;
    // Tests shorten the one-second synchronisation period.
    void setSyncInterval(int ms) { m_syncInterval = ms; }
    int syncInterval() const { return m_syncInterval; }

    Q_INVOKABLE bool browse_file(QString _browseFile);
    Q_INVOKABLE void browse_hex(QString _browse_hexfile);
    Q_INVOKABLE void browse_zip(QString _browse_zipfile);
    Q_INVOKABLE void nextbutton();
    Q_INVOKABLE void nextZipButton();
    // Starts a flash whose bootloader entry (the reset lines) the caller has
    // already driven: the first synchronisation byte goes out at once, and
    // again every sync interval unless `repeat` is false (the caller then
    // drives the lines again before the next attempt).
    void beginSync(bool repeat = true);
    // Models that leave their bootloader unless the reset lines are driven
    // before every synchronisation attempt.
    static bool needsLinesEachAttempt(int modelCode) { return modelCode == 12 || modelCode == 108; }
    void setRepeatLinesEachAttempt(bool on) { m_repeatLines = on; }
    bool repeatLinesEachAttempt() const { return m_repeatLines; }
    Q_INVOKABLE void request_stop_flash(bool _flash);
    Q_INVOKABLE void write_flag_erease(bool _flag);
    Q_INVOKABLE void bootenable();
    Q_INVOKABLE void write_data_flash();

signals:
    void dataReceived(QByteArray data);
    void writeDataRequest();
    void updateFW_write_to_comport_ready(const char *_buf, uint _len);
    void updateFW_ready();
    void erase_memory_changed();
    void progressBarChanged(int);
    void progressBarSuccess();
    void error_sending_init();
    void error_info_command();
    void selectFirmware(QString browse_name);
    void upgrading();
    void finishUpgrading();
    void sig_ReleaseNoteZip(QString loadReleaseNoteZip);
    void sig_ProfileXml(QString loadNameProfileXml, QString loadUrlProfileXml);
    // A package or an image that cannot be flashed safely; nothing was erased.
    void sig_firmwareRefused(QString reason);
    // The flash failed after the bootloader had answered (NACK after the
    // retries, a stall, a verify mismatch); addresses read as 0x%08X. The
    // flasher is stopped and idle.
    void sig_flashFailed(QString reason);
    void verifyAfterWriteChanged(bool on);
    void verifyProgressChanged(int percent);
    // The read-back of the written flash starts.
    void verifying();
    // One block of the read-back, as the flash holds it (it matched the image).
    void blockReadBack(quint32 address, const QByteArray &data);

public slots:
    void DataReady(QByteArray data);
    void ReceiveDataHandle(QByteArray data);
    void write_data();
    void writebutton();
    void writeHexData();
    void writeHexData_old() { }

private:
    bool prepareFlash();
    bool loadImage(QString &reason);
    bool checkImage(QString &reason);
    void checkSelection();
    bool fitsFlash(QString &reason) const;
    void refuse(const QString &reason);
    void startSyncAttempt();
    void stopFlash();
    void fail(const QString &reason);
    // A NACK (or any other answer) to a step: send it again or give up.
    void retryOrFail(const QString &what);
    void armWatch();
    void onWatchExpired();
    void sendErase();
    void sendNextReadBlock();
    void checkReadBlock();
    void finishFlash();
    void setVerifyProgress(int value);
    // Where the first byte to write of a segment lies (word aligned).
    static qint32 writeStart(const HexSegment &s);
    // Takes one reply of a multi-step command; true (and counted) when it is an ACK.
    bool takeAck(const QByteArray &data);
    // Drops bytes in front of a reply that are late answers to synchronisation bytes.
    void dropLateSyncAnswers();

    void send(const char *bytes, int len);
    void sendByte(quint8 b);
    void sendCommand(quint8 code);
    void sendAddress(quint32 address);
    void sendPageList(const QVector<quint16> &units);
    void sendExtendedList(const QVector<quint16> &units);
    void sendDataFrame();

    HexReader m_hexReader;
    // The selected package, unpacked privately; its files live as long as it does.
    std::unique_ptr<FirmwarePackage> m_package;
    QString m_hexPath;
    QString m_fileType;
    QString m_zipHexPath;
    QString m_zipXmlPath;
    QString m_zipProfileName;
    QString m_zipReleaseNotePath;
    qint32 m_bytesSent = 0;
    bool m_eraseAll = false;
    int m_progressBar = 0;
    QTimer m_syncTimer;
    int m_syncInterval = 1000;
    bool m_repeatLines = false;
    bool m_linesOnAttempt = false; // write_data asks for the lines (nextbutton's flash)

    quint8 m_bootState = Idle;
    quint8 m_ackCount = 0;
    QByteArray m_rxBuffer;
    quint16 m_productId = 0;
    quint32 m_imageSize = 0;
    quint32 m_eraseExtent = 0;
    quint32 m_eraseStart = 0;
    QVector<quint16> m_eraseUnits;
    bool m_globalErase = false;
    quint32 m_eraseFirstAddress = 0;
    quint32 m_erasedBytes = 0;
    quint32 m_blockAddress = 0;
    quint16 m_blockLength = 0;
    QByteArray m_blockData;
    QByteArray m_tx;
    QString m_lastRefusal;
    QString m_selectionRefusal;
    QString m_lastFailure;

    bool m_verifyAfterWrite = true;
    int m_verifyProgress = 0;
    int m_verifySegment = 0;
    qint32 m_verifyOffset = 0;
    quint32 m_bytesVerified = 0;
    int m_retries = 0;
    QTimer m_watch;
    int m_noProgressMs = kDefaultNoProgressMs;
};
