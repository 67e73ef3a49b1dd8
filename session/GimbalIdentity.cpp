/*
 * Turns the numbers a gimbal reports into display text, without keeping any state. Input that
 * names nothing ends as "Unknown", "---", an empty string or an empty list, depending on the
 * function. The version functions share one gate, versionParts(), and firmwareText() builds on
 * firmwareVersion() by adding the stability word. One separator joins the words of a unique id and
 * splits them again, so both directions must keep using it.
 */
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
    // A null tail (index outside the table) gives an empty result, which modelName() reports as
    // "Unknown"; an empty tail is a valid entry and gives the head alone.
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

    // Only the low byte counts: its low four bits pick the family, its high four the variant. Code
    // 24 is 0x18, family 8 and variant 1, so "Gannet_v2".
    const int c = code & 0xFF;
    const int family = c & 0x0F;
    const int variant = (c >> 4) & 0x0F;
    QString name;
    switch (family) {
    case 10:
        if (variant >= 13)
            break;
        // Variant 9 (code 154) is named by the serial code alone and must be tested first; a
        // serial code other than these three leaves the name empty, hence "Unknown".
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
        // This table holds whole names, so the head is empty; its blank entries and indexes past
        // its end become "Unknown".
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
        // The index cannot leave the table, since family is four bits wide and there are 16
        // entries. The suffix table ends at variant 6, so higher variants become "Unknown".
        name = joined(families[family], suffix(general, variant));
        break;
    }
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

bool GimbalIdentity::known(const QVariant &value)
{
    // A bool would convert to 0 or 1 and pass for a number, so it is turned away by type. A
    // numeric string such as "67" does count as known.
    if (!value.isValid() || value.isNull() || value.type() == QVariant::Bool)
        return false;
    if (value.type() == QVariant::String && value.toString().trimmed().isEmpty())
        return false;
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && std::isfinite(v) && v != -256;
}

namespace {
const char *const kStabilityNames[] = {"Official", "Alpha", "Beta", "Preview"};
} // namespace

QString GimbalIdentity::stabilityName(int zField)
{
    // The stability sits above the six bits of the z number: 131 is 2 * 64 + 3, so index 2,
    // "Beta", with z 3. Fields from 256 up name nothing.
    const int s = zField >> 6;
    return s >= 0 && s < 4 ? QString::fromLatin1(kStabilityNames[s]) : QString();
}

int GimbalIdentity::stabilityIndex(const QString &word)
{
    // The match is exact, case included.
    for (int i = 0; i < 4; ++i) {
        if (word == QLatin1String(kStabilityNames[i]))
            return i;
    }
    return -1;
}

namespace {

// The three parts of a reported version; false while one is unknown or all are 0.
bool versionParts(const QVariant &x, const QVariant &y, const QVariant &zField, int *major, int *minor, int *z)
{
    if (!GimbalIdentity::known(x) || !GimbalIdentity::known(y) || !GimbalIdentity::known(zField))
        return false;
    *major = int(std::floor(x.toDouble()));
    *minor = int(std::floor(y.toDouble()));
    *z = int(std::floor(zField.toDouble()));
    // Only the low six bits of z count here: 0, 0 and 64 still mean version 0.0.0 although a
    // stability bit is set. The whole field is handed back, so the caller has to mask it.
    return *major != 0 || *minor != 0 || (*z & 0x3F) != 0;
}

const QString kWordSeparator = QStringLiteral(" - ");

} // namespace

QString GimbalIdentity::firmwareVersion(const QVariant &x, const QVariant &y, const QVariant &zField)
{
    int major = 0, minor = 0, z = 0;
    if (!versionParts(x, y, zField, &major, &minor, &z))
        return QString();
    // Parts 2, 5 and 131 give "2.5.3".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(z & 0x3F);
}

QString GimbalIdentity::firmwareText(const QVariant &x, const QVariant &y, const QVariant &zField)
{
    const QString version = firmwareVersion(x, y, zField);
    if (version.isEmpty())
        return QStringLiteral("---");
    // A non-empty version means that zField converted to a finite number. Parts 2, 5 and 131 give
    // "2.5.3 - Beta"; without a stability word the version stands alone.
    const QString s = stabilityName(int(std::floor(zField.toDouble())));
    return version + (s.isEmpty() ? QString() : kWordSeparator + s);
}

QString GimbalIdentity::uniqueId(const quint16 (&words)[6])
{
    QStringList parts;
    for (quint16 w : words)
        parts.append(QString::number(w));
    return parts.join(kWordSeparator);
}

QStringList GimbalIdentity::uniqueIdLines(const QString &id)
{
    const QStringList words = id.split(kWordSeparator);
    // An empty id splits into one empty word, so it ends here too. Words 1 to 6 give "1 - 2 - 3 -"
    // and "4 - 5 - 6".
    if (words.size() != 6)
        return {};
    return {words.mid(0, 3).join(kWordSeparator) + QStringLiteral(" -"), words.mid(3).join(kWordSeparator)};
}
