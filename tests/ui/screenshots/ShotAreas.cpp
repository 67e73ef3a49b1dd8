/*
 * Keeps the areas that register themselves during static initialisation; the list is a
 * function-local static, so it exists whichever file's registration runs first.
 */
#include "ShotAreas.h"

#include <algorithm>

namespace {
QList<ShotArea> &registry()
{
    static QList<ShotArea> areas;
    return areas;
}
} // namespace

bool ShotAreas::add(const ShotArea &area)
{
    registry().append(area);
    return true;
}

QList<ShotArea> ShotAreas::all()
{
    QList<ShotArea> areas = registry();
    // A stable sort keeps areas of equal order in the order they registered.
    std::stable_sort(areas.begin(), areas.end(),
                     [](const ShotArea &a, const ShotArea &b) { return a.order < b.order; });
    return areas;
}
