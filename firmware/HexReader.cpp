/*
 * Turns the checked records of an Intel HEX file into segments that hold each byte at its flash
 * address. parseFile takes the records from readIntelHexRecords, walks them in file order and lets
 * each address record choose the segment that the following data records fill. It works on local
 * lists and replaces the public fields only at the end. Set fileName before calling it; totalSize
 * then sums the segments.
 */
#include "firmware/HexReader.h"

#include "firmware/IntelHexRecords.h"

#include <QFile>

HexReader::HexReader(QObject *parent)
    : QObject(parent)
{
}

quint32 HexReader::totalSize() const
{
    quint32 total = 0;
    for (const HexSegment &s : segments)
        total += quint32(s.size);
    return total;
}

bool HexReader::parseFile()
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QVector<IntelHexRecord> records;
    int lines = 0;
    QString error;
    if (!readIntelHexRecords(file, records, lines, error)) {
        m_error = QStringLiteral("%1: %2").arg(fileName, error);
        return false;
    }

    QVector<HexSegment> built;
    QVector<QByteArray> written; // per segment: 1 where a record put a byte
    int current = -1;
    for (const IntelHexRecord &r : records) {
        if (r.type == 0x04) {
            // The two data bytes are the upper half of the address, high byte first: 08 01 gives
            // 0x08010000. readIntelHexRecords has already refused such a record of any other
            // length, so both at() calls are in range.
            const quint32 base = (quint32(quint8(r.data.at(0))) << 24) | (quint32(quint8(r.data.at(1))) << 16);
            // One segment per window: a second one would start with 0xFF fill
            // and be written over the first one's data.
            current = -1;
            for (int i = 0; i < built.size() && current < 0; ++i)
                if (built.at(i).baseAddress == base)
                    current = i;
            if (current < 0) {
                HexSegment s;
                s.baseAddress = base;
                built.append(s);
                written.append(QByteArray());
                current = built.size() - 1;
            }
            continue;
        }
        if (r.type != 0x00 || r.data.isEmpty())
            continue;
        if (current < 0) {
            for (int i = 0; i < built.size() && current < 0; ++i)
                if (built.at(i).baseAddress == 0)
                    current = i;
            if (current < 0) {
                // A default segment has base 0, so a later address record for window 0 finds and
                // continues it.
                built.append(HexSegment());
                written.append(QByteArray());
                current = built.size() - 1;
            }
        }
        // Taken only after the appends above, which can move the list elements.
        HexSegment &s = built[current];
        QByteArray &mask = written[current];
        const int offset = r.offset;
        const int end = offset + r.data.size();
        // Records land at their own offset: out-of-order records are placed
        // where they belong, and two records claiming one byte refuse the file.
        if (end > s.data.size()) {
            // Mask and data grow together. A first record of 16 bytes at offset 0x10 makes both 32
            // long, with bytes 0 to 15 left as 0xFF and unmarked.
            mask.append(end - s.data.size(), '\0');
            s.data.append(end - s.data.size(), char(0xFF));
        }
        for (int i = 0; i < r.data.size(); ++i) {
            if (mask.at(offset + i)) {
                m_error = QStringLiteral("%1: line %2: record overlaps data at address 0x%3")
                              .arg(fileName)
                              .arg(r.line)
                              .arg(s.baseAddress + quint32(offset + i), 8, 16, QLatin1Char('0'));
                return false;
            }
            mask[offset + i] = 1;
            s.data[offset + i] = r.data.at(i);
        }
        s.size = s.data.size();
    }

    for (int i = 0; i < built.size(); ++i) {
        // The mask tells data from fill even where a record wrote 0xFF. The example above gives
        // 16; a segment without data has size 0 and gets 0.
        const int first = written.at(i).indexOf('\1');
        built[i].firstByte = first < 0 ? built.at(i).size : first;
    }
    segments = built;
    lineCount = lines;
    currentSegment = 0;
    for (HexSegment &s : segments)
        s.cursor = 0;
    m_error.clear();
    return true;
}
