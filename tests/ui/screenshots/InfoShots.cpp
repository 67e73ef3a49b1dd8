// The information page, at every size.
#include "ShotAreas.h"
#include "ShotRig.h"

namespace {

void infoShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    rig.openPage("menuInfo", "screenInfo");
    rig.atEverySize("info", [&] {
        return rig.shownInFull("screenInfo") && rig.gimbalReady() && ui.item("infoFirmware")
            && ui.read("infoFirmware", "text").toString() != "---";
    });
}

const bool info = ShotAreas::add({"information", 45, nullptr, &infoShots});

} // namespace
