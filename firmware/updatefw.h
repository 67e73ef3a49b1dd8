#pragma once

#include "firmware/v_hexfile_helper.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

// Writes a firmware image into the controller's flash through its STM32
// serial system bootloader: synchronisation, Get, Get ID, erase by product,
// then Write Memory blocks of at most 256 bytes, one command at a time.
class updatefw : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int progressBar READ progressBar WRITE setProgressBar NOTIFY progressBarChanged)
public:
    enum BootState : quint8 {
        Idle = 0xFF,
        Sync = 0x7F,
        Get = 0x00,
        GetId = 0x02,
        Erase = 0x43,
        ExtendedErase = 0x44,
        Write = 0x31,
        Done = 0x03,
    };
    Q_ENUM(BootState)

    static constexpr quint32 kFlashStart = 0x08000000;

    explicit updatefw(QObject *parent = nullptr);

    int progressBar() const { return m_progressBar; }
    void setProgressBar(int value);

    quint8 bootState() const { return m_bootState; }
    quint16 productId() const { return m_productId; }
    // The reason of the last refused selection or flash, empty when none.
    QString lastRefusal() const { return m_lastRefusal; }
    const v_hexfile_helper &hexReader() const { return m_hexReader; }
    // Reply bytes gathered and not yet acted on.
    int pendingReplyBytes() const { return m_rxBuffer.size(); }
    QString zipHexPath() const { return m_zipHexPath; }
    // Tests shorten the one-second synchronisation period.
    void setSyncInterval(int ms) { m_syncInterval = ms; }
    int syncInterval() const { return m_syncInterval; }

    Q_INVOKABLE bool browse_file(QString _browseFile);
    Q_INVOKABLE void browse_hex(QString _browse_hexfile);
    Q_INVOKABLE void browse_zip(QString _browse_zipfile);
    Q_INVOKABLE void nextbutton();
    Q_INVOKABLE void nextZipButton();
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

public slots:
    void DataReady(QByteArray data);
    void ReceiveDataHandle(QByteArray data);
    void write_data();
    void writebutton();
    void writeHexData();
    void write_data_old() {}
    void writeHexData_old() {}

private:
    bool loadImage(QString &reason);
    bool checkImage(QString &reason);
    void refuse(const QString &reason);
    void startSyncAttempt();
    // Takes one reply of a multi-step command; true (and counted) when it is an ACK.
    bool takeAck(const QByteArray &data);
    void gather(const QByteArray &data, int replyLength);
    bool packageEntriesSafe(const QString &zipPath, QString &reason) const;

    void send(const char *bytes, int len);
    void sendByte(quint8 b);
    void sendCommand(quint8 code);
    void sendAddress(quint32 address);
    void sendPageList(int count);
    void sendExtendedList(int count);
    void sendDataFrame();

    v_hexfile_helper m_hexReader;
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

    quint8 m_bootState = Idle;
    quint8 m_ackCount = 0;
    QByteArray m_rxBuffer;
    quint16 m_productId = 0;
    quint32 m_imageSize = 0;
    quint32 m_eraseExtent = 0;
    quint8 m_eraseCount = 0;
    quint32 m_blockAddress = 0;
    quint16 m_blockLength = 0;
    QByteArray m_blockData;
    std::array<char, 272> m_tx {};
    QString m_lastRefusal;
};
