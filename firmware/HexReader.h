#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

// One run of bytes that belongs at consecutive flash addresses from baseAddress.
struct HexSegment
{
    quint32 baseAddress = 0;
    qint32 size = 0;      // bytes held, gap fill included
    qint32 cursor = 0;    // 0 after a parse; the flasher's read position
    QByteArray data;      // byte k belongs at baseAddress + k
    qint32 firstByte = 0; // offset of the first byte a record placed (size when none)
};

// Segmented, address-true image of an Intel HEX file for the bootloader flasher.
// Each extended-linear-address record opens a segment at the start of its 64 KiB
// window; holes read as 0xFF. Data before the first such record go into a
// segment at base 0. A record naming a window that is already open (two files
// joined) continues that window's segment rather than opening a second one.
class HexReader : public QObject
{
    Q_OBJECT
public:
    explicit HexReader(QObject *parent = nullptr);

    QString fileName;
    QVector<HexSegment> segments;
    qint32 lineCount = 0;
    quint8 currentSegment = 0;

    // Reads fileName and rebuilds the image. False when the file cannot be
    // opened or holds a bad record; the earlier image is then kept and
    // errorString() tells why.
    bool parseFile();
    QString errorString() const { return m_error; }

    // Sum of all segment sizes.
    quint32 totalSize() const;

private:
    QString m_error;
};
