/*
 * Reads a firmware image into memory and cuts it into numbered pieces. load() wipes the earlier
 * result, checks the path and size, then fills a local list that becomes visible only once the
 * bytes read match the size measured at the start. Refusals go through fail(), which returns false
 * so that each check can return it directly.
 */
#include "firmware/ModuleImageFile.h"

#include <QFile>
#include <QFileInfo>

ModuleImageFile::ModuleImageFile(QObject *parent)
    : QObject(parent)
{
}

void ModuleImageFile::clear()
{
    m_path.clear();
    m_chunks.clear();
    m_fileSize = 0;
    m_error.clear();
}

// m_path is kept, so path() still names the file that was refused.
bool ModuleImageFile::fail(const QString &reason)
{
    m_chunks.clear();
    m_fileSize = 0;
    m_error = reason;
    return false;
}

bool ModuleImageFile::load(const QString &path)
{
    clear();
    m_path = path;
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("The file %1 does not exist.").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a file.").arg(path));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    if (size <= 0)
        return fail(QStringLiteral("The file %1 is empty.").arg(path));
    // The limit is 65536 * 220 = 14417920 bytes; the last index is then 65535, the largest a
    // quint16 holds.
    if (size > qint64(kMaxChunks) * kChunkSize)
        return fail(QStringLiteral("The file %1 is too large (%2 bytes, at most %3).")
                        .arg(path)
                        .arg(size)
                        .arg(qint64(kMaxChunks) * kChunkSize));

    QList<BinaryChunk> chunks;
    // Rounds up: 441 bytes give (441 + 219) / 220 = 3 chunks, of 220, 220 and 1 bytes.
    chunks.reserve(int((size + kChunkSize - 1) / kChunkSize));
    qint64 total = 0;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kChunkSize);
        if (piece.isEmpty()) {
            // A short read would send a truncated image under the full size.
            return fail(QStringLiteral("Reading %1 failed: %2").arg(path, file.errorString()));
        }
        // Tested before the append, because index 65536 would wrap to 0.
        if (chunks.size() >= kMaxChunks)
            return fail(QStringLiteral("The file %1 grew while it was read.").arg(path));
        BinaryChunk chunk;
        chunk.index = quint16(chunks.size());
        chunk.length = quint8(piece.size());
        chunk.bytes = piece;
        chunks.append(chunk);
        total += piece.size();
    }
    if (total != size)
        return fail(
            QStringLiteral("The file %1 changed while it was read (%2 of %3 bytes).").arg(path).arg(total).arg(size));

    m_chunks = chunks;
    m_fileSize = quint32(size);
    return true;
}
