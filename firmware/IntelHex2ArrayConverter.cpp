/*
 * Reads a HEX file and hands its data bytes on as one plain array. openFile turns the URL into a
 * path, has readIntelHexRecords check the whole text and then emits exactly one signal, so nothing
 * of a refused file reaches a receiver of signalDataReady.
 */
#include "firmware/IntelHex2ArrayConverter.h"

#include "core/FileUrl.h"
#include "firmware/IntelHexRecords.h"

#include <QFile>

IntelHex2ArrayConverter::IntelHex2ArrayConverter(QObject *parent)
    : QObject(parent)
{
    // A queued connection can carry the signal's argument only once this type is registered.
    qRegisterMetaType<QVector<uint8_t>>("QVector<uint8_t>");
}

void IntelHex2ArrayConverter::openFile(QString fileName)
{
    const QString path = fileUrlToLocalPath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit signalFileRefused(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
        return;
    }
    QVector<IntelHexRecord> records;
    int lines = 0;
    QString error;
    if (!readIntelHexRecords(file, records, lines, error)) {
        emit signalFileRefused(QStringLiteral("%1: %2").arg(path, error));
        return;
    }
    // Segment bases are not part of the flat image; only data records count,
    // those before the first extended-address record included.
    QVector<uint8_t> image;
    for (const IntelHexRecord &r : records) {
        if (r.type != 0x00)
            continue;
        for (const char b : r.data)
            image.append(uint8_t(b));
    }
    emit signalDataReady(image);
}
