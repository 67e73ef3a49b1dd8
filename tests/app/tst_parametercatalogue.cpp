// The one parameter catalogue against everything that uses it: the virtual
// gimbal's own parameter set (names and indexes), a profile file and the
// desktop export written by the profile store, the settings export, the
// editor limits as the real QML reads them, and the session properties the
// tuning save reads. Every parameter receives a value of its
// own through the catalogue's receive conversion; each file must give exactly
// that value back under the parameter's name.
#include "profiles/ExportSettings.h"
#include "profiles/ProfileStore.h"
#include "session/Gimbal.h"
#include "app/GimbalQml.h"
#include "session/ParameterTable.h"
#include "session/GimbalSession.h"
#include "sim/ParameterSet.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QXmlStreamReader>
#include <QtTest>

using namespace StoreTestEnv;

namespace {

// A value of its own for every parameter, whole and small enough for every
// conversion to store it unchanged.
float valueFor(int index)
{
    return float(100 + index);
}

// Name/value pairs of a profile file, in file order.
QList<QPair<QString, int>> profileRows(const QString &path)
{
    QList<QPair<QString, int>> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Params"))
            rows.append({xml.attributes().value("Index").toString(), xml.attributes().value("Value").toInt()});
    }
    return rows;
}

QStringList profileNames(const QList<QPair<QString, int>> &rows)
{
    QStringList names;
    for (const auto &row : rows)
        names.append(row.first);
    return names;
}

} // namespace

class ParameterCatalogueTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
        GimbalQml::registerTypes(&m_gimbal);
    }

    void namesAndIndexesMatchTheGimbal()
    {
        QCOMPARE(ParameterTable::names().size(), 90);
        QCOMPARE(ParameterTable::names(), ParameterSet::names());
        for (int index = 0; index < ParameterTable::kCount; ++index)
            QCOMPARE(ParameterTable::indexOf(ParameterTable::nameAt(index)), index);
    }

    // Each row holds the parameter's stored value: what the gimbal sent.
    void profileRowsGiveBackWhatWasReceived_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("user profile") << false;
        QTest::newRow("desktop export") << true;
    }
    void profileRowsGiveBackWhatWasReceived()
    {
        QFETCH(bool, desktop);
        // The gimbal as it received every value; the store writes from it.
        Gimbal gimbal;
        gimbal.setConnected(true);
        for (int index = 0; index < ParameterTable::kCount; ++index)
            gimbal.parameterReceived(index, valueFor(index));
        const QString data = appDataFolder();
        removeTree(data + QStringLiteral("/user_profiles"));
        removeTree(desktopFolder() + QStringLiteral("/KorvelProfile"));
        ProfileStore store;
        store.setGimbal(&gimbal);
        QString path;
        if (desktop) {
            store.addNewProfileDesktop(QStringLiteral("all"));
            path = desktopFolder() + QStringLiteral("/KorvelProfile/all.xml");
        } else {
            store.saveXML(QStringLiteral("all"));
            path = data + QStringLiteral("/user_profiles/all.xml");
        }
        const auto rows = profileRows(path);

        QStringList expected;
        for (int index : ParameterTable::profileOrder(desktop))
            expected.append(ParameterTable::nameAt(index));
        QCOMPARE(profileNames(rows), expected);
        QCOMPARE(rows.size(), desktop ? 50 : 47);
        for (const auto &row : rows) {
            const int index = ParameterTable::indexOf(row.first);
            QVERIFY2(index >= 0, qPrintable(row.first));
            QVERIFY2(ParameterTable::hasStoredValue(index), qPrintable(row.first));
            QCOMPARE(row.second, int(valueFor(index)));
        }
        // Only the three dead zones are kept out of the user's own profiles.
        if (!desktop) {
            for (const char *name : {"NPOLES_PITCH", "NPOLES_ROLL", "NPOLES_YAW"})
                QVERIFY(!expected.contains(QLatin1String(name)));
        }
    }

    void exportRowsCarryTheirParameter()
    {
        Gimbal gimbal;
        gimbal.setConnected(true);
        for (int index = 0; index < ParameterTable::kCount; ++index)
            gimbal.parameterReceived(index, valueFor(index));
        ExportSettings exporter;
        exporter.setGimbal(&gimbal);
        QFile::remove(exporter.filePath());
        QVERIFY(exporter.createFile());
        QList<QByteArray> lines = readFile(exporter.filePath()).split('\n');
        QVERIFY(lines.size() > 4);
        lines = lines.mid(3, lines.size() - 5); // header lines, mounting mode and the final line feed

        const QVector<int> order = ParameterTable::exportOrder();
        QCOMPARE(lines.size(), order.size());
        QCOMPARE(order.size(), 51);
        for (int row = 0; row < order.size(); ++row) {
            const int index = order.at(row);
            const QList<QByteArray> cells = lines.at(row).split(',');
            QCOMPARE(cells.size(), 2);
            QVERIFY2(!ParameterTable::exportLabel(index).isEmpty(), qPrintable(ParameterTable::nameAt(index)));
            QCOMPARE(QString::fromLatin1(cells.at(0)), ParameterTable::exportLabel(index));
            QCOMPARE(cells.at(1).toInt(), int(valueFor(index)));
        }
        // Labels are unique to one parameter.
        QSet<QString> labels;
        for (int index = 0; index < ParameterTable::kCount; ++index) {
            const QString label = ParameterTable::exportLabel(index);
            if (label.isEmpty())
                continue;
            QVERIFY2(!labels.contains(label), qPrintable(label));
            labels.insert(label);
        }
    }

    // The editor limits as a screen reads them from the model by name.
    void editorLimitsReachQml_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("scale");
        QTest::newRow("stiffness") << "PITCH_P" << true << 0.0 << 65535.0 << 0 << 1;
        QTest::newRow("roll hold") << "ROLL_POWER" << true << -180.0 << 180.0 << 0 << 1;
        QTest::newRow("pan travel") << "TRAVEL_MIN_PAN" << true << -160.0 << -90.0 << 0 << 1;
        QTest::newRow("oval offset") << "GIMBAL_OVAN_OFFSET" << true << -2.0 << 2.0 << 1 << 10;
        QTest::newRow("channel") << "SBUS_PITCH_CHAN" << true << 0.0 << 18.0 << 0 << 1;
        QTest::newRow("no limits recorded") << "MOTOR_FREQ" << false << -65535.0 << 65535.0 << 0 << 1;
    }
    void editorLimitsReachQml()
    {
        QFETCH(QString, name);
        QFETCH(bool, defined);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, decimals);
        QFETCH(int, scale);
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("probeName"), name);
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport Ostra 1.0\n"
                          "QtObject { readonly property var p: Gimbal.param(probeName)\n"
                          "  property var e: p ? [p.index, p.hasLimits, p.min, p.max, p.decimals, p.scale] : [] }",
                          QUrl());
        QScopedPointer<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        const QVariantList e = probe->property("e").toList();
        QCOMPARE(e.size(), 6);
        QCOMPARE(e.at(0).toInt(), ParameterTable::indexOf(name));
        QCOMPARE(e.at(1).toBool(), defined);
        QCOMPARE(e.at(2).toDouble(), min);
        QCOMPARE(e.at(3).toDouble(), max);
        QCOMPARE(e.at(4).toInt(), decimals);
        QCOMPARE(e.at(5).toInt(), scale);
    }

    // The tuning save writes each of its parameters once (no gap in its
    // order), never the identity the gimbal reports.
    void tuningSaveWritesEachParameterOnce()
    {
        const QVector<int> order = ParameterTable::tuningSaveOrder();
        QCOMPARE(order.size(), 47);
        QSet<int> seen;
        for (int index : order) {
            const QString name = ParameterTable::nameAt(index);
            QVERIFY2(!seen.contains(index), qPrintable(name));
            QVERIFY2(!ParameterTable::isReadOnly(index), qPrintable(name));
            seen.insert(index);
        }
    }

private:
    Gimbal m_gimbal;
};

QTEST_MAIN(ParameterCatalogueTest)
#include "tst_parametercatalogue.moc"
