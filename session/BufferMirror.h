#pragma once

#include <QObject>

class Gimbal;

// Keeps the numbered value buffer (the screens' old 255 slots) as a copy of
// the gimbal model, for the screens that still read slots: every change of
// the model is written into its slots, nothing flows back. Goes once the last
// screen binds to the model by name.
class BufferMirror : public QObject
{
    Q_OBJECT
public:
    // Slots the screens still on the numbered buffer read the mode and the
    // tilt fault from.
    static constexpr int kModeSlot = 1;
    static constexpr int kTiltErrorSlot = 130;

    explicit BufferMirror(Gimbal *gimbal, QObject *parent = nullptr);

private:
    void parameter(int index);
    void status();
    void mode();
    void battery();
    void attitude();
    void imu();
    void encoders();
    void debug();
    void rc();
    void identity();
    void modules();

    Gimbal *m_gimbal;
};
