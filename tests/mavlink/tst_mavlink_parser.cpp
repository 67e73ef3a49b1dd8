// The parser and the framing of one channel: frames across
// block boundaries, bad input between good frames, the checksum rules,
// signed frames, zero-completion, and the finalize rules.

#include "MavlinkTestUtil.h"

#include "mavlink/MessageTable.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace mavlink;
using namespace MavTest;

namespace {

QByteArray paramValueFrame(uint8_t seq)
{
    ParamValue pv;
    pv.param_value = 40.7f;
    pv.param_count = 90;
    pv.param_index = seq;
    setText(pv.param_id, "PITCH_P");
    pv.param_type = 9;
    return frame(pv, 10, 154, seq);
}

QByteArray attitudeFrameV1(uint8_t seq)
{
    Attitude a;
    a.time_boot_ms = 1000u + seq;
    a.roll = 0.25f;
    a.yaw = -1.5f;
    return frame(a, 10, 154, seq, true);
}

QList<int> seqs(const QList<mavlink_message_t> &frames)
{
    QList<int> out;
    for (const mavlink_message_t &m : frames)
        out << m.seq;
    return out;
}

// A version-2 frame with the given raw header fields and a checksum made with crcExtra.
QByteArray rawV2(uint8_t incompat, uint32_t msgid, const QByteArray &payload, uint8_t crcExtra, uint8_t seq = 1)
{
    QByteArray f;
    f.append(char(0xFD)).append(char(payload.size())).append(char(incompat)).append(char(0));
    f.append(char(seq)).append(char(10)).append(char(154));
    f.append(char(msgid & 0xFF)).append(char((msgid >> 8) & 0xFF)).append(char((msgid >> 16) & 0xFF));
    f.append(payload).append(2, '\0');
    return withCrcExtra(f, crcExtra);
}

QByteArray rawV1(uint8_t msgid, const QByteArray &payload, uint8_t crcExtra, uint8_t seq = 1)
{
    QByteArray f;
    f.append(char(0xFE)).append(char(payload.size())).append(char(seq)).append(char(10)).append(char(154));
    f.append(char(msgid)).append(payload).append(2, '\0');
    return withCrcExtra(f, crcExtra);
}

} // namespace

class TestMavlinkParser : public QObject
{
    Q_OBJECT

private slots:
    void severalFramesInOneBlock()
    {
        const QByteArray block = heartbeatFrame(10, 154, 1) + attitudeFrameV1(2) + paramValueFrame(3)
            + heartbeatFrame(10, 154, 4, true);
        const QList<mavlink_message_t> got = decode(block);
        QCOMPARE(seqs(got), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(int(got[1].magic), 0xFE);
        QCOMPARE(Attitude::unpack(got[1]).yaw, -1.5f);
        QCOMPARE(text(ParamValue::unpack(got[2]).param_id), QByteArray("PITCH_P"));
    }

    // The published check value of CRC-16/MCRF4XX, MAVLink's X.25 checksum.
    void checksumCheckValue()
    {
        const QByteArray digits("123456789");
        QCOMPARE(X25Crc::calculate(reinterpret_cast<const uint8_t *>(digits.constData()), 9), uint16_t(0x6F91));
        uint16_t crc = X25Crc::initial;
        for (char c : digits)
            X25Crc::accumulate(uint8_t(c), crc);
        QCOMPARE(crc, uint16_t(0x6F91));
    }

    void frameSplitAcrossBlocks()
    {
        const QByteArray stream = paramValueFrame(1) + attitudeFrameV1(2) + heartbeatFrame(10, 154, 3);
        for (int cut = 0; cut <= stream.size(); ++cut) {
            MavlinkChannel channel;
            const QList<mavlink_message_t> got = decodeBlocks(channel, {stream.left(cut), stream.mid(cut)});
            QVERIFY2(seqs(got) == (QList<int>{1, 2, 3}), qPrintable(QString("cut at %1").arg(cut)));
        }
        // One byte per block.
        MavlinkChannel channel;
        QList<QByteArray> bytes;
        for (char c : stream)
            bytes << QByteArray(1, c);
        QCOMPARE(seqs(decodeBlocks(channel, bytes)), (QList<int>{1, 2, 3}));
    }

    // Whatever sits between good frames, every good frame is decoded, in order.
    void badInputBetweenGoodFrames_data()
    {
        QTest::addColumn<QByteArray>("bad");
        const QByteArray good = paramValueFrame(99);
        QByteArray badCrc = good;
        badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
        QByteArray badPayload = good;
        badPayload[12] = char(badPayload.at(12) ^ 0x40);

        QTest::newRow("garbage") << hex("0102030405060708090a0b0c0d0e0f10");
        QTest::newRow("start markers in garbage") << hex("fdfefd00fe01fdfd0203fe");
        QTest::newRow("truncated v2 header") << good.left(5);
        QTest::newRow("truncated v2 frame") << good.left(good.size() - 3);
        QTest::newRow("truncated v1 frame") << attitudeFrameV1(98).left(20);
        QTest::newRow("bad checksum") << badCrc;
        QTest::newRow("corrupted payload") << badPayload;
        QTest::newRow("unknown incompatibility flag") << rawV2(0x02, 0, hex("000000000600000403"), 50);
        QTest::newRow("unknown message id") << rawV2(0, 3, hex("0102"), 7);
        QTest::newRow("longest length announced") << hex("fdff000001");
        QTest::newRow("v1 longest length announced") << hex("feff01");
        QTest::newRow("signed flag then truncation") << hex("fd0901000a");
        QTest::newRow("158 v1 with the table's extra") << rawV1(158, QByteArray(14, '\x05'), 134);
    }
    void badInputBetweenGoodFrames()
    {
        QFETCH(QByteArray, bad);
        QByteArray stream = heartbeatFrame(10, 154, 1) + bad;
        QList<int> want{1};
        // Enough good traffic after the bad bytes to complete any frame they announce.
        for (int s = 2; s < 14; ++s) {
            stream += (s % 3 == 0) ? attitudeFrameV1(uint8_t(s)) : paramValueFrame(uint8_t(s));
            want << s;
        }
        MavlinkChannel channel;
        QCOMPARE(seqs(decodeBlocks(channel, {stream})), want);
        // Split into small blocks, the result is the same.
        MavlinkChannel chunked;
        QList<QByteArray> blocks;
        for (int i = 0; i < stream.size(); i += 7)
            blocks << stream.mid(i, 7);
        QCOMPARE(seqs(decodeBlocks(chunked, blocks)), want);
    }

    // A handler that feeds the channel again (a peer answering at once) gets
    // those frames after the rest of the block, in order.
    void bytesFedFromAHandler()
    {
        MavlinkChannel channel;
        QList<int> got;
        const QByteArray block = heartbeatFrame(10, 154, 1) + heartbeatFrame(10, 154, 2);
        const QByteArray answer = attitudeFrameV1(50) + heartbeatFrame(10, 154, 51);
        const MavlinkChannel::FrameHandler handler = [&](const mavlink_message_t &m) {
            got << m.seq;
            if (m.seq == 1) {
                channel.parse(reinterpret_cast<const uint8_t *>(answer.constData()), std::size_t(answer.size()),
                              [&](const mavlink_message_t &a) { got << 100 + a.seq; });
                QCOMPARE(got, (QList<int>{1})); // not yet: the rest of the block comes first
            }
        };
        channel.parse(reinterpret_cast<const uint8_t *>(block.constData()), std::size_t(block.size()), handler);
        QCOMPARE(got, (QList<int>{1, 2, 150, 151}));
    }

    void randomBytesDoNotHideGoodFrames()
    {
        QRandomGenerator rng(20261220);
        for (int round = 0; round < 200; ++round) {
            QByteArray noise(int(rng.bounded(1, 600)), '\0');
            for (char &c : noise)
                c = char(rng.bounded(256));
            MavlinkChannel channel;
            const QByteArray good = paramValueFrame(200);
            // Far enough apart that no frame the noise announces can cover both copies.
            const QByteArray stream = noise + good + QByteArray(int(MAVLINK_MAX_PACKET_LEN), '\0') + good;
            const QList<mavlink_message_t> got = decodeBlocks(channel, {stream});
            QVERIFY2(!got.isEmpty(), qPrintable(QString("round %1").arg(round)));
            QCOMPARE(MavlinkFrame::toBytes(got.last()), good);
        }
    }

    void crcExtraOf158_data()
    {
        QTest::addColumn<bool>("version1");
        QTest::addColumn<int>("crcExtra");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("v1 with 152") << true << 152 << true;
        QTest::newRow("v1 with 134") << true << 134 << false;
        QTest::newRow("v2 with 134") << false << 134 << true;
        QTest::newRow("v2 with 152") << false << 152 << false;
    }
    void crcExtraOf158()
    {
        QFETCH(bool, version1);
        QFETCH(int, crcExtra);
        QFETCH(bool, accepted);
        const QByteArray payload = hex("0b00160021002c00370042000000");
        const QByteArray f = version1 ? rawV1(158, payload, uint8_t(crcExtra))
                                      : rawV2(0, 158, payload, uint8_t(crcExtra));
        const QList<mavlink_message_t> got = decode(f);
        QCOMPARE(got.size(), accepted ? 1 : 0);
        if (accepted && version1) {
            const UniqueDeviceId id = UniqueDeviceId::fromMountStatusV1(got.first());
            QCOMPARE(id.w[0], uint16_t(11));
            QCOMPARE(id.w[5], uint16_t(66));
        }
    }

    void legacyCrcExtraOnTheGimbalSide()
    {
        mavlink_message_t msg;
        LegacyUniqueIdRequest().pack(msg);
        MavlinkFrame::finalizeWith(msg, 240, LegacyUniqueIdRequest::kComponent, 5, true,
                                   LegacyUniqueIdRequest::kCrcExtra);
        const QByteArray f = MavlinkFrame::toBytes(msg);
        QCOMPARE(f.toHex(), QByteArray("fe0105f08c9d01") + f.right(2).toHex());
        QCOMPARE(decode(f).size(), 0); // the table's 157 is another message
        MavlinkChannel gimbal;
        gimbal.setVersion1CrcExtra(LegacyUniqueIdRequest::kId, LegacyUniqueIdRequest::kCrcExtra);
        const QList<mavlink_message_t> got = decodeBlocks(gimbal, {f});
        QCOMPARE(got.size(), 1);
        QCOMPARE(int(got.first().compid), 140);
        QCOMPARE(int(LegacyUniqueIdRequest::unpack(got.first()).value), 1);
        // Version 2 frames of the id keep the table's extra.
        QCOMPARE(decodeBlocks(gimbal, {rawV2(0, 157, hex("01"), 205)}).size(), 0);
    }

    void signedFrameAccepted()
    {
        const QByteArray signature = hex("0102030405060708090a0b0c0d");
        QByteArray f = rawV2(MAVLINK_IFLAG_SIGNED, 0, hex("000000001a00000402"), 50, 7);
        f += signature;
        const QByteArray stream = f + heartbeatFrame(10, 154, 8);
        MavlinkChannel channel;
        const QList<mavlink_message_t> got = decodeBlocks(channel, {stream.left(25), stream.mid(25)});
        QCOMPARE(seqs(got), (QList<int>{7, 8}));
        QVERIFY(got[0].isSigned());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(got[0].signature), 13), signature);
        QCOMPARE(MavlinkFrame::toBytes(got[0]), f);
        QCOMPARE(int(Heartbeat::unpack(got[0]).type), 26);

        // Re-finalizing a received signed record gives an unsigned frame.
        mavlink_message_t again = got[0];
        MavlinkFrame::finalize(again, 240, 250, 0, false);
        QCOMPARE(int(again.incompat_flags), 0);
        QCOMPARE(MavlinkFrame::toBytes(again).size(), 12 + int(again.len));
    }

    void shortPayloadsReadAsZero()
    {
        GimbalRcValues full;
        for (int i = 0; i < 18; ++i)
            full.channels[i] = int16_t(-1000 - i);
        GimbalDebugValues debug;
        for (float &v : debug.debug_float)
            v = 7.0f;
        for (uint16_t &w : debug.debug_word)
            w = 0xABCD;
        const QByteArray shortRc = rawV2(0, 152, hex("e0fc44fd"), 134, 3);   // two channels only
        const QByteArray shortDebug = rawV2(0, 156, hex("0000c03f"), 13, 4); // one float only
        const QList<mavlink_message_t> got = decode(frame(full, 10, 154, 1) + frame(debug, 10, 154, 2) + shortRc
                                                    + shortDebug);
        QCOMPARE(seqs(got), (QList<int>{1, 2, 3, 4}));
        const GimbalRcValues rc = GimbalRcValues::unpack(got[2]);
        QCOMPARE(rc.channels[0], int16_t(-800));
        QCOMPARE(rc.channels[1], int16_t(-700));
        for (int i = 2; i < 18; ++i)
            QCOMPARE(rc.channels[i], int16_t(0));
        const GimbalDebugValues dv = GimbalDebugValues::unpack(got[3]);
        QCOMPARE(dv.debug_float[0], 1.5f);
        QCOMPARE(dv.debug_float[3], 0.0f);
        QCOMPARE(dv.debug_word[2], uint16_t(0));
        // The record itself holds zeros after the wire payload.
        for (int i = got[2].len; i < 36; ++i)
            QCOMPARE(int(got[2].payload[i]), 0);
    }

    void countsFramesAndErrors()
    {
        QByteArray bad = paramValueFrame(2);
        bad[bad.size() - 2] = char(bad.at(bad.size() - 2) ^ 0xFF);
        MavlinkChannel channel;
        decodeBlocks(channel, {heartbeatFrame(10, 154, 1) + bad + heartbeatFrame(10, 154, 3, true)});
        QCOMPARE(channel.framesReceived(), 2u);
        QVERIFY(channel.parseErrors() >= 1);
        QVERIFY(channel.incomingVersion1());
        QCOMPARE(int(channel.lastFrameMagic()), 0xFE);
    }

    void finalizeLengths_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<int>("len");
        auto built = [](auto m, bool v1) {
            mavlink_message_t msg;
            m.pack(msg);
            MavlinkFrame::finalize(msg, 240, 250, 0, v1);
            return MavlinkFrame::toBytes(msg);
        };
        SysStatus extended;
        extended.onboard_control_sensors_health_extended = 0x01000000; // last payload byte
        FileTransferProtocol ftp;
        ftp.payload[250] = 1;
        CommandAck ack;
        ack.command = 31012;
        ack.progress = 50;
        ack.target_system = 240;
        QTest::newRow("v2 all zero keeps one byte") << built(ParamRequestList(), false) << 1;
        QTest::newRow("v1 keeps zeros") << built(Heartbeat(), true) << 9;
        QTest::newRow("v2 trims trailing zeros") << built(ack, false) << 9;
        QTest::newRow("v1 drops extension fields") << built(ack, true) << 3;
        QTest::newRow("v1 sys status base length") << built(extended, true) << 31;
        QTest::newRow("v2 sys status with extensions") << built(extended, false) << 43;
        QTest::newRow("v1 raw imu base length") << built(RawImu(), true) << 26;
        QTest::newRow("v2 full ftp payload") << built(ftp, false) << 254;
    }
    void finalizeLengths()
    {
        QFETCH(QByteArray, built);
        QFETCH(int, len);
        QCOMPARE(int(uint8_t(built.at(1))), len);
        const bool v1 = uint8_t(built.at(0)) == 0xFE;
        QCOMPARE(built.size(), (v1 ? 8 : 12) + len);
        if (!v1)
            QCOMPARE(int(built.at(2)), 0); // never signed
        QCOMPARE(decode(built).size(), 1);
    }

    // Every known message survives finalize and parse in both framings, payload intact.
    void roundTripEveryTableRow()
    {
        for (std::size_t i = 0; i < MessageTable::size(); ++i) {
            const MessageTable::Row &row = MessageTable::row(i);
            for (bool v1 : {false, true}) {
                if (v1 && row.msgid > 0xFF)
                    continue;
                mavlink_message_t msg;
                msg.msgid = row.msgid;
                msg.len = row.fullLength;
                for (int b = 0; b < row.fullLength; ++b)
                    msg.payload[b] = uint8_t(b * 7 + 1);
                MavlinkFrame::finalize(msg, 10, 154, uint8_t(i), v1);
                const QList<mavlink_message_t> got = decode(MavlinkFrame::toBytes(msg));
                const QString where = QString("%1 %2").arg(row.name).arg(v1 ? "v1" : "v2");
                QVERIFY2(got.size() == 1, qPrintable(where));
                QCOMPARE(got[0].msgid, row.msgid);
                QCOMPARE(int(got[0].len), int(v1 ? row.baseLength : row.fullLength));
                QVERIFY2(std::memcmp(got[0].payload, msg.payload, MAVLINK_MAX_PAYLOAD_LEN) == 0, qPrintable(where));
            }
        }
    }

    void version1FallsBackForWideIds()
    {
        mavlink_message_t msg;
        msg.msgid = 42000;
        msg.len = 1;
        msg.payload[0] = 3;
        MavlinkFrame::finalize(msg, 240, 250, 0, true);
        QCOMPARE(int(msg.magic), 0xFD);
        const QList<mavlink_message_t> got = decode(MavlinkFrame::toBytes(msg));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].msgid, 42000u);
    }

    void moduleInformationLayout_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("selector");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("w0");
        QTest::addColumn<int>("w5");
        QTest::newRow("pan module, name of 8 bytes")
            << hex("070000000300010000000000fc000000000000000000000050414e4d4f544f52") << 252 << QByteArray("PANMOTOR")
            << 7 << 0;
        QTest::newRow("name ends at its first zero")
            << hex("010000000000000000000000ff00000000000000000000004945004d55000000") << 255 << QByteArray("IE") << 1
            << 0;
        QTest::newRow("unique id under selector 26")
            << hex("0b00160021002c00370042001a00000000000000000000000000000000000000") << 26 << QByteArray() << 11
            << 66;
    }
    void moduleInformationLayout()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, selector);
        QFETCH(QByteArray, name);
        QFETCH(int, w0);
        QFETCH(int, w5);
        AuthKey k;
        std::memcpy(k.key, key.constData(), std::min<std::size_t>(32, std::size_t(key.size())));
        const ModuleInfo info = ModuleInfo::fromAuthKey(k);
        QCOMPARE(int(info.selector), selector);
        QCOMPARE(info.name, name);
        QCOMPARE(int(info.uniqueId.w[0]), w0);
        QCOMPARE(int(info.uniqueId.w[5]), w5);
        // Building it again gives the same key, apart from bytes the layout does not name.
        const AuthKey again = info.toAuthKey();
        QCOMPARE(int(again.key[12]), selector);
        QCOMPARE(ModuleInfo::fromAuthKey(again).name, name);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(again.key), 12), key.left(12));
    }

    void sequenceIsSharedAndWraps()
    {
        MavlinkChannel channel;
        channel.setTxSequence(254);
        QList<int> got;
        for (int i = 0; i < 4; ++i) {
            mavlink_message_t msg;
            Heartbeat().pack(msg);
            if (i == 2)
                channel.finalizeLegacy(msg, 240, 140, 148);
            else
                channel.finalize(msg, 240, 250, i == 1);
            got << msg.seq;
        }
        QCOMPARE(got, (QList<int>{254, 255, 0, 1}));
    }
};

QTEST_GUILESS_MAIN(TestMavlinkParser)
#include "tst_mavlink_parser.moc"
