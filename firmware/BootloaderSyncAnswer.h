#pragma once

#include <QByteArray>

// Reads the bootloader's answer to a synchronisation byte out of what arrived
// since it was sent. A controller that has not left its application yet goes
// on streaming MAVLink telemetry, whose frames may end in 0x79 or 0x1F; the
// bootloader's answer is one lone byte, either all that arrived or right
// behind a complete, checksum-valid frame.
namespace BootloaderSyncAnswer {

enum Answer {
    None,
    Ack,
    Nack
};

Answer read(const QByteArray &sinceSync);

// Length of the checksum-valid MAVLink frame starting at `at`, 0 when none.
int frameLengthAt(const QByteArray &bytes, int at);

} // namespace BootloaderSyncAnswer
