#pragma once

#include <QString>
#include <QXmlStreamAttributes>

#include <functional>

class QIODevice;

// Walks an XML document's start elements, in document order, until its end
// or its first error. The document is parsed straight from the device, so a
// file of any size is read without holding it in memory.
class XmlElementScanner
{
public:
    using Visitor = std::function<void(const QXmlStreamAttributes &attributes)>;

    // Calls visit for every start element whose qualified name contains
    // namePart (case-sensitive). Returns false when the document ended in an error.
    static bool scan(QIODevice *device, const QString &namePart, const Visitor &visit);
};
