// Reading a telemetry log: the index of a clean file, one cut short, one with
// a damaged stretch and one that is no log at all; seeking by time.
#include "MavlinkTestUtil.h"

#include "mavlink/TlogReader.h"
#include "mavlink/TlogWriter.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint64 kStartUs = 1'798'000'000'000'000ULL; // a day in 2026
constexpr quint64 kStepUs = 100'000;
// Forty records give ten of each of the four messages. The last one, index 39, lies 3,900,000 µs
// after kStartUs.
constexpr int kRecords = 40;

// Frames of both framings and both directions, one every 100 ms.
QList<QByteArray> frames()
{
    QList<QByteArray> out;
    for (int i = 0; i < kRecords; ++i) {
        if (i % 4 == 0) {
            // The last argument alternates between heartbeats: false for 0, 8 and 16, true for 4,
            // 12 and 20. Neighbouring records carry different messages, which the damage test
            // needs in order to notice that a frame is gone.
            out.append(MavTest::heartbeatFrame(58, 154, uint8_t(i), i % 8 == 4));
        } else if (i % 4 == 1) {
            mavlink::Attitude a;
            a.pitch = 0.01f * float(i);
            out.append(MavTest::frame(a, 58, 154, uint8_t(i)));
        } else if (i % 4 == 2) {
            mavlink::ParamRequestRead r;
            r.param_index = int16_t(i);
            out.append(MavTest::frame(r, 240, 250, uint8_t(i)));
        } else {
            mavlink::ParamValue v;
            v.param_index = uint16_t(i);
            v.param_count = 90;
            v.param_value = float(i);
            out.append(MavTest::frame(v, 58, 154, uint8_t(i)));
        }
    }
    return out;
}

// Eight bytes of big-endian time, then the frame unchanged, so the frame starts at offset 8 of a
// record. The offsets used to damage a record rest on this.
QByteArray record(quint64 timeUs, const QByteArray &frame)
{
    QByteArray r(8, '\0');
    qToBigEndian(timeUs, reinterpret_cast<uchar *>(r.data()));
    return r + frame;
}

// The log the recorder writes, through the same writer.
QString writeLog(const QString &path, const QList<QByteArray> &all)
{
    TlogWriter writer;
    // QVERIFY cannot be used in a function that returns a value, so a failed open is handed back
    // as text and the callers compare it with an empty string.
    if (!writer.open(path))
        return writer.errorString();
    for (int i = 0; i < all.size(); ++i)
        writer.append(kStartUs + quint64(i) * kStepUs, all.at(i).constData(), uint(all.at(i).size()));
    writer.close();
    return QString();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

} // namespace

// Each test writes a log into its own temporary folder and opens it with a fresh TlogReader. Sound
// logs go through TlogWriter; damaged ones and other files are written as raw bytes, since the
// writer would not produce them.
class TlogReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanLogIndexesEveryFrame()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("clean.tlog");
        const QList<QByteArray> all = frames();
        QCOMPARE(writeLog(path, all), QString());
        TlogReader log;
        QVERIFY2(log.open(path), qPrintable(log.errorString()));
        QCOMPARE(log.count(), kRecords);
        QCOMPARE(log.trailingBytes(), 0);
        QCOMPARE(log.skippedBytes(), 0);
        for (int i = 0; i < kRecords; ++i) {
            QCOMPARE(log.frame(i), all.at(i));
            QCOMPARE(log.record(i).timeUs, kStartUs + quint64(i) * kStepUs);
        }
        QCOMPARE(log.firstTimeUs(), kStartUs);
        QCOMPARE(log.lastTimeUs(), kStartUs + quint64(kRecords - 1) * kStepUs);
    }

    void seekFindsTheFirstRecordAtOrAfter_data()
    {
        QTest::addColumn<qint64>("offsetUs");
        QTest::addColumn<int>("index");
        QTest::newRow("before the first") << qint64(-5'000'000) << 0;
        QTest::newRow("the first") << qint64(0) << 0;
        QTest::newRow("just after the first") << qint64(1) << 1;
        QTest::newRow("exactly a record") << qint64(17 * kStepUs) << 17;
        // Record 17 lies at 1,700,000 µs and record 18 at 1,800,000, so 1,750,000 rounds up to 18
        // and not to the nearer or earlier one.
        QTest::newRow("between two") << qint64(17 * kStepUs + 50'000) << 18;
        QTest::newRow("the last") << qint64((kRecords - 1) * kStepUs) << kRecords - 1;
        // Past the last record indexAt returns count(), here 40, an index with no record behind
        // it.
        QTest::newRow("after the last") << qint64(kRecords * kStepUs) << kRecords;
    }
    void seekFindsTheFirstRecordAtOrAfter()
    {
        QFETCH(qint64, offsetUs);
        QFETCH(int, index);
        QTemporaryDir dir;
        const QString path = dir.filePath("seek.tlog");
        QCOMPARE(writeLog(path, frames()), QString());
        TlogReader log;
        QVERIFY(log.open(path));
        // The sum is made in signed numbers so that the negative offset of the first row can go
        // below kStartUs.
        QCOMPARE(log.indexAt(quint64(qint64(kStartUs) + offsetUs)), index);
    }

    // Damage keeps every whole frame around it; what was lost is counted.
    void damagedLogKeepsEveryWholeFrame_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("cut inside the last frame") << "cut-frame" << kRecords - 1 << true << false;
        QTest::newRow("cut inside the last time") << "cut-time" << kRecords - 1 << true << false;
        QTest::newRow("garbage between two records") << "garbage" << kRecords << false << true;
        QTest::newRow("a start byte in the garbage") << "false-start" << kRecords << false << true;
        QTest::newRow("one frame's checksum broken") << "checksum" << kRecords - 1 << false << true;
        QTest::newRow("one frame's length broken") << "length" << kRecords - 1 << false << true;
    }
    void damagedLogKeepsEveryWholeFrame()
    {
        QFETCH(QString, damage);
        QFETCH(int, records);
        QFETCH(bool, trailing);
        QFETCH(bool, skipped);
        const QList<QByteArray> all = frames();
        QList<QByteArray> recs;
        for (int i = 0; i < all.size(); ++i)
            recs.append(record(kStartUs + quint64(i) * kStepUs, all.at(i)));
        constexpr int at = 13;
        QByteArray bytes;
        if (damage == "cut-frame" || damage == "cut-time") {
            for (const QByteArray &r : recs)
                bytes += r;
            // Taking 3 bytes leaves the last frame incomplete. Taking size() - 5 leaves 5 of the 8
            // time bytes and no frame at all. Both remains count as trailing, not as skipped.
            bytes.chop(damage == "cut-frame" ? 3 : recs.last().size() - 5);
        } else {
            for (int i = 0; i < recs.size(); ++i) {
                QByteArray r = recs.at(i);
                // The length 20 covers 19 written characters and the literal's closing null.
                if (i == at && damage == "garbage")
                    bytes += QByteArray("\x01\x02\x03 not a record \x04\x05", 20);
                // Eight bytes where a time would be, then the start byte 0xfd with only five bytes
                // after it before record 13 begins. A reader that took this for a frame and jumped
                // over it would lose record 13, yet all 40 are expected. The length is given
                // because the literal contains zeros.
                if (i == at && damage == "false-start")
                    bytes += QByteArray("\x00\x00\x00\x00\x00\x00\x00\x01\xfd\x09\x00\x00\x07\x3a", 14);
                if (i == at && damage == "checksum")
                    r[r.size() - 1] = char(r.at(r.size() - 1) ^ 0x5a);
                // Offset 9 is 8 bytes of time plus the start byte. The frame now claims 200
                // payload bytes, which reach into the records behind it; only record 13 may be
                // lost, so the reader must not skip ahead by that length.
                if (i == at && damage == "length")
                    r[9] = char(200); // the frame's payload length
                bytes += r;
            }
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("damaged.tlog");
        writeBytes(path, bytes);
        TlogReader log;
        QVERIFY2(log.open(path), qPrintable(log.errorString()));
        QCOMPARE(log.count(), records);
        QCOMPARE(log.trailingBytes() > 0, trailing);
        QCOMPARE(log.skippedBytes() > 0, skipped);
        // Every indexed frame is one of the written ones, in order, with its own time.
        int expected = 0;
        // With record 13 lost, frame(13) is all.at(14): the comparison with all.at(13) fails,
        // expected moves to 14, and from there it stays one ahead of i. One step per turn is
        // enough because no row loses more than one frame.
        for (int i = 0; i < log.count(); ++i, ++expected) {
            if (log.frame(i) != all.at(expected))
                ++expected; // the frame the damage took
            QCOMPARE(log.frame(i), all.at(expected));
            QCOMPARE(log.record(i).timeUs, kStartUs + quint64(expected) * kStepUs);
        }
    }

    void notALogIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("PITCH_P 42\nROLL_P 30\n");
        QByteArray noise(64 * 1024, '\0');
        // The fixed seed makes the noise the same on each run.
        QRandomGenerator rng(34);
        for (char &c : noise)
            c = char(rng.bounded(256));
        QTest::newRow("random bytes") << noise;
        QTest::newRow("start bytes everywhere") << QByteArray(4096, char(0xfd));
    }
    void notALogIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("other.tlog");
        writeBytes(path, bytes);
        TlogReader log;
        QVERIFY(!log.open(path));
        QVERIFY(!log.errorString().isEmpty());
        QCOMPARE(log.count(), 0);
        // The same reader is used again, so the second failure must replace the first error text
        // with one naming the new file.
        QVERIFY(!log.open(dir.filePath("missing.tlog")));
        QVERIFY2(log.errorString().contains("missing.tlog"), qPrintable(log.errorString()));
    }
};

QTEST_GUILESS_MAIN(TlogReaderTest)
#include "tst_tlogreader.moc"
