// Parameter table and property model of the session.
#include "session/GimbalSession.h"

#include "session/ParameterTable.h"

#include <QApplication>

namespace {

// Keeps the session's copy of the gimbal parameters and builds the writes that some of them need.
// receiveParameter stores an incoming value truncated in m_paramValues and as received in the
// gimbal model. The remote mode and gyroscope flag methods merge new bits into the held value
// before calling writeParameter, while the control type and inverted settings skip a value already
// sent. Corrections due after a full read are made in applyEndOfLoadCorrections.
constexpr int kDebugValueCount = 14;

// JOY_AXIS bit 7 is the gimbal's request flag; the tool clears it.
constexpr int kJoyAxisRequestFlag = 0x80;

} // namespace

int GimbalSession::paramValue(int index) const
{
    return index >= 0 && index < m_paramValues.size() ? m_paramValues.at(index) : 0;
}

// Gives 0 for a parameter that holds no value yet, so the bit masks built on it then start from
// empty bits.
int GimbalSession::heldWhole(int index) const
{
    const GimbalParameter *p = m_gimbal->paramAt(index);
    return p && p->hasValue() ? ParameterTable::truncate(p->raw()) : 0;
}

bool GimbalSession::get_motor_status() const
{
    return m_gimbal->status()->motorsOn();
}

void GimbalSession::receiveParameter(int index, float value)
{
    // Must come before m_paramValues is indexed, or a bad index would write outside the table.
    if (index < 0 || index >= ParameterTable::kCount)
        return;
    const int whole = ParameterTable::truncate(value);
    m_paramValues[index] = whole;
    m_gimbal->parameterReceived(index, value);

    if (index == ParameterTable::kJoyAxis) {
        // Remembered even while a read runs, because applyEndOfLoadCorrections decides from it: a
        // held 0x85 is then written back as 5.
        m_joyAxisValue = whole;
        // During a read the end-of-load correction takes care of it, once.
        if (whole >= kJoyAxisRequestFlag && m_paramsReadyToSet && m_endOfLoadCorrections)
            writeParameter(ParameterTable::nameAt(index), float(whole & 0x7F), true);
    } else if (index == ParameterTable::kOvalOffset) {
        // The stored number is read as signed 16-bit: 65526 becomes -10.
        m_ovalOffset = static_cast<int16_t>(whole);
        emit ovalOffsetChanged(m_ovalOffset);
    }
}

void GimbalSession::applyEndOfLoadCorrections()
{
    // Replayed values must not trigger writes.
    if (m_replaying)
        return;
    const GimbalParameter *autoPower = m_gimbal->paramAt(ParameterTable::kDirMotorRoll);
    if (autoPower->hasValue() && autoPower->raw() == 1.0f)
        writeParameter(ParameterTable::nameAt(ParameterTable::kDirMotorRoll), 0.0f, true);
    if (m_joyAxisValue >= kJoyAxisRequestFlag)
        writeParameter(ParameterTable::nameAt(ParameterTable::kJoyAxis), float(m_joyAxisValue & 0x7F), true);
}

void GimbalSession::remoteModeChange(int _low_idx, int _mid_idx, int _high_idx)
{
    // Only the reuse flag (bits 12-15) of the stored value is kept.
    const int value = ParameterTable::remoteModeCode(0, _low_idx) | ParameterTable::remoteModeCode(1, _mid_idx)
        | ParameterTable::remoteModeCode(2, _high_idx) | (heldWhole(ParameterTable::kSkipGyroCalib) & 0xF000);
    // A held 0x1321 contributes only 0x1000 here; its lower twelve bits give way to the three new
    // mode codes.
    writeParameter(ParameterTable::nameAt(ParameterTable::kSkipGyroCalib), float(value), true);
}

int GimbalSession::get_remoteMode(int _level, int _modeVal) const
{
    return ParameterTable::remoteModeIndex(_level, _modeVal);
}

// Keeps bits 0-11 and sets or clears bit 12: a held 0x1321 gives 0x0321 for false and 0x1321 for
// true. Bits 13-15 come out as zero.
int GimbalSession::gyroCalibFlagValue(bool status) const
{
    int value = heldWhole(ParameterTable::kSkipGyroCalib) & 0x0FFF;
    if (status)
        value |= 0x1000;
    return value;
}

bool GimbalSession::gyroCalibFlagHeld() const
{
    return (heldWhole(ParameterTable::kSkipGyroCalib) & 0x1000) != 0;
}

void GimbalSession::gyroCalibFlagChange(bool _status)
{
    writeParameter(ParameterTable::nameAt(ParameterTable::kSkipGyroCalib), float(gyroCalibFlagValue(_status)), true);
}

void GimbalSession::applyControlTypes()
{
    if (!m_isSystemConnected)
        return;
    const int value = controlTypeSelected() & 0xFF;
    if (m_lastControlTypeSent && *m_lastControlTypeSent == value)
        return;
    // The value is remembered only if writeParameter accepts it, so a refused write is tried again
    // at the next call and an accepted one is not repeated.
    if (writeParameter(ParameterTable::nameAt(ParameterTable::kRadioType), float(value), true))
        m_lastControlTypeSent = value;
}

void GimbalSession::applyInvertedConfig(bool invertedEnabled)
{
    // The setting is stored even when the write below is skipped as a repeat.
    setInvertedConfig(invertedEnabled ? -1 : 1);
    const int value = invertedConfig();
    if (m_lastInvertedSent && *m_lastInvertedSent == value)
        return;
    if (writeParameter(QStringLiteral("DIR_MOTOR_YAW"), float(value), true))
        m_lastInvertedSent = value;
}

void GimbalSession::rc_type_change_set(bool status)
{
    m_rcTypeChanging = status;
}

bool GimbalSession::rc_type_change_get() const
{
    return m_rcTypeChanging;
}

void GimbalSession::imuAccelAdvanceConfirm(int type, bool status)
{
    emit imuAdvanceChaned(type, status);
}

void GimbalSession::motorPasswordConfirm(int type, bool status)
{
    emit motorPassword(type, status);
}

void GimbalSession::triggerMotorStatus(bool value)
{
    m_enableMotorStatus = value;
    emit enableMotorStatusChanged(value);
}

void GimbalSession::play_beep()
{
    // Without a widget application there is no platform to beep on.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

void GimbalSession::resetDebugValue()
{
    for (int i = 0; i < kDebugValueCount; ++i)
        setDebugValue(i, 0);
}
