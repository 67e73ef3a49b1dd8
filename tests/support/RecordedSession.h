#pragma once

#include <QString>
#include <QVector>

// A session recorded by the tool (serial link, session, recorder) against the
// virtual gimbal on a pseudo-terminal, for the replay tests: the gimbal is
// read, one parameter is written, the tilt is moved to two set-points, then
// the gimbal goes quiet and the recording ends.
namespace RecordedSession {

struct Attitude
{
    qint64 atUs = 0;                    // since the recording's first frame
    double tilt = 0, roll = 0, pan = 0; // degrees
};

struct Result
{
    QString path;               // the .tlog file
    QString uniqueId;           // of the gimbal, as the tool showed it
    float writtenStiffness = 0; // PITCH_P after the write
    float stiffnessBefore = 0;  // PITCH_P when the gimbal connected
    QString error;              // empty on success
};

// Records into `folder`; tilt set-points in degrees.
Result make(const QString &folder, int firstTilt = 20, int secondTilt = -15);

// Every gimbal ATTITUDE of a recording, decoded independently of the session.
QVector<Attitude> attitudes(const QString &path);
// The last one recorded at or before the time in microseconds (the first when none is).
Attitude attitudeAt(const QVector<Attitude> &all, qint64 atUs);

} // namespace RecordedSession
