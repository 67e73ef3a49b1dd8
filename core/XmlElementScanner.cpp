/*
 * Streams the XML and calls the visitor as elements are read, so visits may already have happened
 * when an error makes scan() return false.
 */
#include "core/XmlElementScanner.h"

#include <QXmlStreamReader>

bool XmlElementScanner::scan(QIODevice *device, const QString &namePart, const Visitor &visit)
{
    QXmlStreamReader reader(device);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.qualifiedName().contains(namePart, Qt::CaseSensitive))
            visit(reader.attributes());
    }
    return !reader.hasError();
}
