#include "firmware/BootloaderErasePlan.h"

namespace {

BootloaderErasePlan refused(const QString &why)
{
    BootloaderErasePlan p;
    p.kind = BootloaderErasePlan::Refused;
    p.reason = why;
    return p;
}

BootloaderErasePlan unitRange(BootloaderErasePlan::Kind kind, int count)
{
    BootloaderErasePlan p;
    p.kind = kind;
    for (int k = 0; k < count; ++k)
        p.units.append(quint16(k));
    return p;
}

BootloaderErasePlan pages(BootloaderErasePlan::Kind kind, quint32 count, quint32 pageKiB)
{
    // The page count travels in one byte, and so does each page number.
    if (count > 255)
        return refused(QStringLiteral("the image needs %1 pages of %2 KiB; at most 255 pages can be erased")
                           .arg(count)
                           .arg(pageKiB));
    return unitRange(kind, int(count));
}

QString tooLarge(quint32 kib, quint32 limitKiB)
{
    return QStringLiteral("the image reaches %1 KiB into the flash; this controller takes less than %2 KiB")
        .arg(kib)
        .arg(limitKiB);
}

// STM32F2/F4 sector sizes in KiB.
const int kF4Sectors[12] = {16, 16, 16, 16, 64, 128, 128, 128, 128, 128, 128, 128};

} // namespace

BootloaderErasePlan BootloaderErasePlan::forProduct(quint16 productId, quint32 extentBytes, bool eraseAll)
{
    const quint32 kib = extentBytes / 1024;
    switch (productId) {
    case 0x410:
        return pages(PageErase, kib + 1, 1);
    case 0x414:
        return pages(PageErase, extentBytes / 2048 + 1, 2);
    case 0x411: {
        if (kib >= 1024)
            return refused(tooLarge(kib, 1024));
        BootloaderErasePlan p = pages(ExtendedErase, extentBytes / 16384 + 1, 16);
        // Its twelve sectors cover the whole 1 MiB: never name a sector past the last.
        while (p.units.size() > 12)
            p.units.removeLast();
        return p;
    }
    case 0x413:
    case 0x419: {
        if (kib >= 1024)
            return refused(tooLarge(kib, 1024));
        int n = 0;
        quint32 sum = 0;
        while (sum <= kib && n < 12)
            sum += quint32(kF4Sectors[n++]);
        // One sector beyond the image is erased as well, but never past the
        // last sector of the part (11 on 0x413, 23 on the dual-bank 0x419).
        int count = n + 1;
        if (eraseAll)
            count = qMax(count, 11);
        count = qMin(count, productId == 0x413 ? 12 : 24);
        return unitRange(ExtendedErase, count);
    }
    case 0x450: {
        if (kib >= 2048)
            return refused(tooLarge(kib, 2048));
        int count = int(kib / 128) + 2;
        if (eraseAll)
            count = 16;
        count = qMin(count, 16);
        return unitRange(ExtendedErase, count);
    }
    default:
        return BootloaderErasePlan();
    }
}
