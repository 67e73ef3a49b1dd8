// Reading and writing the gimbal's parameters: list and name-by-name reads,
// checked writes with read-back, profile writes and the tuning save.
#include "session/messagesManager.h"

#include "mavlink/Messages.h"
#include "session/ParameterTable.h"

#include <QtGlobal>

#include <cmath>
#include <functional>

namespace {

// Gimbals reporting 70 parameters are read up to index 68.
constexpr int kShortTableCount = 70;

} // namespace

void messagesManager::handleParamValue(const mavlink_message_t &msg)
{
    const mavlink::ParamValue value = mavlink::ParamValue::unpack(msg);
    const int index = value.param_index;
    if (value.param_count <= 1 || index >= ParameterTable::kCount)
        return;
    // A value that is not a number cannot be stored; the read asks again.
    if (!std::isfinite(value.param_value))
        return;

    m_paramCount = qMin<int>(value.param_count, ParameterTable::kCount);
    receiveParameter(index, value.param_value);
    if (index == ParameterTable::indexOf(m_currentRequest))
        m_currentPending = false;

    emit updatedAParamDone();
    emit paramReceive(index, m_paramCount);

    if (index == m_paramCount - 1 || readRanOut())
        finishParamLoad();
}

bool messagesManager::readRanOut() const
{
    return m_nameReadRunning && m_loadingParamsProcessing && m_requestQueue.isEmpty() && !m_requestTimer.isActive();
}

void messagesManager::finishParamLoad()
{
    m_nameReadRunning = false;
    setLoadingParamsProcessing(false);
    setParamReadyToSet(true);
    applyEndOfLoadCorrections();
}

void messagesManager::requestAllParams()
{
    mavlink::ParamRequestList request;
    request.target_system = targetSystem();
    request.target_component = targetComponent();
    mavlink_message_t msg = request.packed();
    queueMessage(msg);
}

void messagesManager::requestAllParams_mav2()
{
    if (!m_isSystemConnected)
        return;
    setLoadingParamsProcessing(true);
    setParamReadyToSet(false);
    m_abandonedCount = 0;
    if (m_paramCount == kShortTableCount)
        m_paramCount = kShortTableCount - 1;

    // A new full read replaces whatever was still queued.
    m_requestQueue.clear();
    m_nameReadRunning = false;
    if (m_paramCount < 2) {
        // No count known yet, so no names to ask for: let the gimbal list them.
        requestAllParams();
        return;
    }
    for (int i = 0; i < m_paramCount; ++i)
        m_requestQueue.append(ParameterTable::nameAt(i));
    m_nameReadRunning = true;
    startSendParamRequest();
}

void messagesManager::requestParamByPID(QString pid)
{
    queueParamRequestRead(pid);
}

void messagesManager::queueParamRequestRead(const QString &name)
{
    mavlink::ParamRequestRead request;
    request.target_system = targetSystem();
    request.target_component = targetComponent();
    request.param_index = static_cast<int16_t>(ParameterTable::indexOf(name));
    mavlink::setText(request.param_id, name.toUtf8());
    mavlink_message_t msg = request.packed();
    queueMessage(msg);
}

void messagesManager::addParamIndexToQueue(QString pid)
{
    m_requestQueue.append(pid);
}

void messagesManager::requestQueueHead()
{
    m_currentRequest = m_requestQueue.takeFirst();
    m_currentPending = true;
    queueParamRequestRead(m_currentRequest);
    m_retryCount = 0;
    m_requestTimer.start(m_timings.paramRequestMs);
}

void messagesManager::startSendParamRequest()
{
    if (m_requestQueue.isEmpty())
        return;
    requestQueueHead();
}

void messagesManager::sendNextParamRequest()
{
    if (m_requestQueue.isEmpty()) {
        // A late answer to an earlier name must not end the wait for the last one.
        if (!m_currentPending)
            m_requestTimer.stop();
        return;
    }
    requestQueueHead();
}

void messagesManager::requestTimeoutHandle()
{
    queueParamRequestRead(m_currentRequest);
    if (m_retryCount > m_maxRetries) {
        m_currentPending = false;
        m_requestTimer.stop();
        sendNextParamRequest();
        ++m_abandonedCount;
        // The read also ends when the parameter given up was its last one.
        if (m_abandonedCount > m_paramCount || readRanOut())
            finishParamLoad();
    } else {
        ++m_retryCount;
    }
}

void messagesManager::sendParamSet(const QString &name, float value)
{
    mavlink::ParamSet set;
    set.target_system = targetSystem();
    set.target_component = targetComponent();
    set.param_value = value;
    set.param_type = 4;
    mavlink::setText(set.param_id, name.toUtf8());
    mavlink_message_t msg = set.packed();
    sendNow(msg);
}

bool messagesManager::writeParameter(const QString &pID, float pValue, bool check)
{
    if (!m_paramsReadyToSet || !std::isfinite(pValue))
        return false;
    sendParamSet(pID, pValue);
    // A name outside the table has no stored value to confirm against.
    if (check && ParameterTable::indexOf(pID) >= 0) {
        emit writeParamStatusChanged(false, pID);
        m_writeName = pID;
        m_writeValue = ParameterTable::truncate(pValue);
        m_writeFloat = pValue;
        m_writePhase = 0;
        m_writeTimer.start(m_timings.writeCheckMs);
    }
    return true;
}

void messagesManager::sendDataToBoard(QString pID, float pValue, bool check)
{
    writeParameter(pID, pValue, check);
}

void messagesManager::sendDataToBoard(QString pID, float pValue)
{
    writeParameter(pID, pValue, true);
}

void messagesManager::writeParamsTimerHandle()
{
    if (m_writePhase == 0) {
        queueParamRequestRead(m_writeName);
        m_writePhase = 1;
        return;
    }
    m_writePhase = 0;
    if (paramValue(ParameterTable::indexOf(m_writeName)) == m_writeValue) {
        m_writeTimer.stop();
        emit writeParamStatusChanged(true, m_writeName);
    } else {
        sendParamSet(m_writeName, m_writeFloat);
    }
}

void messagesManager::processLoadDataToBoard(QVariantList value)
{
    m_profileData = value;
    m_profileIndex = 0;
    m_profileTimer.start(m_timings.profilePairMs);
}

void messagesManager::send_loadProfileData_toBoard()
{
    // Only whole pairs are written; an unpaired last name is passed over.
    if (m_isSystemConnected && m_profileIndex + 1 < m_profileData.size()) {
        const QString name = m_profileData.at(m_profileIndex).toString();
        bool ok = false;
        const float value = m_profileData.at(m_profileIndex + 1).toFloat(&ok);
        // A value that is not a number is skipped rather than written as 0.
        if (ok && !name.isEmpty())
            writeParameter(name, value, true);
    }
    m_profileIndex += 2;
    if (m_profileIndex < m_profileData.size())
        return;
    m_profileTimer.stop();
    if (m_isSystemConnected)
        requestAllParams();
    emit loadProfileComplete();
}

void messagesManager::saveParamsToBoard()
{
    if (!m_isSystemConnected)
        return;
    // Which parameters, in which order and from which tuning value: the catalogue says.
    for (int index : ParameterTable::tuningSaveOrder()) {
        const QString name = ParameterTable::nameAt(index);
        // SKIP_GYRO_CALIB also holds the remote-mode mapping in bits 0-11: only
        // the start-up flag is the tuning's, and it goes out only when it changed.
        if (index == ParameterTable::kSkipGyroCalib) {
            if (skip_gyro_calib() != gyroCalibFlagHeld())
                sendParamSet(name, float(gyroCalibFlagValue(skip_gyro_calib())));
            continue;
        }
        const float value = ParameterTable::tuningValue(index, *this, paramValue(index));
        // A value that is not a number never goes to the gimbal.
        if (!std::isfinite(value))
            continue;
        const auto last = m_savedMirror.constFind(name);
        if (last != m_savedMirror.constEnd() && *last == value)
            continue;
        m_savedMirror.insert(name, value);
        sendParamSet(name, value);
    }
}

void messagesManager::setParamReadyToSet(bool value)
{
    m_paramsReadyToSet = value;
    emit paramsReadyToSetChanged(value);
}

void messagesManager::setLoadingParamsProcessing(bool value)
{
    m_loadingParamsProcessing = value;
    emit loadingParamsProcessingChanged(value);
}

int messagesManager::getLoadingParamStatus() const
{
    return m_abandonedCount;
}

void messagesManager::resetParamLength()
{
    m_paramCount = 0;
}
