/*
 * Keeps the state of one gimbal and tells its listeners when it changes. The session's calls store
 * a value first and then emit, and most getters mask what is stored while disconnected, so held
 * values survive a dropped link unseen until forgetGimbal() discards them. Parameter reports go
 * through parameterReceived() into their GimbalParameter; writes travel the other way, each
 * parameter's request being re-emitted here with its index.
 */
#include "session/Gimbal.h"

#include "session/GimbalIdentity.h"
#include "session/ParameterTable.h"

namespace {

constexpr int kModuleCount = 4;
constexpr int kVersionX = 0;
constexpr int kVersionY = 67;
constexpr int kVersionZ = 68;

bool isFirmwarePart(int index)
{
    return index == kVersionX || index == kVersionY || index == kVersionZ;
}

} // namespace

Gimbal::Gimbal(QObject *parent)
    : QObject(parent)
{
    // The list is flat, two entries per module, text then name: module 2 uses entries 4 and 5.
    for (int i = 0; i < kModuleCount * 2; ++i)
        m_modules.append(QString());
    m_params.reserve(ParameterTable::kCount);
    for (int index = 0; index < ParameterTable::kCount; ++index) {
        // Appended in catalogue order, so the position in m_params is the parameter's index; the
        // lookups by constant rely on that. Being children of this object, they are deleted with
        // it.
        auto *p = new GimbalParameter(index, this);
        connect(p, &GimbalParameter::writeRequested, this,
                [this, index](float raw) { emit writeRequested(index, raw); });
        m_params.append(p);
    }
    m_changes = new SessionChanges(this, this);
}

QString Gimbal::modelName() const
{
    if (!m_connected)
        return QString();
    // An unknown serial number is passed as 0, which matches none of the serial codes that
    // modelName() treats specially.
    const GimbalParameter *serial = m_params.at(ParameterTable::kSerialNumber);
    return GimbalIdentity::modelName(m_systemId, serial->known() ? ParameterTable::truncate(serial->raw()) : 0,
                                     m_baseMode);
}

QString Gimbal::firmwareText() const
{
    return GimbalIdentity::firmwareText(m_params.at(kVersionX)->rawValue(), m_params.at(kVersionY)->rawValue(),
                                        m_params.at(kVersionZ)->rawValue());
}

QString Gimbal::firmwareVersion() const
{
    return GimbalIdentity::firmwareVersion(m_params.at(kVersionX)->rawValue(), m_params.at(kVersionY)->rawValue(),
                                           m_params.at(kVersionZ)->rawValue());
}

QString Gimbal::firmwareStability() const
{
    // raw() does not tell whether the value is known, and a raw 0 would read as "Official"; a
    // non-empty version proves that the field was reported.
    if (firmwareVersion().isEmpty())
        return QString();
    return GimbalIdentity::stabilityName(ParameterTable::truncate(m_params.at(kVersionZ)->raw()));
}

QStringList Gimbal::uniqueIdLines() const
{
    return GimbalIdentity::uniqueIdLines(uniqueId());
}

QStringList Gimbal::modules() const
{
    if (m_connected)
        return m_modules;
    // As many empty entries as there are real ones, so a screen that indexes the list stays in
    // range while disconnected.
    QStringList empty;
    for (int i = 0; i < m_modules.size(); ++i)
        empty.append(QString());
    return empty;
}

GimbalParameter *Gimbal::param(const QString &name) const
{
    return paramAt(ParameterTable::indexOf(name));
}

GimbalParameter *Gimbal::paramAt(int index) const
{
    return index >= 0 && index < m_params.size() ? m_params.at(index) : nullptr;
}

void Gimbal::clearNotSent()
{
    if (m_notSent.isEmpty())
        return;
    m_notSent.clear();
    emit notSentChanged();
}

void Gimbal::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    // Runs after m_connected has changed, so that clearTelemetry() does not put the input type
    // back for a gimbal that is gone.
    if (!connected)
        clearTelemetry();
    for (GimbalParameter *p : m_params) {
        p->setPresent(connected);
        p->setWritable(connected && !m_replaying);
    }
    // Must follow the loop: setPresent() makes a value held from before the drop known again, and
    // only then can the input type be restored without a new report. It is the low byte, so a raw
    // 262 gives 6.
    const GimbalParameter *radio = m_params.at(ParameterTable::kRadioType);
    if (connected && radio->known())
        m_mode.setInputType(ParameterTable::truncate(radio->raw()) & 0xFF);
    // The visible readiness flips with the connection only if the stored flag is set; otherwise it
    // was false and stays false.
    if (m_paramsReady)
        emit paramsReadyChanged(paramsReady());
    emit connectedChanged(connected);
    emit linkChanged();
    emit identityChanged();
    emit firmwareChanged();
    emit modulesChanged();
}

void Gimbal::setLink(const QString &link)
{
    if (link == m_link)
        return;
    m_link = link;
    // While disconnected link() reads empty whatever is stored; setConnected() announces the link
    // later.
    if (m_connected)
        emit linkChanged();
}

void Gimbal::setReplaying(bool replaying)
{
    if (replaying == m_replaying)
        return;
    m_replaying = replaying;
    // The same condition as in setConnected(), so the two calls may come in either order.
    for (GimbalParameter *p : m_params)
        p->setWritable(m_connected && !replaying);
    emit replayingChanged(replaying);
}

void Gimbal::setIdentity(int systemId, int componentId, int baseMode)
{
    if (systemId == m_systemId && componentId == m_componentId && baseMode == m_baseMode)
        return;
    m_systemId = systemId;
    m_componentId = componentId;
    m_baseMode = baseMode;
    emit identityChanged();
}

void Gimbal::setUniqueId(const QString &id)
{
    if (id == m_uniqueId)
        return;
    m_uniqueId = id;
    emit identityChanged();
}

void Gimbal::setMavlinkV1(bool v1)
{
    if (v1 == m_mavlinkV1)
        return;
    m_mavlinkV1 = v1;
    emit mavlinkV1Changed(v1);
}

void Gimbal::setModule(int module, const QString &text, const QString &name)
{
    if (module < 0 || module >= kModuleCount)
        return;
    if (m_modules.at(module * 2) == text && m_modules.at(module * 2 + 1) == name)
        return;
    m_modules[module * 2] = text;
    m_modules[module * 2 + 1] = name;
    emit modulesChanged();
}

void Gimbal::setParamsReady(bool ready)
{
    if (ready == m_paramsReady)
        return;
    m_paramsReady = ready;
    // Sends the masked value: while disconnected the argument is false even if the flag was just
    // set.
    emit paramsReadyChanged(paramsReady());
}

void Gimbal::parameterReceived(int index, float raw)
{
    GimbalParameter *p = paramAt(index);
    if (!p)
        return;
    // Stored before the signals below, so their handlers already read the new value.
    p->setHeld(raw);
    if (index == ParameterTable::kRadioType)
        m_mode.setInputType(ParameterTable::truncate(raw) & 0xFF);
    // Emitted for every report, a repeated value included, whereas the parameter's own
    // valueChanged stays silent on a repeat.
    emit parameterChanged(index);
    if (isFirmwarePart(index))
        emit firmwareChanged();
    else if (index == ParameterTable::kSerialNumber)
        emit identityChanged();
}

void Gimbal::forgetGimbal()
{
    for (GimbalParameter *p : m_params) {
        // Sampled before forget() clears it; only parameters that held a value are announced, and
        // their handlers then find them unknown.
        const bool had = p->hasValue();
        p->forget();
        if (had)
            emit parameterChanged(p->index());
    }
    m_uniqueId.clear();
    for (QString &m : m_modules)
        m.clear();
    setParamsReady(false);
    m_mode.clear();
    emit identityChanged();
    emit firmwareChanged();
    emit modulesChanged();
}

void Gimbal::clearTelemetry()
{
    m_attitude.clear();
    m_imu.clear();
    m_encoders.clear();
    m_status.clear();
    m_battery.clear();
    m_rc.clear();
    m_debug.clear();
    // The input type is a parameter and stays; the mode is telemetry.
    const int input = m_params.at(ParameterTable::kRadioType)->known()
        ? ParameterTable::truncate(m_params.at(ParameterTable::kRadioType)->raw()) & 0xFF
        : -1;
    m_mode.clear();
    if (m_connected)
        m_mode.setInputType(input);
}

void Gimbal::addNotSent(const QStringList &changes)
{
    if (changes.isEmpty())
        return;
    // Entries pile up over several calls until clearNotSent() empties the list.
    m_notSent += changes;
    emit notSentChanged();
}
