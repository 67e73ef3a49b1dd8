/*
 * Keeps the port list in the shared settings store. Each call opens the store anew and caches
 * nothing, so it works on what is stored at that moment.
 */
#include "sim/ExtraPortRegistry.h"

#include "links/LinkStore.h"

#include <QSettings>

namespace {
// The serial link's own store and key, so both sides always agree.
QSettings *openStore()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, LinkStore::organisation(),
                         LinkStore::application());
}
const QString kKey = LinkStore::extraPortsKey();
} // namespace

QStringList ExtraPortRegistry::ports()
{
    QScopedPointer<QSettings> s(openStore());
    return s->value(kKey).toStringList();
}

bool ExtraPortRegistry::add(const QString &path)
{
    QScopedPointer<QSettings> s(openStore());
    QStringList list = s->value(kKey).toStringList();
    if (!list.contains(path))
        list.append(path);
    s->setValue(kKey, list);
    // Writes the change out now, so that status() below covers the write itself.
    s->sync();
    return s->status() == QSettings::NoError;
}

bool ExtraPortRegistry::remove(const QString &path)
{
    QScopedPointer<QSettings> s(openStore());
    QStringList list = s->value(kKey).toStringList();
    // Takes out duplicates too; once the list is empty the key itself is removed.
    list.removeAll(path);
    if (list.isEmpty())
        s->remove(kKey);
    else
        s->setValue(kKey, list);
    s->sync();
    return s->status() == QSettings::NoError;
}
