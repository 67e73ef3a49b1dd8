/*
 * Writes the frames of each live connection to a log file. The session hands every observed frame
 * to frame(), which appends it to the open file or, between recordings, keeps it in a ring buffer.
 * A connection calls start(), which opens the file and puts the recent buffered frames first; its
 * end calls stop(). While a file is open, a timer flushes it and holds the folder under its cap. A
 * path set by recordTo() replaces the generated name and switches the cap off.
 */
#include "session/SessionRecorder.h"

#include "core/CappedFolder.h"
#include "core/StorePath.h"
#include "core/SupportLog.h"
#include "session/GimbalSession.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <chrono>

namespace {

// Must match the ending fileNameFor() gives, as the cap is applied by this pattern.
const QString kPattern = QStringLiteral("*.tlog");
// Frames older than this when a connection starts are not part of it.
constexpr quint64 kPreRollMaxAgeUs = 5'000'000;

} // namespace

SessionRecorder::SessionRecorder(GimbalSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    using namespace std::chrono;
    // Both clocks are set before the observer is installed, since frame() stamps with nowUs().
    m_epochUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    m_clock.start();
    m_preRoll.reserve(kPreRollFrames);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &SessionRecorder::flush);
    session->setFrameObserver([this](const char *data, uint length, bool) { frame(data, length); });
    connect(session, &GimbalSession::isSystemConnectedChanged, this, &SessionRecorder::connectionChanged);
    connect(session->gimbal(), &Gimbal::identityChanged, this, &SessionRecorder::nameFromUniqueId);
}

SessionRecorder::~SessionRecorder()
{
    // The observer holds this, so it is taken off before anything is torn down; the session must
    // still exist here.
    m_session->setFrameObserver(nullptr);
    stop();
}

quint64 SessionRecorder::nowUs() const
{
    // The wall clock read once, then the monotonic clock: a clock set back
    // during a session never makes the times in its file go back.
    return quint64(m_epochUs + m_clock.nsecsElapsed() / 1000);
}

QString SessionRecorder::fileNameFor(const QDateTime &start, const QString &uniqueId)
{
    QString id = uniqueId;
    id.remove(QLatin1Char(' '));
    // Only digits and dashes go into the name, whatever the gimbal sent.
    for (QChar &c : id) {
        // For example "12 - 3A" has become "12-3A" by now and ends as "12-3_".
        if (!c.isDigit() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    if (id.isEmpty())
        id = QStringLiteral("unknown-id");
    return start.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QLatin1Char('_') + id + QStringLiteral(".tlog");
}

void SessionRecorder::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        stop();
    else if (m_session->isSystemConnected())
        start();
    emit enabledChanged(enabled);
}

void SessionRecorder::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    emit folderChanged();
}

void SessionRecorder::setCapBytes(qint64 bytes)
{
    // With a cap of 0 any size reaches it, so a recording in the folder stops at the next check.
    m_capBytes = qMax<qint64>(0, bytes);
    if (!m_folder.isEmpty())
        keepUnderCap();
}

bool SessionRecorder::openFolder() const
{
    if (!StorePath::ensureFolder(m_folder))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder));
}

void SessionRecorder::recordTo(const QString &path)
{
    // Closes the running file first, as start() does nothing while the writer is open.
    stop();
    m_fixedPath = path;
    if (m_session->isSystemConnected())
        start();
}

void SessionRecorder::frame(const char *data, uint length)
{
    // A replay's frames are a recording already.
    if (m_session->isReplaying())
        return;
    const quint64 t = nowUs();
    if (m_writer.isOpen()) {
        m_writer.append(t, data, length);
        return;
    }
    if (!m_enabled)
        return;
    // A copy of the bytes, since the pointer is only borrowed for this call.
    Held held{t, QByteArray(data, int(length))};
    if (m_preRoll.size() < kPreRollFrames) {
        m_preRoll.append(std::move(held));
    } else {
        // Once full, m_preRollNext marks the oldest frame, which is replaced: after 257 frames
        // slot 0 holds the newest and slot 1 the oldest.
        m_preRoll[m_preRollNext] = std::move(held);
        m_preRollNext = (m_preRollNext + 1) % kPreRollFrames;
    }
}

void SessionRecorder::connectionChanged(bool connected)
{
    if (connected)
        start();
    else
        stop();
}

void SessionRecorder::start()
{
    const bool fixed = !m_fixedPath.isEmpty();
    if (!m_enabled || m_writer.isOpen() || (m_folder.isEmpty() && !fixed) || m_session->isReplaying())
        return;
    if (!fixed && !StorePath::ensureFolder(m_folder)) {
        setProblem(QStringLiteral("Recording is off: the folder %1 cannot be made.").arg(m_folder));
        return;
    }
    // Kept so that a later rename still carries the time the recording began.
    m_start = QDateTime::currentDateTime();
    const QString uid = m_session->gimbal()->uniqueId();
    // A fixed path counts as named, so nameFromUniqueId() leaves it alone.
    m_named = fixed || !uid.isEmpty();
    const QString path = fixed ? m_fixedPath : freePath(fileNameFor(m_start, uid));
    if (!fixed)
        CappedFolder(m_folder, kPattern).trim(m_capBytes);
    if (!m_writer.open(path)) {
        setProblem(QStringLiteral("Recording is off: %1 cannot be written (%2).").arg(path, m_writer.errorString()));
        return;
    }
    const quint64 now = nowUs();
    const int n = m_preRoll.size();
    for (int i = 0; i < n; ++i) {
        // Oldest first: a full buffer with m_preRollNext at 3 is read 3 to 255, then 0 to 2.
        // Before it is full m_preRollNext is 0, so the order is simply that of arrival.
        const Held &h = m_preRoll.at((m_preRollNext + i) % n);
        if (now - h.timeUs <= kPreRollMaxAgeUs)
            m_writer.append(h.timeUs, h.bytes.constData(), uint(h.bytes.size()));
    }
    m_preRoll.clear();
    // Goes back together with the clear, or the next partly filled buffer would be read from the
    // wrong slot.
    m_preRollNext = 0;
    m_flushTimer.start();
    setProblem(QString());
    qCInfo(supportLog).noquote() << "recording the session to" << path;
    emit recordingChanged();
}

void SessionRecorder::stop()
{
    m_flushTimer.stop();
    if (!m_writer.isOpen())
        return;
    // Fetched before closing, because the signal below still needs it.
    const QString path = m_writer.path();
    m_writer.close();
    emit recordingChanged();
    emit recordingFinished(path);
}

void SessionRecorder::flush()
{
    if (!m_writer.isOpen())
        return;
    if (!m_writer.flush()) {
        // Set before stop(), so whoever handles its signals can already read the reason.
        setProblem(QStringLiteral("Recording stopped: %1").arg(m_writer.errorString()));
        stop();
        return;
    }
    keepUnderCap();
}

void SessionRecorder::keepUnderCap()
{
    if (!m_fixedPath.isEmpty())
        return;
    CappedFolder folder(m_folder, kPattern);
    folder.trim(m_capBytes, currentFile());
    // Checked after trimming: what is left to limit is the running file itself, by default at 200
    // MB.
    if (m_writer.isOpen() && m_writer.size() >= m_capBytes) {
        setProblem(QStringLiteral("Recording stopped: the recording reached the folder's limit of %1 MB.")
                       .arg(double(m_capBytes) / (1024 * 1024), 0, 'f', 1));
        stop();
    }
}

void SessionRecorder::nameFromUniqueId()
{
    if (!m_writer.isOpen() || m_named)
        return;
    const QString uid = m_session->gimbal()->uniqueId();
    if (uid.isEmpty())
        return;
    // Set before the attempt, so a failed rename is not tried again at each identity change.
    m_named = true;
    const QString path = freePath(fileNameFor(m_start, uid));
    if (!m_writer.rename(path))
        qCWarning(supportLog).noquote() << "recording: cannot rename to" << path << m_writer.errorString();
    emit recordingChanged();
}

QString SessionRecorder::freePath(const QString &name) const
{
    // Two connections within one second must not share (and overwrite) a file.
    QString path = StorePath::join(m_folder, name);
    // A taken "a.tlog" becomes "a-2.tlog", then "a-3.tlog", until a name is free.
    const QString stem = path.chopped(5); // ".tlog"
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".tlog");
    return path;
}

void SessionRecorder::setProblem(const QString &problem)
{
    // A problem that persists is logged and announced once, not at each attempt.
    if (problem == m_problem)
        return;
    m_problem = problem;
    if (!problem.isEmpty())
        qCWarning(supportLog).noquote() << problem;
    emit problemChanged();
}
