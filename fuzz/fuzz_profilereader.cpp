// Arbitrary bytes as a profile, straight into ProfileReader (no file, no Qt
// signal in between, so the search is steered by the reader's own branches).
// A document is taken whole or refused with a reason; what is taken is whole
// pairs, and writing those pairs as a profile and reading it back gives the
// same pairs; the change preview of the pairs counts only what it hands over.
#include "profiles/ProfileChangePreview.h"
#include "profiles/ProfileReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray rewritten(const QVariantList &pairs)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("OstraProfiles"));
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        xml.writeEmptyElement(QStringLiteral("Params"));
        xml.writeAttribute(QStringLiteral("Index"), pairs.at(i).toString());
        xml.writeAttribute(QStringLiteral("Value"), pairs.at(i + 1).toString());
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_profilereader";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ProfileReader reader;
    const bool ok = reader.read(bytes);
    if (ok != reader.errorString().isEmpty())
        std::abort();
    if (!ok) {
        if (!reader.pairs().isEmpty())
            std::abort(); // a refused file gives nothing
        return 0;
    }
    const QVariantList pairs = reader.pairs();
    if (pairs.size() % 2 != 0 || pairs.size() / 2 > ProfileReader::kMaxPairs)
        std::abort();

    // The same bytes through a device give the same answer.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    ProfileReader again;
    if (!again.readDevice(&device) || again.pairs() != pairs)
        std::abort();

    // What was taken survives being saved and read again, unless the text
    // holds characters XML cannot carry at all.
    bool writable = true;
    for (const QVariant &v : pairs) {
        for (const QChar c : v.toString()) {
            const ushort u = c.unicode();
            if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF || c.isSurrogate())
                writable = false;
        }
    }
    if (writable) {
        ProfileReader back;
        if (!back.read(rewritten(pairs)) || back.pairs() != pairs)
            std::abort();
    }

    // The preview never counts or hands over more than the file holds.
    // Against a gimbal that has reported nothing: every valid pair is a change.
    const ProfileChangePreview preview = ProfileChangePreview::compare(pairs, ProfileChangePreview::ofGimbal(nullptr));
    const QVariantList handed = preview.handOver(true);
    if (handed.size() % 2 != 0 || handed.size() > pairs.size() || preview.changeCount() > pairs.size() / 2)
        std::abort();
    return 0;
}
