// Arbitrary bytes as a HEX file: the record checks, the segmented image and
// the flat image must neither crash nor break the image's invariants.
#include "firmware/IntelHex2ArrayConverter.h"
#include "firmware/IntelHexRecords.h"
#include "firmware/HexReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_hexfile";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const QString path = QDir::temp().filePath(
        QStringLiteral("fuzz_hexfile_%1.hex").arg(QCoreApplication::applicationPid()));

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QVector<IntelHexRecord> records;
    int lines = 0;
    QString error;
    const bool ok = readIntelHexRecords(buffer, records, lines, error);
    if (ok != error.isEmpty() || (!ok && !records.isEmpty()))
        std::abort();

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();

    HexReader reader;
    reader.fileName = path;
    // The segmented reader may refuse more (overlapping records), never less.
    if (reader.parseFile() && !ok)
        std::abort();
    for (const HexSegment &s : reader.segments)
        if (s.size != s.data.size() || s.cursor != 0)
            std::abort();

    IntelHex2ArrayConverter converter;
    converter.openFile(path);
    return 0;
}
