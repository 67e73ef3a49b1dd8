#pragma once

#include "cli/CliOptions.h"

#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <memory>

class GimbalLink;

// Runs one ostra-cli command: finds or opens the gimbal, does the work with
// the tool's own session, profile store and flasher, prints the result as
// text or JSON and returns the exit code.
class CliRunner
{
public:
    CliRunner(const CliOptions &options, QTextStream &out, QTextStream &err);
    ~CliRunner();

    int run();

private:
    int ports();
    int info();
    int paramsGet();
    int paramsSet();
    int paramsSave();
    int paramsLoad();
    int flash();

    // Opens the named gimbal or searches for one; NoGimbal or Done.
    int connect(bool needParameters, bool onlyOne);
    // Opens `path` and waits for a heartbeat, at most `ms`.
    std::unique_ptr<GimbalLink> probe(const QString &path, int ms);
    // Asks for the identity answers and waits for them, at most `ms`; `full`
    // adds the module answers and a status message. False when some are missing.
    bool waitIdentity(bool full, int ms);
    bool confirm(const QString &question);
    int fail(const QString &reason, int code = CliOptions::Failed);
    void print(const QJsonObject &json, const QString &text);

    CliOptions m_options;
    QTextStream &m_out;
    QTextStream &m_err;
    std::unique_ptr<GimbalLink> m_link;
};
