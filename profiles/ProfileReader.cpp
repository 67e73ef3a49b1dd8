/*
 * Turns profile XML into a flat list of alternating names and values. readFile opens the file and
 * passes it to readDevice, which fetches a bounded number of bytes for read, where the parsing
 * happens. Failures found on the way go through refuse, so a false result comes with an empty list
 * and a reason. An accepted document can still give an empty list, when no element in it
 * qualifies.
 */
#include "profiles/ProfileReader.h"

#include "core/InputLimits.h"

#include <QFile>
#include <QXmlStreamReader>

// Returns false so that a caller can refuse and leave in one statement. Clearing the list matters
// when readFile cannot open its file: read() has not run then, and the pairs of an earlier profile
// would still be there.
bool ProfileReader::refuse(const QString &reason)
{
    m_pairs.clear();
    m_error = reason;
    return false;
}

bool ProfileReader::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    return readDevice(&file);
}

// Reads from the device's current position and does not rewind, so a caller that wants the bytes
// again has to seek first.
bool ProfileReader::readDevice(QIODevice *device)
{
    // One byte past the bound tells a file that is too large, whatever size
    // the device claims (a pipe or a special file claims none).
    const QByteArray document = device->read(InputLimits::kProfileBytes + 1);
    if (document.size() > InputLimits::kProfileBytes)
        return refuse(QStringLiteral("the file is larger than %1 KiB; a profile is a few kB")
                          .arg(InputLimits::kProfileBytes / InputLimits::kKiB));
    return read(document);
}

bool ProfileReader::read(const QByteArray &document)
{
    m_pairs.clear();
    m_error.clear();
    // Checked here too because read() can be called directly with bytes that never passed through
    // readDevice.
    if (document.size() > InputLimits::kProfileBytes)
        return refuse(QStringLiteral("the file is larger than %1 KiB; a profile is a few kB")
                          .arg(InputLimits::kProfileBytes / InputLimits::kKiB));

    QXmlStreamReader xml(document);
    // Pairs are collected locally and reach m_pairs only after the whole document has parsed, so
    // an error near the end leaves none of the earlier pairs behind.
    QVariantList pairs;
    int depth = 0;
    int elements = 0;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // A profile never declares a document type; entity tricks start there.
            return refuse(QStringLiteral("line %1: the profile declares a document type, which profiles never do")
                              .arg(xml.lineNumber()));
        case QXmlStreamReader::StartElement: {
            rootSeen = true;
            // The root element counts as level 1, so 32 nested levels pass and the 33rd is
            // refused. An empty element such as <Params/> also reports an end, which keeps the
            // count balanced.
            if (++depth > kMaxDepth)
                return refuse(
                    QStringLiteral("line %1: elements nested deeper than %2").arg(xml.lineNumber()).arg(kMaxDepth));
            if (!xml.qualifiedName().contains(QLatin1String("Params")))
                break;
            // Counts matching elements even when they lack an attribute: the 1000th passes and the
            // 1001st is refused, so the list never exceeds 2000 entries.
            if (++elements > kMaxPairs)
                return refuse(QStringLiteral("line %1: more than %2 parameters; a profile holds about fifty")
                                  .arg(xml.lineNumber())
                                  .arg(kMaxPairs));
            // The session reads names and values by position, so only whole
            // pairs go into the list, always name first.
            QString index, value;
            bool hasIndex = false, hasValue = false;
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                if (!hasIndex && a.qualifiedName() == QLatin1String("Index")) {
                    index = a.value().toString();
                    hasIndex = true;
                } else if (!hasValue && a.qualifiedName() == QLatin1String("Value")) {
                    value = a.value().toString();
                    hasValue = true;
                }
            }
            // An element with only one of the two attributes is skipped without refusing the file.
            // An attribute that is present but empty still counts, and values stay text here.
            if (hasIndex && hasValue)
                pairs << QVariant(index) << QVariant(value);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            // A cut or damaged file: nothing of it is used.
            return refuse(QStringLiteral("line %1, column %2: %3")
                              .arg(xml.lineNumber())
                              .arg(xml.columnNumber())
                              .arg(xml.errorString()));
        default:
            break;
        }
    }
    if (!rootSeen)
        return refuse(QStringLiteral("the file holds no XML element"));
    m_pairs = pairs;
    return true;
}
