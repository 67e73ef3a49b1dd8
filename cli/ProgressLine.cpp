/*
 * Prints a step's percentage only when the shown value changes; a new label starts the comparison
 * afresh.
 */
#include "cli/ProgressLine.h"

ProgressLine::ProgressLine(QTextStream &err, bool enabled, bool terminal)
    : m_err(err)
    , m_enabled(enabled)
    , m_terminal(terminal)
{
}

void ProgressLine::update(const QString &label, int percent)
{
    if (!m_enabled)
        return;
    if (label != m_label) {
        m_label = label;
        m_lastShown = -1;
    }
    if (m_terminal) {
        if (percent == m_lastShown)
            return;
        m_err << "\r" << label << " " << percent << " %" << (percent >= 100 ? "\n" : "");
    } else {
        // Rounds down to a tenth: 47 prints 40, 49 then prints nothing, 50 prints 50. Values above
        // 100 count as 100.
        const int step = percent >= 100 ? 100 : percent / 10 * 10;
        if (step <= m_lastShown)
            return;
        percent = step;
        m_err << label << " " << step << " %\n";
    }
    m_lastShown = percent;
    m_err.flush();
}
