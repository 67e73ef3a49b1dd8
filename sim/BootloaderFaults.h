#pragma once

#include <QtGlobal>

// What the virtual gimbal's bootloader does differently on request, for the
// flasher's failure tests.
struct BootloaderFaults
{
    int nackStage = 0;          // BootloaderEmulator::Stage answered with NACK, 0 none
    int nackSkip = 0;           // times the stage is answered normally first
    int nackTimes = -1;         // NACKs given before answering normally again, -1 for ever
    bool moreCommands = false;  // Get lists 13 commands, as newer bootloaders do
    qint64 flipAddress = -1;    // one bit of this byte flips once it has been written
    int silentAfterWrites = -1; // stop answering after this many written blocks (unplugged)
    int lostSyncs = 0;          // the first synchronisation bytes are lost on the line
};
