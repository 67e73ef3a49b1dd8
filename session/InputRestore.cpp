/*
 * Switches the gimbal to the time-lapse input for a while and later puts its former input back.
 * The former values are kept in QSettings together with the gimbal's key, so they survive a
 * restart of the application. A restore goes ahead only when the connected gimbal has that key and
 * still uses the temporary input. It is tried once per connection, as soon as both the parameters
 * and the identity are known.
 */
#include "session/InputRestore.h"

#include "links/LinkStore.h"
#include "session/Gimbal.h"
#include "session/ModeTelemetry.h"
#include "session/ParameterTable.h"

#include <QSettings>

namespace {

// The links' record keys, plus the gimbal the record belongs to.
const char *const kGroup = "RC_Params";
// Used by position: 0 is the changed flag, 1 the mode, 2 the input, 3 pan and 4 tilt. store()
// takes its arguments in a different order.
const char *const kKeys[5] = {"changed", "motor_mode", "rc_mode", "rc_pan_mode", "rc_tilt_mode"};
const char *const kGimbalKey = "gimbal";

// The caller owns the returned object; destroying it writes out unsaved changes.
QSettings *openStore()
{
    return new QSettings(LinkStore::organisation(), LinkStore::application());
}

// Returns -1 for a parameter that is absent or not yet read, so callers test for a negative value.
int held(const Gimbal *g, const char *name)
{
    const GimbalParameter *p = g->param(QString::fromLatin1(name));
    return p && p->known() ? ParameterTable::truncate(p->raw()) : -1;
}

} // namespace

InputRestore::InputRestore(Gimbal *gimbal, std::function<void(const QString &, float)> write, QObject *parent)
    : QObject(parent)
    , m_gimbal(gimbal)
    , m_write(std::move(write))
{
    connect(gimbal, &Gimbal::connectedChanged, this, [this](bool connected) {
        if (!connected)
            m_checked = false;
    });
    // Parameters and identity may arrive in either order; whichever comes last gets past the
    // check.
    connect(gimbal, &Gimbal::paramsReadyChanged, this, &InputRestore::checkStoredRecord);
    connect(gimbal, &Gimbal::identityChanged, this, &InputRestore::checkStoredRecord);
}

// System id 1 with unique id A1 gives "1/A1". The key is empty while disconnected or before the
// unique id is known.
QString InputRestore::gimbalKey() const
{
    if (!m_gimbal->connected() || m_gimbal->uniqueId().isEmpty())
        return QString();
    return QStringLiteral("%1/%2").arg(m_gimbal->systemId()).arg(m_gimbal->uniqueId());
}

// True for a record of whichever gimbal, not just the connected one.
bool InputRestore::pending() const
{
    QScopedPointer<QSettings> s(openStore());
    s->beginGroup(QLatin1String(kGroup));
    return s->value(QLatin1String(kKeys[0])).toString() == QLatin1String("true")
        && !s->value(QLatin1String(kGimbalKey)).toString().isEmpty();
}

void InputRestore::store(bool changed, const QString &key, int input, int mode, int tiltMode, int panMode)
{
    QScopedPointer<QSettings> s(openStore());
    s->beginGroup(QLatin1String(kGroup));
    s->setValue(QLatin1String(kKeys[0]), changed ? QStringLiteral("true") : QStringLiteral("false"));
    s->setValue(QLatin1String(kKeys[1]), QString::number(mode));
    s->setValue(QLatin1String(kKeys[2]), QString::number(input));
    s->setValue(QLatin1String(kKeys[3]), QString::number(panMode));
    s->setValue(QLatin1String(kKeys[4]), QString::number(tiltMode));
    s->setValue(QLatin1String(kGimbalKey), key);
    s->endGroup();
    emit pendingChanged();
}

bool InputRestore::switchToTemporaryInput(int mode)
{
    const QString key = gimbalKey();
    const int input = held(m_gimbal, "RADIO_TYPE");
    // Refusing when the temporary input is already active keeps the stored original from being
    // overwritten by it.
    if (key.isEmpty() || input < 0 || (input & 0xFF) == ModeTelemetry::kTimeLapseInput)
        return false;
    if (mode < ModeTelemetry::kLock || mode > ModeTelemetry::kMapping)
        mode = ModeTelemetry::kLock;
    // Stored before the write, so the old input is on record before the gimbal loses it. Unread
    // pan or tilt modes are saved as -1.
    store(true, key, input, mode, held(m_gimbal, "RC_PITCH_MODE"), held(m_gimbal, "RC_YAW_MODE"));
    m_write(QStringLiteral("RADIO_TYPE"), float(ModeTelemetry::kTimeLapseInput));
    return true;
}

bool InputRestore::restoreNow()
{
    QScopedPointer<QSettings> s(openStore());
    s->beginGroup(QLatin1String(kGroup));
    const bool changed = s->value(QLatin1String(kKeys[0])).toString() == QLatin1String("true");
    const QString owner = s->value(QLatin1String(kGimbalKey)).toString();
    bool ok = false;
    const int input = s->value(QLatin1String(kKeys[2])).toString().toInt(&ok);
    const int mode = s->value(QLatin1String(kKeys[1])).toString().toInt();
    s->endGroup();
    const QString key = gimbalKey();
    // Another gimbal's record, or none: nothing of it is written here.
    if (!changed || owner.isEmpty() || key != owner)
        return false;
    const int current = held(m_gimbal, "RADIO_TYPE");
    // The record stays pending here, so a later call can still restore it.
    if (current < 0)
        return false;
    // Also drops a record whose input is unreadable or is itself the temporary one.
    if (!ok || (input & 0xFF) == ModeTelemetry::kTimeLapseInput || (current & 0xFF) != ModeTelemetry::kTimeLapseInput) {
        // The gimbal left the temporary input by other means: its choice stays.
        markDone();
        return false;
    }
    // Only the low byte is compared, but the full word goes back: a stored 258 is compared as 2
    // and written as 258.
    m_write(QStringLiteral("RADIO_TYPE"), float(input));
    markDone();
    emit restoreMode(mode);
    return true;
}

// Clears only the changed flag; the other stored values remain.
void InputRestore::markDone()
{
    QScopedPointer<QSettings> s(openStore());
    s->beginGroup(QLatin1String(kGroup));
    s->setValue(QLatin1String(kKeys[0]), QStringLiteral("false"));
    s->endGroup();
    emit pendingChanged();
}

void InputRestore::checkStoredRecord()
{
    if (m_checked || !m_gimbal->paramsReady() || gimbalKey().isEmpty())
        return;
    // Set before the attempt, so signals raised during the restore cannot start a second one.
    m_checked = true;
    restoreNow();
}
