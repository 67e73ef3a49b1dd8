#include "support/StoreTestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace StoreTestEnv {

bool isolated()
{
    return !qEnvironmentVariable("OSTRA_TEST_TMP").isEmpty() && !qEnvironmentVariable("XDG_DATA_HOME").isEmpty();
}

QString appDataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Korvel/Ostra-Desktop");
}

QString desktopFolder()
{
    return qEnvironmentVariable("HOME") + QStringLiteral("/Desktop");
}

QString sourceData(const QString &folder, const QString &name)
{
    return QStringLiteral(OSTRA_SOURCE_DIR "/tests/") + folder + QStringLiteral("/data/") + name;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void removeTree(const QString &path)
{
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace StoreTestEnv
