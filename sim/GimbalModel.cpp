/*
 * Holds the table of preset controllers and looks them up by key. catalogue() builds each preset
 * through make(), which fills in the values derived from the system id and firmware version;
 * find() and keys() both walk a fresh catalogue, so callers get copies they may change freely.
 */
#include "sim/GimbalModel.h"

#include <QStringList>

namespace {

QList<GimbalModule> modulesFor(quint32 base, quint16 version)
{
    return {
        {255, base + 1, version, 3, QStringLiteral("IMU-6X")},
        {254, base + 2, version, 1, QStringLiteral("MOT-TILT")},
        {253, base + 3, version, 1, QStringLiteral("MOT-ROLL")},
        {252, base + 4, version, 1, QStringLiteral("MOT-PAN")},
    };
}

// Fields without an argument here, such as the other unique id words, keep the defaults of the
// struct.
GimbalModel make(const char *key, const char *name, quint8 sysid, quint8 serial, quint8 base, bool v1, quint8 x,
                 quint8 y, quint8 z, quint8 stability, quint8 poles, quint16 productId = 0x413)
{
    GimbalModel m;
    m.key = QString::fromLatin1(key);
    m.displayName = QString::fromLatin1(name);
    m.systemId = sysid;
    m.serialCode = serial;
    m.baseMode = base;
    m.version1 = v1;
    m.firmwareX = x;
    m.firmwareY = y;
    m.firmwareZ = z;
    m.stability = stability;
    m.motorPoles = poles;
    m.productId = productId;
    // Different boards get different unique ids and module ids.
    m.uniqueId[2] = quint16(sysid);
    m.uniqueId[5] = quint16(serial);
    // For wren-u, system id 0x3A is 58, giving module ids 58001 to 58004, and firmware 7.8 gives
    // module version 708.
    m.modules = modulesFor(quint32(sysid) * 1000, quint16(x * 100 + y));
    return m;
}

} // namespace

QString GimbalModel::firmwareText() const
{
    // The mask below keeps the index within these four words. Firmware 7.9.0 with stability 2
    // reads "7.9.0 - Beta".
    static const char *const words[] = {"Official", "Alpha", "Beta", "Preview"};
    return QStringLiteral("%1.%2.%3 - %4")
        .arg(firmwareX)
        .arg(firmwareY)
        .arg(firmwareZ)
        .arg(QString::fromLatin1(words[stability & 3]));
}

// The order here is the order keys() returns. Rows without a last argument take product 0x413.
QList<GimbalModel> GimbalModel::catalogue()
{
    return {
        make("wren-u", "WREN U", 0x3A, 140, 0, false, 7, 8, 1, 0, 28),
        make("wren-q", "WREN-Q", 0x3A, 1, 0, false, 7, 8, 1, 0, 28),
        make("wren-f", "WREN F", 0x0A, 140, 0, false, 7, 6, 4, 0, 24),
        make("wren-s", "WREN S", 0xAA, 140, 0, false, 7, 9, 0, 2, 28),
        make("skua", "SKUA", 0xAA, 140, 170, false, 7, 9, 0, 0, 28, 0x419),
        make("egret-pe", "Egret PE", 0x64, 140, 0, false, 6, 2, 3, 0, 32, 0x411),
        make("gannet", "Korvel Gannet", 0x08, 140, 0, false, 7, 7, 3, 1, 32),
        make("fulmar", "Korvel Fulmar", 0x12, 140, 0, false, 5, 4, 2, 0, 24, 0x414),
        make("dunlin", "Korvel Dunlin", 0x11, 140, 0, true, 2, 4, 0, 0, 22, 0x410),
        make("lapwing", "LAPWING", 12, 140, 0, false, 3, 1, 2, 2, 24, 0x450),
        make("lapwing-2axis", "Lapwing_2Axis", 108, 140, 0, false, 3, 1, 2, 0, 24),
    };
}

// The key must match exactly, including case. `out` may be null to test only whether a preset
// exists, and it is left untouched when none is found.
bool GimbalModel::find(const QString &key, GimbalModel *out)
{
    for (const GimbalModel &m : catalogue()) {
        if (m.key == key) {
            if (out)
                *out = m;
            return true;
        }
    }
    return false;
}

QStringList GimbalModel::keys()
{
    QStringList out;
    for (const GimbalModel &m : catalogue())
        out << m.key;
    return out;
}
