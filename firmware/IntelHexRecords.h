#pragma once

#include "core/InputLimits.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// Value of a text read as hex digits: digit x 16^(L-1-i), summed modulo 2^32.
// Characters that are not hex digits count as 0 but keep their place.
quint32 hexValue(const QString &text);

// One checked record of an Intel HEX file.
struct IntelHexRecord
{
    int line = 0;       // 1-based line number, for messages
    quint8 type = 0;    // 0 data, 1 end of file, 4 extended linear address, 5 start address
    quint16 offset = 0; // address field
    QByteArray data;    // data field
};

// Bounds of a HEX text, checked while it is read. A record holds at most 255
// data bytes (521 characters); the image no more than the largest flash any
// supported controller has (2 MiB, the 0x450 parts).
namespace IntelHexLimits {
constexpr int kMaxLineBytes = 600;
constexpr qint64 kMaxFileBytes = InputLimits::kHexFileBytes;
constexpr qint64 kMaxDataBytes = 2 * 1024 * 1024;
// Distinct 64 KiB windows an image may open (twice the largest flash).
constexpr int kMaxWindows = 64;
} // namespace IntelHexLimits

// Reads every line of a HEX text and checks each record: start code, hex
// digits, byte count, checksum and record type. Lines holding only a line end
// are skipped. The text must end with its end-of-file record, with nothing but
// empty lines after it (a cut download lacks it; a second image after it would
// be flashed unseen), and stay within IntelHexLimits. On the first fault
// returns false with a reason naming the line; `lineCount` is the number of
// lines read up to then.
bool readIntelHexRecords(QIODevice &device, QVector<IntelHexRecord> &records, int &lineCount, QString &error);
