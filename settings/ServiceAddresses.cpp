/*
 * Hands the configured addresses to the interface and checks typed pass phrases, asking
 * ServiceConfig on each call and storing nothing itself.
 */
#include "settings/ServiceAddresses.h"

#include "settings/ServiceConfig.h"

ServiceAddresses::ServiceAddresses(QObject *parent)
    : QObject(parent)
{
}

QString ServiceAddresses::makerWebsite() const
{
    return ServiceConfig::makerWebsite();
}

QString ServiceAddresses::makerSupportPage() const
{
    return ServiceConfig::makerSupportPage();
}

QString ServiceAddresses::supportEmail() const
{
    return ServiceConfig::supportEmail();
}

bool ServiceAddresses::passPhraseMatches(const QString &typed) const
{
    // Case counts; only outer whitespace is forgiven.
    return typed.trimmed() == ServiceConfig::advancedPassPhrase();
}
