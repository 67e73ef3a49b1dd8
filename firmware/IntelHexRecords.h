#pragma once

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

// Reads every line of a HEX text and checks each record: start code, hex
// digits, byte count, checksum and record type. Lines holding only a line end
// are skipped. On the first bad record returns false with a reason naming the
// line; `lineCount` is the number of lines read either way.
bool readIntelHexRecords(QIODevice &device, QVector<IntelHexRecord> &records, int &lineCount, QString &error);
