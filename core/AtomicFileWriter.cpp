#include "core/AtomicFileWriter.h"

namespace {
std::function<void(const QString &)> &beforeCommitHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_file(path)
{
    // Never fall back to writing the target in place.
    m_file.setDirectWriteFallback(false);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!m_done)
        m_file.cancelWriting();
}

bool AtomicFileWriter::open()
{
    return m_file.open(QIODevice::WriteOnly);
}

QIODevice *AtomicFileWriter::device()
{
    return &m_file;
}

bool AtomicFileWriter::commit()
{
    if (m_done || !m_file.isOpen())
        return false;
    // Push buffered bytes into the temporary file first, so a write error
    // shows up here and the hook sees the complete content on disk.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) {
        cancel();
        return false;
    }
    if (beforeCommitHook())
        beforeCommitHook()(m_file.fileName());
    m_done = true;
    return m_file.commit();
}

void AtomicFileWriter::cancel()
{
    if (m_done)
        return;
    m_done = true;
    m_file.cancelWriting();
    // QSaveFile removes its temporary file when it is closed after a cancel.
    m_file.commit();
}

QString AtomicFileWriter::errorString() const
{
    return m_file.errorString();
}

void AtomicFileWriter::setBeforeCommitHook(std::function<void(const QString &)> hook)
{
    beforeCommitHook() = std::move(hook);
}
