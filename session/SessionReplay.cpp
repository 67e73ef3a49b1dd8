/*
 * Plays a recorded log into the session as if its frames were arriving now. open() swaps in a
 * reader, puts the session in replay mode and starts playing; a timer then calls tick(), which
 * feeds the records that have become due. m_next is the first record not yet fed and m_cursorUs
 * the position from the first record, and they must move together. seek() does not feed everything
 * it skips: it uses the index from buildKinds() to feed a few frames for each kind of state. The
 * session is held while playback is paused or at its end.
 */
#include "session/SessionReplay.h"

#include "core/FileUrl.h"
#include "mavlink/MavlinkCodec.h"
#include "mavlink/Messages.h"
#include "session/GimbalSession.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

// The choices offered; setSpeed() takes others too, bounded to 0.1 to 64.
constexpr double kSpeeds[] = {1, 2, 4, 8, 16};

// Events, not state: a seek must not repeat them.
bool isEvent(uint32_t msgid)
{
    return msgid == 77   // COMMAND_ACK (auto-tune progress)
        || msgid == 119; // LOG_REQUEST_DATA (a module asking for firmware)
}

// The payload points into the reader's data, so a Header must not outlive the open file.
struct Header
{
    uint32_t msgid = 0;
    uint8_t sysid = 0, compid = 0;
    const uchar *payload = nullptr;
    int payloadLength = 0;
};

Header headerOf(const uchar *p)
{
    Header h;
    h.payloadLength = p[1];
    if (p[0] == MAVLINK_STX_V1) {
        h.sysid = p[3];
        h.compid = p[4];
        h.msgid = p[5];
        h.payload = p + 6;
    } else {
        h.sysid = p[5];
        h.compid = p[6];
        // Version 2 has a three-byte id, low byte first: 0x2C, 0x01, 0x00 gives 300.
        h.msgid = uint32_t(p[7]) | uint32_t(p[8]) << 8 | uint32_t(p[9]) << 16;
        h.payload = p + 10;
    }
    return h;
}

// A payload byte; version 2 trims trailing zeros.
uint8_t payloadByte(const Header &h, int offset)
{
    return offset < h.payloadLength ? h.payload[offset] : 0;
}

// What makes two frames of one message id state of different things.
uint16_t subKind(const Header &h)
{
    // Without this, a seek would restore only the last parameter sent instead of the latest value
    // of each. Index bytes 0x05, 0x01 give 261.
    switch (h.msgid) {
    case mavlink::ParamValue::kId: // param_index
        return uint16_t(payloadByte(h, 6) | payloadByte(h, 7) << 8);
    case mavlink::Debug::kId: // ind
        return payloadByte(h, 8);
    case 7: // module information: its selector
        return payloadByte(h, 12);
    default:
        return 0;
    }
}

} // namespace

SessionReplay::SessionReplay(GimbalSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_reader(std::make_unique<TlogReader>())
{
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &SessionReplay::tick);
}

SessionReplay::~SessionReplay()
{
    m_tick.stop();
}

QString SessionReplay::fileName() const
{
    return QFileInfo(m_file).fileName();
}

QVariantList SessionReplay::speeds() const
{
    QVariantList out;
    for (double s : kSpeeds)
        out.append(s);
    return out;
}

void SessionReplay::setSpeed(double speed)
{
    // Written this way round, the test also turns away NaN.
    if (!(speed > 0) || speed == m_speed)
        return;
    m_speed = qBound(0.1, speed, 64.0);
    // Without a new base the time already played would be rescaled: 5 s played at 1x would jump to
    // 10 s on a change to 2x.
    rebase();
    emit speedChanged(m_speed);
}

qint64 SessionReplay::duration() const
{
    if (m_reader->count() == 0)
        return 0;
    return qint64(m_reader->lastTimeUs() - m_reader->firstTimeUs()) / 1000;
}

QString SessionReplay::clockText(qint64 ms)
{
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    const QChar zero(QLatin1Char('0'));
    // 3725000 ms gives "1:02:05" and 65000 ms gives "1:05".
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, zero).arg(s % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, zero);
}

QString SessionReplay::positionText() const
{
    return clockText(position());
}

QString SessionReplay::durationText() const
{
    return clockText(duration());
}

QString SessionReplay::recordedAt() const
{
    if (!m_active)
        return QString();
    const qint64 us = qint64(m_reader->firstTimeUs()) + m_cursorUs;
    return QDateTime::fromMSecsSinceEpoch(us / 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString SessionReplay::unplayable(const QString &path)
{
    TlogReader reader;
    return reader.open(path) ? QString() : reader.errorString();
}

bool SessionReplay::open(const QString &pathOrUrl)
{
    const QString path = fileUrlToLocalPath(pathOrUrl);
    if (path.isEmpty()) {
        setError(QStringLiteral("No recording was chosen."));
        return false;
    }
    // Read first: a file that is no recording leaves a replay under way alone.
    auto reader = std::make_unique<TlogReader>();
    if (!reader->open(path)) {
        setError(reader->errorString());
        return false;
    }
    setError(QString());
    // Playback ends before the reader is swapped, since m_next belongs to the old file until it is
    // reset below.
    m_tick.stop();
    setPlaying(false);
    m_reader = std::move(reader);
    if (!m_active) {
        emit linksReleaseRequested();
        m_session->beginReplay();
    } else {
        m_session->restartReplay();
    }
    m_file = path;
    m_next = 0;
    m_cursorUs = 0;
    buildKinds();
    // Must be set before play(), which does nothing while inactive.
    m_active = true;
    // Also for another file: its name and duration are new.
    emit activeChanged(true);
    announce();
    play();
    return true;
}

void SessionReplay::close()
{
    if (!m_active)
        return;
    m_tick.stop();
    setPlaying(false);
    m_session->endReplay();
    m_reader->close();
    m_kinds.clear();
    m_active = false;
    m_file.clear();
    m_next = 0;
    m_cursorUs = 0;
    emit activeChanged(false);
    announce();
}

void SessionReplay::play()
{
    if (!m_active || m_playing)
        return;
    // At the end, play means from the start again.
    if (atEnd())
        seek(0);
    // Comes after the possible seek(0), which leaves the session held when not playing.
    m_session->holdReplay(false);
    rebase();
    setPlaying(true);
    m_tick.start();
}

void SessionReplay::pause()
{
    if (!m_playing)
        return;
    // May itself reach the end and stop; the steps below then only repeat what it did.
    tick(); // up to this moment
    m_tick.stop();
    m_session->holdReplay(true);
    setPlaying(false);
    announce();
}

void SessionReplay::togglePlaying()
{
    if (m_playing)
        pause();
    else
        play();
}

void SessionReplay::seek(qint64 ms)
{
    if (!m_active)
        return;
    // duration() drops the part below a millisecond, so 999 is added to keep the last record in
    // reach: at 1234567 us the duration is 1234 ms and the limit 1234999 us.
    const qint64 target = qBound<qint64>(0, ms * 1000, duration() * 1000 + 999);
    const int to = m_reader->indexAt(m_reader->firstTimeUs() + quint64(target) + 1);
    if (!m_playing)
        m_session->holdReplay(false);
    // Forward, the session already has the state up to m_next and needs only what lies between.
    // Backward, later state cannot be taken back, so the session restarts and is built up from
    // record 0.
    if (to >= m_next) {
        feedSnapshot(m_next, to);
    } else {
        m_session->restartReplay();
        feedSnapshot(0, to);
    }
    m_next = to;
    m_cursorUs = target;
    // The hold was lifted only for the feeding above.
    if (!m_playing)
        m_session->holdReplay(true);
    rebase();
    announce();
}

void SessionReplay::rebase()
{
    m_baseUs = m_cursorUs;
    m_wall.start();
}

void SessionReplay::tick()
{
    if (!m_playing)
        return;
    // Worked out from the base each time instead of added up, so late ticks cost nothing: base 10
    // s, 50 ms elapsed at 4x gives 10.2 s.
    playUntil(m_baseUs + qint64(double(m_wall.nsecsElapsed()) / 1000.0 * m_speed));
    if (m_next >= m_reader->count()) {
        m_tick.stop();
        // The clock may have run past the last record, so the position is set back to the end.
        m_cursorUs = duration() * 1000;
        // The last moment stays on the screens.
        m_session->holdReplay(true);
        setPlaying(false);
        announce();
        return;
    }
    // Limits position updates during playback; seeking, pausing and ending announce at once.
    if (!m_lastAnnounce.isValid() || m_lastAnnounce.elapsed() >= kAnnounceMs)
        announce();
}

void SessionReplay::playUntil(qint64 us)
{
    const quint64 first = m_reader->firstTimeUs();
    const int from = m_next;
    qint64 bytes = 0;
    int end = from;
    // Records go out in file order. The difference is compared as signed, so one stamped before
    // the first record is due at once.
    while (end < m_reader->count() && qint64(m_reader->record(end).timeUs - first) <= us) {
        bytes += m_reader->record(end).length;
        ++end;
    }
    m_cursorUs = qMax(m_cursorUs, us);
    if (end == from)
        return;
    QByteArray block;
    block.reserve(int(bytes));
    for (int i = from; i < end; ++i)
        block.append(m_reader->frameData(i), m_reader->record(i).length);
    // Moved on before feeding, so anything the session sets off meanwhile finds these records
    // already counted as played.
    m_next = end;
    feed(block);
}

void SessionReplay::buildKinds()
{
    m_kinds.clear();
    for (int i = 0; i < m_reader->count(); ++i) {
        const Header h = headerOf(reinterpret_cast<const uchar *>(m_reader->frameData(i)));
        // Only the gimbal's frames carry state; the tool's own are ignored by the session.
        if (!MavlinkCodec::isGimbalComponent(h.compid) || isEvent(h.msgid))
            continue;
        // Packs id, system, component and sub-kind into separate bits, from bit 32, 24, 16 and 0,
        // so different kinds never share a key.
        const quint64 kind = quint64(h.msgid) << 32 | quint64(h.sysid) << 24 | quint64(h.compid) << 16 | subKind(h);
        // Appended in rising order, which the binary searches in feedSnapshot() rely on.
        m_kinds[kind].append(i);
    }
}

void SessionReplay::feedSnapshot(int from, int to)
{
    QVector<int> picked;
    for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it) {
        const QVector<int> &at = it.value();
        const auto first = std::lower_bound(at.cbegin(), at.cend(), from);
        if (first == at.cend() || *first >= to)
            continue;
        // The last record before the end of the range: with records 3, 10, 40, 90 and the range 5
        // to 50, first is 10 and last is 40. Both are fed, so the session sees the value the range
        // began with as well as the one it ended with.
        const auto last = std::lower_bound(first, at.cend(), to) - 1;
        picked.append(*first);
        if (last != first)
            picked.append(*last);
    }
    // The hash gives its kinds in no particular order, but the session must get the frames in the
    // order recorded.
    std::sort(picked.begin(), picked.end());
    QByteArray block;
    for (int i : picked)
        block.append(m_reader->frameData(i), m_reader->record(i).length);
    feed(block);
}

void SessionReplay::feed(const QByteArray &block)
{
    if (!block.isEmpty())
        m_session->processProtocolMessageReceived(block);
}

void SessionReplay::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void SessionReplay::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void SessionReplay::announce()
{
    // Restarted by every announcement, so the next one from tick() waits the full interval.
    m_lastAnnounce.start();
    emit positionChanged();
}
