#pragma once

#include <QObject>

class messagesManager;
class updateCamera;
class v_serialport;

// Owns the wiring between backend objects; keeps no reference to what it connects.
class commManager : public QObject
{
    Q_OBJECT
public:
    explicit commManager(QObject *parent = nullptr);

public slots:
    // Serial bytes to the camera module updater.
    void link_binary_update_fw(v_serialport *mSerial, updateCamera *mUpdateCamera);
    // The camera module updater's messages into the session's paced send queue.
    void link_binary_messageManager(messagesManager *mMessageManager, updateCamera *mUpdateCamera);
};
