/*
 * Builds an archive on disk from a list of entries, written in list order with their names as
 * given. Any step that fails ends the run with false and may leave a partial file behind.
 */
#include "support/ZipFixtures.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace ZipFixtures {

bool writeZip(const QString &zipPath, const QList<Entry> &entries)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &e : entries) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(e.name);
        // Unix mode in the upper half of the external attributes.
        info.externalAttr = quint32(e.symlink ? 0120777 : 0100644) << 16;
        if (!file.open(QIODevice::WriteOnly, info))
            return false;
        file.write(e.data);
        file.close();
        // close() returns nothing, so a failure to finish the entry shows up in getZipError().
        if (file.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace ZipFixtures
