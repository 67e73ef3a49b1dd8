// Runs the Qt Quick tests in tests/ui/qml against the compiled-in interface.
#include "app/CurvePlot.h"
#include "app/GimbalQml.h"
#include "session/Gimbal.h"
#include "session/ParameterCatalogue.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

static void initUiResources()
{
    Q_INIT_RESOURCE(ostra_ui);
}

class UiTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        initUiResources();
        CurvePlot::registerQmlTypes();
        // No gimbal in these tests: the model reads as unknown throughout.
        GimbalQml::registerTypes(new Gimbal(this));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("app_version"), QStringLiteral(OSTRA_VERSION));
        engine->rootContext()->setContextProperty(QStringLiteral("qt_debug"), false);
        engine->rootContext()->setContextProperty(QStringLiteral("parameterCatalogue"), new ParameterCatalogue(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(ostra_ui, UiTestSetup)

#include "ui_qml_runner.moc"
