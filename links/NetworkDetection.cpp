/*
 * Turns the computer's interface list into a verdict on the gimbal's network and its transport.
 * systemInterfaces() copies what Qt reports into plain entries, and detect() works on such entries
 * alone, so it can also be given a made-up list. Interfaces that are down or loopback are dropped
 * in detect(), not while copying.
 */
#include "links/NetworkDetection.h"

#include <QNetworkInterface>

NetworkDetection::Result NetworkDetection::detect(const QList<InterfaceEntry> &interfaces)
{
    Result result;
    // The prefix carries over from entry to entry, as the latest IPv4 address seen.
    QString prefix;
    for (const InterfaceEntry &entry : interfaces) {
        if (!entry.up || entry.loopback)
            continue;
        for (const QString &address : entry.addresses) {
            // The nine characters kept equal the length of both literals below. A text without a
            // dot, such as IPv6, leaves the prefix as it was.
            if (entry.hardwareAddress != QLatin1String("00:00:00:00:00:00") && address.contains(QLatin1Char('.')))
                prefix = address.left(9);
            if (prefix == QLatin1String("10.10.10.")) {
                result.networkFound = true;
                // Not cleared again, so a stream address wins over a datagram one in whichever
                // order they come.
                result.useStream = true;
            } else if (prefix == QLatin1String("192.168.1")) {
                result.networkFound = true;
            }
        }
    }
    return result;
}

QList<NetworkDetection::InterfaceEntry> NetworkDetection::systemInterfaces()
{
    QList<InterfaceEntry> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        InterfaceEntry entry;
        entry.name = iface.name();
        entry.up = iface.flags().testFlag(QNetworkInterface::IsUp);
        entry.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        entry.hardwareAddress = iface.hardwareAddress();
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &a : entries)
            entry.addresses.append(a.ip().toString());
        out.append(entry);
    }
    return out;
}
