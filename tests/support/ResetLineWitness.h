#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

class SerialTransport;

// What the virtual gimbal's port received, set against the tool's reset-line
// sequence, which a pseudo-terminal cannot carry: the serial link notes in
// the support log when it drives the lines and when they have ended, the
// port reports every block it reads, both on this thread and so in one
// order. One witness at a time.
class ResetLineWitness : public QObject
{
    Q_OBJECT
public:
    explicit ResetLineWitness(SerialTransport *port);
    ~ResetLineWitness() override;

    // "lines", "lines end" and "sync" (a block of synchronisation bytes only), in order.
    QStringList events() const { return m_events; }
    // False, with the events, when a synchronisation byte arrived while the lines ran.
    bool noSyncDuringLines(QString *why) const;
    // For each synchronisation block: whether a whole line sequence came
    // between it and the block before (or the start).
    QVector<bool> linesBeforeEachSync() const;
    // The rule for a flash whose first synchronisation byte was lost: no byte
    // during the lines, lines before the first one, and before the second
    // exactly when the model needs them before every attempt.
    bool followsTheLines(bool linesEachAttempt, QString *why) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QStringList m_events;
    QtMessageHandler m_previous = nullptr;
};
