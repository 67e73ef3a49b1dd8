/*
 * Each frame is copied with its time into a memory buffer, which goes to disk once it reaches a
 * block, or earlier on a flush, close or rename. A failed flush drops the buffer and closes the
 * file, after which append does nothing until open is called again.
 */
#include "mavlink/TlogWriter.h"

#include <QtEndian>

TlogWriter::~TlogWriter()
{
    close();
}

bool TlogWriter::open(const QString &path)
{
    close();
    m_file.setFileName(path);
    m_written = 0;
    m_error.clear();
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = m_file.errorString();
        return false;
    }
    // The flush check comes after a frame is added, so the buffer can pass the block size by one
    // record: 65,535 bytes gathered plus 8 of time and a 280-byte frame make 65,823, within the
    // 66,048 reserved.
    m_pending.reserve(kBlockBytes + 512);
    return true;
}

void TlogWriter::append(quint64 timeUs, const char *frame, uint length)
{
    if (!m_file.isOpen())
        return;
    uchar stamp[8];
    qToBigEndian<quint64>(timeUs, stamp);
    m_pending.append(reinterpret_cast<const char *>(stamp), 8);
    m_pending.append(frame, int(length));
    if (m_pending.size() >= kBlockBytes)
        flush();
}

bool TlogWriter::flush()
{
    if (!m_file.isOpen() || m_pending.isEmpty())
        return m_file.isOpen();
    const qint64 n = m_file.write(m_pending);
    if (n != m_pending.size() || !m_file.flush()) {
        m_error = m_file.errorString();
        m_pending.clear();
        m_file.close();
        return false;
    }
    m_written += n;
    m_pending.clear();
    return true;
}

void TlogWriter::close()
{
    if (!m_file.isOpen())
        return;
    flush();
    m_file.close();
}

bool TlogWriter::rename(const QString &path)
{
    if (!m_file.isOpen())
        return false;
    // Gathered frames must reach the file under its old name before the handle is closed and
    // moved.
    flush();
    // QFile::rename closes the file; reopen it where it went.
    if (!m_file.rename(path)) {
        m_error = m_file.errorString();
        if (!m_file.isOpen())
            m_file.open(QIODevice::WriteOnly | QIODevice::Append);
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}
