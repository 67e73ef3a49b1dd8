#pragma once

// The byte a version-1 gimbal takes as its whole control state: motors (bit
// 1), follow (bit 4) and an auto-tune run (bit 8); every change sends it
// whole. Version-2 gimbals take separate commands instead.
class ControlRegister
{
public:
    enum Mode {
        Lock = 1,
        Follow = 2,
        Mapping = 3
    };

    int value() const { return m_value; }

    // What the gimbal reported: the motors bit follows it and the gimbal is
    // taken to be locked. A version-2 gimbal keeps only the lock value.
    void sync(bool version1, bool motorsOn);
    void setMotors(bool on);
    // Lock and follow move the follow bit; mapping has none.
    void setMode(int mode);
    void setAutoTune(bool run);

private:
    static constexpr int kMotorsBit = 1;
    static constexpr int kFollowBit = 4;
    static constexpr int kAutoTuneBit = 8;
    void set(int bit, bool on);

    int m_value = 1;
};
