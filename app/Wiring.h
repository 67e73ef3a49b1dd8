#pragma once

class DownloadManager;
class IntelHex2ArrayConverter;
class GimbalSession;
class ProfileStore;
class WifiLink;
class BootloaderFlasher;
class ModuleFirmwareUpdater;
class SerialLink;

// The connections the start-up function makes between the backend
// objects, one function per pair of subsystems; they keep no reference to
// what they connect. Tests and benchmarks wire their own objects with them.
namespace Wiring {
void wifiLinkToSession(WifiLink *wifi, GimbalSession *session, ProfileStore *profiles, DownloadManager *downloads);
void serialLinkToSession(SerialLink *serial, GimbalSession *session);
// The flasher hears every serial chunk and writes through both serial
// write slots; the link's upgrade mode lets exactly one of them write.
void serialLinkToFlasher(SerialLink *serial, BootloaderFlasher *flasher);
void hexConverterToSession(IntelHex2ArrayConverter *hexConverter, GimbalSession *session);
// Serial bytes to the camera module updater.
void serialLinkToModuleUpdater(SerialLink *serial, ModuleFirmwareUpdater *moduleUpdater);
// The camera module updater's messages into the session's paced send queue.
void moduleUpdaterToSession(GimbalSession *session, ModuleFirmwareUpdater *moduleUpdater);

} // namespace Wiring
