/*
 * Holds one parameter as the gimbal's raw float and converts it to and from the number shown on
 * screens. A write only checks the input and emits writeRequested; the held value changes when
 * setHeld() brings a report, and the outcome arrives through setWriteState(). Being known takes a
 * held value and a present gimbal, and being editable also takes permission to write. Calls that
 * can change this sample editable() first and pass it to announceEditable() last.
 */
#include "session/GimbalParameter.h"

#include "session/ParameterTable.h"

#include <algorithm>
#include <cmath>

GimbalParameter::GimbalParameter(int index, QObject *parent)
    : QObject(parent)
    , m_index(index)
    , m_name(ParameterTable::nameAt(index))
    , m_plusOne(ParameterTable::conversionOf(index) == ParameterTable::Conversion::PlusOne)
{
    const ParameterTable::Editor editor = ParameterTable::editorOf(index);
    m_hasLimits = editor.defined;
    m_min = editor.min;
    m_max = editor.max;
    m_decimals = editor.decimals;
    // toShown() divides by the scale, so zero or a negative one is replaced by 1.
    m_scale = editor.scale > 0 ? editor.scale : 1;
}

double GimbalParameter::toShown(double raw) const
{
    // Scale first, then the offset; toRaw() undoes them in the opposite order. With scale 10 and
    // no offset a raw 250 shows as 25; with the offset and scale 1 a raw 3 shows as 4.
    return raw / m_scale + (m_plusOne ? 1 : 0);
}

double GimbalParameter::toRaw(double shown) const
{
    return (shown - (m_plusOne ? 1 : 0)) * m_scale;
}

QVariant GimbalParameter::value() const
{
    return known() ? QVariant(toShown(m_raw)) : QVariant();
}

QVariant GimbalParameter::rawValue() const
{
    return known() ? QVariant(double(m_raw)) : QVariant();
}

QVariantMap GimbalParameter::parts() const
{
    QVariantMap map;
    if (!known())
        return map;
    for (const QString &part : ParameterTable::partsOf(m_index))
        map.insert(part, ParameterTable::partOf(m_index, part, ParameterTable::truncate(m_raw)));
    return map;
}

QVariant GimbalParameter::part(const QString &name) const
{
    return known() ? ParameterTable::partOf(m_index, name, ParameterTable::truncate(m_raw)) : QVariant();
}

QVariant GimbalParameter::initialValue() const
{
    // Not tied to the connection: the first value stays readable after the gimbal disconnects,
    // until forget().
    return m_hasInitial ? QVariant(toShown(m_initial)) : QVariant();
}

GimbalParameter::State GimbalParameter::state() const
{
    // A pending write outranks Unknown, so it stays visible when the gimbal goes away; Refused and
    // Failed are hidden while the value is unknown.
    if (m_writeState == Writing)
        return Writing;
    return known() ? m_writeState : Unknown;
}

QString GimbalParameter::stateName() const
{
    switch (state()) {
    case Unknown:
        return QStringLiteral("unknown");
    case InStep:
        return QStringLiteral("in step");
    case Writing:
        return QStringLiteral("writing");
    case Refused:
        return QStringLiteral("refused");
    case Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QVariant GimbalParameter::target() const
{
    return m_writeState == Writing ? QVariant(toShown(m_target)) : QVariant();
}

bool GimbalParameter::write(const QVariant &shown)
{
    if (!editable())
        return false;
    bool ok = false;
    const double v = shown.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    // Half a step of the last decimal: a typed 1.25 with one decimal is 1.3, not refused.
    const double slack = 0.5 / std::pow(10.0, m_decimals);
    // The limits are in shown units, so they are checked before toRaw(). With a maximum of 10 and
    // one decimal the slack is 0.05: 10.04 passes and 10.06 is refused.
    if (m_hasLimits && (v < m_min - slack || v > m_max + slack))
        return false;
    emit writeRequested(float(toRaw(v)));
    return true;
}

bool GimbalParameter::writePart(const QString &name, const QVariant &value)
{
    return writeParts({{name, value}});
}

bool GimbalParameter::writeParts(const QVariantMap &parts)
{
    if (!editable() || parts.isEmpty())
        return false;
    // Two parts flipped in quick succession: the second starts from the value
    // the first is writing, or its write would undo the first.
    const float from = m_writeState == Writing ? m_target : m_raw;
    int next = ParameterTable::truncate(from);
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // Each part is set on top of the result of the previous one. The request is emitted only
        // after the loop, so one bad part means that nothing is sent.
        if (!ParameterTable::withPart(m_index, it.key(), it.value(), next, &next))
            return false;
    }
    emit writeRequested(float(next));
    return true;
}

bool GimbalParameter::revert()
{
    // The gimbal's own number: no limit check, it held it a moment ago.
    if (!editable() || !m_hasInitial)
        return false;
    // Already a raw number, so it must not go through toRaw().
    emit writeRequested(m_initial);
    return true;
}

QString GimbalParameter::format(const QVariant &shown) const
{
    bool ok = false;
    const double v = shown.toDouble(&ok);
    if (!shown.isValid() || !ok || !std::isfinite(v))
        return QString();
    QString text = QString::number(v, 'f', m_decimals);
    // -0.04 with one decimal reads "-0.0": a sign on nothing.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
        text.remove(0, 1);
    return text;
}

bool GimbalParameter::acceptsTyping(const QString &text) const
{
    // Without limits this range stands in, which permits a minus sign and up to five whole digits.
    const double low = m_hasLimits ? m_min : -65535, high = m_hasLimits ? m_max : 65535;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('-'))) {
        if (low >= 0)
            return false;
        t.remove(0, 1);
    }
    // An empty field or a lone minus sign has to be accepted, or a number could not be begun.
    if (t.isEmpty())
        return true;
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    if (dot >= 0 && m_decimals == 0)
        return false;
    // A trailing point, as in "1.", passes when decimals are allowed, because its fraction is
    // still empty.
    if (fraction.size() > m_decimals)
        return false;
    for (const QChar c : whole + fraction)
        if (!c.isDigit())
            return false;
    // Bounded by the widest limit, so a value just past it can still be
    // typed and is held to the limit on commit.
    const double widest = std::max(std::fabs(low), std::fabs(high));
    // Counts digits and not size: with limits -5 to 100 the widest is 100, so "999" may be typed
    // and "1000" may not.
    return whole.size() <= QString::number(qint64(std::floor(widest))).size();
}

QVariant GimbalParameter::parseTyped(const QString &text) const
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return QVariant();
    const double f = std::pow(10.0, m_decimals);
    // With one decimal 1.26 becomes 12.6, then 13, then 1.3. The limits are applied after
    // rounding, so rounding cannot carry the result past them.
    double r = std::round(v * f) / f;
    if (m_hasLimits)
        r = std::min(std::max(r, m_min), m_max);
    // Negative zero equals 0 and is replaced by plain zero: -0.04 with one decimal rounds to -0.0.
    return r == 0 ? 0.0 : r;
}

QVariant GimbalParameter::stepped(const QVariant &shown, int direction) const
{
    bool ok = false;
    const double v = shown.toDouble(&ok);
    if (!ok)
        return QVariant();
    const double unit = 1 / std::pow(10.0, m_decimals);
    // Going through parseTyped() applies its rounding and limits to the step, so floating-point
    // residue does not build up: 1.3 plus 0.1 is passed as "1.400" and comes back as 1.4. A
    // direction of 0 steps up.
    return parseTyped(QString::number(v + (direction < 0 ? -unit : unit), 'f', m_decimals + 2));
}

void GimbalParameter::setHeld(float raw)
{
    const bool wasKnown = known();
    const bool before = editable();
    const bool same = m_has && raw == m_raw;
    m_raw = raw;
    m_has = true;
    // Only the first report while present sets the initial value; later ones leave it alone, so
    // revert() keeps its target.
    if (!m_hasInitial && m_present) {
        m_hasInitial = true;
        m_initial = raw;
        emit initialValueChanged();
    }
    if (!same || !wasKnown) {
        emit valueChanged();
        // During a write state() is Writing both before and after, so there is nothing to
        // announce.
        if (!wasKnown && m_writeState != Writing)
            emit stateChanged();
    }
    announceEditable(before);
}

void GimbalParameter::setPresent(bool present)
{
    if (present == m_present)
        return;
    const bool before = editable();
    const State was = state();
    m_present = present;
    // Without a held value known() is false either way, so the shown value has not changed.
    if (m_has)
        emit valueChanged();
    if (state() != was)
        emit stateChanged();
    announceEditable(before);
}

void GimbalParameter::setWritable(bool writable)
{
    const bool before = editable();
    m_writable = writable;
    announceEditable(before);
}

void GimbalParameter::forget()
{
    const bool before = editable();
    const bool had = m_has;
    // m_present and m_writable are left alone: they describe the connection, not the value. With
    // the initial value dropped as well, the next report received while present becomes the new
    // one.
    m_has = false;
    m_raw = 0;
    const bool hadInitial = m_hasInitial;
    m_hasInitial = false;
    m_writeState = InStep;
    m_reason.clear();
    if (had)
        emit valueChanged();
    if (hadInitial)
        emit initialValueChanged();
    emit stateChanged();
    announceEditable(before);
}

void GimbalParameter::setWriteState(State state, const QString &reason, float target)
{
    // The target matters only while writing: a second write with another target must notify, since
    // target() is shown, while in other states a different target changes nothing visible.
    if (state == m_writeState && reason == m_reason && (state != Writing || target == m_target))
        return;
    m_writeState = state;
    m_reason = reason;
    m_target = target;
    emit stateChanged();
}

void GimbalParameter::announceEditable(bool before)
{
    // The flags behind editable() change in several places; comparing the result before and after
    // gives one signal per real change and none when they cancel out.
    if (editable() != before)
        emit editableChanged();
}
