#pragma once

#include "mavlink/TlogReader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVector>

#include <memory>

class GimbalSession;

// Plays a session recording (.tlog) into the session, as if a link brought
// its frames at the times they were recorded: the dashboard, monitor, charts
// and information page fill as they did live. Pause, seek and faster speeds;
// nothing is sent while a replay is open (the session's sending is off and
// the links are let go of), and no editor accepts input.
//
// A seek does not play what lies between: for every kind of frame (message,
// sender, parameter index, debug index, module) it feeds the first and the last
// one up to the new time, in their recorded order, which leaves the screens as
// they were at that moment. A seek back starts the gimbal afresh first.
class SessionReplay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString file READ file NOTIFY activeChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY activeChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
    // Milliseconds since the recording's first frame.
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY activeChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY activeChanged)
    // The date and time the frame at the position was recorded.
    Q_PROPERTY(QString recordedAt READ recordedAt NOTIFY positionChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY positionChanged)
    // Why the last open failed; empty after a good one.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    static constexpr int kTickMs = 10;
    // The position is announced at most this often while playing.
    static constexpr int kAnnounceMs = 100;

    explicit SessionReplay(GimbalSession *session, QObject *parent = nullptr);
    ~SessionReplay() override;

    bool active() const { return m_active; }
    QString file() const { return m_file; }
    QString fileName() const;
    bool playing() const { return m_playing; }
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    QVariantList speeds() const;
    qint64 position() const { return m_cursorUs / 1000; }
    qint64 duration() const;
    QString positionText() const;
    QString durationText() const;
    QString recordedAt() const;
    bool atEnd() const { return m_active && m_next >= m_reader->count(); }
    QString error() const { return m_error; }
    int frameCount() const { return m_reader->count(); }
    // Records fed to the session so far (from the start or the last seek).
    int nextRecord() const { return m_next; }

    // Why the file cannot be played; empty for a recording.
    static QString unplayable(const QString &path);
    // "m:ss", or "h:mm:ss" from an hour on.
    static QString clockText(qint64 ms);

    // Opens a recording (path or file URL) and plays it from its start; false
    // with `error` set when it cannot be read (a replay already open goes on).
    Q_INVOKABLE bool open(const QString &pathOrUrl);
    Q_INVOKABLE void close();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void togglePlaying();
    Q_INVOKABLE void seek(qint64 ms);

signals:
    void activeChanged(bool active);
    void playingChanged(bool playing);
    void speedChanged(double speed);
    void positionChanged();
    void errorChanged();
    // Just before the first frame of a replay: the links must let go of the
    // gimbal (stop searching, close ports), so nothing live mixes in.
    void linksReleaseRequested();

private:
    void tick();
    // Feeds every record up to the time (microseconds since the first).
    void playUntil(qint64 us);
    // The first and last record of every kind in [from, to), in order.
    void feedSnapshot(int from, int to);
    void feed(const QByteArray &block);
    void buildKinds();
    void rebase();
    void setPlaying(bool playing);
    void setError(const QString &error);
    void announce();

    GimbalSession *m_session;
    std::unique_ptr<TlogReader> m_reader;
    bool m_active = false;
    QString m_file;
    QString m_error;
    bool m_playing = false;
    double m_speed = 1.0;
    int m_next = 0;        // first record not fed yet
    qint64 m_cursorUs = 0; // replay time, since the first record
    qint64 m_baseUs = 0;   // replay time when the wall clock below started
    QElapsedTimer m_wall;
    QElapsedTimer m_lastAnnounce;
    QTimer m_tick;
    // Record indexes of each kind of frame, ascending.
    QHash<quint64, QVector<int>> m_kinds;
};
