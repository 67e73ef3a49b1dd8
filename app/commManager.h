#pragma once

#include <QObject>

class updatefw;
class v_serialport;

// Owns the wiring between backend objects; keeps no reference to what it connects.
class commManager : public QObject
{
    Q_OBJECT
public:
    explicit commManager(QObject *parent = nullptr);

public slots:
    // The flasher hears every serial chunk and writes through both serial
    // write slots; the link's upgrade mode lets exactly one of them write.
    void link_serial_update_fw(v_serialport *mSerial, updatefw *mUpdatefw);
};
