#pragma once

// A real session with a gimbal's side of the wire: frames are built with the
// codec's typed messages and a gimbal channel, fed to the session as link
// bytes, and every frame the session emits is kept for inspection.

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "session/GimbalSession.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

struct EmittedFrame
{
    mavlink_message_t msg; // header fields and payload as on the wire (zero-filled)
    QByteArray bytes;
};

class TelemetryHarness
{
public:
    TelemetryHarness()
    {
        session = std::make_unique<GimbalSession>();
        QObject::connect(session.get(), &GimbalSession::messageReadyToSendToLink,
                         [this](const char *buffer, uint length) { record(QByteArray(buffer, int(length))); });
    }

    // Builds M as the gimbal (system `sysid`, component `compid`) and hands the
    // frame to the session.
    template <class M> void feed(const M &message, uint8_t sysid = 10, uint8_t compid = 154, bool version1 = false)
    {
        mavlink_message_t msg = message.packed();
        gimbal.finalize(msg, sysid, compid, version1);
        session->processProtocolMessageReceived(MavlinkFrame::toBytes(msg));
    }

    void feedBytes(const QByteArray &bytes) { session->processProtocolMessageReceived(bytes); }

    // A version-2 gimbal heartbeat: learned addressing with this target.
    void learnTarget(uint8_t sysid = 10, uint8_t compid = 154)
    {
        mavlink::Heartbeat hb;
        hb.type = 26;
        hb.system_status = 4;
        hb.mavlink_version = 2;
        feed(hb, sysid, compid);
    }

    // Frames emitted from now on are the ones waitFor() looks at.
    void mark() { m_cursor = sent.size(); }

    // The next frame with this id emitted since mark(), waiting for the queue.
    // Returns false when none came within the (generous) bound.
    bool waitFor(uint32_t msgid, EmittedFrame *out, int boundMs = TestEnv::kSettleMs)
    {
        return waitForAny({msgid}, out, boundMs);
    }

    // The next frame with any of these ids.
    bool waitForAny(std::initializer_list<uint32_t> msgids, EmittedFrame *out, int boundMs = TestEnv::kSettleMs)
    {
        const QVector<uint32_t> ids(msgids);
        return QTest::qWaitFor(
            [&] {
                for (int i = m_cursor; i < sent.size(); ++i) {
                    if (ids.contains(sent[i].msg.msgid)) {
                        *out = sent[i];
                        m_cursor = i + 1;
                        return true;
                    }
                }
                return false;
            },
            boundMs);
    }

    // Every frame with this id emitted since mark(), once the queue has carried
    // `expected` of them (or the bound passed: then fewer).
    QList<EmittedFrame> collect(uint32_t msgid, int expected, int boundMs = TestEnv::kSettleMs)
    {
        QList<EmittedFrame> found;
        auto gather = [&] {
            found.clear();
            for (int i = m_cursor; i < sent.size(); ++i)
                if (sent[i].msg.msgid == msgid)
                    found.append(sent[i]);
            return found.size() >= expected;
        };
        if (!QTest::qWaitFor(gather, boundMs))
            gather(); // fewer than expected: the caller's count reports it
        return found;
    }

    // Makes the next message the session builds carry sequence number `seq`:
    // immediate parameter writes consume numbers without the queue's pace.
    bool alignSequence(uint8_t seq)
    {
        session->setParamReadyToSet(true);
        const int before = sent.size();
        session->sendDataToBoard(QStringLiteral("PITCH_P"), 0, false);
        if (sent.size() != before + 1)
            return false;
        const uint8_t next = uint8_t(sent.last().msg.seq + 1);
        for (uint8_t n = next; n != seq; ++n)
            session->sendDataToBoard(QStringLiteral("PITCH_P"), 0, false);
        return true;
    }

    // A frame of the independent reference set, by name; empty when absent.
    static QByteArray vector(const QString &name, int *seq = nullptr)
    {
        QFile file(TestEnv::vectorPath(QStringLiteral("mavlink-frames.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        while (!file.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
            if (o.value(QStringLiteral("name")).toString() == name) {
                if (seq)
                    *seq = o.value(QStringLiteral("seq")).toInt();
                return QByteArray::fromHex(o.value(QStringLiteral("hex")).toString().toLatin1());
            }
        }
        return {};
    }

    std::unique_ptr<GimbalSession> session;
    MavlinkChannel gimbal;
    QList<EmittedFrame> sent;

private:
    // Splits a frame the session emitted into its header and payload; the
    // checksum is left to the frames compared against reference bytes.
    void record(const QByteArray &bytes)
    {
        EmittedFrame f;
        f.bytes = bytes;
        const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
        if (bytes.size() >= 8 && b[0] == MAVLINK_STX_V1) {
            f.msg.magic = b[0];
            f.msg.len = b[1];
            f.msg.seq = b[2];
            f.msg.sysid = b[3];
            f.msg.compid = b[4];
            f.msg.msgid = b[5];
            std::memcpy(f.msg.payload, b + 6, qMin<int>(f.msg.len, bytes.size() - 6));
        } else if (bytes.size() >= 12 && b[0] == MAVLINK_STX_V2) {
            f.msg.magic = b[0];
            f.msg.len = b[1];
            f.msg.incompat_flags = b[2];
            f.msg.compat_flags = b[3];
            f.msg.seq = b[4];
            f.msg.sysid = b[5];
            f.msg.compid = b[6];
            f.msg.msgid = uint32_t(b[7]) | uint32_t(b[8]) << 8 | uint32_t(b[9]) << 16;
            std::memcpy(f.msg.payload, b + 10, qMin<int>(f.msg.len, bytes.size() - 10));
        }
        sent.append(f);
    }

    int m_cursor = 0;
};
