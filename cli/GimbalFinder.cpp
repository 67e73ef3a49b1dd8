/*
 * Starts one child process per port with the `ports` command, waits for them together and turns
 * each child's JSON answer into a Port. probe() returns a Port for every path it was given, with
 * or without a gimbal; gimbals() then keeps those that answered, and describe() names them for a
 * message.
 */
#include "cli/GimbalFinder.h"

#include "cli/CliChild.h"

#include <QJsonArray>

#include <memory>
#include <vector>

QVector<GimbalFinder::Port> GimbalFinder::probe(const QStringList &ports, int probeMs)
{
    std::vector<std::unique_ptr<CliChild>> owned;
    QVector<CliChild *> children;
    for (const QString &port : ports) {
        owned.push_back(std::make_unique<CliChild>(
            port, QStringList{"--json", "--quiet", "--port", port, "--timeout", QString::number(probeMs), "ports"}));
        children << owned.back().get();
    }
    // The heartbeat, then the identity answers, each within the probe bound.
    CliChild::runAll(children, 2 * probeMs + 10000);
    QVector<Port> found;
    for (CliChild *c : children) {
        Port p;
        p.port = c->port();
        const QJsonArray list = c->answer().value(QStringLiteral("ports")).toArray();
        // A child that gave no list still gets an entry, so the flag and the reason below are read
        // from the same keys either way. One port was asked for, so the first entry is the one
        // wanted.
        p.entry = list.isEmpty() ? QJsonObject{{"port", p.port}, {"gimbal", false}} : list.first().toObject();
        if (list.isEmpty())
            p.entry.insert(QStringLiteral("failure"), c->error());
        p.gimbal = p.entry.value(QStringLiteral("gimbal")).toBool();
        p.failure = p.entry.value(QStringLiteral("failure")).toString();
        found << p;
    }
    return found;
}

QVector<GimbalFinder::Port> GimbalFinder::gimbals(const QVector<Port> &ports)
{
    QVector<Port> g;
    for (const Port &p : ports)
        if (p.gimbal)
            g << p;
    return g;
}

QString GimbalFinder::describe(const QVector<Port> &ports)
{
    QStringList parts;
    for (const Port &p : ports) {
        const QString id = p.entry.value(QStringLiteral("uniqueId")).toString();
        parts << (id.isEmpty() ? p.port : QStringLiteral("%1 (unique id %2)").arg(p.port, id));
    }
    return parts.join(QStringLiteral(", "));
}
