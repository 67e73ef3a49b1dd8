/*
 * Unpacks the wanted files of a firmware archive into a fresh temporary folder, checking each
 * entry on the way. open() drops the previous result, walks the entries one by one and copies the
 * image, profile and note in bounded pieces, noting their paths. Each failure goes through
 * refuse(), so a caller sees either a finished result or a reason, not half a package. The paths
 * are good only until the next open() or the end of the object, because the folder is deleted with
 * m_dir.
 */
#include "firmware/FirmwarePackage.h"

#include "core/FileUrl.h"
#include "core/InputLimits.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A package holds three files; an archive listing thousands is not one.
constexpr int kMaxEntries = 1000;

// The last return stands for "txt": open() lets only the three kinds through before it asks. The
// same goes for kindOf().
qint64 boundOf(const QString &extension)
{
    if (extension == QLatin1String("hex"))
        return InputLimits::kHexFileBytes;
    if (extension == QLatin1String("xml"))
        return InputLimits::kProfileBytes;
    return InputLimits::kReleaseNoteBytes;
}

QString kindOf(const QString &extension)
{
    if (extension == QLatin1String("hex"))
        return QStringLiteral("image");
    if (extension == QLatin1String("xml"))
        return QStringLiteral("profile");
    return QStringLiteral("release note");
}

} // namespace

// Returns false so that open() can leave with a single statement. Resetting m_dir deletes the
// folder together with whatever was already unpacked.
bool FirmwarePackage::refuse(const QString &reason)
{
    m_error = reason;
    m_hex.clear();
    m_xml.clear();
    m_txt.clear();
    m_dir.reset();
    return false;
}

bool FirmwarePackage::open(const QString &zipPath)
{
    m_dir.reset();
    m_hex.clear();
    m_xml.clear();
    m_txt.clear();
    m_error.clear();

    // The package's files lie in the folder named like the archive.
    QString folder = QFileInfo(zipPath).fileName();
    const int dot = folder.lastIndexOf(QLatin1Char('.'));
    // Cuts the last dot and three characters, so "fw-1.2.zip" gives "fw-1.2". An archive that was
    // renamed no longer matches its inner folder: its entries are passed over and open() succeeds
    // with empty paths.
    if (dot >= 0)
        folder.remove(dot, 4);
    const QString prefix = folder + QLatin1Char('/');

    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return refuse(QStringLiteral("cannot open the firmware package %1").arg(zipPath));
    if (zip.getEntriesCount() > kMaxEntries)
        return refuse(
            QStringLiteral("the firmware package holds %1 entries; a package holds a few").arg(zip.getEntriesCount()));

    m_dir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/ostra-package-XXXXXX")));
    if (!m_dir->isValid())
        return refuse(QStringLiteral("cannot make a private folder to unpack the firmware package: %1")
                          .arg(m_dir->errorString()));
    const QString unpacked = m_dir->path() + QLatin1Char('/') + folder;
    if (!QDir().mkpath(unpacked))
        return refuse(QStringLiteral("cannot make a private folder to unpack the firmware package"));

    QStringList images;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return refuse(QStringLiteral("the firmware package %1 is damaged").arg(zipPath));
        QString name = info.name;
        // With one kind of separator left, the checks below also catch "..\\" and paths that start
        // with a backslash.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const bool absolute = name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':'));
        // Only a whole path part of ".." counts, so "a..b" passes. These checks come before the
        // folder filter, so one such entry refuses the package even if it would not have been
        // unpacked.
        if (absolute || name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return refuse(QStringLiteral("the firmware package holds an entry outside its folder: %1").arg(info.name));
        if (info.isSymbolicLink())
            return refuse(QStringLiteral("the firmware package holds a symbolic link: %1").arg(info.name));

        // Only files directly in the package's folder, of the three kinds, are taken.
        if (!name.startsWith(prefix))
            continue;
        const QString file = name.mid(prefix.size());
        const QString ext = fileExtension(file);
        // The name is empty for the entry of the folder itself, and a remaining slash means a
        // deeper subfolder.
        if (file.isEmpty() || file.contains(QLatin1Char('/'))
            || (ext != QLatin1String("hex") && ext != QLatin1String("xml") && ext != QLatin1String("txt")))
            continue;

        const qint64 bound = boundOf(ext);
        // An early check on the listed size, which refuses an oversized file before anything of it
        // is written.
        if (info.uncompressedSize > quint64(bound))
            return refuse(QStringLiteral("the %1 %2 in the firmware package is larger than %3 KiB")
                              .arg(kindOf(ext), file)
                              .arg(bound / InputLimits::kKiB));

        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("cannot read %1 from the firmware package (damaged or encrypted)").arg(file));
        const QString outPath = unpacked + QLatin1Char('/') + file;
        QFile out(outPath);
        if (!out.open(QIODevice::WriteOnly))
            return refuse(QStringLiteral("cannot unpack %1: %2").arg(file, out.errorString()));
        // The sizes in the archive's directory may lie: the bound holds for
        // what really comes out.
        qint64 total = 0;
        char chunk[64 * 1024];
        for (;;) {
            const qint64 n = in.read(chunk, sizeof chunk);
            if (n < 0)
                return refuse(QStringLiteral("the firmware package %1 is damaged (%2)").arg(zipPath, file));
            if (n == 0)
                break;
            total += n;
            // Tested before the write, so the piece that crosses the bound never reaches the disk.
            if (total > bound)
                return refuse(QStringLiteral("the %1 %2 in the firmware package is larger than %3 KiB")
                                  .arg(kindOf(ext), file)
                                  .arg(bound / InputLimits::kKiB));
            if (out.write(chunk, n) != n)
                return refuse(QStringLiteral("cannot unpack %1: %2").arg(file, out.errorString()));
        }
        // The entry's checksum is compared when it is closed, so the error can only be asked for
        // afterwards.
        in.close();
        if (in.getZipError() != UNZ_OK)
            return refuse(QStringLiteral("the firmware package %1 is damaged (%2 fails its check)").arg(zipPath, file));
        // Written data may still sit in the buffer; flushing brings out a late error such as a
        // full disk while the package can still be refused.
        if (!out.flush() || out.error() != QFile::NoError)
            return refuse(QStringLiteral("cannot unpack %1: %2").arg(file, out.errorString()));
        out.close();

        if (ext == QLatin1String("hex")) {
            // The names are collected as well as the path, because m_hex keeps just the latest one
            // and could not show that there were two.
            images << file;
            m_hex = outPath;
        } else if (ext == QLatin1String("xml")) {
            // Several profiles or notes: the last by name, as a folder listing gives.
            if (m_xml.isEmpty() || outPath > m_xml)
                m_xml = outPath;
        } else if (m_txt.isEmpty() || outPath > m_txt) {
            m_txt = outPath;
        }
    }
    // The loop ends in the same way after the last entry and on a read error; only the error code
    // tells them apart.
    if (zip.getZipError() != UNZ_OK)
        return refuse(QStringLiteral("the firmware package %1 is damaged").arg(zipPath));
    // Which of two images is the new one cannot be told; flashing the wrong
    // one is worse than flashing none.
    if (images.size() > 1) {
        // Sorted so that the message does not depend on the order inside the archive.
        images.sort();
        return refuse(QStringLiteral("the firmware package holds more than one .hex image (%1)")
                          .arg(images.join(QStringLiteral(", "))));
    }
    return true;
}
