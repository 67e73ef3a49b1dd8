/*
 * Connects links, session, profile objects and firmware updaters through the slots of one QObject.
 * A serial chunk goes to the session, the flasher and the module updater, as far as their methods
 * have been called. Writes to the port come from the session and straight from the flasher, while
 * the module updater hands its messages to the session. Call each method once per set of objects:
 * connections are not made unique, so a repeat doubles the deliveries, as does wiring the same
 * objects through the Wiring functions as well.
 */
#include "app/commManager.h"

#include "firmware/IntelHex2ArrayConverter.h"
#include "firmware/BootloaderFlasher.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "profiles/DownloadManager.h"
#include "profiles/ProfileStore.h"
#include "session/GimbalSession.h"

// The parent governs only this object's lifetime. The connections run between the objects passed
// in, so they outlive this one and end when either of their own two ends is destroyed.
commManager::commManager(QObject *parent)
    : QObject(parent)
{
}

void commManager::link_wifi_messageManager(WifiLink *mSocket, GimbalSession *mMessageManager, ProfileStore *mXML,
                                           DownloadManager *mDownload)
{
    connect(mSocket, &WifiLink::protocolMessageReadyToProcess, mMessageManager,
            &GimbalSession::processProtocolMessageReceived);
    connect(mMessageManager, &GimbalSession::messageReadyToSendToLink, mSocket, &WifiLink::protocolMessageReadyToSend);
    // The serial link reports to this same session slot, so with both links wired the session
    // hears the connection changes of both.
    connect(mSocket, &WifiLink::isSocketConnectedChanged, mMessageManager,
            &GimbalSession::updateSocketConnectionStatus);
    connect(mSocket, &WifiLink::checkUDPNetwork, mMessageManager, &GimbalSession::requestUDPNetwork);
    connect(mXML, &ProfileStore::dataToWriteToBoard, mMessageManager, &GimbalSession::processLoadDataToBoard);
    connect(mMessageManager, &GimbalSession::connection_broken, mSocket, &WifiLink::connectionBroken_tryFixed);
    // This passes between the download manager and the profile store alone; it is made here and in
    // none of the serial methods.
    connect(mDownload, &DownloadManager::profile_list_changed, mXML, &ProfileStore::add_profileName_toList);
}

void commManager::link_serial_messageManager(SerialLink *mSerial, GimbalSession *mMessageManager)
{
    connect(mSerial, &SerialLink::mavlink_data_ready, mMessageManager, &GimbalSession::processProtocolMessageReceived);
    connect(mMessageManager, &GimbalSession::messageReadyToSendToLink, mSerial, &SerialLink::send_message_to_comport);
    connect(mSerial, &SerialLink::isSocketConnectedChanged, mMessageManager,
            &GimbalSession::updateSocketConnectionStatus);
    connect(mMessageManager, &GimbalSession::isMavlinkV1ProtocolChanged, mSerial,
            &SerialLink::changeBaudrateForMavlinkV1);
    connect(mMessageManager, &GimbalSession::isSystemConnectedChanged, mSerial, &SerialLink::sys_connected);
    connect(mSerial, &SerialLink::hardwareConnected, mMessageManager, &GimbalSession::requestHeartbeatStream);
}

void commManager::link_serial_update_fw(SerialLink *mSerial, BootloaderFlasher *mUpdatefw)
{
    // The flasher is an additional listener: this leaves the session's own connection to the
    // signal in place, so both receive the chunks while an upgrade runs.
    connect(mSerial, &SerialLink::mavlink_data_ready, mUpdatefw, &BootloaderFlasher::DataReady);
    connect(mUpdatefw, &BootloaderFlasher::updateFW_write_to_comport_ready, mSerial,
            &SerialLink::send_message_to_comport);
    connect(mUpdatefw, &BootloaderFlasher::updateFW_write_to_comport_ready, mSerial,
            &SerialLink::send_message_to_comportFW);
    connect(mUpdatefw, &BootloaderFlasher::updateFW_ready, mSerial, &SerialLink::send_updateFW_rst_cmd);
}

void commManager::link_intel_hex_messageManager(IntelHex2ArrayConverter *mIntelHexConverter,
                                                GimbalSession *mMessageManager)
{
    connect(mIntelHexConverter, &IntelHex2ArrayConverter::signalDataReady, mMessageManager,
            &GimbalSession::SlotHandleIntelHexData);
}

// Connects only the incoming direction. What the updater sends takes the route made by
// link_binary_messageManager(), so both calls are needed for it to hear and to answer.
void commManager::link_binary_update_fw(SerialLink *mSerial, ModuleFirmwareUpdater *mUpdateCamera)
{
    connect(mSerial, &SerialLink::mavlink_data_ready, mUpdateCamera, &ModuleFirmwareUpdater::receiveBinaryHandle);
}

void commManager::link_binary_messageManager(GimbalSession *mMessageManager, ModuleFirmwareUpdater *mUpdateCamera)
{
    connect(mUpdateCamera, &ModuleFirmwareUpdater::binaryFW_write_to_queue, mMessageManager,
            &GimbalSession::pushMessageToQueue);
    connect(mMessageManager, &GimbalSession::isMavlinkV1ProtocolChanged, mUpdateCamera,
            &ModuleFirmwareUpdater::setMavlinkV1);
}
