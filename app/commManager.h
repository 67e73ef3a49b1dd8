#pragma once

#include <QObject>

class DownloadManager;
class messagesManager;
class myXML;
class tcpSocketConnection;
class v_serialport;

// Owns the wiring between backend objects; keeps no reference to what it connects.
class commManager : public QObject
{
    Q_OBJECT
public:
    explicit commManager(QObject *parent = nullptr);

public slots:
    void link_wifi_messageManager(tcpSocketConnection *mSocket, messagesManager *mMessageManager, myXML *mXML,
                                  DownloadManager *mDownload);
    void link_serial_messageManager(v_serialport *mSerial, messagesManager *mMessageManager);
};
