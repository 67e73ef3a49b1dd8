#pragma once

#include <QString>

// Every host, account, address and secret the tool uses, with its default.
// Values are read from the application's INI store (group "Services") on each
// call, so a deployment or a test can point them elsewhere without rebuilding.
class ServiceConfig
{
public:
    // Releases API base, ending in "/repos/".
    static QString releasesApiBase();
    // Account that holds the maker's repositories, ending in "/".
    static QString repositoryOwner();
    // Raw-file host of the code-hosting service, no trailing "/".
    static QString rawFileHost();
    // Well-known page fetched to tell whether the internet is reachable.
    static QString reachabilityProbe();
    // Base URL of the cloud profile service, ending in "/".
    static QString cloudProfileBase();
    // Address of the application's update description (appcast).
    static QString appcastUrl();
    static QString supportEmail();
    static QString makerWebsite();
    static QString makerSupportPage();
    // Pass phrase that unlocks the advanced calibration pages.
    static QString advancedPassPhrase();

    // Name of the INI group and keys, for tests and deployments.
    static QString group() { return QStringLiteral("Services"); }
    static QString value(const QString &key, const QString &fallback);
};
