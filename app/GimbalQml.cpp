#include "app/GimbalQml.h"

#include "session/Gimbal.h"

#include <QtQml>

void GimbalQml::registerTypes(Gimbal *instance)
{
    const char *uri = "Ostra";
    const QString made = QStringLiteral("made by the session");
    qmlRegisterUncreatableType<GimbalParameter>(uri, 1, 0, "GimbalParameter", made);
    qmlRegisterUncreatableType<AttitudeTelemetry>(uri, 1, 0, "AttitudeTelemetry", made);
    qmlRegisterUncreatableType<ImuTelemetry>(uri, 1, 0, "ImuTelemetry", made);
    qmlRegisterUncreatableType<EncoderTelemetry>(uri, 1, 0, "EncoderTelemetry", made);
    qmlRegisterUncreatableType<StatusTelemetry>(uri, 1, 0, "StatusTelemetry", made);
    qmlRegisterUncreatableType<BatteryTelemetry>(uri, 1, 0, "BatteryTelemetry", made);
    qmlRegisterUncreatableType<RcTelemetry>(uri, 1, 0, "RcTelemetry", made);
    qmlRegisterUncreatableType<ModeTelemetry>(uri, 1, 0, "ModeTelemetry", made);
    qmlRegisterUncreatableType<DebugTelemetry>(uri, 1, 0, "DebugTelemetry", made);
    qmlRegisterSingletonInstance(uri, 1, 0, "Gimbal", instance);
}
