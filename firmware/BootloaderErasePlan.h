#pragma once

#include <QString>
#include <QVector>

// What the flasher erases for a product before writing an image whose bytes
// lie from `startOffset` up to (not including) `endOffset`, counted from the
// start of the flash: the pages or sectors those bytes touch, plus one more
// at the top where the part has it.
struct BootloaderErasePlan
{
    enum Kind {
        UnknownProduct,
        PageErase,
        ExtendedErase,
        Refused
    };

    Kind kind = UnknownProduct;
    QVector<quint16> units;   // page or sector numbers, ascending
    quint32 firstAddress = 0; // flash address of the first unit erased
    quint32 erasedBytes = 0;  // bytes the units hold together
    QString reason;           // why the image was refused
    bool globalErase = false; // Erase of every page (count byte 0xFF); units is then empty

    static BootloaderErasePlan forProduct(quint16 productId, quint32 startOffset, quint32 endOffset, bool eraseAll);
    // Flash size of a known product, 0 for an unknown one.
    static quint32 flashBytes(quint16 productId);
    // The flash of the largest supported product.
    static quint32 largestFlashBytes() { return 2048 * 1024; }
};
