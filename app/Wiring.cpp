/*
 * Joins the backend objects by Qt signals and slots. Bytes from either link go to the session,
 * whose messages go back out through the links; the flasher writes to the serial link directly,
 * while the module updater listens to it but sends through the session. The functions hold no
 * state, and each call adds its connections anew, so a second call with the same objects makes
 * their slots run twice per signal. Connect before the links start working, since a signal emitted
 * earlier is not delivered later.
 */
#include "app/Wiring.h"

#include "firmware/IntelHex2ArrayConverter.h"
#include "firmware/BootloaderFlasher.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "profiles/DownloadManager.h"
#include "profiles/ProfileStore.h"
#include "session/GimbalSession.h"

namespace Wiring {

void wifiLinkToSession(WifiLink *wifi, GimbalSession *session, ProfileStore *profiles, DownloadManager *downloads)
{
    QObject::connect(wifi, &WifiLink::protocolMessageReadyToProcess, session,
                     &GimbalSession::processProtocolMessageReceived);
    // serialLinkToSession() connects the same session signal to the serial link, so with both
    // links wired each outgoing message reaches both slots.
    QObject::connect(session, &GimbalSession::messageReadyToSendToLink, wifi, &WifiLink::protocolMessageReadyToSend);
    QObject::connect(wifi, &WifiLink::isSocketConnectedChanged, session, &GimbalSession::updateSocketConnectionStatus);
    QObject::connect(wifi, &WifiLink::checkUDPNetwork, session, &GimbalSession::requestUDPNetwork);
    // Neither this connection nor the one from the downloads below involves the link, yet no other
    // function here makes them: a serial-only setup that skips this function leaves the profile
    // store unconnected.
    QObject::connect(profiles, &ProfileStore::dataToWriteToBoard, session, &GimbalSession::processLoadDataToBoard);
    QObject::connect(session, &GimbalSession::connection_broken, wifi, &WifiLink::connectionBroken_tryFixed);
    QObject::connect(session, &GimbalSession::gimbalLinkChanged, wifi, &WifiLink::gimbalLinkChanged);
    QObject::connect(downloads, &DownloadManager::profile_list_changed, profiles,
                     &ProfileStore::add_profileName_toList);
}

void serialLinkToSession(SerialLink *serial, GimbalSession *session)
{
    // The flasher and the module updater can be connected to this signal too. No receiver uses a
    // chunk up: each one connected gets it and has to pick out what concerns it.
    QObject::connect(serial, &SerialLink::mavlink_data_ready, session, &GimbalSession::processProtocolMessageReceived);
    QObject::connect(session, &GimbalSession::messageReadyToSendToLink, serial, &SerialLink::send_message_to_comport);
    QObject::connect(serial, &SerialLink::isSocketConnectedChanged, session,
                     &GimbalSession::updateSocketConnectionStatus);
    QObject::connect(session, &GimbalSession::isMavlinkV1ProtocolChanged, serial,
                     &SerialLink::changeBaudrateForMavlinkV1);
    QObject::connect(session, &GimbalSession::isSystemConnectedChanged, serial, &SerialLink::sys_connected);
    QObject::connect(session, &GimbalSession::gimbalLinkChanged, serial, &SerialLink::gimbalLinkChanged);
    QObject::connect(serial, &SerialLink::hardwareConnected, session, &GimbalSession::requestHeartbeatStream);
}

void serialLinkToFlasher(SerialLink *serial, BootloaderFlasher *flasher)
{
    QObject::connect(serial, &SerialLink::mavlink_data_ready, flasher, &BootloaderFlasher::DataReady);
    QObject::connect(flasher, &BootloaderFlasher::updateFW_write_to_comport_ready, serial,
                     &SerialLink::send_message_to_comport);
    // One emission calls both write slots, so the two connections belong together; dropping either
    // would leave the flasher without a writer in one of the link's modes.
    QObject::connect(flasher, &BootloaderFlasher::updateFW_write_to_comport_ready, serial,
                     &SerialLink::send_message_to_comportFW);
    QObject::connect(flasher, &BootloaderFlasher::updateFW_ready, serial, &SerialLink::send_updateFW_rst_cmd);
}

void hexConverterToSession(IntelHex2ArrayConverter *hexConverter, GimbalSession *session)
{
    QObject::connect(hexConverter, &IntelHex2ArrayConverter::signalDataReady, session,
                     &GimbalSession::SlotHandleIntelHexData);
}

// This is the receiving half only; the updater's way out is moduleUpdaterToSession(), so it needs
// both functions to hold a dialogue.
void serialLinkToModuleUpdater(SerialLink *serial, ModuleFirmwareUpdater *moduleUpdater)
{
    QObject::connect(serial, &SerialLink::mavlink_data_ready, moduleUpdater,
                     &ModuleFirmwareUpdater::receiveBinaryHandle);
}

void moduleUpdaterToSession(GimbalSession *session, ModuleFirmwareUpdater *moduleUpdater)
{
    QObject::connect(moduleUpdater, &ModuleFirmwareUpdater::binaryFW_write_to_queue, session,
                     &GimbalSession::pushMessageToQueue);
    // The serial link follows the same signal through serialLinkToSession(), so a change to its
    // arguments has to suit both slots.
    QObject::connect(session, &GimbalSession::isMavlinkV1ProtocolChanged, moduleUpdater,
                     &ModuleFirmwareUpdater::setMavlinkV1);
}

} // namespace Wiring
