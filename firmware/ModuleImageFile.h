#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// One piece of a module firmware file as it goes into one file-transfer write.
struct BinaryChunk
{
    quint16 index = 0; // position in the file, counted from 0
    quint8 length = 0; // 1 to 220
    QByteArray bytes;  // `length` bytes
};

// A raw module firmware image (".bin") cut into 220-byte chunks. A file is
// taken whole or not at all: one that cannot be opened or read completely, is
// empty, or needs more chunks than a 16-bit chunk index can count leaves the
// list empty and says why.
class ModuleImageFile : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChunkSize = 220;
    static constexpr int kMaxChunks = 65536;

    explicit ModuleImageFile(QObject *parent = nullptr);

    // Replaces the current file with the one at path (a local path).
    bool load(const QString &path);
    void clear();

    QString path() const { return m_path; }
    const QList<BinaryChunk> &chunks() const { return m_chunks; }
    int chunkCount() const { return m_chunks.size(); }
    bool isEmpty() const { return m_chunks.isEmpty(); }
    quint32 fileSize() const { return m_fileSize; }
    // Why the last load failed (empty after a good one).
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &reason);

    QString m_path;
    QList<BinaryChunk> m_chunks;
    quint32 m_fileSize = 0;
    QString m_error;
};
