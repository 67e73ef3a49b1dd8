// The identity texts of the console program against the screens' own rules
// (ui/Helper/ModelCatalogue.js and FirmwareVersion.js, run in a JS engine):
// every model code with the serial and base-mode codes that refine it, and
// every VERSION_Z field, give the same words in both.
#include "core/SharedState.h"
#include "session/GimbalIdentity.h"

#include <QFile>
#include <QJSEngine>
#include <QtTest>

namespace {

// A .pragma library file as plain script.
bool loadHelper(QJSEngine &engine, const QString &name)
{
    QFile f(QStringLiteral(OSTRA_SOURCE_DIR "/ui/Helper/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString code = QString::fromUtf8(f.readAll());
    code.replace(QStringLiteral(".pragma library"), QString());
    const QJSValue r = engine.evaluate(code, f.fileName());
    return !r.isError();
}

} // namespace

class GimbalIdentityTest : public QObject
{
    Q_OBJECT
private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0x12 Fulmar_v2") << GimbalIdentity::modelName(0x12, 140, 0) << "Fulmar_v2";
        QTest::newRow("0x64 Egret_PE") << GimbalIdentity::modelName(0x64, 140, 0) << "Egret_PE";
        QTest::newRow("0xAA with base mode 170: SKUA") << GimbalIdentity::modelName(0xAA, 140, 170) << "WREN SKUA";
        QTest::newRow("0x3A with serial 1: WREN Q") << GimbalIdentity::modelName(0x3A, 1, 0) << "WREN Q";
        QTest::newRow("0xEA Unknown") << GimbalIdentity::modelName(0xEA, 140, 0) << "Unknown";
        QTest::newRow("never reported") << GimbalIdentity::modelName(SharedState::kNoValue, SharedState::kNoValue,
                                                                     SharedState::kNoValue)
                                        << "Unknown";
        QTest::newRow("7.8.1 Official") << GimbalIdentity::firmwareText(7, 8, 1) << "7.8.1 - Official";
        QTest::newRow("Beta in bits 6-7") << GimbalIdentity::firmwareText(7, 9, 0x80) << "7.9.0 - Beta";
        QTest::newRow("z above the stabilities: no word") << GimbalIdentity::firmwareText(7, 9, 0x105) << "7.9.5";
        QTest::newRow("0.0.0") << GimbalIdentity::firmwareText(0, 0, 0) << "---";
        QTest::newRow("a part unknown") << GimbalIdentity::firmwareText(7, SharedState::kNoValue, 1) << "---";
        QTest::newRow("unique id from its halves")
            << GimbalIdentity::uniqueId(QStringLiteral("12599 - 20753 - 58 - "), QStringLiteral("8249 - 22617 - 140"))
            << "12599 - 20753 - 58 - 8249 - 22617 - 140";
        QTest::newRow("unique id unknown")
            << GimbalIdentity::uniqueId(SharedState::kNoValue, QStringLiteral("1 - 2 - 3")) << "";
    }

    void texts()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void sameWordsAsTheScreens()
    {
        QJSEngine js;
        QVERIFY(loadHelper(js, QStringLiteral("ModelCatalogue.js")));
        QVERIFY(loadHelper(js, QStringLiteral("FirmwareVersion.js")));
        QJSValue modelName = js.globalObject().property(QStringLiteral("getModelName"));
        QJSValue firmwareText = js.globalObject().property(QStringLiteral("firmwareText"));
        QVERIFY(modelName.isCallable() && firmwareText.isCallable());

        for (int code = 0; code < 256; ++code)
            for (int serial : {SharedState::kNoValue, 0, 1, 2, 140})
                for (int base : {SharedState::kNoValue, 0, 170}) {
                    const QString screens = modelName.call({code, serial, base}).toString();
                    QVERIFY2(GimbalIdentity::modelName(code, serial, base) == screens,
                             qPrintable(QStringLiteral("code 0x%1 serial %2 base %3: screens say %4")
                                            .arg(code, 2, 16, QLatin1Char('0'))
                                            .arg(serial)
                                            .arg(base)
                                            .arg(screens)));
                }
        for (int x : {SharedState::kNoValue, 0, 7})
            for (int y : {SharedState::kNoValue, 0, 10})
                for (int z = -1; z < 300; ++z) {
                    const int field = z < 0 ? SharedState::kNoValue : z;
                    const QString screens = firmwareText.call({x, y, field}).toString();
                    QVERIFY2(
                        GimbalIdentity::firmwareText(x, y, field) == screens,
                        qPrintable(QStringLiteral("%1 %2 %3: screens say %4").arg(x).arg(y).arg(field).arg(screens)));
                }
    }
};

QTEST_MAIN(GimbalIdentityTest)
#include "tst_gimbalidentity.moc"
