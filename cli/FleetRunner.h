#pragma once

#include "cli/CliOptions.h"
#include "cli/GimbalFinder.h"

#include <QTextStream>

// --all: one command on every gimbal that answers, all at once, each by an
// ostra-cli process of its own; one line per gimbal (port, unique id, model,
// result) and a summary. Done only when every gimbal succeeded.
class FleetRunner
{
public:
    FleetRunner(const CliOptions &options, QTextStream &out, QTextStream &err);

    int run(const QVector<GimbalFinder::Port> &gimbals);

private:
    // The child's command line: this command for one port, as JSON.
    QStringList childArguments(const QString &port) const;
    QString resultText(const QJsonObject &answer) const;

    CliOptions m_options;
    QTextStream &m_out;
    QTextStream &m_err;
};
