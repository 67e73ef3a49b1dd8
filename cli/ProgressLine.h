#pragma once

#include <QString>
#include <QTextStream>

// Progress of a long step on standard error: redrawn in place on a terminal,
// one line per tenth otherwise (a log or a pipe gets no carriage returns).
class ProgressLine
{
public:
    ProgressLine(QTextStream &err, bool enabled, bool terminal);

    void update(const QString &label, int percent);

private:
    QTextStream &m_err;
    bool m_enabled;
    bool m_terminal;
    QString m_label;
    int m_lastShown = -1;
};
