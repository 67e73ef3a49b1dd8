#include "firmware/BootloaderErasePlan.h"

#include <functional>

namespace {

constexpr quint32 kFlashStart = 0x08000000;

BootloaderErasePlan refused(const QString &why)
{
    BootloaderErasePlan p;
    p.kind = BootloaderErasePlan::Refused;
    p.reason = why;
    return p;
}

// STM32F2/F4 sector sizes in KiB, one bank; 2 MiB F42x/43x parts have a
// second bank of the same layout as sectors 12 to 23.
const quint32 kF4Sectors[12] = {16, 16, 16, 16, 64, 128, 128, 128, 128, 128, 128, 128};
constexpr quint32 kF4BankBytes = 1024 * 1024;

quint32 f4SectorStart(int sector)
{
    quint32 kib = 0;
    for (int k = 0; k < sector % 12; ++k)
        kib += kF4Sectors[k];
    return quint32(sector / 12) * kF4BankBytes + kib * 1024;
}

int f4SectorOf(quint32 offset)
{
    for (int k = 0; k < 24; ++k)
        if (offset < f4SectorStart(k + 1))
            return k;
    return 23;
}

BootloaderErasePlan unitRange(BootloaderErasePlan::Kind kind, int first, int last,
                              const std::function<quint32(int)> &unitStart)
{
    BootloaderErasePlan p;
    p.kind = kind;
    for (int k = first; k <= last; ++k)
        p.units.append(quint16(k));
    p.firstAddress = kFlashStart + unitStart(first);
    p.erasedBytes = unitStart(last + 1) - unitStart(first);
    return p;
}

// Uniform pages: from the page holding the first byte to the page holding the
// byte just past the image (which gives one extra page when the image ends on
// a page boundary), never past the part's last page.
BootloaderErasePlan pages(BootloaderErasePlan::Kind kind, quint32 start, quint32 end, quint32 pageBytes, int pageCount)
{
    const int first = int(start / pageBytes);
    const int last = qMin(int(end / pageBytes), pageCount - 1);
    BootloaderErasePlan plan = unitRange(kind, first, last, [pageBytes](int k) { return quint32(k) * pageBytes; });
    // The Erase command names at most 255 pages; its count byte 0xFF erases
    // the whole part, which is what an image needing every page asks for.
    if (kind == BootloaderErasePlan::PageErase && last - first + 1 > 255) {
        if (first != 0 || last != pageCount - 1)
            return refused(QStringLiteral("the image needs %1 pages of %2 KiB; at most 255 pages can be erased")
                               .arg(last - first + 1)
                               .arg(pageBytes / 1024));
        plan.units.clear();
        plan.globalErase = true;
    }
    return plan;
}

} // namespace

quint32 BootloaderErasePlan::flashBytes(quint16 productId)
{
    switch (productId) {
    case 0x410:
        return 128 * 1024;
    case 0x414:
        return 512 * 1024;
    case 0x411:
    case 0x413:
        return 1024 * 1024;
    case 0x419: // 2 MiB parts: two banks of twelve sectors
    case 0x450:
        return 2048 * 1024;
    default:
        return 0;
    }
}

BootloaderErasePlan BootloaderErasePlan::forProduct(quint16 productId, quint32 startOffset, quint32 endOffset,
                                                    bool eraseAll)
{
    const quint32 flash = flashBytes(productId);
    if (flash == 0)
        return BootloaderErasePlan();
    if (endOffset > flash)
        return refused(QStringLiteral("the image ends %1 KiB into the flash; this controller's flash holds %2 KiB")
                           .arg((quint64(endOffset) + 1023) / 1024)
                           .arg(flash / 1024));
    const quint32 kib = endOffset / 1024;
    switch (productId) {
    case 0x410:
        return pages(PageErase, startOffset, endOffset, 1024, 128);
    case 0x414:
        return pages(PageErase, startOffset, endOffset, 2048, 256);
    case 0x411:
        return pages(ExtendedErase, startOffset, endOffset, 16384, 12);
    case 0x413:
    case 0x419: {
        // Through the sector after the one holding the image's last KiB, never
        // into a second bank the image does not reach (a 1 MiB part has none).
        const int lastSector = f4SectorOf(kib * 1024);
        int last = qMin(lastSector + 1, lastSector < 12 ? 11 : 23);
        if (eraseAll)
            last = qMax(last, 10);
        return unitRange(ExtendedErase, f4SectorOf(startOffset), last, f4SectorStart);
    }
    case 0x450: {
        int last = qMin(int(kib / 128) + 1, 15);
        if (eraseAll)
            last = 15;
        return unitRange(ExtendedErase, int(startOffset / (128 * 1024)), last,
                         [](int k) { return quint32(k) * 128 * 1024; });
    }
    default:
        return BootloaderErasePlan();
    }
}
