#pragma once

#include <QList>
#include <functional>

class ShotRig;

// The screen areas the pictures program walks through. Each area's file adds
// itself with a static registration, so a new area needs no shared edit:
//   static const bool registered = ShotAreas::add({"settings", 30, nullptr, &settingsShots});
// Areas run in their order, one after the other, on one running application.
struct ShotArea
{
    const char *name;
    int order;
    // Runs before the application reads its settings (may be null).
    std::function<void()> prepare;
    std::function<void(ShotRig &)> run;
};

class ShotAreas
{
public:
    static bool add(const ShotArea &area);
    static QList<ShotArea> all();
};
