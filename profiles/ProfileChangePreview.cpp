/*
 * Compares the pairs of a profile with the gimbal's values and keeps one row for each pair that
 * differs or cannot be written. compare() does the sorting into kinds, and the counts, the summary
 * and the hand-over list are all derived from those rows. The current values come through a
 * callback, so the caller decides which of them count as known.
 */
#include "profiles/ProfileChangePreview.h"

#include "profiles/ProfileCarryRule.h"
#include "session/Gimbal.h"
#include "profiles/myXML.h"
#include "session/ParameterTable.h"

#include <cmath>

namespace {

// These words go out through toVariantMap and are part of what the screens read, so changing one
// changes that interface.
const char *kindName(ProfileChangePreview::Kind kind)
{
    switch (kind) {
    case ProfileChangePreview::Kind::Change:
        return "change";
    case ProfileChangePreview::Kind::BaudRate:
        return "baudrate";
    case ProfileChangePreview::Kind::Kept:
        return "kept";
    case ProfileChangePreview::Kind::NotANumber:
        return "skipped";
    case ProfileChangePreview::Kind::Unknown:
        return "unknown";
    }
    return "change";
}

} // namespace

ProfileChangePreview::CurrentValue ProfileChangePreview::ofGimbal(const Gimbal *gimbal)
{
    // The pointer is captured, not the values: the gimbal must outlive the returned function, and
    // each call reads the value held at that time. With a null gimbal every value is unknown.
    return [gimbal](const QString &name, double *value) {
        const GimbalParameter *p = gimbal ? gimbal->param(name) : nullptr;
        if (!p || !p->known())
            return false;
        *value = double(p->raw());
        return std::isfinite(*value);
    };
}

// 0.1 passes through float as 0.100000001..., and 7 significant digits show it as "0.1" again.
QString ProfileChangePreview::numberText(double value)
{
    // The gimbal holds floats: show what a float of this value reads as.
    return QString::number(double(float(value)), 'g', 7);
}

ProfileChangePreview ProfileChangePreview::compare(const QVariantList &handOver, const CurrentValue &current)
{
    ProfileChangePreview p;
    p.m_readable = true;
    // Whole pairs only, as the session reads them.
    for (int i = 0; i + 1 < handOver.size(); i += 2)
        p.m_pairs << handOver.at(i) << handOver.at(i + 1);

    for (int i = 0; i + 1 < p.m_pairs.size(); i += 2) {
        Row row;
        row.name = p.m_pairs.at(i).toString();
        row.profile = p.m_pairs.at(i + 1).toString();
        bool numeric = false;
        // Parsed as float, the precision the gimbal holds, so that the comparison below is between
        // like values.
        const float wanted = row.profile.toFloat(&numeric);
        double now = 0;
        const bool known = current(row.name, &now) && std::isfinite(now);
        if (known)
            row.current = numberText(now);
        // The checks run in this order: a name missing from the catalogue is Unknown even if its
        // value is no number either.
        if (ParameterTable::indexOf(row.name) < 0) {
            row.kind = Kind::Unknown;
        } else if (!numeric || !std::isfinite(wanted)) {
            row.kind = Kind::NotANumber;
        } else {
            // Equal values leave no row, whatever the carry rule says. Both sides are floats here;
            // as doubles, a profile's 0.1 would differ from the gimbal's 0.1. An unknown current
            // value cannot be equal, so its row stays and may be written.
            if (known && float(now) == wanted)
                continue;
            switch (ProfileCarryRule::of(row.name)) {
            case ProfileCarryRule::Carry::Always:
                row.kind = Kind::Change;
                break;
            case ProfileCarryRule::Carry::AskFirst:
                row.kind = Kind::BaudRate;
                break;
            case ProfileCarryRule::Carry::Never:
                row.kind = Kind::Kept;
                break;
            }
        }
        p.m_rows.append(row);
    }
    return p;
}

ProfileChangePreview ProfileChangePreview::fromFile(const QString &path, const CurrentValue &current)
{
    QVariantList pairs;
    QString error;
    // Until compare() is reached this preview keeps its default state, unreadable and without
    // rows, and only the error is filled in.
    ProfileChangePreview p;
    if (!myXML::readPairs(path, &pairs, &error)) {
        p.m_error = error;
        return p;
    }
    if (pairs.isEmpty()) {
        p.m_error = QStringLiteral("the file holds no parameter");
        return p;
    }
    return compare(pairs, current);
}

// Kept, NotANumber and Unknown rows do not count, so a preview can have rows and still have
// nothing to change.
int ProfileChangePreview::changeCount() const
{
    int n = 0;
    for (const Row &r : m_rows)
        n += (r.kind == Kind::Change || r.kind == Kind::BaudRate) ? 1 : 0;
    return n;
}

int ProfileChangePreview::baudRateChangeCount() const
{
    int n = 0;
    for (const Row &r : m_rows)
        n += r.kind == Kind::BaudRate ? 1 : 0;
    return n;
}

// Groups with no rows are left out. Two changes and one baud rate read "2 changes, 1 baud rate
// (asked next)"; no rows at all give an empty string.
QString ProfileChangePreview::summary() const
{
    int change = 0, baud = 0, kept = 0, skipped = 0, unknown = 0;
    for (const Row &r : m_rows) {
        switch (r.kind) {
        case Kind::Change:
            ++change;
            break;
        case Kind::BaudRate:
            ++baud;
            break;
        case Kind::Kept:
            ++kept;
            break;
        case Kind::NotANumber:
            ++skipped;
            break;
        case Kind::Unknown:
            ++unknown;
            break;
        }
    }
    QStringList parts;
    if (change > 0)
        parts << QStringLiteral("%1 %2").arg(change).arg(change == 1 ? "change" : "changes");
    if (baud > 0)
        parts << QStringLiteral("%1 %2 (asked next)").arg(baud).arg(baud == 1 ? "baud rate" : "baud rates");
    if (kept > 0)
        parts << QStringLiteral("%1 kept as the gimbal has it").arg(kept);
    if (skipped > 0)
        parts << QStringLiteral("%1 skipped (not a number)").arg(skipped);
    if (unknown > 0)
        parts << QStringLiteral("%1 skipped (not a parameter of this gimbal)").arg(unknown);
    return parts.join(QStringLiteral(", "));
}

// Returns a flat list of name, value, name, value, with each value as the profile's own text. Two
// rows therefore give four items.
QVariantList ProfileChangePreview::handOver(bool baudRatesAllowed) const
{
    QVariantList out;
    for (const Row &r : m_rows) {
        if (r.kind == Kind::Change || (r.kind == Kind::BaudRate && baudRatesAllowed))
            out << r.name << r.profile;
    }
    return out;
}

QVariantMap ProfileChangePreview::toVariantMap() const
{
    QVariantList rows;
    for (const Row &r : m_rows) {
        rows.append(QVariantMap{{QStringLiteral("name"), r.name},
                                {QStringLiteral("current"), r.current},
                                {QStringLiteral("profile"), r.profile},
                                {QStringLiteral("kind"), QString::fromLatin1(kindName(r.kind))}});
    }
    // An unreadable file has no rows and would look like nothing to change, so that entry also
    // requires m_readable. The pair count halves the flat hand-over list.
    return QVariantMap{{QStringLiteral("readable"), m_readable},
                       {QStringLiteral("error"), m_error},
                       {QStringLiteral("summary"), summary()},
                       {QStringLiteral("changes"), changeCount()},
                       {QStringLiteral("baudRateChanges"), baudRateChangeCount()},
                       {QStringLiteral("nothingToChange"), m_readable && nothingToChange()},
                       {QStringLiteral("pairs"), handOver(true).size() / 2},
                       {QStringLiteral("rows"), rows}};
}
