#pragma once

#include <QObject>
#include <QString>
#include <functional>

class Gimbal;

// The remote-control input and mode the tool puts back after time-lapse or
// playback control. The record is made only when the tool itself switches a
// gimbal to the temporary (time-lapse) input, carries the identity of that
// gimbal, and is written back only to that gimbal and only while it still
// holds the temporary input; a gimbal that left it by other means keeps its
// own choice and the record is dropped. Kept in the per-user store with the
// links' settings (group "RC_Params"), so a crash or a lost link does not
// lose it.
class InputRestore : public QObject
{
    Q_OBJECT
    // A record waits to be put back.
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)
public:
    // `write` sends a checked parameter write by name.
    InputRestore(Gimbal *gimbal, std::function<void(const QString &, float)> write, QObject *parent = nullptr);

    bool pending() const;

    // Keeps the gimbal's own input and `mode` (1 lock, 2 follow, 3 mapping)
    // and switches it to the time-lapse input. False (nothing stored, nothing
    // sent) without a connected gimbal whose input is known, or when it is in
    // the time-lapse input already: then the record of the first switch stays.
    Q_INVOKABLE bool switchToTemporaryInput(int mode);
    // Puts the kept input back when the record is this gimbal's and it still
    // holds the time-lapse input; restoreMode() then asks for the kept mode.
    // True when it wrote.
    Q_INVOKABLE bool restoreNow();

    // "system id/unique id" of the connected gimbal; empty while none is.
    QString gimbalKey() const;

signals:
    void pendingChanged();
    // The screens set the mode with their own command rule (it differs
    // between the protocol versions).
    void restoreMode(int mode);

private:
    // Once a connected gimbal is read and has told its unique id.
    void checkStoredRecord();
    void markDone();
    void store(bool changed, const QString &key, int input, int mode, int tiltMode, int panMode);

    Gimbal *m_gimbal;
    std::function<void(const QString &, float)> m_write;
    bool m_checked = false;
};
