#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

// The attached-module side of the HEX image transfer through the controller:
// after the tool announces an image it asks for it piece by piece (offset of
// the next wanted byte), puts the pieces together and checks the result when
// the tool sends the end message.
class ModuleUpdateReceiver : public QObject
{
    Q_OBJECT
public:
    explicit ModuleUpdateReceiver(QObject *parent = nullptr);

    // Re-asks for the same offset when no answer came within this time.
    void setRetryInterval(int ms) { m_retry.setInterval(ms); }
    void setMaxRetries(int n) { m_maxRetries = n; }

    bool isActive() const { return m_active; }
    quint32 announcedSize() const { return m_size; }
    quint32 nextOffset() const { return m_next; }
    QByteArray image() const { return m_image; }

public slots:
    // The tool's announcement: the size of the image it holds.
    void begin(quint32 size);
    // One piece of the image.
    void chunk(quint32 offset, const QByteArray &data);
    // The tool's end of transfer.
    void end();
    void abort();

signals:
    // The module wants the bytes from this offset on.
    void requestData(quint32 offset, quint32 count);
    // The transfer is over: ok when every announced byte arrived in order.
    void finished(bool ok, const QByteArray &image, const QString &detail);

private:
    void ask();
    void onRetry();

    QTimer m_retry;
    QByteArray m_image;
    quint32 m_size = 0;
    quint32 m_next = 0;
    int m_retries = 0;
    int m_maxRetries = 20;
    bool m_active = false;
};
