// The automatic upgrade screen's rows from release folders on disk: the
// folder names read back, the order, each release's own note and image, and
// what each row's button does to the connected gimbal.
#include "firmware/LocalReleases.h"
#include "firmware/ReleaseFolder.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Missing parent folders are created first, so a release folder comes into being with the first
// file written to it. False means the file could not be opened or took fewer bytes than given.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Pulls one field out of each row, in row order, so order and content are compared together. A key
// that a row lacks comes out as an empty string, so an expected "" matches an absent value as well
// as an empty one.
QStringList column(const QVariantList &rows, const char *key)
{
    QStringList out;
    for (const QVariant &r : rows)
        out.append(r.toMap().value(QLatin1String(key)).toString());
    return out;
}

} // namespace

// Parsing a folder name and choosing a button's action are tested on their own with tables; the
// listing tests then build a small repository on disk and check both steps combined in
// LocalReleases::rows.
class LocalReleasesTest : public QObject
{
    Q_OBJECT
    QString m_repo;
private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so every case starts
        // from an existing, empty folder. The trailing slash matters because the tests append
        // folder names directly to m_repo.
        m_repo = TestEnv::tempRoot() + QStringLiteral("/WrenU-Firmware/");
        QDir(m_repo).removeRecursively();
        QDir().mkpath(m_repo);
    }

    void folderNamesReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("stability");
        QTest::addColumn<QString>("date");
        // The name is built by ReleaseFolder::name and then parsed, so this row and the next test
        // the round trip: the leading v goes, and of 2021-05-10T08:00:00Z only the day comes back.
        QTest::newRow("whole") << ReleaseFolder::name("v1.2.3_Official", "2021-05-10T08:00:00Z") << "1.2.3"
                               << "Official"
                               << "2021-05-10";
        QTest::newRow("no stability word") << ReleaseFolder::name("v7.8.1", "2024-01-10T00:00:00Z") << "7.8.1"
                                           << ""
                                           << "2024-01-10";
        QTest::newRow("no date") << "v1.2.3_Beta"
                                 << "1.2.3"
                                 << "Beta"
                                 << "";
        QTest::newRow("version only") << "v1.2.3"
                                      << "1.2.3"
                                      << ""
                                      << "";
    }
    void folderNamesReadBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, stability);
        QFETCH(QString, date);
        const ReleaseFolder::Parts p = ReleaseFolder::parse(name);
        QCOMPARE(p.version, version);
        QCOMPARE(p.stability, stability);
        QCOMPARE(p.date, date);
    }

    // The gimbal runs 1.9.0 Official unless the row says otherwise.
    void action_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("stability");
        QTest::addColumn<QString>("gimbal");
        QTest::addColumn<QString>("gimbalStability");
        QTest::addColumn<QString>("action");
        auto row = [](const char *tag, const char *release, const char *stability, const char *gimbal,
                      const char *gimbalStability, const char *action) {
            QTest::newRow(tag) << release << stability << gimbal << gimbalStability << action;
        };
        // The parts of a version count as numbers: 10 is above 9, although "1.10.0" sorts before
        // "1.9.0" as text.
        row("1.10.0 is an upgrade from 1.9.0", "1.10.0", "Official", "1.9.0", "Official", "UPGRADE");
        row("1.9.0 is a downgrade from 1.10.0", "1.9.0", "Official", "1.10.0", "Official", "DOWNGRADE");
        row("2.0.0 over 1.5.0", "2.0.0", "Official", "1.5.0", "Official", "UPGRADE");
        row("1.5.0 under 2.0.0", "1.5.0", "Official", "2.0.0", "Official", "DOWNGRADE");
        row("equal and same stability", "1.9.0", "Official", "1.9.0", "Official", "CURRENT");
        row("a trailing zero is the same release", "1.9.0.0", "Official", "1.9.0", "Official", "CURRENT");
        // With equal numbers the stability word decides: going from Official to Beta is a
        // downgrade, the reverse an upgrade, and the same word on both sides means current.
        row("equal, release beta over official", "1.9.0", "Beta", "1.9.0", "Official", "DOWNGRADE");
        row("equal, release official over beta", "1.9.0", "Official", "1.9.0", "Beta", "UPGRADE");
        row("equal, both preview", "1.9.0", "Preview", "1.9.0", "Preview", "CURRENT");
        // An empty word is not treated as Official: the same number gives UPGRADE here, not
        // CURRENT.
        row("equal, release without a word", "1.9.0", "", "1.9.0", "Official", "UPGRADE");
        row("newer alpha still upgrades", "1.9.1", "Alpha", "1.9.0", "Official", "UPGRADE");
        row("gimbal not known yet", "1.0.0", "Official", "", "", "UPGRADE");
    }
    void action()
    {
        QFETCH(QString, release);
        QFETCH(QString, stability);
        QFETCH(QString, gimbal);
        QFETCH(QString, gimbalStability);
        QFETCH(QString, action);
        QCOMPARE(LocalReleases::actionFor(release, stability, gimbal, gimbalStability), action);
    }

    void rowsNewestFirstWithTheirOwnNoteAndImage()
    {
        // Listed by name 1.10.0 sorts before 1.9.0 as text; 1.2.0 has no note.
        QVERIFY(writeFile(m_repo + "v1.10.0_Official_2021-06-01/a.hex", ":00000001FF\n"));
        QVERIFY(writeFile(m_repo + "v1.10.0_Official_2021-06-01/ReleaseNote.txt", "ten"));
        QVERIFY(writeFile(m_repo + "v1.2.0_Beta_2020-01-01/b.hex", ":00000001FF\n"));
        QVERIFY(writeFile(m_repo + "v1.9.0_Official_2021-05-10/c.hex", ":00000001FF\n"));
        QVERIFY(writeFile(m_repo + "v1.9.0_Official_2021-05-10/ReleaseNote.txt", "nine"));
        // A second build of 1.9.0 on a later day comes first among its equals.
        QVERIFY(writeFile(m_repo + "v1.9.0_Official_2021-05-20/ReleaseNote.txt", "nine again"));

        // Versions order the list, newest first, and the date breaks the tie between the two 1.9.0
        // folders. Both are CURRENT against a gimbal on 1.9.0 Official, since the date takes no
        // part in the action.
        const QVariantList rows = LocalReleases::rows(m_repo, QStringLiteral("1.9.0"), QStringLiteral("Official"));
        QCOMPARE(column(rows, "name"),
                 QStringList({"v1.10.0_Official_2021-06-01", "v1.9.0_Official_2021-05-20", "v1.9.0_Official_2021-05-10",
                              "v1.2.0_Beta_2020-01-01"}));
        QCOMPARE(column(rows, "version"), QStringList({"1.10.0", "1.9.0", "1.9.0", "1.2.0"}));
        QCOMPARE(column(rows, "action"), QStringList({"UPGRADE", "CURRENT", "CURRENT", "DOWNGRADE"}));
        QCOMPARE(column(rows, "note"), QStringList({"ten", "nine again", "nine", ""}));
        // A folder without a hex file still gets its row, with an empty path, just as one without
        // a note gets an empty note.
        QCOMPARE(column(rows, "path"),
                 QStringList({m_repo + "v1.10.0_Official_2021-06-01/a.hex", "",
                              m_repo + "v1.9.0_Official_2021-05-10/c.hex", m_repo + "v1.2.0_Beta_2020-01-01/b.hex"}));
        QCOMPARE(column(rows, "stability").last(), QStringLiteral("Beta"));
        QCOMPARE(column(rows, "date").first(), QStringLiteral("2021-06-01"));
    }

    void noFolderNoRows()
    {
        // init has left this folder present but empty, while the next call names one that does not
        // exist; both must give an empty list.
        QVERIFY(LocalReleases::rows(m_repo, "1.0.0", "Official").isEmpty());
        QVERIFY(LocalReleases::rows(m_repo + "absent/", "1.0.0", "Official").isEmpty());
    }
};

QTEST_MAIN(LocalReleasesTest)
#include "tst_localreleases.moc"
