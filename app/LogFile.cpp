/*
 * Writes the messages of one logging category to a file and passes the others on to the handler
 * that was there before. The constructor rotates the old files, opens the new one and installs the
 * handler; the destructor puts the earlier handler back. Qt's handler is a plain function without
 * an object, so the open file and its path are globals behind one mutex, which is why only one
 * LogFile may live at a time.
 */
#include "app/LogFile.h"

#include "core/StateFolder.h"
#include "core/SupportLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstring>

namespace {

QFile *g_file = nullptr;
QString g_path;
QtMessageHandler g_previous = nullptr;
QMutex g_mutex;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!context.category || std::strcmp(context.category, supportLog().categoryName()) != 0) {
        if (g_previous)
            g_previous(type, context, message);
        return;
    }
    // Messages may come from several threads; the lock keeps their lines whole. It is not
    // recursive, so nothing called under it may log to this category.
    QMutexLocker lock(&g_mutex);
    if (!g_file || !g_file->isOpen())
        return;
    // Tested before the write, so a file can pass the limit by its last line. Rotation moves the
    // file away by name, and opening the same QFile again starts an empty one.
    if (g_file->size() > LogFile::kMaxBytes) {
        g_file->close();
        LogFile::rotate(g_path, LogFile::kKeptFiles);
        g_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + levelName(type)
        + ' ' + message.toUtf8() + '\n';
    g_file->write(line);
    g_file->flush();
}

} // namespace

QString LogFile::defaultPath()
{
    return StateFolder::path() + QStringLiteral("/ostra-desktop.log");
}

void LogFile::rotate(const QString &path, int kept)
{
    // The oldest goes first, because QFile::rename() does not overwrite. With kept 3: .3 is
    // removed, .2 becomes .3, .1 becomes .2, and the file itself becomes .1.
    QFile::remove(path + QLatin1Char('.') + QString::number(kept));
    for (int i = kept - 1; i >= 1; --i)
        QFile::rename(path + QLatin1Char('.') + QString::number(i), path + QLatin1Char('.') + QString::number(i + 1));
    if (QFile::exists(path))
        QFile::rename(path, path + QStringLiteral(".1"));
}

LogFile::LogFile(const QString &path)
{
    // Made absolute, so that a later rotation finds the file even if the working directory has
    // changed.
    m_path = QFileInfo(path.isEmpty() ? defaultPath() : path).absoluteFilePath();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    rotate(m_path, kKeptFiles);
    QMutexLocker lock(&g_mutex);
    g_file = new QFile(m_path);
    if (!g_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // On failure no handler is installed and g_file stays null, so messages go where they went
        // before and the destructor has nothing to undo.
        delete g_file;
        g_file = nullptr;
        return;
    }
    g_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    g_path = m_path;
    g_previous = qInstallMessageHandler(handler);
}

LogFile::~LogFile()
{
    QMutexLocker lock(&g_mutex);
    if (!g_file)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    delete g_file;
    g_file = nullptr;
    g_path.clear();
}

bool LogFile::isOpen() const
{
    QMutexLocker lock(&g_mutex);
    return g_file && g_file->isOpen() && g_path == m_path;
}
