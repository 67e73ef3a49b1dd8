// Service addresses follow the INI store, and the pass phrase is checked, not exposed.
#include "settings/ServiceAddresses.h"
#include "settings/ServiceConfig.h"
#include "support/TestEnv.h"

#include <QMetaObject>
#include <QSettings>
#include <QtTest>

// Checks how service addresses and the pass phrase check follow the keys stored under
// ServiceConfig::group(). The tests write or remove keys through QSettings, then read the outcome
// back from ServiceConfig's static functions or from a ServiceAddresses object. That store is
// shared by the tests, so each one first puts the keys it depends on into a known state.
class ServiceAddressesTest : public QObject
{
    Q_OBJECT
private slots:
    // A default-constructed QSettings finds its store by the application's identity, so this has
    // to run before the first test opens one.
    void initTestCase() { TestEnv::setApplicationIdentity(); }

    void defaultsAreHttpsAndOverridable()
    {
        // Drops overrides left by an earlier run; otherwise the loop would check those instead of
        // the defaults.
        QSettings().remove(ServiceConfig::group());
        for (const QString &url :
             {ServiceConfig::releasesApiBase(), ServiceConfig::rawFileHost(), ServiceConfig::reachabilityProbe(),
              ServiceConfig::cloudProfileBase(), ServiceConfig::appcastUrl(), ServiceConfig::makerWebsite()})
            QVERIFY2(url.startsWith("https://"), qPrintable(url));
        QVERIFY(ServiceConfig::releasesApiBase().endsWith("/repos/"));
        QVERIFY(ServiceConfig::appcastUrl().endsWith("/Korvel/OstraDesktop/master/definitions/updates.json"));

        // The host is stored without a trailing slash and replaces only the front of the appcast
        // URL. As that URL was already read once above, this also shows that a later change is
        // picked up.
        QSettings().setValue(ServiceConfig::group() + "/RawFileHost", "http://127.0.0.1:9");
        QCOMPARE(ServiceConfig::appcastUrl(),
                 QStringLiteral("http://127.0.0.1:9/Korvel/OstraDesktop/master/definitions/updates.json"));
        QSettings().setValue(ServiceConfig::group() + "/MakerWebsite", "http://127.0.0.1:9/site/");
        QCOMPARE(ServiceAddresses().makerWebsite(), QStringLiteral("http://127.0.0.1:9/site/"));
        QSettings().remove(ServiceConfig::group());
    }

    void passPhrase_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // An empty configured column makes the test remove the key, so the typed text is compared
        // with the built-in phrase.
        QTest::newRow("default") << QString() << "HqzvXelmunTbaPods" << true;
        QTest::newRow("trimmed") << QString() << "  HqzvXelmunTbaPods\t" << true;
        QTest::newRow("case matters") << QString() << "hqzvxelmuntbapods" << false;
        QTest::newRow("empty") << QString() << "" << false;
        QTest::newRow("configured elsewhere") << "other phrase"
                                              << "other phrase" << true;
        // A configured phrase replaces the default instead of being accepted beside it.
        QTest::newRow("default refused when configured") << "other phrase"
                                                         << "HqzvXelmunTbaPods" << false;
    }
    void passPhrase()
    {
        QFETCH(QString, configured);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QSettings s;
        if (configured.isEmpty())
            s.remove(ServiceConfig::group() + "/AdvancedPassPhrase");
        else
            s.setValue(ServiceConfig::group() + "/AdvancedPassPhrase", configured);
        ServiceAddresses addresses;
        QCOMPARE(addresses.passPhraseMatches(typed), matches);
        // The interface sees no property holding the phrase.
        const QMetaObject *mo = addresses.metaObject();
        // Starting at propertyOffset() skips inherited properties such as QObject's objectName.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            QVERIFY(!mo->property(i).read(&addresses).toString().contains("HqzvXelmunTbaPods"));
    }
};

QTEST_MAIN(ServiceAddressesTest)
#include "tst_serviceaddresses.moc"
