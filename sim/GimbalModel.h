#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One module of the controller as it answers a module information request.
struct GimbalModule
{
    quint8 selector = 0; // 255 IMU, 254 tilt, 253 roll, 252 pan motor module
    quint32 id = 0;
    quint16 version = 0;
    quint16 type = 0;
    QString name; // at most 8 ASCII characters
};

// Who the simulated controller says it is.
struct GimbalModel
{
    QString key;             // command-line name, e.g. "wren-u"
    QString displayName;     // the name the tool shows for this code
    quint8 systemId = 0x3A;  // model code: low nibble family, high nibble variant
    quint8 serialCode = 140; // SERIAL_NUMBER parameter
    quint8 baseMode = 0;     // heartbeat base_mode
    bool version1 = false;   // speaks version-1 framing and the legacy messages
    quint8 firmwareX = 7, firmwareY = 8, firmwareZ = 1;
    quint8 stability = 0; // 0 Official, 1 Alpha, 2 Beta, 3 Preview
    quint16 uniqueId[6] = {0x3137, 0x5111, 0x0043, 0x2039, 0x5859, 0x0026};
    quint8 motorPoles = 28;
    quint16 productId = 0x413; // STM32 product its system bootloader reports
    QList<GimbalModule> modules;

    // Models 12 and 108 expect the tool to use fixed addressing.
    bool fixedAddressing() const { return systemId == 12 || systemId == 108; }
    // VERSION_Z as the controller reports it: z in the low 6 bits, stability above.
    quint8 versionZField() const { return quint8((firmwareZ & 0x3F) | ((stability & 3) << 6)); }
    QString firmwareText() const;

    static QList<GimbalModel> catalogue();
    // The preset with this key; false when there is none.
    static bool find(const QString &key, GimbalModel *out);
    static QStringList keys();
};
