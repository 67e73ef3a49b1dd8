/*
 * Merges two sources into one ordered event list: log messages about the reset lines, caught by a
 * message handler, and blocks read by the port. The checks then walk that list as a small state
 * machine. The handler is installed for the object's lifetime and passes messages on to the one
 * before it.
 */
#include "support/ResetLineWitness.h"

#include "sim/SerialTransport.h"

#include <QLoggingCategory>

namespace {
// The message handler is a plain function without an object, so it reaches the living witness
// through these.
QStringList *g_events = nullptr;
QtMessageHandler g_previous = nullptr;
} // namespace

ResetLineWitness::ResetLineWitness(SerialTransport *port)
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.support.info=true"));
    g_events = &m_events;
    m_previous = qInstallMessageHandler(&ResetLineWitness::handler);
    g_previous = m_previous;
    connect(port, &SerialTransport::bytesReceived, this, [this](const QByteArray &block) {
        // Without the emptiness test an empty block would count as a sync, as zero equals zero.
        if (!block.isEmpty() && block.count(char(0x7F)) == block.size())
            m_events << QStringLiteral("sync");
    });
}

ResetLineWitness::~ResetLineWitness()
{
    qInstallMessageHandler(m_previous);
    g_events = nullptr;
    g_previous = nullptr;
}

void ResetLineWitness::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Within the matching messages, the ending "driven" opens a sequence and any other ending
    // closes it.
    if (g_events && qstrcmp(context.category, "ostra.support") == 0
        && text.startsWith(QLatin1String("serial: reset lines")))
        g_events->append(text.endsWith(QLatin1String("driven")) ? QStringLiteral("lines")
                                                                : QStringLiteral("lines end"));
    if (g_previous)
        g_previous(type, context, text);
}

bool ResetLineWitness::noSyncDuringLines(QString *why) const
{
    bool inLines = false;
    for (const QString &e : m_events) {
        if (e == QLatin1String("lines")) {
            inLines = true;
        } else if (e == QLatin1String("lines end")) {
            inLines = false;
        } else if (inLines) {
            if (why)
                *why = QStringLiteral("a synchronisation byte arrived during the reset lines: ") + m_events.join(", ");
            return false;
        }
    }
    return true;
}

// Each sync uses up the sequence before it: "lines", "lines end", "sync", "sync" gives true,
// false.
QVector<bool> ResetLineWitness::linesBeforeEachSync() const
{
    QVector<bool> out;
    bool completed = false;
    for (const QString &e : m_events) {
        if (e == QLatin1String("lines end")) {
            completed = true;
        } else if (e == QLatin1String("sync")) {
            out << completed;
            completed = false;
        }
    }
    return out;
}

bool ResetLineWitness::followsTheLines(bool linesEachAttempt, QString *why) const
{
    if (!noSyncDuringLines(why))
        return false;
    const QVector<bool> before = linesBeforeEachSync();
    // Fewer than two syncs fail, because the second attempt is what tells the two models apart.
    if (before.size() >= 2 && before.at(0) && before.at(1) == linesEachAttempt)
        return true;
    if (why)
        *why = QStringLiteral("synchronisation attempts and line sequences out of order: ") + m_events.join(", ");
    return false;
}
