/*
 * Keeps the latest status frame as raw integers plus a list of short texts, and emits `changed`
 * only when something differs. update() lets applyPorts() take in the load and port flags,
 * compares the other flags with the stored ones, then rebuilds the words before the signal, so a
 * listener reads the new state.
 */
#include "session/StatusTelemetry.h"

void StatusTelemetry::update(int statusFlags, int errorFlags, int load, int portFlags)
{
    // This has to run before the early return below, because applyPorts() stores the values as
    // well as comparing them.
    const bool portsChanged = load >= 0 && applyPorts(load, portFlags);
    if (m_known && statusFlags == m_s && errorFlags == m_e && !portsChanged)
        return;
    m_known = true;
    m_s = statusFlags;
    m_e = errorFlags;
    rebuildWords();
    emit changed();
}

bool StatusTelemetry::applyPorts(int load, int portFlags)
{
    // Port 4 is reported only together with a port 2 fault.
    const bool com2 = bit(portFlags, 1);
    // Port flags 6 set both errors; a following 0 clears port 2 but keeps the last known port 4
    // state.
    const bool com4 = com2 ? bit(portFlags, 2) : m_com4Error;
    if (m_portsKnown && load == m_load && com2 == m_com2Error && com4 == m_com4Error)
        return false;
    m_portsKnown = true;
    m_load = load;
    m_com2Error = com2;
    m_com4Error = com4;
    return true;
}

void StatusTelemetry::clear()
{
    if (!m_known)
        return;
    m_known = false;
    m_s = m_e = m_load = 0;
    m_com2Error = m_com4Error = false;
    m_portsKnown = false;
    m_words.clear();
    emit changed();
}

void StatusTelemetry::rebuildWords()
{
    QStringList w;
    w << (motorsOn() ? QStringLiteral("motors on") : QStringLiteral("motors off"));
    const struct
    {
        bool on;
        const char *text;
    } states[] = {
        {batteryLow(), "battery low"},
        {calibrating(), "calibrating"},
        {inverted(), "inverted"},
        {imuError(), "IMU error"},
        {tiltError(), "tilt error"},
        {rollError(), "roll error"},
        {panError(), "pan error"},
        {invertedMountError(), "unsupported inverted mounting"},
        {homeSearchError(), "pan home search failed"},
        {m_com2Error, "COM2 error"},
        {m_com4Error, "COM4 error"},
    };
    for (const auto &s : states) {
        if (s.on)
            w << QString::fromLatin1(s.text);
    }
    m_words = w;
}
