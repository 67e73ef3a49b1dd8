/*
 * Runs one ostra-cli command in a child process and turns the way it ended into an exit code, an
 * answer object and an error text. runAll starts the children, waits for them in the event loop,
 * then calls stop and collect on each. stop sets m_collected, so the collect that follows cannot
 * overwrite the verdict on a child that was cut short.
 */
#include "cli/CliChild.h"

#include "cli/CliOptions.h"
#include "cli/GimbalLink.h"
#include "cli/Interruption.h"

#include <QCoreApplication>
#include <QJsonDocument>

CliChild::CliChild(const QString &port, const QStringList &arguments)
    : m_port(port)
    , m_arguments(arguments)
{
}

void CliChild::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QCoreApplication::applicationFilePath(), m_arguments);
}

bool CliChild::finished() const
{
    return !m_process || m_process->state() == QProcess::NotRunning;
}

void CliChild::stop(const QString &reason)
{
    // runAll calls stop on every child, so one that ended by itself must pass through here
    // untouched for collect to read.
    if (finished())
        return;
    // A chance to leave its port as it found it, then the end.
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    m_failure = reason;
    m_exitCode = CliOptions::Failed;
    m_collected = true;
}

void CliChild::collect()
{
    if (m_collected || !m_process)
        return;
    m_collected = true;
    if (m_process->error() == QProcess::FailedToStart) {
        m_failure = QStringLiteral("could not start %1").arg(m_process->program());
        m_exitCode = CliOptions::Failed;
        return;
    }
    m_exitCode = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : CliOptions::Failed;
    // Trimming removes the final line break; with it, the text after the last '\n' would be empty.
    // Output without any line break gives lastIndexOf -1, so mid(0) takes it whole.
    const QByteArray out = m_process->readAllStandardOutput().trimmed();
    // The answer is the last line; anything before it was text for people.
    m_answer = QJsonDocument::fromJson(out.mid(out.lastIndexOf('\n') + 1)).object();
    if (m_answer.isEmpty())
        m_failure = m_process->exitStatus() == QProcess::NormalExit
            ? QStringLiteral("gave no answer (exit %1)").arg(m_exitCode)
            : QStringLiteral("ended abnormally");
}

QString CliChild::error() const
{
    const QString own = m_answer.value(QStringLiteral("error")).toString();
    // The child's own reason says more than the parent's view from outside, so it wins.
    return own.isEmpty() ? m_failure : own;
}

void CliChild::runAll(const QVector<CliChild *> &children, int ms)
{
    for (CliChild *c : children)
        c->start();
    GimbalLink::waitFor(
        [&] {
            for (CliChild *c : children)
                if (!c->finished())
                    return false;
            return true;
        },
        ms);
    for (CliChild *c : children) {
        c->stop(Interruption::requested() ? QStringLiteral("interrupted")
                                          : QStringLiteral("did not end within %1 s").arg(ms / 1000.0, 0, 'f', 1));
        c->collect();
    }
}
