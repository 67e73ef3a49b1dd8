#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

class QIODevice;

// Reads a profile file into its hand-over list (name, value, name, value, …):
// every start element whose name contains "Params" gives its first "Index"
// and first "Value" attribute, whole pairs only, in file order. A profile is
// taken whole or not at all: a file over its size bound, with an XML error
// (a cut file), a document type declaration or more elements than any
// profile has is refused, with the line where it went wrong.
class ProfileReader
{
public:
    // Params elements a profile may hold (a real one has about fifty).
    static constexpr int kMaxPairs = 1000;
    // Element nesting a profile may have (a real one has two levels).
    static constexpr int kMaxDepth = 32;

    bool readFile(const QString &path);
    bool readDevice(QIODevice *device);
    bool read(const QByteArray &document);

    const QVariantList &pairs() const { return m_pairs; }
    // Why the last read was refused; empty when it succeeded.
    QString errorString() const { return m_error; }

private:
    bool refuse(const QString &reason);

    QVariantList m_pairs;
    QString m_error;
};
