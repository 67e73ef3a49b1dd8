#include "session/GimbalIdentity.h"

#include <cmath>

namespace {

// A suffix table entry, or null outside the table.
template <int N> const char *suffix(const char *const (&table)[N], int i)
{
    return i >= 0 && i < N ? table[i] : nullptr;
}

QString joined(const char *head, const char *tail)
{
    return tail ? QString::fromLatin1(head) + QString::fromLatin1(tail) : QString();
}

} // namespace

QString GimbalIdentity::modelName(int code, int serialCode, int baseMode)
{
    static const char *const families[] = {"", "Dunlin", "Fulmar", "Plover",  "Egret",  "",     "", "Avocet", "Gannet",
                                           "", "WREN",   "",       "Lapwing", "Merlin", "Ruff", ""};
    static const char *const general[] = {"", "_v2", "_v3", "_v4", "_v5", "", ""};
    static const char *const egret[] = {"", "_v2", "", "A_v2", "_v3", " P_v3", "_PE", "_2AXIS"};
    static const char *const wren[] = {" F", " FI", " M",    " U", " WS", " W", " ",
                                       " ",  "_PE", " Sora", " S", " LR", " SC"};
    static const char *const wrenSerial1[] = {" ", "", "", " Q", " WE"};
    static const char *const wrenBase170[] = {" ", " ", " ", " ", "", " ", " ", " ", "", " ", " SKUA"};
    static const char *const ibis[] = {"IBIS", "KIWI", "JACANA", "IBIS_2AXIS", "", "Petrel", "", "", "", ""};

    const int c = code & 0xFF;
    const int family = c & 0x0F;
    const int variant = (c >> 4) & 0x0F;
    QString name;
    switch (family) {
    case 10:
        if (variant >= 13)
            break;
        if (variant == 9)
            name = serialCode == 140 ? QStringLiteral("WREN Sora")
                : serialCode == 1    ? QStringLiteral("WREN-SM")
                : serialCode == 2    ? QStringLiteral("WREN-MR")
                                     : QString();
        else if (serialCode == 1)
            name = joined("WREN", suffix(wrenSerial1, variant));
        else if (baseMode == 170)
            name = joined("WREN", suffix(wrenBase170, variant));
        else
            name = joined("WREN", suffix(wren, variant));
        break;
    case 4:
        name = joined("Egret", suffix(egret, variant));
        break;
    case 11:
        name = variant == 9 ? QStringLiteral("Osprey") : joined("", suffix(ibis, variant));
        break;
    case 14:
        name = variant == 10 ? QStringLiteral("Nightjar") : QStringLiteral("Ruff");
        break;
    case 12:
        name = variant == 6 ? QStringLiteral("Lapwing_2Axis") : QStringLiteral("Lapwing");
        break;
    case 15:
        name = variant == 9 ? QStringLiteral("WREN CG T2") : joined("", suffix(wren, variant));
        break;
    default:
        name = joined(families[family], suffix(general, variant));
        break;
    }
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

bool GimbalIdentity::known(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.type() == QVariant::Bool)
        return false;
    if (value.type() == QVariant::String && value.toString().trimmed().isEmpty())
        return false;
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && std::isfinite(v) && v != -256;
}

QString GimbalIdentity::stabilityName(int zField)
{
    static const char *const names[] = {"Official", "Alpha", "Beta", "Preview"};
    const int s = zField >> 6;
    return s >= 0 && s < 4 ? QString::fromLatin1(names[s]) : QString();
}

QString GimbalIdentity::firmwareText(const QVariant &x, const QVariant &y, const QVariant &zField)
{
    if (!known(x) || !known(y) || !known(zField))
        return QStringLiteral("---");
    const int major = int(std::floor(x.toDouble()));
    const int minor = int(std::floor(y.toDouble()));
    const int z = int(std::floor(zField.toDouble()));
    const int patch = z & 0x3F;
    if (major == 0 && minor == 0 && patch == 0)
        return QStringLiteral("---");
    const QString s = stabilityName(z);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch)
        + (s.isEmpty() ? QString() : QStringLiteral(" - ") + s);
}

QString GimbalIdentity::uniqueId(const QVariant &low, const QVariant &high)
{
    // The session stores "w0 - w1 - w2 - " and "w3 - w4 - w5".
    if (low.type() != QVariant::String || high.type() != QVariant::String)
        return QString();
    const QString id = (low.toString() + high.toString()).trimmed();
    return id.isEmpty() ? QString() : id;
}
