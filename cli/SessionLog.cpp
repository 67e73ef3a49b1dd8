/*
 * Waits while a recorder that is already running writes a session, then measures the resulting
 * file. The wait ends on the first condition met, which is noted in the result. Frame count, size
 * and duration come from reopening the file, so they are filled in only when it can be read.
 */
#include "cli/SessionLog.h"

#include "cli/GimbalLink.h"
#include "mavlink/TlogReader.h"
#include "session/SessionRecorder.h"

#include <QElapsedTimer>
#include <QFileInfo>

SessionLog::Result SessionLog::record(SessionRecorder &recorder, const QString &path, int seconds,
                                      const std::function<bool()> &stop)
{
    Result r;
    {
        if (!recorder.recording()) {
            r.error = recorder.problem().isEmpty() ? QStringLiteral("cannot record: the gimbal is not connected")
                                                   : recorder.problem();
            return r;
        }
        QElapsedTimer clock;
        clock.start();
        GimbalLink::waitFor(
            [&] {
                // The order decides which reason is reported when several hold on the same turn:
                // loss, then interruption, then time.
                if (!recorder.recording()) {
                    r.ended = QStringLiteral("gimbal lost");
                    return true;
                }
                if (stop && stop()) {
                    r.ended = QStringLiteral("interrupted");
                    return true;
                }
                if (seconds > 0 && clock.elapsed() >= qint64(seconds) * 1000) {
                    r.ended = QStringLiteral("time");
                    return true;
                }
                return false;
            },
            seconds > 0 ? seconds * 1000 + 1000 : std::numeric_limits<int>::max());
        // The wait's own timeout, a second later than the clock test, can end it without a reason
        // being set.
        if (r.ended.isEmpty())
            r.ended = QStringLiteral("time");
        // A disk that refused a block stopped the recording with the reason.
        if (!recorder.problem().isEmpty() && r.ended == QLatin1String("gimbal lost")
            && !recorder.problem().contains(QLatin1String("limit"))) {
            r.error = recorder.problem();
        }
        // Must come before the file is opened below, or frames still buffered would be left out of
        // the figures.
        recorder.flush();
    }
    // What a reader finds in the file, not what was meant to go in.
    TlogReader log;
    if (!log.open(path)) {
        // An earlier recording error is kept, being closer to the cause.
        if (r.error.isEmpty())
            r.error = log.errorString();
        return r;
    }
    r.frames = log.count();
    r.bytes = QFileInfo(path).size();
    r.seconds = double(log.lastTimeUs() - log.firstTimeUs()) / 1e6;
    return r;
}
