/*
 * Runs one command on several gimbals at once by starting a child process for each port and
 * folding the children's JSON answers into one report. run() builds the children with
 * childArguments(), waits for them together, then walks both lists by index, so child i has to
 * stay paired with gimbal i. The report goes to the output stream as text or as one JSON line, and
 * the failure count decides the exit code unless the run was interrupted.
 */
#include "cli/FleetRunner.h"

#include "cli/CliChild.h"
#include "cli/Interruption.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <vector>

FleetRunner::FleetRunner(const CliOptions &options, QTextStream &out, QTextStream &err)
    : m_options(options)
    , m_out(out)
    , m_err(err)
{
}

QStringList FleetRunner::childArguments(const QString &port) const
{
    QStringList a{"--json", "--quiet", "--port", port, "--timeout", QString::number(m_options.timeoutMs)};
    if (m_options.dryRun)
        a << "--dry-run";
    if (m_options.noVerify)
        a << "--no-verify";
    if (!m_options.format.isEmpty())
        a << "--format" << m_options.format;
    a << m_options.command;
    if (!m_options.subcommand.isEmpty())
        a << m_options.subcommand;
    // "--" ends the options, so nothing after it is read as one. Each argument is made an absolute
    // path, which keeps it valid whatever directory the child works in; it also means that only
    // commands whose arguments are files fit here.
    a << "--";
    for (const QString &arg : m_options.args)
        a << QFileInfo(arg).absoluteFilePath();
    return a;
}

QString FleetRunner::resultText(const QJsonObject &a) const
{
    const QString &c = m_options.command;
    if (c == QLatin1String("info"))
        return QStringLiteral("firmware %1").arg(a.value("firmware").toString(QStringLiteral("---")));
    if (c == QLatin1String("flash"))
        return QStringLiteral("flashed %1 bytes%2, firmware %3")
            .arg(a.value("bytes").toInt())
            .arg(a.value("verified").toBool() ? QStringLiteral(" and verified") : QString())
            .arg(a.value("firmware").toString(QStringLiteral("---")));
    // Neither info nor flash, so the subcommand decides: save reports a count and a path, anything
    // else its number of changes.
    if (m_options.subcommand == QLatin1String("save"))
        return QStringLiteral("saved %1 parameters to %2")
            .arg(a.value("parameters").toInt())
            .arg(a.value("saved").toString());
    return QStringLiteral("%1 change(s)%2")
        .arg(a.value("changes").toInt())
        .arg(a.value("written").toBool() ? QStringLiteral(" written") : QStringLiteral(", nothing written"));
}

int FleetRunner::run(const QVector<GimbalFinder::Port> &gimbals)
{
    std::vector<std::unique_ptr<CliChild>> owned;
    QVector<CliChild *> children;
    for (const GimbalFinder::Port &g : gimbals) {
        // The raw pointers in children stay valid while owned grows, because only the unique_ptrs
        // move, not the objects. owned has to live until the last answer is read.
        owned.push_back(std::make_unique<CliChild>(g.port, childArguments(g.port)));
        children << owned.back().get();
    }
    // Each child bounds its own waits; this only catches one that hangs anyway.
    int bound = 10 * m_options.timeoutMs + 60000;
    // A flash gets one extra millisecond per 4 bytes of file: with a 5000 ms timeout and a
    // 400000-byte file, 110000 ms becomes 210000. Capping the size at 2^30 keeps the added part
    // within an int. args must not be empty here.
    if (m_options.command == QLatin1String("flash"))
        bound += int(qMin<qint64>(QFileInfo(m_options.args.first()).size(), 1 << 30) / 4);
    CliChild::runAll(children, bound);

    QJsonArray list;
    QString text;
    int done = 0;
    for (int i = 0; i < children.size(); ++i) {
        const CliChild *c = children.at(i);
        const QJsonObject &id = gimbals.at(i).entry;
        const bool ok = c->exitCode() == CliOptions::Done;
        done += ok ? 1 : 0;
        QJsonObject row{{"port", c->port()},
                        {"uniqueId", id.value("uniqueId")},
                        {"model", id.value("model")},
                        {"ok", ok},
                        {"exit", c->exitCode()}};
        if (ok)
            row.insert(QStringLiteral("result"), c->answer());
        else
            row.insert(QStringLiteral("error"), c->error());
        list.append(row);
        text += QStringLiteral("%1  %2  %3  %4\n")
                    .arg(c->port(), id.value("uniqueId").toString(QStringLiteral("---")),
                         id.value("model").toString(QStringLiteral("---")),
                         ok ? QStringLiteral("ok: ") + resultText(c->answer())
                            : QStringLiteral("FAILED: ") + c->error());
    }
    const int failed = children.size() - done;
    text += QStringLiteral("%1 gimbal(s): %2 succeeded, %3 failed\n").arg(children.size()).arg(done).arg(failed);
    if (m_options.json) {
        m_out << QJsonDocument(
                     QJsonObject{{"ok", failed == 0}, {"gimbals", list}, {"succeeded", done}, {"failed", failed}})
                     .toJson(QJsonDocument::Compact)
              << "\n";
    } else {
        m_out << text;
    }
    m_out.flush();
    if (failed > 0 && !m_options.json)
        m_err << "ostra-cli: " << failed << " of " << children.size() << " gimbal(s) failed\n";
    m_err.flush();
    // Checked after the report is out, so an interrupted run still shows what each gimbal did, but
    // its exit code wins over the success count.
    if (Interruption::requested())
        return Interruption::exitCode();
    return failed == 0 ? CliOptions::Done : CliOptions::Failed;
}
