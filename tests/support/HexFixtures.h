#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

// Small helpers to make firmware images and HEX files for tests.
namespace HexFixtures {

// One part of an image: bytes that belong at an absolute address.
using Part = QPair<quint32, QByteArray>;

// Deterministic bytes that look like code (no long runs of one value).
QByteArray pattern(int size, quint32 seed);

// One Intel HEX record line (without line end) with a correct checksum.
QString record(quint8 type, quint16 offset, const QByteArray &data);
// The record text of an extended-linear-address record for the upper 16 bits.
QString extendedAddress(quint16 upper);

// HEX text for an image: an extended-address record per 64 KiB window, then
// 16-byte data records, then the end-of-file record; lines end with "\n".
QByteArray hexText(const QVector<Part> &parts);

// Writes `text` to a new file under the test's temporary folder; returns its path.
QString writeFile(const QString &name, const QByteArray &text);

// srec_cat from Debian's srecord, or an empty string when it is not installed.
QString srecCat();
// Makes a HEX file of 16-byte records with srec_cat; false with a message on failure.
bool srecCatHex(const QVector<Part> &parts, const QString &hexPath, QString *error);

// The flash contents an image gives in a flash of `size` bytes at `base` that
// was erased first (0xFF everywhere else).
QByteArray expectedFlash(const QVector<Part> &parts, quint32 base, int size);

} // namespace HexFixtures
