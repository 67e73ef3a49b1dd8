/*
 * Copies changes of the gimbal model into fixed slot numbers of one flat list. The constructor
 * fills the list and then connects each change signal to the handler for its slots, which reads
 * the current state from the model. Telemetry that is not known leaves its slots as they were,
 * whereas a parameter without a value is set back to kNoValue. The remote channel slots depend on
 * other parameters and on slot 159, so rc() looks those up again each time it runs.
 */
#include "session/BufferMirror.h"

#include "session/Gimbal.h"
#include "session/ParameterTable.h"

namespace {

// Where the value of a selected remote channel is shown: the parameter that
// selects the channel (counted from 1 on the screens) and the slots.
struct RcRoute
{
    int selector; // parameter index, -1: the camera zoom channel slot
    int valueSlots[3];
    // How many entries of valueSlots are in use. Without it the padding zeros of the zoom route
    // would overwrite slot 0, which holds the motors flag.
    int valueSlotCount;
};

constexpr int kZoomChannelSlot = 159;
const RcRoute kRcRoutes[] = {
    {39, {66, 88, 110}, 3}, // SBUS_PITCH_CHAN: tilt
    {40, {70, 93, 114}, 3}, // SBUS_ROLL_CHAN: roll
    {41, {74, 98, 118}, 3}, // SBUS_YAW_CHAN: pan
    {42, {62, 82, 106}, 3}, // SBUS_MODE_CHAN: mode
    {4, {60, 79, 104}, 3},  // PITCH_D: tilt speed
    {10, {64, 85, 108}, 3}, // YAW_D: pan speed
    {-1, {160, 0, 0}, 1},   // camera zoom
};

constexpr int kDebugSlots[] = {11, 12, 13, 14, 15, 16, 17, 18, 190, 191, 192, 193, 194, 195};

// A channel number from 1 to 18, 0 for anything else.
int channelNumber(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // 3.0 gives channel 3 and 2.5 gives 0. A slot still at kNoValue, -256, also gives 0 and so
    // selects no channel.
    if (!ok || d != int(d) || d < 1 || d > 18)
        return 0;
    return int(d);
}

} // namespace

BufferMirror::BufferMirror(Gimbal *gimbal, QObject *parent)
    : QObject(parent)
    , m_gimbal(gimbal)
{
    // The list gets its full length here, before any handler can run: put() ignores slots past the
    // end, and the index operator needs an entry that exists.
    m_buffer.reserve(kSize);
    for (int i = 0; i < kSize; ++i)
        m_buffer.append(kNoValue);
    // The serial and Wi-Fi connection flags.
    m_buffer[143] = false;
    m_buffer[144] = false;
    // Connecting copies nothing by itself. What the model already held reaches the slots with its
    // next change signal.
    connect(gimbal, &Gimbal::parameterChanged, this, &BufferMirror::parameter);
    connect(gimbal->status(), &StatusTelemetry::changed, this, &BufferMirror::status);
    connect(gimbal->mode(), &ModeTelemetry::changed, this, &BufferMirror::mode);
    connect(gimbal->battery(), &BatteryTelemetry::changed, this, &BufferMirror::battery);
    connect(gimbal->attitude(), &AttitudeTelemetry::changed, this, &BufferMirror::attitude);
    connect(gimbal->imu(), &ImuTelemetry::changed, this, &BufferMirror::imu);
    connect(gimbal->encoders(), &EncoderTelemetry::changed, this, &BufferMirror::encoders);
    connect(gimbal->debug(), &DebugTelemetry::changed, this, &BufferMirror::debug);
    connect(gimbal->rc(), &RcTelemetry::changed, this, &BufferMirror::rc);
    connect(gimbal, &Gimbal::identityChanged, this, &BufferMirror::identity);
    connect(gimbal, &Gimbal::modulesChanged, this, &BufferMirror::modules);
}

void BufferMirror::put(int slot, const QVariant &value)
{
    if (slot >= 0 && slot < m_buffer.size())
        m_buffer[slot] = value;
}

void BufferMirror::parameter(int index)
{
    const GimbalParameter *p = m_gimbal->paramAt(index);
    if (p->hasValue()) {
        ParameterTable::spread(index, p->raw(), m_buffer);
        return;
    }
    // One parameter can show in several slots, and all of them are reset so that no screen keeps
    // an outdated number.
    for (int slot : ParameterTable::slotsOf(index))
        put(slot, kNoValue);
}

void BufferMirror::status()
{
    // Unknown telemetry keeps its last slots; the screens mask them while
    // no gimbal is connected.
    const StatusTelemetry *s = m_gimbal->status();
    if (!s->known())
        return;
    put(0, s->motorsOn());
    put(133, s->imuError());
    put(kTiltErrorSlot, s->tiltError());
    put(131, s->rollError());
    put(132, s->panError());
    put(150, s->invertedMountError());
    put(151, s->homeSearchError());
    // While the ports are not known, slots 18, 200 and 201 are left untouched.
    if (s->portsKnown()) {
        put(18, s->load());
        put(200, s->com2Error());
        // Port 4 is reported only together with a port 2 fault.
        if (s->com2Error())
            put(201, s->com4Error());
    }
}

void BufferMirror::mode()
{
    if (m_gimbal->mode()->known())
        put(kModeSlot, m_gimbal->mode()->mode());
}

void BufferMirror::battery()
{
    const BatteryTelemetry *b = m_gimbal->battery();
    if (!b->known())
        return;
    put(128, b->raw());
    put(129, b->good());
}

void BufferMirror::attitude()
{
    const AttitudeTelemetry *a = m_gimbal->attitude();
    if (!a->known())
        return;
    // Slots 2 to 10 are grouped by axis, not by source: tilt has 2 to 4, roll 5 to 7 and pan 8 to
    // 10, each in the order attitude, IMU delta, encoder.
    put(2, a->tilt());
    put(5, a->roll());
    put(8, a->pan());
}

void BufferMirror::imu()
{
    const ImuTelemetry *i = m_gimbal->imu();
    if (!i->known())
        return;
    put(3, i->tiltDelta());
    put(6, i->rollDelta());
    put(9, i->panDelta());
    put(173, i->imuType());
}

void BufferMirror::encoders()
{
    const EncoderTelemetry *e = m_gimbal->encoders();
    if (!e->known())
        return;
    put(4, e->tilt());
    put(7, e->roll());
    put(10, e->pan());
}

void BufferMirror::debug()
{
    const QVariantList values = m_gimbal->debug()->values();
    // Position decides the slot: value 0 goes to slot 11 and value 8 to slot 190. Values beyond
    // the table are dropped, and an invalid one leaves its slot alone.
    for (int i = 0; i < values.size() && i < int(sizeof(kDebugSlots) / sizeof(kDebugSlots[0])); ++i) {
        if (values.at(i).isValid())
            put(kDebugSlots[i], values.at(i));
    }
}

void BufferMirror::rc()
{
    const RcTelemetry *rc = m_gimbal->rc();
    if (!rc->known())
        return;
    // If parameter 39 is shown as 3, the value of channel 3 goes to slots 66, 88 and 110. A route
    // without a valid channel is skipped and its slots keep their last value.
    for (const RcRoute &route : kRcRoutes) {
        // The zoom route has no selecting parameter, so its channel number is taken from the
        // buffer itself.
        QVariant selected = m_buffer.value(kZoomChannelSlot);
        if (route.selector >= 0) {
            const GimbalParameter *p = m_gimbal->paramAt(route.selector);
            selected = p->hasValue() ? QVariant(p->toShown(p->raw())) : QVariant();
        }
        const int channel = channelNumber(selected);
        if (channel == 0)
            continue;
        for (int i = 0; i < route.valueSlotCount; ++i)
            put(route.valueSlots[i], rc->channel(channel).toInt());
    }
}

void BufferMirror::identity()
{
    if (m_gimbal->lastSystemId() >= 0) {
        put(140, m_gimbal->lastSystemId());
        put(196, m_gimbal->lastBaseMode());
    }
    const QStringList words = m_gimbal->lastUniqueId().split(QStringLiteral(" - "));
    // Only an ID of exactly six words is split, three to a slot. Slot 138 keeps a trailing
    // separator, so 138 followed by 139 reads as the whole ID.
    if (words.size() == 6) {
        put(138, QStringLiteral("%1 - %2 - %3 - ").arg(words.at(0), words.at(1), words.at(2)));
        put(139, QStringLiteral("%1 - %2 - %3").arg(words.at(3), words.at(4), words.at(5)));
    }
}

void BufferMirror::modules()
{
    const QStringList &m = m_gimbal->lastModules();
    for (int i = 0; i < m.size(); ++i) {
        // The position in the list sets the slot, the first at 177 and the third at 179, so an
        // empty entry is skipped without moving the others.
        if (!m.at(i).isEmpty())
            put(177 + i, m.at(i));
    }
}
