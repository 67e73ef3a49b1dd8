/*
 * Each getter passes its INI key and built-in default to value(), which opens the store afresh, so
 * a changed entry is seen by later calls. The text is returned as stored, so an override has to
 * keep the slash endings the header names.
 */
#include "settings/ServiceConfig.h"

#include <QSettings>

QString ServiceConfig::value(const QString &key, const QString &fallback)
{
    QSettings store;
    store.beginGroup(group());
    const QString v = store.value(key).toString();
    // An empty entry counts as missing, so a default can be replaced but not blanked.
    return v.isEmpty() ? fallback : v;
}

QString ServiceConfig::releasesApiBase()
{
    return value(QStringLiteral("ReleasesApiBase"), QStringLiteral("https://api.github.com/repos/"));
}

QString ServiceConfig::repositoryOwner()
{
    return value(QStringLiteral("RepositoryOwner"), QStringLiteral("Korvel/"));
}

QString ServiceConfig::rawFileHost()
{
    return value(QStringLiteral("RawFileHost"), QStringLiteral("https://raw.githubusercontent.com"));
}

QString ServiceConfig::reachabilityProbe()
{
    return value(QStringLiteral("ReachabilityProbe"), QStringLiteral("https://www.google.com/"));
}

QString ServiceConfig::cloudProfileBase()
{
    return value(QStringLiteral("CloudProfileBase"), QStringLiteral("https://profiles.korvel.com/"));
}

QString ServiceConfig::appcastUrl()
{
    // The default follows RawFileHost, so overriding that host moves this address too unless
    // AppcastUrl is set.
    return value(QStringLiteral("AppcastUrl"),
                 rawFileHost() + QStringLiteral("/Korvel/OstraDesktop/master/definitions/updates.json"));
}

QString ServiceConfig::supportEmail()
{
    return value(QStringLiteral("SupportEmail"), QStringLiteral("support@korvel.com"));
}

QString ServiceConfig::makerWebsite()
{
    return value(QStringLiteral("MakerWebsite"), QStringLiteral("https://www.korvel.com/"));
}

QString ServiceConfig::makerSupportPage()
{
    return value(QStringLiteral("MakerSupportPage"), QStringLiteral("https://www.korvel.com/support/"));
}

QString ServiceConfig::advancedPassPhrase()
{
    return value(QStringLiteral("AdvancedPassPhrase"), QStringLiteral("HqzvXelmunTbaPods"));
}
