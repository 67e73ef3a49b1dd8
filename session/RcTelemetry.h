#pragma once

#include "session/TelemetryGroup.h"

#include <QVariant>
#include <QVariantList>

struct RcValues
{
    QVariantList channels;
    bool operator==(const RcValues &o) const { return channels == o.channels; }
};

// The remote-control channel values, channel 1 first (18 channels).
class RcTelemetry : public TelemetryFrame<RcValues>
{
    Q_OBJECT
    Q_PROPERTY(QVariantList channels READ channels NOTIFY changed)
public:
    using Values = RcValues;
    using TelemetryFrame::TelemetryFrame;

    QVariantList channels() const { return m_values.channels; }

    // Value of channel n (1 to 18); undefined while unknown or out of range.
    Q_INVOKABLE QVariant channel(int n) const
    {
        if (!m_known || n < 1 || n > m_values.channels.size())
            return QVariant();
        return m_values.channels.at(n - 1);
    }
};
