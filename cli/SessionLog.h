#pragma once

#include <QString>

#include <functional>

class SessionRecorder;

// `ostra-cli log`: the connected gimbal's session recorded into one file by
// the window's own recorder (every frame both ways, with its time), until
// the time is up, the command is interrupted or the gimbal is lost.
class SessionLog
{
public:
    struct Result
    {
        QString error; // empty when the file holds the recording
        int frames = 0;
        qint64 bytes = 0;
        double seconds = 0; // from its first frame to its last
        QString ended;      // "time", "interrupted" or "gimbal lost"
    };

    // Waits while `recorder` (made before the link opened, so the frames that
    // made the connection are in the file) records into `path`. `seconds` 0:
    // until interrupted or lost. `stop` is asked on every turn.
    static Result record(SessionRecorder &recorder, const QString &path, int seconds,
                         const std::function<bool()> &stop);
};
