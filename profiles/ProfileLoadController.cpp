/*
 * Loads a profile into the gimbal in steps: read the file, ask the gimbal for its present values,
 * compare, ask the user, write, and wait for confirmation. start() begins a run, and session
 * signals, two timers and the user's answers move m_state onward. Each handler first checks the
 * state, so late signals from an earlier step are ignored. A run ends through finished(), except
 * when the user cancels it.
 */
#include "profiles/ProfileLoadController.h"

#include "core/PlainFileName.h"
#include "core/StorePath.h"
#include "profiles/ProfileStore.h"
#include "session/Gimbal.h"
#include "session/ParameterTable.h"
#include "session/GimbalSession.h"

#include <QFileInfo>

namespace {

// Passes over the values not yet answered before the rest count as unknown.
constexpr int kReadPasses = 3;

} // namespace

ProfileLoadController::ProfileLoadController(GimbalSession *session, ProfileStore *store, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_store(store)
{
    m_readQuiet.setSingleShot(true);
    m_readQuiet.setInterval(1500);
    connect(&m_readQuiet, &QTimer::timeout, this, &ProfileLoadController::readQuiet);
    // Limits the whole write; its length is set in write(), since it depends on the number of
    // values.
    m_writeBound.setSingleShot(true);
    connect(&m_writeBound, &QTimer::timeout, this, [this] {
        if (m_state == Writing)
            fail(QStringLiteral("the gimbal did not confirm the values in time (%1 of %2 confirmed)")
                     .arg(m_confirmed.size())
                     .arg(m_writing.size()));
    });
    connect(session, &GimbalSession::paramReceive, this, [this](int index, int) { valueArrived(index); });
    // These names have to arrive before loadProfileComplete, because writeCompleted judges the
    // result by them.
    connect(session, &GimbalSession::loadProfileUnconfirmed, this, [this](const QStringList &names) {
        if (m_state == Writing)
            m_unconfirmed = names;
    });
    connect(session, &GimbalSession::loadProfileComplete, this, &ProfileLoadController::writeCompleted);
    connect(session->gimbal(), &Gimbal::connectedChanged, this, &ProfileLoadController::connectionChanged);
}

QString ProfileLoadController::stateName() const
{
    // Indexed by the State value, so the order here must match the enum.
    static const char *const names[] = {"idle", "reading", "ask", "nothing", "baudrate", "loading", "done", "failed"};
    return QString::fromLatin1(names[m_state]);
}

void ProfileLoadController::setWriteBound(int baseMs, int perPairMs)
{
    m_boundBaseMs = baseMs;
    m_boundPerPairMs = perPairMs;
}

// A name that is not plain becomes an empty path, which start() reports as a failure instead of
// opening anything.
void ProfileLoadController::begin(const QString &name, const QString &folderUrl, const QString &label)
{
    start(PlainFileName::isPlain(name) ? StorePath::join(m_store->folderOfUrl(folderUrl), name) : QString(),
          label.isEmpty() ? name : label);
}

void ProfileLoadController::beginPredefined(const QString &name)
{
    start(PlainFileName::isPlain(name) ? StorePath::join(m_store->wrenFolder(), name) : QString(), name);
}

void ProfileLoadController::start(const QString &path, const QString &label)
{
    // Leaves a running load alone. Everything below clears what the previous run left behind.
    if (busy())
        return;
    m_label = label;
    m_preview = ProfileChangePreview();
    m_pairs.clear();
    m_wanted.clear();
    m_fresh.clear();
    m_writing.clear();
    m_confirmed.clear();
    m_unconfirmed.clear();
    m_passes = 0;
    setProgress(0, 1);
    emit previewChanged();

    if (path.isEmpty())
        return fail(QStringLiteral("%1 is not a profile name").arg(label));
    QString error;
    if (!ProfileStore::readPairs(path, &m_pairs, &error))
        return fail(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error));
    if (m_pairs.isEmpty())
        return fail(QStringLiteral("%1: the file holds no parameter").arg(QFileInfo(path).fileName()));
    if (!m_session->gimbal()->connected())
        return fail(QStringLiteral("no gimbal is connected"));

    // Names missing from the catalogue are not asked for, yet they stay in m_pairs so that the
    // preview can show them. The set asks for a repeated name only once.
    for (int i = 0; i + 1 < m_pairs.size(); i += 2) {
        const int index = ParameterTable::indexOf(m_pairs.at(i).toString());
        if (index >= 0)
            m_wanted.insert(index);
    }
    // With no known name there is nothing to wait for; the comparison then ends in
    // NothingToChange.
    if (m_wanted.isEmpty())
        return compareAndAsk();
    setState(Reading, QStringLiteral("Reading the gimbal's values..."));
    askMissing();
}

void ProfileLoadController::askMissing()
{
    // What the tool showed before may be old: the gimbal is asked again.
    for (int index : qAsConst(m_wanted)) {
        if (!m_fresh.contains(index))
            m_session->requestParamByPID(ParameterTable::nameAt(index));
    }
    // Restarted by each new value too, so the timer runs out only after a pause in the answers,
    // not after a fixed total time.
    m_readQuiet.start();
}

void ProfileLoadController::readQuiet()
{
    if (m_state != Reading)
        return;
    // start() makes the first request and the first two timeouts repeat it for the missing values.
    // The third timeout brings m_passes to 3 and goes on with what has arrived.
    if (++m_passes < kReadPasses)
        return askMissing();
    // Values the gimbal did not answer show as unknown and are written.
    compareAndAsk();
}

void ProfileLoadController::valueArrived(int index)
{
    // Each index counts once, so repeated reports of one parameter neither advance the progress
    // nor extend the wait.
    if (m_state == Reading && m_wanted.contains(index) && !m_fresh.contains(index)) {
        m_fresh.insert(index);
        setProgress(m_fresh.size(), m_wanted.size());
        if (m_fresh.size() == m_wanted.size())
            compareAndAsk();
        else
            m_readQuiet.start();
    } else if (m_state == Writing && m_writing.contains(index) && !m_confirmed.contains(index)) {
        const GimbalParameter *p = m_session->gimbal()->paramAt(index);
        // m_writing holds truncated values, so the reported one is truncated as well before
        // comparing. An old value reported during the write does not count as confirmed.
        if (p->known() && ParameterTable::truncate(p->raw()) == m_writing.value(index)) {
            m_confirmed.insert(index);
            setProgress(m_confirmed.size(), m_writing.size());
        }
    }
}

void ProfileLoadController::compareAndAsk()
{
    m_readQuiet.stop();
    const Gimbal *gimbal = m_session->gimbal();
    // Only values answered in this run count as known. Ones the model still holds from earlier are
    // treated as unknown, so they are written rather than taken as equal.
    const QSet<int> fresh = m_fresh;
    m_preview = ProfileChangePreview::compare(m_pairs, [gimbal, fresh](const QString &name, double *value) {
        const int index = ParameterTable::indexOf(name);
        const GimbalParameter *p = gimbal->paramAt(index);
        if (!fresh.contains(index) || !p || !p->known())
            return false;
        *value = double(p->raw());
        return true;
    });
    emit previewChanged();
    if (m_preview.nothingToChange()) {
        setState(NothingToChange,
                 QStringLiteral("Nothing to change: the gimbal already holds the values of [%1].").arg(m_label));
        emit finished(true);
        return;
    }
    setState(Asking, QStringLiteral("Do you want to load [%1] ?").arg(m_label));
}

void ProfileLoadController::accept()
{
    if (m_state != Asking)
        return;
    // Baud rates need a second consent, so nothing is written until answerBaudRate is called.
    if (m_preview.baudRateChangeCount() > 0) {
        setState(AskingBaudRate,
                 QStringLiteral("This profile also changes a port baud rate.\nA device on that port "
                                "may stop answering.\nChange the baud rate too?"));
        return;
    }
    // The preview has no baud rate row here, so the argument leaves nothing out.
    write(false);
}

void ProfileLoadController::answerBaudRate(bool change)
{
    if (m_state == AskingBaudRate)
        write(change);
}

void ProfileLoadController::write(bool baudRates)
{
    const QVariantList handOver = m_preview.handOver(baudRates);
    // m_writing keeps one value for each index; if a profile repeats a name, the later value is
    // the one to confirm.
    for (int i = 0; i + 1 < handOver.size(); i += 2) {
        const int index = ParameterTable::indexOf(handOver.at(i).toString());
        if (index >= 0)
            m_writing.insert(index, ParameterTable::truncate(handOver.at(i + 1).toDouble()));
    }
    if (m_writing.isEmpty()) {
        // Only a baud rate differed, and the user kept it.
        setState(Done, QStringLiteral("Nothing was changed."));
        emit finished(true);
        return;
    }
    // Checked again because the connection may have gone while the user was being asked.
    if (!m_session->gimbal()->connected())
        return fail(QStringLiteral("no gimbal is connected"));
    setProgress(0, m_writing.size());
    setState(Writing,
             m_writing.size() == 1 ? QStringLiteral("Writing 1 value...")
                                   : QStringLiteral("Writing %1 values...").arg(m_writing.size()));
    // With a base of 2000 ms and 100 ms a pair, five values get 2500 ms.
    m_writeBound.start(m_boundBaseMs + m_boundPerPairMs * m_writing.size());
    // Called last: answers count only in the Writing state, which must be set before the session
    // starts sending.
    m_session->processLoadDataToBoard(handOver);
}

void ProfileLoadController::writeCompleted()
{
    if (m_state != Writing)
        return;
    m_writeBound.stop();
    // A single unconfirmed name makes the load a failure, although other values may have been
    // written.
    if (!m_unconfirmed.isEmpty())
        return fail(QStringLiteral("the gimbal did not take %1").arg(m_unconfirmed.join(QStringLiteral(", "))));
    // Shows 100 percent even if not every value was seen to come back, since the session has
    // reported completion.
    setProgress(1, 1);
    setState(Done,
             m_writing.size() == 1
                 ? QStringLiteral("[%1] loaded: 1 value changed.").arg(m_label)
                 : QStringLiteral("[%1] loaded: %2 values changed.").arg(m_label).arg(m_writing.size()));
    emit finished(true);
}

void ProfileLoadController::connectionChanged(bool connected)
{
    if (connected || !busy())
        return;
    fail(m_state == Reading ? QStringLiteral("the gimbal was lost while its values were read")
                            : QStringLiteral("the gimbal was lost while the profile was written (%1 of %2 confirmed)")
                                  .arg(m_confirmed.size())
                                  .arg(m_writing.size()));
}

// A write already handed to the session is not called back, so cancelling does nothing then. In
// other states the run ends without finished().
void ProfileLoadController::cancel()
{
    if (m_state == Writing)
        return;
    m_readQuiet.stop();
    setState(Idle, QString());
}

// Both timers are stopped first, so that neither can fire into the failed state. The state is set
// before finished(), so listeners can read the message.
void ProfileLoadController::fail(const QString &reason)
{
    m_readQuiet.stop();
    m_writeBound.stop();
    setState(Failed, QStringLiteral("Load profile failed:\n%1").arg(reason));
    emit finished(false);
}

void ProfileLoadController::setState(State state, const QString &message)
{
    const bool changed = state != m_state;
    m_state = state;
    if (message != m_message) {
        m_message = message;
        emit messageChanged();
    }
    // Failed is announced each time, so a second failure in a row is noticed even with the same
    // message.
    if (changed || state == Failed)
        emit stateChanged();
}

void ProfileLoadController::setProgress(int done, int total)
{
    // Rounds down, so 1 of 3 gives 33. A total of zero counts as no progress and avoids the
    // division.
    const int percent = total > 0 ? qBound(0, done * 100 / total, 100) : 0;
    if (percent != m_progress) {
        m_progress = percent;
        emit progressChanged();
    }
}
