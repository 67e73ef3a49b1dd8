#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

// Reads a MAVLink telemetry log (.tlog): 8 bytes of big-endian microseconds
// since 1970, then one frame, repeated. The file is mapped and indexed once;
// frames are read in place. Every indexed frame has a valid checksum. Bytes
// that are not a record (a damaged stretch) are skipped up to the next
// plausible record and counted; a log cut short by a crash reads up to its
// last whole frame.
class TlogReader
{
public:
    struct Record
    {
        quint64 timeUs = 0;
        qint64 offset = 0; // of the frame's start marker
        int length = 0;    // of the frame
    };

    // After damage, a record is taken only within this time of the last good one.
    static constexpr quint64 kResyncWindowUs = 3600ULL * 1000 * 1000;
    // Times outside 2000 to 2100 are no record's.
    static constexpr quint64 kEarliestUs = 946'684'800ULL * 1000 * 1000;
    static constexpr quint64 kLatestUs = 4'102'444'800ULL * 1000 * 1000;

    TlogReader() = default;
    ~TlogReader();
    TlogReader(const TlogReader &) = delete;
    TlogReader &operator=(const TlogReader &) = delete;

    // False with errorString() set when the file cannot be read or holds no frame.
    bool open(const QString &path);
    void close();
    QString errorString() const { return m_error; }

    int count() const { return m_records.size(); }
    const Record &record(int i) const { return m_records.at(i); }
    // The frame's bytes, valid while the reader is open.
    QByteArray frame(int i) const;
    const char *frameData(int i) const;
    // Bytes after the last whole frame (0 for a clean file).
    qint64 trailingBytes() const { return m_trailing; }
    // Bytes skipped between records (0 for a clean file).
    qint64 skippedBytes() const { return m_skipped; }
    quint64 firstTimeUs() const { return m_records.isEmpty() ? 0 : m_records.first().timeUs; }
    quint64 lastTimeUs() const { return m_records.isEmpty() ? 0 : m_records.last().timeUs; }
    // First record at or after the time (count() when none).
    int indexAt(quint64 timeUs) const;

    // Frame length from its first bytes, 0 when they are not a frame's start.
    static int frameLength(const uchar *p, qint64 available);
    // A whole frame of that length whose checksum holds.
    static bool checksumValid(const uchar *p, int length);

private:
    QFile m_file;
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
    QVector<Record> m_records;
    qint64 m_trailing = 0;
    qint64 m_skipped = 0;
    QString m_error;
};
