#pragma once

#include <QString>

// The program's log file: the support log's lines with a time stamp, under
// the user's state folder ($XDG_STATE_HOME, else ~/.local/state) unless a
// file is given. At each start the earlier files move one place down
// (ostra-desktop.log -> .1 -> .2 -> .3), and so does a file that grows past
// the size limit while the program runs; the oldest is dropped.
class LogFile
{
public:
    static constexpr int kKeptFiles = 3;
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // Opens the file and takes over the support log's output. One at a time.
    explicit LogFile(const QString &path = QString());
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    QString path() const { return m_path; }
    bool isOpen() const;

    static QString defaultPath();
    static void rotate(const QString &path, int kept);

private:
    QString m_path;
};
