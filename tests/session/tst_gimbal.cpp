// The gimbal model as the screens use it, by parameter name: values known
// only while their gimbal is connected, the screens' conversions, the named
// parts of the bit fields, editors closed while nothing is known, and
// telemetry announced once per frame that changed it.
#include "GimbalPeer.h"

#include "session/Gimbal.h"
#include "session/ModeTelemetry.h"
#include "session/BatteryTelemetry.h"
#include "session/ParameterTable.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// One minute is far longer than any test here, so no heartbeat or connection timeout fires on its
// own and the frames counted are those the test caused. A test that needs the connection lost
// triggers that by hand.
GimbalSession::Timings steady()
{
    GimbalSession::Timings t;
    t.heartbeatMs = 60000;
    t.connectionTimeoutMs = 60000;
    t.heartbeatStreamMs = 60000;
    return t;
}

// A list answer with the given values by name, 0 for every other parameter.
void listWith(GimbalPeer &peer, const QHash<QString, float> &values)
{
    // Answers for every index of the table, because the values count as ready only with the whole
    // list received. A name missing from the hash is sent as 0, and a misspelt name goes unnoticed
    // in the same way.
    for (int i = 0; i < ParameterTable::kCount; ++i)
        peer.paramValue(i, values.value(ParameterTable::nameAt(i), 0.0f));
}

void attitude(GimbalPeer &peer, float pitchRad)
{
    mavlink::Attitude a;
    a.pitch = pitchRad;
    peer.send(a.packed());
}

} // namespace

class GimbalModelTest : public QObject
{
    Q_OBJECT
private slots:

    void valuesBelongToTheConnection()
    {
        // The reference to PITCH_P is taken before anything is connected and used until after the
        // loss: the parameter objects stay in place, and only what they know changes with the
        // connection. An unknown name gives a null pointer, so it has to be checked before use.
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session, 58);
        Gimbal &g = *session.gimbal();
        GimbalParameter &stiffness = *g.param("PITCH_P");
        QCOMPARE(g.param("NOT_A_PARAM"), nullptr);

        // Nothing connected: nothing known, nothing to edit, nothing sent.
        QVERIFY(!g.connected());
        QVERIFY(!stiffness.known());
        QVERIFY(!stiffness.value().isValid());
        QCOMPARE(stiffness.state(), GimbalParameter::Unknown);
        QVERIFY(!stiffness.editable());
        QVERIFY(!stiffness.write(30));
        QCOMPARE(peer.countWithId(mavlink::ParamSet::kId), 0);

        peer.heartbeat(2, 170);
        // The raw values are chosen so that the shown ones differ from them: channel 2 appears as
        // 3, and offset 15 appears as 1.5. The three VERSION values together make up the firmware
        // text 7.8.1.
        listWith(peer,
                 {{"PITCH_P", 40},
                  {"SBUS_PITCH_CHAN", 2},
                  {"GIMBAL_OVAN_OFFSET", 15},
                  {"VERSION_X", 7},
                  {"VERSION_Y", 8},
                  {"VERSION_Z", 1}});
        QVERIFY(session.paramsReadyToSet());
        QVERIFY(g.connected() && g.paramsReady());
        QCOMPARE(g.modelCode(), 58);
        QCOMPARE(g.baseMode(), 170);
        QCOMPARE(g.firmwareText(), QStringLiteral("7.8.1 - Official"));
        QCOMPARE(g.firmwareVersion(), QStringLiteral("7.8.1"));
        QCOMPARE(g.firmwareStability(), QStringLiteral("Official"));
        QCOMPARE(stiffness.value(), QVariant(40.0));
        QCOMPARE(stiffness.initialValue(), QVariant(40.0));
        QCOMPARE(stiffness.state(), GimbalParameter::InStep);
        QVERIFY(stiffness.editable());
        // Channels shown from 1; a scaled editor's value divided by its scale.
        QCOMPARE(g.param("SBUS_PITCH_CHAN")->value(), QVariant(3.0));
        QCOMPARE(g.param("GIMBAL_OVAN_OFFSET")->value(), QVariant(1.5));
        // The way back uses the same scale of ten: -1.2 in the editor is -12 for the gimbal.
        QCOMPARE(g.param("GIMBAL_OVAN_OFFSET")->toRaw(-1.2), -12.0);
        // The initial value stays while later values change the shown one.
        peer.paramValue(ParameterTable::indexOf("PITCH_P"), 44);
        // The initial value is the one that arrived with the list, so an editor can still tell
        // what the gimbal held at first after the current value has moved from 40 to 44.
        QCOMPARE(stiffness.value(), QVariant(44.0));
        QCOMPARE(stiffness.initialValue(), QVariant(40.0));

        // Lost: every value unknown again, the editors closed.
        attitude(peer, 0.5f);
        QVERIFY(g.attitude()->known());
        // The timers are set to a minute, so the timeout handler and the change of the connection
        // state are called directly.
        session.connectionCheckerTimer_Timeout();
        session.setIsSystemConnected(false);
        QVERIFY(!g.connected());
        QVERIFY(!stiffness.known());
        QVERIFY(!stiffness.editable());
        QVERIFY(!g.attitude()->known());
        QCOMPARE(g.modelCode(), -1);
        QCOMPARE(g.firmwareText(), QStringLiteral("---"));
        QCOMPARE(g.firmwareVersion(), QString());
        QCOMPARE(g.firmwareStability(), QString());
        // Clearing the record first makes the count of 0 speak about the refused write alone.
        peer.clearSent();
        QVERIFY(!stiffness.write(45));
        QCOMPARE(peer.countWithId(mavlink::ParamSet::kId), 0);
    }

    void writesOutsideTheLimitsAreNotSent_data()
    {
        // A value out of range is refused, not pulled to the limit as typed text is in
        // editorTypingRules. The limits apply to the shown value, and the conversion follows:
        // channel 4 goes out as 3, offset -1.2 as -12. NaN has a row of its own because every
        // comparison with it is false, so a check written as "below minimum or above maximum"
        // would let it through.
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("shown");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<float>("onWire");
        QTest::newRow("in range") << "PITCH_FOLLOW" << 90.0 << true << 90.0f;
        QTest::newRow("above") << "PITCH_FOLLOW" << 181.0 << false << 0.0f;
        QTest::newRow("channel, shown from 1") << "SBUS_PITCH_CHAN" << 4.0 << true << 3.0f;
        QTest::newRow("scaled") << "GIMBAL_OVAN_OFFSET" << -1.2 << true << -12.0f;
        QTest::newRow("not a number") << "PITCH_P" << qQNaN() << false << 0.0f;
    }
    void writesOutsideTheLimitsAreNotSent()
    {
        QFETCH(QString, name);
        QFETCH(double, shown);
        QFETCH(bool, sent);
        QFETCH(float, onWire);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        GimbalParameter &p = *session.gimbal()->param(name);
        QCOMPARE(p.write(shown), sent);
        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        QCOMPARE(sets.size(), sent ? 1 : 0);
        if (sent) {
            // A MAVLink parameter id has room for 16 bytes, and GIMBAL_OVAN_OFFSET has 18
            // characters, so it travels as GIMBAL_OVAN_OFFS.
            QCOMPARE(paramSetId(sets.first()), name.left(16)); // the wire's 16 bytes
            // The tolerance allows for -1.2 having no exact binary form, so scaling it by ten may
            // miss -12 by a rounding error.
            QVERIFY(qAbs(paramSetValue(sets.first()) - onWire) < 1e-4f);
            // A successful write means only that the value was sent. The parameter stays in
            // Writing until the gimbal reports the value back, as partsWrittenBeforeTheEchoAddUp
            // shows.
            QCOMPARE(p.state(), GimbalParameter::Writing);
        }
    }

    void bitFieldParts_data()
    {
        // A part is changed inside the held value and the other parts are kept. In JOY_AXIS, 0x05
        // is tilt (0x01) and roll (0x04), and adding pan (0x02) gives 0x07. The request flag 0x80
        // is the exception: it is dropped on every write, so 0xFF without homeOnModeChange (0x08)
        // becomes 0x77, not 0xF7. RADIO_TYPE keeps its type in the low byte and the mode flag at
        // 256, so type 9 with the flag is 265.
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("held");
        QTest::addColumn<QVariantMap>("parts");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<float>("written");
        QTest::newRow("JOY_AXIS, request flag cleared on write")
            << "JOY_AXIS" << float(0x05)
            << QVariantMap{{"tiltReverse", true},        {"panReverse", false},     {"rollReverse", true},
                           {"homeOnModeChange", false},  {"reducePanDrift", false}, {"reduceTiltRollDrift", false},
                           {"panAbsoluteEncoder", false}}
            << "panReverse" << QVariant(true) << float(0x07);
        QTest::newRow("JOY_AXIS, one switch off, every other kept")
            << "JOY_AXIS" << float(0x7F) << QVariantMap{} << "panAbsoluteEncoder" << QVariant(false) << float(0x3F);
        QTest::newRow("JOY_AXIS, request flag set by the gimbal")
            << "JOY_AXIS" << float(0xFF) << QVariantMap{} << "homeOnModeChange" << QVariant(false) << float(0x77);
        QTest::newRow("RADIO_TYPE with its mode bit")
            << "RADIO_TYPE" << 257.0f << QVariantMap{{"inputType", 1}, {"typeMode", true}} << "inputType" << QVariant(9)
            << 265.0f;
        QTest::newRow("SKIP_GYRO_CALIB mapping and start-up flag") << "SKIP_GYRO_CALIB" << float(0x1321)
                                                                   << QVariantMap{{"reuseGyroCalibration", true},
                                                                                  {"remoteModeLow", 1},
                                                                                  {"remoteModeMiddle", 2},
                                                                                  {"remoteModeHigh", 3}}
                                                                   << "remoteModeLow" << QVariant(2) << float(0x1121);
        QTest::newRow("SKIP_GYRO_CALIB flag off keeps the mapping")
            << "SKIP_GYRO_CALIB" << float(0x1321) << QVariantMap{} << "reuseGyroCalibration" << QVariant(false)
            << float(0x0321);
    }
    void bitFieldParts()
    {
        QFETCH(QString, name);
        QFETCH(float, held);
        QFETCH(QVariantMap, parts);
        QFETCH(QString, part);
        QFETCH(QVariant, value);
        QFETCH(float, written);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        peer.heartbeat();
        listWith(peer, {{name, held}});
        // The traffic of connecting is let through before the record is cleared, so that the
        // single write expected below is not mixed with earlier frames.
        QVERIFY(peer.drain());
        peer.clearSent();
        GimbalParameter &p = *session.gimbal()->param(name);
        // An empty map means that the row tests only the write, not that the parameter has no
        // parts.
        if (!parts.isEmpty())
            QCOMPARE(p.parts(), parts);
        QVERIFY(p.writePart(part, value));
        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        QCOMPARE(sets.size(), 1);
        QCOMPARE(paramSetValue(sets.first()), written);
        // Two refusals follow: a part name this parameter does not have, and a valid part name on
        // PITCH_P, which is not a bit field.
        QVERIFY(!p.writePart("noSuchPart", true));
        QVERIFY(!session.gimbal()->param("PITCH_P")->writePart("tiltReverse", true));
    }

    // An input type and its mode flag go out as one value, or not at all.
    void partsWrittenTogether_data()
    {
        // All parts are merged into one value before anything is sent: 6 + 256 = 262. One bad
        // entry refuses the whole set, even if the other is valid. Type 300 does not fit the low
        // byte; as 256 + 44 it would run into the mode flag.
        QTest::addColumn<float>("held");
        QTest::addColumn<QVariantMap>("parts");
        QTest::addColumn<float>("written"); // -1: nothing sent
        QTest::newRow("type and flag") << 1.0f << QVariantMap{{"inputType", 6}, {"typeMode", true}} << 262.0f;
        QTest::newRow("flag cleared") << 257.0f << QVariantMap{{"inputType", 15}, {"typeMode", false}} << 15.0f;
        QTest::newRow("a part it does not have")
            << 1.0f << QVariantMap{{"inputType", 6}, {"tiltReverse", true}} << -1.0f;
        QTest::newRow("a type beyond its byte") << 1.0f << QVariantMap{{"inputType", 300}, {"typeMode", true}} << -1.0f;
        QTest::newRow("no parts") << 1.0f << QVariantMap{} << -1.0f;
    }
    void partsWrittenTogether()
    {
        QFETCH(float, held);
        QFETCH(QVariantMap, parts);
        QFETCH(float, written);
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        peer.heartbeat();
        listWith(peer, {{"RADIO_TYPE", held}});
        QVERIFY(peer.drain());
        peer.clearSent();
        GimbalParameter &radio = *session.gimbal()->param("RADIO_TYPE");
        // The expected value -1 stands for a refusal, so the sign alone decides both the return
        // value and whether a frame is expected.
        QCOMPARE(radio.writeParts(parts), written >= 0);
        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        QCOMPARE(sets.size(), written >= 0 ? 1 : 0);
        if (written >= 0)
            QCOMPARE(paramSetValue(sets.first()), written);
    }

    // Two reverse switches flipped before the gimbal answered the first: the
    // second write carries both, and the drift bit the user did not touch.
    void partsWrittenBeforeTheEchoAddUp()
    {
        // The second write starts from the value just sent, not from the one the gimbal last
        // reported. From 0x10, tilt gives 0x11 and roll then gives 0x15; had it started from 0x10
        // again, it would send 0x14 and undo the tilt switch.
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        peer.heartbeat();
        listWith(peer, {{"JOY_AXIS", float(0x10)}});
        QVERIFY(peer.drain());
        peer.clearSent();
        GimbalParameter &joy = *session.gimbal()->param("JOY_AXIS");
        QVERIFY(joy.writePart("tiltReverse", true));
        QVERIFY(joy.writePart("rollReverse", true));
        const QVector<SentFrame> sets = peer.sentWithId(mavlink::ParamSet::kId);
        QCOMPARE(sets.size(), 2);
        QCOMPARE(paramSetValue(sets.at(0)), float(0x11));
        QCOMPARE(paramSetValue(sets.at(1)), float(0x15));
        // One report of the final value is enough to settle both writes; the intermediate 0x11
        // need not be reported.
        peer.paramValue(ParameterTable::kJoyAxis, float(0x15));
        QCOMPARE(joy.part("tiltReverse"), QVariant(true));
        QCOMPARE(joy.part("rollReverse"), QVariant(true));
        QCOMPARE(joy.state(), GimbalParameter::InStep);
        // Once the gimbal holds it, the next flip starts from what it holds.
        QVERIFY(joy.writePart("tiltReverse", false));
        QCOMPARE(paramSetValue(peer.sentWithId(mavlink::ParamSet::kId).last()), float(0x14));
    }

    // What an editor lets the user type and what it writes, by the catalogue.
    void editorTypingRules_data()
    {
        // Acceptance and parsing are separate results. Text that may not be typed still parses
        // where it is a number, by rounding or by holding it to the range: "4.5" gives 5, "2555"
        // gives 255, "-5" gives 0. A lone "-" is the reverse case, accepted because a number may
        // follow, but without a value yet. An invalid QVariant stands for no value.
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("parsed");
        QTest::newRow("sign on a signed range") << "TRAVEL_MIN_PIT"
                                                << "-180" << true << QVariant(-180.0);
        QTest::newRow("sign alone while typing") << "TRAVEL_MIN_PIT"
                                                 << "-" << true << QVariant();
        QTest::newRow("no sign on an unsigned range") << "PITCH_P"
                                                      << "-5" << false << QVariant(0.0);
        QTest::newRow("no decimals where there are none") << "PITCH_P"
                                                          << "4.5" << false << QVariant(5.0);
        QTest::newRow("past the limit is held to it") << "TRAVEL_MIN_ROLL"
                                                      << "-95" << true << QVariant(-90.0);
        QTest::newRow("more digits than any limit") << "PITCH_I"
                                                    << "2555" << false << QVariant(255.0);
        QTest::newRow("tenths of the home offset") << "ROLL_FOLLOW"
                                                   << "-12.5" << true << QVariant(-12.5);
        QTest::newRow("second decimal refused") << "ROLL_FOLLOW"
                                                << "1.25" << false << QVariant(1.3);
        QTest::newRow("not a number") << "PITCH_P"
                                      << "4x" << false << QVariant();
    }
    void editorTypingRules()
    {
        QFETCH(QString, param);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QVariant, parsed);
        // The parameter is built from its table index alone, without a session: the typing rules
        // come from the catalogue and not from a connected gimbal.
        GimbalParameter p(ParameterTable::indexOf(param));
        QCOMPARE(p.acceptsTyping(typed), accepted);
        const QVariant got = p.parseTyped(typed);
        // Validity is compared first because an invalid QVariant converts to 0.0, which would pass
        // for the genuine 0 that "-5" parses to.
        QCOMPARE(got.isValid(), parsed.isValid());
        if (parsed.isValid())
            QCOMPARE(got.toDouble(), parsed.toDouble());
    }

    void editorTextAndSteps()
    {
        // This editor works in tenths, and its text is rounded to one decimal. -0.04 rounds to
        // zero and must lose its sign, while -1.26 keeps it.
        GimbalParameter oval(ParameterTable::indexOf(QStringLiteral("GIMBAL_OVAN_OFFSET")));
        QCOMPARE(oval.format(-0.04), QStringLiteral("0.0")); // no "-0.0"
        QCOMPARE(oval.format(-1.26), QStringLiteral("-1.3"));
        QCOMPARE(oval.stepped(1.9, 1).toDouble(), 2.0);
        QCOMPARE(oval.stepped(2.0, 1).toDouble(), 2.0); // held at the limit
        // Qt's fuzzy comparison is relative and leaves no margin around zero, so the step down
        // from 0.1 has to land on zero itself and not on a small remainder.
        QCOMPARE(oval.stepped(0.1, -1).toDouble(), 0.0);
        GimbalParameter tilt(ParameterTable::indexOf(QStringLiteral("TRAVEL_MIN_PIT")));
        QCOMPARE(tilt.format(-180), QStringLiteral("-180"));
        QCOMPARE(tilt.format(QVariant()), QString());
    }

    void telemetryAnnouncedOncePerChangedFrame()
    {
        GimbalSession session;
        session.setTimings(steady());
        GimbalPeer peer(session);
        QVERIFY(connectAndLoad(session, peer));
        Gimbal &g = *session.gimbal();
        // The spies are attached after connecting and loading, so changes made by the setup are
        // not counted.
        QSignalSpy attitudeChanged(g.attitude(), &AttitudeTelemetry::changed);
        QSignalSpy statusChanged(g.status(), &StatusTelemetry::changed);
        QSignalSpy modeChanged(g.mode(), &ModeTelemetry::changed);
        attitude(peer, 0.5f);
        attitude(peer, 0.5f);
        // The second frame repeats the first one's pitch, so it changes nothing and announces
        // nothing; only the new angle below raises the count.
        QCOMPARE(attitudeChanged.count(), 1);
        // The frame carries radians and the model shows degrees: 0.5 * 180 / pi is 28.6479.
        QVERIFY(qAbs(g.attitude()->tilt() - 28.6479) < 1e-3);
        attitude(peer, 0.25f);
        QCOMPARE(attitudeChanged.count(), 2);

        mavlink::SysStatus status;
        // One field feeds two objects: the low digit 3 is the mode, mapping, and 0x0010 is the
        // motors bit. The frame therefore makes both the status and the mode announce a change,
        // once each, and its repetition neither.
        status.errors_count1 = 0x0013; // mapping, motors on
        status.errors_count2 = 0x0002; // tilt error
        status.voltage_battery = 12340;
        peer.send(status.packed());
        peer.send(status.packed());
        QCOMPARE(statusChanged.count(), 1);
        QCOMPARE(modeChanged.count(), 1);
        QVERIFY(g.status()->motorsOn());
        QVERIFY(g.status()->tiltError());
        QCOMPARE(g.status()->words(), (QStringList{"motors on", "tilt error"}));
        QCOMPARE(g.mode()->modeName(), QStringLiteral("MAPPING"));
        QCOMPARE(g.battery()->text(), QStringLiteral("12.34"));
    }

    void batteryText_data()
    {
        // A raw value above 1000 is taken as millivolts, anything else as volts, so 1000 stays
        // 1000 and 1001 becomes 1.001 V. After that conversion a voltage of 5 or less counts as no
        // reading, which is why 5 and 5000 both give dashes. Trailing zeros are dropped, and the
        // point with them: 16000 shows as 16.
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("millivolts") << 12340 << "12.34";
        QTest::newRow("volts") << 11 << "11";
        QTest::newRow("too low") << 4 << "-.---";
        QTest::newRow("trailing zero dropped") << 12300 << "12.3";
        QTest::newRow("trailing zeros dropped") << 16000 << "16";
        QTest::newRow("exactly 5") << 5 << "-.---";
        QTest::newRow("5 V in millivolts") << 5000 << "-.---";
        QTest::newRow("1000 stays volts") << 1000 << "1000";
        QTest::newRow("1001 is millivolts: too low") << 1001 << "-.---";
        QTest::newRow("nothing") << 0 << "-.---";
    }
    // The command line's report shows the same voltage as the status bar.
    void batteryVoltsAsShown_data()
    {
        // The limits apply after rounding, with -1 for no reading. 1000.6 rounds to 1001, counts
        // as millivolts and ends near 1 V, too low to show. 5.004 rounds to 5.00, which is not
        // above 5. 12345 is 12.345 V and is given as 12.35.
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("volts");
        QTest::newRow("millivolts rounded") << 12345.0 << 12.35;
        QTest::newRow("volts") << 11.1 << 11.1;
        QTest::newRow("1000.6 rounds into millivolts") << 1000.6 << -1.0;
        QTest::newRow("5.004 shows as 5: no reading") << 5.004 << -1.0;
        QTest::newRow("not a number") << std::nan("") << -1.0;
    }
    void batteryVoltsAsShown()
    {
        QFETCH(double, raw);
        QFETCH(double, volts);
        QCOMPARE(BatteryTelemetry::shownVolts(raw), volts);
    }

    void modeAndInputWords_data()
    {
        // The names come from static functions, so they are looked up while the table is built and
        // need no session. The test body only compares two strings.
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("word");
        QTest::newRow("lock") << ModeTelemetry::nameOfMode(1) << "LOCK";
        QTest::newRow("follow") << ModeTelemetry::nameOfMode(2) << "FOLLOW";
        QTest::newRow("mapping") << ModeTelemetry::nameOfMode(3) << "MAPPING";
        QTest::newRow("no mode yet") << ModeTelemetry::nameOfMode(0) << "---";
        QTest::newRow("mode 4") << ModeTelemetry::nameOfMode(4) << "---";
        // The entry at index type - 1 belongs to the input type, so the order matters and the
        // array needs one entry for each of the 17 types the loop runs through. Several types
        // share a word, and 16 and 17 have no name, like 0 and -1 below.
        const char *const inputs[] = {"SBUS", "JOYSTICK", "PC",      "SPKT", "SPKT", "PPM",
                                      "SYNC", "CALIB",    "TLAP",    "LB2",  "LB2",  "SYNC",
                                      "SBUS", "HERELINK", "MAVLINK", "...",  "..."};
        for (int type = 1; type <= 17; ++type)
            QTest::newRow(qPrintable(QStringLiteral("input %1").arg(type)))
                << ModeTelemetry::inputName(type) << inputs[type - 1];
        QTest::newRow("input 0") << ModeTelemetry::inputName(0) << "...";
        QTest::newRow("input unknown") << ModeTelemetry::inputName(-1) << "...";
    }
    void modeAndInputWords()
    {
        QFETCH(QString, got);
        QFETCH(QString, word);
        QCOMPARE(got, word);
    }

    void batteryText()
    {
        QFETCH(int, raw);
        QFETCH(QString, text);
        // No heartbeat or parameter list is sent first: a single status frame is enough for the
        // battery text. The raw value goes into a 16-bit field, so the rows have to stay within 0
        // to 65535.
        GimbalSession session;
        GimbalPeer peer(session);
        mavlink::SysStatus status;
        status.voltage_battery = uint16_t(raw);
        peer.send(status.packed());
        QCOMPARE(session.gimbal()->battery()->text(), text);
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a display; the model
// they exercise has no windows of its own.
QTEST_GUILESS_MAIN(GimbalModelTest)
#include "tst_gimbal.moc"
