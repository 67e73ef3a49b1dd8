/*
 * Turns what the session has decoded about the gimbal into JSON objects and lines of text. info()
 * extends identity(), and the text forms are built from those same objects, so both outputs show
 * the same facts. An unknown identity value is null in JSON and becomes dashes where the text
 * shows it. identityComplete() and infoComplete() tell whether enough answers have arrived; the
 * report methods do not call them and work with whatever is known.
 */
#include "cli/GimbalReport.h"

#include "session/BatteryTelemetry.h"
#include "session/Gimbal.h"
#include "session/ModeTelemetry.h"
#include "session/ParameterTable.h"
#include "session/messagesManager.h"

#include <QJsonArray>

namespace {

// Both arrays follow the same module order, and index i also selects slots 2 * i and 2 * i + 1 of
// the gimbal's module list. Reordering one array alone would put a version under the wrong label.
const char *const kModuleKeys[] = {"imu", "tilt", "roll", "pan"};
const char *const kModuleLabels[] = {"IMU module", "tilt motor module", "roll motor module", "pan motor module"};

QString orDashes(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("---") : text;
}

// A parameter the gimbal reported, as a whole number; null while unknown.
QJsonValue wholeParam(const Gimbal &gimbal, const char *name)
{
    const GimbalParameter *p = gimbal.param(QLatin1String(name));
    // Null covers both a name that was not found and a parameter with no value yet, so isNull()
    // tells unknown from a reported 0.
    return p && p->known() ? QJsonValue(ParameterTable::truncate(p->raw())) : QJsonValue();
}

QString moduleText(const Gimbal &gimbal, int i)
{
    // value() gives an empty string past the end of the list, so a short list reads as modules
    // that have not answered.
    return gimbal.modules().value(i);
}

} // namespace

GimbalReport::GimbalReport(const messagesManager &session)
    : m_session(session)
{
}

bool GimbalReport::identityComplete() const
{
    Gimbal &g = *m_session.gimbal();
    // All three parts must be there: a firmware text other than the dashes, a reported
    // SERIAL_NUMBER, which may be 0, and a unique id. The model code is not checked.
    return g.firmwareText() != QLatin1String("---") && !wholeParam(g, "SERIAL_NUMBER").isNull()
        && !g.uniqueId().isEmpty();
}

bool GimbalReport::infoComplete() const
{
    Gimbal &g = *m_session.gimbal();
    if (!identityComplete() || !g.status()->known())
        return false;
    // Only the version slots 0, 2, 4 and 6 are tested, so a module without a name still counts as
    // answered. Battery and mode are not tested, and info() may still lack them when this returns
    // true.
    for (int i = 0; i < 4; ++i)
        if (moduleText(g, 2 * i).isEmpty())
            return false;
    return true;
}

QJsonObject GimbalReport::identity() const
{
    Gimbal &g = *m_session.gimbal();
    // A negative code means the model is not known and makes both model fields null; code 0 counts
    // as known.
    const int code = g.modelCode();
    const QString firmware = g.firmwareText();
    const QString id = g.uniqueId();
    return QJsonObject{
        {"model", code < 0 ? QJsonValue() : QJsonValue(g.modelName())},
        {"modelCode", code < 0 ? QJsonValue() : QJsonValue(code)},
        {"serialCode", wholeParam(g, "SERIAL_NUMBER")},
        {"firmware", firmware == QLatin1String("---") || firmware.isEmpty() ? QJsonValue() : QJsonValue(firmware)},
        {"uniqueId", id.isEmpty() ? QJsonValue() : QJsonValue(id)},
    };
}

QJsonObject GimbalReport::info() const
{
    Gimbal &g = *m_session.gimbal();
    QJsonObject o = identity();
    QJsonObject modules;
    for (int i = 0; i < 4; ++i) {
        const QString version = moduleText(g, 2 * i), name = moduleText(g, 2 * i + 1);
        // The version decides: without it the module is null even if a name is there. For i = 1,
        // slot 2 gives the version and slot 3 the name under "tilt".
        modules.insert(QLatin1String(kModuleKeys[i]),
                       version.isEmpty() ? QJsonValue()
                                         : QJsonValue(QJsonObject{{"name", name}, {"version", version}}));
    }
    o.insert(QStringLiteral("modules"), modules);
    // The status bar's rule: volts, or millivolts above 1000; nothing below 5 V.
    const double volts = g.battery()->known() ? BatteryTelemetry::shownVolts(g.battery()->raw()) : -1;
    // An unknown battery was set to -1 above, and a negative result of shownVolts() becomes null
    // in the same way, so the two cases look alike to a reader.
    o.insert(QStringLiteral("battery"), volts < 0 ? QJsonValue() : QJsonValue(volts));
    o.insert(QStringLiteral("mode"), ModeTelemetry::nameOfMode(g.mode()->known() ? g.mode()->mode() : -1));

    // The status flags as the session decoded them, in words.
    QJsonArray status;
    // Without a status message the array stays empty, which infoText() prints as dashes. "no
    // errors" therefore appears only when flags were received.
    if (g.status()->known()) {
        status.append(g.status()->motorsOn() ? QStringLiteral("motors on") : QStringLiteral("motors off"));
        status.append(m_session.batteryStatus() ? QStringLiteral("battery low") : QStringLiteral("battery good"));
        if (m_session.isInvertedMode())
            status.append(QStringLiteral("inverted"));
        // The flags are read while this table is filled, and the order of its rows is the order of
        // the words in the output. A further error needs only a row here, since the loop below
        // also works out anyError from it.
        const struct
        {
            bool on;
            const char *word;
        } errors[] = {
            {m_session.isImuError(), "IMU error"},
            {m_session.isTiltEncoderError(), "tilt encoder error"},
            {m_session.isRollEncoderError(), "roll encoder error"},
            {m_session.isPanEncoderError(), "pan encoder error"},
            {m_session.isTiltPhaseError(), "tilt phase error"},
            {m_session.isRollPhaseError(), "roll phase error"},
            {m_session.isPanPhaseError(), "pan phase error"},
            {m_session.isTiltAngleError(), "tilt angle error"},
            {m_session.isRollAngleError(), "roll angle error"},
            {m_session.isPanAngleError(), "pan angle error"},
        };
        bool anyError = false;
        for (const auto &e : errors) {
            if (e.on)
                status.append(QLatin1String(e.word));
            anyError = anyError || e.on;
        }
        if (!anyError)
            status.append(QStringLiteral("no errors"));
    }
    o.insert(QStringLiteral("status"), status);
    // A negative base mode means none is known, so 0 is passed on as a real value.
    o.insert(QStringLiteral("baseMode"), g.baseMode() < 0 ? QJsonValue() : QJsonValue(g.baseMode()));
    o.insert(QStringLiteral("mavlink"), m_session.isMavlinkV1Protocol() ? 1 : 2);
    o.insert(QStringLiteral("parameters"), m_session.paramCount());
    return o;
}

QString GimbalReport::identityLine() const
{
    return identityLine(identity());
}

QString GimbalReport::identityLine(const QJsonObject &o)
{
    // modelCode has to be null, not absent, to give dashes: isNull() is false for a missing key,
    // and toInt() would then print 0. The other fields give dashes either way. All four go through
    // one arg() call, so a "%1" inside a value is not taken for a place to fill.
    return QStringLiteral("%1 (model code %2), firmware %3, unique id %4")
        .arg(orDashes(o.value("model").toString()),
             o.value("modelCode").isNull() ? QStringLiteral("---") : QString::number(o.value("modelCode").toInt()),
             orDashes(o.value("firmware").toString()), orDashes(o.value("uniqueId").toString()));
}

QString GimbalReport::infoText(const QString &where) const
{
    const QJsonObject o = info();
    QString text = QStringLiteral("gimbal at %1\n").arg(where);
    text += QStringLiteral("model: %1 (model code %2)\n")
                .arg(orDashes(o.value("model").toString()),
                     o.value("modelCode").isNull() ? QStringLiteral("---")
                                                   : QString::number(o.value("modelCode").toInt()));
    text += QStringLiteral("firmware: %1\n").arg(orDashes(o.value("firmware").toString()));
    text += QStringLiteral("unique id: %1\n").arg(orDashes(o.value("uniqueId").toString()));
    const QJsonObject modules = o.value("modules").toObject();
    for (int i = 0; i < 4; ++i) {
        const QJsonObject m = modules.value(QLatin1String(kModuleKeys[i])).toObject();
        // toObject() turns a null module into an empty object, which is how one without a version
        // gets its dashes. A version "1.2" with no name prints as "--- (1.2)".
        text += QStringLiteral("%1: %2\n")
                    .arg(QLatin1String(kModuleLabels[i]),
                         m.isEmpty() ? QStringLiteral("---")
                                     : QStringLiteral("%1 (%2)").arg(orDashes(m.value("name").toString()),
                                                                     m.value("version").toString()));
    }
    // The text rounds to two decimals, 14.816 becoming "14.82 V", while the JSON keeps the number
    // as info() stored it.
    text += QStringLiteral("battery: %1\n")
                .arg(o.value("battery").isNull()
                         ? QStringLiteral("-.--- V")
                         : QStringLiteral("%1 V").arg(o.value("battery").toDouble(), 0, 'f', 2));
    text += QStringLiteral("mode: %1\n").arg(o.value("mode").toString());
    QStringList words;
    for (const QJsonValue &w : o.value("status").toArray())
        words << w.toString();
    text += QStringLiteral("status: %1\n")
                .arg(words.isEmpty() ? QStringLiteral("---") : words.join(QStringLiteral(", ")));
    text += QStringLiteral("MAVLink: %1\nparameters: %2\n")
                .arg(o.value("mavlink").toInt())
                .arg(o.value("parameters").toInt());
    return text;
}
