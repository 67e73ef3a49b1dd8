// The codec against frames made by an independent MAVLink implementation:
// every reference frame decodes to its fields, and encoding those fields with
// the same identity and sequence gives exactly the reference bytes.

#include "MavlinkTestUtil.h"
#include "support/TestEnv.h"

#include "mavlink/MessageTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>
#include <type_traits>

using namespace mavlink;

namespace {

// Runs the codec in both directions over reference frames stored as one JSON object per line. The
// frames are loaded once into a shared list, and the test cases carry indexes into it, so loading
// has to come first. A switch on the message id picks the typed struct, whose visit() hands field
// names and values to a functor that compares, sets or maps them. Frames that carry "payloadHex"
// are treated as the gimbal's own layouts and checked byte for byte, while the others are checked
// by field name.
struct Vector
{
    QJsonObject json;
    QJsonObject fields; // with "params" spread into param1..param7
    QByteArray bytes;
    bool version1 = false;
};

QList<Vector> loadVectors()
{
    QList<Vector> out;
    QFile f(TestEnv::vectorPath("mavlink-frames.jsonl"));
    // A file that cannot be opened gives an empty list, which initTestCase then reports through
    // its count check.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty())
            continue;
        Vector v;
        v.json = QJsonDocument::fromJson(line).object();
        v.bytes = QByteArray::fromHex(v.json.value("hex").toString().toLatin1());
        v.version1 = v.json.value("framing").toInt() == 1;
        v.fields = v.json.value("fields").toObject();
        // take() removes the "params" key as well as reading it. If it stayed, the decode test
        // would report it as a field nobody checked. Numbering starts at 1, so params[0] becomes
        // param1.
        if (v.fields.contains("params")) {
            const QJsonArray params = v.fields.take("params").toArray();
            for (int i = 0; i < params.size(); ++i)
                v.fields.insert(QString("param%1").arg(i + 1), params.at(i));
        }
        out.append(v);
    }
    return out;
}

// Compares the fields a vector lists with a typed message; records what it consumed.
struct FieldCheck
{
    // Refers to the caller's object without copying it, so the vector must outlive the check.
    const QJsonObject &fields;
    // Names found in the vector, whether or not they matched. The decode test uses them to spot
    // listed fields that the typed message never visited.
    QStringList consumed;
    QStringList mismatches;

    template <class T> void operator()(const char *name, const T &value)
    {
        if (!fields.contains(name))
            return;
        consumed << name;
        const double want = fields.value(name).toDouble();
        // The wanted value is narrowed to float first, because a 32-bit field cannot hold the full
        // JSON double. The tolerance is relative above 1 and absolute below: 0.001 for 1000,
        // 0.000001 for 0.5. Integer fields must match exactly.
        const bool same = std::is_floating_point<T>::value
            ? std::fabs(double(value) - double(float(want))) <= 1e-6 * std::max(1.0, std::fabs(want))
            : double(value) == want;
        if (!same)
            mismatches << QString("%1: %2, want %3").arg(name).arg(double(value)).arg(want);
    }
    // Overload resolution prefers this to the general array version for char arrays, so text
    // fields are compared as strings rather than as lists of numbers.
    template <std::size_t N> void operator()(const char *name, const char (&value)[N])
    {
        if (!fields.contains(name))
            return;
        consumed << name;
        if (text(value) != fields.value(name).toString().toLatin1())
            mismatches << QString("%1: %2").arg(name, QString::fromLatin1(text(value)));
    }
    template <class T, std::size_t N> void operator()(const char *name, const T (&value)[N])
    {
        // A numeric array may be listed as a hex string under name_hex, as a JSON array under its
        // plain name, or as both, and each form present is checked. The hex form compares the
        // whole array, so a shorter string is a mismatch.
        const QString hexName = QString(name) + "_hex";
        if (fields.contains(hexName)) {
            consumed << hexName;
            const QByteArray want = QByteArray::fromHex(fields.value(hexName).toString().toLatin1());
            const QByteArray got(reinterpret_cast<const char *>(value), int(sizeof(value)));
            if (got != want)
                mismatches << QString("%1: %2").arg(hexName, QString(got.toHex()));
        }
        if (!fields.contains(name))
            return;
        consumed << name;
        const QJsonArray want = fields.value(name).toArray();
        // The lengths must agree before the loop, which indexes the JSON array up to N.
        if (want.size() != int(N)) {
            mismatches << QString("%1: %2 elements, want %3").arg(name).arg(N).arg(want.size());
            return;
        }
        for (std::size_t i = 0; i < N; ++i)
            if (double(value[i]) != want.at(int(i)).toDouble())
                mismatches << QString("%1[%2]: %3").arg(name).arg(i).arg(double(value[i]));
    }
};

// Sets the fields a vector lists into a typed message.
struct FieldSet
{
    const QJsonObject &fields;
    // A field the vector does not list keeps the value it already has. Callers rely on this:
    // encodesReferenceFrame starts from the reference payload, listedFieldsEncodeAlone from a
    // default message.
    template <class T> void operator()(const char *name, T &value)
    {
        if (fields.contains(name))
            value = static_cast<T>(fields.value(name).toDouble());
    }
    template <std::size_t N> void operator()(const char *name, char (&value)[N])
    {
        if (fields.contains(name))
            setText(value, fields.value(name).toString().toLatin1());
    }
    template <class T, std::size_t N> void operator()(const char *name, T (&value)[N])
    {
        const QString hexName = QString(name) + "_hex";
        if (fields.contains(hexName)) {
            const QByteArray b = QByteArray::fromHex(fields.value(hexName).toString().toLatin1());
            // The hex string may be shorter than the array, so the array is cleared first and no
            // earlier bytes remain behind the copied ones. A longer string is cut to the array
            // size.
            std::memset(value, 0, sizeof(value));
            std::memcpy(value, b.constData(), std::min<std::size_t>(sizeof(value), std::size_t(b.size())));
        }
        if (fields.contains(name)) {
            const QJsonArray a = fields.value(name).toArray();
            // Stops at the shorter of the two, so elements past the end of the JSON array keep
            // their values.
            for (std::size_t i = 0; i < N && int(i) < a.size(); ++i)
                value[i] = static_cast<T>(a.at(int(i)).toDouble());
        }
    }
};

// Which field covers each payload byte.
struct FieldOffsets
{
    // Holds one name per byte in visiting order, so a uint32_t field adds four equal entries. The
    // index serves as a payload offset, which requires visit() to go through the fields in wire
    // order without gaps.
    QStringList byteOwner;
    template <class T> void operator()(const char *name, const T &)
    {
        // An array binds here as a whole, so sizeof(T) is the size of all its elements.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            byteOwner << QString(name);
    }
};

// Calls f with a default instance of the typed message for a standard id.
template <class F> bool withType(uint32_t msgid, F &&f)
{
    // Turns a run-time id into a compile-time type: f is a generic lambda, instantiated for each
    // struct below. For other ids f is not called and the result is false, so callers must check
    // it. A new typed message needs a case here before vectors can use it.
    switch (msgid) {
    case Heartbeat::kId:
        f(Heartbeat());
        return true;
    case SysStatus::kId:
        f(SysStatus());
        return true;
    case AuthKey::kId:
        f(AuthKey());
        return true;
    case ParamRequestRead::kId:
        f(ParamRequestRead());
        return true;
    case ParamRequestList::kId:
        f(ParamRequestList());
        return true;
    case ParamValue::kId:
        f(ParamValue());
        return true;
    case ParamSet::kId:
        f(ParamSet());
        return true;
    case GpsRawInt::kId:
        f(GpsRawInt());
        return true;
    case RawImu::kId:
        f(RawImu());
        return true;
    case Attitude::kId:
        f(Attitude());
        return true;
    case RcChannels::kId:
        f(RcChannels());
        return true;
    case RequestDataStream::kId:
        f(RequestDataStream());
        return true;
    case CommandLong::kId:
        f(CommandLong());
        return true;
    case CommandAck::kId:
        f(CommandAck());
        return true;
    case FileTransferProtocol::kId:
        f(FileTransferProtocol());
        return true;
    case LogRequestData::kId:
        f(LogRequestData());
        return true;
    case LogData::kId:
        f(LogData());
        return true;
    case LogRequestEnd::kId:
        f(LogRequestEnd());
        return true;
    case SerialControl::kId:
        f(SerialControl());
        return true;
    case MountStatus::kId:
        f(MountStatus());
        return true;
    case Debug::kId:
        f(Debug());
        return true;
    default:
        return false;
    }
}

// The gimbal's own definitions, read from their raw payloads.
template <class F> bool withGimbalType(uint32_t msgid, bool version1, F &&f)
{
    // The framing version is tested before the id because an id can mean different layouts: a
    // version 1 frame with the id of MountStatus is read here as a UniqueDeviceId.
    if (version1) {
        switch (msgid) {
        case MountStatus::kId:
            f(UniqueDeviceId());
            return true;
        case LegacyControl::kId:
            f(LegacyControl());
            return true;
        case LegacyUniqueIdRequest::kId:
            f(LegacyUniqueIdRequest());
            return true;
        case LegacyCalibration::kId:
            f(LegacyCalibration());
            return true;
        default:
            return false;
        }
    }
    switch (msgid) {
    case GimbalRcValues::kId:
        f(GimbalRcValues());
        return true;
    case GimbalCompactStatus::kId:
        f(GimbalCompactStatus());
        return true;
    case GimbalDebugValues::kId:
        f(GimbalDebugValues());
        return true;
    default:
        return false;
    }
}

} // namespace

class TestMavlinkVectors : public QObject
{
    Q_OBJECT

    QList<Vector> m_vectors;

    // The cases carry an index instead of the vector itself. With listedFieldsOnly set, vectors
    // without named fields are left out, since there is nothing to set from them.
    void addRows(bool listedFieldsOnly = false)
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_vectors.size(); ++i)
            if (!listedFieldsOnly || !m_vectors[i].fields.isEmpty())
                QTest::newRow(m_vectors[i].json.value("name").toString().toUtf8()) << i;
    }

private slots:
    // Qt Test calls this before any _data slot, so addRows finds the list filled. If it fails, the
    // other tests do not run.
    void initTestCase()
    {
        m_vectors = loadVectors();
        QVERIFY2(m_vectors.size() > 40, "reference frames missing");
    }

    void decodesReferenceFrame_data() { addRows(); }
    void decodesReferenceFrame()
    {
        QFETCH(int, index);
        const Vector &v = m_vectors[index];
        MavlinkChannel channel;
        // MAVLink mixes a per-message byte into the checksum. The channel is told the version 1
        // value for this id before it sees any bytes of the frame.
        channel.setVersion1CrcExtra(LegacyUniqueIdRequest::kId, LegacyUniqueIdRequest::kCrcExtra);
        const QList<mavlink_message_t> got = MavTest::decodeBlocks(channel, {v.bytes});
        // Exactly one message must come out. The check also guards first(), since QCOMPARE leaves
        // the function when it fails.
        QCOMPARE(got.size(), 1);
        const mavlink_message_t &m = got.first();
        QCOMPARE(int(m.magic), v.version1 ? 0xFE : 0xFD);
        QCOMPARE(int(m.sysid), v.json.value("sysid").toInt());
        QCOMPARE(int(m.compid), v.json.value("compid").toInt());
        QCOMPARE(int(m.seq), v.json.value("seq").toInt());
        QCOMPARE(int(m.msgid), v.json.value("msgid").toInt());
        // Writing the decoded message out again must restore the input, which covers the header,
        // payload length and checksum along with the fields.
        QCOMPARE(MavlinkFrame::toBytes(m).toHex(), v.bytes.toHex());

        if (v.json.contains("payloadHex")) {
            const QByteArray raw = QByteArray::fromHex(v.json.value("payloadHex").toString().toLatin1());
            // Version 2 cuts trailing zero bytes on the wire, so raw may be longer than what was
            // sent. Comparing all of raw.size() also checks that the decoded payload is zero
            // there.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.payload), raw.size()).toHex(), raw.toHex());
            const bool known = withGimbalType(m.msgid, v.version1, [&](auto typed) {
                using M = decltype(typed);
                mavlink_message_t back;
                // UniqueDeviceId shares its id with MountStatus and has its own pair of conversion
                // methods for version 1, so it cannot take the general unpack and pack route.
                if constexpr (std::is_same<M, UniqueDeviceId>::value) {
                    UniqueDeviceId::fromMountStatusV1(m).packMountStatusV1(back);
                } else {
                    // A failing QCOMPARE in here returns from the lambda alone. The failure is
                    // already recorded, and the outer function goes on to check known.
                    QCOMPARE(wireLength<M>(), std::size_t(raw.size()));
                    M::unpack(m).pack(back);
                }
                QCOMPARE(int(back.len), raw.size());
                QCOMPARE(QByteArray(reinterpret_cast<const char *>(back.payload), raw.size()).toHex(), raw.toHex());
            });
            QVERIFY2(known, "no typed layout for this gimbal message");
            return;
        }

        QStringList consumed, mismatches;
        const bool known = withType(m.msgid, [&](auto typed) {
            using M = decltype(typed);
            const M decoded = M::unpack(m);
            FieldCheck check{v.fields, {}, {}};
            M::visit(decoded, check);
            // The check object lives inside the lambda, so its results are copied out for the
            // checks after it.
            consumed = check.consumed;
            mismatches = check.mismatches;
        });
        QVERIFY2(known, "no typed message for this id");
        // For this id the vector names the fields of ModuleInfo, which are packed inside the
        // AuthKey message. They are compared through ModuleInfo and added to consumed by hand, or
        // the last loop would report them as unchecked.
        if (m.msgid == AuthKey::kId) {
            const ModuleInfo info = ModuleInfo::fromMessage(m);
            QCOMPARE(double(info.module_id), v.fields.value("module_id").toDouble());
            QCOMPARE(double(info.version), v.fields.value("version").toDouble());
            QCOMPARE(double(info.type), v.fields.value("type").toDouble());
            QCOMPARE(double(info.selector), v.fields.value("selector").toDouble());
            QCOMPARE(QString::fromLatin1(info.name), v.fields.value("name").toString());
            consumed << "module_id"
                     << "version"
                     << "type"
                     << "selector"
                     << "name";
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
        // FieldCheck silently passes over fields the vector does not list. This loop covers the
        // other direction: a listed name that no typed field answers to, such as a misspelt one,
        // fails the test.
        for (const QString &key : v.fields.keys())
            QVERIFY2(consumed.contains(key), qPrintable("field not checked: " + key));
    }

    void encodesReferenceFrame_data() { addRows(); }
    void encodesReferenceFrame()
    {
        QFETCH(int, index);
        const Vector &v = m_vectors[index];
        const uint32_t msgid = uint32_t(v.json.value("msgid").toInt());
        const auto sysid = uint8_t(v.json.value("sysid").toInt());
        const auto compid = uint8_t(v.json.value("compid").toInt());
        const auto seq = uint8_t(v.json.value("seq").toInt());

        // The reference payload, as far as it is on the wire, is where unlisted
        // fields come from; the listed fields are then set from the vector.
        const int headerLength = v.version1 ? 6 : 10;
        const QByteArray wirePayload = v.bytes.mid(headerLength, v.bytes.size() - headerLength - 2);
        const QByteArray raw = v.json.contains("payloadHex")
            ? QByteArray::fromHex(v.json.value("payloadHex").toString().toLatin1())
            : wirePayload;
        const auto *rawBytes = reinterpret_cast<const uint8_t *>(raw.constData());

        mavlink_message_t msg;
        bool known = false;
        if (v.json.contains("payloadHex")) {
            known = withGimbalType(msgid, v.version1, [&](auto typed) {
                using M = decltype(typed);
                const M m = decodeFields<M>(rawBytes, std::size_t(raw.size()));
                if constexpr (std::is_same<M, UniqueDeviceId>::value)
                    m.packMountStatusV1(msg);
                else
                    m.pack(msg);
            });
        } else {
            known = withType(msgid, [&](auto typed) {
                using M = decltype(typed);
                M m = decodeFields<M>(rawBytes, std::size_t(raw.size()));
                // toAuthKey replaces the whole message, so nothing of the reference payload is
                // carried over and the bytes come from the five listed values.
                if constexpr (std::is_same<M, AuthKey>::value) {
                    ModuleInfo info;
                    info.module_id = uint32_t(v.fields.value("module_id").toDouble());
                    info.version = uint16_t(v.fields.value("version").toInt());
                    info.type = uint16_t(v.fields.value("type").toInt());
                    info.selector = uint8_t(v.fields.value("selector").toInt());
                    info.name = v.fields.value("name").toString().toLatin1();
                    m = info.toAuthKey();
                } else {
                    FieldSet set{v.fields};
                    M::visit(m, set);
                }
                m.pack(msg);
            });
        }
        QVERIFY2(known, "no typed message for this id");

        // -1 means the vector gives no CRC extra, which keeps it apart from a real value of 0.
        const int legacyExtra = v.json.contains("crcExtra") ? v.json.value("crcExtra").toInt() : -1;
        const MessageTable::Row *row = MessageTable::find(msgid);
        // The vector's own CRC extra is used when the table has no row for the id or holds a
        // different value. Id 158 in version 1 is exempt: its row holds 134 while version 1 uses
        // 152, so it would look like a mismatch, but finalize() is meant to be tested on it.
        if (legacyExtra >= 0 && (!row || row->crcExtra != legacyExtra) && !(v.version1 && msgid == 158))
            MavlinkFrame::finalizeWith(msg, sysid, compid, seq, v.version1, uint8_t(legacyExtra));
        else
            MavlinkFrame::finalize(msg, sysid, compid, seq, v.version1);
        // Comparing hex text makes a failure readable, and equality covers the whole frame
        // including the checksum.
        QCOMPARE(MavlinkFrame::toBytes(msg).toHex(), v.bytes.toHex());
    }

    // Encoding only the listed fields into a fresh message: every byte that
    // differs from the reference belongs to a field the vector does not list
    // (the reference fills some of those with values of its own).
    // (The gimbal's own definitions come as raw payloads and are covered above.)
    void listedFieldsEncodeAlone_data() { addRows(true); }
    // Complements encodesReferenceFrame, where a field that the setter missed could still come out
    // right because the message was first filled from the reference payload. Here nothing is
    // filled in beforehand.
    void listedFieldsEncodeAlone()
    {
        QFETCH(int, index);
        const Vector &v = m_vectors[index];
        const uint32_t msgid = uint32_t(v.json.value("msgid").toInt());
        const int headerLength = v.version1 ? 6 : 10;
        const QByteArray wire = v.bytes.mid(headerLength, v.bytes.size() - headerLength - 2);
        QStringList differing;
        const bool known = withType(msgid, [&](auto typed) {
            using M = decltype(typed);
            M m;
            FieldSet set{v.fields};
            M::visit(m, set);
            mavlink_message_t msg;
            m.pack(msg);
            FieldOffsets owners;
            M::visit(m, owners);
            for (int i = 0; i < owners.byteOwner.size(); ++i) {
                // Bytes past the end of the wire payload count as 0, because version 2 drops
                // trailing zeros. With a 33-byte layout and 30 bytes on the wire, bytes 30 to 32
                // are expected to be 0.
                const uint8_t want = i < wire.size() ? uint8_t(wire.at(i)) : 0;
                if (msg.payload[i] != want)
                    differing << owners.byteOwner.at(i);
            }
        });
        QVERIFY(known);
        // Names were collected per byte, so a field with several wrong bytes appears several
        // times.
        differing.removeDuplicates();
        // A differing byte is accepted if its field is unlisted. Both spellings are looked up,
        // since an array may be listed under its _hex name.
        for (const QString &name : differing)
            QVERIFY2(!v.fields.contains(name) && !v.fields.contains(name + "_hex"),
                     qPrintable("listed field encoded wrongly: " + name));
    }

    // The file-transfer header of the module update, built through its typed
    // layout, gives the reference create request (size 441 = B9 01 00 00).
    void fileTransferCreateRequest()
    {
        // The loop does not stop at a match, so the last file-transfer vector is used. The pointer
        // refers into m_vectors, which is not changed after initTestCase.
        const Vector *v = nullptr;
        for (const Vector &c : m_vectors)
            if (c.json.value("msgid").toInt() == int(FileTransferProtocol::kId))
                v = &c;
        QVERIFY(v);
        FileTransferHeader request;
        request.seq_number = 3;
        request.opcode = FileTransferHeader::CreateFile;
        // The size covers seven data bytes: the four of the value 441 and three zeros after it, as
        // the final check spells out.
        request.size = 7;
        wire::putValue<uint32_t>(request.data, 441);
        FileTransferProtocol ftp;
        ftp.target_system = 1;
        ftp.target_component = 154;
        // Copies the finished header into the outer message, so the header fields must be set
        // before this call.
        request.writeTo(ftp);
        mavlink_message_t msg;
        ftp.pack(msg);
        // The sequence number comes from the vector because it is part of both the header and the
        // checksum. The sender ids are fixed here and must equal those in the reference frame.
        MavlinkFrame::finalize(msg, 240, 250, uint8_t(v->json.value("seq").toInt()), false);
        QCOMPARE(MavlinkFrame::toBytes(msg).toHex(), v->bytes.toHex());

        // Reads the header back from the packed message, so both directions of the embedded layout
        // are tested.
        const FileTransferHeader back = FileTransferHeader::fromMessage(FileTransferProtocol::unpack(msg));
        QCOMPARE(int(back.seq_number), 3);
        // Compared with the number instead of CreateFile, which pins the value the enumerator has
        // on the wire.
        QCOMPARE(int(back.opcode), 6);
        QCOMPARE(int(back.size), 7);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(back.data), 7).toHex(), QByteArray("b9010000000000"));
    }
};

QTEST_GUILESS_MAIN(TestMavlinkVectors)
#include "tst_mavlink_vectors.moc"
