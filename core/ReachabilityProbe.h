#pragma once

#include <QString>

// Asks one well-known page whether the internet can be reached. Waits in a
// local event loop, so the caller blocks but events keep flowing, and gives
// up after a bounded time instead of waiting forever.
class ReachabilityProbe
{
public:
    // True when the page answered with at least one byte within timeoutMs.
    static bool reachable(const QString &url, int timeoutMs);
    static constexpr int kDefaultTimeoutMs = 10000;
};
