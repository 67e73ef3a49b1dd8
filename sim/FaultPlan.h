#pragma once

#include "sim/BootloaderFaults.h"

#include <QSet>

// Faults the virtual gimbal shows on request, for the reliability tests.
struct FaultPlan
{
    double dropShare = 0.0;          // share of outgoing frames never sent (0..1)
    double corruptShare = 0.0;       // share of outgoing frames with one damaged byte
    int delayMs = 0;                 // added delay of every outgoing frame
    bool silent = false;             // nothing at all leaves the controller
    QSet<int> unansweredParams;      // parameter indexes never answered
    bool refuseWrites = false;       // PARAM_SET is echoed with the old value
    int lostWrites = 0;              // the next PARAM_SETs that never reach the controller
    QSet<int> deafParams;            // parameter indexes whose PARAM_SETs never arrive
    bool failImuCalibration = false; // gyroscope/accelerometer calibration ends with code 7
    int failSixPositionSide = 0;     // six-position calibration ends with code 7 on this side (1-6), 0 never
    bool failAutoTune = false;       // auto-tune ends with the failure acknowledgement
    int bootloaderNackStage = 0;     // bootloader NACK stage (BootloaderEmulator::Stage), 0 none
    BootloaderFaults bootloader;     // the bootloader's other faults (its nackStage yields to the field above)
    quint32 seed = 1;                // random source of drops and corruption
};
