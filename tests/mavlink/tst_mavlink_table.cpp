// The message table: the reference table row for row, the rows the gimbal
// traffic depends on, the set of ids, and the typed layouts' lengths.

#include "support/TestEnv.h"

#include "mavlink/MessageTable.h"
#include "mavlink/Messages.h"

#include <QFile>
#include <QSet>
#include <QtTest>

using namespace mavlink;

// Compares the compiled message table with a CSV reference, with a hand-written list of rows and
// ids, and with the sizes of the typed message structs. Slots whose names end in _data fill a
// table of cases, and Qt Test then runs the slot of the same name once per case. The lookups go
// through find() by id, while the order and the id set are checked by walking row() from 0 to
// size(). The slots share no state, so one can run without the others.
class TestMavlinkTable : public QObject
{
    Q_OBJECT

private slots:
    void matchesReferenceTable()
    {
        QFile f(TestEnv::vectorPath("mavlink-message-table.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QList<QByteArray> header = f.readLine().trimmed().split(',');
        QCOMPARE(header.value(0), QByteArray("id"));
        std::size_t rows = 0;
        // Starts at 0, which is also the first valid id, so the order check below exempts row 0:
        // there id > previous would be 0 > 0.
        uint32_t previous = 0;
        while (!f.atEnd()) {
            const QList<QByteArray> c = f.readLine().trimmed().split(',');
            // Columns up to c[7] are indexed below, so a shorter line, such as a blank one at the
            // end, is skipped. Skipped lines do not count towards rows.
            if (c.size() < 8)
                continue;
            const uint32_t id = c[0].toUInt();
            const MessageTable::Row *r = MessageTable::find(id);
            QVERIFY2(r, qPrintable(QString("id %1 missing").arg(id)));
            const QString where = QString("id %1").arg(id);
            QVERIFY2(r->name == c[1], qPrintable(where));
            QVERIFY2(r->crcExtra == c[2].toUInt(), qPrintable(where + " crc extra"));
            QVERIFY2(r->baseLength == c[3].toUInt(), qPrintable(where + " base length"));
            // An empty full-length cell means the reference gives no value, so nothing is compared
            // for that row.
            if (!c[4].isEmpty())
                QVERIFY2(r->fullLength == c[4].toUInt(), qPrintable(where + " full length"));
            // An empty cell means the message has no such target field, and the flag must agree
            // both ways. The offset alone could not show this, because 0 is a real offset, as for
            // id 21.
            QCOMPARE(bool(r->flags & MessageTable::HasTargetSystem), !c[5].isEmpty());
            QCOMPARE(bool(r->flags & MessageTable::HasTargetComponent), !c[6].isEmpty());
            if (!c[5].isEmpty())
                QVERIFY2(r->targetSystemOffset == c[5].toUInt(), qPrintable(where + " target system"));
            if (!c[6].isEmpty())
                QVERIFY2(r->targetComponentOffset == c[6].toUInt(), qPrintable(where + " target component"));
            QCOMPARE(bool(r->flags & MessageTable::GimbalDefinition), c[7] == "gimbal");
            QVERIFY2(rows == 0 || id > previous, "reference rows are sorted");
            previous = id;
            ++rows;
        }
        // Together with the strictly rising reference ids, each found above, equal counts prove
        // that the table has no rows beyond the reference.
        QCOMPARE(rows, MessageTable::size());
        // Strict order also rules out duplicate ids. Starting at 1 keeps i - 1 from wrapping
        // round, since the index is unsigned.
        for (std::size_t i = 1; i < MessageTable::size(); ++i)
            QVERIFY(MessageTable::row(i - 1).msgid < MessageTable::row(i).msgid);
    }

    // The rows the gimbal's traffic depends on (-1: no target field).
    void trafficRows_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("crcExtra");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("targetSystem");
        QTest::addColumn<int>("targetComponent");
        // The columns are id, CRC extra, base length, and the offsets of target system and target
        // component. So {76, 152, 33, 30, 31} is a 33-byte payload with its targets in bytes 30
        // and 31.
        const int rows[][5] = {
            {0, 50, 9, -1, -1},    {1, 124, 31, -1, -1},  {7, 119, 32, -1, -1},   {20, 214, 20, 2, 3},
            {21, 159, 2, 0, 1},    {22, 220, 25, -1, -1}, {23, 168, 23, 4, 5},    {24, 24, 30, -1, -1},
            {27, 144, 26, -1, -1}, {30, 39, 28, -1, -1},  {65, 118, 42, -1, -1},  {66, 148, 6, 2, 3},
            {76, 152, 33, 30, 31}, {77, 143, 3, 8, 9},    {119, 116, 12, 10, 11}, {120, 134, 97, -1, -1},
            {122, 203, 2, 0, 1},   {152, 134, 4, -1, -1}, {154, 81, 15, 6, 7},    {155, 76, 13, 4, 5},
            {156, 13, 6, 0, 1},    {157, 21, 15, 12, 13}, {158, 134, 14, 12, 13}, {161, 148, 3, 0, 1},
            {254, 46, 9, -1, -1},
        };
        for (const auto &r : rows)
            QTest::addRow("%d", r[0]) << r[0] << r[1] << r[2] << r[3] << r[4];
    }
    void trafficRows()
    {
        QFETCH(int, id);
        QFETCH(int, crcExtra);
        QFETCH(int, length);
        QFETCH(int, targetSystem);
        QFETCH(int, targetComponent);
        const MessageTable::Row *r = MessageTable::find(uint32_t(id));
        QVERIFY(r);
        QCOMPARE(int(r->crcExtra), crcExtra);
        QCOMPARE(int(r->baseLength), length);
        // The offset counts only when its flag is set; otherwise -1 stands in. Id 21 therefore
        // expects 0, and id 0 expects -1.
        QCOMPARE((r->flags & MessageTable::HasTargetSystem) ? int(r->targetSystemOffset) : -1, targetSystem);
        QCOMPARE((r->flags & MessageTable::HasTargetComponent) ? int(r->targetComponentOffset) : -1, targetComponent);
    }

    void holdsExactlyTheKnownIds()
    {
        // Ranges of the common set with the ArduPilot dialect, inclusive.
        const int ranges[][2] = {
            {0, 2},         {4, 7},         {11, 11},       {20, 51},       {54, 55},       {61, 67},
            {69, 70},       {73, 77},       {81, 87},       {89, 93},       {100, 144},     {146, 158},
            {160, 186},     {191, 195},     {200, 201},     {214, 219},     {226, 226},     {230, 235},
            {241, 254},     {256, 270},     {299, 300},     {310, 311},     {320, 324},     {330, 333},
            {10001, 10003}, {11000, 11003}, {11010, 11011}, {11020, 11020}, {11030, 11032}, {42000, 42001},
        };
        QSet<uint32_t> want;
        for (const auto &r : ranges)
            for (int id = r[0]; id <= r[1]; ++id)
                want.insert(uint32_t(id));
        QSet<uint32_t> have;
        for (std::size_t i = 0; i < MessageTable::size(); ++i)
            have.insert(MessageTable::row(i).msgid);
        // The ranges add up to 230 ids. Checking the count first gives a plain number on failure,
        // before the sets are compared. A set hides duplicates, which the order check in
        // matchesReferenceTable catches.
        QCOMPARE(have.size(), 230);
        QCOMPARE(have, want);
    }

    // Id 158 is the case where the framing version changes the CRC extra: 152 in version 1, 134 in
    // version 2. The small unknown ids sit in gaps between known ranges, for example 52 between 51
    // and 54.
    void unknownIdsAndCrcExtras_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("version1");
        QTest::addColumn<int>("crcExtra");
        QTest::newRow("158 in version 1") << 158 << true << 152;
        QTest::newRow("158 in version 2") << 158 << false << 134;
        QTest::newRow("157 in version 1 keeps the table's") << 157 << true << 21;
        QTest::newRow("unknown 3") << 3 << false << 0;
        QTest::newRow("unknown 52") << 52 << true << 0;
        QTest::newRow("unknown 159") << 159 << false << 0;
        QTest::newRow("unknown 255") << 255 << false << 0;
        QTest::newRow("unknown above the last") << 42002 << false << 0;
        QTest::newRow("unknown 24-bit maximum") << 0xFFFFFF << false << 0;
    }
    void unknownIdsAndCrcExtras()
    {
        QFETCH(int, id);
        QFETCH(bool, version1);
        QFETCH(int, crcExtra);
        QCOMPARE(int(MessageTable::receiveCrcExtra(uint32_t(id), version1)), crcExtra);
        // An expected CRC extra of 0 also stands for "not in the table", so one column drives both
        // checks. A case for a known id needs a nonzero value here.
        QCOMPARE(MessageTable::find(uint32_t(id)) != nullptr, crcExtra != 0);
    }

    // Each typed layout has the length the table gives (gimbal messages: the
    // length the receiver reads).
    void typedLayoutLengths_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("typedLength");
        // The argument is passed just for its type: decltype recovers the message struct, whose id
        // and wire length become the case.
        auto add = [](auto typed) {
            using M = decltype(typed);
            QTest::addRow("%u", M::kId) << int(M::kId) << int(wireLength<M>());
        };
        add(Heartbeat());
        add(SysStatus());
        add(AuthKey());
        add(ParamRequestRead());
        add(ParamRequestList());
        add(ParamValue());
        add(ParamSet());
        add(GpsRawInt());
        add(RawImu());
        add(Attitude());
        add(RcChannels());
        add(RequestDataStream());
        add(CommandLong());
        add(CommandAck());
        add(FileTransferProtocol());
        add(LogRequestData());
        add(LogData());
        add(LogRequestEnd());
        add(SerialControl());
        add(MountStatus());
        add(Debug());
        add(GimbalRcValues());
        add(GimbalCompactStatus());
        add(GimbalDebugValues());
    }
    void typedLayoutLengths()
    {
        QFETCH(int, id);
        QFETCH(int, typedLength);
        const MessageTable::Row *r = MessageTable::find(uint32_t(id));
        QVERIFY(r);
        QCOMPARE(typedLength, int(r->readLength));
        // Messages flagged as gimbal definitions are held to readLength alone, since that is the
        // length their typed layout follows. For the others, readLength and fullLength must both
        // match.
        if (!(r->flags & MessageTable::GimbalDefinition))
            QCOMPARE(typedLength, int(r->fullLength));
    }

    void embeddedLayoutLengths()
    {
        // These two structs travel inside another message's payload, so they have no table row to
        // be compared with and their sizes are written out.
        QCOMPARE(wireLength<FileTransferHeader>(), std::size_t(232));
        QCOMPARE(wireLength<UniqueDeviceId>(), std::size_t(12));
        // readLength can exceed the base length: id 152 has a base length of 4 in trafficRows but
        // is read as 36 bytes, and id 156 has 6 against 24.
        QCOMPARE(int(MessageTable::find(152)->readLength), 36);
        QCOMPARE(int(MessageTable::find(156)->readLength), 24);
    }
};

// Runs the tests without a GUI application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMavlinkTable)
#include "tst_mavlink_table.moc"
