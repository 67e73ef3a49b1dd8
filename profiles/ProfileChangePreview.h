#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include <functional>

class Gimbal;

// What loading a profile would change on the gimbal: every pair of a
// hand-over list compared with the value the gimbal holds now, and the
// hand-over list that may go to the session.
class ProfileChangePreview
{
public:
    enum class Kind {
        Change,     // carried and different
        BaudRate,   // different, written only with the user's consent
        Kept,       // different but never taken from a profile
        NotANumber, // the profile's value is not a number; never written
        Unknown,    // a name the catalogue does not know; never written
    };

    struct Row
    {
        QString name;
        QString current; // empty when the gimbal has not reported it
        QString profile;
        Kind kind = Kind::Change;
    };

    // A preview of a file that could not be read.
    ProfileChangePreview() = default;

    // The gimbal's value of a parameter name as the gimbal holds it; false
    // when it is not known.
    using CurrentValue = std::function<bool(const QString &name, double *value)>;

    // What the gimbal model holds: a parameter's value once this gimbal reported it.
    static CurrentValue ofGimbal(const Gimbal *gimbal);

    static ProfileChangePreview compare(const QVariantList &handOver, const CurrentValue &current);
    // Reads the profile file; unreadable when it cannot be opened, is refused
    // by ProfileReader or holds no pair.
    static ProfileChangePreview fromFile(const QString &path, const CurrentValue &current);

    bool readable() const { return m_readable; }
    // Why the file is unreadable, for the user; empty when it is readable.
    QString errorString() const { return m_error; }
    // One line over the rows: what they amount to ("2 changes, 1 baud rate
    // (asked next)"), so rows out of view are not missed.
    QString summary() const;
    // Only the pairs whose value differs, in file order.
    const QVector<Row> &rows() const { return m_rows; }
    // Changes a load would make: ordinary ones and baud rates.
    int changeCount() const;
    int baudRateChangeCount() const;
    bool nothingToChange() const { return changeCount() == 0; }

    // The pairs to hand over, in file order: the changes the carry rule
    // allows (a value the gimbal already holds is not written again), baud
    // rates only when `baudRatesAllowed`.
    QVariantList handOver(bool baudRatesAllowed) const;

    static QString numberText(double value);

    // For the screens: readable, error, summary, changes, baudRateChanges, nothingToChange,
    // pairs (the count a load with baud rates would hand over) and rows
    // (name, current, profile, kind as "change", "baudrate", "kept", "skipped" or
    // "unknown").
    QVariantMap toVariantMap() const;

private:
    bool m_readable = false;
    QString m_error;
    QVariantList m_pairs;
    QVector<Row> m_rows;
};
