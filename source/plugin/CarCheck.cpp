/*
 * Filters each car by its team's setting, its player and its height before looking up the mask
 * pixel under it, and demolishes the car if that pixel is forbidden.
 */
#include "CarCheck.h"

#include "Log.h"
#include "MaskRules.h"

namespace fendrake {

void CheckCars(ServerWrapper server, const MaskRaster& mask, const Settings& settings) {
    if (mask.Empty()) return;
    ArrayWrapper<CarWrapper> cars = server.GetCars();
    if (cars.IsNull()) return;

    // The count is read again before each car: a demolished car leaves the list.
    for (int i = 0; i < cars.Count(); ++i) {
        CarWrapper car = cars.Get(i);
        if (!car) continue;
        const std::uint8_t team = car.GetTeamNum2();
        if (!(IsBlueTeam(team) ? settings.hurtBlue : settings.hurtOrange)) continue;
        PriWrapper player = car.GetPRI();
        if (!player) continue;
        const Vector location = car.GetLocation();
        // Negated so that a NaN height skips the car too, as does a height exactly at the limit.
        if (!(location.z < kGroundLimit)) continue;

        // Stays in place when the location maps to no pixel, and Forbids still judges it.
        std::uint32_t argb = kUnreadPixel;
        if (const auto pixel = PixelOf(location.x, location.y)) argb = mask.PixelOr(pixel->column, pixel->row, argb);
        if (!Forbids(argb, team, location.y)) continue;

        Log("{} is not allowed, DEMOING", player.GetPlayerName().ToString());
        car.Demolish2(car);
    }
}

}  // namespace fendrake
