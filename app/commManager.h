#pragma once

#include <QObject>

class DownloadManager;
class IntelHex2ArrayConverter;
class GimbalSession;
class ProfileStore;
class WifiLink;
class BootloaderFlasher;
class ModuleFirmwareUpdater;
class SerialLink;

// Owns the wiring between backend objects; keeps no reference to what it connects.
class commManager : public QObject
{
    Q_OBJECT
public:
    explicit commManager(QObject *parent = nullptr);

public slots:
    void link_wifi_messageManager(WifiLink *mSocket, GimbalSession *mMessageManager, ProfileStore *mXML,
                                  DownloadManager *mDownload);
    void link_serial_messageManager(SerialLink *mSerial, GimbalSession *mMessageManager);
    // The flasher hears every serial chunk and writes through both serial
    // write slots; the link's upgrade mode lets exactly one of them write.
    void link_serial_update_fw(SerialLink *mSerial, BootloaderFlasher *mUpdatefw);
    void link_intel_hex_messageManager(IntelHex2ArrayConverter *mIntelHexConverter, GimbalSession *mMessageManager);
    // Serial bytes to the camera module updater.
    void link_binary_update_fw(SerialLink *mSerial, ModuleFirmwareUpdater *mUpdateCamera);
    // The camera module updater's messages into the session's paced send queue.
    void link_binary_messageManager(GimbalSession *mMessageManager, ModuleFirmwareUpdater *mUpdateCamera);
};
