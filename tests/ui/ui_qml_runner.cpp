// Runs the Qt Quick tests in tests/ui/qml against the compiled-in interface.
#include "app/CurvePlot.h"
#include "app/GimbalQml.h"
#include "session/Gimbal.h"
#include "session/ParameterTable.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

static void initUiResources()
{
    Q_INIT_RESOURCE(ostra_ui);
}

// The tests' gimbal: absent, or present with a value for every parameter, so
// that the value editors may write (what they write goes to the tests' own
// stand-in session).
class GimbalStage : public QObject
{
    Q_OBJECT
public:
    explicit GimbalStage(Gimbal *gimbal)
        : m_gimbal(gimbal)
    {
    }
    Q_INVOKABLE void present(bool on)
    {
        if (on) {
            for (int i = 0; i < ParameterTable::kCount; ++i)
                m_gimbal->parameterReceived(i, 0.0f);
        }
        m_gimbal->setConnected(on);
    }
    // The link the gimbal's heartbeats arrive on ("serial", "wifi").
    Q_INVOKABLE void link(const QString &name) { m_gimbal->setLink(name); }
    // One parameter as the gimbal reports it (its raw number).
    Q_INVOKABLE void hold(const QString &name, double raw)
    {
        m_gimbal->parameterReceived(ParameterTable::indexOf(name), float(raw));
    }
    Q_INVOKABLE void model(int code) { m_gimbal->setIdentity(code, 154, 0); }
    // One remote-control frame, channel 1 first.
    Q_INVOKABLE void rcFrame(const QVariantList &channels)
    {
        RcTelemetry::Values v;
        v.channels = channels;
        m_gimbal->rc()->update(v);
    }

private:
    Gimbal *m_gimbal;
};

class UiTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        initUiResources();
        CurvePlot::registerQmlTypes();
        m_gimbal = new Gimbal(this);
        GimbalQml::registerTypes(m_gimbal);
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("app_version"), QStringLiteral(OSTRA_VERSION));
        engine->rootContext()->setContextProperty(QStringLiteral("qt_debug"), false);
        engine->rootContext()->setContextProperty(QStringLiteral("gimbalStage"), new GimbalStage(m_gimbal));
    }

private:
    Gimbal *m_gimbal = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(ostra_ui, UiTestSetup)

#include "ui_qml_runner.moc"
