#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// ostra-cli running one command for one gimbal as a process of its own, so
// that several gimbals are served at once (the session's connection state is
// per process). Its --json answer is what the parent reads.
class CliChild
{
public:
    CliChild(const QString &port, const QStringList &arguments);

    void start();
    bool finished() const;
    // Kills a child still running; its result then says so.
    void stop(const QString &reason);

    QString port() const { return m_port; }
    int exitCode() const { return m_exitCode; }
    QJsonObject answer() const { return m_answer; }
    // The child's own reason when it failed, else what went wrong with it.
    QString error() const;

    // Starts every child and runs the event loop until all have ended or
    // `ms` pass; those still running then are stopped.
    static void runAll(const QVector<CliChild *> &children, int ms);

private:
    void collect();

    QString m_port;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    int m_exitCode = -1;
    QJsonObject m_answer;
    QString m_failure;
    bool m_collected = false;
};
