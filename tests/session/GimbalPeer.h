#pragma once

// The far end of a session under test: builds gimbal frames with the codec,
// feeds them to a real GimbalSession and decodes every frame it emits.
// Header-only, shared by the session tests.

#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "session/ParameterTable.h"
#include "session/GimbalSession.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

struct SentFrame
{
    mavlink_message_t msg;
    qint64 atMs; // since the peer was created
};

class GimbalPeer
{
public:
    explicit GimbalPeer(GimbalSession &session, uint8_t sysid = 10, uint8_t compid = 154)
        : m_session(session)
        , m_sysid(sysid)
        , m_compid(compid)
    {
        m_clock.start();
        m_connection = QObject::connect(&session, &GimbalSession::messageReadyToSendToLink,
                                        [this](const char *buf, uint len) {
                                            m_raw.append(QByteArray(buf, int(len)));
                                            m_rx.parse(reinterpret_cast<const uint8_t *>(buf), len,
                                                       [this](const mavlink_message_t &m) { received(m); });
                                        });
    }
    ~GimbalPeer() { QObject::disconnect(m_connection); }

    GimbalPeer(const GimbalPeer &) = delete;
    GimbalPeer &operator=(const GimbalPeer &) = delete;

    // Called for every frame the session emits; may answer through send().
    std::function<void(const mavlink_message_t &)> onFrame;

    void setVersion1(bool v1) { m_tx.setSendVersion1(v1); }

    // Runs `answer` from the event loop, as a link would deliver it; dropped
    // when the session is gone first.
    void later(std::function<void()> answer) { QTimer::singleShot(0, &m_session, std::move(answer)); }

    // Frames the gimbal sends.
    void send(mavlink_message_t msg) { sendBytes(finalized(msg)); }
    void sendBytes(const QByteArray &bytes) { m_session.processProtocolMessageReceived(bytes); }
    QByteArray finalized(mavlink_message_t msg)
    {
        m_tx.finalize(msg, m_sysid, m_compid);
        return MavlinkFrame::toBytes(msg);
    }

    void heartbeat(uint8_t mavlinkVersion = 2, uint8_t baseMode = 0)
    {
        mavlink::Heartbeat hb;
        hb.type = 26;
        hb.system_status = 4;
        hb.base_mode = baseMode;
        hb.mavlink_version = mavlinkVersion;
        send(hb.packed());
    }

    void paramValue(int index, float value, int count = 90, const char *id = "")
    {
        mavlink::ParamValue pv;
        pv.param_index = static_cast<uint16_t>(index);
        pv.param_count = static_cast<uint16_t>(count);
        pv.param_value = value;
        pv.param_type = 9;
        mavlink::setText(pv.param_id, QByteArray(id));
        send(pv.packed());
    }

    // The rest of a list answer: every index in order except those given
    // (sent before), value 0. A read is complete only with every index.
    void listRest(const QSet<int> &except = {})
    {
        for (int i = 0; i < ParameterTable::kCount; ++i)
            if (!except.contains(i))
                paramValue(i, 0.0f);
    }

    void moduleInfo(const mavlink::ModuleInfo &info) { send(info.toAuthKey().packed()); }

    // Frames the session emitted so far.
    const QVector<SentFrame> &sent() const { return m_sent; }
    // Every emission as it went out, one frame each (also frames the
    // standard table cannot check, such as the legacy version-1 messages).
    const QVector<QByteArray> &raw() const { return m_raw; }
    void clearSent()
    {
        m_sent.clear();
        m_raw.clear();
    }
    QVector<SentFrame> sentWithId(uint32_t msgid) const
    {
        QVector<SentFrame> out;
        for (const SentFrame &f : m_sent)
            if (f.msg.msgid == msgid)
                out.append(f);
        return out;
    }
    int countWithId(uint32_t msgid) const { return sentWithId(msgid).size(); }
    qint64 elapsed() const { return m_clock.elapsed(); }

    // Waits until every queued frame has left (the queue sends one per 10 ms).
    bool drain(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return m_session.sendQueueLength() == 0; }, timeoutMs);
    }

    // Waits until the session's send queue has been drained (one frame per 10 ms).
    bool waitForCount(uint32_t msgid, int count, int timeoutMs = 3000)
    {
        return QTest::qWaitFor([&] { return countWithId(msgid) >= count; }, timeoutMs);
    }

private:
    void received(const mavlink_message_t &m)
    {
        m_sent.append({m, m_clock.elapsed()});
        if (onFrame)
            onFrame(m);
    }

    GimbalSession &m_session;
    uint8_t m_sysid, m_compid;
    MavlinkChannel m_rx, m_tx;
    QVector<SentFrame> m_sent;
    QVector<QByteArray> m_raw;
    QElapsedTimer m_clock;
    QMetaObject::Connection m_connection;
};

// Frames of the independent reference implementation, by name.
struct ReferenceFrames
{
    static const ReferenceFrames &instance()
    {
        static const ReferenceFrames frames;
        return frames;
    }
    bool loaded() const { return !m_bytes.isEmpty(); }
    QByteArray bytes(const QString &name) const { return m_bytes.value(name); }
    // The decoded reference frame; msgid 0xFFFFFFFF when absent.
    mavlink_message_t message(const QString &name) const
    {
        mavlink_message_t result;
        result.msgid = 0xFFFFFFFF;
        MavlinkChannel channel;
        const QByteArray raw = bytes(name);
        channel.parse(reinterpret_cast<const uint8_t *>(raw.constData()), raw.size(),
                      [&](const mavlink_message_t &m) { result = m; });
        return result;
    }

private:
    ReferenceFrames()
    {
        QFile f(TestEnv::vectorPath(QStringLiteral("mavlink-frames.jsonl")));
        if (!f.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.isEmpty())
                m_bytes.insert(o.value("name").toString(), QByteArray::fromHex(o.value("hex").toString().toLatin1()));
        }
    }
    QHash<QString, QByteArray> m_bytes;
};

// Payload bytes as sent, for comparing with a reference frame.
inline QByteArray payloadOf(const mavlink_message_t &m)
{
    return QByteArray(reinterpret_cast<const char *>(m.payload), m.len);
}

inline QString paramIdOf(const mavlink_message_t &m)
{
    if (m.msgid == mavlink::ParamSet::kId)
        return QString::fromUtf8(mavlink::text(mavlink::ParamSet::unpack(m).param_id));
    if (m.msgid == mavlink::ParamRequestRead::kId)
        return QString::fromUtf8(mavlink::text(mavlink::ParamRequestRead::unpack(m).param_id));
    return QString();
}

inline QString paramSetId(const SentFrame &f)
{
    return paramIdOf(f.msg);
}
inline float paramSetValue(const SentFrame &f)
{
    return mavlink::ParamSet::unpack(f.msg).param_value;
}

// Connects the session to the peer and completes a (list) read, so writes are
// allowed; then waits for the queue to drain and forgets what was sent.
inline bool connectAndLoad(GimbalSession &session, GimbalPeer &peer)
{
    peer.heartbeat();
    peer.listRest();
    const bool drained = peer.drain();
    peer.clearSent();
    return drained && session.isSystemConnected() && session.paramsReadyToSet();
}
