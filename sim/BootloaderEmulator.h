#pragma once

#include "sim/BootloaderFaults.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QVector>

#include <functional>

// The STM32 system-memory bootloader's USART protocol, as a byte stream in and
// out: synchronisation, Get, Get Version, Get ID, Read Memory, Go, Write
// Memory, Erase or Extended Erase (by product), and the protection commands.
// Flash behaves like NOR flash: erase sets 0xFF, programming can only clear bits.
class BootloaderEmulator : public QObject
{
    Q_OBJECT
public:
    // Where a fault switch makes the bootloader answer NACK instead of ACK.
    enum Stage {
        NoFault,
        NackGet,          // the Get command
        NackGetId,        // the Get ID command
        NackErase,        // the Erase or Extended Erase command
        NackEraseList,    // the page or sector list
        NackWriteCommand, // the Write Memory command
        NackWriteAddress, // its address
        NackWriteData,    // its data
        NackRead,         // the Read Memory command
    };
    Q_ENUM(Stage)

    struct WriteRecord
    {
        quint32 address = 0;
        int length = 0;
    };

    static constexpr quint32 kFlashBase = 0x08000000;

    explicit BootloaderEmulator(quint16 productId, QObject *parent = nullptr);

    // Takes bytes from the host and returns what the bootloader answers.
    QByteArray feed(const QByteArray &bytes);

    quint16 productId() const { return m_productId; }
    bool usesExtendedErase() const { return m_extendedErase; }
    int flashSize() const { return m_flash.size(); }
    const QByteArray &flash() const { return m_flash; }
    QByteArray flashAt(quint32 address, int length) const;
    // Puts "old firmware" into the flash, so that a missed erase shows.
    void fillFlash(char value);

    // From the (skip + 1)-th time the stage is reached, answer NACK there,
    // `times` times (for ever when negative).
    void setNack(Stage stage, int skip = 0, int times = -1);
    // Get lists 13 commands (Get Checksum and Special as well), as bootloader
    // 3.1 and later do, rather than eleven.
    void setMoreCommands(bool on) { m_moreCommands = on; }
    // Once a Write Memory block covering `address` is programmed, one bit of
    // that byte flips (a weak cell); negative switches it off.
    void setFlipAfterWrite(qint64 address) { m_flipAddress = address; }
    // After `blocks` Write Memory blocks the bootloader answers nothing any
    // more, as when the cable is pulled mid-flash; negative switches it off.
    void setSilentAfterWrites(int blocks);
    // The next `count` synchronisation bytes go unheard.
    void setLostSyncs(int count) { m_lostSyncs = qMax(0, count); }
    bool isSilent() const { return m_silent; }
    // All of the above at once.
    void setFaults(const BootloaderFaults &faults);

    bool synchronised() const { return m_state != WaitSync; }
    const QVector<WriteRecord> &writes() const { return m_writes; }
    // Page or sector numbers of every erase, in order; -1 stands for a mass erase.
    const QVector<int> &erasedUnits() const { return m_erased; }
    int commandsSeen(quint8 code) const { return m_commandCounts.value(code); }
    bool goReceived() const { return m_goReceived; }
    quint32 goAddress() const { return m_goAddress; }
    // Power-on reset: the bootloader waits for synchronisation again; flash is kept.
    void reset();

signals:
    // Go was acknowledged: the application starts at this address.
    void goRequested(quint32 address);
    // A protection command made the device restart.
    void systemReset();

private:
    enum State {
        WaitSync,
        Command,
        Complement,
        ReadAddress,
        ReadCount,
        GoAddress,
        WriteAddress,
        WriteLength,
        WriteData,
        EraseCount,
        EraseList,
        ExtEraseCount,
        ExtEraseList,
        ProtectCount,
        ProtectList,
    };
    struct Unit
    {
        quint32 offset;
        quint32 size;
    };

    void step(quint8 b, QByteArray &out);
    void dispatch(quint8 code, QByteArray &out);
    bool faultHits(Stage stage);
    bool addressValid(quint32 address, quint32 length) const;
    bool checksumOk(const QByteArray &bytes) const; // XOR of all bytes is 0
    void eraseUnit(int unit);
    void toCommand()
    {
        m_state = Command;
        m_frame.clear();
    }
    // Takes the address frame just gathered: ACK and true, or NACK, back to
    // waiting for a command, and false. `refused` adds a check of the caller's.
    bool takeAddress(QByteArray &out, const std::function<bool(quint32)> &refused = {});

    quint16 m_productId;
    bool m_extendedErase = false;
    quint8 m_version = 0x31;
    QVector<Unit> m_units;
    QByteArray m_flash;

    State m_state = WaitSync;
    quint8 m_command = 0;
    QByteArray m_frame;
    int m_need = 0;
    quint32 m_address = 0;

    Stage m_faultStage = NoFault;
    int m_faultSkip = 0;
    int m_faultTimes = -1;
    bool m_moreCommands = false;
    qint64 m_flipAddress = -1;
    int m_silentAfterWrites = -1; // write count at which it goes silent
    int m_lostSyncs = 0;
    bool m_silent = false;

    QVector<WriteRecord> m_writes;
    QVector<int> m_erased;
    QHash<quint8, int> m_commandCounts;
    bool m_goReceived = false;
    quint32 m_goAddress = 0;
};
