#pragma once

#include "session/TelemetryGroup.h"

#include <QStringList>

// The status frame (SYS_STATUS or the compact status) in words: motors,
// calibration, mounting, the error flag of every axis, the controller's
// ports and `words`, the active states as short texts for a status line.
class StatusTelemetry : public TelemetryGroup
{
    Q_OBJECT
    Q_PROPERTY(int statusFlags READ statusFlags NOTIFY changed)
    Q_PROPERTY(int errorFlags READ errorFlags NOTIFY changed)
    Q_PROPERTY(bool motorsOn READ motorsOn NOTIFY changed)
    Q_PROPERTY(bool batteryLow READ batteryLow NOTIFY changed)
    Q_PROPERTY(bool calibrating READ calibrating NOTIFY changed)
    Q_PROPERTY(bool inverted READ inverted NOTIFY changed)
    Q_PROPERTY(bool imuError READ imuError NOTIFY changed)
    Q_PROPERTY(bool tiltError READ tiltError NOTIFY changed)
    Q_PROPERTY(bool rollError READ rollError NOTIFY changed)
    Q_PROPERTY(bool panError READ panError NOTIFY changed)
    Q_PROPERTY(bool invertedMountError READ invertedMountError NOTIFY changed)
    Q_PROPERTY(bool homeSearchError READ homeSearchError NOTIFY changed)
    Q_PROPERTY(bool com2Error READ com2Error NOTIFY changed)
    Q_PROPERTY(bool com4Error READ com4Error NOTIFY changed)
    Q_PROPERTY(int load READ load NOTIFY changed)
    Q_PROPERTY(QStringList words READ words NOTIFY changed)
public:
    using TelemetryGroup::TelemetryGroup;

    int statusFlags() const { return m_s; }
    int errorFlags() const { return m_e; }
    bool motorsOn() const { return bit(m_s, 4); }
    bool batteryLow() const { return bit(m_s, 3); }
    bool calibrating() const { return bit(m_s, 5); }
    bool inverted() const { return bit(m_s, 13); }
    bool imuError() const { return bit(m_e, 0); }
    bool tiltError() const { return bit(m_e, 1); }
    bool rollError() const { return bit(m_e, 2); }
    bool panError() const { return bit(m_e, 3); }
    bool invertedMountError() const { return bit(m_e, 5); }
    bool homeSearchError() const { return bit(m_e, 6); }
    bool com2Error() const { return m_com2Error; }
    bool com4Error() const { return m_com4Error; }
    int load() const { return m_load; }
    // A SYS_STATUS has told the load and the port flags.
    bool portsKnown() const { return m_portsKnown; }
    QStringList words() const { return m_words; }

    // One status frame. Only SYS_STATUS carries the load and the port flags;
    // the compact status (load -1) leaves them as they were.
    void update(int statusFlags, int errorFlags, int load = -1, int portFlags = 0);
    void clear();

private:
    static bool bit(int value, int n) { return ((value >> n) & 1) != 0; }
    bool applyPorts(int load, int portFlags);
    void rebuildWords();

    int m_s = 0;
    int m_e = 0;
    int m_load = 0;
    bool m_com2Error = false;
    bool m_com4Error = false;
    bool m_portsKnown = false;
    QStringList m_words;
};
