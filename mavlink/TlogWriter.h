#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes a MAVLink telemetry log (.tlog): each frame as it went over the
// wire, prefixed with its time as 8 bytes, big-endian microseconds since
// 1970. Frames are gathered in memory and written in blocks, so recording
// costs the session a copy per frame, not a system call.
class TlogWriter
{
public:
    static constexpr int kBlockBytes = 64 * 1024;

    TlogWriter() = default;
    ~TlogWriter();
    TlogWriter(const TlogWriter &) = delete;
    TlogWriter &operator=(const TlogWriter &) = delete;

    // Creates (or replaces) the file. False with errorString() set when it cannot be made.
    bool open(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    QString errorString() const { return m_error; }

    void append(quint64 timeUs, const char *frame, uint length);
    // Writes what is gathered; false when the disk refused it (the file is then closed).
    bool flush();
    void close();
    // Moves the file; it stays open for appending.
    bool rename(const QString &path);
    // Bytes in the file once flushed.
    qint64 size() const { return m_written + m_pending.size(); }

private:
    QFile m_file;
    QByteArray m_pending;
    qint64 m_written = 0;
    QString m_error;
};
