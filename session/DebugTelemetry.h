#pragma once

#include "session/TelemetryGroup.h"

#include <QVariantList>

struct DebugValues
{
    QVariantList values;
    bool operator==(const DebugValues &o) const { return values == o.values; }
};

// The controller's debug values 1 to 14 (index 0 is value 1); an undefined
// entry for a value not reported yet.
class DebugTelemetry : public TelemetryFrame<DebugValues>
{
    Q_OBJECT
    Q_PROPERTY(QVariantList values READ values NOTIFY changed)
public:
    using Values = DebugValues;
    using TelemetryFrame::TelemetryFrame;

    QVariantList values() const { return m_values.values; }
};
