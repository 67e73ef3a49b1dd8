#pragma once

#include "cli/CliOptions.h"
#include "cli/ParameterSource.h"

#include <QJsonObject>
#include <QString>
#include <QTextStream>
#include <QVector>

#include <functional>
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

    // Prints a refused command line the way a run reports failures.
    static int usageError(const QString &reason, bool json, QTextStream &out, QTextStream &err);

private:
    struct Write
    {
        QString name;
        double value = 0;
    };
    // A row of a load or a diff: one parameter, what the gimbal (or the first
    // file) holds and what the file holds.
    struct Row
    {
        QString name;
        QString current; // empty: not known
        QString wanted;
        QString kind; // change, kept, baudrate, unknown, skipped, refused
        QString why;
    };

    int ports();
    int fleet();
    int info();
    int paramsGet();
    int paramsSet();
    int paramsSave();
    int paramsLoad();
    int paramsDiff();
    int flash();
    int log();
    // Runs each time a link is made, before it is opened (the log's recorder).
    std::function<void()> m_linkMade;

    // Opens the named gimbal, or searches the ports and takes the only one
    // that answers; NoGimbal, Failed (two answer) or Done.
    int connect(bool needParameters);
    int connectTo(const QString &port);
    int readParameters();
    // Asks for the identity answers and waits for them, at most `ms`; `full`
    // adds the module answers and a status message. False when some are missing.
    bool waitIdentity(bool full, int ms);
    // Writes each pair, confirmed by reading it back; stops at the first the
    // gimbal refuses or does not confirm within the timeout.
    int writeChecked(const QVector<Write> &writes, QJsonObject *written, QString *text);
    // Rows of loading `source` into the gimbal as it stands.
    QVector<Row> loadRows(const ParameterSource &source) const;
    // The gimbal's whole value of `index`; false when it has not reported it.
    bool gimbalValue(int index, int *value) const;
    QString saveTarget(QString path, bool *parameterFile, QString *error) const;

    bool confirm(const QString &question);
    int fail(const QString &why, int code = CliOptions::Failed);
    void print(const QJsonObject &json, const QString &text);
    // Notes for people on standard error (not with --quiet); steps only with --verbose.
    void note(const QString &text);
    void step(const QString &text);
    QString seconds(int ms) const;

    CliOptions m_options;
    QTextStream &m_out;
    QTextStream &m_err;
    std::unique_ptr<GimbalLink> m_link;
};
