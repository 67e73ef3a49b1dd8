#pragma once

#include <QVariantList>

// The two process-wide values the session, the links and the screens share.
namespace SharedState {

constexpr int kBufferSize = 255;
constexpr int kNoValue = -256;
constexpr int kSerialConnectedSlot = 143;
constexpr int kWifiConnectedSlot = 144;

// The value buffer: 255 slots, indexed by slot number.
QVariantList &valueBuffer();
// Fills every slot with -256 and sets slots 143 and 144 to false.
void resetValueBuffer();

// Set when the first heartbeat of a connection is decoded, cleared when it is lost.
bool &systemConnectedFlag();

} // namespace SharedState
