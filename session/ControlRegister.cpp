/*
 * Builds the control byte by changing single bits, so the others keep their state: following with
 * motors on is 1 + 4 = 5.
 */
#include "session/ControlRegister.h"

void ControlRegister::set(int bit, bool on)
{
    if (on)
        m_value |= bit;
    else
        m_value &= ~bit;
}

void ControlRegister::sync(bool version1, bool motorsOn)
{
    if (!version1) {
        // Lock is 1, so only the lowest bit survives: 13 becomes 1.
        m_value &= Lock;
        return;
    }
    set(kMotorsBit, motorsOn);
    set(kFollowBit, false);
}

void ControlRegister::setMotors(bool on)
{
    set(kMotorsBit, on);
}

void ControlRegister::setMode(int mode)
{
    if (mode == Lock)
        set(kFollowBit, false);
    else if (mode == Follow)
        set(kFollowBit, true);
}

void ControlRegister::setAutoTune(bool run)
{
    set(kAutoTuneBit, run);
}
