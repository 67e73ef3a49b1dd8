#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A firmware package (a zip archive whose folder of the archive's own name
// holds a .hex image, a .xml profile and a .txt release note), unpacked into
// a private temporary folder. Only those files of that folder are taken, each
// within its size bound; nothing beside the archive is read or written, and
// the folder goes away with the object.
class FirmwarePackage
{
public:
    FirmwarePackage() = default;
    FirmwarePackage(const FirmwarePackage &) = delete;
    FirmwarePackage &operator=(const FirmwarePackage &) = delete;

    // Unpacks `zipPath`. False with errorString() when the package is refused:
    // it cannot be read, holds an entry that leaves its folder, a link, a file
    // over its bound or two images. A package without an image is not refused
    // here (its note and profile may still be shown); hexPath() is then empty.
    bool open(const QString &zipPath);

    QString hexPath() const { return m_hex; }
    QString profilePath() const { return m_xml; }
    QString releaseNotePath() const { return m_txt; }
    QString errorString() const { return m_error; }
    // The private folder, empty when nothing is unpacked.
    QString folder() const { return m_dir ? m_dir->path() : QString(); }

private:
    bool refuse(const QString &reason);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_hex;
    QString m_xml;
    QString m_txt;
    QString m_error;
};
