#pragma once

#include <QString>
#include <QVector>

// What the flasher erases for a product before writing an image that ends
// `extentBytes` past the start of the flash.
struct BootloaderErasePlan
{
    enum Kind { UnknownProduct, PageErase, ExtendedErase, Refused };

    Kind kind = UnknownProduct;
    QVector<quint16> units; // page or sector numbers, ascending
    QString reason;         // why the image was refused

    static BootloaderErasePlan forProduct(quint16 productId, quint32 extentBytes, bool eraseAll);
};
