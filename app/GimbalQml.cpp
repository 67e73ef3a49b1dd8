/*
 * Registers the session's types under one QML import, those made by the session as names a script
 * can use but not create, and hands each engine the same gimbal object.
 */
#include "app/GimbalQml.h"

#include "core/VersionNumber.h"
#include "session/Gimbal.h"
#include "session/ParameterTable.h"

#include <QtQml>

// The instance is used at once and again whenever an engine first asks for the singleton, so it
// must not be null and must outlive the engines.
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
    // The one model for every engine; the session owns it and its parameters,
    // never the script engine that reads them.
    static Gimbal *published = nullptr;
    published = instance;
    // An object without a parent that reaches a script through a method call may otherwise be
    // deleted by the garbage collector.
    for (int i = 0; i < ParameterTable::kCount; ++i)
        QQmlEngine::setObjectOwnership(instance->paramAt(i), QQmlEngine::CppOwnership);
    qmlRegisterSingletonType<Gimbal>(uri, 1, 0, "Gimbal", [](QQmlEngine *, QJSEngine *) -> QObject * {
        // Without this the engine would own what the callback returns and delete the session's
        // model with itself.
        QQmlEngine::setObjectOwnership(published, QQmlEngine::CppOwnership);
        return published;
    });
    // Unlike the gimbal, each engine gets its own object here, deleted with the engine as its
    // parent.
    qmlRegisterSingletonType<VersionNumber>(
        uri, 1, 0, "Versions", [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new VersionNumber(engine); });
}
