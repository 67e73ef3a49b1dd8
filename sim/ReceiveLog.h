#pragma once

#include "sim/SimMessage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>

// One line per received message, for people and for tests:
//   <ms since start> <transport> v<1|2> <sys>/<comp> <NAME>(<id>) [details]
// Kept in memory and, when a file is given, appended to it as it happens.
class ReceiveLog : public QObject
{
    Q_OBJECT
public:
    explicit ReceiveLog(QObject *parent = nullptr);

    bool openFile(const QString &path, QString *error = nullptr);
    // Writes each line to standard output too.
    void setEcho(bool echo) { m_echo = echo; }
    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

    static QString messageName(quint32 id);
    static QString describe(const SimMessage &m);

public slots:
    void record(const QString &transport, const SimMessage &message);
    // Free-form events (bootloader entered, reboot, transfer checked).
    void note(const QString &text);

signals:
    void lineAdded(const QString &line);

private:
    void add(const QString &line);

    QElapsedTimer m_clock;
    QFile m_file;
    QStringList m_lines;
    bool m_echo = false;
};
