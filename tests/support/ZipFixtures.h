#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip archives made entry by entry, so that tests can also craft bad ones.
namespace ZipFixtures {

struct Entry
{
    QString name;    // stored name, as it appears in the archive
    QByteArray data; // contents, or the link target of a symbolic link
    bool symlink = false;
};

bool writeZip(const QString &zipPath, const QList<Entry> &entries);

} // namespace ZipFixtures
