#pragma once

#include <QObject>

// One group of telemetry values that arrive together in a frame. Unknown
// until the first frame of a connection and again when the gimbal goes or its
// streams stop; `changed` is emitted once per frame that changed anything.
class TelemetryGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool known READ known NOTIFY changed)
public:
    using QObject::QObject;
    bool known() const { return m_known; }

signals:
    void changed();

protected:
    bool m_known = false;
};

// The group's values as one comparable record: a frame replaces them, and
// only a frame that differs is announced.
template <class Values> class TelemetryFrame : public TelemetryGroup
{
public:
    using TelemetryGroup::TelemetryGroup;

    const Values &frame() const { return m_values; }

    void update(const Values &values)
    {
        if (m_known && values == m_values)
            return;
        m_values = values;
        m_known = true;
        emit changed();
    }

    void clear()
    {
        if (!m_known)
            return;
        m_values = Values();
        m_known = false;
        emit changed();
    }

protected:
    Values m_values;
};
