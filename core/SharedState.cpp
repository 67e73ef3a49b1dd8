/*
 * Keeps the shared values in function-local statics, built on first use, so the start-up order of
 * the source files does not matter.
 */
#include "core/SharedState.h"

namespace SharedState {

QVariantList &valueBuffer()
{
    static QVariantList buffer = [] {
        QVariantList b;
        b.reserve(kBufferSize);
        for (int i = 0; i < kBufferSize; ++i)
            b.append(kNoValue);
        b[kSerialConnectedSlot] = false;
        b[kWifiConnectedSlot] = false;
        return b;
    }();
    return buffer;
}

void resetValueBuffer()
{
    // Refilled in place: references to the list that callers hold stay valid. The connected flag
    // is not touched.
    QVariantList &b = valueBuffer();
    b.clear();
    for (int i = 0; i < kBufferSize; ++i)
        b.append(kNoValue);
    b[kSerialConnectedSlot] = false;
    b[kWifiConnectedSlot] = false;
}

bool &systemConnectedFlag()
{
    static bool flag = false;
    return flag;
}

} // namespace SharedState
