#pragma once

#include <QSaveFile>
#include <QString>

#include <functional>

// Writes a file so that an interrupted save (the process killed, the disk
// full) never leaves it truncated or half-written: the content goes to a
// temporary file beside the target, which replaces the old file in one step
// on commit(). Until then the old file stays as it was.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter();

    bool open();
    QIODevice *device();
    // Replaces the target with what was written. False, with the old file
    // kept, when anything went wrong on the way.
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();
    QString errorString() const;

    // Called with the target path after the content has reached the
    // temporary file and before it replaces the target. Lets a test stop a
    // writer at the one moment that matters.
    static void setBeforeCommitHook(std::function<void(const QString &path)> hook);

private:
    QSaveFile m_file;
    bool m_done = false;
};
