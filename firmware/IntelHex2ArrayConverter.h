#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

// Flat image of an Intel HEX file for the module firmware transfer: the data
// bytes of every data record, in file order, without fill or addresses.
class IntelHex2ArrayConverter : public QObject
{
    Q_OBJECT
public:
    explicit IntelHex2ArrayConverter(QObject *parent = nullptr);

    // fileName is the file URL from a file dialog. Emits signalDataReady with
    // the flat image, or signalFileRefused with the reason when the file cannot
    // be opened or holds a bad record.
    Q_INVOKABLE void openFile(QString fileName);

signals:
    void signalDataReady(QVector<uint8_t> data);
    void signalFileRefused(QString reason);
};
