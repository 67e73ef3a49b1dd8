/*
 * Starts the command line program: it sets up the Qt application, parses the arguments and hands
 * them to a runner, whose result becomes the exit code. Arguments that do not parse end the
 * program before signal handlers are installed.
 */
#include "cli/CliOptions.h"
#include "cli/CliRunner.h"
#include "cli/Interruption.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the runner exists, since QSettings and QStandardPaths build their default
    // locations from these names.
    app.setOrganizationName(QStringLiteral("Korvel"));
    app.setApplicationName(QStringLiteral("Ostra-Desktop"));
    app.setApplicationVersion(QStringLiteral(OSTRA_VERSION));
    // The library's warnings would mix with the output scripts read.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    CliOptions options;
    QString error;
    bool json = false;
    if (!CliOptions::parse(app.arguments().mid(1), &options, &error, &json))
        return CliRunner::usageError(error, json, out, err);
    Interruption::install();
    CliRunner runner(options, out, err);
    return runner.run();
}
