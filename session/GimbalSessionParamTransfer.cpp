// Reading and writing the gimbal's parameters: list and name-by-name reads,
// checked writes with read-back, profile writes and the tuning save.
#include "session/GimbalSession.h"

#include "mavlink/Messages.h"
#include "mavlink/MavlinkCodec.h"
#include "session/ParameterTable.h"

#include <QtGlobal>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// Gimbals reporting 70 parameters are read up to index 68.
constexpr int kShortTableCount = 70;

} // namespace

void GimbalSession::wireParameterTransfer()
{
    connect(&m_reader, &ParamRequestQueue::requestRead, this, &GimbalSession::queueParamRequestRead);
    // Name requests wait for a free wire, so they keep the send pace and never
    // queue up ahead of other frames; each frame that leaves may let one go.
    m_reader.setWireFree([this] { return m_codec->queueLength() == 0; });
    connect(m_codec, &MavlinkCodec::frameReady, &m_reader, &ParamRequestQueue::pump);
    // A full read does not ask for what it already has (an answer that came late).
    m_reader.setAlreadyHeld([this](int index) { return m_load.isRunning() && m_load.has(index); });
    connect(&m_reader, &ParamRequestQueue::ranOut, &m_load, &ParameterLoad::readerRanOut);
    connect(&m_load, &ParameterLoad::askByName, this, [this](const QVector<int> &indexes) {
        for (int index : indexes) {
            const QString name = ParameterTable::nameAt(index);
            if (!m_reader.has(name))
                m_reader.append(name);
        }
        m_reader.pump();
    });
    connect(&m_load, &ParameterLoad::progressChanged, this, &GimbalSession::announceProgress);
    connect(&m_load, &ParameterLoad::completed, this, &GimbalSession::finishParamLoad);
    connect(&m_load, &ParameterLoad::failed, this, &GimbalSession::failParamLoad);

    connect(&m_writes, &ParamWrites::resend, this, &GimbalSession::sendParamSet);
    connect(&m_writes, &ParamWrites::confirmed, this, [this](const QString &name) {
        writeEnded(name, GimbalParameter::InStep, QString());
        emit writeParamStatusChanged(true, name);
    });
    connect(&m_writes, &ParamWrites::refused, this, [this](const QString &name, float written, float held) {
        const GimbalParameter *p = m_gimbal->param(name);
        writeEnded(name, GimbalParameter::Refused,
                   QStringLiteral("The gimbal did not take %1 = %2; it keeps %3.")
                       .arg(name, QString::number(p->toShown(written)), QString::number(p->toShown(held))));
    });
    connect(&m_writes, &ParamWrites::failed, this, [this](const QString &name, float, int sends) {
        const GimbalParameter *p = m_gimbal->param(name);
        QString message =
            QStringLiteral("%1 was not changed: the gimbal did not answer %2 tries.").arg(name).arg(sends);
        // What the gimbal was last heard to hold, so the user knows where it stands.
        if (p && p->known())
            message += QStringLiteral(" It holds %1.").arg(p->format(p->value()));
        writeEnded(name, GimbalParameter::Failed, message);
    });
    connect(m_gimbal, &Gimbal::writeRequested, this,
            [this](int index, float raw) { writeParameter(ParameterTable::nameAt(index), raw, true); });

    connect(&m_profileWriter, &ProfileWriter::written, this, [this] {
        if (m_isSystemConnected)
            requestAllParams();
    });
    connect(&m_profileWriter, &ProfileWriter::readBack, this, &GimbalSession::queueParamRequestRead);
    connect(&m_profileWriter, &ProfileWriter::rewrite, this, &GimbalSession::sendParamSet);
    // Complete only once the gimbal holds the pairs (or the rounds ran out).
    connect(&m_profileWriter, &ProfileWriter::finished, this, [this](const QStringList &unconfirmed) {
        if (!unconfirmed.isEmpty())
            emit loadProfileUnconfirmed(unconfirmed);
        emit loadProfileComplete();
    });
}

void GimbalSession::handleParamValue(const mavlink_message_t &msg)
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
    // Answers before any heartbeat declared the gimbal (the Wi-Fi link asks
    // for the list first) or while its heartbeats are being lost: the gimbal
    // is there, so a running read goes on while they keep coming.
    if (!m_isSystemConnected && m_load.isRunning() && !m_replaying) {
        m_awayAnswers.start();
        if (!m_load.isActive()) {
            m_load.setActive(true);
            m_reader.carryOn();
        }
    }

    emit updatedAParamDone();
    emit paramReceive(index, m_paramCount);
    const bool reading = m_load.isRunning();
    // A late answer to a read that ended holds a value from before this one.
    if (!m_reader.earlierAnswer(index)) {
        // The load first: when this value completes it, nothing more is asked.
        m_load.received(index, m_paramCount);
        m_reader.answer(index);
    }
    const QString name = ParameterTable::nameAt(index);
    m_writes.received(name, value.param_value, !reading);
    m_profileWriter.received(name);
}

void GimbalSession::writeEnded(const QString &name, GimbalParameter::State state, const QString &message)
{
    if (GimbalParameter *p = m_gimbal->param(name))
        p->setWriteState(state, message);
    emit writeParamEnded(name, state == GimbalParameter::InStep, message);
}

void GimbalSession::finishParamLoad()
{
    m_reader.clear();
    m_readBeforeConnection = !m_isSystemConnected;
    setParamLoadFailed(false, {});
    setLoadingParamsProcessing(false);
    setParamReadyToSet(true);
    announceProgress();
    if (m_endOfLoadCorrections)
        applyEndOfLoadCorrections();
    // The user's choices made during the read come last, over the read values.
    sendHeldWrites();
    // Which gimbal this is, once the read no longer competes for the link.
    if (m_gimbal->uniqueId().isEmpty() && !m_uidAskTimer.isActive()) {
        m_uidAsksLeft = 3;
        askUniqueId();
    }
}

void GimbalSession::failParamLoad(const QVector<int> &missing)
{
    m_reader.clear();
    m_readBeforeConnection = false;
    QStringList names;
    for (int index : missing)
        names.append(ParameterTable::nameAt(index));
    setLoadingParamsProcessing(false);
    // Values from an earlier complete read stay usable; a first read that
    // lacks values is not ready.
    setParamLoadFailed(true, names);
    announceProgress();
    sendHeldWrites();
}

void GimbalSession::setParamLoadFailed(bool failed, const QStringList &missing)
{
    if (missing != m_missingParams) {
        m_missingParams = missing;
        emit missingParamsChanged(missing);
    }
    if (failed != m_paramLoadFailed) {
        m_paramLoadFailed = failed;
        emit paramLoadFailedChanged(failed);
    }
}

void GimbalSession::announceProgress()
{
    emit paramsReceivedChanged(paramsReceived());
    emit paramsExpectedChanged(paramsExpected());
}

int GimbalSession::paramsReceived() const
{
    if (m_load.isRunning() || m_paramLoadFailed)
        return m_load.receivedCount();
    return m_paramsReadyToSet ? m_paramCount : 0;
}

int GimbalSession::paramsExpected() const
{
    return m_load.isRunning() || m_paramLoadFailed ? m_load.expectedCount() : m_paramCount;
}

void GimbalSession::queueParamRequestList()
{
    mavlink::ParamRequestList request;
    request.target_system = targetSystem();
    request.target_component = targetComponent();
    mavlink_message_t msg = request.packed();
    queueMessage(msg);
}

void GimbalSession::requestAllParams()
{
    queueParamRequestList();
    m_reader.clear();
    m_readBeforeConnection = false;
    m_load.beginList(m_paramCount);
}

void GimbalSession::requestAllParams_mav2()
{
    if (!m_isSystemConnected)
        return;
    setLoadingParamsProcessing(true);
    setParamReadyToSet(false);
    setParamLoadFailed(false, {});
    m_reader.setAbandonedCount(0);
    if (m_paramCount == kShortTableCount)
        m_paramCount = kShortTableCount - 1;

    // A new full read replaces whatever was still queued.
    m_reader.clear();
    m_readBeforeConnection = false;
    if (m_paramCount < 2) {
        // No count known yet, so no names to ask for: let the gimbal list them.
        requestAllParams();
        return;
    }
    m_load.beginByName(m_paramCount);
    for (int i = 0; i < m_paramCount; ++i)
        m_reader.append(ParameterTable::nameAt(i));
    m_reader.pump();
}

void GimbalSession::requestParamByPID(QString pid)
{
    queueParamRequestRead(pid);
}

void GimbalSession::queueParamRequestRead(const QString &name)
{
    mavlink::ParamRequestRead request;
    request.target_system = targetSystem();
    request.target_component = targetComponent();
    request.param_index = static_cast<int16_t>(ParameterTable::indexOf(name));
    mavlink::setText(request.param_id, name.toUtf8());
    mavlink_message_t msg = request.packed();
    queueMessage(msg);
}

void GimbalSession::addParamIndexToQueue(QString pid)
{
    m_reader.append(pid);
}

void GimbalSession::startSendParamRequest()
{
    m_reader.pump();
}

void GimbalSession::sendNextParamRequest()
{
    m_reader.pump();
}

void GimbalSession::requestTimeoutHandle()
{
    m_reader.timeoutElapsed();
}

bool GimbalSession::gimbalKnown() const
{
    return m_codec->addressMode() == MavlinkCodec::FixedAddressing || m_codec->gimbalSystemId() >= 0;
}

void GimbalSession::holdWrite(const QString &name, float value, bool check)
{
    for (HeldWrite &held : m_heldWrites) {
        if (held.name == name) {
            held.value = value;
            held.check = held.check || check;
            return;
        }
    }
    m_heldWrites.append({name, value, check});
}

void GimbalSession::sendParamSet(const QString &name, float value)
{
    if (!gimbalKnown()) {
        holdWrite(name, value, false);
        return;
    }
    mavlink::ParamSet set;
    set.target_system = targetSystem();
    set.target_component = targetComponent();
    set.param_value = value;
    set.param_type = 4;
    mavlink::setText(set.param_id, name.toUtf8());
    mavlink_message_t msg = set.packed();
    sendNow(msg);
}

bool GimbalSession::writesCanGoOut() const
{
    // Only to the gimbal the writes are for, and only while it is here.
    if (!gimbalKnown() || !m_isSystemConnected || m_ownerUnconfirmed)
        return false;
    if (m_paramsReadyToSet)
        return true;
    // A read that ended short still leaves a gimbal to talk to, but only one
    // that is there now.
    return m_paramLoadFailed && !m_load.isRunning() && m_isSystemConnected;
}

void GimbalSession::sendHeldWrites()
{
    if (!writesCanGoOut())
        return;
    const QVector<HeldWrite> held = std::exchange(m_heldWrites, {});
    for (const HeldWrite &write : held) {
        if (write.check)
            writeParameter(write.name, write.value, true);
        else
            sendParamSet(write.name, write.value);
    }
}

bool GimbalSession::writeParameter(const QString &pID, float pValue, bool check)
{
    if (!std::isfinite(pValue) || m_replaying)
        return false;
    // Addressed to a gimbal not learned yet, a write (and its read-back) would
    // go to system 0, every component on the bus; it waits for the gimbal's
    // first heartbeat instead. During a full read it waits for the read to end,
    // so the read cannot overwrite the value chosen meanwhile.
    GimbalParameter *param = m_gimbal->param(pID);
    if (!writesCanGoOut()) {
        holdWrite(pID, pValue, check);
        if (param && check)
            param->setWriteState(GimbalParameter::Writing, QString(), pValue);
        return true;
    }
    sendParamSet(pID, pValue);
    // A name outside the table has no stored value to confirm against.
    if (check && param) {
        emit writeParamStatusChanged(false, pID);
        param->setWriteState(GimbalParameter::Writing, QString(), pValue);
        m_writes.started(pID, pValue);
    }
    return true;
}

void GimbalSession::sendDataToBoard(QString pID, float pValue, bool check)
{
    writeParameter(pID, pValue, check);
}

void GimbalSession::sendDataToBoard(QString pID, float pValue)
{
    writeParameter(pID, pValue, true);
}

void GimbalSession::writeParamsTimerHandle()
{
    // Confirmation runs on the gimbal's echoes; there is no shared cycle to step.
}

void GimbalSession::processLoadDataToBoard(QVariantList value)
{
    m_profileWriter.start(value);
}

void GimbalSession::send_loadProfileData_toBoard()
{
    m_profileWriter.step();
}

void GimbalSession::saveParamsToBoard()
{
    if (!m_isSystemConnected)
        return;
    // Which parameters, in which order: the catalogue says. Each goes out as
    // the gimbal model has it (a write on its way with its target), and only
    // when it differs from what the last save sent.
    for (int index : ParameterTable::tuningSaveOrder()) {
        const QString name = ParameterTable::nameAt(index);
        const GimbalParameter *p = m_gimbal->param(name);
        // Nothing stands in for a value not read from this gimbal.
        if (!p || !p->known())
            continue;
        const float value = p->writing() ? float(p->toRaw(p->target().toDouble())) : p->raw();
        if (!std::isfinite(value))
            continue;
        const auto last = m_savedMirror.constFind(name);
        if (last != m_savedMirror.constEnd() && *last == value)
            continue;
        m_savedMirror.insert(name, value);
        sendParamSet(name, value);
    }
}

void GimbalSession::setParamReadyToSet(bool value)
{
    m_paramsReadyToSet = value;
    m_gimbal->setParamsReady(value);
    emit paramsReadyToSetChanged(value);
}

void GimbalSession::setLoadingParamsProcessing(bool value)
{
    m_loadingParamsProcessing = value;
    emit loadingParamsProcessingChanged(value);
}

int GimbalSession::getLoadingParamStatus() const
{
    return m_reader.abandonedCount();
}

void GimbalSession::resetParamLength()
{
    m_paramCount = 0;
}
