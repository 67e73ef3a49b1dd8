#pragma once

#include <QObject>
#include <QVariantList>

class Gimbal;

// Keeps the numbered value buffer (the screens' old 255 slots) as a copy of
// the gimbal model, for the screens that still read slots: every change of
// the model is written into its slots, nothing flows back. One per session.
// Goes once the last screen binds to the model by name.
class BufferMirror : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSize = 255;
    // What a slot holds until the gimbal fills it.
    static constexpr int kNoValue = -256;

    // Slots the screens still on the numbered buffer read the mode and the
    // tilt fault from.
    static constexpr int kModeSlot = 1;
    static constexpr int kTiltErrorSlot = 130;

    explicit BufferMirror(Gimbal *gimbal, QObject *parent = nullptr);

    const QVariantList &values() const { return m_buffer; }
    // Slots outside the buffer are ignored.
    void put(int slot, const QVariant &value);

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
    QVariantList m_buffer;
};
